#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/FillParameters.h"
#include "Engine/Model/ObjectBase.h"
#include "Engine/Model/RunParameters.h"

namespace qm {

class DesignObject;
class StitchBlock;

// An object derived from existing stitches: the contours of the area the stitches of its
// source objects cover, grown or shrunk by an offset, sewn as a knockdown fill or a border
// run. Its settings are checked when its regions are computed, not here.
struct FootprintObject {
    enum class Mode { knockdown, border };

    ObjectBase base;
    // Closed rings of the stitch footprint in mm (outer boundaries and holes).
    std::vector<Polyline> contours;
    // The objects the footprint was made from.
    std::vector<Uuid> sourceIDs;
    double threadWidthMM = 0;
    double simplificationMM = 0;
    // Grows (positive) or shrinks (negative) the contours.
    double offsetMM = 2.0;
    PolygonGeometry::Join join = PolygonGeometry::Join::round;
    Mode mode = Mode::knockdown;
    // Fill of the knockdown mode.
    FillParameters fill = defaultKnockdownFill();
    // Run of the border mode.
    RunParameters run = defaultBorderRun();

    FootprintObject() = default;
    // Stores the arguments with the default offset, join, fill and run; the base's
    // provenance becomes recoveredFromStitches.
    FootprintObject(ObjectBase base, std::vector<Polyline> contours, std::vector<Uuid> sourceIDs,
                    double threadWidthMM, double simplificationMM, Mode mode);

    // Sparse tatami without underlay: 2.0 mm rows, 3.5 mm stitches, no compensation.
    static FillParameters defaultKnockdownFill();
    // A single 2.5 mm run without ties.
    static RunParameters defaultBorderRun();

    bool operator==(const FootprintObject&) const = default;

    Json toJson() const;
    static FootprintObject fromJson(const Json& json);
};

template <>
struct EnumTexts<FootprintObject::Mode> {
    static constexpr std::pair<FootprintObject::Mode, std::string_view> entries[] = {
        {FootprintObject::Mode::knockdown, "knockdown"}, {FootprintObject::Mode::border, "border"}};
};

} // namespace qm
