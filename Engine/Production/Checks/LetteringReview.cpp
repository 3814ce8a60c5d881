/*
 * Lays out one lettering object, puts the pieces into a throwaway design on the chosen fabric and
 * runs the general quality check over it. The text size is judged here on the lettering itself,
 * because the check sees just the laid-out pieces. Cancellation and layout errors pass to the
 * caller.
 */
#include "Engine/Production/Checks/LetteringReview.h"

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/TravelTrims.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "Engine/Production/Checks/LetteringComponents.h"
#include "Engine/Production/Checks/QualityLint.h"

namespace qm {

namespace {

constexpr std::size_t kMaxComponents = 256;

} // namespace

LetteringReview LetteringReview::inspect(const LetteringObject& lettering, const std::optional<std::string>& fabricID)
{
    checkCancellation();
    LetteringObject visible = lettering;
    // The quality check skips hidden objects, so hidden lettering is laid out from a visible copy
    // and the caller's object stays as it is.
    visible.base.visible = true;
    std::vector<DesignObject> components = letteringComponents(visible, false);
    if (components.size() > kMaxComponents)
        throw GenerationError::invalidParameter(
            "Live lettering checks support up to 256 components. Review shorter text sections separately.");
    // Checked with the trims the lettering sews between its pieces, so travel it cuts is not
    // reported as loose thread.
    markTrimsBeforeVisibleTravelBetweenPieces(components);
    checkCancellation();

    const FabricPreset& preset = FabricPreset::named(fabricID);
    LetteringReview review;
    // Counted before the components are moved into the temporary design.
    review.componentCount = static_cast<std::int64_t>(components.size());
    if (assessLetteringSize(lettering).conservativeHeightMM < preset.minimumTextHeightMM)
        review.issues.push_back(QualityIssue{
            QualityIssue::Kind::smallText, lettering.base.id,
            "Text is below the " + formatNumber(preset.minimumTextHeightMM) + " mm starting height for " +
                preset.name +
                ", including Arrange compression. Increase size or review a run-outline alternative; neither "
                "guarantees sewability."});

    Design temporary;
    temporary.id = Uuid::random();
    temporary.name = "Lettering review";
    temporary.objects = std::move(components);
    temporary.metadata.created = Date::now();
    // The resolved preset's id is stored, so the check below uses the same fabric even when the
    // given id was absent or unknown.
    temporary.metadata.fabricPresetID = preset.id;
    // These findings carry the ids of the laid-out components, while the small-text finding
    // carries the id of the lettering.
    auto findings = QualityLint::inspectCancellable(temporary);
    review.issues.insert(review.issues.end(), findings.begin(), findings.end());
    return review;
}

} // namespace qm
