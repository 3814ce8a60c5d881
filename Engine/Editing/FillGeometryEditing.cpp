/*
 * Reworks fill areas with polygon operations and turns the resulting regions back into fill
 * objects. The editing calls first refuse unusable input, then gather outline and holes into one
 * list of rings, run the polygon engine under the even-odd rule and pass the regions to
 * fillObjects, which copies the source's settings onto each piece. The straight knife intersects
 * the fill with a rectangle on either side of the line, while the drawn knife subtracts a thin
 * slit along the stroke. The ring test then decides which pieces keep the source's entry and exit
 * points.
 */
#include "Engine/Editing/FillGeometryEditing.h"

#include <algorithm>
#include <cmath>

#include "Engine/Editing/CurveEditing.h"

namespace qm {

namespace {

using Failure = FillGeometryEditing::Failure;
using Op = PolygonGeometry::Operation;

[[noreturn]] void fail(Failure::Case c)
{
    throw Failure(c);
}

void checkUsable(const FillObject& fill)
{
    // Hidden and locked fills are refused alike, with the same case as a mismatched pair.
    if (!fill.base.visible || fill.base.locked)
        fail(Failure::Case::incompatibleObjects);
}

std::vector<Polyline> sourceRings(const FillObject& fill)
{
    return PolygonGeometry::rings(fill.outline, fill.holes);
}

bool hasPoint(const std::vector<Polyline>& rings)
{
    for (const auto& ring : rings)
        if (!ring.points.empty())
            return true;
    return false;
}

bool knifeCoordinate(double v)
{
    // The finite test rejects infinities and NaN, so the distance and projection arithmetic in the
    // knives starts from ordinary numbers.
    return std::isfinite(v) && std::fabs(v) <= FillGeometryEditing::maxKnifeCoordinateMM;
}

std::optional<FPoint> keptPoint(const std::optional<FPoint>& point, const PolygonGeometry::Region& region)
{
    if (!point)
        return std::nullopt;
    // Outline and holes are tested together, so a point inside a hole is lost unless it lies
    // within 0.01 of an edge.
    std::vector<Polyline> rings{region.outline};
    rings.insert(rings.end(), region.holes.begin(), region.holes.end());
    if (FillGeometryEditing::ringsContain(rings, point->x, point->y, 0.01))
        return point;
    return std::nullopt;
}

} // namespace

std::string FillGeometryEditing::Failure::caseText() const
{
    switch (case_) {
    case Case::incompatibleObjects: return "incompatibleObjects";
    case Case::emptyResult: return "emptyResult";
    case Case::tooManyComponents: return "tooManyComponents";
    case Case::invalidKnife: return "invalidKnife";
    case Case::noCut: return "noCut";
    }
    return "unknown";
}

std::vector<DesignObject> FillGeometryEditing::apply(PolygonGeometry::Operation operation, const FillObject& fill,
                                                     const std::optional<FillObject>& other, double offsetMM,
                                                     PolygonGeometry::Join join)
{
    checkUsable(fill);
    if (operation == Op::offset) {
        if (other)
            fail(Failure::Case::incompatibleObjects);
    } else {
        // The result inherits settings from the first fill alone, so both must agree in colour,
        // parameters, coverage and clip, or the second fill's settings would vanish silently. A
        // fill combined with itself is refused by id.
        if (!other || other->base.id == fill.base.id || !other->base.visible || other->base.locked ||
            other->base.colorIndex != fill.base.colorIndex || !(other->parameters == fill.parameters) ||
            !(other->coverage == fill.coverage) || !(other->base.sewingClip == fill.base.sewingClip))
            fail(Failure::Case::incompatibleObjects);
    }
    const auto subject = sourceRings(fill);
    const auto clip = other ? sourceRings(*other) : std::vector<Polyline>{};
    auto regions =
        PolygonGeometry::execute(operation, subject, clip, offsetMM, join, PolygonGeometry::Winding::evenOdd);
    return fillObjects(regions, fill, other);
}

std::vector<DesignObject> FillGeometryEditing::knife(const FillObject& fill, FPoint a, FPoint b)
{
    checkUsable(fill);
    for (double v : {a.x, a.y, b.x, b.y})
        if (!knifeCoordinate(v))
            fail(Failure::Case::invalidKnife);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    // Below this length the two points give no dependable direction, and the division by length
    // further down needs a divisor above zero.
    if (!(length >= minKnifeLengthMM))
        fail(Failure::Case::invalidKnife);
    const auto rings = sourceRings(fill);
    if (!hasPoint(rings))
        fail(Failure::Case::emptyResult);

    // u runs along the knife and n is u turned by a quarter, so every point of the fill can be
    // given as s along the line and t across it, measured from a.
    const FPoint u{(b.x - a.x) / length, (b.y - a.y) / length};
    const FPoint n{-u.y, u.x};
    double sMin = INFINITY, sMax = -INFINITY, tMax = 0;
    for (const auto& ring : rings)
        for (const auto& p : ring.points) {
            const double s = u.x * (p.x - a.x) + u.y * (p.y - a.y);
            const double t = n.x * (p.x - a.x) + n.y * (p.y - a.y);
            sMin = std::min(sMin, s);
            sMax = std::max(sMax, s);
            tMax = std::max(tMax, std::fabs(t));
        }
    // The extra 1 here and at both ends puts the rectangle's outer sides clear of the fill, so
    // only the knife line itself cuts. For a square from (0, 0) to (10, 10) and a knife from (5,
    // 2) to (5, 4), s runs from -2 to 8 and tMax is 5, which gives w = 6, p0 = (5, -1) and p1 =
    // (5, 11).
    const double w = 1 + tMax;
    const FPoint p0{a.x + (sMin - 1) * u.x, a.y + (sMin - 1) * u.y};
    const FPoint p1{a.x + (sMax + 1) * u.x, a.y + (sMax + 1) * u.y};
    std::vector<PolygonGeometry::Region> pieces;
    // Both rectangles share the side p0 to p1, so the halves meet on the line without a gap. In
    // the example, side -1 covers x from 5 to 11 and side 1 covers x from -1 to 5.
    for (double side : {-1.0, 1.0}) {
        Polyline rectangle{{p0, p1, FPoint{p1.x + side * w * n.x, p1.y + side * w * n.y},
                            FPoint{p0.x + side * w * n.x, p0.y + side * w * n.y}},
                           true};
        auto regions = PolygonGeometry::execute(Op::intersection, rings, {rectangle}, 0, PolygonGeometry::Join::round,
                                                PolygonGeometry::Winding::evenOdd);
        // An empty half means that the whole fill lies on the other side of the line.
        if (regions.empty())
            fail(Failure::Case::noCut);
        pieces.insert(pieces.end(), regions.begin(), regions.end());
    }
    return fillObjects(pieces, fill, std::nullopt);
}

std::vector<DesignObject> FillGeometryEditing::knife(const FillObject& fill, const Polyline& stroke)
{
    checkUsable(fill);
    if (stroke.closed || stroke.points.size() < 2 || stroke.points.size() > maxStrokePoints)
        fail(Failure::Case::invalidKnife);
    for (const auto& p : stroke.points)
        if (!knifeCoordinate(p.x) || !knifeCoordinate(p.y))
            fail(Failure::Case::invalidKnife);
    std::vector<FPoint> points;
    // Each point is compared with the last one kept, so a run of repeated points shrinks to one.
    // The lengthening below divides by the distance between neighbours, which must not be zero.
    for (const auto& p : stroke.points)
        if (points.empty() || std::hypot(p.x - points.back().x, p.y - points.back().y) > 1e-9)
            points.push_back(p);
    // The count is checked again because a stroke whose points all coincide passes the first check
    // but leaves a single point.
    if (points.size() < 2)
        fail(Failure::Case::invalidKnife);
    const auto rings = sourceRings(fill);
    if (!hasPoint(rings))
        fail(Failure::Case::emptyResult);

    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const auto& ring : rings)
        for (const auto& p : ring.points) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    // No two points of the fill are further apart than the diagonal of its bounds, so an end that
    // lies inside the bounds is carried out of them. Bounds of 30 by 40 have a diagonal of 50 and
    // give an extension of 51.
    const double extension = 1 + std::hypot(maxX - minX, maxY - minY);
    auto beyond = [&](const FPoint& end, const FPoint& before) {
        // The end moves on in the direction of its own last segment, so the lengthened part
        // continues the stroke without a bend.
        const double d = std::hypot(end.x - before.x, end.y - before.y);
        return FPoint{end.x + extension * (end.x - before.x) / d, end.y + extension * (end.y - before.y) / d};
    };
    Polyline slitPath;
    slitPath.points.push_back(beyond(points[0], points[1]));
    slitPath.points.insert(slitPath.points.end(), points.begin(), points.end());
    slitPath.points.push_back(beyond(points.back(), points[points.size() - 2]));

    std::vector<Polyline> slit;
    // A stroke that loops can enclose an area, so the holes of the slit's regions go in as rings
    // too; under the even-odd rule the enclosed part is then not cut away.
    for (const auto& region : PolygonGeometry::stroke(slitPath, 0.1, PolygonGeometry::Join::miter,
                                                      PolygonGeometry::Cap::butt)) {
        slit.push_back(region.outline);
        slit.insert(slit.end(), region.holes.begin(), region.holes.end());
    }
    auto regions = PolygonGeometry::execute(Op::difference, rings, slit, 0, PolygonGeometry::Join::round,
                                            PolygonGeometry::Winding::evenOdd);
    // A slit that leaves the fill in one piece, such as one that misses it, is reported as no cut
    // and its result is thrown away.
    if (regions.size() < 2)
        fail(Failure::Case::noCut);
    return fillObjects(regions, fill, std::nullopt);
}

bool FillGeometryEditing::ringsContain(const std::vector<Polyline>& rings, double x, double y, double toleranceMM)
{
    bool inside = false;
    for (const auto& ring : rings) {
        const auto& pts = ring.points;
        const std::size_t n = pts.size();
        for (std::size_t i = 0; i < n; ++i) {
            const FPoint& pi = pts[i];
            // The last point is joined to the first whatever the ring's closed flag says. An empty
            // ring never enters the loop, so n is not zero here.
            const FPoint& pj = pts[(i + 1) % n];
            const double ex = pj.x - pi.x, ey = pj.y - pi.y;
            const double lengthSquared = ex * ex + ey * ey;
            // This is the position along the edge of the point nearest to (x, y), held between its
            // ends; an edge of zero length is treated as its start point.
            double t = lengthSquared > 0 ? ((x - pi.x) * ex + (y - pi.y) * ey) / lengthSquared : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double dx = x - (pi.x + t * ex), dy = y - (pi.y + t * ey);
            if (std::sqrt(dx * dx + dy * dy) <= toleranceMM)
                return true;
            // Counts edges that cross the horizontal line through the point to its right. The
            // comparison includes one end of an edge and not the other, so a shared corner is not
            // counted twice, and a level edge is skipped before the division by its height. All
            // rings flip the same flag: a point in a hole typically flips it once for the outline
            // and once for the hole, and ends outside.
            if ((y < pi.y) != (y < pj.y) && x < pi.x + (y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y))
                inside = !inside;
        }
    }
    return inside;
}

std::vector<DesignObject> FillGeometryEditing::fillObjects(const std::vector<PolygonGeometry::Region>& regions,
                                                           const FillObject& source,
                                                           const std::optional<FillObject>& other)
{
    if (regions.empty())
        fail(Failure::Case::emptyResult);
    if (regions.size() > maxResultFills)
        fail(Failure::Case::tooManyComponents);
    // With a second fill, the pieces' provenance is derived from both sources, although their
    // settings come from the first.
    const Provenance provenance = other ? derivedProvenance({source.base.provenance, other->base.provenance})
                                        : derivedProvenance({source.base.provenance});
    std::vector<DesignObject> out;
    out.reserve(regions.size());
    for (std::size_t k = 0; k < regions.size(); ++k) {
        FillObject piece;
        piece.base = source.base;
        // The first piece stays the source object under its own id. For a source named Leaf, three
        // regions give Leaf, Leaf 2 and Leaf 3.
        if (k >= 1) {
            piece.base.id = Uuid::random();
            piece.base.name = source.base.name + " " + std::to_string(k + 1);
        }
        piece.base.provenance = provenance;
        piece.coverage = source.coverage;
        piece.outline = regions[k].outline;
        piece.holes = regions[k].holes;
        piece.parameters = source.parameters;
        // Each end point is tested against this piece alone, so a piece that does not contain the
        // source's point gets none.
        piece.parameters.entryPoint = keptPoint(source.parameters.entryPoint, regions[k]);
        piece.parameters.exitPoint = keptPoint(source.parameters.exitPoint, regions[k]);
        out.emplace_back(std::move(piece));
    }
    return out;
}

} // namespace qm
