/*
 * Cuts, combines and offsets filled shapes, and checks the pieces against stored reference results
 * and small squares worked out by hand. Results are compared by area and number of rings, not
 * point by point, so vertex order and starting corner do not matter. The helpers build fills from
 * JSON or corner coordinates, measure them, and turn a thrown failure into its case. The other
 * tests cover limits, what pieces inherit from their source, and which points count as inside.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "Engine/Editing/FillGeometryEditing.h"
#include "EditingTestSupport.h"

namespace qm {
namespace {

using test::numberedID;
using FC = FillGeometryEditing::Failure::Case;
using Op = PolygonGeometry::Operation;

// Shoelace formula: sums the cross products of neighbouring points and halves the result. The
// modulo joins the last point to the first whatever the closed flag says, and fabs removes the
// effect of direction. A 10 by 10 square sums to 200, so its area is 100; an empty ring gives 0.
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

// Needs a FillObject, and holes that lie inside the outline without overlapping, or the
// subtraction would not give the filled area.
double fillArea(const DesignObject& object)
{
    const auto& fill = *object.as<FillObject>();
    double area = ringArea(fill.outline);
    for (const auto& hole : fill.holes)
        area -= ringArea(hole);
    return area;
}

Polyline ring(const Json& points)
{
    Polyline line;
    line.closed = true;
    for (const auto& p : points)
        line.points.push_back(FPoint{p[0].get<double>(), p[1].get<double>()});
    return line;
}

FillObject fillFrom(const Json& json, std::uint64_t n, std::string name = "Leaf")
{
    FillObject fill;
    fill.base = ObjectBase(numberedID(n), std::move(name), 0, Provenance::authored, true, false);
    fill.outline = ring(json["outline"]);
    if (json.contains("holes"))
        for (const auto& hole : json["holes"])
            fill.holes.push_back(ring(hole));
    return fill;
}

FillObject square(std::uint64_t n, double x0, double y0, double x1, double y1)
{
    FillObject fill;
    fill.base = ObjectBase(numberedID(n), "Leaf", 0, Provenance::authored, true, false);
    fill.outline = Polyline{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true};
    return fill;
}

// Catches just the Failure type; another exception escapes and fails the test. If nothing is
// thrown, the test is already marked as failed, so the returned case cannot make it pass even when
// it is the expected one.
FC failureOf(const std::function<void()>& edit)
{
    try {
        edit();
    } catch (const FillGeometryEditing::Failure& e) {
        return e.errorCase();
    }
    ADD_FAILURE() << "no failure";
    return FC::incompatibleObjects;
}

// Areas and ring counts against shapely (tests/data/editing/make_fill_oracles.py).
TEST(FillGeometryEditing, MatchesShapely)
{
    std::ifstream file(std::string(QM_TEST_DATA_DIR) + "/editing/fill_oracles.json", std::ios::binary);
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();
    const Json oracle = parseJson(text.str());
    for (const auto& c : oracle["cases"]) {
        const std::string name = c["name"];
        SCOPED_TRACE(name);
        const std::string operation = c["operation"];
        // Without this skip these names would reach the last branch below, which treats an
        // unrecognised operation as xor.
        if (operation == "bandFill" || operation == "bandOutline" || operation == "closedFill")
            continue; // path conversion's cases
        FillObject fill = fillFrom(c["fill"], 1);
        std::vector<DesignObject> result;
        if (operation == "offset") {
            auto join = c["join"] == "round" ? PolygonGeometry::Join::round : PolygonGeometry::Join::miter;
            result = FillGeometryEditing::apply(Op::offset, fill, std::nullopt, c["offsetMM"].get<double>(), join);
        } else if (operation == "knifeLine") {
            result = FillGeometryEditing::knife(fill, FPoint{c["from"][0].get<double>(), c["from"][1].get<double>()}, FPoint{c["to"][0].get<double>(), c["to"][1].get<double>()});
        } else if (operation == "knifeStroke") {
            Polyline stroke;
            for (const auto& p : c["stroke"])
                stroke.points.push_back(FPoint{p[0].get<double>(), p[1].get<double>()});
            result = FillGeometryEditing::knife(fill, stroke);
        } else {
            const Op op = operation == "union" ? Op::union_
                          : operation == "intersection" ? Op::intersection
                          : operation == "difference" ? Op::difference
                                                      : Op::xor_;
            result = FillGeometryEditing::apply(op, fill, fillFrom(c["other"], 2), 0, PolygonGeometry::Join::round);
        }
        std::vector<std::pair<double, std::size_t>> pieces;
        for (const auto& object : result)
            pieces.emplace_back(fillArea(object), 1 + object.as<FillObject>()->holes.size());
        // Largest first, so the match with the listed areas does not depend on the order in which
        // pieces are returned.
        std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        ASSERT_EQ(pieces.size(), c["areas"].size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // The tolerance is 0.05 for small areas and 0.3% for larger ones: an area of 10 may be
            // off by 0.05, one of 100 by 0.3.
            const double expected = c["areas"][i];
            // Round joins are arcs of chords on both sides: allow a small arc tolerance.
            EXPECT_NEAR(pieces[i].first, expected, std::max(0.05, expected * 0.003)) << i;
            EXPECT_EQ(pieces[i].second, c["rings"][i].get<std::size_t>()) << i;
        }
        // Uses the unsorted result: its first piece keeps the source's id and name, and the
        // following ones are numbered from "Leaf 2".
        EXPECT_EQ(result.front().id(), numberedID(1));
        EXPECT_EQ(result.front().base().name, "Leaf");
        for (std::size_t i = 1; i < result.size(); ++i)
            EXPECT_EQ(result[i].base().name, "Leaf " + std::to_string(i + 1));
    }
}

TEST(FillGeometryEditing, Refusals)
{
    const FillObject a = square(1, 0, 0, 10, 10);
    // The copy has the same id as the first fill, and a fill cannot be combined with itself.
    FillObject same = a;
    EXPECT_EQ(failureOf([&] { (void)FillGeometryEditing::apply(Op::union_, a, same, 0, PolygonGeometry::Join::round); }),
              FC::incompatibleObjects);
    EXPECT_EQ(failureOf([&] {
                  (void)FillGeometryEditing::apply(Op::offset, a, square(2, 0, 0, 1, 1), 1, PolygonGeometry::Join::round);
              }),
              FC::incompatibleObjects);
    EXPECT_EQ(failureOf([&] { (void)FillGeometryEditing::apply(Op::union_, a, std::nullopt, 0, PolygonGeometry::Join::round); }),
              FC::incompatibleObjects);
    FillObject otherColour = square(2, 5, 5, 15, 15);
    otherColour.base.colorIndex = 3;
    EXPECT_EQ(failureOf([&] {
                  (void)FillGeometryEditing::apply(Op::union_, a, otherColour, 0, PolygonGeometry::Join::round);
              }),
              FC::incompatibleObjects);
    EXPECT_EQ(failureOf([&] {
                  (void)FillGeometryEditing::apply(Op::difference, a, square(2, -5, -5, 15, 15), 0,
                                                   PolygonGeometry::Join::round);
              }),
              FC::emptyResult);
    // The offset amount is checked even for a union, which moves no edge. 1000 is still accepted;
    // beyond it the error is PolygonGeometry's own, not the editing failure.
    EXPECT_NO_THROW((void)FillGeometryEditing::apply(Op::union_, a, square(2, 5, 5, 15, 15), 1000, PolygonGeometry::Join::round));
    EXPECT_THROW((void)FillGeometryEditing::apply(Op::union_, a, square(2, 5, 5, 15, 15), 1000.01,
                                                  PolygonGeometry::Join::round),
                 PolygonGeometry::Failure);

    // A line of 0.001 is just long enough, and it is not reported as noCut although it barely
    // enters the square.
    EXPECT_NO_THROW((void)FillGeometryEditing::knife(a, FPoint{0, 5}, FPoint{0.001, 5}));
    EXPECT_EQ(failureOf([&] { (void)FillGeometryEditing::knife(a, FPoint{0, 5}, FPoint{0.0009, 5}); }), FC::invalidKnife);
    EXPECT_EQ(failureOf([&] { (void)FillGeometryEditing::knife(a, FPoint{0, 50}, FPoint{10, 50}); }), FC::noCut);
    Polyline closed{{{1, 1}, {2, 2}, {3, 1}}, true};
    EXPECT_EQ(failureOf([&] { (void)FillGeometryEditing::knife(a, closed); }), FC::invalidKnife);
    Polyline many;
    // The points differ and run through the square from 0 to 5.12, so their number alone is the
    // reason for the refusal.
    for (int i = 0; i < 513; ++i)
        many.points.push_back(FPoint{i * 0.01, 5});
    EXPECT_EQ(failureOf([&] { (void)FillGeometryEditing::knife(a, many); }), FC::invalidKnife);
    // The repeated point is tolerated. The stroke lies wholly inside the square and still gives
    // two pieces, so its ends must be carried on to the edge.
    Polyline repeated{{{2, 5}, {2, 5}, {3, 5}}, false};
    EXPECT_EQ(FillGeometryEditing::knife(a, repeated).size(), 2u);
    Polyline beside{{{20, 0}, {20, 1}}, false};
    EXPECT_EQ(failureOf([&] { (void)FillGeometryEditing::knife(a, beside); }), FC::noCut);
}

TEST(FillGeometryEditing, PiecesInheritEntryAndProvenance)
{
    FillObject a = square(1, 0, 0, 10, 10);
    // The cut at x = 5 leaves the entry (2, 2) in the left piece alone, so one piece has it, while
    // the exit (5, 8) lies on the cut.
    a.parameters.entryPoint = FPoint{2, 2};
    a.parameters.exitPoint = FPoint{5, 8};
    a.base.provenance = Provenance::imported;
    auto pieces = FillGeometryEditing::knife(a, FPoint{5, 0}, FPoint{5, 10});
    ASSERT_EQ(pieces.size(), 2u);
    int entries = 0, exits = 0;
    for (const auto& piece : pieces) {
        EXPECT_EQ(piece.base().provenance, Provenance::recoveredFromStitches);
        entries += piece.as<FillObject>()->parameters.entryPoint.has_value();
        exits += piece.as<FillObject>()->parameters.exitPoint.has_value();
    }
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(exits, 2); // on the cut line: within 0.01 mm of both pieces
    // The new provenance depends on the old one: pieces of an imported fill count as recovered
    // from stitches, those of a vector import as authored.
    a.base.provenance = Provenance::vectorImport;
    EXPECT_EQ(FillGeometryEditing::knife(a, FPoint{5, 0}, FPoint{5, 10})[0].base().provenance, Provenance::authored);
}

TEST(FillGeometryEditing, RingsContain)
{
    // The second ring is a hole in the first: (1, 1) is inside, but (5, 5) lies within both and
    // counts as outside. A point on the edge is inside even at tolerance 0, and a tolerance of
    // 0.01 reaches 10.005 but not 10.02.
    std::vector<Polyline> rings{Polyline{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
                                Polyline{{{3, 3}, {7, 3}, {7, 7}, {3, 7}}, true}};
    EXPECT_TRUE(FillGeometryEditing::ringsContain(rings, 1, 1, 0));
    EXPECT_FALSE(FillGeometryEditing::ringsContain(rings, 5, 5, 0));
    EXPECT_TRUE(FillGeometryEditing::ringsContain(rings, 10, 5, 0));
    EXPECT_TRUE(FillGeometryEditing::ringsContain(rings, 10.005, 5, 0.01));
    EXPECT_FALSE(FillGeometryEditing::ringsContain(rings, 10.02, 5, 0.01));
}

} // namespace
} // namespace qm
