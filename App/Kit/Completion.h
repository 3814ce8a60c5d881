#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>

namespace qm {

// The end of a piece of background work as the main thread sees it: finished once, on the
// main thread, and waited for without blocking by continuations that then run there. A
// chain of jobs hands out the completion of its last job; waiting for it waits for all.
class Completion {
public:
    static std::shared_ptr<Completion> make() { return std::shared_ptr<Completion>(new Completion); }
    // Already finished (for "nothing to wait for").
    static std::shared_ptr<Completion> finished();

    bool isFinished() const { return finished_; }
    // Marks it finished and runs the continuations in the order they were added. Main thread.
    void finish();
    // Runs `fn` once finished (at once when it already is), unless `context` is gone by then.
    void whenFinished(QObject* context, std::function<void()> fn);

private:
    Completion() = default;
    bool finished_ = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting_;
};

} // namespace qm
