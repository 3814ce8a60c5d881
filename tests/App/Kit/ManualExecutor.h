#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include <QCoreApplication>

#include "App/Kit/Executor.h"

namespace qm::test {

// Background work that waits until the test runs it, on the test's thread, in the order it was
// handed over, so that a test can change a model or start several requests while results are
// on their way. Results come back through the event loop, as in the application.
class ManualExecutor final : public Executor {
public:
    void run(std::function<void()> work) override { queue_.push_back(std::move(work)); }
    std::size_t pending() const { return queue_.size(); }

    // Runs the oldest job without delivering what it posts; false when none waits.
    bool runNext()
    {
        if (queue_.empty())
            return false;
        auto work = std::move(queue_.front());
        queue_.pop_front();
        work();
        return true;
    }
    // Runs the oldest job and delivers its result.
    void runOne()
    {
        runNext();
        QCoreApplication::processEvents();
    }
    // Runs the newest job and delivers its result.
    void runNewest()
    {
        if (queue_.empty())
            return;
        auto work = std::move(queue_.back());
        queue_.pop_back();
        work();
        QCoreApplication::processEvents();
    }
    // Runs everything queued, and what delivering the results queues, delivering as it goes.
    void runAll()
    {
        QCoreApplication::processEvents();
        while (!queue_.empty())
            runOne();
    }

private:
    std::deque<std::function<void()>> queue_;
};

} // namespace qm::test
