#pragma once

// Cover row spacing of one object, and the width rule of thumb for satin underlay with the
// proposals a resize makes from it.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Model/Underlay.h"

namespace qm {

// A copy with the cover row spacing set to `spacingMM`, or nothing when the object's
// spacing is not set this way (tone-spaced objects, photo and cross-stitch fills, runs,
// motifs, footprints, appliqué, imported stitches). A satin's end spacing keeps its ratio.
// Checks nothing.
std::optional<DesignObject> withCoverSpacing(const DesignObject& object, double spacingMM);

struct SatinUnderlayGuide {
    static constexpr double narrowBelowMM = 2.0;
    static constexpr double wideFromMM = 4.0;

    enum class Band { narrow, medium, wide };

    // Below 2 mm narrow, from 4 mm wide, otherwise (not a number too) medium.
    static Band band(double widthMM);
    // The proposed underlay for the width, or nothing when the current one fits.
    static std::optional<std::set<UnderlayKind>> suggestion(const std::set<UnderlayKind>& current, double widthMM);
    // "center run + edge run + zigzag + tatami" for the kinds present; "none" when empty.
    static std::string describe(const std::set<UnderlayKind>& kinds);
};

// The median of 33 rail-to-rail distances along the satin; nothing when a rail has fewer
// than two points or no length.
std::optional<double> medianWidthMM(const SatinObject& satin);

struct UnderlaySuggestion {
    Uuid objectID;
    std::string name;
    double widthBeforeMM = 0;
    double widthAfterMM = 0;
    std::set<UnderlayKind> current;
    std::set<UnderlayKind> suggested;

    bool operator==(const UnderlaySuggestion&) const = default;
    // "<name> is now about 1.5 mm wide (was 5.0 mm). A rule of thumb for that width is …"
    std::string message() const;
};

class UnderlaySuggestionError : public Error {
public:
    enum class Case { stale };

    static UnderlaySuggestionError stale(std::string name) { return UnderlaySuggestionError(std::move(name)); }
    Case errorCase() const { return Case::stale; }
    const std::string& name() const { return name_; }
    bool operator==(const UnderlaySuggestionError& other) const { return name_ == other.name_; }

    std::optional<std::string> errorDescription() const override;
    std::string caseText() const override;

private:
    explicit UnderlaySuggestionError(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

// Proposals for the selected satins of `design` whose width band changed since `earlier`,
// in sewing order. Never fails.
std::vector<UnderlaySuggestion> underlaySuggestions(const Design& design, const Design& earlier,
                                                    const std::set<Uuid>& ids);
// Sets each named satin's underlay to the proposal; all or nothing. Fails with stale when the
// satin is gone, locked, or its underlay or width changed since the proposal.
void applyUnderlaySuggestions(Design& design, const std::vector<UnderlaySuggestion>& suggestions);

} // namespace qm
