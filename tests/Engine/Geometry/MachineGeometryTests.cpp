/*
 * Pins down the integer geometry types (points, vectors and boxes held in int32 units), the
 * conversion between those units and millimetres, and their JSON form and hashes. The tests share
 * only two constants for the ends of int32 and can run in any order. Values that do not fit are
 * looked at from both sides: the checked methods give an empty optional, while the plain methods
 * and operators throw MachineGeometryError. Results are compared exactly, doubles included, so a
 * change in rounding or in the order of divisions shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "Engine/Geometry/MachineGeometry.h"

using namespace qm;

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct BoundsCase {
    const char* name;
    Bounds bounds;
    bool empty;
    std::int32_t width;
    std::int32_t height;
    double widthMM;
    Point center;
};

} // namespace

TEST(MachineGeometry, BoundsMeasures)
{
    // The canonical empty box has its minima at kMax and its maxima at kMin, so the first included
    // point becomes both corners. The box then counts as non-empty although its width and height
    // are 0.
    Bounds included = Bounds::empty;
    included.include(Point(5, -3));
    // Bounds takes minX, minY, maxX, maxY. A box is empty when a maximum lies below its minimum,
    // and one inverted axis zeroes both extents: (10, 0, 0, 10) has height 0, not 10. The center
    // of an empty box is its minimum corner. Otherwise the half extent is rounded down and added
    // to the minimum: -5 + 5 / 2 = -3, where truncating -2.5 would give -2.
    const BoundsCase cases[] = {
        {"canonical empty", Bounds::empty, true, 0, 0, 0.0, Point(kMax, kMax)},
        {"one included point", included, false, 0, 0, 0.0, Point(5, -3)},
        {"horizontal line", Bounds(0, 0, 10, 0), false, 10, 0, 1.0, Point(5, 0)},
        {"x inverted", Bounds(10, 0, 0, 10), true, 0, 0, 0.0, Point(10, 0)},
        {"y inverted", Bounds(0, 10, 10, 0), true, 0, 0, 0.0, Point(0, 10)},
        {"center rounds down", Bounds(0, 0, 5, 5), false, 5, 5, 0.5, Point(2, 2)},
        {"negative center rounds down", Bounds(-5, -5, 0, 0), false, 5, 5, 0.5, Point(-3, -3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bounds.isEmpty(), c.empty);
        EXPECT_EQ(c.bounds.width(), c.width);
        EXPECT_EQ(c.bounds.height(), c.height);
        EXPECT_EQ(c.bounds.widthMM(), c.widthMM);
        EXPECT_EQ(c.bounds.center(), c.center);
    }
    EXPECT_EQ(included, Bounds(5, -3, 5, -3));
    EXPECT_EQ(Bounds(), Bounds::empty);
    EXPECT_EQ(Bounds::empty, Bounds(kMax, kMax, kMin, kMin));
}

TEST(MachineGeometry, BoundsExtentBeyondInt32HasNoResult)
{
    // The width kMax - kMin is 4294967295, which no int32 holds. The center is refused with it,
    // although the midpoint itself would fit.
    const Bounds wide(kMin, 0, kMax, 0);
    EXPECT_FALSE(wide.checkedWidth().has_value());
    EXPECT_FALSE(wide.checkedCenter().has_value());
    EXPECT_EQ(wide.checkedHeight(), 0);
    EXPECT_THROW((void)wide.width(), MachineGeometryError);
    EXPECT_THROW((void)wide.center(), MachineGeometryError);
    // The millimetre extent is still exact.
    EXPECT_EQ(wide.widthMM(), 4294967295.0 / 10.0);

    // The width is exactly kMax, the largest one accepted. The center is then x = -1 + 1073741823
    // and y = 3 / 2 = 1.
    const Bounds widest(-1, 0, kMax - 1, 3);
    EXPECT_EQ(widest.width(), kMax);
    EXPECT_EQ(widest.center(), Point(-1 + kMax / 2, 1));
}

TEST(MachineGeometry, BoundsUnion)
{
    const Bounds a(0, 0, 10, 10);
    const Bounds b(-5, 3, 4, 20);
    // Empty but not equal to Bounds::empty, so the checks below can tell which operand was
    // returned.
    const Bounds otherEmpty(10, 0, 0, 10);
    EXPECT_EQ(a.united(b), Bounds(-5, 0, 10, 20));
    EXPECT_EQ(a.united(Bounds::empty), a);
    EXPECT_EQ(Bounds::empty.united(a), a);
    // An empty receiver gives the argument, even an empty one.
    EXPECT_EQ(Bounds::empty.united(otherEmpty), otherEmpty);
    EXPECT_EQ(otherEmpty.united(Bounds::empty), Bounds::empty);
}

TEST(MachineGeometry, DistanceAndLengthDoNotOverflow)
{
    EXPECT_EQ(Point(0, 0).distance(Point(3, 4)), 5.0);
    // The difference needs 33 bits, so it has to be formed in a wider type than int32 before it is
    // squared.
    EXPECT_EQ(Point(kMin, 0).distance(Point(kMax, 0)), 4294967295.0);
    EXPECT_EQ(Vector(-3, 4).length(), 5.0);
    EXPECT_EQ(Vector(kMin, 0).length(), 2147483648.0);
}

TEST(MachineGeometry, PointArithmeticRefusesOverflow)
{
    EXPECT_EQ(Point(5, 7) - Point(2, 10), Vector(3, -3));
    EXPECT_EQ(Point(5, 7) + Vector(-5, 1), Point(0, 8));

    // These four step one past an end of int32, with each end tried for both addition and
    // subtraction, on one axis while the other stays harmless.
    EXPECT_FALSE(Point(kMax, 0).checkedAdd(Vector(1, 0)).has_value());
    EXPECT_FALSE(Point(0, kMin).checkedAdd(Vector(0, -1)).has_value());
    EXPECT_FALSE(Point(kMax, 0).checkedSubtract(Point(-1, 0)).has_value());
    EXPECT_FALSE(Point(0, kMin).checkedSubtract(Point(0, 1)).has_value());
    EXPECT_THROW((void)(Point(kMax, 0) + Vector(1, 0)), MachineGeometryError);
    EXPECT_THROW((void)(Point(kMin, 0) - Point(1, 0)), MachineGeometryError);
    EXPECT_EQ(MachineGeometryError().caseText(), "outOfRange");
}

TEST(MachineGeometry, MillimetresToUnits)
{
    struct Case {
        double mm;
        std::optional<std::int32_t> units;
    };
    // Halves round away from zero: 0.25 mm is 2.5 units and gives 3. The range applies to the
    // rounded value, so 214748364.75 mm becomes 2147483648, one above kMax, and has no result.
    const Case cases[] = {
        {0.25, 3},
        {-0.25, -3},
        {0.05, 1},
        {0.04, 0},
        {2.5, 25},
        {-0.04, 0},
        {214748364.7, kMax},
        {-214748364.8, kMin},
        {214748364.75, std::nullopt},
        {-214748364.85, std::nullopt},
        {1e300, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mm);
        EXPECT_EQ(Units::unitsFromMillimetres(c.mm), c.units);
    }
}

TEST(MachineGeometry, UnitsToMillimetresAndInches)
{
    EXPECT_EQ(Units::perMillimetre, 10.0);
    EXPECT_EQ(Units::millimetres(25), 2.5);
    // The exact comparison tells the two apart, since -3 * 0.1 gives -0.30000000000000004.
    EXPECT_EQ(Units::millimetres(-3), -0.3); // a division, not a multiplication by 0.1
    EXPECT_EQ(Units::inches(254), 1.0);
    // Dividing by 10 and then by 25.4 is part of the expected result, because a single division by
    // 254 may differ in the last bit.
    EXPECT_EQ(Units::inches(kMin), (static_cast<double>(kMin) / 10.0) / 25.4);
}

TEST(MachineGeometry, JsonCoding)
{
    EXPECT_EQ(dumpJson(Point(3, -4).toJson()), R"({"x":3,"y":-4})");
    EXPECT_EQ(dumpJson(Vector(1, 2).toJson()), R"({"dx":1,"dy":2})");
    // Keys come out in alphabetical order, not in constructor order.
    EXPECT_EQ(dumpJson(Bounds(1, 2, 3, 4).toJson()), R"({"maxX":3,"maxY":4,"minX":1,"minY":2})");

    EXPECT_EQ(Point::fromJson(parseJson(R"({"x": 3, "y": -4})")), Point(3, -4));
    EXPECT_EQ(Vector::fromJson(Vector(kMin, kMax).toJson()), Vector(kMin, kMax));
    // Decoding has to accept minima above maxima, or the empty box could not be read back.
    EXPECT_EQ(Bounds::fromJson(Bounds::empty.toJson()), Bounds::empty);

    // In order: a missing key, one past each end of int32, a fraction, a string, a null, and an
    // array in place of the object.
    const char* bad[] = {
        R"({"x": 3})",
        R"({"x": 2147483648, "y": 0})",
        R"({"x": -2147483649, "y": 0})",
        R"({"x": 1.5, "y": 0})",
        R"({"x": "1", "y": 0})",
        R"({"x": null, "y": 0})",
        R"([1, 2])",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Point::fromJson(parseJson(text)), JsonDecodeError);
    }
    EXPECT_THROW(Bounds::fromJson(parseJson(R"({"minX": 0, "minY": 0, "maxX": 1})")), JsonDecodeError);
    EXPECT_THROW(Vector::fromJson(parseJson(R"({"dx": 0})")), JsonDecodeError);
}

TEST(MachineGeometry, HashingFollowsEquality)
{
    // Equal points collapse only if they also hash alike, while swapped coordinates must stay
    // distinct, which leaves two entries.
    std::unordered_set<Point> points{Point(1, 2), Point(1, 2), Point(2, 1)};
    EXPECT_EQ(points.size(), 2u);
    std::unordered_set<Bounds> bounds{Bounds::empty, Bounds(), Bounds(0, 0, 1, 1)};
    EXPECT_EQ(bounds.size(), 2u);
    EXPECT_EQ(std::hash<Vector>()(Vector(4, 5)), std::hash<Vector>()(Vector(4, 5)));
}
