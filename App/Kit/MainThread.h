#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

namespace qm {

// Runs `fn` on the main thread through the event loop, unless `context` has been destroyed by
// the time it would run. Safe to call from any thread while `context` may be going away: the
// check happens on the main thread.
void postToMain(QPointer<QObject> context, std::function<void()> fn);

// True on the application's main thread (or when no application exists).
bool isMainThread();

} // namespace qm
