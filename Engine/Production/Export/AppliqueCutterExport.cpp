/*
 * Turns an appliqué's outline and holes into one enlarged cutting shape and writes it as SVG or
 * DXF text. Both writers take their geometry from regions, which refuses unsuitable sources and
 * applies the offset, and then flatten the result with fileRings. They differ in how they describe
 * the same rings: SVG puts them all in one filled path, while DXF writes a closed polyline for
 * each and flips the vertical axis.
 */
#include "Engine/Production/Export/AppliqueCutterExport.h"

#include <algorithm>
#include <cmath>

#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

using Case = AppliqueCutterExport::Failure::Case;

// Puts each outline directly before its own holes. The flat list no longer says which ring is a
// hole, so the writers have to manage without that distinction.
std::vector<Polyline> fileRings(const std::vector<PolygonGeometry::Region>& regions)
{
    std::vector<Polyline> rings;
    for (const auto& region : regions) {
        rings.push_back(region.outline);
        rings.insert(rings.end(), region.holes.begin(), region.holes.end());
    }
    return rings;
}

// Three decimals resolve a thousandth of a millimetre: 12.3456 is written as 12.346.
std::string number(double value)
{
    return formatFixed(value, 3);
}

Bytes bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

} // namespace

std::optional<std::string> AppliqueCutterExport::Failure::errorDescription() const
{
    switch (case_) {
    case Case::stitchDerivedSource:
        return "Cutter export requires an authored source outline. Stitch-derived shapes cannot be exported for "
               "cutting.";
    case Case::emptyCut:
        return "The margin and kerf leave no fabric to cut. Reduce their values.";
    case Case::invalidBounds:
        return "The cut outline has no usable width or height. Check its coordinates.";
    case Case::hoopSection:
        return "This is a sewing section. Export the fabric cut from the original design so its complete source "
               "outline is used.";
    }
    return std::nullopt;
}

// Indexed by the enum's value, so a new case has to be added at the same position here and in
// Case.
std::string AppliqueCutterExport::Failure::caseText() const
{
    static const char* names[] = {"stitchDerivedSource", "emptyCut", "invalidBounds", "hoopSection"};
    return names[static_cast<int>(case_)];
}

// Source checks come before any geometry, so a shape that came from stitches or a sewing section
// is refused whatever its parameters are.
std::vector<PolygonGeometry::Region> AppliqueCutterExport::regions(const AppliqueObject& applique)
{
    if (applique.base.provenance == Provenance::imported ||
        applique.base.provenance == Provenance::recoveredFromStitches)
        throw Failure(Case::stitchDerivedSource);
    if (applique.base.sewingClip)
        throw Failure(Case::hoopSection);
    applique.parameters.validate();
    std::vector<Polyline> shape = PolygonGeometry::rings(applique.outline, applique.holes);
    // Half the kerf is added because the cut removes material on both sides of its line: a margin
    // of 2 mm and a kerf of 0.2 mm give an offset of 2.1 mm.
    double distance = applique.parameters.fabricMarginMM + 0.5 * applique.parameters.cutterKerfMM;
    // The finite test is needed as well as the limit, because a NaN compares false with 1000 and
    // would pass.
    if (!std::isfinite(distance) || std::fabs(distance) > 1000)
        throw PolygonGeometry::Failure(PolygonGeometry::Failure::Case::invalidInput);
    auto grown = PolygonGeometry::execute(PolygonGeometry::Operation::offset, shape, {}, distance,
                                          PolygonGeometry::Join::round, PolygonGeometry::Winding::evenOdd);
    if (grown.empty())
        throw Failure(Case::emptyCut);
    return grown;
}

Bytes AppliqueCutterExport::svg(const AppliqueObject& applique)
{
    auto rings = fileRings(regions(applique));
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const auto& ring : rings)
        for (const auto& p : ring.points) {
            // The first point seeds all four bounds; starting from the zeros would stretch the box
            // to the origin for a shape lying away from it.
            if (!any) {
                minX = maxX = p.x;
                minY = maxY = p.y;
                any = true;
            }
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    // The comparisons are negated so that a NaN bound is refused along with a zero width or
    // height.
    if (!any || !(maxX > minX) || !(maxY > minY))
        throw Failure(Case::invalidBounds);
    double width = maxX - minX, height = maxY - minY;
    std::string path;
    for (const auto& ring : rings) {
        if (!path.empty())
            path += ' ';
        for (std::size_t i = 0; i < ring.points.size(); ++i) {
            path += i == 0 ? "M" : " L";
            path += number(ring.points[i].x) + " " + number(ring.points[i].y);
        }
        // The path is closed here, so a ring need not repeat its first point.
        path += " Z";
    }
    // The viewBox has the same numbers as the size in millimetres, so one path unit is one
    // millimetre: x from -10 to 30 gives a width of 40.000mm. The even-odd rule leaves holes open
    // whichever way their rings run.
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "mm\" height=\"" +
                       number(height) + "mm\" viewBox=\"" + number(minX) + " " + number(minY) + " " + number(width) +
                       " " + number(height) + "\">\n  <path d=\"" + path +
                       "\" fill=\"#000000\" stroke=\"none\" fill-rule=\"evenodd\"/>\n</svg>";
    return bytes(text);
}

Bytes AppliqueCutterExport::dxf(const AppliqueObject& applique)
{
    auto rings = fileRings(regions(applique));
    std::string text;
    auto line = [&](const std::string& value) {
        text += value;
        text += "\r\n";
    };
    // DXF alternates a group code line with a value line, so entries must be added in pairs.
    // $INSUNITS 4 declares millimetres.
    for (const char* value : {"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1015", "9", "$INSUNITS", "70",
                              "4", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"})
        line(value);
    for (const auto& ring : rings) {
        // The list ends on code 90, whose value is the vertex count written next; the two must
        // stay adjacent.
        for (const char* value : {"0", "LWPOLYLINE", "100", "AcDbEntity", "8", "CUT", "100", "AcDbPolyline", "90"})
            line(value);
        line(formatInteger(static_cast<std::int64_t>(ring.points.size())));
        // Flag 1 marks the polyline as closed, so the last point is joined to the first.
        line("70");
        line("1");
        for (const auto& p : ring.points) {
            line("10");
            line(number(p.x));
            line("20");
            // DXF's Y axis points up while SVG's points down, so the sign is flipped to keep the
            // piece from coming out mirrored.
            line(number(-p.y));
        }
    }
    for (const char* value : {"0", "ENDSEC", "0", "EOF"})
        line(value);
    return bytes(text);
}

} // namespace qm
