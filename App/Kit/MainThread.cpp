/*
 * Queues work onto the application object's thread and tells whether the caller is already on it.
 */
#include "App/Kit/MainThread.h"

#include <QCoreApplication>
#include <QThread>

namespace qm {

void postToMain(QPointer<QObject> context, std::function<void()> fn)
{
    auto* app = QCoreApplication::instance();
    // Without an application there is no event loop, so fn is dropped.
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [context = std::move(context), fn = std::move(fn)] {
            if (context)
                fn();
        },
        Qt::QueuedConnection);
}

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace qm
