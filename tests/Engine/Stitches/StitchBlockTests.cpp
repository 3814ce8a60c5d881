/*
 * Exercises StitchBlock, a colour index with a list of stitch records and statistics kept in step
 * with that list. Blocks are built whole, by single appends and by ranges, then edited, merged and
 * split, and the outcome is compared with a block built afresh from the resulting records. Two
 * rules run through the cases: a record that does not move the needle stores the last needle
 * position before it, or the origin if there is none, and copies share their records until one is
 * changed. The fixed-seed random tests look for edit sequences and list lengths the tables do not
 * name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <unordered_set>

#include "Engine/Stitches/StitchBlock.h"

using namespace qm;

namespace {

using K = Stitch::Kind;

Stitch st(std::int32_t x, std::int32_t y)
{
    return Stitch::stitchTo(Point(x, y));
}
Stitch jp(std::int32_t x, std::int32_t y)
{
    return Stitch::jumpTo(Point(x, y));
}

// The statistics a block must hold: those of a block built record by record.
void expectStatisticsOfRecords(const StitchBlock& block)
{
    // Appending normalises positions as well, so the comparison of the records also proves that
    // the block under test was already normalised: appending its records again must change none of
    // them.
    StitchBlock fresh(block.colorIndex);
    for (const Stitch& s : block.stitches())
        fresh.append(s);
    EXPECT_EQ(fresh.stitches(), block.stitches());
    EXPECT_EQ(block.bounds(), fresh.bounds());
    EXPECT_EQ(block.sewnBounds(), fresh.sewnBounds());
    EXPECT_EQ(block.stitchCount(), fresh.stitchCount());
    EXPECT_EQ(block.jumpCount(), fresh.jumpCount());
    EXPECT_EQ(block.trimCount(), fresh.trimCount());
    EXPECT_EQ(block.stopCount(), fresh.stopCount());
    // The lengths are floating-point sums compared exactly, so a block has to add its segments in
    // a way that gives the same bits as appending one at a time.
    EXPECT_EQ(block.threadLength(), fresh.threadLength());
    EXPECT_EQ(block.lastPosition(), fresh.lastPosition());
}

} // namespace

TEST(StitchKind, RawTexts)
{
    const char* texts[] = {"stitch", "jump", "trim", "stop", "colorChange", "end"};
    ASSERT_EQ(Stitch::allKinds.size(), 6u);
    // The position in allKinds, the enum value and the text table must agree. Only the first two
    // kinds, stitch and jump, move the needle, which is what i < 2 states.
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(static_cast<std::size_t>(Stitch::allKinds[i]), i);
        EXPECT_EQ(rawValue(Stitch::allKinds[i]), texts[i]);
        EXPECT_EQ(stitchKindFromRawValue(texts[i]), Stitch::allKinds[i]);
        EXPECT_EQ(movesNeedle(Stitch::allKinds[i]), i < 2);
    }
    // Matching is exact: a change of case, a trailing space or an underscore gives no kind.
    for (const char* bad : {"Stitch", "colorchange", "JUMP", "end ", "", "color_change"})
        EXPECT_FALSE(stitchKindFromRawValue(bad).has_value()) << bad;
    EXPECT_EQ(Stitch::trim, Stitch(K::trim, Point::zero));
    EXPECT_EQ(Stitch::end.point, Point::zero);
}

TEST(StitchBlock, AppendKeepsStatistics)
{
    // A block can hold records and still have no position: a lone trim counts as content, but
    // leaves both bounds empty and the last position unset.
    StitchBlock trimOnly(0);
    trimOnly.append(Stitch::trim);
    EXPECT_EQ(trimOnly.stitches(), std::vector<Stitch>{Stitch::trim});
    EXPECT_EQ(trimOnly.trimCount(), 1);
    EXPECT_TRUE(trimOnly.bounds().isEmpty());
    EXPECT_TRUE(trimOnly.sewnBounds().isEmpty());
    EXPECT_FALSE(trimOnly.isEmpty());
    EXPECT_FALSE(trimOnly.lastPosition().has_value());

    StitchBlock sewn(0, {st(0, 0), st(30, 40)});
    // The move of 30 by 40 is 50 units long, and ten units make a millimetre, hence 5.0 mm.
    EXPECT_EQ(sewn.threadLength(), 50.0);
    EXPECT_EQ(sewn.threadLengthMM(), 5.0);
    EXPECT_EQ(sewn.stitchCount(), 2);
    EXPECT_EQ(sewn.bounds(), Bounds(0, 0, 30, 40));
    EXPECT_EQ(sewn.sewnBounds(), Bounds(0, 0, 30, 40));
    EXPECT_EQ(sewn.lastPosition(), Point(30, 40));

    // A jump uses no thread but sets where the next stitch is measured from, so only the 30 units
    // from (100, 0) to (100, 30) count. The sewn bounds take the end point of the stitch alone,
    // not the place the jump landed.
    StitchBlock jumped(0, {jp(100, 0), st(100, 30)});
    EXPECT_EQ(jumped.threadLength(), 30.0);
    EXPECT_EQ(jumped.jumpCount(), 1);
    EXPECT_EQ(jumped.stitchCount(), 1);
    EXPECT_EQ(jumped.bounds(), Bounds(100, 0, 100, 30));
    EXPECT_EQ(jumped.sewnBounds(), Bounds(100, 30, 100, 30));

    // A trim neither ends the measured segment nor moves the needle.
    StitchBlock trimmed(0, {st(0, 0), Stitch(K::trim, Point(50, 50)), st(0, 10)});
    // The trim was given (50, 50) but is stored at (0, 0), the needle position before it, which
    // makes it equal to the constant Stitch::trim.
    EXPECT_EQ(trimmed.stitches()[1], Stitch::trim);
    EXPECT_EQ(trimmed.threadLength(), 10.0);
    EXPECT_EQ(trimmed.trimCount(), 1);

    EXPECT_TRUE(StitchBlock(3).isEmpty());
    EXPECT_EQ(StitchBlock(3).threadLength(), 0.0);
}

TEST(StitchBlock, CountsStopsWhicheverWayRecordsArrive)
{
    const Stitch stop(K::stop, Point::zero);
    const struct {
        const char* name;
        std::vector<Stitch> records;
        std::int64_t stops;
    } cases[] = {
        {"none", {st(0, 0), Stitch::trim, st(5, 5)}, 0},
        {"before the first needle record", {stop, Stitch::trim, stop, st(1, 1)}, 2},
        {"only stops", {stop, stop, stop}, 3},
        {"between stitches", {st(0, 0), stop, jp(9, 9), stop, Stitch(K::colorChange, Point::zero), st(3, 3)}, 2},
    };
    // The stop count has to come out the same by every route: the list constructor, single
    // appends, two range appends, and an insert that is then undone by a remove.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StitchBlock whole(0, c.records);
        EXPECT_EQ(whole.stopCount(), c.stops);
        StitchBlock oneByOne(0);
        for (const Stitch& record : c.records)
            oneByOne.append(record);
        EXPECT_EQ(oneByOne.stopCount(), c.stops);
        // Appended in two runs, the second summed onto the first.
        StitchBlock halves(0);
        // An odd size puts the smaller run first: three records are cut into one and two. For the
        // case that starts with stops, the first run of two ends before any needle record has been
        // seen.
        const std::size_t middle = c.records.size() / 2;
        halves.append(c.records.data(), c.records.data() + middle);
        halves.append(c.records.data() + middle, c.records.data() + c.records.size());
        EXPECT_EQ(halves.stopCount(), c.stops);
        StitchBlock edited = whole;
        // Index 1 lies inside each of these lists, which hold three or more records, so the insert
        // is not clamped and remove(1) takes out the very record that was added.
        edited.insert(stop, 1);
        EXPECT_EQ(edited.stopCount(), c.stops + 1);
        edited.remove(1);
        EXPECT_EQ(edited.stopCount(), c.stops);
    }
}

TEST(StitchBlock, NonNeedleRecordsTakeTheLastNeedlePosition)
{
    StitchBlock block(2);
    // No needle record comes before this stop, so its (9, 9) is replaced by the origin. The colour
    // change later takes (1, 2) from the stitch, and the end takes (-4, 5) from the jump.
    block.append(Stitch(K::stop, Point(9, 9)));
    block.append(st(1, 2));
    block.append(Stitch(K::colorChange, Point(7, 7)));
    block.append(jp(-4, 5));
    block.append(Stitch(K::end, Point(7, 7)));
    const std::vector<Stitch> expected{Stitch::stop, st(1, 2), Stitch(K::colorChange, Point(1, 2)), jp(-4, 5),
                                       Stitch(K::end, Point(-4, 5))};
    EXPECT_EQ(block.stitches(), expected);
    // Only the needle points (1, 2) and (-4, 5) count. If the stop stored at the origin counted
    // too, the lowest y would be 0 instead of 2.
    EXPECT_EQ(block.bounds(), Bounds(-4, 2, 1, 5));
    EXPECT_EQ(block.sewnBounds(), Bounds(1, 2, 1, 2));
}

TEST(StitchBlock, EqualityAndHashUseColorAndRecords)
{
    // One block gets its records as a list and the other by appends; equality and hash must not
    // depend on how the records arrived.
    StitchBlock a(1, {st(0, 0), st(3, 4)});
    StitchBlock b(1);
    b.append(st(0, 0));
    b.append(st(3, 4));
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<StitchBlock>()(a), std::hash<StitchBlock>()(b));
    b.colorIndex = 2;
    EXPECT_NE(a, b);
    EXPECT_EQ(b.threadLength(), 5.0); // the colour index touches nothing else
    // The same points with a different kind make a different block.
    EXPECT_NE(a, StitchBlock(1, {st(0, 0), jp(3, 4)}));
    std::unordered_set<StitchBlock> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
}

// Copies share their records until one of them changes: every edit of a copy leaves the
// block it was copied from, and its statistics, as they were.
TEST(StitchBlock, CopiesShareRecordsUntilOneChanges)
{
    const StitchBlock original(3, {jp(0, 0), st(4, 0), st(4, 3), Stitch(K::trim, {}), st(10, 10)});
    // This is a vector of its own, so it still shows the old records if an edit wrongly writes
    // through the shared storage.
    const std::vector<Stitch> records = original.stitches();
    const Stitch more[] = {st(20, 20), jp(30, 30)};
    struct Case {
        const char* name;
        std::function<void(StitchBlock&)> edit;
    };
    // Each edit has to produce a real change, since the loop expects the copy to differ from the
    // original afterwards. The indexes therefore lie in range, and setKind picks record 2, which
    // is a stitch.
    const Case cases[] = {
        {"append", [](StitchBlock& b) { b.append(st(7, 7)); }},
        {"append range", [&](StitchBlock& b) { b.append(std::begin(more), std::end(more)); }},
        {"insert", [](StitchBlock& b) { b.insert(st(1, 1), 1); }},
        {"set kind", [](StitchBlock& b) { b.setKind(K::jump, 2); }},
        {"remove", [](StitchBlock& b) { b.remove(1); }},
        {"reserve and append", [](StitchBlock& b) {
             b.reserve(100);
             b.append(st(9, 9));
         }},
        {"assigned a merge", [](StitchBlock& b) { b = b.merged(StitchBlock(0, {st(50, 50)})); }},
    };
    for (const auto& c : cases) {
        StitchBlock copy = original;
        // Equal data pointers prove sharing, where equal contents would also hold for a deep copy.
        EXPECT_EQ(copy.stitches().data(), original.stitches().data()) << c.name << ": a copy shares the records";
        c.edit(copy);
        EXPECT_NE(copy, original) << c.name;
        EXPECT_EQ(original.stitches(), records) << c.name;
        // Both sides are checked, since an edit could leave the original's records alone and still
        // disturb its statistics, or change the copy's records without updating the copy's.
        expectStatisticsOfRecords(original);
        expectStatisticsOfRecords(copy);
    }
    // Equal blocks with records of their own compare by value; a moved-from block is empty.
    StitchBlock separate(3, records);
    EXPECT_EQ(separate, original);
    StitchBlock moved = std::move(separate);
    EXPECT_EQ(moved, original);
    EXPECT_TRUE(StitchBlock().isEmpty());
    // A default block has colour index 0 and no records.
    EXPECT_EQ(StitchBlock(), StitchBlock(0, {}));
}

TEST(StitchBlock, Merge)
{
    struct Case {
        const char* name;
        std::vector<Stitch> a;
        std::vector<Stitch> b;
        std::vector<Stitch> expected;
    };
    // The limit is 10 units, or 1 mm, and is not itself beyond: a move to x = 10 gets no jump, a
    // move to x = 11 does. The added jump goes in front of the argument's leading trim and stop,
    // which then take its position, (20, 0), instead of (0, 0).
    const Case cases[] = {
        {"within 1 mm adds no jump", {st(0, 0)}, {st(10, 0)}, {st(0, 0), st(10, 0)}},
        {"beyond 1 mm adds a jump", {st(0, 0)}, {st(11, 0)}, {st(0, 0), jp(11, 0), st(11, 0)}},
        {"leading non-needle records are looked past",
         {st(0, 0)},
         {Stitch::trim, Stitch::stop, st(20, 0)},
         {st(0, 0), jp(20, 0), Stitch(K::trim, Point(20, 0)), Stitch(K::stop, Point(20, 0)), st(20, 0)}},
        {"a leading jump gets none", {st(0, 0)}, {jp(50, 0), st(60, 0)}, {st(0, 0), jp(50, 0), st(60, 0)}},
        {"no needle position adds no jump", {Stitch::trim}, {st(50, 0)}, {Stitch::trim, st(50, 0)}},
        {"the argument's ends are dropped, the receiver's stay",
         {st(0, 0), Stitch::end},
         {st(5, 0), Stitch::end, st(6, 0), Stitch::end},
         {st(0, 0), Stitch(K::end, Point(0, 0)), st(5, 0), st(6, 0)}},
        {"empty argument", {st(1, 1)}, {}, {st(1, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StitchBlock a(4, c.a);
        // The differing colour indexes show whose is kept: the receiver's 4, never the argument's
        // 9.
        StitchBlock merged = a.merged(StitchBlock(9, c.b));
        EXPECT_EQ(merged.colorIndex, 4);
        EXPECT_EQ(merged.stitches(), c.expected);
        expectStatisticsOfRecords(merged);
    }
    // The first sewn segment of the argument is measured from the receiver's last position.
    StitchBlock joined = StitchBlock(0, {st(0, 0)}).merged(StitchBlock(0, {st(6, 8), st(6, 10)}));
    EXPECT_EQ(joined.threadLength(), 12.0);
}

TEST(StitchBlock, Split)
{
    const StitchBlock block(7, {st(0, 0), st(5, 0)});
    // The index names the first record of the right part, and both parts must hold something, so
    // only 1 to size - 1 can be split. For two records that leaves 1 alone; an empty block has no
    // valid index.
    EXPECT_FALSE(block.split(0).has_value());
    EXPECT_FALSE(block.split(2).has_value());
    EXPECT_FALSE(block.split(-1).has_value());
    EXPECT_FALSE(StitchBlock(0).split(0).has_value());

    auto parts = block.split(1);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->first, StitchBlock(7, {st(0, 0)}));
    // The right part opens with a jump to the last needle position on the left. Without it the
    // stitch to (5, 0) would have no starting point and its 5 units of thread would be lost.
    EXPECT_EQ(parts->second, StitchBlock(7, {jp(0, 0), st(5, 0)}));
    EXPECT_EQ(parts->second.threadLength(), 5.0);

    // A right part that already starts with a jump gets none; one without a needle record
    // on the left gets none; the latest needle record is found past trims; ends stay.
    const StitchBlock mixed(1, {Stitch::trim, st(3, 3), jp(8, 8), Stitch::trim, st(9, 9), jp(2, 2), Stitch::end});
    // Record 5 is the jump to (2, 2), so the right part is that jump and the end, with nothing
    // added.
    auto atJump = mixed.split(5);
    ASSERT_TRUE(atJump.has_value());
    EXPECT_EQ(atJump->second.stitches(), (std::vector<Stitch>{jp(2, 2), Stitch(K::end, Point(2, 2))}));
    // The left part is only a trim, so there is no position to jump to and the right part begins
    // with its own stitch.
    auto noNeedle = mixed.split(1);
    ASSERT_TRUE(noNeedle.has_value());
    EXPECT_EQ(noNeedle->first.stitches(), std::vector<Stitch>{Stitch::trim});
    EXPECT_EQ(noNeedle->second.stitches().front(), st(3, 3));
    // The left part ends with a trim, and the needle record before it is the jump to (8, 8). The
    // right part holds three original records plus the added jump, four in all.
    auto pastTrim = mixed.split(4);
    ASSERT_TRUE(pastTrim.has_value());
    EXPECT_EQ(pastTrim->second.stitches().front(), jp(8, 8));
    EXPECT_EQ(pastTrim->second.stitches().size(), 4u);
    expectStatisticsOfRecords(pastTrim->first);
    expectStatisticsOfRecords(pastTrim->second);
}

TEST(StitchBlock, SetKind)
{
    const StitchBlock original(0, {st(0, 0), st(30, 40), Stitch::colorChange});
    struct Case {
        const char* name;
        K kind;
        std::int64_t index;
        bool changes;
    };
    // Only a change between stitch and jump at an existing index takes effect. Other kinds on
    // either side, the kind already present and an index outside the list leave the block as it
    // was.
    const Case cases[] = {
        {"stitch to trim", K::trim, 0, false},       {"colour change to jump", K::jump, 2, false},
        {"negative index", K::jump, -1, false},      {"past the end", K::jump, 3, false},
        {"stitch to stitch", K::stitch, 1, false},   {"stitch to jump", K::jump, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StitchBlock block = original;
        block.setKind(c.kind, c.index);
        EXPECT_EQ(block != original, c.changes);
    }
    StitchBlock block = original;
    // As a jump, the move of 50 units uses no thread and its end point leaves the sewn bounds,
    // which shrink to the first stitch. Turning it back must restore both, so the statistics
    // cannot just be added to.
    block.setKind(K::jump, 1);
    EXPECT_EQ(block.threadLength(), 0.0);
    EXPECT_EQ(block.stitchCount(), 1);
    EXPECT_EQ(block.jumpCount(), 1);
    EXPECT_EQ(block.sewnBounds(), Bounds(0, 0, 0, 0));
    block.setKind(K::stitch, 1);
    EXPECT_EQ(block, original);
    EXPECT_EQ(block.threadLength(), 50.0);
}

TEST(StitchBlock, InsertClampsAndRenormalises)
{
    StitchBlock block(0, {st(0, 0), Stitch::trim, st(5, 5)});
    // Indexes outside the list are clamped here: -5 inserts at the front and 1000 at the back.
    block.insert(st(-1, -1), -5);
    EXPECT_EQ(block.stitches().front(), st(-1, -1));
    block.insert(st(9, 9), 1000);
    EXPECT_EQ(block.stitches().back(), st(9, 9));
    ASSERT_EQ(block.stitches().size(), 5u);

    // A needle record put before a trim moves the trim's stored position.
    block.insert(jp(2, 2), 2);
    EXPECT_EQ(block.stitches()[3], Stitch(K::trim, Point(2, 2)));
    // An inserted non-needle record is normalised too.
    block.insert(Stitch(K::stop, Point(100, 100)), 1);
    EXPECT_EQ(block.stitches()[1], Stitch(K::stop, Point(-1, -1)));
    expectStatisticsOfRecords(block);
}

TEST(StitchBlock, Remove)
{
    StitchBlock block(0, {st(0, 0), jp(7, 7), Stitch::trim, st(10, 0)});
    const StitchBlock before = block;
    // Unlike insert, remove does not clamp: -1 and the size itself, 4, are ignored, so no record
    // at either edge is lost by mistake.
    block.remove(-1);
    block.remove(4);
    EXPECT_EQ(block, before);
    // Taking out the jump moves the trim from (7, 7) back to (0, 0), and the last stitch is now
    // measured from (0, 0), which gives 10 units.
    block.remove(1);
    EXPECT_EQ(block.stitches(), (std::vector<Stitch>{st(0, 0), Stitch::trim, st(10, 0)}));
    EXPECT_EQ(block.threadLength(), 10.0);
    EXPECT_EQ(block.bounds(), Bounds(0, 0, 10, 0));
    expectStatisticsOfRecords(block);
}

// Any chain of edits leaves the statistics equal to those of the records built afresh.
TEST(StitchBlock, StatisticsNeverDriftUnderRandomEdits)
{
    // The fixed seed makes each run repeat the same edits, so a reported step number can be
    // reached again.
    std::mt19937 random(12345);
    // Gives 0 to n - 1, so n has to be above zero; the calls below add at least 1 to the size for
    // that reason.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto randomStitch = [&] {
        return Stitch(Stitch::allKinds[pick(6)], Point(pick(200) - 100, pick(200) - 100));
    };
    StitchBlock block(0);
    for (int step = 0; step < 400; ++step) {
        const auto size = static_cast<std::int64_t>(block.stitches().size());
        // A copy taken before the edit (sharing the records) keeps them.
        const StitchBlock before = block;
        const std::vector<Stitch> beforeRecords = block.stitches();
        switch (pick(6)) {
        case 0: block.append(randomStitch()); break;
        // The index runs from -1 to size + 1, so both clamped ends are reached as well as each
        // place inside. For setKind and remove it runs from 0 to size, where size must be ignored.
        case 1: block.insert(randomStitch(), pick(static_cast<int>(size) + 3) - 1); break;
        case 2: block.setKind(Stitch::allKinds[pick(6)], pick(static_cast<int>(size) + 1)); break;
        case 3: block.remove(pick(static_cast<int>(size) + 1)); break;
        case 4: block = block.merged(StitchBlock(1, {randomStitch(), randomStitch()})); break;
        case 5:
            // An index of 0 or size gives no parts, and the block then stays as it is for this
            // step. Otherwise one part, picked at random, carries on, which also keeps the list
            // from only growing.
            if (auto parts = block.split(pick(static_cast<int>(size) + 1))) {
                expectStatisticsOfRecords(parts->first);
                block = pick(2) ? parts->first : parts->second;
            }
            break;
        }
        expectStatisticsOfRecords(block);
        EXPECT_EQ(before.stitches(), beforeRecords);
        // Stops at the first bad step, since later ones would build on a block that is already
        // wrong.
        if (HasFailure())
            FAIL() << "step " << step;
    }
}

// A block built from a whole record list, or from lists appended at once, has the statistics
// of appending the records one by one: records before any needle record, only non-needle records, a jump or a stitch first,
// the extreme coordinates, and long random lists whose thread length must match to the bit.
TEST(StitchBlock, BuiltFromRecordsMatchesAppending)
{
    // The distance between these limits is 4294967295, which does not fit in 32 bits, so the cases
    // that use them need differences taken in a wider type.
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    std::vector<std::vector<Stitch>> cases{
        {},
        {Stitch(K::trim, Point(7, 7)), Stitch(K::stop, Point(-3, 2)), Stitch(K::end, Point(1, 1))},
        {Stitch(K::trim, Point(7, 7)), st(4, 5), Stitch(K::colorChange, Point(9, 9)), st(-6, 2)},
        {jp(10, 10), st(13, 14), Stitch(K::trim, {}), jp(-20, 3), st(-20, 8), Stitch(K::end, {})},
        {st(lo, hi), st(hi, lo), jp(lo, lo), st(hi, hi), Stitch(K::stop, {}), st(0, 0)},
        {jp(hi, hi), jp(lo, lo)},
        {st(lo, lo)},
    };
    std::mt19937 random(99);
    // Three lengths lie right around 256, and the last one is long enough for a changed order of
    // summing to show in the thread length.
    for (int n : {255, 256, 257, 5000}) {
        std::vector<Stitch> records;
        std::int32_t x = 0, y = 0;
        for (int k = 0; k < n; ++k) {
            // Each step is between -120 and 120, so even 5000 of them stay within 600000 of the
            // origin and cannot overflow.
            x += static_cast<std::int32_t>(random() % 241) - 120;
            y += static_cast<std::int32_t>(random() % 241) - 120;
            // Seven in ten records are stitches outright and the rest draw from the six kinds,
            // stitch included, so sewn runs are common but broken up by every kind.
            const auto kind = random() % 10 < 7 ? K::stitch : Stitch::allKinds[random() % 6];
            records.push_back(Stitch(kind, Point(x, y)));
        }
        cases.push_back(std::move(records));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const StitchBlock built(3, cases[i]);
        StitchBlock appended(3);
        for (const Stitch& record : cases[i])
            appended.append(record);
        EXPECT_EQ(built, appended);
        expectStatisticsOfRecords(built);
        // Appended as two lists at once, cut anywhere: before, at and after the first needle
        // record, and inside the records.
        const auto& records = cases[i];
        // The step grows with the cut, giving 0, 1, 2, 3, 4, 6, 8, 11, 14 and so on. Early cuts,
        // near the first needle record, are tried closely while long lists still need few rounds.
        // A cut of 0 makes the first range empty.
        for (std::size_t cut = 0; cut <= records.size(); cut += 1 + cut / 4) {
            StitchBlock twoParts(3);
            twoParts.append(records.data(), records.data() + cut);
            twoParts.append(records.data() + cut, records.data() + records.size());
            EXPECT_EQ(twoParts, appended) << cut;
            expectStatisticsOfRecords(twoParts);
        }
    }
}
