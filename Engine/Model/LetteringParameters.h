#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/FPoint.h"
#include "Engine/Model/LetteringOverrides.h"
#include "Engine/Model/SatinParameters.h"

namespace qm {

// Alignment of the lines of a lettering text.
enum class TextAlignment { left, center, right };

template <>
struct EnumTexts<TextAlignment> {
    static constexpr std::pair<TextAlignment, std::string_view> entries[] = {
        {TextAlignment::left, "left"}, {TextAlignment::center, "center"}, {TextAlignment::right, "right"}};
};

// The line a lettering text is set on: straight, along an arc, or around a full circle.
// Coded as an object with exactly one key, the case name, holding the payload object.
struct Baseline {
    struct Straight {
        bool operator==(const Straight&) const = default;
    };
    struct Arc {
        double radiusMM = 0;
        bool operator==(const Arc&) const = default;
    };
    struct Circle {
        double radiusMM = 0;
        bool clockwise = false;
        bool operator==(const Circle&) const = default;
    };
    enum class Case { straight, arc, circle };

    std::variant<Straight, Arc, Circle> value;

    static Baseline straight() { return Baseline{Straight{}}; }
    static Baseline arc(double radiusMM) { return Baseline{Arc{radiusMM}}; }
    static Baseline circle(double radiusMM, bool clockwise) { return Baseline{Circle{radiusMM, clockwise}}; }

    Case baselineCase() const { return static_cast<Case>(value.index()); }
    const Arc* asArc() const { return std::get_if<Arc>(&value); }
    const Circle* asCircle() const { return std::get_if<Circle>(&value); }

    bool operator==(const Baseline&) const = default;

    Json toJson() const;
    static Baseline fromJson(const Json& json);
};

// The settings of a lettering object. Absent optionals are resolved by the lettering layout.
struct LetteringParameters {
    // Each satin column side widened by half this percentage of its local width.
    std::optional<double> satinWidthCompensationPercent;
    std::optional<double> coverRowSpacingMM;
    std::optional<bool> adaptUnderlayToWidth;
    std::optional<LetteringOverrides> letterOverrides;
    std::optional<TextAlignment> alignment;
    // Distance between lines as a multiple of the letter height.
    std::optional<double> lineSpacing;
    std::optional<FPoint> origin;
    double heightMM = 10.0;
    // Extra space between letters as a multiple of the letter height.
    double letterSpacing = 0;
    Baseline baseline = Baseline::straight();
    SatinParameters satin;

    LetteringParameters() = default;
    LetteringParameters(double heightMM, double letterSpacing, Baseline baseline, SatinParameters satin)
        : heightMM(heightMM), letterSpacing(letterSpacing), baseline(std::move(baseline)), satin(std::move(satin))
    {
    }

    bool operator==(const LetteringParameters&) const = default;

    Json toJson() const;
    static LetteringParameters fromJson(const Json& json);
};

} // namespace qm
