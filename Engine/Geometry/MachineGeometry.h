#pragma once

// Machine geometry: integer positions in tenths of a millimetre ("units"), the space every
// stitch lives in. Arithmetic that could leave the signed 32-bit range never wraps: the
// checked forms give no result, the operator forms throw MachineGeometryError.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Json.h"

namespace qm {

// An operation on machine geometry whose result does not fit the signed 32-bit range.
class MachineGeometryError : public Error {
public:
    enum class Kind { outOfRange };

    explicit MachineGeometryError(Kind kind = Kind::outOfRange) : kind_(kind) {}
    Kind kind() const { return kind_; }
    std::string caseText() const override;
    bool operator==(const MachineGeometryError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

// A displacement between two points, in units.
struct Vector {
    std::int32_t dx = 0;
    std::int32_t dy = 0;

    constexpr Vector() = default;
    constexpr Vector(std::int32_t dx, std::int32_t dy) : dx(dx), dy(dy) {}

    // Euclidean length in units; the squares are formed in double precision.
    double length() const;

    bool operator==(const Vector&) const = default;

    Json toJson() const;
    static Vector fromJson(const Json& json);
};

// One position in units (1 unit = 0.1 mm).
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    static const Point zero;

    constexpr Point() = default;
    constexpr Point(std::int32_t x, std::int32_t y) : x(x), y(y) {}

    // Straight distance to `other` in units; the differences are formed in 64 bits.
    double distance(const Point& other) const;

    // Point minus point / point plus vector; nothing when a component leaves Int32.
    std::optional<Vector> checkedSubtract(const Point& other) const;
    std::optional<Point> checkedAdd(const Vector& vector) const;

    bool operator==(const Point&) const = default;

    Json toJson() const;
    static Point fromJson(const Json& json);
};

inline constexpr Point Point::zero{0, 0};

// Throw MachineGeometryError when a component leaves the signed 32-bit range.
Vector operator-(const Point& a, const Point& b);
Point operator+(const Point& p, const Vector& v);

// An axis-aligned rectangle given by its inclusive extremes, in units. Empty when
// maxX < minX or maxY < minY.
struct Bounds {
    std::int32_t minX = 2147483647;
    std::int32_t minY = 2147483647;
    std::int32_t maxX = -2147483647 - 1;
    std::int32_t maxY = -2147483647 - 1;

    // The canonical empty rectangle: including a point into it yields exactly that point.
    static const Bounds empty;

    // A default rectangle is Bounds::empty.
    constexpr Bounds() = default;
    constexpr Bounds(std::int32_t minX, std::int32_t minY, std::int32_t maxX, std::int32_t maxY)
        : minX(minX), minY(minY), maxX(maxX), maxY(maxY)
    {
    }

    bool isEmpty() const { return maxX < minX || maxY < minY; }

    // 0 when empty. The throwing forms fail with MachineGeometryError when the extent does
    // not fit Int32; the checked forms give nothing then.
    std::int32_t width() const;
    std::int32_t height() const;
    std::optional<std::int32_t> checkedWidth() const;
    std::optional<std::int32_t> checkedHeight() const;
    // Width and height in millimetres; never fail.
    double widthMM() const;
    double heightMM() const;
    // (minX + width / 2, minY + height / 2); (minX, minY) when empty.
    Point center() const;
    std::optional<Point> checkedCenter() const;

    // Grows the rectangle to cover `point`.
    void include(const Point& point);
    // The smallest rectangle covering both: an empty receiver gives `other` whatever it is,
    // an empty `other` gives the receiver.
    Bounds united(const Bounds& other) const;

    bool operator==(const Bounds&) const = default;

    Json toJson() const;
    static Bounds fromJson(const Json& json);
};

inline constexpr Bounds Bounds::empty{};

// Conversion between millimetres, units and inches.
struct Units {
    Units() = delete;

    static constexpr double perMillimetre = 10.0;

    // units / 10.0.
    static double millimetres(std::int32_t units);
    // millimetres × 10, rounded half away from zero; nothing when the input is not finite or
    // the rounded value does not fit Int32.
    static std::optional<std::int32_t> unitsFromMillimetres(double millimetres);
    // (units / 10.0) / 25.4.
    static double inches(std::int32_t units);
};

namespace detail {
// Mixes one more hashed field into a running hash (fields fed in declaration order).
inline std::size_t hashCombine(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
} // namespace detail

} // namespace qm

template <>
struct std::hash<qm::Point> {
    std::size_t operator()(const qm::Point& p) const noexcept;
};
template <>
struct std::hash<qm::Vector> {
    std::size_t operator()(const qm::Vector& v) const noexcept;
};
template <>
struct std::hash<qm::Bounds> {
    std::size_t operator()(const qm::Bounds& b) const noexcept;
};
