#pragma once

// The design-wide quality check: findings about what will go wrong on the machine or in the
// sewn piece, one object at a time, against the design's fabric preset.

#include <optional>
#include <vector>

#include "Engine/Model/Design.h"
#include "Engine/Production/Checks/QualityFix.h"
#include "Engine/Production/Checks/QualityIssue.h"

namespace qm {

struct QualityLint {
    QualityLint() = delete;

    // The findings of the check. A cancellation met inside (generation, underlay analysis)
    // ends the check with CancellationError: a cancelled check never reads as "no
    // problems". A failure of the check itself adds an analysisIncomplete finding.
    static std::vector<QualityIssue> inspect(const Design& design);
    // The same, also testing the current task for cancellation at its loop heads.
    static std::vector<QualityIssue> inspectCancellable(const Design& design);

    // A repaired replacement for the finding's object, when one can be offered; never fails.
    static std::optional<QualityFix> fix(const QualityIssue& issue, const Design& design);
    static std::optional<DesignObject> fixedObject(const QualityIssue& issue, const Design& design);

    // The open centre line of a satin, sampled and simplified; nothing when it cannot be
    // measured.
    static std::optional<Polyline> satinCenterLine(const SatinObject& satin);
    // Whether the travel from the last earlier visible object with stitches, when it has
    // the object's colour, is longer than 10 mm.
    static bool travelNeedsTrim(const DesignObject& object, const Design& design);

private:
    static std::vector<QualityIssue> check(const Design& design, bool cancellable);
};

} // namespace qm
