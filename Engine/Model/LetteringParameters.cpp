/*
 * Converts the lettering settings and the baseline they contain to and from JSON. A baseline is
 * coded by its case name, so decoding first finds which single case key is present and then reads
 * the payload that case needs. Optional settings stay absent when not given, leaving their
 * defaults to the layout.
 */
#include "Engine/Model/LetteringParameters.h"

namespace qm {

namespace {
// The order must match both the variant's alternatives and the Case enum, since an index into this
// table is used as either.
constexpr const char* baselineKeys[] = {"straight", "arc", "circle"};
} // namespace

Json Baseline::toJson() const
{
    JsonWriter payload;
    if (const auto* arc = asArc()) {
        payload.set("radiusMM", arc->radiusMM);
    } else if (const auto* circle = asCircle()) {
        payload.set("radiusMM", circle->radiusMM).set("clockwise", circle->clockwise);
    }
    // A straight baseline sets nothing in the payload but still writes its key, because decoding
    // needs exactly one.
    return JsonWriter().setRaw(baselineKeys[value.index()], payload.take()).take();
}

Baseline Baseline::fromJson(const Json& json)
{
    JsonReader r(json);
    // Only the three case keys count; anything else beside them is ignored.
    int found = -1;
    // Counted so that two case keys are refused as well as none. For {"arc": {"radiusMM": 20}} the
    // loop ends with found 1 and count 1, which selects Case::arc.
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        if (r.find(baselineKeys[i]) != nullptr) {
            found = i;
            ++count;
        }
    }
    if (count != 1)
        throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
    const char* key = baselineKeys[found];
    // A null payload fails with the key already in its path; only the payload's own
    // failures are prefixed below.
    const Json& value = r.requiredValue(key);
    try {
        JsonReader payload(value);
        switch (static_cast<Case>(found)) {
        case Case::straight:
            return straight();
        case Case::arc:
            return arc(payload.required<double>("radiusMM"));
        case Case::circle: {
            double radius = payload.required<double>("radiusMM");
            return circle(radius, payload.required<bool>("clockwise"));
        }
        }
    } catch (const JsonDecodeError& e) {
        // Adds the case key to the error's path, so a bad radius is reported as lying inside "arc"
        // or "circle".
        throw e.prefixed(key);
    }
    // Not reached, as found is 0, 1 or 2 here and each case returns; it only gives every path a
    // return value.
    return straight();
}

Json LetteringParameters::toJson() const
{
    return JsonWriter()
        .setOptional("satinWidthCompensationPercent", satinWidthCompensationPercent)
        .setOptional("coverRowSpacingMM", coverRowSpacingMM)
        .setOptional("adaptUnderlayToWidth", adaptUnderlayToWidth)
        .setOptional("letterOverrides", letterOverrides)
        .setOptional("alignment", alignment)
        .setOptional("lineSpacing", lineSpacing)
        .setOptional("origin", origin)
        .set("heightMM", heightMM)
        .set("letterSpacing", letterSpacing)
        .set("baseline", baseline)
        .set("satin", satin)
        .take();
}

LetteringParameters LetteringParameters::fromJson(const Json& json)
{
    JsonReader r(json);
    LetteringParameters p;
    p.satinWidthCompensationPercent = r.optional<double>("satinWidthCompensationPercent");
    p.coverRowSpacingMM = r.optional<double>("coverRowSpacingMM");
    // Three states are kept apart: absent, false and true.
    p.adaptUnderlayToWidth = r.optional<bool>("adaptUnderlayToWidth");
    p.letterOverrides = r.optional<LetteringOverrides>("letterOverrides");
    p.alignment = r.optional<TextAlignment>("alignment");
    p.lineSpacing = r.optional<double>("lineSpacing");
    p.origin = r.optional<FPoint>("origin");
    p.heightMM = r.required<double>("heightMM");
    p.letterSpacing = r.required<double>("letterSpacing");
    p.baseline = r.required<Baseline>("baseline");
    p.satin = r.required<SatinParameters>("satin");
    return p;
}

} // namespace qm
