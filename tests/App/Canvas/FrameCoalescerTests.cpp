/*
 * Plays scripted streams of live previews into a FrameCoalescer and checks after every step which
 * updates have run and whether one is waiting. A first post runs inside the call; later posts in
 * the same frame replace one another, and the newest runs when the frame ends or on flush, unless
 * cancel drops it. Each case has its own coalescer and one growing list of results, so the order
 * of its steps matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QTest>

#include "App/Canvas/LetteringCanvasSessions.h"

namespace qm {
namespace {

// One step of a stream of live previews and the updates that have run once it is done.
struct CoalescerStep {
    // Only post uses the value. The list ran is the whole history since the case began, not just
    // what this step added.
    enum class Kind { post, frameEnds, flush, cancel } kind;
    int value = 0;
    std::vector<int> ran;
    bool waiting = false;
};

using CoalescerKind = CoalescerStep::Kind;

struct CoalescerCase {
    const char* name;
    std::vector<CoalescerStep> steps;
};

// Lets the running frame end: the timer's event is delivered only while events are processed,
// so posts in a row without this always fall in the same frame.
void letCoalescerFrameEnd()
{
    // Three frame lengths leave room for a timer that fires late.
    QTest::qWait(FrameCoalescer::frameMilliseconds * 3);
}

TEST(FrameCoalescer, RunsTheFirstAtOnceAndOnlyTheNewestOfAFrame)
{
    // In the second case 1 runs at once, 2 waits, and 3 takes its place, so the history ends as
    // {1, 3} and 2 never runs.
    const std::vector<CoalescerCase> cases{
        {"first update runs at once", {{CoalescerKind::post, 1, {1}, false}}},
        {"later ones in a frame collapse to the newest",
         {{CoalescerKind::post, 1, {1}, false},
          {CoalescerKind::post, 2, {1}, true},
          {CoalescerKind::post, 3, {1}, true},
          {CoalescerKind::frameEnds, 0, {1, 3}, false}}},
        {"a frame without updates lets the next run at once",
         {{CoalescerKind::post, 1, {1}, false},
          {CoalescerKind::post, 2, {1}, true},
          {CoalescerKind::frameEnds, 0, {1, 2}, false},
          {CoalescerKind::frameEnds, 0, {1, 2}, false},
          {CoalescerKind::post, 4, {1, 2, 4}, false}}},
        {"flush runs the waiting one now, once",
         {{CoalescerKind::post, 1, {1}, false},
          {CoalescerKind::post, 2, {1}, true},
          {CoalescerKind::flush, 0, {1, 2}, false},
          {CoalescerKind::flush, 0, {1, 2}, false},
          {CoalescerKind::frameEnds, 0, {1, 2}, false}}},
        {"cancel drops the waiting one",
         {{CoalescerKind::post, 1, {1}, false},
          {CoalescerKind::post, 2, {1}, true},
          {CoalescerKind::cancel, 0, {1}, false},
          {CoalescerKind::frameEnds, 0, {1}, false},
          {CoalescerKind::flush, 0, {1}, false}}},
        {"flush and cancel with nothing waiting do nothing",
         {{CoalescerKind::flush, 0, {}, false}, {CoalescerKind::cancel, 0, {}, false}, {CoalescerKind::post, 5, {5}, false}}},
    };
    for (const auto& c : cases) {
        // A new coalescer for each case, so no running frame carries over and the first post runs
        // at once.
        FrameCoalescer coalescer;
        std::vector<int> ran;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const auto& step = c.steps[i];
            switch (step.kind) {
            case CoalescerKind::post:
                // The number is copied into the update because it may run in a later step; the
                // list is shared by reference so that all updates write to the same history.
                coalescer.post([&ran, value = step.value] { ran.push_back(value); });
                break;
            case CoalescerKind::frameEnds:
                letCoalescerFrameEnd();
                break;
            case CoalescerKind::flush:
                coalescer.flush();
                break;
            case CoalescerKind::cancel:
                coalescer.cancel();
                break;
            }
            EXPECT_EQ(ran, step.ran) << c.name << ", step " << i;
            // Checked apart from the history: a waiting update has not run yet, so the list alone
            // would not show it.
            EXPECT_EQ(coalescer.isWaiting(), step.waiting) << c.name << ", step " << i;
        }
    }
}

} // namespace
} // namespace qm
