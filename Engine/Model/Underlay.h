#pragma once

#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "Engine/Foundation/Json.h"

namespace qm {

// One foundation pass sewn under a satin column or a fill.
enum class UnderlayKind { centerRun, edgeRun, zigzag, tatami };

template <>
struct EnumTexts<UnderlayKind> {
    static constexpr std::pair<UnderlayKind, std::string_view> entries[] = {
        {UnderlayKind::centerRun, "centerRun"},
        {UnderlayKind::edgeRun, "edgeRun"},
        {UnderlayKind::zigzag, "zigzag"},
        {UnderlayKind::tatami, "tatami"}};
};

// Independent values for one underlay pass, replacing the shared ones as a whole.
struct UnderlayOverride {
    UnderlayKind kind = UnderlayKind::centerRun;
    double spacingMM = 0;
    double insetMM = 0;
    double stitchLengthMM = 0;

    bool operator==(const UnderlayOverride&) const = default;

    Json toJson() const;
    static UnderlayOverride fromJson(const Json& json);
};

// The enabled underlay passes with their shared spacing and inset and per-pass overrides.
struct Underlay {
    // Ordered by case order, which is also the order of writing.
    std::set<UnderlayKind> kinds;
    double density = 0;
    double inset = 0;
    std::vector<UnderlayOverride> overrides;

    Underlay() = default;
    Underlay(std::set<UnderlayKind> kinds, double density, double inset)
        : kinds(std::move(kinds)), density(density), inset(inset)
    {
    }

    // The values that apply to one pass: the first override of that kind as a whole, or the
    // shared density and inset with the caller's default stitch length.
    UnderlayOverride settings(UnderlayKind kind, double defaultStitchLength) const;

    // Fails with ParameterError::invalidParameter unless every override has its own kind,
    // a positive finite spacing and stitch length and a finite inset of at least 0.
    void validateOverrides() const;

    bool operator==(const Underlay&) const = default;

    Json toJson() const;
    static Underlay fromJson(const Json& json);
};

} // namespace qm
