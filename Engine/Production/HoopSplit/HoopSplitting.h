#pragma once

// Planning the split of an oversize design over several hoopings, and the section designs
// that sew one hooping each.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Model/SewingClip.h"
#include "Engine/Geometry/FBounds.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/Design.h"

namespace qm {

enum class SplitAxis { vertical, horizontal };

class HoopSplitError : public Error {
public:
    enum class Case {
        emptyDesign,
        invalidHoop,
        invalidOverlap,
        invalidPosition,
        tooManySections,
        invalidBoundary,
        sectionTooLarge
    };
    explicit HoopSplitError(Case errorCase) : case_(errorCase) {}
    Case errorCase() const { return case_; }
    bool operator==(const HoopSplitError& other) const { return case_ == other.case_; }
    std::optional<std::string> errorDescription() const override;
    std::string caseText() const override;

private:
    Case case_;
};

struct HoopSplitSection {
    std::int64_t id = 0;
    FBounds rectMM;
    std::vector<Uuid> objectIDs;
    // Every listed object sews only inside it.
    std::optional<SewingClip> sewingClip;
    // Listed fills are cut to it; the other listed objects sew whole.
    std::optional<FBounds> cutRectMM;

    HoopSplitSection() = default;
    HoopSplitSection(std::int64_t id, FBounds rectMM, std::vector<Uuid> objectIDs, std::optional<FBounds> cutRectMM,
                     std::optional<SewingClip> sewingClip)
        : id(id), rectMM(rectMM), objectIDs(std::move(objectIDs)), sewingClip(std::move(sewingClip)),
          cutRectMM(cutRectMM)
    {
    }
    bool operator==(const HoopSplitSection&) const = default;
};

struct HoopSplitPlan {
    Hoop hoop;
    std::vector<HoopSplitSection> sections;
    std::vector<FPoint> alignmentPointsMM;
    // Objects given whole to a section though larger than the planner allows.
    std::vector<Uuid> oversizedObjectIDs;
};

struct HoopSplitting {
    HoopSplitting() = delete;

    static constexpr double alignmentMarkSpacingMM = 20;
    static constexpr double defaultMarkRadiusMM = 3;

    static HoopSplitPlan autoSplit(const Design& design, const Hoop& hoop, double overlapMM, bool splitFills,
                                   bool splitAllObjects);
    static HoopSplitPlan manualSplit(const Design& design, SplitAxis axis, double positionMM, const Hoop& hoop,
                                     bool splitAllObjects);
    static HoopSplitPlan polygonSplit(const Design& design, const Polyline& boundary, const Hoop& hoop);

    // One finished design per section that sews anything, in section order. Fails with
    // sectionTooLarge when a section's sewn extent, marks included, exceeds the hoop by more
    // than 0.1 mm; honours cancellation between sections and objects.
    static std::vector<Design> preparedDesigns(const Design& source, const HoopSplitPlan& plan, bool includeMarks);
    static Design clippedDesign(const HoopSplitSection& section, const Design& source, const HoopSplitPlan& plan,
                                bool includeMarks);
    static Design design(const HoopSplitSection& section, const Design& source, const HoopSplitPlan& plan,
                         double markRadiusMM, bool includeMarks);

    // The two runs of a plus-shaped registration mark.
    static std::vector<DesignObject> alignmentMark(const FPoint& at, double radiusMM, std::int64_t colorIndex);
    // The area the planners divide.
    static FBounds splitExtent(const Design& design, bool splitAllObjects);
    // A closed rectangle ring, widened to 0.1 mm where it has no width or height.
    static Polyline sectionRing(double minX, double minY, double maxX, double maxY);
};

} // namespace qm
