#pragma once

// Scaling a selection about a pivot, with what the new size does to the stitches: authored
// objects regenerate from their scaled geometry; imported blocks either keep their stitch
// count or are resampled to keep their stitch spacing. Also the fits of a selection to a
// size and of a design to a hoop.
//
// Every operation works on a copy; a failing resize leaves the design unchanged.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Editing/CoverSpacing.h"
#include "Engine/Editing/ResizeError.h"
#include "Engine/Geometry/AffineTransformMM.h"
#include "Engine/Geometry/FBounds.h"
#include "Engine/Model/Design.h"

namespace qm {

enum class ResizeMode { stitchCountPreserving, densityPreserving };

std::string_view rawText(ResizeMode mode);
std::string_view title(ResizeMode mode);
std::string_view explanation(ResizeMode mode);

struct ResizeLimits {
    // The most records one resampled imported block may hold.
    static constexpr std::int64_t recordsPerBlock = 400'000;
};

struct ResizeAdvisory {
    enum class Kind {
        letteringUnderlay,
        targetSpacing,
        regenerated,
        importedDensityChanged,
        importedResampled,
        nonUniformScale,
        shortStitch,
        longStitch,
        underlayForWidth,
    };

    Kind kind = Kind::regenerated;
    std::optional<Uuid> objectID;
    std::string message;

    bool operator==(const ResizeAdvisory&) const = default;
    // "<OBJECT ID>:<kind>" or "design:<kind>".
    std::string id() const;
};

std::string_view rawText(ResizeAdvisory::Kind kind);

struct ResizeReport {
    ResizeMode mode = ResizeMode::stitchCountPreserving;
    double scaleX = 1;
    double scaleY = 1;
    std::int64_t recordsBefore = 0;
    std::int64_t recordsAfter = 0;
    std::vector<ResizeAdvisory> advisories;
    std::vector<UnderlaySuggestion> underlaySuggestions;

    bool operator==(const ResizeReport&) const = default;
};

// Scales the selected objects by (scaleX, scaleY) about the pivot (the centre of the
// selection's bounds when absent). Fails with ResizeError, ObjectTransformError,
// Design::Error, generation errors or cancellation; the design is then unchanged.
ResizeReport resize(Design& design, const std::set<Uuid>& ids, double scaleX, double scaleY, ResizeMode mode,
                    std::optional<FPoint> pivot, std::int64_t recordLimit, std::optional<double> targetSpacingMM,
                    bool adaptLetteringUnderlay);
// The report of the same resize on a copy.
ResizeReport resizePreview(const Design& design, const std::set<Uuid>& ids, double scaleX, double scaleY,
                           ResizeMode mode, std::optional<FPoint> pivot, std::int64_t recordLimit,
                           std::optional<double> targetSpacingMM, bool adaptLetteringUnderlay);
// The first checks of a resize, in their order: the target spacing (invalidSpacing), the
// selection (emptySelection), the factors (invalidScale). The extent check comes after them.
void checkResizeArguments(const std::set<Uuid>& ids, double scaleX, double scaleY,
                          std::optional<double> targetSpacingMM);
// The scaling about the pivot, or about the centre of the bounds when there is none.
AffineTransformMM resizeTransform(double scaleX, double scaleY, std::optional<FPoint> pivot, const FBounds& bounds);
// Scales every visible object uniformly so that they fill the hoop. Fails with unknownExtent
// when there is nothing to measure or the hoop has no size.
ResizeReport resizeToFit(Design& design, const Hoop& hoop, ResizeMode mode, std::int64_t recordLimit);

// The factors (x: width, y: height) that bring the selection to the size; nothing when the
// selection has no extent or a target side is not positive.
std::optional<FPoint> resizeScale(const Design& design, const std::set<Uuid>& ids, double widthMM, double heightMM);
// The one factor that fits the selection into the hoop, without margin.
std::optional<double> uniformScaleToFit(const Design& design, const std::set<Uuid>& ids, const Hoop& hoop);

// Short (below 0.2 mm) and long (above 12 mm) stitch findings of the selected visible objects.
std::vector<ResizeAdvisory> stitchLengthAdvisories(const Design& design, const std::set<Uuid>& ids);
// The stitch records the selected objects generate; an object that fails counts 0.
std::int64_t recordCount(const Design& design, const std::set<Uuid>& ids);

} // namespace qm
