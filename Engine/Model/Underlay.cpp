/*
 * Resolves the values of an underlay pass, checks the overrides and converts both types to and
 * from JSON. Decoding does not call validateOverrides, so a decoded value can hold repeated kinds
 * or unusable numbers until a caller validates it.
 */
#include "Engine/Model/Underlay.h"

#include <cmath>

#include "Engine/Foundation/ParameterError.h"

namespace qm {

Json UnderlayOverride::toJson() const
{
    return JsonWriter()
        .set("kind", kind)
        .set("spacingMM", spacingMM)
        .set("insetMM", insetMM)
        .set("stitchLengthMM", stitchLengthMM)
        .take();
}

UnderlayOverride UnderlayOverride::fromJson(const Json& json)
{
    JsonReader r(json);
    UnderlayOverride value;
    value.kind = r.required<UnderlayKind>("kind");
    value.spacingMM = r.required<double>("spacingMM");
    value.insetMM = r.required<double>("insetMM");
    value.stitchLengthMM = r.required<double>("stitchLengthMM");
    return value;
}

UnderlayOverride Underlay::settings(UnderlayKind kind, double defaultStitchLength) const
{
    // An override replaces all three values together. With density 2.0, inset 0.3 and a zigzag
    // override of 1.5 and 0.5, zigzag gets 1.5 and 0.5 while centerRun keeps 2.0 and 0.3.
    for (const auto& entry : overrides)
        if (entry.kind == kind)
            return UnderlayOverride{kind, entry.spacingMM, entry.insetMM, entry.stitchLengthMM};
    return UnderlayOverride{kind, density, inset, defaultStitchLength};
}

void Underlay::validateOverrides() const
{
    static const char* const message =
        "Underlay overrides must have unique types, positive spacing/length and nonnegative inset";
    // The set drops repeats, so fewer kinds than overrides means a shared kind: zigzag, zigzag,
    // edgeRun gives 2 against 3.
    std::set<UnderlayKind> seen;
    for (const auto& entry : overrides)
        seen.insert(entry.kind);
    if (seen.size() < overrides.size())
        throw ParameterError::invalidParameter(message);
    for (const auto& entry : overrides) {
        // Infinity would pass the sign tests alone, hence the separate finiteness checks.
        bool valid = std::isfinite(entry.spacingMM) && entry.spacingMM > 0 && std::isfinite(entry.insetMM) &&
                     entry.insetMM >= 0 && std::isfinite(entry.stitchLengthMM) && entry.stitchLengthMM > 0;
        if (!valid)
            throw ParameterError::invalidParameter(message);
    }
}

Json Underlay::toJson() const
{
    std::vector<UnderlayKind> ordered(kinds.begin(), kinds.end());
    return JsonWriter()
        .set("kinds", ordered)
        .set("density", density)
        .set("inset", inset)
        .set("overrides", overrides)
        .take();
}

Underlay Underlay::fromJson(const Json& json)
{
    JsonReader r(json);
    Underlay value;
    auto listed = r.required<std::vector<UnderlayKind>>("kinds");
    // Repeated kinds in the list collapse into one here, and their listed order is lost.
    value.kinds = std::set<UnderlayKind>(listed.begin(), listed.end());
    value.density = r.required<double>("density");
    value.inset = r.required<double>("inset");
    value.overrides = r.value<std::vector<UnderlayOverride>>("overrides", {});
    return value;
}

} // namespace qm
