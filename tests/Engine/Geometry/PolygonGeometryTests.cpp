/*
 * Exercises polygon booleans, offsets, strokes and outline-minus-holes rings against hand-worked
 * areas, input and output limits, and a file of reference results. The geometry calls return
 * regions (an outline plus holes) or plain rings, which small helpers reduce to areas and counts,
 * so that most checks don't depend on point order. Refusals are checked by running the call inside
 * a wrapper that hands back the failure's case. Table-driven tests name the current row in a
 * scoped trace, so a failed expectation tells which input caused it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/PolygonGeometry.h"

using namespace qm;
using PG = PolygonGeometry;

namespace {

// NaN makes every ordered comparison false, so a limit test written as "value > limit" would let
// it through; the tables that use it guard against that.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The closing edge is implied by the flag and the first corner is not repeated. With closed =
// false the same four corners become an open path, which the ring operations must refuse.
Polyline square(double x, double y, double side, bool closed = true)
{
    return Polyline{{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}, closed};
}

// Shoelace sum: the modulo supplies the closing edge, and the absolute value makes the direction
// of the ring irrelevant, so outlines and holes both give positive areas. For square(0, 0, 10) the
// cross terms are 0, 100, 100 and 0, half of which is 100.
double ringArea(const Polyline& ring)
{
    double twice = 0;
    const auto& p = ring.points;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

// Regions must not overlap, or the shared part is counted twice. An island inside a hole is a
// region of its own, so it is added back by its own outline.
double regionsArea(const std::vector<PG::Region>& regions)
{
    double total = 0;
    for (const auto& region : regions) {
        total += ringArea(region.outline);
        for (const auto& hole : region.holes)
            total -= ringArea(hole);
    }
    return total;
}

// Summed over the whole result because the reference data gives one hole count per case, not one
// per region.
std::size_t holeCount(const std::vector<PG::Region>& regions)
{
    std::size_t holes = 0;
    for (const auto& region : regions)
        holes += region.holes.size();
    return holes;
}

void expectClosedRings(const std::vector<PG::Region>& regions)
{
    for (const auto& region : regions) {
        EXPECT_TRUE(region.outline.closed);
        EXPECT_GE(region.outline.points.size(), 3u);
        // The closed flag alone carries the closing edge; a first point repeated at the end would
        // be a surplus corner.
        EXPECT_NE(region.outline.points.front(), region.outline.points.back());
        for (const auto& hole : region.holes) {
            EXPECT_TRUE(hole.closed);
            EXPECT_GE(hole.points.size(), 3u);
        }
    }
}

// Catches PG::Failure alone; an exception of another type leaves the function and fails the
// running test.
PG::Failure::Case failureOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const PG::Failure& failure) {
        return failure.errorCase();
    }
    // Reached when the body returned normally. The failure is recorded here, and the value
    // returned below merely satisfies the signature; it differs from the cases the callers expect,
    // so their comparison fails too.
    ADD_FAILURE() << "no failure";
    return PG::Failure::Case::executionFailed;
}

} // namespace

// No input at all is a valid request with an empty answer, not an invalidInput failure.
TEST(PolygonGeometry, EmptyUnionHasNoRegions)
{
    EXPECT_TRUE(PG::execute(PG::Operation::union_, {}, {}, 0, PG::Join::round, PG::Winding::evenOdd).empty());
}

TEST(PolygonGeometry, MiterOffsetOfSquare)
{
    const auto grown = PG::execute(PG::Operation::offset, {square(0, 0, 10)}, {}, 1, PG::Join::miter,
                                   PG::Winding::evenOdd);
    // ASSERT rather than EXPECT, because the lines below index grown[0].
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_TRUE(grown[0].holes.empty());
    EXPECT_EQ(grown[0].outline.bounds(), (FBounds{-1, -1, 11, 11}));
    // One unit on each side makes 12 × 12 = 144. Round joins would give the same bounds but cut
    // the corners, for about 143.14, so the area is what proves the miter.
    EXPECT_DOUBLE_EQ(ringArea(grown[0].outline), 144.0);
    expectClosedRings(grown);

    // Shrinking by 6 exceeds the square's half width of 5, so nothing is left; that is an empty
    // result, not a failure.
    EXPECT_TRUE(
        PG::execute(PG::Operation::offset, {square(0, 0, 10)}, {}, -6, PG::Join::miter, PG::Winding::evenOdd).empty());
}

TEST(PolygonGeometry, OffsetDistanceIsCheckedForEveryOperation)
{
    const std::vector<Polyline> subject{square(0, 0, 10)};
    // The distance is validated even for operations that have no use for it, so a bad value fails
    // the same way whatever the operation.
    for (const auto operation : PG::allOperations) {
        SCOPED_TRACE(static_cast<int>(operation));
        // The limits themselves are allowed, in both directions; the values in the loop below
        // start a thousandth beyond them.
        EXPECT_NO_THROW(PG::execute(operation, subject, {}, 1000, PG::Join::round, PG::Winding::evenOdd));
        EXPECT_NO_THROW(PG::execute(operation, subject, {}, -1000, PG::Join::round, PG::Winding::evenOdd));
        for (const double bad : {1000.001, -1000.001, kNaN, std::numeric_limits<double>::infinity()})
            EXPECT_EQ(failureOf([&] { PG::execute(operation, subject, {}, bad, PG::Join::round, PG::Winding::evenOdd); }),
                      PG::Failure::Case::invalidInput);
    }
    // An offset takes no clip rings: the square passed here would be valid for a boolean
    // operation, yet its mere presence is refused.
    EXPECT_EQ(failureOf([&] {
                  PG::execute(PG::Operation::offset, subject, {square(1, 1, 2)}, 1, PG::Join::miter,
                              PG::Winding::evenOdd);
              }),
              PG::Failure::Case::invalidInput);
}

TEST(PolygonGeometry, RingPreparationLimitsTable)
{
    // The copies coincide, so a union would merge them into one; they are refused because the
    // limit counts rings as given.
    std::vector<Polyline> tooMany(257, square(0, 0, 1));
    std::vector<Polyline> maxRings;
    // Squares 1 wide at a pitch of 2 never touch. They hold 256 × 4 = 1,024 points, well under the
    // point limit, so this row tests the ring count alone.
    for (int i = 0; i < 256; ++i)
        maxRings.push_back(square(i * 2.0, 0, 1));
    // With about a thousand points on a radius of 10, neighbours are some 0.06 apart, far above
    // the 0.001 rounding step, so no points merge and n is the true count. Centres 30 apart keep
    // the two circles separate.
    auto circle = [](int n, double cx) {
        Polyline ring{{}, true};
        for (int i = 0; i < n; ++i)
            ring.points.push_back({cx + 10 * std::cos(2 * M_PI * i / n), 10 * std::sin(2 * M_PI * i / n)});
        return ring;
    };
    struct Case {
        const char* name;
        std::vector<Polyline> subject;
        std::vector<Polyline> clip;
        bool valid;
    };
    // Most limits appear as a pair, the last accepted value and the first refused one. Corners are
    // rounded to 0.001 before they are compared: 0.0004 becomes 0 and leaves two distinct corners,
    // while 0.001 survives. The point limit spans the rings together: 1,025 + 1,024 = 2,049 is
    // refused though neither circle is too large.
    const Case cases[] = {
        {"open subject", {square(0, 0, 1, false)}, {}, false},
        {"open clip", {square(0, 0, 1)}, {square(0, 0, 1, false)}, false},
        {"two points", {Polyline{{{0, 0}, {1, 0}}, true}}, {}, false},
        {"two corners round together", {Polyline{{{0, 0}, {0.0004, 0}, {1, 1}}, true}}, {}, false},
        {"corners 0.001 mm apart stay distinct", {Polyline{{{0, 0}, {0.001, 0}, {1, 1}}, true}}, {}, true},
        {"repeated points collapse below three", {Polyline{{{0, 0}, {0, 0}, {1, 1}, {0, 0}}, true}}, {}, false},
        {"257 rings", tooMany, {}, false},
        {"256 rings", maxRings, {}, true},
        {"2,049 points", {circle(1025, 0), circle(1024, 30)}, {}, false},
        {"2,048 points", {circle(1024, 0), circle(1024, 30)}, {}, true},
        {"coordinate 1,000,000 mm", {Polyline{{{1e6, 0}, {1e6, 1}, {999999, 1}}, true}}, {}, true},
        {"coordinate beyond 1,000,000 mm", {Polyline{{{0, 0}, {1, 0}, {1, -1000000.001}}, true}}, {}, false},
        {"NaN coordinate", {square(0, 0, 1)}, {Polyline{{{0, 0}, {1, kNaN}, {1, 1}}, true}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.valid) {
            EXPECT_NO_THROW(PG::execute(PG::Operation::union_, c.subject, c.clip, 0, PG::Join::round,
                                        PG::Winding::evenOdd));
        } else {
            EXPECT_EQ(failureOf([&] {
                          PG::execute(PG::Operation::union_, c.subject, c.clip, 0, PG::Join::round,
                                      PG::Winding::evenOdd);
                      }),
                      PG::Failure::Case::invalidInput);
        }
    }
}

TEST(PolygonGeometry, RepeatedFirstPointIsTheSameRing)
{
    Polyline repeated = square(0, 0, 10);
    repeated.points.push_back(repeated.points.front());
    const auto a = PG::execute(PG::Operation::union_, {repeated}, {}, 0, PG::Join::round, PG::Winding::evenOdd);
    const auto b = PG::execute(PG::Operation::union_, {square(0, 0, 10)}, {}, 0, PG::Join::round, PG::Winding::evenOdd);
    // Compares the complete results, not just their areas, so the repeated point may not even
    // shift where the ring starts.
    EXPECT_EQ(a, b);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].outline.points.size(), 4u);
}

TEST(PolygonGeometry, HolesAndIslands)
{
    const auto framed = PG::execute(PG::Operation::difference, {square(0, 0, 10)}, {square(2, 2, 6)}, 0,
                                    PG::Join::round, PG::Winding::evenOdd);
    ASSERT_EQ(framed.size(), 1u);
    ASSERT_EQ(framed[0].holes.size(), 1u);
    EXPECT_DOUBLE_EQ(ringArea(framed[0].holes[0]), 36.0);
    expectClosedRings(framed);

    // The frame's rings plus a small square inside the hole, united under even-odd.
    std::vector<Polyline> subject{framed[0].outline, framed[0].holes[0], square(4, 4, 2)};
    // Even-odd fills where an odd number of rings enclose a point: the frame lies in one, the gap
    // in two and the island in three, so the gap stays empty whichever way the rings run.
    const auto withIsland = PG::execute(PG::Operation::union_, subject, {}, 0, PG::Join::round, PG::Winding::evenOdd);
    ASSERT_EQ(withIsland.size(), 2u);
    // The checks by index rely on the frame coming before the island. The 100 is the outline
    // alone, with its hole not subtracted.
    EXPECT_DOUBLE_EQ(ringArea(withIsland[0].outline), 100.0);
    EXPECT_EQ(withIsland[0].holes.size(), 1u);
    EXPECT_DOUBLE_EQ(ringArea(withIsland[1].outline), 4.0);
    EXPECT_TRUE(withIsland[1].holes.empty());
}

TEST(PolygonGeometry, StrokeTable)
{
    const Polyline open2{{{0, 0}, {10, 0}}, false};
    // Dropping the repeats and the closing point leaves two distinct points, enough for an open
    // path but not for a closed one.
    const Polyline closedTwoDistinct{{{0, 0}, {10, 0}, {10, 0}, {0, 0}}, true};
    // 0.0001 rounds to 0, so the three points become one and there is no direction to stroke
    // along.
    const Polyline openRepeats{{{0, 0}, {0, 0}, {0.0001, 0}}, false};
    // The first 2,048 points coincide, so without repeats this would be a valid two-point path.
    // Its refusal shows that the limit applies to the points as given.
    std::vector<FPoint> many(2049, FPoint{0, 0});
    many.back() = {1, 1};
    struct Case {
        const char* name;
        Polyline path;
        double widthMM;
        bool valid;
    };
    const Case cases[] = {
        {"width 0.1 mm", open2, 0.1, true},
        {"width 100 mm", open2, 100, true},
        {"width 0.099 mm", open2, 0.099, false},
        {"width 100.001 mm", open2, 100.001, false},
        {"width NaN", open2, kNaN, false},
        {"closed path with two distinct points", closedTwoDistinct, 1, false},
        {"open path collapsing to one point", openRepeats, 1, false},
        {"2,049 points", Polyline{many, false}, 1, false},
        {"coordinate beyond the limit", Polyline{{{0, 0}, {2e6, 0}}, false}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.valid) {
            const auto regions = PG::stroke(c.path, c.widthMM, PG::Join::miter, PG::Cap::butt);
            ASSERT_EQ(regions.size(), 1u);
            // Butt caps add no length, so the stroke is a plain rectangle: 10 × 0.1 = 1 at the
            // narrowest width and 10 × 100 = 1,000 at the widest.
            EXPECT_NEAR(regionsArea(regions), 10 * c.widthMM, 1e-9);
        } else {
            EXPECT_EQ(failureOf([&] { PG::stroke(c.path, c.widthMM, PG::Join::miter, PG::Cap::butt); }),
                      PG::Failure::Case::invalidInput);
        }
    }
}

TEST(PolygonGeometry, ClosedStrokeOfSquareIsAFrame)
{
    // A closed path has no ends, so the cap must make no difference.
    for (const auto cap : PG::allCaps) {
        SCOPED_TRACE(static_cast<int>(cap));
        const auto regions = PG::stroke(square(0, 0, 10), 1, PG::Join::miter, cap);
        ASSERT_EQ(regions.size(), 1u);
        ASSERT_EQ(regions[0].holes.size(), 1u);
        // Width 1 puts half a unit on either side of the path: 11 × 11 outside less 9 × 9 inside.
        EXPECT_DOUBLE_EQ(regionsArea(regions), 121.0 - 81.0);
    }
    // A last point repeating the first is dropped before stroking.
    Polyline repeated = square(0, 0, 10);
    repeated.points.push_back({0, 0});
    EXPECT_EQ(PG::stroke(repeated, 1, PG::Join::miter, PG::Cap::butt),
              PG::stroke(square(0, 0, 10), 1, PG::Join::miter, PG::Cap::butt));
}

TEST(PolygonGeometry, RingsOfOutlineMinusHoles)
{
    const Polyline outline = square(0, 0, 10);
    // A bar through the middle cuts the outline in two.
    const auto halves = PG::rings(outline, {Polyline{{{-1, 4}, {11, 4}, {11, 6}, {-1, 6}}, true}});
    ASSERT_EQ(halves.size(), 2u);
    // The bar overshoots both sides and removes 10 × 2, leaving two pieces of 40. Summing them
    // avoids relying on their order.
    EXPECT_DOUBLE_EQ(ringArea(halves[0]) + ringArea(halves[1]), 80.0);

    // A hole outside leaves the outline unchanged.
    const auto unchanged = PG::rings(outline, {square(20, 20, 2)});
    ASSERT_EQ(unchanged.size(), 1u);
    EXPECT_DOUBLE_EQ(ringArea(unchanged[0]), 100.0);

    // An inner hole comes right after its outline.
    const auto holed = PG::rings(outline, {square(2, 2, 2), square(6, 6, 2)});
    ASSERT_EQ(holed.size(), 3u);
    EXPECT_DOUBLE_EQ(ringArea(holed[0]), 100.0);
    // The holes may come in either order, so their areas of 4 are summed; only the outline's place
    // at the front is fixed.
    EXPECT_DOUBLE_EQ(ringArea(holed[1]) + ringArea(holed[2]), 8.0);
    for (const auto& ring : holed)
        EXPECT_TRUE(ring.closed);

    // A hole covering everything leaves nothing, and later holes still apply.
    EXPECT_TRUE(PG::rings(outline, {square(-1, -1, 12), square(1, 1, 1)}).empty());
}

TEST(PolygonGeometry, RingsLimitsTable)
{
    const Polyline outline = square(0, 0, 1000);
    std::vector<Polyline> holes255;
    // Sixteen holes to a row at a pitch of 50: i = 17 lands at (51, 51), and the last, i = 254, at
    // (701, 751). That leaves (900, 900) free for the extra hole below.
    for (int i = 0; i < 255; ++i)
        holes255.push_back(square(1 + (i % 16) * 50.0, 1 + (i / 16) * 50.0, 10));
    std::vector<Polyline> holes256 = holes255;
    holes256.push_back(square(900, 900, 10));
    std::vector<FPoint> dense;
    // 2,045 points leave room for exactly three more: the triangle below brings the total to
    // 2,048, and the square to 2,049.
    for (int i = 0; i < 2045; ++i)
        dense.push_back({10 + 10 * std::cos(2 * M_PI * i / 2045), 10 + 10 * std::sin(2 * M_PI * i / 2045)});
    EXPECT_EQ(failureOf([&] { PG::rings(outline, holes256); }), PG::Failure::Case::invalidInput);
    // The outline counts towards the 256 rings, so 255 holes is the most it can have; since none
    // touch, they all come back as rings.
    EXPECT_EQ(PG::rings(outline, holes255).size(), 256u);
    // Outline and holes share the 2,048 point budget.
    EXPECT_NO_THROW(PG::rings(Polyline{dense, true}, {Polyline{{{9, 9}, {11, 9}, {10, 11}}, true}}));
    EXPECT_EQ(failureOf([&] { PG::rings(Polyline{dense, true}, {square(9, 9, 1)}); }), PG::Failure::Case::invalidInput);
    EXPECT_EQ(failureOf([&] { PG::rings(square(0, 0, 1, false), {}); }), PG::Failure::Case::invalidInput);
    EXPECT_EQ(failureOf([&] { PG::rings(outline, {square(0, 0, 1, false)}); }), PG::Failure::Case::invalidInput);
}

TEST(PolygonGeometry, OutputBudgetIsOutputLimit)
{
    // 256 small octagons far apart, each grown by 1,000 mm with round joins: about 700 arc
    // points each, beyond the 100,000 point budget.
    std::vector<Polyline> rings;
    // The input sits on its limits without passing them: 256 rings, 256 × 8 = 2,048 points,
    // distance 1,000. Any failure must therefore come from the output. At a pitch of 5,000 the
    // grown shapes, about 2,000 across, cannot merge and so reduce the point count.
    for (int i = 0; i < 256; ++i) {
        const double x = (i % 16) * 5000.0;
        const double y = (i / 16) * 5000.0;
        rings.push_back(Polyline{{{x, y}, {x + 0.1, y}, {x + 0.2, y + 0.1}, {x + 0.2, y + 0.2}, {x + 0.1, y + 0.3},
                                  {x, y + 0.3}, {x - 0.1, y + 0.2}, {x - 0.1, y + 0.1}},
                                 true});
    }
    EXPECT_EQ(failureOf([&] { PG::execute(PG::Operation::offset, rings, {}, 1000, PG::Join::round, PG::Winding::evenOdd); }),
              PG::Failure::Case::outputLimit);
}

TEST(PolygonGeometry, RawValuesAndJoinCoding)
{
    EXPECT_EQ(PG::operationFromRaw(3), PG::Operation::xor_);
    // An unknown raw value gives nullopt and leaves the decision to the caller, whereas the JSON
    // decoding below throws.
    EXPECT_EQ(PG::operationFromRaw(5), std::nullopt);
    EXPECT_EQ(PG::windingFromRaw(1), PG::Winding::nonZero);
    EXPECT_EQ(PG::windingFromRaw(-1), std::nullopt);
    EXPECT_EQ(PG::joinFromRaw(2), PG::Join::square);
    EXPECT_EQ(PG::capFromRaw(3), std::nullopt);

    EXPECT_EQ(toJson(PG::Join::round), Json(1));
    EXPECT_EQ(fromJson<PG::Join>(parseJson("2")), PG::Join::square);
    // Out of range on both sides, a name in place of the number, and a fraction, which must not be
    // truncated to the valid 1.
    for (const char* text : {"3", "-1", "\"round\"", "1.5"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(fromJson<PG::Join>(parseJson(text)), JsonDecodeError);
    }
    EXPECT_EQ(PG::Failure(PG::Failure::Case::outputLimit).caseText(), "outputLimit");
}

// Areas, region and hole counts of boolean operations and offsets, compared with the
// values Shapely (GEOS) computed for the same rings (tests/data/geometry/make_cases.py).
TEST(PolygonGeometry, AgreesWithIndependentGeometryLibrary)
{
    std::ifstream file(std::string(QM_TEST_DATA_DIR) + "/geometry/polygon_cases.json", std::ios::binary);
    ASSERT_TRUE(file) << "missing polygon_cases.json";
    std::stringstream text;
    text << file.rdbuf();
    const Json root = parseJson(text.str());
    const Json& cases = root.at("cases");
    // Keeps a nearly empty data file from passing simply because the loop has little to compare.
    ASSERT_GE(cases.size(), 20u);

    auto rings = [](const Json& list) {
        std::vector<Polyline> out;
        for (const auto& ring : list) {
            Polyline polyline{{}, true};
            for (const auto& point : ring)
                polyline.points.push_back({point.at(0).get<double>(), point.at(1).get<double>()});
            out.push_back(std::move(polyline));
        }
        return out;
    };
    // Looked up with at(), so an operation name missing from this map throws and fails the test.
    // The join and winding names below instead fall back to round and even-odd when they don't
    // match.
    const std::map<std::string, PG::Operation> operations{{"union", PG::Operation::union_},
                                                          {"intersection", PG::Operation::intersection},
                                                          {"difference", PG::Operation::difference},
                                                          {"xor", PG::Operation::xor_},
                                                          {"offset", PG::Operation::offset}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at("name").get<std::string>());
        const auto regions =
            PG::execute(operations.at(c.at("operation").get<std::string>()), rings(c.at("subject")),
                        rings(c.at("clip")), c.at("offsetMM").get<double>(),
                        c.at("join").get<std::string>() == "miter" ? PG::Join::miter : PG::Join::round,
                        c.at("winding").get<std::string>() == "nonZero" ? PG::Winding::nonZero : PG::Winding::evenOdd);
        EXPECT_NEAR(regionsArea(regions), c.at("area").get<double>(), c.at("tolerance").get<double>());
        // A null region count marks a case compared by area alone; its hole count is then not read
        // either.
        if (!c.at("regions").is_null()) {
            EXPECT_EQ(regions.size(), c.at("regions").get<std::size_t>());
            EXPECT_EQ(holeCount(regions), c.at("holes").get<std::size_t>());
        }
        expectClosedRings(regions);
    }
}
