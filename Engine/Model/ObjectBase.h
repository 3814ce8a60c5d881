#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Model/SewingClip.h"
#include "Engine/Model/ObjectKind.h"

namespace qm {

// One recorded decision of automatic digitizing or a conversion: a heading and its
// explanation.
struct DigitizingDecision {
    std::string title;
    std::string detail;

    DigitizingDecision() = default;
    DigitizingDecision(std::string title, std::string detail) : title(std::move(title)), detail(std::move(detail)) {}

    bool operator==(const DigitizingDecision&) const = default;

    Json toJson() const;
    static DigitizingDecision fromJson(const Json& json);
};

// The fields every design object shares.
struct ObjectBase {
    Uuid id;
    std::string name;
    // Index into the design palette.
    std::int64_t colorIndex = 0;
    Provenance provenance = Provenance::authored;
    // Only visible objects are sewn.
    bool visible = true;
    // The user's lock against editing.
    bool locked = false;
    // Only true has an effect: enter the object by a jump even within the jump threshold.
    std::optional<bool> jumpBefore;
    // Only true has an effect: a trim precedes the object.
    std::optional<bool> trimBefore;
    // True when the row spacing comes from source-photo tones.
    std::optional<bool> toneSpacing;
    // Decisions recorded when the object was created or converted.
    std::optional<std::vector<DigitizingDecision>> decisionTrail;
    // Boundary to which the generated stitches are clipped.
    std::optional<SewingClip> sewingClip;

    ObjectBase() = default;
    ObjectBase(Uuid id, std::string name, std::int64_t colorIndex, Provenance provenance, bool visible, bool locked)
        : id(id), name(std::move(name)), colorIndex(colorIndex), provenance(provenance), visible(visible),
          locked(locked)
    {
    }

    bool operator==(const ObjectBase&) const = default;

    Json toJson() const;
    static ObjectBase fromJson(const Json& json);
};

} // namespace qm
