/*
 * Applies an affine transform to a design object and measures the rectangle its geometry covers.
 * Both functions branch on the object's type and handle runs, satins and fills; other types pass
 * through the transform unchanged and have no bounds. A sewing clip takes part in both: it moves
 * with the geometry, and it cuts the measured rectangle down. Everything works on copies or const
 * references, so the object passed in keeps its state.
 */
#include "Engine/Lettering/LetteringGeometry.h"

#include <algorithm>
#include <cmath>

#include "Engine/Geometry/BezierPath.h"
#include "Engine/Foundation/ObjectTransformError.h"
#include "Engine/Model/DesignObject.h"

namespace qm {
namespace {

Polyline mapped(const Polyline& line, const AffineTransformMM& t)
{
    Polyline out;
    out.closed = line.closed;
    out.points.reserve(line.points.size());
    for (const auto& p : line.points)
        out.points.push_back(t.applying(p));
    return out;
}

std::optional<FPoint> mapped(const std::optional<FPoint>& point, const AffineTransformMM& t)
{
    if (!point)
        return std::nullopt;
    return t.applying(*point);
}

// Mapping the control points is enough, since an affine map of a cubic Bezier is the cubic of its
// mapped control points. Path and segment ids are kept, so references by id still match.
BezierPath mapped(const BezierPath& path, const AffineTransformMM& t)
{
    std::vector<CubicBezierSegment> segments;
    segments.reserve(path.segments().size());
    for (const auto& s : path.segments())
        segments.emplace_back(s.id(), t.applying(s.start()), t.applying(s.control1()), t.applying(s.control2()),
                              t.applying(s.end()));
    return BezierPath(path.id(), std::move(segments), path.closed());
}

// The first point seeds an absent rectangle, so an empty line leaves it absent and does not pull
// in the origin.
void extend(std::optional<FBounds>& bounds, const Polyline& line)
{
    for (const auto& p : line.points) {
        if (!bounds) {
            bounds = FBounds{p.x, p.y, p.x, p.y};
            continue;
        }
        bounds->minX = std::min(bounds->minX, p.x);
        bounds->minY = std::min(bounds->minY, p.y);
        bounds->maxX = std::max(bounds->maxX, p.x);
        bounds->maxY = std::max(bounds->maxY, p.y);
    }
}

} // namespace

// Only positions are mapped. The other parameters keep their values, so a transform that scales
// does not scale them.
DesignObject transformedObject(const DesignObject& object, const AffineTransformMM& t)
{
    DesignObject out = object;
    if (auto* run = out.as<RunObject>()) {
        run->path = mapped(run->path, t);
        // Path and curve must move together, because objectGeometryBounds measures the curve
        // whenever there is one.
        if (run->curve)
            run->curve = mapped(*run->curve, t);
    } else if (auto* satin = out.as<SatinObject>()) {
        satin->rails.left = mapped(satin->rails.left, t);
        satin->rails.right = mapped(satin->rails.right, t);
        satin->parameters.entryPoint = mapped(satin->parameters.entryPoint, t);
        satin->parameters.exitPoint = mapped(satin->parameters.exitPoint, t);
        if (satin->parameters.splitPaths)
            for (auto& path : *satin->parameters.splitPaths)
                path = mapped(path, t);
    } else if (auto* fill = out.as<FillObject>()) {
        fill->outline = mapped(fill->outline, t);
        for (auto& hole : fill->holes)
            hole = mapped(hole, t);
        fill->parameters.entryPoint = mapped(fill->parameters.entryPoint, t);
        fill->parameters.exitPoint = mapped(fill->parameters.exitPoint, t);
    } else {
        return out;
    }
    // The clip is mapped by the same transform; left behind, it would cut the moved geometry in
    // the wrong place.
    if (object.base().sewingClip) {
        out.modifyBase([&](ObjectBase& base) { base.sewingClip = base.sewingClip->transformed(t); });
    }
    return out;
}

// Measures rails, outlines and paths, not the stitches made from them.
std::optional<FBounds> objectGeometryBounds(const DesignObject& object)
{
    std::optional<FBounds> bounds;
    if (const auto* run = object.as<RunObject>()) {
        if (run->curve)
            extend(bounds, run->curve->flattened(0.01, 16, 100000));
        else
            extend(bounds, run->path);
    } else if (const auto* satin = object.as<SatinObject>()) {
        extend(bounds, satin->rails.left);
        extend(bounds, satin->rails.right);
    } else if (const auto* fill = object.as<FillObject>()) {
        extend(bounds, fill->outline);
        for (const auto& hole : fill->holes)
            extend(bounds, hole);
    }
    if (bounds && object.base().sewingClip) {
        // A clip without bounds leaves nothing of the object, so the result is absent and not the
        // unclipped rectangle.
        auto clip = object.base().sewingClip->bounds();
        if (!clip)
            return std::nullopt;
        // Geometry from x = 0 to 30 under a clip from 10 to 50 gives 10 to 30. Since two
        // rectangles are intersected, the result can be larger than the area really left inside a
        // clip of another shape.
        FBounds cut{std::max(bounds->minX, clip->minX), std::max(bounds->minY, clip->minY),
                    std::min(bounds->maxX, clip->maxX), std::min(bounds->maxY, clip->maxY)};
        // The comparison is strict, so rectangles that merely touch give one of zero width or
        // height, not an absent result.
        if (cut.minX > cut.maxX || cut.minY > cut.maxY)
            return std::nullopt;
        return cut;
    }
    return bounds;
}

} // namespace qm
