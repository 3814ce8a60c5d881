#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

#include <QThread>

#include "App/Kit/Executor.h"

class QThreadPool;

namespace qm {

// A bounded pool of worker threads owned by one model, so that the model can stop its
// background work and wait for it before the objects that work uses are destroyed. Each job
// runs inside a CancellationScope of the pool's stop token: once the pool shuts down,
// checkCancellation() throws inside running work, work not yet started is dropped and new work
// is refused. A job's exception ends the job, never the process.
class WorkPool final : public Executor {
public:
    explicit WorkPool(int threads, QThread::Priority priority = QThread::InheritPriority);
    ~WorkPool() override; // shuts down
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    void run(std::function<void()> work) override;
    // Stops running work, drops queued work, refuses new work and waits until the running
    // work has ended. Call from the owner's thread; further calls do nothing more.
    void shutDown();
    // Blocks until every job handed over so far has run.
    void waitForDone();
    int maxThreadCount() const;
    // The token that shutDown() stops.
    std::stop_token stopToken() const { return stop_.get_token(); }

private:
    std::unique_ptr<QThreadPool> pool_;
    std::stop_source stop_;
    std::mutex mutex_; // orders run() against shutDown()
};

// The threads batch work may use: one fewer than the processors, at least one, so that
// interactive work always finds a processor.
int batchThreadCount();

} // namespace qm
