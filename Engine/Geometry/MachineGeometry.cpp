/*
 * Implements integer geometry in tenths of a millimetre: points, displacements, rectangles and
 * unit conversion. The range rules sit in the checked functions, which return nothing on overflow,
 * and the operators and throwing forms call those and turn a missing result into
 * MachineGeometryError. Lengths and millimetre extents are computed in double from 64-bit
 * differences and so need no range check.
 */
#include "Engine/Geometry/MachineGeometry.h"

#include <algorithm>
#include <cmath>

#include "Engine/Foundation/Checked.h"

namespace qm {

namespace {

// Narrows a 64-bit value, accepting both ends of the 32-bit range.
std::optional<std::int32_t> fitInt32(std::int64_t value)
{
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Squares are taken in double because a difference of two 32-bit coordinates can approach 2^32,
// and its square would overflow 64-bit integers.
double hypotenuse(std::int64_t dx, std::int64_t dy)
{
    const double fx = static_cast<double>(dx);
    const double fy = static_cast<double>(dy);
    return std::sqrt(fx * fx + fy * fy);
}

} // namespace

std::string MachineGeometryError::caseText() const
{
    return "outOfRange";
}

double Vector::length() const
{
    return hypotenuse(dx, dy);
}

Json Vector::toJson() const
{
    return JsonWriter().set("dx", dx).set("dy", dy).take();
}

Vector Vector::fromJson(const Json& json)
{
    JsonReader reader(json);
    return Vector(reader.required<std::int32_t>("dx"), reader.required<std::int32_t>("dy"));
}

double Point::distance(const Point& other) const
{
    // The cast comes before the subtraction, which widens the whole expression: from -2000000000
    // to 2000000000 the difference is 4000000000, too large for 32 bits.
    return hypotenuse(static_cast<std::int64_t>(other.x) - x, static_cast<std::int64_t>(other.y) - y);
}

// The result points from `other` to this point: (5, 7) minus (2, 9) gives (3, -2).
std::optional<Vector> Point::checkedSubtract(const Point& other) const
{
    auto dx = checkedSub(x, other.x);
    auto dy = checkedSub(y, other.y);
    if (!dx || !dy)
        return std::nullopt;
    return Vector(*dx, *dy);
}

std::optional<Point> Point::checkedAdd(const Vector& vector) const
{
    // The qm:: prefix is required, since inside this member the plain name checkedAdd finds the
    // member itself and not the integer helper.
    auto nx = qm::checkedAdd(x, vector.dx);
    auto ny = qm::checkedAdd(y, vector.dy);
    if (!nx || !ny)
        return std::nullopt;
    return Point(*nx, *ny);
}

Json Point::toJson() const
{
    return JsonWriter().set("x", x).set("y", y).take();
}

Point Point::fromJson(const Json& json)
{
    JsonReader reader(json);
    return Point(reader.required<std::int32_t>("x"), reader.required<std::int32_t>("y"));
}

Vector operator-(const Point& a, const Point& b)
{
    if (auto v = a.checkedSubtract(b))
        return *v;
    throw MachineGeometryError();
}

Point operator+(const Point& p, const Vector& v)
{
    if (auto q = p.checkedAdd(v))
        return *q;
    throw MachineGeometryError();
}

std::optional<std::int32_t> Bounds::checkedWidth() const
{
    // Emptiness is tested first because the default empty rectangle would give -2147483648 -
    // 2147483647 = -4294967295, which does not fit, and the answer would be nothing instead of 0.
    // A rectangle inverted only in y also has width 0.
    if (isEmpty())
        return 0;
    return fitInt32(static_cast<std::int64_t>(maxX) - minX);
}

std::optional<std::int32_t> Bounds::checkedHeight() const
{
    if (isEmpty())
        return 0;
    return fitInt32(static_cast<std::int64_t>(maxY) - minY);
}

std::int32_t Bounds::width() const
{
    if (auto w = checkedWidth())
        return *w;
    throw MachineGeometryError();
}

std::int32_t Bounds::height() const
{
    if (auto h = checkedHeight())
        return *h;
    throw MachineGeometryError();
}

double Bounds::widthMM() const
{
    // The extent is formed in 64 bits, so this is exact even where width() has no result.
    if (isEmpty())
        return 0.0;
    return static_cast<double>(static_cast<std::int64_t>(maxX) - minX) / 10.0;
}

double Bounds::heightMM() const
{
    // Without this test an inverted rectangle would report a negative height.
    if (isEmpty())
        return 0.0;
    return static_cast<double>(static_cast<std::int64_t>(maxY) - minY) / 10.0;
}

std::optional<Point> Bounds::checkedCenter() const
{
    // The centre depends on both extents fitting 32 bits, so a rectangle from -2000000000 to
    // 2000000000 has no result although its midpoint is 0. Halving drops the fraction towards the
    // minimum: 10 to 15 gives 10 + 5 / 2 = 12, and -15 to -10 gives -15 + 2 = -13.
    auto w = checkedWidth();
    auto h = checkedHeight();
    if (!w || !h)
        return std::nullopt;
    // minX + width / 2 always lies between minX and maxX, so it fits.
    return Point(static_cast<std::int32_t>(static_cast<std::int64_t>(minX) + *w / 2),
                 static_cast<std::int32_t>(static_cast<std::int64_t>(minY) + *h / 2));
}

Point Bounds::center() const
{
    if (auto c = checkedCenter())
        return *c;
    throw MachineGeometryError();
}

void Bounds::include(const Point& point)
{
    // The default rectangle starts with the largest minimum and the smallest maximum, so the first
    // point replaces all four values. There is no isEmpty test here: (5, 5, 0, 0) with (9, 9)
    // included becomes (5, 5, 9, 9).
    minX = std::min(minX, point.x);
    minY = std::min(minY, point.y);
    maxX = std::max(maxX, point.x);
    maxY = std::max(maxY, point.y);
}

Bounds Bounds::united(const Bounds& other) const
{
    // Empty operands are returned around, not merged, because an empty rectangle can still hold
    // ordinary numbers: the extremes of (0, 0, -5, 10) would otherwise stretch the result.
    if (isEmpty())
        return other;
    if (other.isEmpty())
        return *this;
    return Bounds(std::min(minX, other.minX), std::min(minY, other.minY), std::max(maxX, other.maxX),
                  std::max(maxY, other.maxY));
}

Json Bounds::toJson() const
{
    return JsonWriter().set("minX", minX).set("minY", minY).set("maxX", maxX).set("maxY", maxY).take();
}

Bounds Bounds::fromJson(const Json& json)
{
    JsonReader reader(json);
    return Bounds(reader.required<std::int32_t>("minX"), reader.required<std::int32_t>("minY"),
                  reader.required<std::int32_t>("maxX"), reader.required<std::int32_t>("maxY"));
}

double Units::millimetres(std::int32_t units)
{
    return static_cast<double>(units) / 10.0;
}

std::optional<std::int32_t> Units::unitsFromMillimetres(double millimetres)
{
    // Scaling happens in double before the range check, so an input too large for 32 bits ends as
    // a missing result: 1.2 mm gives 12 units, 300000000 mm gives nothing.
    return roundedInt32(millimetres * 10.0);
}

double Units::inches(std::int32_t units)
{
    // For example, 254 units are 25.4 mm and therefore 1 inch.
    return (static_cast<double>(units) / 10.0) / 25.4;
}

} // namespace qm

// The hash of x seeds the mix and y is folded in after it; hashCombine is not symmetric, so the
// order of the fields affects the result.
std::size_t std::hash<qm::Point>::operator()(const qm::Point& p) const noexcept
{
    std::size_t h = std::hash<std::int32_t>()(p.x);
    return qm::detail::hashCombine(h, std::hash<std::int32_t>()(p.y));
}

std::size_t std::hash<qm::Vector>::operator()(const qm::Vector& v) const noexcept
{
    std::size_t h = std::hash<std::int32_t>()(v.dx);
    return qm::detail::hashCombine(h, std::hash<std::int32_t>()(v.dy));
}

std::size_t std::hash<qm::Bounds>::operator()(const qm::Bounds& b) const noexcept
{
    // All four extremes enter the hash, matching the memberwise ==: two empty rectangles with
    // different numbers are unequal and are hashed from those numbers.
    std::size_t h = std::hash<std::int32_t>()(b.minX);
    h = qm::detail::hashCombine(h, std::hash<std::int32_t>()(b.minY));
    h = qm::detail::hashCombine(h, std::hash<std::int32_t>()(b.maxX));
    return qm::detail::hashCombine(h, std::hash<std::int32_t>()(b.maxY));
}
