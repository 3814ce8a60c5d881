/*
 * Runs jobs on a bounded QThreadPool and ties each to one stop token, which shutDown() triggers
 * before it waits.
 */
#include "App/Kit/WorkPool.h"

#include <algorithm>

#include <QThreadPool>

#include "Engine/Foundation/Cancellation.h"

namespace qm {

WorkPool::WorkPool(int threads, QThread::Priority priority) : pool_(std::make_unique<QThreadPool>())
{
    // Zero or a negative count becomes one thread, as otherwise no job would run.
    pool_->setMaxThreadCount(std::max(threads, 1));
    if (priority != QThread::InheritPriority)
        pool_->setThreadPriority(priority);
}

WorkPool::~WorkPool()
{
    shutDown();
}

void WorkPool::run(std::function<void()> work)
{
    // The lock makes the check and the hand-over one step, so no job slips in after shutDown() has
    // cleared the queue.
    std::lock_guard lock(mutex_);
    if (stop_.stop_requested())
        return;
    pool_->start([work = std::move(work), token = stop_.get_token()]() mutable {
        {
            CancellationScope scope(token);
            try {
                work();
            } catch (...) {
            }
        }
        // The work's captures go here, on the worker, while the pool still waits for it.
        work = nullptr;
    });
}

void WorkPool::shutDown()
{
    {
        std::lock_guard lock(mutex_);
        stop_.request_stop();
        pool_->clear();
    }
    // Waits without the lock: a running job that calls run() would otherwise block forever.
    pool_->waitForDone();
}

void WorkPool::waitForDone()
{
    pool_->waitForDone();
}

int WorkPool::maxThreadCount() const
{
    return pool_->maxThreadCount();
}

int batchThreadCount()
{
    // Eight processors give 7 and one gives 1.
    return std::max(1, QThread::idealThreadCount() - 1);
}

} // namespace qm
