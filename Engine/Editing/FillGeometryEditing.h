#pragma once

// Fill boundaries reworked as areas: booleans with a second fill, offsets, and cuts with a
// straight or drawn knife. Each result region becomes a fill that inherits the source's
// settings; the fills passed in never change. Failures: FillGeometryEditing::Failure and
// PolygonGeometry::Failure.

#include <optional>
#include <string>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Model/FillObject.h"

namespace qm {

struct FillGeometryEditing {
    FillGeometryEditing() = delete;

    // No case carries a sentence of its own.
    class Failure : public Error {
    public:
        enum class Case { incompatibleObjects, emptyResult, tooManyComponents, invalidKnife, noCut };
        explicit Failure(Case errorCase) : case_(errorCase) {}
        Case errorCase() const { return case_; }
        bool operator==(const Failure& other) const { return case_ == other.case_; }
        std::string caseText() const override;

    private:
        Case case_;
    };

    static constexpr std::size_t maxResultFills = 128;
    static constexpr double maxKnifeCoordinateMM = 100'000;
    static constexpr double minKnifeLengthMM = 0.001;
    static constexpr std::size_t maxStrokePoints = 512;

    // A boolean operation with `other` (required for union, intersection, difference, xor;
    // refused for offset), or an offset of the fill by `offsetMM`, under the even-odd rule.
    static std::vector<DesignObject> apply(PolygonGeometry::Operation operation, const FillObject& fill,
                                           const std::optional<FillObject>& other, double offsetMM,
                                           PolygonGeometry::Join join);
    // Cut along the whole line through the two points: the pieces on its one side, then the
    // other's.
    static std::vector<DesignObject> knife(const FillObject& fill, FPoint from, FPoint to);
    // Cut along an open stroke, lengthened at both ends past the fill.
    static std::vector<DesignObject> knife(const FillObject& fill, const Polyline& stroke);
    // Even-odd inside test over all rings together; a point within the tolerance of an edge
    // is inside.
    static bool ringsContain(const std::vector<Polyline>& rings, double x, double y, double toleranceMM);
    // One fill per region; the first keeps the source's id and name, the others get new ids
    // and the name followed by " 2", " 3" and so on.
    static std::vector<DesignObject> fillObjects(const std::vector<PolygonGeometry::Region>& regions,
                                                 const FillObject& source, const std::optional<FillObject>& other);
};

} // namespace qm
