/*
 * Builds stitch sequences in memory and reduces them to plain points and counts that tests can
 * compare. The small builders append records to a block one by one, syntheticSequences() combines
 * them into named cases, and largeSequence() makes bulk input from a fixed seed. The query
 * functions at the end walk the blocks in order and the records within each block in order, so
 * their results follow the sewing order. Coordinates are integers in units of 0.1 mm. Nothing is
 * shared between calls: each one builds and returns fresh values.
 */
#pragma once

// Small stitch sequences that exercise what machine formats differ in: jumps, trims, stops,
// colour changes, long moves, many colours, negative coordinates and the empty design.
// Codec tests write each one, read it back and compare with the helpers below.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Engine/Stitches/StitchSequence.h"

namespace qm::testing {

struct SyntheticCase {
    std::string name;
    StitchSequence sequence;
};

inline StitchBlock makeBlock(std::int64_t colorIndex, std::initializer_list<Stitch> records)
{
    StitchBlock block(colorIndex);
    for (const auto& record : records)
        block.append(record);
    return block;
}

inline Stitch S(std::int32_t x, std::int32_t y)
{
    return Stitch::stitchTo(Point(x, y));
}
inline Stitch J(std::int32_t x, std::int32_t y)
{
    return Stitch::jumpTo(Point(x, y));
}

// An empty name leaves stop.name at the default of ColorStop instead of assigning an empty string,
// so an unnamed colour equals one whose name was never set.
inline ColorStop namedColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::string name = {})
{
    ColorStop stop;
    stop.rgb = RGB(r, g, b);
    if (!name.empty())
        stop.name = std::move(name);
    return stop;
}

// A straight run of `count` stitches from (x, y) stepping (dx, dy).
inline void appendRun(StitchBlock& block, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy, int count)
{
    // The first stitch lands on (x, y) itself, so a run spans count - 1 steps: (0, 0) stepping
    // (20, 5) with a count of 12 ends at (220, 55). A count of zero or less appends nothing.
    for (int i = 0; i < count; ++i)
        block.append(Stitch::stitchTo(Point(x + dx * i, y + dy * i)));
}

inline std::vector<SyntheticCase> syntheticSequences()
{
    std::vector<SyntheticCase> cases;

    cases.push_back({"emptyDesign", StitchSequence{}});

    {
        StitchSequence s;
        s.colors = {namedColor(200, 30, 30, "Red")};
        s.blocks.push_back(makeBlock(0, {S(10, 10)}));
        cases.push_back({"singleStitch", s});
    }
    {
        StitchSequence s;
        s.colors = {namedColor(0, 0, 0)};
        StitchBlock b(0);
        appendRun(b, 0, 0, 20, 5, 12);
        // Jumps to the point where the next run starts, so that run opens with a stitch of zero
        // length. The two jumps further down also cover jumps that follow each other directly.
        b.append(J(260, 70));
        appendRun(b, 260, 70, -15, 10, 8);
        b.append(J(200, 200));
        b.append(J(220, 210));
        appendRun(b, 220, 210, 10, -10, 6);
        s.blocks.push_back(b);
        cases.push_back({"runWithJumps", s});
    }
    {
        StitchSequence s;
        s.colors = {namedColor(10, 120, 10, "Green")};
        StitchBlock b(0);
        appendRun(b, 0, 0, 25, 0, 10);
        b.append(Stitch::trim);
        b.append(J(100, 100));
        appendRun(b, 100, 100, 0, 25, 10);
        b.append(Stitch::trim);
        b.append(J(0, 300));
        appendRun(b, 0, 300, 20, 20, 4);
        s.blocks.push_back(b);
        cases.push_back({"trims", s});
    }
    {
        StitchSequence s;
        s.colors = {namedColor(10, 10, 200, "Blue")};
        StitchBlock b(0);
        appendRun(b, -50, -50, 10, 0, 10);
        b.append(Stitch::stop);
        // The first run ends at (40, -50) and this one starts at (50, -40) with no jump between,
        // so sewing resumes after the stop with an ordinary stitch.
        appendRun(b, 50, -40, 0, 10, 10);
        s.blocks.push_back(b);
        cases.push_back({"stops", s});
    }
    {
        StitchSequence s;
        s.colors = {namedColor(255, 0, 0, "Red"), namedColor(0, 255, 0, "Green"), namedColor(0, 0, 255, "Blue")};
        StitchBlock a(0);
        appendRun(a, 0, 0, 30, 0, 10);
        // Only this block ends in an explicit colour change record. Between b and c the change is
        // marked by the block boundary alone, so both forms are covered.
        a.append(Stitch::colorChange);
        StitchBlock b(1);
        b.append(J(270, 40));
        appendRun(b, 270, 40, -30, 5, 10);
        StitchBlock c(2);
        c.append(J(0, 100));
        appendRun(c, 0, 100, 15, 15, 10);
        s.blocks = {a, b, c};
        cases.push_back({"colorChanges", s});
    }
    {
        StitchSequence s;
        s.colors = {namedColor(90, 90, 90)};
        StitchBlock b(0);
        b.append(S(0, 0));
        b.append(S(500, 0));    // far longer than any one record
        b.append(S(500, -130)); // just over 12.7 mm
        // Moves by (-1500, 930) at once, so long jumps have to be handled as well as long
        // stitches.
        b.append(J(-1000, 800));
        b.append(S(-1000, 790));
        b.append(S(-880, 790)); // 12.0 mm, fits everywhere
        s.blocks.push_back(b);
        cases.push_back({"longStitches", s});
    }
    {
        StitchSequence s;
        for (int i = 0; i < 40; ++i) {
            // With i at most 39, red reaches 234 and green falls to 21, so both fit a byte without
            // wrapping, and no two of the 40 colours are alike.
            s.colors.push_back(namedColor(static_cast<std::uint8_t>(i * 6), static_cast<std::uint8_t>(255 - i * 6),
                                          static_cast<std::uint8_t>((i * 37) % 256)));
            StitchBlock b(i);
            b.append(J(i * 10, 0));
            appendRun(b, i * 10, 0, 2, 3, 5);
            // The last block gets no colour change because no block follows it: 40 blocks hold 39
            // changes.
            if (i + 1 < 40)
                b.append(Stitch::colorChange);
            s.blocks.push_back(b);
        }
        cases.push_back({"manyColors", s});
    }
    {
        StitchSequence s;
        StitchBlock b(0);
        appendRun(b, 0, 0, 10, 0, 3);
        // The run before ends at (20, 0), and the jumps go to x = 50, 80, 110 and 140, where the
        // next run starts. This case also has a block but no colour list.
        for (int i = 1; i <= 4; ++i)
            b.append(J(20 + 30 * i, 0));
        appendRun(b, 140, 0, 0, 10, 3);
        s.blocks.push_back(b);
        cases.push_back({"jumpRun", s});
    }
    {
        StitchSequence s;
        s.colors = {namedColor(1, 2, 3)};
        StitchBlock b(0);
        appendRun(b, -300, -200, -7, -11, 20);
        s.blocks.push_back(b);
        cases.push_back({"negativeCoordinates", s});
    }
    return cases;
}

// The points of the stitch records, in sewing order.
inline std::vector<Point> stitchPoints(const StitchSequence& sequence)
{
    // Jumps, trims and other markers are left out, so sequences that reach the same penetrations
    // through different jumps compare equal.
    std::vector<Point> points;
    for (const auto& block : sequence.blocks)
        for (const auto& record : block.stitches())
            if (record.kind == Stitch::Kind::stitch)
                points.push_back(record.point);
    return points;
}

// The points of the stitch records, block by block, leaving out blocks without stitches.
inline std::vector<std::vector<Point>> stitchPointsByBlock(const StitchSequence& sequence)
{
    std::vector<std::vector<Point>> result;
    for (const auto& block : sequence.blocks) {
        std::vector<Point> points;
        for (const auto& record : block.stitches())
            if (record.kind == Stitch::Kind::stitch)
                points.push_back(record.point);
        // Dropping empty blocks means that an index into the result need not be the index of the
        // block in the sequence.
        if (!points.empty())
            result.push_back(std::move(points));
    }
    return result;
}

// The number of records of one kind in the whole sequence.
inline std::int64_t countOf(const StitchSequence& sequence, Stitch::Kind kind)
{
    std::int64_t n = 0;
    for (const auto& block : sequence.blocks)
        for (const auto& record : block.stitches())
            n += record.kind == kind ? 1 : 0;
    return n;
}

// The needle position after the last stitch or jump of the sequence.
inline Point finalNeedle(const StitchSequence& sequence)
{
    // Stays at its default value when no record moves the needle.
    Point p;
    for (const auto& block : sequence.blocks)
        for (const auto& record : block.stitches())
            if (record.movesNeedle())
                p = record.point;
    return p;
}

// A deterministic pseudo-random sequence of `stitches` stitch records in `colors` blocks
// (every 97th record a jump), moves within ±`maxStep` units; for benchmarks and fuzz seeds.
inline StitchSequence largeSequence(std::int64_t stitches, int colors = 8, std::int32_t maxStep = 60)
{
    StitchSequence s;
    std::uint32_t state = 12345;
    auto next = [&]() {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so the same numbers come out on
        // every platform. The shift drops the lowest bits, which repeat with short periods in a
        // generator of this kind.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::int32_t x = 0, y = 0;
    // Rounding up this way lets the blocks hold all the records, and the inner loop's second
    // condition stops at the exact total. For 100 records in 8 blocks, perBlock is 13: seven
    // blocks take 91 and the last takes 9. With few records the later blocks stay empty. colors
    // must not be zero.
    std::int64_t perBlock = stitches / colors + 1;
    for (int c = 0; c < colors; ++c) {
        s.colors.push_back(namedColor(static_cast<std::uint8_t>(c * 30), 100, 200));
        StitchBlock b(c);
        b.reserve(static_cast<std::size_t>(perBlock) + 1);
        for (std::int64_t i = 0; i < perBlock && c * perBlock + i < stitches; ++i) {
            // For a maxStep of 60 the remainder is 0 to 120, which becomes -60 to 60. The cast
            // comes before the subtraction so that it is done on signed values.
            x += static_cast<std::int32_t>(next() % (2 * maxStep + 1)) - maxStep;
            y += static_cast<std::int32_t>(next() % (2 * maxStep + 1)) - maxStep;
            // Keeps the walk within 200 mm of the origin on each axis. The previous point was
            // already in range, so clamping can only shorten a move and the maxStep limit still
            // holds.
            x = std::max(-2000, std::min(2000, x));
            y = std::max(-2000, std::min(2000, y));
            // i restarts in each block, so a block with fewer than 97 records has no jump. Jumps
            // count towards the total: 1000 records in 8 blocks give 992 stitches and 8 jumps.
            b.append(i % 97 == 96 ? J(x, y) : S(x, y));
        }
        s.blocks.push_back(std::move(b));
    }
    return s;
}

} // namespace qm::testing
