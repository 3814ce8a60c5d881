/*
 * Pins down the short stitches that lock a thread and the trims placed in long travels, mostly
 * through tables of input and expected records. tieStitches() is checked for the bare pattern,
 * which leaves a point and returns to it; insertTieIn() for that pattern after the first stitch,
 * appendTieOff() after the last, and trimmingLongTravel() on both sides of an added trim.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Generation/Ties.h"
#include "Engine/Stitches/StitchBlock.h"

using namespace qm;

namespace {

Stitch s(int x, int y)
{
    return Stitch::stitchTo({x, y});
}

Stitch j(int x, int y)
{
    return Stitch::jumpTo({x, y});
}

} // namespace

TEST(TiePolicy, TextsAndCoding)
{
    EXPECT_EQ(rawValue(TiePolicy::manual), "manual");
    EXPECT_EQ(rawValue(TiePolicy::automatic), "auto");
    EXPECT_EQ(rawValue(TiePolicy::lockStitch), "lockStitch");
    EXPECT_EQ(displayName(TiePolicy::manual), "Manual");
    EXPECT_EQ(displayName(TiePolicy::automatic), "Automatic");
    EXPECT_EQ(displayName(TiePolicy::lockStitch), "Compact Lock");
    EXPECT_EQ(kAllTiePolicies[0], TiePolicy::manual);
    EXPECT_EQ(kAllTiePolicies[2], TiePolicy::lockStitch);

    EXPECT_EQ(tiePolicyFromRawValue("auto"), TiePolicy::automatic);
    // Parsing is case-sensitive and takes the raw text, not the enumerator's name.
    EXPECT_FALSE(tiePolicyFromRawValue("Auto"));
    EXPECT_FALSE(tiePolicyFromRawValue("automatic"));
    for (auto policy : kAllTiePolicies)
        EXPECT_EQ(fromJson<TiePolicy>(toJson(policy)), policy);
    EXPECT_EQ(fromJson<TiePolicy>(Json("lockStitch")), TiePolicy::lockStitch);
    // A display name and a number both fail with the decoding error rather than falling back to a
    // default policy.
    EXPECT_THROW(fromJson<TiePolicy>(Json("Manual")), JsonDecodeError);
    EXPECT_THROW(fromJson<TiePolicy>(Json(1)), JsonDecodeError);
}

TEST(Ties, TieStitches)
{
    // The tie locks a, while b gives the direction and a limit that no step passes. The automatic
    // policy steps 10 units out and back, lockStitch 6 and then 3. From (5, 5) to (5, 6) both lock
    // steps shrink to 1. Equal points have no direction, so the list is empty.
    const struct {
        Point a;
        Point b;
        TiePolicy policy;
        std::vector<Stitch> expected;
    } cases[] = {
        {{0, 0}, {100, 0}, TiePolicy::automatic, {s(10, 0), s(0, 0)}},
        {{0, 0}, {100, 0}, TiePolicy::lockStitch, {s(6, 0), s(0, 0), s(3, 0), s(0, 0)}},
        {{0, 0}, {100, 0}, TiePolicy::manual, {}},
        // The first step stops at B.
        {{0, 0}, {4, 0}, TiePolicy::lockStitch, {s(4, 0), s(0, 0), s(3, 0), s(0, 0)}},
        {{0, 0}, {0, 0}, TiePolicy::automatic, {}},
        {{0, 0}, {0, 0}, TiePolicy::lockStitch, {}},
        // Rounding: 10 / 9.9 clamps to 1; 6 / 9.9 and 3 / 9.9 round to (4, 4) and (2, 2).
        {{0, 0}, {7, 7}, TiePolicy::automatic, {s(7, 7), s(0, 0)}},
        {{0, 0}, {7, 7}, TiePolicy::lockStitch, {s(4, 4), s(0, 0), s(2, 2), s(0, 0)}},
        // Each coordinate rounds on its own: a shallow direction lands on the axis.
        {{0, 0}, {-1000, 1}, TiePolicy::lockStitch, {s(-6, 0), s(0, 0), s(-3, 0), s(0, 0)}},
        {{5, 5}, {5, 6}, TiePolicy::lockStitch, {s(5, 6), s(5, 5), s(5, 6), s(5, 5)}},
        // Extreme coordinates do not overflow.
        {{2147483647, 0}, {-2147483647 - 1, 0}, TiePolicy::automatic, {s(2147483637, 0), s(2147483647, 0)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tieStitches(c.a, c.b, c.policy), c.expected) << c.b.x << "," << c.b.y;
}

TEST(Ties, InsertTieIn)
{
    // The direction comes from the first later stitch at another point, but the tie goes right
    // after the first stitch. With x = 0, 0, 50 the lock therefore lies between the two equal
    // stitches. A jump before a direction is found leaves the records as they were.
    const struct {
        const char* name;
        std::vector<Stitch> records;
        TiePolicy policy;
        std::vector<Stitch> expected;
    } cases[] = {
        {"after first stitch", {s(0, 0), s(100, 0), s(200, 0)}, TiePolicy::automatic,
         {s(0, 0), s(10, 0), s(0, 0), s(100, 0), s(200, 0)}},
        {"leading jump and stop", {j(0, 0), Stitch::stop, s(0, 0), s(0, 100)}, TiePolicy::automatic,
         {j(0, 0), Stitch::stop, s(0, 0), s(0, 10), s(0, 0), s(0, 100)}},
        {"repeated first point", {s(0, 0), s(0, 0), s(50, 0)}, TiePolicy::lockStitch,
         {s(0, 0), s(6, 0), s(0, 0), s(3, 0), s(0, 0), s(0, 0), s(50, 0)}},
        {"run interrupted before a direction", {s(0, 0), j(50, 0), s(60, 0)}, TiePolicy::automatic,
         {s(0, 0), j(50, 0), s(60, 0)}},
        {"no stitch at all", {j(0, 0), Stitch::trim}, TiePolicy::automatic, {j(0, 0), Stitch::trim}},
        {"manual", {s(0, 0), s(100, 0)}, TiePolicy::manual, {s(0, 0), s(100, 0)}},
        {"empty", {}, TiePolicy::lockStitch, {}},
    };
    for (const auto& c : cases) {
        // The function edits its argument in place, so each row is copied first.
        auto records = c.records;
        insertTieIn(records, c.policy);
        EXPECT_EQ(records, c.expected) << c.name;
    }
}

TEST(Ties, AppendTieOff)
{
    // A tie-off runs back along the last segment that has a length: after (0, 50), (0, 0), (0, 0)
    // it steps to (0, 10) and returns to (0, 0). Nothing is added when the block does not end in a
    // stitch, or when its closing run of stitches has no two different points.
    const struct {
        const char* name;
        std::vector<Stitch> records;
        TiePolicy policy;
        std::vector<Stitch> appended;
    } cases[] = {
        {"back along last segment", {s(0, 0), s(100, 0)}, TiePolicy::automatic, {s(90, 0), s(100, 0)}},
        {"compact lock", {s(0, 0), s(100, 0)}, TiePolicy::lockStitch, {s(94, 0), s(100, 0), s(97, 0), s(100, 0)}},
        {"last two at one point", {s(0, 50), s(0, 0), s(0, 0)}, TiePolicy::automatic, {s(0, 10), s(0, 0)}},
        {"ends with trim", {s(0, 0), s(100, 0), Stitch::trim}, TiePolicy::automatic, {}},
        {"ends with stop", {s(0, 0), s(100, 0), Stitch::stop}, TiePolicy::automatic, {}},
        {"ends with jump", {s(0, 0), j(100, 0)}, TiePolicy::automatic, {}},
        {"single stitch", {s(0, 0)}, TiePolicy::automatic, {}},
        {"run broken by a jump", {s(0, 0), j(100, 0), s(100, 0)}, TiePolicy::automatic, {}},
        {"all at one point", {s(5, 5), s(5, 5), s(5, 5)}, TiePolicy::lockStitch, {}},
        {"manual", {s(0, 0), s(100, 0)}, TiePolicy::manual, {}},
        {"empty", {}, TiePolicy::automatic, {}},
    };
    for (const auto& c : cases) {
        StitchBlock block(2, c.records);
        const double before = block.threadLength();
        EXPECT_EQ(appendTieOff(block, c.policy), static_cast<std::int64_t>(c.appended.size())) << c.name;
        std::vector<Stitch> expected = c.records;
        expected.insert(expected.end(), c.appended.begin(), c.appended.end());
        EXPECT_EQ(block, StitchBlock(2, expected)) << c.name;
        // Statistics follow the appended records.
        EXPECT_EQ(block.stitchCount(), StitchBlock(2, expected).stitchCount()) << c.name;
        // Equality is allowed because many rows append nothing.
        EXPECT_GE(block.threadLength(), before) << c.name;
    }
}

TEST(Ties, TrimmingLongTravel)
{
    const Stitch t = Stitch::trim;
    // The limit of 10.0 lets a travel of 80 units pass (20 to 100) and trims one of 130 (20 to
    // 150), even when jumps of 70 and 60 make it up. Distance is taken straight from the last
    // stitch to the landing point: 20 to 200 and back to 25 counts as 5, not 355.
    struct Case {
        const char* name;
        std::vector<Stitch> records;
        TiePolicy policy;
        std::vector<Stitch> expected;
    } const cases[] = {
        {"short travel stays",
         {s(0, 0), s(20, 0), j(100, 0), s(100, 0), s(120, 0)}, TiePolicy::automatic,
         {s(0, 0), s(20, 0), j(100, 0), s(100, 0), s(120, 0)}},
        {"long travel in two jumps is trimmed",
         {s(0, 0), s(20, 0), j(90, 0), j(150, 0), s(150, 0), s(170, 0)}, TiePolicy::manual,
         {s(0, 0), s(20, 0), t, j(90, 0), j(150, 0), s(150, 0), s(170, 0)}},
        {"and locked on both sides",
         {s(0, 0), s(20, 0), j(150, 0), s(150, 0), s(170, 0)}, TiePolicy::automatic,
         {s(0, 0), s(20, 0), s(10, 0), s(20, 0), t, j(150, 0), s(150, 0), s(160, 0), s(150, 0), s(170, 0)}},
        {"a trimmed travel is left alone",
         {s(0, 0), s(20, 0), t, j(150, 0), s(150, 0)}, TiePolicy::automatic,
         {s(0, 0), s(20, 0), t, j(150, 0), s(150, 0)}},
        {"leading jumps are the way in",
         {j(500, 0), s(500, 0), s(520, 0)}, TiePolicy::automatic,
         {j(500, 0), s(500, 0), s(520, 0)}},
        {"travel there and back is short",
         {s(0, 0), s(20, 0), j(200, 0), j(25, 0), s(25, 0)}, TiePolicy::manual,
         {s(0, 0), s(20, 0), j(200, 0), j(25, 0), s(25, 0)}},
    };
    // With automatic ties the order is tie-off, trim, jump, first stitch, tie-in, so the thread is
    // locked before the cut and again after landing. A travel that already holds a trim gets
    // neither a second one nor ties.
    for (const auto& c : cases)
        EXPECT_EQ(trimmingLongTravel(c.records, 10.0, c.policy), c.expected) << c.name;
}
