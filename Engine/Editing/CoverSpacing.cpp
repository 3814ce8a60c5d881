/*
 * Sets the cover spacing on a copy of an object, and separately proposes underlay changes for
 * satins whose width has moved into another band. underlaySuggestions compares the median widths
 * in an earlier and a current design and records the width and underlay it found.
 * applyUnderlaySuggestions checks those records against the design before changing it. Both steps
 * measure with medianWidthMM, so an unchanged satin still matches its suggestion.
 */
#include "Engine/Editing/CoverSpacing.h"

#include <algorithm>
#include <cmath>

#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

double distance(const FPoint& a, const FPoint& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// The point at fraction t of the rail's length (closing segment counted but not walked).
FPoint pointAt(const std::vector<FPoint>& points, double railLength, double t)
{
    // On a rail with points at 0, 4 and 10 along a line, t = 0.5 leaves 5 to walk; the first
    // segment uses 4, and the remaining 1 of 6 lands at 5.
    double remaining = t * railLength;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const double segment = distance(points[i], points[i + 1]);
        const bool last = i + 2 == points.size();
        if (segment >= remaining || last) {
            // The cap holds the result at the rail's last point when more length remains than the
            // last segment has.
            const double f = segment > 0 ? std::min(remaining / segment, 1.0) : 0.0;
            return FPoint{points[i].x + f * (points[i + 1].x - points[i].x),
                          points[i].y + f * (points[i + 1].y - points[i].y)};
        }
        remaining -= segment;
    }
    // Reached only with fewer than two points, and needs at least one; medianWidthMM rules out
    // both cases beforehand.
    return points.front();
}

} // namespace

std::optional<DesignObject> withCoverSpacing(const DesignObject& object, double s)
{
    if (object.base().toneSpacing.value_or(false))
        return std::nullopt;
    DesignObject out = object;
    if (auto* lettering = out.as<LetteringObject>()) {
        lettering->parameters.coverRowSpacingMM = s;
        return out;
    }
    if (auto* fill = out.as<FillObject>()) {
        // Fills with coverage or a cross-stitch cell size get no result, which tells the caller
        // that this spacing does not apply.
        if (fill->coverage || fill->parameters.crossStitchCellSizeMM)
            return std::nullopt;
        fill->parameters.spacing = s;
        return out;
    }
    if (auto* satin = out.as<SatinObject>()) {
        auto& p = satin->parameters;
        // The end density keeps its ratio to the main density: from 0.4 and 0.6, a new spacing of
        // 0.5 gives 0.75. This must come before p.density is overwritten, or the ratio would be
        // lost and the end value would stay as it was.
        if (p.endDensity)
            p.endDensity = s * *p.endDensity / p.density;
        p.density = s;
        return out;
    }
    return std::nullopt;
}

// The lower limit belongs to the medium band and the upper limit to the wide one. suggestion uses
// the same comparisons, so the two must change together.
SatinUnderlayGuide::Band SatinUnderlayGuide::band(double w)
{
    if (w < narrowBelowMM)
        return Band::narrow;
    if (w >= wideFromMM)
        return Band::wide;
    return Band::medium;
}

// Returns a complete replacement set, not an addition, and nothing when the present choice already
// suits the width. An object without underlay gets no proposal, and neither does a medium width.
std::optional<std::set<UnderlayKind>> SatinUnderlayGuide::suggestion(const std::set<UnderlayKind>& u, double w)
{
    if (u.empty())
        return std::nullopt;
    if (w < narrowBelowMM) {
        if (u == std::set<UnderlayKind>{UnderlayKind::centerRun})
            return std::nullopt;
        return std::set<UnderlayKind>{UnderlayKind::centerRun};
    }
    if (w >= wideFromMM) {
        // Either kind is enough for a wide column. A center run alone is replaced by edge run and
        // zigzag, so the center run goes.
        if (u.contains(UnderlayKind::zigzag) || u.contains(UnderlayKind::tatami))
            return std::nullopt;
        return std::set<UnderlayKind>{UnderlayKind::edgeRun, UnderlayKind::zigzag};
    }
    return std::nullopt;
}

std::string SatinUnderlayGuide::describe(const std::set<UnderlayKind>& kinds)
{
    std::string text;
    // "center run" is this rule's spelling; lettering advisories write "centre run".
    const std::pair<UnderlayKind, const char*> names[] = {{UnderlayKind::centerRun, "center run"},
                                                          {UnderlayKind::edgeRun, "edge run"},
                                                          {UnderlayKind::zigzag, "zigzag"},
                                                          {UnderlayKind::tatami, "tatami"}};
    // The table fixes the order of the names, whatever order the set uses.
    for (const auto& [kind, name] : names) {
        if (!kinds.contains(kind))
            continue;
        if (!text.empty())
            text += " + ";
        text += name;
    }
    return text.empty() ? "none" : text;
}

std::optional<double> medianWidthMM(const SatinObject& satin)
{
    const Polyline& left = satin.rails.left;
    const Polyline& right = satin.rails.right;
    if (left.points.size() < 2 || right.points.size() < 2)
        return std::nullopt;
    const double leftLength = left.length();
    const double rightLength = right.length();
    // Written as a negated comparison so that a length that is not a number is refused as well.
    if (!(leftLength > 0) || !(rightLength > 0))
        return std::nullopt;
    std::vector<FPoint> rightPoints = right.points;
    const FPoint& l0 = left.points.front();
    const FPoint& l1 = left.points.back();
    const FPoint& r0 = right.points.front();
    const FPoint& r1 = right.points.back();
    // The rails may run in opposite directions, and pairing them as they stand would measure
    // diagonals. With left from (0,0) to (0,10) and right from (4,10) to (4,0), the crossed ends
    // are 8 apart in total against about 21.5, so the copy is reversed.
    if (distance(r0, l1) + distance(r1, l0) < distance(r0, l0) + distance(r1, l1))
        std::reverse(rightPoints.begin(), rightPoints.end());
    std::vector<double> widths;
    widths.reserve(33);
    // Samples sit at equal fractions of each rail's own length. The 33 values leave 16 on either
    // side of index 16, so a few narrow samples at tapered ends hardly affect the result.
    for (int i = 0; i <= 32; ++i) {
        const double t = i / 32.0;
        widths.push_back(distance(pointAt(left.points, leftLength, t), pointAt(rightPoints, rightLength, t)));
    }
    std::sort(widths.begin(), widths.end());
    return widths[16];
}

std::string UnderlaySuggestion::message() const
{
    return name + " is now about " + formatFixed(widthAfterMM, 1) + " mm wide (was " + formatFixed(widthBeforeMM, 1) +
           " mm). A rule of thumb for that width is " + SatinUnderlayGuide::describe(suggested) +
           " underlay instead of " + SatinUnderlayGuide::describe(current) +
           "; it is not a machine limit, so sew a test.";
}

std::optional<std::string> UnderlaySuggestionError::errorDescription() const
{
    return name_ + " changed after the suggestion was made. Resize again to get a current suggestion.";
}

std::string UnderlaySuggestionError::caseText() const
{
    return caseWithPayload("stale", name_);
}

std::vector<UnderlaySuggestion> underlaySuggestions(const Design& design, const Design& earlier,
                                                    const std::set<Uuid>& ids)
{
    std::vector<UnderlaySuggestion> out;
    for (const auto& object : design.objects) {
        const auto* satin = object.as<SatinObject>();
        if (!satin || !ids.contains(object.id()))
            continue;
        auto position = earlier.indexOf(object.id());
        if (!position)
            continue;
        const auto* before = earlier.objects[*position].as<SatinObject>();
        if (!before)
            continue;
        auto w0 = medianWidthMM(*before);
        auto w1 = medianWidthMM(*satin);
        // A change of width inside one band gives no suggestion, however large it is.
        if (!w0 || !w1 || SatinUnderlayGuide::band(*w0) == SatinUnderlayGuide::band(*w1))
            continue;
        const auto& current = satin->parameters.underlay.kinds;
        auto suggested = SatinUnderlayGuide::suggestion(current, *w1);
        if (!suggested)
            continue;
        out.push_back(UnderlaySuggestion{object.id(), object.base().name, *w0, *w1, current, *suggested});
    }
    return out;
}

void applyUnderlaySuggestions(Design& design, const std::vector<UnderlaySuggestion>& suggestions)
{
    // Changes go to a copy that replaces the design only after the last suggestion passes, so a
    // failure halfway leaves the design as it was.
    Design working = design;
    for (const auto& suggestion : suggestions) {
        auto position = working.indexOf(suggestion.objectID);
        auto* satin = position ? working.objects[*position].as<SatinObject>() : nullptr;
        // A missing, locked or no longer satin object counts as stale, as does one whose underlay
        // was edited since. A second suggestion for the same object fails here too once the first
        // has changed its underlay.
        if (!satin || satin->base.locked || satin->parameters.underlay.kinds != suggestion.current)
            throw UnderlaySuggestionError::stale(suggestion.name);
        auto width = medianWidthMM(*satin);
        // The width is measured again because the satin may have been resized since; the small
        // tolerance allows for rounding only.
        if (!width || !(std::fabs(*width - suggestion.widthAfterMM) < 1e-6))
            throw UnderlaySuggestionError::stale(suggestion.name);
        satin->parameters.underlay.kinds = suggestion.suggested;
    }
    design = std::move(working);
}

} // namespace qm
