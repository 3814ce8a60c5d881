/*
 * Moves a ManualClock by hand, so that timer order, timer lifetime and the link between its two
 * times are tested without waiting. schedule() returns a handle that the tests keep, because a
 * timer lasts only as long as its handle, and time stands still until advance().
 */
#include <gtest/gtest.h>

#include "App/Kit/Clock.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

TEST(ManualClock, FiresDueTimersInTimeOrderWithTheClockAtTheirDueTime)
{
    ManualClock clock;
    const auto start = clock.monotonicNow();
    std::vector<std::pair<std::string, Clock::Duration>> fired;
    auto every5 = clock.schedule(5s, true, [&] { fired.emplace_back("tick", clock.monotonicNow() - start); });
    auto once7 = clock.schedule(7s, false, [&] { fired.emplace_back("once", clock.monotonicNow() - start); });
    // A single jump must pause at 5, 7 and 10 s on the way. Each callback records the time it
    // sees, so a clock set straight to 12 s would record 12 three times.
    clock.advance(12s);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0], std::make_pair(std::string("tick"), Clock::Duration(5s)));
    EXPECT_EQ(fired[1], std::make_pair(std::string("once"), Clock::Duration(7s)));
    EXPECT_EQ(fired[2], std::make_pair(std::string("tick"), Clock::Duration(10s)));
    EXPECT_FALSE(once7->isActive());
    EXPECT_TRUE(every5->isActive());
    EXPECT_EQ(clock.monotonicNow() - start, Clock::Duration(12s));
}

TEST(ManualClock, StoppedOrDestroyedTimersNeverFire)
{
    ManualClock clock;
    int count = 0;
    auto a = clock.schedule(1s, true, [&] { ++count; });
    {
        auto b = clock.schedule(1s, true, [&] { count += 100; });
    }
    clock.advance(2s);
    EXPECT_EQ(count, 2);
    a->stop();
    clock.advance(5s);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(clock.activeTimers(), 0u);
}

TEST(ManualClock, WallTimeMovesWithTheMonotonicTime)
{
    ManualClock clock;
    const auto wall = clock.wallNow();
    clock.advance(90min);
    EXPECT_EQ(clock.wallNow() - wall, std::chrono::system_clock::duration(90min));
}

} // namespace
} // namespace qm
