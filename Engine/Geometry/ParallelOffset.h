#pragma once

// A one-sided copy of an open path at a fixed distance. The segments are shifted to one
// side, joined at corners, and every part of the result that comes closer to the source
// than the distance (the loops and cusps of tight inner bends) is cut away, so the result
// may fall into several open pieces. Pure functions; safe on any thread.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Geometry/BezierPath.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Geometry/Polyline.h"

namespace qm {

struct ParallelOffset {
    ParallelOffset() = delete;

    // With (dx, dy) the unit direction of travel, left offsets along (-dy, dx) and right
    // along (dy, -dx).
    enum class Side { left, right };
    static constexpr std::array<Side, 2> allSides{Side::left, Side::right};

    static constexpr double defaultMiterLimit = 4.0;

    //   invalidInput           distance, miter limit, point count or a coordinate out of range
    //   closedPathUnsupported  the input is closed
    //   outputLimit            the offset before trimming needs more than 20,000 points
    class Failure : public Error {
    public:
        enum class Case { invalidInput, closedPathUnsupported, outputLimit };

        explicit Failure(Case errorCase) : case_(errorCase) {}
        Case errorCase() const { return case_; }
        bool operator==(const Failure& other) const { return case_ == other.case_; }
        std::optional<std::string> errorDescription() const override;
        std::string caseText() const override;

    private:
        Case case_;
    };

    // Offsets an open polyline by `distanceMM` (above 0, at most 1,000) to `side`, with
    // `join` at outer corners and `miterLimit` (1 to 100) bounding miter points in units of
    // the distance. Returns the pieces in path order, each open with at least two points;
    // the list is empty when every part lies too close to the source.
    static std::vector<Polyline> offset(const Polyline& path, double distanceMM, Side side,
                                        PolygonGeometry::Join join, double miterLimit = defaultMiterLimit);

    // The same for a curve, flattened first at `tolerance` (depth 20, at most 2,048 points).
    // A closed path fails at once with closedPathUnsupported; flattening failures pass on as
    // BezierPathError.
    static std::vector<Polyline> offset(const BezierPath& path, double distanceMM, Side side,
                                        PolygonGeometry::Join join, double miterLimit, double tolerance);
};

} // namespace qm
