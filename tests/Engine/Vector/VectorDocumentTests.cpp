/*
 * Checks what a vector document derives from its shapes: its extent, its list of layers and a copy
 * rescaled to another drawing unit. Two helpers build the input, one turning two points into a
 * straight cubic and the other joining such cubics into paths, so that expected values can be read
 * straight off the coordinates. The tests share no state; each fills its own document.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Engine/Geometry/BezierPathError.h"
#include "Engine/Vector/VectorDocument.h"

using namespace qm;

namespace {

// The control points sit at one and two thirds of the way, so (0, 0) to (3, 0) gets (1, 0) and (2,
// 0). They stay between the ends and never widen an extent.
CubicBezierSegment line(FPoint a, FPoint b)
{
    return CubicBezierSegment(Uuid::random(), a, FPoint{a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3},
                              FPoint{a.x + 2 * (b.x - a.x) / 3, a.y + 2 * (b.y - a.y) / 3}, b);
}

// Each chain becomes one path, and n points give n - 1 segments that share their joints. A chain
// of a single point gives a path without segments. The closed flag is only passed on; no closing
// segment is added.
VectorDocument::Shape shape(std::vector<std::vector<FPoint>> chains, std::optional<double> width = std::nullopt,
                            std::optional<std::string> layer = std::nullopt, bool closed = false)
{
    VectorDocument::Shape s;
    s.id = Uuid::random();
    s.name = "Shape";
    for (const auto& chain : chains) {
        std::vector<CubicBezierSegment> segments;
        for (std::size_t i = 1; i < chain.size(); ++i)
            segments.push_back(line(chain[i - 1], chain[i]));
        s.paths.emplace_back(Uuid::random(), std::move(segments), closed);
    }
    s.strokeWidthMM = width;
    s.layer = std::move(layer);
    return s;
}

} // namespace

TEST(VectorDocument, ExtentCoversEverySegmentPoint)
{
    VectorDocument document;
    EXPECT_FALSE(document.extentMM());
    document.shapes.push_back(shape({}));
    EXPECT_FALSE(document.extentMM()); // a shape without paths adds nothing
    document.shapes.push_back(shape({{{1, 2}, {4, 2}}}));
    VectorDocument::Shape curve;
    // The ends alone span 2 × 0, but the control points reach from -3 to 5 in x and from -1 to 9
    // in y. The larger span, 10, is the maximum extent expected below.
    curve.paths.emplace_back(Uuid::random(),
                             std::vector<CubicBezierSegment>{CubicBezierSegment(Uuid::random(), {0, 0}, {-3, 9}, {5, -1}, {2, 0})},
                             false);
    document.shapes.push_back(curve);
    EXPECT_EQ(document.extentMM(), (FBounds{-3, -1, 5, 9})); // control points count
    EXPECT_EQ(document.shapes[0].maximumExtentMM(), 0);
    EXPECT_EQ(document.shapes[1].maximumExtentMM(), 3);
    EXPECT_EQ(document.shapes[2].maximumExtentMM(), 10);
}

TEST(VectorDocument, LayersInOrderOfFirstAppearance)
{
    VectorDocument document;
    for (const char* layer : {"B", "", "A", "B"})
        document.shapes.push_back(shape({{{0, 0}, {1, 0}}}, std::nullopt, std::string(layer)));
    // A shape with no layer adds no entry, whereas the empty string above counts as a layer of its
    // own.
    document.shapes.push_back(shape({{{0, 0}, {1, 0}}}));
    EXPECT_EQ(document.layers(), (std::vector<std::string>{"B", "", "A"}));
}

TEST(VectorDocument, WithDrawingUnitScalesPointsAndWidths)
{
    VectorDocument document;
    document.drawingUnitMM = 1.0;
    document.shapes.push_back(shape({{{0, 0}, {1, 0.1}, {3, 0.7}}}, 0.5));
    document.shapes.push_back(shape({{{0, 0}, {2, 2}}}, 0.25));
    document.shapes[1].widthIsNominal = true;

    // The factor is the new unit over the old one, here 25.4 / 1, so the width of 0.5 becomes
    // 12.7.
    VectorDocument inches = document.withDrawingUnit(25.4);
    EXPECT_EQ(inches.drawingUnitMM, 25.4);
    EXPECT_EQ(inches.shapes[0].strokeWidthMM, 0.5 * 25.4);
    EXPECT_EQ(inches.shapes[1].strokeWidthMM, 0.25); // nominal widths stay
    const auto& scaled = inches.shapes[0].paths[0].segments();
    EXPECT_EQ(scaled[1].end(), (FPoint{3 * 25.4, 0.7 * 25.4}));
    EXPECT_EQ(scaled[1].start(), scaled[0].end()); // joints stay exact
    // Ids are kept.
    EXPECT_EQ(inches.shapes[0].paths[0].id(), document.shapes[0].paths[0].id());
    EXPECT_EQ(scaled[0].id(), document.shapes[0].paths[0].segments()[0].id());
    EXPECT_EQ(inches.shapes[0].id, document.shapes[0].id);

    // Derived from the scaled copy back to millimetres.
    VectorDocument back = inches.withDrawingUnit(1.0);
    EXPECT_NEAR(back.shapes[0].paths[0].segments()[1].end().x, 3, 1e-12);

    // Invalid units and documents without a unit change nothing.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_EQ(document.withDrawingUnit(bad), document);
    VectorDocument noUnit = document;
    noUnit.drawingUnitMM.reset();
    EXPECT_EQ(noUnit.withDrawingUnit(10), noUnit);

    // A scaled coordinate that is not finite fails.
    VectorDocument huge = document;
    huge.shapes[0] = shape({{{0, 0}, {1e300, 0}}});
    // Both units are finite and positive, so the call is not turned away like the bad units above.
    // The ratio 1e300 / 1e-300 exceeds the range of a double, and no scaled end point can be
    // finite.
    huge.drawingUnitMM = 1e-300;
    EXPECT_THROW(huge.withDrawingUnit(1e300), BezierPathError);
}
