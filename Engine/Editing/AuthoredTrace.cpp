/*
 * Turns placed anchors into a checked closed outline and builds an appliqué object around it. The
 * outline is made in a fixed order: range checks, optional mirroring into a full ring, a spacing
 * check, optional smoothing into flattened curves, then crossing and region checks. The last
 * checks run on the final points, because mirroring and smoothing can create contacts that the
 * anchors did not have.
 */
#include "Engine/Editing/AuthoredTrace.h"

#include <algorithm>
#include <cmath>

#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Geometry/BezierPath.h"
#include "Engine/Geometry/PolygonGeometry.h"

namespace qm {

namespace {

[[noreturn]] void refuse(const char* message)
{
    throw GenerationError::invalidParameter(message);
}

// Touching counts as meeting, because a zero product passes the sign test. The bounding boxes must
// be compared first: for two separate segments on one line all four cross products are zero, and
// the sign test alone would report a contact.
bool edgesMeet(const FPoint& a, const FPoint& b, const FPoint& c, const FPoint& d)
{
    if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
        std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y))
        return false;
    auto side = [](const FPoint& p, const FPoint& q, const FPoint& r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    return side(c, d, a) * side(c, d, b) <= 0 && side(a, b, c) * side(a, b, d) <= 0;
}

} // namespace

Polyline AuthoredTrace::outline(const std::vector<FPoint>& anchors, double smoothing, std::optional<double> mirrorAxisX)
{
    if (anchors.size() < 3 || anchors.size() > 128 || !std::isfinite(smoothing) || smoothing < 0 || smoothing > 1)
        refuse("Place 3–128 points and choose smoothing from 0 to 1.");
    validateStitchableGeometry(anchors);

    std::vector<FPoint> ring = anchors;
    if (mirrorAxisX) {
        const double a = *mirrorAxisX;
        if (!std::isfinite(a))
            refuse("Enter a finite symmetry axis.");
        // The end anchors are pulled onto the axis, where both halves share them, so they are not
        // mirrored below.
        ring.front().x = a;
        ring.back().x = a;
        // Both comparisons are strict, so a middle point lying on the axis is refused too.
        bool allRight = true, allLeft = true;
        for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
            allRight = allRight && ring[i].x > a;
            allLeft = allLeft && ring[i].x < a;
        }
        if (!allRight && !allLeft)
            refuse("Place the middle points on one side of the mirror axis.");
        // Going backwards continues the ring from the last anchor round to the first. Five anchors
        // give three mirrored points and a ring of eight; with the axis at 10, x = 12 becomes 8.
        for (std::size_t i = ring.size() - 2; i >= 1; --i)
            ring.push_back(FPoint{2 * a - ring[i].x, ring[i].y});
    }
    const std::size_t n = ring.size();
    // Checked after mirroring and including the closing edge, since moving the end anchors to the
    // axis can bring neighbours together.
    for (std::size_t i = 0; i < n; ++i) {
        const FPoint& p = ring[i];
        const FPoint& q = ring[(i + 1) % n];
        if (!(std::hypot(q.x - p.x, q.y - p.y) > 0.01))
            refuse("Adjacent trace points must be at least 0.01 mm apart.");
    }

    std::vector<FPoint> points = ring;
    if (smoothing > 0) {
        std::vector<CubicBezierSegment> segments;
        segments.reserve(n);
        auto at = [&](std::size_t i) { return ring[i % n]; };
        for (std::size_t i = 0; i < n; ++i) {
            const FPoint p = at(i), next = at(i + 1), previous = at(i + n - 1), after = at(i + 2);
            // The handles at a point follow the line between its two neighbours, and the segment
            // before it uses the same direction, so the curve passes through the anchor without a
            // kink. With neighbours at x = 0 and 12 and the point at 6, smoothing 1 puts c1.x at 8
            // and smoothing 0.5 puts it at 7.
            const FPoint c1{p.x + (next.x - previous.x) * smoothing / 6, p.y + (next.y - previous.y) * smoothing / 6};
            const FPoint c2{next.x - (after.x - p.x) * smoothing / 6, next.y - (after.y - p.y) * smoothing / 6};
            segments.emplace_back(Uuid::random(), p, c1, c2, next);
        }
        points = BezierPath(Uuid::random(), std::move(segments), true).flattened(0.01, 20, 2048).points;
        // A repeated closing point would make the first edge touch one that the loop below treats
        // as nonadjacent, and the outline would be refused.
        if (points.size() > 1 && points.back() == points.front())
            points.pop_back();
    }

    const std::size_t edges = points.size();
    for (std::size_t i = 0; i < edges; ++i)
        for (std::size_t j = i + 2; j < edges; ++j) {
            // The first and last edges share the ring's starting point, so their contact is
            // expected. Other neighbours are skipped by starting j at i + 2.
            if (i == 0 && j == edges - 1)
                continue;
            if (edgesMeet(points[i], points[i + 1], points[j], points[(j + 1) % edges]))
                refuse("Trace edges must not cross or touch nonadjacent edges. Reduce smoothing or reposition points.");
        }
    // The union serves only as a test for a single region without holes; the points returned are
    // the ones built above.
    auto regions = PolygonGeometry::execute(PolygonGeometry::Operation::union_, {Polyline{points, true}}, {}, 0,
                                            PolygonGeometry::Join::round, PolygonGeometry::Winding::evenOdd);
    if (regions.size() != 1 || !regions.front().holes.empty())
        refuse("Trace a single closed region without crossings or holes.");
    return Polyline{std::move(points), true};
}

AppliqueObject AuthoredTrace::applique(const std::vector<FPoint>& anchors, double smoothing,
                                       std::optional<double> mirrorAxisX, double fabricMarginMM,
                                       std::int64_t colorIndex)
{
    AppliqueParameters parameters;
    parameters.runLengthMM = 2.5;
    parameters.tackdownInsetMM = 0.5;
    parameters.coverWidthMM = 3.0;
    parameters.coverSpacingMM = 0.4;
    parameters.maximumCoverStitchMM = 10.0;
    parameters.fabricMarginMM = fabricMarginMM;
    parameters.cutterKerfMM = 0;
    parameters.validate();

    AppliqueObject object;
    object.base = ObjectBase(Uuid::random(), "Traced Appliqué", colorIndex, Provenance::authored, true, false);
    std::string detail = "Closed outline interpolated only from user-placed points at 0.01 mm flattening tolerance. "
                         "Background stitches/artwork supply no geometry.";
    if (mirrorAxisX)
        detail += " Symmetry reflects the authored half across the chosen vertical axis.";
    object.base.decisionTrail = std::vector<DigitizingDecision>{DigitizingDecision("User-authored trace", detail)};
    object.outline = outline(anchors, smoothing, mirrorAxisX);
    object.parameters = parameters;
    return object;
}

} // namespace qm
