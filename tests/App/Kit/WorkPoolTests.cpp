#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "App/Kit/WorkPool.h"
#include "Engine/Foundation/Cancellation.h"

namespace qm {
namespace {

// Shutting a pool down stops the running job at its next cancellation check, drops the jobs
// still waiting, refuses new ones, and returns only once the running job has ended.
TEST(WorkPool, ShutDownStopsRunningWorkDropsWaitingWorkAndWaits)
{
    WorkPool pool(1);
    std::atomic<bool> entered = false;
    std::atomic<bool> cancelled = false;
    std::atomic<bool> ended = false;
    std::atomic<int> laterRuns = 0;
    pool.run([&] {
        entered = true;
        try {
            for (;;) {
                checkCancellation();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } catch (const CancellationError&) {
            cancelled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the owner must wait for this
        ended = true;
    });
    pool.run([&] { ++laterRuns; });
    while (!entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pool.shutDown();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(ended);
    pool.run([&] { ++laterRuns; });
    pool.waitForDone();
    EXPECT_EQ(laterRuns, 0);
}

TEST(WorkPool, AFailingJobEndsOnlyItselfAndBatchWorkLeavesAThread)
{
    WorkPool pool(2);
    EXPECT_EQ(pool.maxThreadCount(), 2);
    std::atomic<int> runs = 0;
    pool.run([] { throw std::runtime_error("failed"); });
    pool.run([&] { ++runs; });
    pool.waitForDone();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(batchThreadCount(), std::max(1, QThread::idealThreadCount() - 1));
}

} // namespace
} // namespace qm
