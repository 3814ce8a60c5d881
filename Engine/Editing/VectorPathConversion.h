#pragma once

// A run path turned into the objects that sew it as a band of a given width: a satin
// between rails on both sides, fills covering the band or the closed shape, or fills
// covering a stroked outline. The new objects keep the run's identity, name, colour and
// provenance and record the choice in their decision trail.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Model/FillParameters.h"
#include "Engine/Model/RunObject.h"
#include "Engine/Model/SatinParameters.h"
#include "Engine/Vector/VectorPathMapping.h"

namespace qm {

struct VectorPathConversion {
    VectorPathConversion() = delete;

    using Mapping = VectorPathMapping;

    // No case carries a sentence of its own.
    class Failure : public Error {
    public:
        enum class Case { unavailableSource, invalidWidth, invalidPath, sharpCorner, selfIntersection, emptyResult };
        explicit Failure(Case errorCase) : case_(errorCase) {}
        Case errorCase() const { return case_; }
        bool operator==(const Failure& other) const { return case_ == other.case_; }
        std::string caseText() const override;

    private:
        Case case_;
    };

    static std::string_view rawText(Mapping mapping);
    static std::optional<Mapping> mapping(std::string_view rawText);

    // The new objects: the source run alone for `run` (or automatic below 0.8 mm), one satin,
    // or 1 to 128 fills. Fails with Failure, or passes on the errors of curve flattening, the
    // stitchable-geometry check and the polygon operations.
    static std::vector<DesignObject> convert(const RunObject& source, Mapping mapping, double widthMM,
                                             const SatinParameters& satin, const FillParameters& fill,
                                             PolygonGeometry::Join join, PolygonGeometry::Cap cap);
};

} // namespace qm
