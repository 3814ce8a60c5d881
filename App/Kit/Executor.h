#pragma once

#include <functional>
#include <memory>

namespace qm {

// Where background work runs. The application uses the shared thread pool; model tests use
// the inline executor so that every job has finished, and its result has been delivered,
// when the call that started it returns.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void run(std::function<void()> work) = 0;
    // True when run() finishes the work before it returns (results are then delivered
    // directly instead of through the event loop).
    virtual bool isInline() const { return false; }
};

// QThreadPool::globalInstance().
std::shared_ptr<Executor> poolExecutor();
// Runs the work on the calling thread.
std::shared_ptr<Executor> inlineExecutor();

} // namespace qm
