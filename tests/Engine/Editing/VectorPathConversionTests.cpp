/*
 * Checks the conversion of a run into satin, fill or outline objects, from the choice of type by
 * width to the exact wording of the recorded decisions. The helpers wrap point lists in a run,
 * call the converter with default settings and turn a refusal into its case. Small paths with
 * known answers cover the rules. The last test compares ring counts and areas, taken as outline
 * minus holes, with results stored in a JSON file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "Engine/Editing/VectorPathConversion.h"
#include "Engine/Generation/GenerationError.h"
#include "EditingTestSupport.h"

namespace qm {
namespace {

using M = VectorPathConversion::Mapping;
using FC = VectorPathConversion::Failure::Case;

RunObject runAlong(std::vector<FPoint> points, bool closed = false, std::string name = "Leaf")
{
    return RunObject(ObjectBase(test::numberedID(1), std::move(name), 1, Provenance::vectorImport, true, false),
                     Polyline{std::move(points), closed}, RunParameters());
}

std::vector<DesignObject> convert(const RunObject& run, M mapping, double width,
                                  PolygonGeometry::Join join = PolygonGeometry::Join::miter,
                                  PolygonGeometry::Cap cap = PolygonGeometry::Cap::butt)
{
    return VectorPathConversion::convert(run, mapping, width, SatinParameters(), FillParameters(), join, cap);
}

// A conversion that succeeds is recorded as a test failure, and emptyResult, which no caller
// expects, makes the comparison fail as well.
FC failureOf(const RunObject& run, M mapping, double width)
{
    try {
        (void)convert(run, mapping, width);
    } catch (const VectorPathConversion::Failure& e) {
        return e.errorCase();
    }
    ADD_FAILURE() << "converted";
    return FC::emptyResult;
}

// Shoelace sum: the index wraps, so the ring closes without a repeated first point. For (0, 0),
// (10, 0), (10, 10) the terms are 0, 100 and 0, which gives an area of 50. The sign depends on the
// winding, hence fabs.
double ringArea(const Polyline& ring)
{
    double twice = 0;
    for (std::size_t i = 0; i < ring.points.size(); ++i) {
        const auto& a = ring.points[i];
        const auto& b = ring.points[(i + 1) % ring.points.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

TEST(VectorPathConversion, AutomaticMapping)
{
    const RunObject open = runAlong({{0, 0}, {10, 0}, {20, 5}});
    const RunObject closed = runAlong({{0, 0}, {10, 0}, {10, 10}}, true);
    EXPECT_EQ(convert(open, M::automatic, 0.79), std::vector<DesignObject>{DesignObject(open)});
    // Both ends of the satin range, 0.8 and 10 mm, belong to satin; 0.79 stays a run and 10.01
    // becomes a fill.
    EXPECT_EQ(convert(open, M::automatic, 0.8)[0].kind(), DesignObjectKind::satin);
    EXPECT_EQ(convert(open, M::automatic, 10)[0].kind(), DesignObjectKind::satin);
    EXPECT_EQ(convert(open, M::automatic, 10.01)[0].kind(), DesignObjectKind::fill);
    // At 0.5 mm an open path would stay a run, so being closed outweighs the width.
    EXPECT_EQ(convert(closed, M::automatic, 0.5)[0].kind(), DesignObjectKind::fill);
    EXPECT_EQ(convert(closed, M::run, 0.5), std::vector<DesignObject>{DesignObject(closed)});
    EXPECT_EQ(VectorPathConversion::mapping("outline"), M::outline);
    EXPECT_EQ(VectorPathConversion::mapping("Outline"), std::nullopt);
}

TEST(VectorPathConversion, DecisionsAndIdentity)
{
    // The point (10, 0) appears twice in a row, so four source points must give three points on
    // the rail.
    const RunObject open = runAlong({{0, 0}, {10, 0}, {10, 0}, {20, 5}});
    auto satin = convert(open, M::automatic, 2.5);
    ASSERT_EQ(satin.size(), 1u);
    EXPECT_EQ(satin[0].id(), open.base.id);
    EXPECT_EQ(satin[0].base().colorIndex, 1);
    EXPECT_EQ(satin[0].base().provenance, Provenance::vectorImport);
    EXPECT_EQ(satin[0].as<SatinObject>()->rails.left.points.size(), 3u); // the repeat merged
    const auto& trail = *satin[0].base().decisionTrail;
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(trail[0].title, "Path conversion");
    EXPECT_EQ(trail[0].detail, "Satin from open source; width 2.5 mm. Automatic mapping: closed paths become fills; "
                               "open widths below 0.8 mm remain runs, 0.8–10 mm become satin, wider strokes become "
                               "fills.");
    EXPECT_EQ(trail[1].detail, "Existing polygon points were used directly.");

    auto outline = convert(open, M::outline, 10, PolygonGeometry::Join::round, PolygonGeometry::Cap::square);
    const auto& outlineTrail = *outline[0].base().decisionTrail;
    // An outline records a third entry for the stroke's corners and caps, which the satin above
    // lacks.
    ASSERT_EQ(outlineTrail.size(), 3u);
    EXPECT_EQ(outlineTrail[0].detail, "Outline from open source; width 10.0 mm. The user explicitly selected outline mapping.");
    EXPECT_EQ(outlineTrail[2].detail, "Symmetric vector stroke with round corners and square caps; 0.001 mm coordinate "
                                      "grid, 0.01 mm arc tolerance.");
}

TEST(VectorPathConversion, Refusals)
{
    const RunObject open = runAlong({{0, 0}, {10, 0}, {20, 5}});
    RunObject hidden = open;
    hidden.base.visible = false;
    // The width of 1000 is out of range too; expecting unavailableSource fixes that the source is
    // checked before the width.
    EXPECT_EQ(failureOf(hidden, M::satin, 1000), FC::unavailableSource);
    EXPECT_EQ(failureOf(open, M::satin, 0.09), FC::invalidWidth);
    EXPECT_EQ(failureOf(open, M::satin, 100.01), FC::invalidWidth);
    // NaN compares false with both limits, so a plain check for too small or too large would let
    // it through.
    EXPECT_EQ(failureOf(open, M::satin, std::nan("")), FC::invalidWidth);
    EXPECT_NO_THROW((void)convert(open, M::satin, 0.1));
    EXPECT_EQ(failureOf(runAlong({{0, 0}, {10, 0}, {10, 10}}, true), M::satin, 2), FC::invalidPath);
    std::vector<FPoint> many;
    for (int i = 0; i < 513; ++i)
        many.push_back(FPoint{i * 0.1, 0});
    EXPECT_EQ(failureOf(runAlong(many), M::satin, 2), FC::invalidPath);
    // The path turns back by about 174 degrees at (10, 0), too sharp for satin.
    EXPECT_EQ(failureOf(runAlong({{0, 0}, {10, 0}, {0, 1}}), M::satin, 2), FC::sharpCorner);
    // A tight S whose band overlaps itself.
    EXPECT_EQ(failureOf(runAlong({{0, 0}, {10, 0}, {10, 1.5}, {0, 1.5}, {0, 3}, {10, 3}}), M::fill, 2),
              FC::selfIntersection);
}

// Band areas and ring counts against shapely (tests/data/editing/make_fill_oracles.py).
TEST(VectorPathConversion, BandsMatchShapely)
{
    std::ifstream file(std::string(QM_TEST_DATA_DIR) + "/editing/fill_oracles.json", std::ios::binary);
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();
    const Json oracle = parseJson(text.str());
    for (const auto& c : oracle["cases"]) {
        const std::string operation = c["operation"];
        if (operation != "bandFill" && operation != "bandOutline" && operation != "closedFill")
            continue;
        SCOPED_TRACE(c["name"].get<std::string>());
        std::vector<FPoint> points;
        for (const auto& p : c["path"])
            points.push_back(FPoint{p[0].get<double>(), p[1].get<double>()});
        const RunObject run = runAlong(points, operation == "closedFill");
        auto result = operation == "bandOutline"
                          ? convert(run, M::outline, c["widthMM"].get<double>(), PolygonGeometry::Join::round, PolygonGeometry::Cap::round)
                          : convert(run, M::fill, c["widthMM"].get<double>());
        ASSERT_EQ(result.size(), c["areas"].size());
        std::vector<double> areas;
        for (const auto& object : result) {
            const auto& fill = *object.as<FillObject>();
            double area = ringArea(fill.outline);
            for (const auto& hole : fill.holes)
                area -= ringArea(hole);
            areas.push_back(area);
            // Rings are matched in the order the pieces come back, while the areas are sorted
            // largest first below, so the stored lists have to follow those two orders.
            EXPECT_EQ(1 + fill.holes.size(), c["rings"][areas.size() - 1].get<std::size_t>());
        }
        std::sort(areas.rbegin(), areas.rend());
        for (std::size_t i = 0; i < areas.size(); ++i) {
            const double expected = c["areas"][i];
            // The tolerance is 0.3% of the area but at least 0.05: an area of 100 allows 0.3, one
            // of 10 allows 0.05.
            EXPECT_NEAR(areas[i], expected, std::max(0.05, expected * 0.003)) << i;
        }
        if (result.size() > 1) {
            EXPECT_EQ(result[1].base().name, "Leaf 2");
        }
    }
}

} // namespace
} // namespace qm
