/*
 * Turns a labelled pixel grid into fill and satin objects measured in millimetres. Arguments are
 * checked first, then the traced rings of all regions are scaled before the first object is built,
 * because extending one region under its neighbours needs the neighbours' finished rings. A second
 * pass unites each region's rings into polygons, grows them under adjacent colours, and adds
 * either one satin column or one fill per polygon. The call ends with a non-empty list or an
 * exception.
 */
#include "Engine/Artwork/RasterFillConversion.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Engine/Artwork/RasterRegionTracer.h"
#include "Engine/Artwork/RasterSatinStrip.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Geometry/PolygonGeometry.h"

namespace qm {

namespace {

const char* const smoothingRange = "Edge smoothing must be between 0 and 4 pixels.";
const char* const satinRange = "Satin width limit must be between 0 and 15 mm.";
const char* const sizeRange = "Use a size up to 1000 mm and at most 512 regions. Increase minimum-region cleanup if needed.";
const char* const nothingLeft = "No colored regions remain. Adjust cleanup or choose another image.";
const char* const tooManyObjects = "Conversion exceeds 512 editable regions.";
const char* const tooDetailed = "Artwork boundary is too detailed. Increase cleanup or reduce source detail.";
const char* const noArea = "Artwork region has no area.";

// Applies to a single ring and also to the sum of a region's kept rings, so many small rings can
// be refused as well.
constexpr std::size_t maximumRingPoints = 2048;
constexpr std::size_t maximumRings = 256;
// How far a fill reaches under each neighbouring colour.
constexpr double overlapMM = 0.15;

[[noreturn]] void refuse(const char* sentence) { throw GenerationError::invalidParameter(sentence); }

// Shoelace sum. The sign depends on the direction of the ring, so the caller takes the absolute
// value. The modulo joins the last point to the first, so the first must not be repeated for
// closure. The square (0,0), (1,0), (1,1), (0,1) sums to 2 and returns 1.
double ringArea(const Polyline& ring)
{
    double twice = 0;
    const auto& p = ring.points;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

} // namespace

std::vector<DesignObject> RasterFillConversion::objects(const RasterPreprocessor::Result& result, double widthMM,
                                                        const FillParameters& parameters, const Options& options)
{
    if (!std::isfinite(options.smoothingPixels) || options.smoothingPixels < 0 || options.smoothingPixels > 4)
        refuse(smoothingRange);
    if (options.satinUpToWidthMM &&
        (!std::isfinite(*options.satinUpToWidthMM) || *options.satinUpToWidthMM < 0 || *options.satinUpToWidthMM > 15))
        refuse(satinRange);
    // The label count has to match the grid because pixel numbers are later used directly as
    // indices into an array with one entry per label.
    const bool shapeValid = result.width >= 1 && result.height >= 1 &&
                            result.width * result.height <= RasterPreprocessor::maximumPixels &&
                            static_cast<std::int64_t>(result.labels.size()) == result.width * result.height;
    if (!std::isfinite(widthMM) || !(widthMM > 0) || widthMM > 1000 || result.regions.size() > maximumRegions ||
        !shapeValid)
        refuse(sizeRange);
    // Negative labels mean no colour and pass. Only an index past the end of the palette is
    // refused, since the palette is read by label when objects are named.
    for (auto label : result.labels)
        if (label >= static_cast<std::int64_t>(result.palette.size()))
            refuse(sizeRange);
    if (result.regions.empty())
        refuse(nothingLeft);

    const auto traced = raster::traceRegions(result.width, result.height, result.labels, options.smoothingPixels);
    // The limit is applied again to the tracer's own list, which is the one the loops below walk.
    if (traced.size() > maximumRegions)
        refuse(sizeRange);
    if (traced.empty())
        refuse(nothingLeft);

    // Millimetres per pixel, taken from the width alone so that pixels stay square and the height
    // follows. A picture 200 pixels wide at 100 mm has a pitch of 0.5, and a ring point at x = 150
    // lands at (150 - 100) × 0.5 = 25 mm.
    const double pitch = widthMM / static_cast<double>(result.width);
    const double originX = static_cast<double>(result.width) / 2, originY = static_cast<double>(result.height) / 2;
    // Every region's rings in millimetres; borders collapsed by smoothing are left out (the
    // neighbours share them).
    std::vector<std::vector<Polyline>> scaledRings(traced.size());
    // Maps a pixel to its index in `traced`, which is also its index in `scaledRings`; -1 marks
    // pixels that belong to no region.
    std::vector<std::int32_t> regionOf(result.labels.size(), -1);
    for (std::size_t r = 0; r < traced.size(); ++r) {
        checkCancellation();
        for (auto p : traced[r].pixels)
            regionOf[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(r);
        std::size_t points = 0;
        for (const auto& ring : traced[r].rings) {
            // Measured before scaling, so the area threshold is in square pixels and does not
            // depend on the requested width.
            if (ring.points.size() < 3 || std::abs(ringArea(ring)) < 1e-9)
                continue;
            if (ring.points.size() > maximumRingPoints)
                refuse(tooDetailed);
            Polyline scaled;
            scaled.closed = true;
            for (const auto& p : ring.points)
                scaled.points.push_back(FPoint{(p.x - originX) * pitch, (p.y - originY) * pitch});
            points += scaled.points.size();
            scaledRings[r].push_back(std::move(scaled));
        }
        if (points > maximumRingPoints || scaledRings[r].size() > maximumRings)
            refuse(tooDetailed);
    }

    std::vector<DesignObject> objects;
    bool anyArea = false;
    for (std::size_t r = 0; r < traced.size(); ++r) {
        checkCancellation();
        const auto& region = traced[r];
        const auto& rings = scaledRings[r];
        // All of this region's borders collapsed, so it yields no object.
        if (rings.empty())
            continue;
        std::vector<PolygonGeometry::Region> parts;
        try {
            // With even-odd winding a ring inside another becomes a hole whichever way it runs.
            parts = PolygonGeometry::execute(PolygonGeometry::Operation::union_, rings, {}, 0,
                                             PolygonGeometry::Join::miter, PolygonGeometry::Winding::evenOdd);
        } catch (const PolygonGeometry::Failure&) {
            refuse(tooDetailed);
        }
        // Where the region meets other colours it reaches a little under them, so no fabric
        // shows between neighbouring fills; its border with the background stays.
        std::vector<Polyline> reach = rings;
        // A set, because a neighbour whose rings were added twice would cancel itself out under
        // the even-odd rule below. Only pixels sharing an edge count, not those touching at a
        // corner.
        std::set<std::int32_t> neighbours;
        for (auto p : region.pixels) {
            const std::int64_t x = p % result.width, y = p / result.width;
            const std::int64_t nb[4] = {x > 0 ? p - 1 : -1, x + 1 < result.width ? p + 1 : -1, y > 0 ? p - result.width : -1,
                                        y + 1 < result.height ? p + result.width : -1};
            for (auto q : nb)
                if (q >= 0 && regionOf[static_cast<std::size_t>(q)] >= 0 &&
                    regionOf[static_cast<std::size_t>(q)] != static_cast<std::int32_t>(r))
                    neighbours.insert(regionOf[static_cast<std::size_t>(q)]);
        }
        for (auto n : neighbours)
            reach.insert(reach.end(), scaledRings[static_cast<std::size_t>(n)].begin(),
                         scaledRings[static_cast<std::size_t>(n)].end());
        if (!neighbours.empty()) {
            try {
                // Growth goes outwards on all sides. The intersection with `reach` then cuts it
                // back wherever there is neither this region nor a neighbour, which restores the
                // border with the background.
                auto grown = PolygonGeometry::execute(PolygonGeometry::Operation::offset, rings, {}, overlapMM,
                                                      PolygonGeometry::Join::round, PolygonGeometry::Winding::evenOdd);
                std::vector<Polyline> grownRings;
                for (auto& g : grown) {
                    grownRings.push_back(std::move(g.outline));
                    for (auto& h : g.holes)
                        grownRings.push_back(std::move(h));
                }
                // `parts` is assigned only once this call has succeeded, so a failure in either
                // step leaves the plain union in place.
                parts = PolygonGeometry::execute(PolygonGeometry::Operation::intersection, grownRings, reach, 0,
                                                 PolygonGeometry::Join::miter, PolygonGeometry::Winding::evenOdd);
            } catch (const PolygonGeometry::Failure&) {
                // Beyond the polygon limits: the region keeps its own border.
            }
        }
        FillParameters fillParameters = parameters;
        std::optional<double> axis;
        // Without an axis the rows keep the angle the caller passed in.
        if (options.automaticAngle)
            axis = raster::principalAngle(region.pixels, result.width);
        if (axis)
            fillParameters.angle = *axis;
        // An unnamed palette entry is numbered from one: label 2 becomes "Color 3".
        const std::string colorName = result.palette[static_cast<std::size_t>(region.label)].name.value_or(
            "Color " + formatInteger(region.label + 1));
        // Satin needs the axis, so it is only tried with automatic angles on. A limit of 0
        // switches it off.
        if (axis && options.satinUpToWidthMM && *options.satinUpToWidthMM > 0 && parts.size() == 1 &&
            parts[0].holes.empty()) {
            // When no rails come back, control falls through to the ordinary fills.
            if (auto rails = raster::satinStrip(region.pixels, result.width, *axis, pitch, *options.satinUpToWidthMM,
                                        parts[0].outline)) {
                if (objects.size() >= maximumRegions)
                    refuse(tooManyObjects);
                // The number counts objects across all colours, so the fifth object ends in 5 even
                // if it is the first of its colour.
                ObjectBase base(Uuid::random(),
                                colorName + " " + formatInteger(static_cast<std::int64_t>(objects.size()) + 1),
                                region.label, Provenance::autoDigitized, true, false);
                base.decisionTrail = std::vector<DigitizingDecision>{DigitizingDecision(
                    "Raster digitizing", "A thin strip of " + formatInteger(static_cast<std::int64_t>(region.pixels.size())) +
                                             " sampled pixels became a satin column along its long axis.")};
                objects.emplace_back(SatinObject(std::move(base), std::move(*rails), SatinParameters()));
                anyArea = true;
                continue;
            }
        }
        // A region may give several polygons. Each becomes its own fill, but the note on each
        // reports the pixel count of the whole region.
        for (auto& part : parts) {
            anyArea = true;
            if (objects.size() >= maximumRegions)
                refuse(tooManyObjects);
            ObjectBase base(Uuid::random(), colorName + " " + formatInteger(static_cast<std::int64_t>(objects.size()) + 1),
                            region.label, Provenance::autoDigitized, true, false);
            base.decisionTrail = std::vector<DigitizingDecision>{DigitizingDecision(
                "Raster digitizing",
                "A region of " + formatInteger(static_cast<std::int64_t>(region.pixels.size())) +
                    " sampled pixels became a fill with rows at " + formatNumber(fillParameters.angle) +
                    (axis ? "\u00B0 along its long axis." : "\u00B0."))};
            objects.emplace_back(FillObject(std::move(base), std::move(part.outline), std::move(part.holes), fillParameters));
        }
    }
    // Reached with no objects when every region lost its rings or its polygons came back empty.
    if (!anyArea)
        refuse(noArea);
    return objects;
}

} // namespace qm
