#pragma once

// The fabric piece of an appliqué as cutter files: the authored outline minus its holes,
// grown by the fabric margin and half the cutter's kerf, as SVG in millimetres and ASCII DXF.

#include <optional>
#include <string>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Model/AppliqueObject.h"

namespace qm {

struct AppliqueCutterExport {
    AppliqueCutterExport() = delete;

    class Failure : public Error {
    public:
        enum class Case { stitchDerivedSource, emptyCut, invalidBounds, hoopSection };
        explicit Failure(Case errorCase) : case_(errorCase) {}
        Case errorCase() const { return case_; }
        bool operator==(const Failure& other) const { return case_ == other.case_; }
        std::optional<std::string> errorDescription() const override;
        std::string caseText() const override;

    private:
        Case case_;
    };

    static std::vector<PolygonGeometry::Region> regions(const AppliqueObject& applique);
    static Bytes svg(const AppliqueObject& applique);
    static Bytes dxf(const AppliqueObject& applique);
};

} // namespace qm
