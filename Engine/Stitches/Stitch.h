#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/MachineGeometry.h"

namespace qm {

// One machine record.
struct Stitch {
    // What a record does. The numeric values are the record codes of the stitch cache.
    enum class Kind : std::uint8_t { stitch = 0, jump = 1, trim = 2, stop = 3, colorChange = 4, end = 5 };

    static constexpr std::array<Kind, 6> allKinds{Kind::stitch, Kind::jump,        Kind::trim,
                                                   Kind::stop,   Kind::colorChange, Kind::end};

    Kind kind = Kind::stitch;
    // Target position for needle records; for the other kinds, the needle position at which
    // the record occurs.
    Point point;

    constexpr Stitch() = default;
    constexpr Stitch(Kind kind, Point point) : kind(kind), point(point) {}

    static constexpr Stitch stitchTo(Point point) { return Stitch(Kind::stitch, point); }
    static constexpr Stitch jumpTo(Point point) { return Stitch(Kind::jump, point); }

    // Records of that kind at (0, 0).
    static const Stitch trim;
    static const Stitch stop;
    static const Stitch colorChange;
    static const Stitch end;

    bool movesNeedle() const;

    bool operator==(const Stitch&) const = default;

    Json toJson() const;
    static Stitch fromJson(const Json& json);
};

inline constexpr Stitch Stitch::trim{Stitch::Kind::trim, Point::zero};
inline constexpr Stitch Stitch::stop{Stitch::Kind::stop, Point::zero};
inline constexpr Stitch Stitch::colorChange{Stitch::Kind::colorChange, Point::zero};
inline constexpr Stitch Stitch::end{Stitch::Kind::end, Point::zero};

// True for `stitch` and `jump`, the kinds that move the needle.
constexpr bool movesNeedle(Stitch::Kind kind)
{
    return kind == Stitch::Kind::stitch || kind == Stitch::Kind::jump;
}

inline bool Stitch::movesNeedle() const
{
    return qm::movesNeedle(kind);
}

template <>
struct EnumTexts<Stitch::Kind> {
    static constexpr std::pair<Stitch::Kind, std::string_view> entries[] = {
        {Stitch::Kind::stitch, "stitch"}, {Stitch::Kind::jump, "jump"},
        {Stitch::Kind::trim, "trim"},     {Stitch::Kind::stop, "stop"},
        {Stitch::Kind::colorChange, "colorChange"}, {Stitch::Kind::end, "end"}};
};

// The raw text of a kind, and the kind of a raw text (exact, case-sensitive match).
std::string_view rawValue(Stitch::Kind kind);
std::optional<Stitch::Kind> stitchKindFromRawValue(std::string_view text);

} // namespace qm

template <>
struct std::hash<qm::Stitch> {
    std::size_t operator()(const qm::Stitch& s) const noexcept
    {
        return qm::detail::hashCombine(static_cast<std::size_t>(s.kind), std::hash<qm::Point>()(s.point));
    }
};
