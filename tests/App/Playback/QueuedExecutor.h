#pragma once

#include <deque>
#include <functional>

#include <QCoreApplication>

#include "App/Kit/Executor.h"
#include "Engine/Foundation/Cancellation.h"

namespace qm::test {

// Background work that waits until the test runs it, on the test's thread, so that a test
// can start several requests before any of them finishes.
class QueuedExecutor final : public Executor {
public:
    void run(std::function<void()> work) override { queue_.push_back(std::move(work)); }
    std::size_t pending() const { return queue_.size(); }
    // Runs everything queued (and what that queues), delivering results as it goes.
    void runAll()
    {
        for (int round = 0; round < 100; ++round) {
            QCoreApplication::processEvents();
            if (queue_.empty())
                return;
            auto work = std::move(queue_.front());
            queue_.pop_front();
            work();
        }
    }

private:
    std::deque<std::function<void()>> queue_;
};

// Tests the current job for cancellation, counting the cancellations it meets.
inline void checkCancellationCounting(int& cancelled)
{
    try {
        checkCancellation();
    } catch (const CancellationError&) {
        ++cancelled;
        throw;
    }
}

} // namespace qm::test
