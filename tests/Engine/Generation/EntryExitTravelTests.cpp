#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <limits>
#include <random>
#include <stop_token>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Generation/EntryExitTravel.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Model/DesignObject.h"
#include "PipelineTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

const char* const kNoRoute =
    "An entry or exit cannot connect inside this object's coverage. Move it inside the shape, reduce endpoint "
    "compensation, simplify the outline, or clear the point.";
const char* const kNeedsStitches = "Entry and exit points require a nonempty fill or satin with sewn endpoints.";

// An L: the lower arm 0..20 x 0..10, the upper arm 0..10 x 0..20 (mm).
Polyline lShape()
{
    return ring({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}});
}

// The L with collinear points added along its bottom edge until it holds `count` points.
Polyline lShapeWithPoints(int count)
{
    std::vector<FPoint> points{{0, 0}};
    const int extra = count - 6;
    for (int i = 1; i <= extra; ++i)
        points.push_back({20.0 * i / (extra + 1), 0});
    for (FPoint p : {FPoint{20, 0}, FPoint{20, 10}, FPoint{10, 10}, FPoint{10, 20}, FPoint{0, 20}})
        points.push_back(p);
    return ring(points);
}

// Every consecutive pair of travel points (start included) is at most 3.0 mm apart.
void expectShortSteps(Point start, const std::vector<Point>& route)
{
    Point previous = start;
    for (const auto& p : route) {
        EXPECT_LE(previous.distance(p), 30.0 + 1e-9);
        previous = p;
    }
}

FillObject squareFill(std::optional<FPoint> entry, std::optional<FPoint> exit)
{
    FillObject fill(makeBase(1), rect(0, 0, 20, 20), {}, FillParameters{});
    fill.parameters.entryPoint = entry;
    fill.parameters.exitPoint = exit;
    return fill;
}

} // namespace

TEST(TravelCoverage, PointClassification)
{
    const TravelCoverage coverage{{rect(0, 0, 20, 20), rect(5, 5, 10, 10)}, {}, {rect(30, 0, 40, 10)}};
    const struct {
        FPoint point;
        bool covered;
    } cases[] = {
        {{1, 1}, true},     {{0, 7}, true},      // on the outline
        {{7, 7}, false},    {{5, 7}, true},      // strictly in the hole / on its boundary
        {{10, 10}, true},   {{25, 5}, false},    // hole corner / between the lists
        {{35, 5}, true},    {{-0.01, 5}, false}, // second list / just outside
    };
    for (const auto& c : cases)
        EXPECT_EQ(pointInCoverage(c.point, coverage), c.covered) << c.point.x << "," << c.point.y;

    EXPECT_EQ(classifyPoint({1, 1}, Polyline{{{0, 0}, {5, 5}}, true}), RingPointClass::outside);
    EXPECT_EQ(classifyPoint({20, 3}, rect(0, 0, 20, 20)), RingPointClass::boundary);
    EXPECT_EQ(classifyPoint({3, 3}, rect(0, 0, 20, 20)), RingPointClass::inside);
    // The closed flag does not matter: a ring always closes.
    EXPECT_EQ(classifyPoint({3, 3}, Polyline{rect(0, 0, 20, 20).points, false}), RingPointClass::inside);
}

TEST(TravelCoverage, Segments)
{
    const TravelCoverage l{{lShape()}};
    EXPECT_TRUE(segmentInCoverage({1, 1}, {19, 9}, l));
    EXPECT_TRUE(segmentInCoverage({0, 0}, {20, 0}, l));      // along the boundary
    EXPECT_TRUE(segmentInCoverage({15, 5}, {5, 15}, l));     // touches the inner corner only
    EXPECT_FALSE(segmentInCoverage({18, 5}, {5, 18}, l));    // cuts across the notch
    EXPECT_TRUE(segmentInCoverage({3, 3}, {3, 3}, l));       // zero length, covered
    EXPECT_FALSE(segmentInCoverage({15, 15}, {15, 15}, l));  // zero length, in the notch
    const TravelCoverage holed{{rect(0, 0, 20, 20), rect(5, 5, 10, 10)}};
    EXPECT_FALSE(segmentInCoverage({1, 7}, {19, 7}, holed));
    EXPECT_TRUE(segmentInCoverage({1, 5}, {19, 5}, holed)); // along the hole's edge
}

TEST(TravelCoverage, NearestCoveredPoint)
{
    const TravelCoverage square{{rect(0, 0, 20, 20)}};
    EXPECT_EQ(nearestCoveredPoint({3.33, 4.44}, square), (FPoint{3.33, 4.44}));
    EXPECT_EQ(nearestCoveredPoint({-0.2, 10}, square), (FPoint{0, 10}));
    EXPECT_EQ(nearestCoveredPoint({-0.25, -0.05}, square), (FPoint{0, 0}));
    EXPECT_FALSE(nearestCoveredPoint({-0.5, 10}, square));
    EXPECT_FALSE(nearestCoveredPoint({1, 1}, TravelCoverage{}));
}

TEST(HiddenTravel, StraightRouteIsDividedIntoEqualSteps)
{
    const TravelCoverage square{{rect(0, 0, 20, 20)}};
    const auto route = routeHiddenTravel({50, 100}, {150, 100}, square);
    ASSERT_TRUE(route);
    EXPECT_EQ(*route, (std::vector<Point>{{75, 100}, {100, 100}, {125, 100}, {150, 100}}));
}

TEST(HiddenTravel, BendsAtTheInnerCorner)
{
    const TravelCoverage l{{lShape()}};
    const auto route = routeHiddenTravel({180, 50}, {50, 180}, l);
    ASSERT_TRUE(route);
    EXPECT_NE(std::find(route->begin(), route->end(), Point(100, 100)), route->end());
    EXPECT_EQ(route->back(), Point(50, 180));
    EXPECT_EQ(route->size(), 8u);
    expectShortSteps({180, 50}, *route);
}

TEST(HiddenTravel, EndsSnapIntoTheCoverage)
{
    const TravelCoverage square{{rect(0, 0, 20, 20)}};
    const auto route = routeHiddenTravel({-2, 100}, {50, 100}, square);
    ASSERT_TRUE(route);
    EXPECT_EQ(route->front(), Point(0, 100));
    EXPECT_EQ(route->back(), Point(50, 100));
    EXPECT_FALSE(routeHiddenTravel({-5, 100}, {50, 100}, square));
    EXPECT_FALSE(routeHiddenTravel({50, 100}, {50, 255}, square));
}

TEST(HiddenTravel, Limits)
{
    std::vector<FPoint> circle;
    for (int i = 0; i < 513; ++i)
        circle.push_back({10 + 9 * std::cos(i * 2 * M_PI / 513), 10 + 9 * std::sin(i * 2 * M_PI / 513)});
    std::vector<FPoint> circle512(circle.begin(), circle.end() - 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        TravelCoverage coverage;
        Point from;
        Point to;
        bool routed;
    } cases[] = {
        {"512 ring points", {{ring(circle512)}}, {60, 100}, {140, 100}, true},
        {"513 ring points", {{ring(circle)}}, {60, 100}, {140, 100}, false},
        {"coordinate of 100,000 mm", {{rect(0, 0, 20, 20)}, {rect(0, 0, 100000, 1)}}, {50, 100}, {150, 100}, false},
        {"coordinate below 100,000 mm", {{rect(0, 0, 20, 20)}, {rect(0, 0, 99999.9, 1)}}, {50, 100}, {150, 100}, true},
        {"coordinate not a number", {{rect(0, 0, 20, 20)}, {ring({{nan, 0}, {1, 0}, {1, 1}})}}, {50, 100}, {150, 100},
         false},
        {"no coverage", {}, {50, 100}, {150, 100}, false},
        {"only empty lists", {{}, {}}, {50, 100}, {150, 100}, false},
        {"same point", {{rect(0, 0, 20, 20)}}, {50, 100}, {50, 100}, false},
        {"64 points, bent", {{lShapeWithPoints(64)}}, {180, 50}, {50, 180}, true},
        {"65 points, bent", {{lShapeWithPoints(65)}}, {180, 50}, {50, 180}, false},
        {"65 points, straight", {{lShapeWithPoints(65)}}, {10, 10}, {190, 90}, true},
        {"separate islands", {{rect(0, 0, 5, 5)}, {rect(10, 0, 15, 5)}}, {20, 20}, {120, 20}, false},
        {"over 10,000 travel points", {{rect(-50000, 0, 50000, 1)}}, {-499000, 5}, {499000, 5}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(routeHiddenTravel(c.from, c.to, c.coverage).has_value(), c.routed) << c.name;
}

TEST(HiddenTravel, RoutesAcrossTwoOverlappingCoverages)
{
    const TravelCoverage both{{rect(0, 0, 12, 10)}, {rect(10, 0, 30, 10)}};
    const auto route = routeHiddenTravel({20, 50}, {280, 50}, both);
    ASSERT_TRUE(route);
    EXPECT_EQ(route->back(), Point(280, 50));
    expectShortSteps({20, 50}, *route);
}

TEST(HiddenTravel, CancelledGraphSearchGivesNoRoute)
{
    std::stop_source source;
    source.request_stop();
    CancellationScope scope(source.get_token());
    const TravelCoverage l{{lShape()}};
    EXPECT_FALSE(routeHiddenTravel({180, 50}, {50, 180}, l));
    // A straight route needs no search.
    EXPECT_TRUE(routeHiddenTravel({10, 10}, {190, 90}, l));
    // Entry travel reports the cancellation, not a missing route.
    EXPECT_THROW(entryExitTravel({180, 50}, {50, 180}, l.front()), CancellationError);
}

TEST(EntryExitTravel, RecordsAndFailure)
{
    const std::vector<Polyline> square{rect(0, 0, 20, 20)};
    EXPECT_TRUE(entryExitTravel({50, 50}, {50, 50}, square).empty());
    EXPECT_EQ(entryExitTravel({50, 100}, {150, 100}, square),
              (std::vector<Stitch>{st(75, 100), st(100, 100), st(125, 100), st(150, 100)}));
    EXPECT_EQ(failureText([&] { entryExitTravel({50, 100}, {50, 260}, square); }), kNoRoute);
}

TEST(EntryExitTravel, CoverageRings)
{
    SatinObject satin(makeBase(1), SatinRails(Polyline{{{0, 0}, {10, 0}}, false}, Polyline{{{0, 3}, {10, 4}}, false}),
                      SatinParameters{});
    EXPECT_EQ(coverageOutlineRings(DesignObject(satin)),
              (std::vector<Polyline>{ring({{0, 0}, {10, 0}, {10, 4}, {0, 3}})}));

    FillObject fill(makeBase(2), Polyline{rect(0, 0, 20, 20).points, false}, {rect(5, 5, 10, 10)}, FillParameters{});
    EXPECT_EQ(coverageOutlineRings(DesignObject(fill)),
              (std::vector<Polyline>{Polyline{rect(0, 0, 20, 20).points, false}, rect(5, 5, 10, 10)}));
    FillObject photo = fill;
    photo.coverage = PhotoCoverageField{};
    EXPECT_TRUE(coverageOutlineRings(DesignObject(photo)).empty());
    EXPECT_TRUE(clippedCoverageRings(DesignObject(photo)).empty());
    EXPECT_TRUE(coverageOutlineRings(DesignObject(RunObject(makeBase(3), rect(0, 0, 5, 5), RunParameters{}))).empty());

    // Cut to the left half: one region whose outline spans x 0..12 with the hole inside.
    FillObject clipped = fill;
    clipped.outline = rect(0, 0, 20, 20);
    clipped.base.sewingClip = SewingClip({rect(-1, -1, 12, 21)}, {});
    const auto rings = clippedCoverageRings(DesignObject(clipped));
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0].bounds()->maxX, 12);
    EXPECT_EQ(rings[0].bounds()->minX, 0);
    EXPECT_EQ(rings[1].bounds()->maxX, 10);

    // A clip the polygon operation refuses gives no rings.
    FillObject refused = fill;
    refused.base.sewingClip = SewingClip({Polyline{{{0, 0}, {1, 1}}, true}}, {});
    EXPECT_TRUE(clippedCoverageRings(DesignObject(refused)).empty());
}

TEST(EntryExitTravel, AddsEntryAndExitTravel)
{
    const StitchBlock block(3, {st(100, 100), st(120, 100), st(140, 100)});

    // Entry at (2, 10) mm: a stitch there, the travel, then the block's first stitch once.
    const auto entered = addEntryExitTravel(DesignObject(squareFill(FPoint{2, 10}, std::nullopt)), block);
    EXPECT_EQ(entered.colorIndex, 3);
    EXPECT_EQ(entered.stitches(),
              (std::vector<Stitch>{st(20, 100), st(47, 100), st(73, 100), st(100, 100), st(120, 100), st(140, 100)}));

    // Exit at (19, 10) mm: the travel from the last stitch ends with one stitch at the exit.
    const auto exited = addEntryExitTravel(DesignObject(squareFill(std::nullopt, FPoint{19, 10})), block);
    EXPECT_EQ(exited.stitches(),
              (std::vector<Stitch>{st(100, 100), st(120, 100), st(140, 100), st(165, 100), st(190, 100)}));
    EXPECT_EQ(exited.stitchCount(), 5);

    // An entry at the first stitch adds nothing.
    EXPECT_EQ(addEntryExitTravel(DesignObject(squareFill(FPoint{10, 10}, std::nullopt)), block), block);
    // Neither point, or another kind: unchanged.
    EXPECT_EQ(addEntryExitTravel(DesignObject(squareFill(std::nullopt, std::nullopt)), block), block);
    const StitchBlock jumpy(0, {jp(5, 5), st(5, 5)});
    EXPECT_EQ(addEntryExitTravel(DesignObject(RunObject(makeBase(4), rect(0, 0, 5, 5), RunParameters{})), jumpy),
              jumpy);
}

TEST(EntryExitTravel, Failures)
{
    const StitchBlock block(0, {st(100, 100), st(140, 100)});
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        FillObject fill;
        StitchBlock block;
        std::string text;
    } cases[] = {
        {"exit 0.5 mm outside", squareFill(std::nullopt, FPoint{20.5, 10}), block, kNoRoute},
        {"exit 0.2 mm outside", squareFill(std::nullopt, FPoint{20.2, 10}), block, ""},
        {"entry not finite", squareFill(FPoint{inf, 0}, std::nullopt), block, "Non-finite or out-of-range geometry"},
        {"exit beyond the machine range", squareFill(std::nullopt, FPoint{0, 214748364.6}), block,
         "Non-finite or out-of-range geometry"},
        {"empty block", squareFill(FPoint{1, 1}, std::nullopt), StitchBlock(0), kNeedsStitches},
        {"starts with a jump", squareFill(FPoint{1, 1}, std::nullopt), StitchBlock(0, {jp(10, 10), st(10, 10)}),
         kNeedsStitches},
        {"ends with a trim", squareFill(std::nullopt, FPoint{1, 1}), StitchBlock(0, {st(10, 10), Stitch::trim}),
         kNeedsStitches},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureText([&] { addEntryExitTravel(DesignObject(c.fill), c.block); }), c.text) << c.name;
}

TEST(EntryExitTravel, RecordLimit)
{
    std::vector<Stitch> records(2000000, st(100, 100));
    records.back() = st(110, 100);
    const StitchBlock full(0, std::move(records));
    EXPECT_EQ(failureText([&] { addEntryExitTravel(DesignObject(squareFill(std::nullopt, FPoint{12, 10})), full); }),
              "Entry/exit travel exceeds the stitch record limit.");
    EXPECT_EQ(addEntryExitTravel(DesignObject(squareFill(std::nullopt, FPoint{11, 10})), full).stitches().size(),
              2000000u);
}

TEST(EntryExitTravel, SewingEntryAccessors)
{
    DesignObject run(RunObject(makeBase(1), rect(0, 0, 5, 5), RunParameters{}));
    const DesignObject before = run;
    run.setSewingEntry(FPoint{1, 1});
    run.setSewingExit(FPoint{2, 2});
    EXPECT_EQ(run, before);
    EXPECT_FALSE(run.sewingEntry());
    EXPECT_FALSE(run.sewingExit());

    DesignObject satin(SatinObject(makeBase(2), SatinRails{}, SatinParameters{}));
    satin.setSewingEntry(FPoint{1, 2});
    satin.setSewingExit(FPoint{3, 4});
    EXPECT_EQ(satin.as<SatinObject>()->parameters.entryPoint, (FPoint{1, 2}));
    EXPECT_EQ(satin.sewingExit(), (FPoint{3, 4}));
    DesignObject fill(squareFill(std::nullopt, std::nullopt));
    fill.setSewingExit(FPoint{5, 6});
    EXPECT_EQ(fill.as<FillObject>()->parameters.exitPoint, (FPoint{5, 6}));
    fill.setSewingExit(std::nullopt);
    EXPECT_FALSE(fill.sewingExit());
}

namespace {

FPoint pointFrom(const Json& json)
{
    return FPoint{json.at(0).get<double>(), json.at(1).get<double>()};
}

} // namespace

// Points and segments against four coverages, answered by an independent polygon library
// (tests/data/generation/pipeline/make_coverage_cases.py).
TEST(TravelCoverage, AgreesWithReferenceLibrary)
{
    std::ifstream file(std::string(QM_TEST_DATA_DIR) + "/generation/pipeline/coverage_cases.json");
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();
    const Json cases = parseJson(text.str());
    ASSERT_EQ(cases.size(), 4u);
    for (const auto& c : cases) {
        TravelCoverage coverage;
        for (const auto& list : c.at("coverage")) {
            coverage.emplace_back();
            for (const auto& r : list) {
                Polyline polyline;
                polyline.closed = true;
                for (const auto& p : r)
                    polyline.points.push_back(pointFrom(p));
                coverage.back().push_back(polyline);
            }
        }
        const std::string name = c.at("name").get<std::string>();
        for (const auto& p : c.at("points"))
            EXPECT_EQ(pointInCoverage(pointFrom(p.at("p")), coverage), p.at("covered").get<bool>())
                << name << " " << p.dump();
        for (const auto& s : c.at("segments"))
            EXPECT_EQ(segmentInCoverage(pointFrom(s.at("a")), pointFrom(s.at("b")), coverage),
                      s.at("covered").get<bool>())
                << name << " " << s.dump();
    }
}

namespace {

// A wobbly ring of `count` points around (cx, cy) on the 0.1 mm grid, so that ring points,
// grid points and horizontal edges meet the tests' boundary cases.
Polyline wobblyRing(std::mt19937& random, double cx, double cy, double radius, int count)
{
    std::uniform_real_distribution<double> wobble(0.55, 1.0);
    std::vector<FPoint> points;
    for (int i = 0; i < count; ++i) {
        const double angle = i * 2 * M_PI / count;
        const double r = radius * wobble(random);
        points.push_back({std::round((cx + r * std::cos(angle)) * 10) / 10, std::round((cy + r * std::sin(angle)) * 10) / 10});
        // Now and then a horizontal step.
        if (i % 7 == 3)
            points.push_back({std::round((cx + r * std::cos(angle) - 0.5) * 10) / 10, points.back().y});
    }
    return ring(points);
}

// Coverages like those of lettering: overlapping rings of many points, some with a hole.
std::vector<TravelCoverage> randomCoverages(std::mt19937& random, int count)
{
    std::uniform_real_distribution<double> place(0, 12);
    std::uniform_int_distribution<int> points(4, 60);
    std::vector<TravelCoverage> out;
    for (int c = 0; c < count; ++c) {
        TravelCoverage coverage;
        for (int list = 0; list < 1 + c % 3; ++list) {
            const double x = place(random), y = place(random) / 2;
            std::vector<Polyline> rings{wobblyRing(random, x, y, 4, points(random))};
            if ((c + list) % 2)
                rings.push_back(wobblyRing(random, x, y, 1.2, points(random) / 2 + 3));
            coverage.push_back(std::move(rings));
        }
        out.push_back(std::move(coverage));
    }
    return out;
}

} // namespace

// The banded index the route search uses answers every point and segment test as the plain
// one: at random places, at ring points and just beside them, and on the grid the searches use.
TEST(TravelCoverage, BandedTestsAnswerAsPlainOnes)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> anywhere(-5, 17);
    int covered = 0, segmentsCovered = 0;
    // A staircase of whole-millimetre steps beside a straight side, and random coverages.
    std::vector<FPoint> staircase;
    for (int k = 0; k < 12; ++k)
        for (int y : {k, k + 1})
            staircase.push_back({8.0 + k % 2, double(y)});
    for (int y = 12; y >= 0; --y)
        staircase.push_back({0, double(y)});
    auto coverages = randomCoverages(random, 23);
    coverages.push_back({{ring(staircase)}});
    for (const auto& coverage : coverages) {
        std::vector<FPoint> probes;
        for (const auto& list : coverage)
            for (const auto& r : list)
                for (std::size_t i = 0; i < r.points.size(); ++i) {
                    const FPoint& a = r.points[i];
                    const FPoint& b = r.points[(i + 1) % r.points.size()];
                    const FPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
                    // On the edge, and within its on-edge tolerance above and below it.
                    for (const FPoint& p : {a, middle})
                        for (double dy : {0.0, 5e-9, -5e-9})
                            probes.push_back({p.x, p.y + dy});
                }
        for (int i = 0; i < 200; ++i) {
            const FPoint p{anywhere(random), anywhere(random) / 2};
            probes.push_back(p);
            probes.push_back({std::round(p.x * 10) / 10, std::round(p.y * 10) / 10});
        }
        for (const auto& p : probes) {
            const bool plain = pointInCoverage(p, coverage);
            covered += plain;
            ASSERT_EQ(detail::pointInBandedCoverage(p, coverage), plain) << p.x << "," << p.y;
        }
        std::uniform_int_distribution<std::size_t> pick(0, probes.size() - 1);
        for (int i = 0; i < 400; ++i) {
            const FPoint& a = probes[pick(random)];
            const FPoint& b = probes[pick(random)];
            const bool plain = segmentInCoverage(a, b, coverage);
            segmentsCovered += plain;
            ASSERT_EQ(detail::segmentInBandedCoverage(a, b, coverage), plain)
                << a.x << "," << a.y << " to " << b.x << "," << b.y;
        }
    }
    // Both answers occur often.
    EXPECT_GT(covered, 1000);
    EXPECT_GT(segmentsCovered, 500);
    EXPECT_LT(segmentsCovered, 24 * 400 - 500);
}

// The point index answers as a test that looks at each list only within the bounds of its
// outline's points: at random places, at ring points and within rounding beside them (where a
// point just outside an outline's bounds is on its edge for the plain test, but not covered);
// its bare stretch between such points is that of its points tested one by one.
TEST(TravelCoverage, PointIndexAnswersAsListsTestedWithinTheirBounds)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> anywhere(-5, 17);
    auto coverages = randomCoverages(random, 12);
    coverages.push_back({{rect(0, 0, 20, 20), rect(5, 5, 10, 10)}, {}, {rect(30, 0, 31, 1)}});
    int covered = 0, besideBounds = 0, bareSomewhere = 0;
    for (const auto& coverage : coverages) {
        const CoveragePointIndex index(coverage);
        std::vector<FPoint> probes;
        for (const auto& list : coverage)
            for (const auto& r : list)
                for (const auto& a : r.points)
                    for (double d : {0.0, 5e-9, -5e-9}) {
                        probes.push_back({a.x + d, a.y});
                        probes.push_back({a.x, a.y + d});
                    }
        for (int i = 0; i < 200; ++i)
            probes.push_back({anywhere(random), anywhere(random) / 2});
        for (const auto& p : probes) {
            bool expected = false;
            for (const auto& list : coverage) {
                if (list.empty() || list.front().points.size() < 3)
                    continue;
                constexpr double inf = std::numeric_limits<double>::infinity();
                double minX = inf, minY = inf, maxX = -inf, maxY = -inf;
                for (const auto& q : list.front().points) {
                    minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
                    minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
                }
                const bool inBounds = p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY;
                const bool listCovers = pointInCoverage(p, {list});
                besideBounds += listCovers && !inBounds;
                expected = expected || (inBounds && listCovers);
            }
            covered += expected;
            ASSERT_EQ(index.holds(p), expected) << p.x << "," << p.y;
        }
        // The bare stretch between two probes is that of the points tested one by one.
        const auto holds = [&](const FPoint& p) { return index.holds(p); };
        std::uniform_int_distribution<std::size_t> pick(0, probes.size() - 1);
        for (int i = 0; i < 200; ++i) {
            const FPoint& a = probes[pick(random)];
            const FPoint& b = probes[pick(random)];
            for (const double enough : {0.5, 100.0}) {
                const double pointByPoint = longestBareStretchMM(a, b, enough, holds);
                bareSomewhere += pointByPoint > 0;
                ASSERT_EQ(index.longestBareMM(a, b, enough), pointByPoint)
                    << a.x << "," << a.y << " to " << b.x << "," << b.y << " enough " << enough;
            }
        }
    }
    EXPECT_GT(covered, 300);
    EXPECT_GT(besideBounds, 0);
    EXPECT_GT(bareSomewhere, 500);

    // The bare stretch of a line from a square across 10 mm of bare fabric, at points 0.25 mm
    // apart: 9 mm, or the first stretch longer than asked.
    const TravelCoverage square{{rect(0, 0, 20, 20), rect(5, 5, 10, 10)}};
    const CoveragePointIndex index(square);
    EXPECT_DOUBLE_EQ(index.longestBareMM({1, 1}, {29, 1}, 100), 9.0);
    EXPECT_DOUBLE_EQ(index.longestBareMM({1, 1}, {29, 1}, 1), 1.25);
    EXPECT_DOUBLE_EQ(index.longestBareMM({1, 1}, {19, 1}, 1), 0.0);
    // Sampled more coarsely, with a bare first point counted as part of a sample (travel
    // leaving from just beside the square, as lettering's ordering measures it): bare from the
    // start, where the finer test finds the next point covered and nothing bare.
    const auto holds = [&](const FPoint& p) { return index.holds(p); };
    const BareSampling coarse{0.5, 0.25};
    EXPECT_DOUBLE_EQ(longestBareStretchMM({20.1, 1}, {15, 1}, 100, holds), 0.0);
    EXPECT_DOUBLE_EQ(longestBareStretchMM({20.1, 1}, {15, 1}, 100, holds, coarse), 0.25);
    EXPECT_DOUBLE_EQ(longestBareStretchMM({1, 1}, {29, 1}, 100, holds, coarse), 9.0);
}

// Routes and straight-line tests made with a cache shared by travels over changing and
// returning coverages answer as those made without one, bends included.
TEST(HiddenTravel, CachedRoutesAreThoseWithoutCache)
{
    std::mt19937 random(11);
    auto coverages = randomCoverages(random, 6);
    coverages.push_back({{lShape()}});
    coverages.push_back({{rect(0, 0, 20, 20), rect(5, 5, 10, 10)}});
    std::uniform_int_distribution<std::size_t> whichCoverage(0, coverages.size() - 1);
    std::uniform_int_distribution<int> coordinate(-20, 200);
    TravelRouteCache cache, lineCache;
    int routed = 0, bent = 0;
    for (int i = 0; i < 600; ++i) {
        // Runs of travels over one coverage, as lettering makes them.
        const auto& coverage = coverages[(i / 5 + (i % 5 == 4 ? whichCoverage(random) : 0)) % coverages.size()];
        const Point from(coordinate(random), coordinate(random) / 2);
        const Point to(coordinate(random), coordinate(random) / 2);
        const auto plain = routeHiddenTravel(from, to, coverage);
        ASSERT_EQ(routeHiddenTravel(from, to, coverage, cache), plain) << i;
        const FPoint a{from.x / 10.0, from.y / 10.0}, b{to.x / 10.0, to.y / 10.0};
        const bool straight = segmentInCoverage(a, b, coverage);
        ASSERT_EQ(segmentInCoverage(a, b, coverage, lineCache), straight) << i;
        if (plain) {
            ++routed;
            bent += !straight;
        }
    }
    EXPECT_GT(routed, 50);
    EXPECT_GT(bent, 10);
}
