/*
 * Checks that LatestJobs, which starts jobs under string keys, delivers only the newest result of
 * a key. With inlineExecutor() the job and its delivery happen inside start(). With a SerialQueue
 * the job runs in the background and its result comes back through the event loop, which
 * pumpUntil() turns. Gate holds a background job at a known point, so that a test can act while
 * the job is certainly unfinished.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include "App/Kit/LatestJobs.h"
#include "App/Kit/SerialQueue.h"
#include "Engine/Foundation/Cancellation.h"

namespace qm {
namespace {

// A gate that a background job waits at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    void wait()
    {
        std::unique_lock lock(mutex);
        // The predicate makes the order of wait() and release() unimportant: a gate opened first
        // lets the job straight through, and a spurious wake-up goes back to waiting.
        cv.wait(lock, [&] { return open; });
    }
    void release()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        // The flag is set under the lock so that a waiter between its check and its sleep cannot
        // miss the call. The lock is dropped first so that the woken thread need not wait for it.
        cv.notify_all();
    }
};

// Processes queued main-thread calls until `done` holds (within a minute, however busy the machine).
template <typename Pred>
bool pumpUntil(Pred done)
{
    QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::yield();
    }
    // Asked once more, so that a condition met in the last round before the deadline still counts.
    return done();
}

TEST(LatestJobs, InlineDeliversBeforeStartReturns)
{
    QObject owner;
    LatestJobs jobs(&owner, inlineExecutor());
    int got = 0;
    const auto id = jobs.start("sum", [] { return 2 + 3; }, [&](int v) { got = v; });
    EXPECT_EQ(got, 5);
    EXPECT_EQ(jobs.latestID("sum"), id);
    EXPECT_FALSE(jobs.isBusy("sum"));
}

TEST(LatestJobs, FailuresReachTheErrorHandlerAndCancellationIsSilent)
{
    QObject owner;
    LatestJobs jobs(&owner, inlineExecutor());
    std::string error;
    bool delivered = false;
    jobs.start("a", []() -> int { throw std::runtime_error("broken"); }, [&](int) { delivered = true; },
               [&](const std::exception& e) { error = e.what(); });
    EXPECT_EQ(error, "broken");
    // Cleared so that the last check sees only what the cancelled job reports, not "broken" from
    // the first.
    error.clear();
    jobs.start("a", []() -> int { throw CancellationError(); }, [&](int) { delivered = true; },
               [&](const std::exception& e) { error = e.what(); });
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(error.empty());
}

TEST(LatestJobs, ANewerStartSupersedesTheRunningJobAndOnlyTheLatestWaits)
{
    QObject owner;
    auto queue = std::make_shared<SerialQueue>();
    LatestJobs jobs(&owner, queue);
    Gate gate;
    std::atomic<bool> firstSawStop{false};
    std::atomic<int> ran{0};
    std::vector<int> delivered;

    // This job reads isCancelled() only after the gate opens, by which time both later starts have
    // been made.
    jobs.start("k", [&] {
        gate.wait();
        firstSawStop = isCancelled();
        ++ran;
        return 1;
    }, [&](int v) { delivered.push_back(v); });
    jobs.start("k", [&] { ++ran; return 2; }, [&](int v) { delivered.push_back(v); });
    jobs.start("k", [&] { ++ran; return 3; }, [&](int v) { delivered.push_back(v); });
    EXPECT_TRUE(jobs.isBusy("k"));
    gate.release();

    ASSERT_TRUE(pumpUntil([&] { return !jobs.isBusy("k"); }));
    // The counters are read only once the queue is idle, so a late run of the replaced job would
    // show in `ran`.
    queue->waitForDone();
    EXPECT_TRUE(firstSawStop.load());
    // The second start was replaced by the third while it waited: it never ran.
    EXPECT_EQ(ran.load(), 2);
    // The first job ran to its end, but its 1 is dropped because a newer start holds the key.
    EXPECT_EQ(delivered, std::vector<int>{3});
}

TEST(LatestJobs, KeysAreIndependentAndCancelDropsTheResult)
{
    QObject owner;
    auto queue = std::make_shared<SerialQueue>();
    LatestJobs jobs(&owner, queue);
    std::vector<std::string> delivered;
    jobs.start("a", [] { return std::string("a"); }, [&](std::string v) { delivered.push_back(v); });
    jobs.start("b", [] { return std::string("b"); }, [&](std::string v) { delivered.push_back(v); });
    // No events have been processed since the starts, so even if job "a" has already finished, its
    // result is undelivered and can still be dropped.
    jobs.cancel("a");
    ASSERT_TRUE(pumpUntil([&] { return !jobs.isBusy("a") && !jobs.isBusy("b"); }));
    EXPECT_EQ(delivered, std::vector<std::string>{"b"});
}

TEST(LatestJobs, NothingIsDeliveredAfterTheOwnerIsGone)
{
    auto queue = std::make_shared<SerialQueue>();
    bool delivered = false;
    Gate gate;
    {
        QObject owner;
        LatestJobs jobs(&owner, queue);
        jobs.start("k", [&] { gate.wait(); return 1; }, [&](int) { delivered = true; });
        gate.release();
        // The job finishes while the owner is alive, so its result is already on its way when the
        // owner goes. The events processed after the block are the chance for a wrong delivery to
        // show.
        queue->waitForDone();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

} // namespace
} // namespace qm
