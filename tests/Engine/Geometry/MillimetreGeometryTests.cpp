/*
 * Covers the double-precision millimetre types: points and their rounding to integer machine
 * units, boxes, polylines, and the JSON form of all three. Most tests loop over a table and name
 * the row in the trace, so a failing row can be found. Special values get the most attention,
 * namely NaN, infinity and negative zero, because they behave differently in comparing, hashing,
 * bounding and encoding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/FBounds.h"
#include "Engine/Geometry/FPoint.h"
#include "Engine/Geometry/Polyline.h"

using namespace qm;

namespace {
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(FPoint, QuantizesHalvesAwayFromZeroAndRefusesOutOfRange)
{
    struct Case {
        double x, y;
        std::optional<Point> expected;
    };
    // At ten units per millimetre 1.25 becomes 12.5 and rounds to 13, and -1.25 rounds to -13. One
    // unusable coordinate refuses the whole point. The int32 minimum is written as -2147483647 - 1
    // because the literal 2147483648 does not fit a 32-bit int.
    const Case cases[] = {
        {1.25, -1.25, Point(13, -13)},
        {0.04, 0.05, Point(0, 1)},
        {-0.04, -0.05, Point(0, -1)},
        {0.0, -0.0, Point(0, 0)},
        {214748364.7, -214748364.8, Point(2147483647, -2147483647 - 1)},
        {214748364.75, 0, std::nullopt},
        {0, -214748364.85, std::nullopt},
        {kInf, 0, std::nullopt},
        {0, -kInf, std::nullopt},
        {kNaN, 0, std::nullopt},
        {0, kNaN, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const FPoint p{c.x, c.y};
        EXPECT_EQ(p.checkedQuantized(), c.expected);
        // quantized() must throw for exactly those inputs where checkedQuantized() is empty, and
        // agree with it elsewhere.
        if (c.expected) {
            EXPECT_EQ(p.quantized(), *c.expected);
        } else {
            EXPECT_THROW(p.quantized(), MachineGeometryError);
        }
    }
}

TEST(FPoint, DistanceEqualityAndHashing)
{
    EXPECT_DOUBLE_EQ((FPoint{0, 0}.distance(FPoint{3, 4})), 5.0);
    EXPECT_EQ((FPoint{0.0, 1}), (FPoint{-0.0, 1}));
    // 0.0 and -0.0 compare equal but differ in their bits, so the hash must not be taken from the
    // raw bits alone.
    EXPECT_EQ(std::hash<FPoint>()(FPoint{0.0, -0.0}), std::hash<FPoint>()(FPoint{-0.0, 0.0}));
    EXPECT_NE((FPoint{1, 2}), (FPoint{2, 1}));
}

TEST(FBounds, ExtentsAreSignedAndUnclamped)
{
    // minX is 5 and maxX is 2, so the width is 2 - 5 = -3. The integer Bounds would report 0 for
    // such a box.
    const FBounds reversed{5, 0, 2, 4};
    EXPECT_DOUBLE_EQ(reversed.width(), -3.0);
    EXPECT_DOUBLE_EQ(reversed.height(), 4.0);
}

TEST(Polyline, LengthTable)
{
    struct Case {
        const char* name;
        Polyline line;
        double length;
    };
    // A closed line also counts the segment from the last point back to the first, so two points 3
    // mm apart give 3 + 3 = 6 and the triangle gives 3 + 4 + 5 = 12.
    const Case cases[] = {
        {"empty", Polyline{{}, true}, 0},
        {"one point, closed", Polyline{{{1, 1}}, true}, 0},
        {"two points 3 mm apart, open", Polyline{{{0, 0}, {3, 0}}, false}, 3},
        {"two points 3 mm apart, closed", Polyline{{{0, 0}, {3, 0}}, true}, 6},
        {"unit square, closed", Polyline{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true}, 4},
        {"unit square, open", Polyline{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false}, 3},
        {"3-4-5 triangle, closed", Polyline{{{0, 0}, {3, 0}, {3, 4}}, true}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.line.length(), c.length);
    }
}

TEST(Polyline, BoundsTable)
{
    struct Case {
        const char* name;
        std::vector<FPoint> points;
        std::optional<FBounds> bounds;
    };
    // Comparisons with NaN are false, so a NaN coordinate is passed over while the other
    // coordinate of that point still counts: {kNaN, 5} raises maxY to 5. The table covers this
    // only after a first point without NaN.
    const Case cases[] = {
        {"empty", {}, std::nullopt},
        {"one point", {{2, -3}}, FBounds{2, -3, 2, -3}},
        {"several", {{1, 5}, {-2, 7}, {4, -1}}, FBounds{-2, -1, 4, 7}},
        {"a later NaN never replaces a bound", {{1, 1}, {kNaN, 5}, {3, kNaN}, {2, -2}}, FBounds{1, -2, 3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((Polyline{c.points, false}.bounds()), c.bounds);
    }
}

TEST(MillimetreGeometryJson, RecordsRoundTripWithExactKeys)
{
    const Polyline line{{{1.5, -2}, {0.1, 3}}, false};
    const Json json = toJson(line);
    // Whole numbers keep a decimal point in the text, so -2 is written as -2.0.
    EXPECT_EQ(dumpJson(json), R"({"closed":false,"points":[{"x":1.5,"y":-2.0},{"x":0.1,"y":3.0}]})");
    // The comparison is exact, so 0.1, which binary cannot hold exactly, must come back as the
    // same double.
    EXPECT_EQ(fromJson<Polyline>(json), line);

    const FBounds bounds{1, 2, 3, 4};
    EXPECT_EQ(dumpJson(toJson(bounds)), R"({"maxX":3.0,"maxY":4.0,"minX":1.0,"minY":2.0})");
    EXPECT_EQ(fromJson<FBounds>(toJson(bounds)), bounds);
}

TEST(MillimetreGeometryJson, DecodingRequiresEveryKeyWithTheRightType)
{
    const char* points[] = {R"({"x":3})", R"({"x":3,"y":"4"})", R"({"x":3,"y":null})", R"([3,4])"};
    for (const char* text : points) {
        SCOPED_TRACE(text);
        EXPECT_THROW(fromJson<FPoint>(parseJson(text)), JsonDecodeError);
    }
    // The closed flag has no default and the number 0 does not stand in for false. A malformed
    // point inside the list fails the whole line.
    const char* lines[] = {R"({"points":[]})", R"({"points":[],"closed":0})", R"({"points":[{"x":1}],"closed":true})",
                           R"({"closed":true})"};
    for (const char* text : lines) {
        SCOPED_TRACE(text);
        EXPECT_THROW(fromJson<Polyline>(parseJson(text)), JsonDecodeError);
    }
    EXPECT_THROW(fromJson<FBounds>(parseJson(R"({"minX":1,"minY":2,"maxX":3})")), JsonDecodeError);
    // Unknown keys are ignored.
    EXPECT_EQ(fromJson<FPoint>(parseJson(R"({"x":1,"y":2,"z":3})")), (FPoint{1, 2}));
}

TEST(MillimetreGeometryJson, NonFiniteCoordinatesCannotBeWritten)
{
    // JSON has no notation for infinity or NaN, so encoding throws, also when the value sits in a
    // point nested in a polyline.
    EXPECT_THROW(toJson(FPoint{kInf, 0}), JsonEncodeError);
    EXPECT_THROW(toJson((Polyline{{{0, 0}, {0, kNaN}}, true})), JsonEncodeError);
}
