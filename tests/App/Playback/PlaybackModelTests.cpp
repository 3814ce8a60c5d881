/*
 * Drives the playback model with a hand-operated clock, so that ticks, elapsed time and positions
 * are exact and no test waits. Time enters in two ways: advancing the clock fires the model's own
 * timer, while calling the model's advance hands it an elapsed time directly. A shared fixture
 * records every change notice, and tests clear that record just before the step whose notices they
 * count. Setting a count leaves the position at the end, which is why many tests seek to 0 or rely
 * on play starting over.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "App/Kit/Clock.h"
#include "App/Playback/PlaybackModel.h"

namespace qm {
namespace {

using Speed = PlaybackModel::Speed;
using Field = PlaybackModel::Field;
// 1/60 s, rounded up to whole nanoseconds.
constexpr auto frame = std::chrono::nanoseconds(16'666'667);

// Member order matters. The clock must exist before the model that receives it, and the context
// object comes last so that it is destroyed first, which cuts the connection before the recorded
// list and the model go away.
struct Fixture {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    PlaybackModel playback{clock};
    std::vector<Field> fields;
    QObject context;
    Fixture()
    {
        QObject::connect(&playback, &PlaybackModel::changed, &context, [this](Field f) { fields.push_back(f); });
    }
    int count(Field field) const { return static_cast<int>(std::count(fields.begin(), fields.end(), field)); }
};

TEST(PlaybackModel, EachSpeedShowsItsRateOfSegmentsPerSecond)
{
    // The first tick shows the whole part of rate / 60: 400 / 60 = 6.67 gives 6 and 1500 / 60
    // gives 25. At 60 per second the frame must be no shorter than 1/60 s, or the first tick would
    // reach just under 1 and show nothing.
    const struct {
        Speed speed;
        std::int64_t afterOneSecond;
        std::int64_t afterFirstTick;
    } table[] = {{Speed::slow, 60, 1}, {Speed::normal, 400, 6}, {Speed::fast, 1500, 25}, {Speed::turbo, 6000, 100}};
    for (const auto& row : table) {
        Fixture f;
        // Far more than the 6,000 segments the fastest speed covers in a second, so no row stops
        // at the end.
        f.playback.setCount(1'000'000);
        f.playback.setSpeed(row.speed);
        f.playback.play();
        f.clock->advance(frame);
        EXPECT_EQ(f.playback.position(), row.afterFirstTick) << PlaybackModel::rawValue(row.speed);
        // Starts at 1 because the first of the sixty ticks has already been given.
        for (int i = 1; i < 60; ++i)
            f.clock->advance(frame);
        // Sixty ideal ticks are one second; the carry holds at most one segment.
        EXPECT_NEAR(static_cast<double>(f.playback.position()), static_cast<double>(row.afterOneSecond), 1.0)
            << PlaybackModel::rawValue(row.speed);
        EXPECT_LT(f.playback.fractional(), 1.0);
    }
}

TEST(PlaybackModel, TheCarryBetweenTicksIsKeptAcrossPauseAndClearedBySeeking)
{
    Fixture f;
    f.playback.setCount(1000);
    f.playback.play();
    f.clock->advance(frame);
    EXPECT_EQ(f.playback.position(), 6);
    // At 400 per second a tick is worth 6.67 segments: 6 are shown and 0.67 is carried. The next
    // tick brings 0.67 + 6.67 = 7.33, which shows 7 more and leaves 0.33.
    EXPECT_NEAR(f.playback.fractional(), 2.0 / 3.0, 1e-6);
    f.clock->advance(frame);
    EXPECT_EQ(f.playback.position(), 13);
    EXPECT_NEAR(f.playback.fractional(), 1.0 / 3.0, 1e-6);

    f.playback.pause();
    EXPECT_EQ(f.clock->activeTimers(), 0u);
    EXPECT_NEAR(f.playback.fractional(), 1.0 / 3.0, 1e-6) << "pausing keeps the carry";
    f.playback.play();
    f.clock->advance(frame);
    EXPECT_EQ(f.playback.position(), 20) << "6.67 more with the carry of 0.33 makes 7";

    f.fields.clear();
    f.playback.seek(5);
    EXPECT_EQ(f.playback.fractional(), 0);
    EXPECT_EQ(f.count(Field::fractional), 1);
    f.playback.seek(5);
    EXPECT_EQ(f.count(Field::fractional), 1) << "a carry already 0 notifies nobody";
    // Seeking twice to 5 moves the position only once, so the second call gives no position notice
    // either.
    EXPECT_EQ(f.count(Field::position), 1);
}

TEST(PlaybackModel, SlowTicksGrowTheCarryAndReportItEveryTick)
{
    Fixture f;
    f.playback.setCount(10);
    f.playback.setSpeed(Speed::slow);
    f.playback.play();
    f.fields.clear();
    f.clock->advance(std::chrono::milliseconds(5)); // not a tick yet
    // Bypasses the timer: 0.005 s at 60 per second is 0.3 of a segment. The single carry notice
    // counted below must come from this call, which also shows that the 5 ms on the clock fired no
    // tick.
    f.playback.advance(0.005);                      // 0.3 of a segment
    EXPECT_EQ(f.playback.position(), 0);
    EXPECT_EQ(f.count(Field::fractional), 1);
    EXPECT_EQ(f.count(Field::position), 0);
    f.playback.advance(-1);
    EXPECT_EQ(f.playback.position(), 0) << "a negative elapsed time shows nothing";
}

TEST(PlaybackModel, SeekClampsAndCountChangesStopAndShowEverything)
{
    Fixture f;
    f.playback.setCount(100);
    f.playback.seek(-5);
    EXPECT_EQ(f.playback.position(), 0);
    // An empty result means no limit on drawing, so 0 and empty are opposites: nothing drawn
    // against everything drawn.
    EXPECT_EQ(f.playback.visibleSegments(), std::optional<std::int64_t>(0)) << "nothing drawn at the start";
    f.playback.seek(110);
    EXPECT_EQ(f.playback.position(), 100);
    EXPECT_FALSE(f.playback.visibleSegments()) << "everything drawn at the end";

    f.playback.seek(0);
    // Play and one tick leave a running timer and a carry of 0.67, so the new count has something
    // to stop and clear.
    f.playback.play();
    f.clock->advance(frame);
    ASSERT_TRUE(f.playback.isPlaying());
    f.playback.setCount(50);
    EXPECT_FALSE(f.playback.isPlaying());
    EXPECT_EQ(f.clock->activeTimers(), 0u);
    EXPECT_EQ(f.playback.position(), 50);
    EXPECT_EQ(f.playback.fractional(), 0);
    // A negative count is treated as 0, and the position follows it down.
    f.playback.setCount(-3);
    EXPECT_EQ(f.playback.count(), 0);
    EXPECT_EQ(f.playback.position(), 0);
}

TEST(PlaybackModel, PlayingStartsFromTheBeginningAtTheEndAndNeverOnAnEmptyScene)
{
    Fixture f;
    f.playback.play();
    EXPECT_FALSE(f.playback.isPlaying());
    EXPECT_EQ(f.clock->activeTimers(), 0u);

    f.playback.setCount(30);
    ASSERT_EQ(f.playback.position(), 30);
    f.fields.clear();
    // The position is at the end, so play first goes back to 0. The second call finds playback
    // running and must leave exactly one timer.
    f.playback.play();
    EXPECT_EQ(f.playback.position(), 0);
    f.playback.play();
    EXPECT_EQ(f.count(Field::isPlaying), 1) << "playing twice restarts the clock without a second notice";
    EXPECT_EQ(f.clock->activeTimers(), 1u);

    // Stepping while playing keeps playing from the new position.
    f.playback.seek(f.playback.position() + 1);
    EXPECT_TRUE(f.playback.isPlaying());
    f.clock->advance(frame);
    // From position 1 with no carry, one tick at normal speed adds 6.
    EXPECT_EQ(f.playback.position(), 7);
}

TEST(PlaybackModel, ALateTickMovesByTheWholeElapsedTimeAndStopsAtTheEnd)
{
    // One tick that comes 2 s after the previous one at turbo: 12,000 segments at once.
    const struct {
        // The same 12,000 segments overshoot the shorter scene, where the position is held at
        // 10,000 and the timer ends, but fit into the longer one, which keeps playing.
        std::int64_t count;
        std::int64_t position;
        bool playing;
    } table[] = {{10'000, 10'000, false}, {20'000, 12'000, true}};
    for (const auto& row : table) {
        Fixture f;
        f.playback.setCount(row.count);
        f.playback.setSpeed(Speed::turbo);
        f.playback.seek(0);
        f.playback.play();
        f.playback.advance(2.0);
        EXPECT_EQ(f.playback.position(), row.position);
        EXPECT_EQ(f.playback.isPlaying(), row.playing);
        EXPECT_EQ(f.clock->activeTimers(), row.playing ? 1u : 0u);
    }
}

TEST(PlaybackModel, SpeedsStepWithoutWrappingAndReadFromTheirRawTexts)
{
    Fixture f;
    f.playback.setSpeed(Speed::turbo);
    f.fields.clear();
    f.playback.faster();
    EXPECT_EQ(f.playback.speed(), Speed::turbo);
    f.playback.setSpeed(Speed::slow);
    f.playback.slower();
    EXPECT_EQ(f.playback.speed(), Speed::slow);
    // The record was cleared at turbo, so the one notice is the change to slow. Going faster at
    // turbo and slower at slow report nothing.
    EXPECT_EQ(f.count(Field::speed), 1);
    f.playback.faster();
    EXPECT_EQ(f.playback.speed(), Speed::normal);
    EXPECT_EQ(PlaybackModel::speedFromRawValue("fast"), Speed::fast);
    // Raw texts are matched with their case, and an unknown text gives no speed rather than a
    // default.
    EXPECT_FALSE(PlaybackModel::speedFromRawValue("Fast"));
    EXPECT_FALSE(PlaybackModel::speedFromRawValue(""));
}

} // namespace
} // namespace qm
