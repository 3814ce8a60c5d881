/*
 * Feeds literal strings to the SVG path parser and to the parsers for transforms, colours and
 * lengths, and compares the parsed values with results worked out by hand. Path strings go through
 * a table that checks counts, end point and error flag. Separate tests then look at the control
 * points of arcs, smooth curves and quadratics, which the table does not cover. Results of
 * arithmetic with rounding are compared within a tolerance, while values that come out exact in
 * binary use plain equality.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Engine/Vector/SVGPathData.h"
#include "Engine/Vector/SVGSyntax.h"

using namespace qm;
using namespace qm::svg;

namespace {

// The end point and lastClosed are compared only when at least one subpath comes back, so rows
// expecting zero subpaths fill them with placeholders.
struct PathCase {
    const char* data;
    std::size_t subpaths;
    std::size_t segments;
    double endX, endY; // end of the last segment
    bool lastClosed;
    bool malformed;
};

// Relative pairs after a move add up. In "m1 1 2 0 0 2z" the pen goes from (1,1) to (3,1) and
// (3,3), then z adds a line back to (1,1): three segments ending at 1, 1.
const PathCase pathCases[] = {
    {"M0 0 L10 0", 1, 1, 10, 0, false, false},
    {"M0,0 10,0 10,10", 1, 2, 10, 10, false, false},                // implicit lines after a move
    {"m1 1 2 0 0 2z", 1, 3, 1, 1, true, false},                      // relative implicit lines, closing line
    {"M0 0 H5 V5 h-5 z", 1, 4, 0, 0, true, false},
    {"M0 0 L0 0 L3 0", 1, 1, 3, 0, false, false},                    // degenerate segment left out
    {"M0 0 Z", 0, 0, 0, 0, false, false},                            // nothing drawn
    {"M0 0 C1 1 2 1 3 0 S5 -1 6 0", 1, 2, 6, 0, false, false},
    {"M0 0 Q1 1 2 0 T4 0 t2 0", 1, 3, 6, 0, false, false},
    {"M0 0 c1 1 2 1 3 0 s2 -1 3 0", 1, 2, 6, 0, false, false},
    {"M1.5.5L-.5-1e1", 1, 1, -0.5, -10, false, false},               // compact numbers and exponents
    {"M0 0 L1e+1 2E-1", 1, 1, 10, 0.2, false, false},
    {"M0 0 A5 5 0 0 1 10 0", 1, 2, 10, 0, false, false},             // half circle: two quarter pieces
    {"M0 0 a5 5 0 1 0 10 0", 1, 2, 10, 0, false, false},
    {"M0 0 A5 5 0 1110 0", 1, 2, 10, 0, false, false},               // flags without separators
    {"M0 0 A1 1 0 0 1 10 0", 1, 2, 10, 0, false, false},             // radii scaled up to reach
    {"M0 0 A0 5 0 0 1 10 0", 1, 1, 10, 0, false, false},             // zero radius: a line
    {"M0 0 A5 5 0 0 1 0 0", 0, 0, 0, 0, false, false},               // same end point: nothing
    {"M0 0 A10 5 30 1 1 7 3", 1, 4, 7, 3, false, false},
    {"M0 0 L10 0 M20 0 L30 0", 2, 2, 30, 0, false, false},
    {"M0 0 L10 0 10 10 Z L0 10", 2, 4, 0, 10, false, false},         // after Z a line starts at the start
    {"M0 0 L10 0 L", 1, 1, 10, 0, false, true},                       // error keeps what came before
    {"L10 0", 0, 0, 0, 0, false, true},                               // must begin with a move
    {"M0 0 L10 0 x 5", 1, 1, 10, 0, false, true},
    {"M0 0 A5 5 0 2 1 10 0", 0, 0, 0, 0, false, true},               // a flag is 0 or 1
    {"M0 0 L1e 2", 0, 0, 0, 0, false, true},
    {"", 0, 0, 0, 0, false, false},
    {"M 1e400 0 L 0 0", 0, 0, 0, 0, false, true},                    // a number beyond double range
};

} // namespace

TEST(SVGPathData, TableOfPathStrings)
{
    for (const auto& c : pathCases) {
        SCOPED_TRACE(c.data);
        // The largest row yields four segments, so a budget of 1000 keeps the limit out of these
        // results.
        PathData data = parsePathData(c.data, 1000);
        EXPECT_EQ(data.subpaths.size(), c.subpaths);
        EXPECT_EQ(data.segmentCount(), c.segments);
        EXPECT_EQ(data.malformed, c.malformed);
        if (!data.subpaths.empty()) {
            const auto& last = data.subpaths.back();
            // Reading back() relies on a returned subpath having at least one segment; the "M0 0
            // Z" row expects a move that draws nothing to leave no subpath.
            EXPECT_NEAR(last.segments.back().p3.x, c.endX, 1e-12);
            EXPECT_NEAR(last.segments.back().p3.y, c.endY, 1e-12);
            EXPECT_EQ(last.closed, c.lastClosed);
        }
        // Segments chain exactly.
        for (const auto& subpath : data.subpaths)
            for (std::size_t i = 1; i < subpath.segments.size(); ++i)
                EXPECT_EQ(subpath.segments[i].p0, subpath.segments[i - 1].p3);
    }
}

TEST(SVGPathData, ArcPiecesLieOnTheCircle)
{
    // A full circle in two half arcs: every piece end is on the circle, and the midpoint
    // of each cubic is within 0.03 % of the radius.
    PathData data = parsePathData("M10 0 A10 10 0 0 1 -10 0 A10 10 0 0 1 10 0", 100);
    // Fatal on mismatch because the code below indexes subpaths[0]. Each half circle becomes two
    // quarter pieces, hence four.
    ASSERT_EQ(data.segmentCount(), 4u);
    for (const auto& s : data.subpaths[0].segments) {
        EXPECT_NEAR(std::hypot(s.p3.x, s.p3.y), 10, 1e-9);
        // A cubic at t = 1/2 weighs its points 1, 3, 3, 1 over 8. With radius 10 the tolerance is
        // 0.003.
        double mx = (s.p0.x + 3 * s.p1.x + 3 * s.p2.x + s.p3.x) / 8;
        double my = (s.p0.y + 3 * s.p1.y + 3 * s.p2.y + s.p3.y) / 8;
        EXPECT_NEAR(std::hypot(mx, my), 10, 10 * 3e-4);
    }
    // Sweep flag 1 goes through positive y (clockwise on screen).
    EXPECT_GT(data.subpaths[0].segments[0].p3.y, 9.99);
}

TEST(SVGPathData, SmoothCurvesReflectTheLastControl)
{
    // S mirrors the previous second control (2,1) in the current point (2,0): x is 2*2-2 = 2 and y
    // is 2*0-1 = -1.
    PathData data = parsePathData("M0 0 C0 1 2 1 2 0 S4 -1 4 0", 10);
    ASSERT_EQ(data.segmentCount(), 2u);
    const auto& second = data.subpaths[0].segments[1];
    EXPECT_EQ(second.p1, (FPoint{2, -1}));
    // Without a preceding cubic the first control is the current point.
    data = parsePathData("M0 0 L1 0 S2 1 3 0", 10);
    EXPECT_EQ(data.subpaths[0].segments[1].p1, (FPoint{1, 0}));
}

TEST(SVGPathData, QuadraticCurvesAreElevated)
{
    // The cubic controls lie two thirds of the way from each end to the quadratic control (3,3):
    // (0,0) gives (2,2) and (6,0) gives (4,2).
    PathData data = parsePathData("M0 0 Q3 3 6 0", 10);
    const auto& s = data.subpaths[0].segments[0];
    EXPECT_EQ(s.p1, (FPoint{2, 2}));
    EXPECT_EQ(s.p2, (FPoint{4, 2}));
}

TEST(SVGPathData, BudgetStopsTheParse)
{
    std::string text = "M0 0";
    for (int i = 1; i <= 20; ++i)
        text += " L" + std::to_string(i) + " 0";
    // A budget equal to the 20 lines is still enough; one less sets the flag, and what is kept
    // must stay within the budget.
    EXPECT_FALSE(parsePathData(text, 20).overBudget);
    PathData over = parsePathData(text, 19);
    EXPECT_TRUE(over.overBudget);
    EXPECT_LE(over.segmentCount(), 19u);
}

TEST(SVGSyntax, Transforms)
{
    struct Case {
        const char* text;
        Matrix expected;
    };
    // The rightmost transform acts on the point first. In "translate(1,2) scale(2)" the offset
    // stays 1, 2, but in "scale(2),translate(1 1)" it is doubled to 2, 2.
    const Case cases[] = {
        {"translate(10)", {1, 0, 0, 1, 10, 0}},
        {"translate(1,2) scale(2)", {2, 0, 0, 2, 1, 2}},
        {"scale(2 3)", {2, 0, 0, 3, 0, 0}},
        {"matrix(1 2 3 4 5 6)", {1, 2, 3, 4, 5, 6}},
        {" scale(2),translate(1 1) ", {2, 0, 0, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto m = parseTransform(c.text);
        ASSERT_TRUE(m);
        EXPECT_EQ(*m, c.expected);
    }
    // Relative to the centre (10,0) the point is (10,0); a quarter turn makes it (0,10), which is
    // (10,10) after adding the centre back.
    auto rotated = parseTransform("rotate(90 10 0)");
    ASSERT_TRUE(rotated);
    FPoint p = rotated->apply(FPoint{20, 0});
    EXPECT_NEAR(p.x, 10, 1e-12);
    EXPECT_NEAR(p.y, 10, 1e-12);
    auto skew = parseTransform("skewX(45)");
    ASSERT_TRUE(skew);
    EXPECT_NEAR(skew->apply(FPoint{0, 1}).x, 1, 1e-12);
    for (const char* bad : {"translate(", "rotate(1 2)", "scale()", "foo(1)", "matrix(1 2 3)"})
        EXPECT_FALSE(parseTransform(bad)) << bad;
}

TEST(SVGSyntax, Colors)
{
    struct Case {
        const char* text;
        std::optional<RGB> expected;
    };
    // Out-of-range channels are clamped, so 300 becomes 255 and -5 becomes 0. Percentages are
    // rounded: 50% of 255 is 127.5 and gives 128. Names and the rgb prefix match in either case.
    const Case cases[] = {
        {"#f00", RGB(255, 0, 0)},
        {"#39855C", RGB(0x39, 0x85, 0x5C)},
        {" rgb(10, 20 ,30) ", RGB(10, 20, 30)},
        {"rgb(50%,100%,0%)", RGB(128, 255, 0)},
        {"RGB(300,-5,0)", RGB(255, 0, 0)},
        {"CornflowerBlue", RGB(0x64, 0x95, 0xED)},
        {"yellowgreen", RGB(0x9A, 0xCD, 0x32)},
        {"aliceblue", RGB(0xF0, 0xF8, 0xFF)},
        {"#12345", std::nullopt},
        {"#ggg", std::nullopt},
        {"notacolour", std::nullopt},
        {"rgb(1,2)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseColor(c.text), c.expected);
    }
}

TEST(SVGSyntax, Lengths)
{
    auto mm = parseLength(" 40.0mm ");
    ASSERT_TRUE(mm);
    EXPECT_EQ(mm->value, 40);
    EXPECT_EQ(mm->unit, LengthUnit::mm);
    // An e starts an exponent only when a number follows: "1e1" is 10, while "2em" is 2 with the
    // unit em.
    EXPECT_EQ(parseLength("1e1")->value, 10);
    EXPECT_EQ(parseLength("2em")->unit, LengthUnit::em);
    EXPECT_EQ(parseLength("50%")->unit, LengthUnit::percent);
    EXPECT_FALSE(parseLength("10 mm"));
    EXPECT_FALSE(parseLength("10furlongs"));
    EXPECT_FALSE(parseLength(""));
}
