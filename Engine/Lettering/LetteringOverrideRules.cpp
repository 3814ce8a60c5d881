/*
 * Checks a lettering's per-letter stitch choices and converts glyph components to the chosen
 * style. validatedOverrides first ties the choices to the exact text and keys them by character
 * index; applyOverride then handles one component at a time, branching on its kind and the wanted
 * style. Conversions go through plain polylines: a satin becomes a closed band, a run becomes
 * offset rails or a stroked area, and the polygon union turns rings into regions with holes.
 * Refusals from both, including geometry failures, surface as GenerationError::invalidParameter
 * with one of the messages below.
 */
#include "Engine/Lettering/LetteringOverrideRules.h"

#include <cmath>
#include <set>

#include "Engine/Generation/GenerationError.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Model/DesignObject.h"

namespace qm {
namespace {

const char* const kChangedMessage = "Text changed or letter overrides repeat. Clear and reapply the letter choices.";
const char* const kItemMessage = "Choose a nonblank character and a stroke width from 0.1 to 100 mm.";
const char* const kSatinMessage = "Satin override needs open run paths or existing satin rails. Fill components need "
                                  "manual rail authoring after conversion to editable objects.";
const char* const kFillMessage = "This satin outline cannot form a bounded fill.";

// Walks the left rail forward and the right rail backward, so the ring goes round the column
// without crossing itself between the rails. Rails (0,0)–(10,0) and (0,2)–(10,2) give (0,0),
// (10,0), (10,2), (0,2).
Polyline satinBand(const SatinObject& satin)
{
    Polyline ring;
    ring.closed = true;
    ring.points = satin.rails.left.points;
    ring.points.insert(ring.points.end(), satin.rails.right.points.rbegin(), satin.rails.right.points.rend());
    return ring;
}

RunObject boundaryRun(const ObjectBase& base, Polyline ring)
{
    ring.closed = true;
    return RunObject(base, std::move(ring), RunParameters());
}

// One fill per region, all built from the component's own base. No region at all, or more than
// 128, is refused, so a caller never receives an empty list that would silently drop the letter.
std::vector<DesignObject> fillsOf(const ObjectBase& base, const std::vector<PolygonGeometry::Region>& regions)
{
    if (regions.empty() || regions.size() > 128)
        throw GenerationError::invalidParameter(kFillMessage);
    std::vector<DesignObject> out;
    for (const auto& region : regions)
        out.emplace_back(FillObject(base, region.outline, region.holes, FillParameters()));
    return out;
}

// Non-zero winding keeps an area filled where a ring overlaps itself in the same direction,
// instead of opening a hole there. The geometry failure is translated here so that callers see
// only generation errors.
std::vector<PolygonGeometry::Region> unitedRegions(const std::vector<Polyline>& rings)
{
    try {
        return PolygonGeometry::execute(PolygonGeometry::Operation::union_, rings, {}, 0, PolygonGeometry::Join::round,
                                        PolygonGeometry::Winding::nonZero);
    } catch (const PolygonGeometry::Failure&) {
        throw GenerationError::invalidParameter(kFillMessage);
    }
}

// Rails at ±width/2 beside an open polyline, offset along the mean normal of each vertex.
SatinObject satinAlong(const ObjectBase& base, const Polyline& path, double widthMM)
{
    const auto& pts = path.points;
    Polyline left, right;
    const double half = widthMM / 2;
    // End points take the normal of their single segment, inner points the sum of both neighbours'
    // unit normals, scaled back to length 1. For (0,0), (10,0), (10,10) at width 2, the corner
    // sums (0,1) and (-1,0), giving a left point near (9.29, 0.71) and a right point near (10.71,
    // -0.71).
    for (std::size_t i = 0; i < pts.size(); ++i) {
        double nx = 0, ny = 0;
        auto addNormal = [&](const FPoint& a, const FPoint& b) {
            const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            // Repeated points make a step of length zero, which has no direction and would divide
            // by zero.
            if (len > 0) {
                nx += -dy / len;
                ny += dx / len;
            }
        };
        if (i > 0)
            addNormal(pts[i - 1], pts[i]);
        if (i + 1 < pts.size())
            addNormal(pts[i], pts[i + 1]);
        const double len = std::hypot(nx, ny);
        if (len > 0) {
            nx /= len;
            ny /= len;
        }
        left.points.push_back({pts[i].x + nx * half, pts[i].y + ny * half});
        right.points.push_back({pts[i].x - nx * half, pts[i].y - ny * half});
    }
    return SatinObject(base, SatinRails(std::move(left), std::move(right)), SatinParameters());
}

} // namespace

std::map<std::int64_t, LetteringOverrides::Item> validatedOverrides(const LetteringOverrides& overrides,
                                                                    std::string_view text)
{
    // An index means something only for the text it was chosen in, so any edit to the text
    // invalidates the whole set.
    if (overrides.sourceText != text || overrides.items.size() > 512)
        throw GenerationError::invalidParameter(kChangedMessage);
    const auto characters = letteringCharacters(text);
    std::map<std::int64_t, LetteringOverrides::Item> out;
    for (const auto& item : overrides.items) {
        if (out.contains(item.characterIndex))
            throw GenerationError::invalidParameter(kChangedMessage);
        // The index bounds must be tested before the blank check, which reads the character at
        // that index. The finite test is separate because a NaN width would pass both range
        // comparisons.
        if (item.characterIndex < 0 || item.characterIndex >= std::int64_t(characters.size()) ||
            isBlankCharacter(characters[std::size_t(item.characterIndex)]) || !std::isfinite(item.widthMM) ||
            item.widthMM < 0.1 || item.widthMM > 100.0)
            throw GenerationError::invalidParameter(kItemMessage);
        out.emplace(item.characterIndex, item);
    }
    return out;
}

std::vector<DesignObject> applyOverride(LetteringOverrides::Style style, const DesignObject& component,
                                        double widthMM)
{
    using Style = LetteringOverrides::Style;
    const ObjectBase& base = component.base();
    if (const auto* run = component.as<RunObject>()) {
        // A curve takes precedence over the stored path. The flattened copy serves the satin and
        // fill cases only; a run kept as a run is returned untouched, curve included.
        Polyline path = run->curve ? run->curve->flattened(0.01, 16, 4096) : run->path;
        switch (style) {
        case Style::runOutline:
            return {component};
        case Style::satin:
            // Rails need a start and an end, so a closed path is refused, as is one with fewer
            // than two points.
            if (path.closed || path.points.size() < 2)
                throw GenerationError::invalidParameter(kSatinMessage);
            return {DesignObject(satinAlong(base, path, widthMM))};
        case Style::fill:
            // A closed path is filled across its interior and ignores widthMM; an open one
            // encloses nothing, so its stroke of that width is filled instead.
            if (path.closed && path.points.size() >= 3)
                return fillsOf(base, unitedRegions({path}));
            try {
                return fillsOf(base, PolygonGeometry::stroke(path, widthMM, PolygonGeometry::Join::round,
                                                             PolygonGeometry::Cap::round));
            } catch (const PolygonGeometry::Failure&) {
                throw GenerationError::invalidParameter(kFillMessage);
            }
        }
    }
    if (const auto* satin = component.as<SatinObject>()) {
        switch (style) {
        case Style::satin:
            return {component};
        case Style::runOutline: {
            std::vector<DesignObject> out;
            for (const auto& region : unitedRegions({satinBand(*satin)})) {
                out.emplace_back(boundaryRun(base, region.outline));
                for (const auto& hole : region.holes)
                    out.emplace_back(boundaryRun(base, hole));
            }
            // A band without area, such as one whose rails coincide, can unite to nothing. Its raw
            // ring is then sewn so the component does not vanish.
            if (out.empty())
                out.emplace_back(boundaryRun(base, satinBand(*satin)));
            return out;
        }
        case Style::fill:
            return fillsOf(base, unitedRegions({satinBand(*satin)}));
        }
    }
    if (const auto* fill = component.as<FillObject>()) {
        switch (style) {
        case Style::fill:
            return {component};
        case Style::satin:
            throw GenerationError::invalidParameter(kSatinMessage);
        case Style::runOutline: {
            std::vector<DesignObject> out;
            out.emplace_back(boundaryRun(base, fill->outline));
            // The outline sews first, then the holes in their stored order.
            for (const auto& hole : fill->holes)
                out.emplace_back(boundaryRun(base, hole));
            return out;
        }
        }
    }
    // Reached by components that are neither run, satin nor fill; they keep their form whatever
    // the style.
    return {component};
}

} // namespace qm
