/*
 * Rebuilds one fill from parallel rows by giving each row a rectangle one spacing tall and uniting
 * the rectangles. The longest row sets a frame, and every row is measured in it as a span: an
 * across centre and an along extent. Spans at the same height form a line, the lines must lie on
 * an even grid, and the rectangles are snapped to that grid. The united shape, holes included, is
 * then turned back into design coordinates with the same origin and direction. A failed test at
 * any stage ends the attempt with nothing.
 */
#include "Engine/Recovery/RowBandDetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Model/FillObject.h"
#include "Engine/Recovery/RowFillDetectors.h"

namespace qm::recovery {

namespace {

// Limits the new rectangles per union call; the rings accumulated so far come on top. With 300
// rectangles the passes take 128, 128 and 44.
constexpr std::size_t unionBatch = 128;

// Flattens regions so that one batch's result can be the subject of the next. A ring no longer
// says whether it was a hole, so from here on only its direction and the winding rule can tell.
std::vector<Polyline> ringsOf(const std::vector<PolygonGeometry::Region>& regions)
{
    std::vector<Polyline> rings;
    for (const auto& region : regions) {
        rings.push_back(region.outline);
        rings.insert(rings.end(), region.holes.begin(), region.holes.end());
    }
    return rings;
}

// The union of the band rectangles, batch by batch, then once more by the even-odd rule.
std::optional<std::vector<PolygonGeometry::Region>> unite(const std::vector<Polyline>& rectangles)
{
    try {
        std::vector<Polyline> accumulated;
        for (std::size_t start = 0; start < rectangles.size(); start += unionBatch) {
            const std::size_t end = std::min(rectangles.size(), start + unionBatch);
            std::vector<Polyline> subject = accumulated;
            subject.insert(subject.end(), rectangles.begin() + static_cast<std::ptrdiff_t>(start),
                           rectangles.begin() + static_cast<std::ptrdiff_t>(end));
            accumulated = ringsOf(PolygonGeometry::execute(PolygonGeometry::Operation::union_, subject, {}, 0,
                                                           PolygonGeometry::Join::round,
                                                           PolygonGeometry::Winding::nonZero));
        }
        // Under the even-odd rule a hole ring inside an outline stays empty whichever way it runs.
        // This pass also turns the loose rings back into regions with their holes attached.
        return PolygonGeometry::execute(PolygonGeometry::Operation::union_, accumulated, {}, 0,
                                        PolygonGeometry::Join::round, PolygonGeometry::Winding::evenOdd);
    } catch (const Error&) {
        // A geometry error becomes an empty result, which the caller treats like any other failed
        // test.
        return std::nullopt;
    }
}

} // namespace

// Rows may come in any order and run either way, because they are sorted by across position before
// the grid test. Several rows may share one line, which is how gaps and holes in the fill are
// represented.
std::optional<Detection> detectConnectedRowBands(const std::vector<Stroke>& rows, const ObjectBase& base,
                                                 double acrossTolerance)
{
    if (rows.size() < 4 || rows.size() > 1024 ||
        std::any_of(rows.begin(), rows.end(), [](const Stroke& row) { return row.size() < 2; })) {
        return std::nullopt;
    }
    std::size_t reference = 0;
    double longest = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Length here is the straight distance between the row's ends, not the sewn path. The
        // strict comparison below keeps the first of several equally long rows.
        const double length = rows[i].front().distance(rows[i].back());
        if (length > longest) {
            longest = length;
            reference = i;
        }
    }
    // The negated comparison also rejects NaN, as do the similar tests below. It must come before
    // the divisions by this length.
    if (!(longest > 0.5)) {
        return std::nullopt;
    }
    const FPoint origin = rows[reference].front();
    const double ux = (rows[reference].back().x - origin.x) / longest;
    const double uy = (rows[reference].back().y - origin.y) / longest;

    std::vector<Span> spans;
    std::vector<double> steps;
    for (const Stroke& row : rows) {
        if (isCancelled()) {
            return std::nullopt;
        }
        reportWork(static_cast<std::int64_t>(row.size()));
        std::vector<double> across;
        std::vector<double> along;
        for (const FPoint& p : row) {
            // Dot and cross product with the unit direction. With origin (0, 0) and direction (0,
            // 1), the point (−2, 5) has along 5 and across 2.
            along.push_back(ux * (p.x - origin.x) + uy * (p.y - origin.y));
            across.push_back(ux * (p.y - origin.y) - uy * (p.x - origin.x));
        }
        const double centre = upperMedian(across);
        for (double c : across) {
            if (!(std::abs(c - centre) <= acrossTolerance)) {
                return std::nullopt;
            }
        }
        const std::vector<double> alongSteps = differences(along);
        const bool increasing = alongSteps.front() > 0;
        for (double step : alongSteps) {
            // A row must move strictly one way, so a repeated along position (step 0) fails in
            // both branches. The direction is chosen per row, so rows sewn back and forth pass.
            if (increasing ? !(step > 0) : !(step < 0)) {
                return std::nullopt;
            }
            steps.push_back(std::abs(step));
        }
        const auto [low, high] = std::minmax_element(along.begin(), along.end());
        if (!(*high - *low >= 0.5)) {
            return std::nullopt;
        }
        spans.push_back(Span{centre, *low, *high});
    }

    std::vector<std::vector<Span>> lines;
    for (const Span& span : sortedByCenter(spans)) {
        // The comparison is with the line's first span, not its latest, so a line cannot drift.
        // Centres 0, 0.08 and 0.15 give two lines: the third is only 0.07 from the second but 0.15
        // from the first.
        if (!lines.empty() && std::abs(span.center - lines.back().front().center) < 0.12) {
            lines.back().push_back(span);
        } else {
            lines.push_back({span});
        }
    }
    // Counted again because rows can share a line: four rows may make only two lines.
    if (lines.size() < 4) {
        return std::nullopt;
    }
    std::vector<double> heights;
    for (const auto& line : lines) {
        std::vector<double> centres;
        for (const Span& span : line) {
            centres.push_back(span.center);
        }
        heights.push_back(upperMedian(centres));
    }
    const double h0 = heights.front();
    // The average gap between the outer lines. Heights 0, 0.4, 0.81 and 1.2 give 1.2 / 3 = 0.4,
    // and the third line is then 0.01 off its ideal 0.8, within the tolerance of 0.1.
    const double spacing = (heights.back() - h0) / static_cast<double>(lines.size() - 1);
    if (!(spacing >= 0.2 && spacing <= 2.0)) {
        return std::nullopt;
    }
    const double lineTolerance = std::min(0.25 * spacing, 0.12);
    std::vector<Polyline> rectangles;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const double ideal = h0 + static_cast<double>(k) * spacing;
        if (!(std::abs(heights[k] - ideal) <= lineTolerance)) {
            return std::nullopt;
        }
        const std::vector<Span> ordered = sortedByLow(lines[k]);
        for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
            // Spans are sorted by their low end, so checking neighbours is enough. Spans on one
            // line need a real gap between them; touching or overlapping ones are refused.
            if (!(ordered[i].high < ordered[i + 1].low)) {
                return std::nullopt;
            }
        }
        for (const Span& span : ordered) {
            const double bottom = ideal - spacing / 2.0;
            const double top = ideal + spacing / 2.0;
            rectangles.push_back(Polyline{
                {{span.low, bottom}, {span.high, bottom}, {span.high, top}, {span.low, top}}, true});
        }
    }

    const auto regions = unite(rectangles);
    // The result is a single fill with one outline, so rows that fall into separate islands are
    // refused.
    if (!regions || regions->size() != 1) {
        return std::nullopt;
    }
    const PolygonGeometry::Region& region = regions->front();
    std::size_t pointCount = region.outline.points.size();
    for (const Polyline& hole : region.holes) {
        pointCount += hole.points.size();
    }
    if (pointCount > 2048) {
        return std::nullopt;
    }
    Polyline outline{framePoints(region.outline.points, origin, ux, uy), region.outline.closed};
    std::vector<Polyline> holes;
    for (const Polyline& hole : region.holes) {
        holes.push_back(Polyline{framePoints(hole.points, origin, ux, uy), true});
    }
    // The 80th percentile keeps a minority of short steps from pulling the length down: of ten
    // steps it takes the ninth smallest. The result is at least 0.2 mm.
    const double stitchLength = std::max(0.2, percentile(steps, 0.8));
    // Read before the holes are moved into the fill, since the reason text below still needs the
    // count.
    const std::size_t holeCount = holes.size();
    FillObject fill(base, std::move(outline), std::move(holes),
                    recoveredFillParameters(std::atan2(uy, ux) * 180.0 / std::numbers::pi, spacing, stitchLength));
    return Detection{DesignObject(std::move(fill)),
                     "Parallel stitch-row bands form a connected fill with " + formatInteger(static_cast<std::int64_t>(holeCount)) +
                         " holes. Concave boundaries and gaps are retained; edges are stepped approximations. "
                         "Regenerated path fidelity is checked; underlay and original stagger pattern are not "
                         "inferred.",
                     0.8};
}

} // namespace qm::recovery
