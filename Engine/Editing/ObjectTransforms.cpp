/*
 * Carries design objects through affine maps in millimetres and measures the extent of objects and
 * selections. For edits, transformedObjects checks the map and the ids, transformed moves the
 * geometry and the sewing clip, and transformObjects or transformCommands turns the results into
 * an in-place change or a list of commands. For measuring, selectionBounds joins what
 * geometryBounds gives, which is the extent from computeGeometryBounds cut to the clip. Lettering
 * is measured through an installed layout function or, without one, from generated stitches. That
 * function is the state shared between calls, and a mutex guards it.
 */
#include "Engine/Editing/ObjectTransforms.h"

#include <cmath>
#include <mutex>
#include <numbers>
#include <variant>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Overloaded.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Model/SewingClip.h"
#include "Engine/Foundation/ObjectTransformError.h"

namespace qm {

namespace {

[[noreturn]] void invalid()
{
    throw ObjectTransformError(ObjectTransformError::Case::invalidTransform);
}

Polyline mapped(const Polyline& line, const AffineTransformMM& t)
{
    Polyline out;
    out.closed = line.closed;
    out.points.reserve(line.points.size());
    for (const auto& point : line.points)
        out.points.push_back(t.applying(point));
    return out;
}

std::vector<Polyline> mapped(const std::vector<Polyline>& lines, const AffineTransformMM& t)
{
    std::vector<Polyline> out;
    out.reserve(lines.size());
    for (const auto& line : lines)
        out.push_back(mapped(line, t));
    return out;
}

std::optional<FPoint> mapped(const std::optional<FPoint>& point, const AffineTransformMM& t)
{
    if (!point)
        return std::nullopt;
    return t.applying(*point);
}

BezierPath mapped(const BezierPath& curve, const AffineTransformMM& t)
{
    std::vector<CubicBezierSegment> segments;
    segments.reserve(curve.segments().size());
    for (const auto& s : curve.segments())
        segments.emplace_back(s.id(), t.applying(s.start()), t.applying(s.control1()), t.applying(s.control2()),
                              t.applying(s.end()));
    return BezierPath(curve.id(), std::move(segments), curve.closed());
}

// Rounds halves away from zero, so 0.25 mm becomes 3 tenths and −0.25 mm becomes −3. The cast is
// defined only while the rounded value fits in 32 bits.
std::int32_t toTenths(double mm)
{
    // applying() keeps |10·v| below the 32-bit limit.
    return static_cast<std::int32_t>(std::round(mm * 10.0));
}

// The records are mapped into a list and the block's statistics built in one pass over it,
// which costs a fraction of appending them one by one (a scale drag maps large imported
// blocks on every pointer move).
StitchBlock mapped(const StitchBlock& block, const AffineTransformMM& t)
{
    std::vector<Stitch> records;
    records.reserve(block.stitches().size());
    for (const auto& stitch : block.stitches()) {
        // Records hold whole tenths of a millimetre while the map works in millimetres, hence the
        // division here and the multiplication in toTenths. Rounding happens on every pass, so a
        // chain of small transforms can drift from one combined transform.
        FPoint point = t.applying(FPoint{stitch.point.x / 10.0, stitch.point.y / 10.0});
        // Copying the whole record first keeps its kind and whatever else it holds; only the point
        // is replaced.
        Stitch moved = stitch;
        moved.point = Point{toTenths(point.x), toTenths(point.y)};
        records.push_back(moved);
    }
    return StitchBlock(block.colorIndex, std::move(records));
}

// Extent of a list of points, kept as it grows.
struct Extent {
    std::optional<FBounds> bounds;

    void add(const FPoint& p)
    {
        // The first point becomes a box of zero size. Starting from a zero box instead would pull
        // the origin into every extent.
        if (!bounds) {
            bounds = FBounds{p.x, p.y, p.x, p.y};
            return;
        }
        bounds->minX = std::min(bounds->minX, p.x);
        bounds->minY = std::min(bounds->minY, p.y);
        bounds->maxX = std::max(bounds->maxX, p.x);
        bounds->maxY = std::max(bounds->maxY, p.y);
    }
    void add(const Polyline& line)
    {
        for (const auto& p : line.points)
            add(p);
    }
    void add(const std::vector<Polyline>& lines)
    {
        for (const auto& line : lines)
            add(line);
    }
    void add(const FBounds& b)
    {
        // Two opposite corners are enough to grow an axis-aligned box to cover another one.
        add(FPoint{b.minX, b.minY});
        add(FPoint{b.maxX, b.maxY});
    }
};

// Fallback measure used while no layout is installed: it generates the stitches and converts their
// bounds from tenths to millimetres, so a minX of 125 becomes 12.5.
std::optional<FBounds> measureFromGenerator(const LetteringObject& lettering)
{
    try {
        StitchBlock block = generateLetteringStitches(lettering, GenerationContext::defaultContext());
        // A block with neither stitches nor jumps has no extent to report, so its bounds are not
        // read.
        if (block.stitchCount() + block.jumpCount() == 0)
            return std::nullopt;
        const Bounds& b = block.bounds();
        return FBounds{b.minX / 10.0, b.minY / 10.0, b.maxX / 10.0, b.maxY / 10.0};
    } catch (const CancellationError&) {
        // Cancellation must reach the caller. Caught by the handler below, it would pass for
        // lettering that has no extent.
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::mutex layoutMutex;
// The function-local static is built on first use, so installing a layout does not depend on the
// initialisation order of other globals. Access it only with layoutMutex held.
LetteringLayoutObjects& installedLayout()
{
    static LetteringLayoutObjects layout;
    return layout;
}

// Hands out a copy, so the layout runs after the lock is released. The mutex is not recursive: a
// layout that itself measured lettering would deadlock if it were called under the lock.
LetteringLayoutObjects currentLayout()
{
    std::lock_guard lock(layoutMutex);
    return installedLayout();
}

// The union of the laid-out objects' bounds as sewn (covered travel off); nothing when the
// layout fails or nothing has bounds.
std::optional<FBounds> measureLettering(const LetteringObject& lettering)
{
    LetteringLayoutObjects layout = currentLayout();
    if (!layout)
        return measureFromGenerator(lettering);
    std::vector<DesignObject> objects;
    try {
        objects = layout(lettering, false);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    Extent extent;
    // geometryBounds rather than computeGeometryBounds, so a laid-out object with its own sewing
    // clip counts only with the part inside that clip.
    for (const auto& object : objects)
        if (auto b = geometryBounds(object))
            extent.add(*b);
    return extent.bounds;
}

} // namespace

AffineTransformMM transformAround(FPoint centre, FPoint translation, double rotationDegrees, double scaleX,
                                  double scaleY, double skewXDegrees, double skewYDegrees)
{
    const double radians = std::numbers::pi / 180.0;
    const double cosT = std::cos(rotationDegrees * radians);
    const double sinT = std::sin(rotationDegrees * radians);
    const double tX = std::tan(skewXDegrees * radians);
    const double tY = std::tan(skewYDegrees * radians);
    AffineTransformMM t;
    // The linear part is rotation times skew times scale, multiplied out. With a 90° turn, scale
    // (2, 1) and no skew it is a = 0, b = 2, c = −1, d = 0, up to rounding.
    t.a = scaleX * (cosT - sinT * tY);
    t.b = scaleX * (sinT + cosT * tY);
    t.c = scaleY * (cosT * tX - sinT);
    t.d = scaleY * (cosT + sinT * tX);
    // The offset is chosen so that the centre lands on centre + translation. In the example above
    // with centre (10, 0) and no translation it is (10, −20), so the centre stays put and (11, 0)
    // goes to (10, 2).
    t.tx = centre.x + translation.x - (t.a * centre.x + t.c * centre.y);
    t.ty = centre.y + translation.y - (t.b * centre.x + t.d * centre.y);
    return t;
}

void checkInvertible(const AffineTransformMM& t)
{
    for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty})
        if (!std::isfinite(v))
            invalid();
    // The comparison is negated so that a determinant that is not a number, as from infinity minus
    // infinity when the products overflow, is refused too.
    if (!(std::fabs(t.a * t.d - t.b * t.c) > 1e-10))
        invalid();
}

// Maps the unit vector of the angle and reads the direction back, so skew, uneven scale and
// mirrors count as well as rotation. Doubling x takes 45° to about 26.565°, and mirroring x takes
// 30° to 150°. The offset plays no part, because a direction has no position.
double mappingAngle(const AffineTransformMM& t, double angleDegrees)
{
    const double phi = angleDegrees * std::numbers::pi / 180.0;
    const double x = t.a * std::cos(phi) + t.c * std::sin(phi);
    const double y = t.b * std::cos(phi) + t.d * std::sin(phi);
    double degrees = std::atan2(y, x) * 180.0 / std::numbers::pi;
    // Removes trigonometric noise, so that a right angle stays a round number. It has to come
    // before the range check, since rounding can itself produce −180.
    degrees = std::round(degrees * 1e9) / 1e9;
    // atan2 gives −180 for a direction just below the negative x axis after rounding.
    if (degrees <= -180.0)
        degrees += 360.0;
    return degrees;
}

// Matrix product with e applied first and t second. The order matters: a scale by 2 after a move
// by 3 gives an offset of 6, a move by 3 after a scale by 2 gives 3.
AffineTransformMM composing(const AffineTransformMM& t, const AffineTransformMM& e)
{
    AffineTransformMM out;
    out.a = t.a * e.a + t.c * e.b;
    out.b = t.b * e.a + t.d * e.b;
    out.c = t.a * e.c + t.c * e.d;
    out.d = t.b * e.c + t.d * e.d;
    out.tx = t.a * e.tx + t.c * e.ty + t.tx;
    out.ty = t.b * e.tx + t.d * e.ty + t.ty;
    return out;
}

PhotoCoverageField transformedCoverage(const PhotoCoverageField& field, const AffineTransformMM& transform)
{
    checkInvertible(transform);
    PhotoCoverageField out = field;
    // The field's own data is left as it is; only the map that places it changes, so repeated
    // transforms do not resample it.
    out.transform = composing(transform, field.transform);
    return out;
}

std::optional<AffineTransformMM> invertedTransform(const AffineTransformMM& t)
{
    try {
        checkInvertible(t);
    } catch (const ObjectTransformError&) {
        return std::nullopt;
    }
    // Skips the division and products of the general case, so the offsets are negated without
    // rounding error.
    if (t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1)
        return AffineTransformMM{1, 0, 0, 1, -t.tx, -t.ty};
    const double det = t.a * t.d - t.b * t.c;
    AffineTransformMM out;
    out.a = t.d / det;
    out.b = -t.b / det;
    out.c = -t.c / det;
    out.d = t.a / det;
    // The inverse offset undoes the original one after the inverse linear part. For a = 2, d = 4
    // and offset (6, 8) the determinant is 8, the linear part becomes 0.5 and 0.25, and the offset
    // (−3, −2).
    out.tx = -(out.a * t.tx + out.c * t.ty);
    out.ty = -(out.b * t.tx + out.d * t.ty);
    // A map that passes the check can still overflow here, as with a huge offset divided by a
    // small determinant.
    for (double v : {out.a, out.b, out.c, out.d, out.tx, out.ty})
        if (!std::isfinite(v))
            return std::nullopt;
    return out;
}

StitchBlock transformedBlock(const StitchBlock& block, const AffineTransformMM& transform)
{
    return mapped(block, transform);
}

DesignObject transformingGeometry(const DesignObject& object, const AffineTransformMM& t)
{
    // The lock is tested before the map, so a locked object reports lockedObject even when the
    // transform is invalid too.
    if (object.base().locked)
        throw ObjectTransformError(ObjectTransformError::Case::lockedObject);
    checkInvertible(t);
    // The work is done on a copy, so a failure halfway through the visit leaves the caller's
    // object untouched.
    DesignObject out = object;
    out.modifyPayload([&](DesignObject::Payload& payload) {
        std::visit(Overloaded{
                       [&](RunObject& run) {
                           // A run with a curve is moved through the curve, otherwise through its
                           // path. computeGeometryBounds makes the same choice, so what is moved
                           // is also what is measured.
                           if (run.curve)
                               run.curve = mapped(*run.curve, t);
                           else
                               run.path = mapped(run.path, t);
                       },
                       [&](SatinObject& satin) {
                           satin.rails.left = mapped(satin.rails.left, t);
                           satin.rails.right = mapped(satin.rails.right, t);
                           // Entry and exit points and split lines are positions on the design, so
                           // they must move with the rails, although they sit among the
                           // parameters. An unset point stays unset.
                           satin.parameters.entryPoint = mapped(satin.parameters.entryPoint, t);
                           satin.parameters.exitPoint = mapped(satin.parameters.exitPoint, t);
                           if (satin.parameters.splitPaths)
                               satin.parameters.splitPaths = mapped(*satin.parameters.splitPaths, t);
                       },
                       [&](FillObject& fill) {
                           fill.outline = mapped(fill.outline, t);
                           fill.holes = mapped(fill.holes, t);
                           fill.parameters.entryPoint = mapped(fill.parameters.entryPoint, t);
                           fill.parameters.exitPoint = mapped(fill.parameters.exitPoint, t);
                           // The angle is relative to the design's axes, not to the outline. Left
                           // alone, the rows would keep their old direction when the shape is
                           // turned.
                           fill.parameters.angle = mappingAngle(t, fill.parameters.angle);
                           if (fill.coverage)
                               fill.coverage = transformedCoverage(*fill.coverage, t);
                       },
                       [&](MotifObject& motif) {
                           motif.path = mapped(motif.path, t);
                           if (motif.area) {
                               motif.area->holes = mapped(motif.area->holes, t);
                               motif.area->angleDegrees = mappingAngle(t, motif.area->angleDegrees);
                           }
                       },
                       [&](FootprintObject& footprint) {
                           footprint.contours = mapped(footprint.contours, t);
                           footprint.fill.angle = mappingAngle(t, footprint.fill.angle);
                       },
                       [&](AppliqueObject& applique) {
                           applique.outline = mapped(applique.outline, t);
                           applique.holes = mapped(applique.holes, t);
                       },
                       [&](LetteringObject& lettering) {
                           // Lettering keeps its map instead of moved points. The new map goes
                           // outside the existing one, and a missing one counts as the default
                           // transform.
                           AffineTransformMM combined = composing(t, lettering.transform.value_or(AffineTransformMM{}));
                           // Two maps that each pass can fail together: determinants of 1e-6 and
                           // 1e-6 multiply to 1e-12, below the limit.
                           checkInvertible(combined);
                           lettering.transform = combined;
                       },
                       [&](ImportedStitchObject& imported) { imported.block = mapped(imported.block, t); },
                   },
                   payload);
    });
    return out;
}

DesignObject transformed(const DesignObject& object, const AffineTransformMM& transform)
{
    DesignObject out = transformingGeometry(object, transform);
    // The clip is read from the source object and mapped once. The geometry step leaves the base
    // alone, so without this the clip would stay behind while the shape moves.
    if (const auto& clip = object.base().sewingClip) {
        ObjectBase base = object.base();
        base.sewingClip = clip->transformed(transform);
        out.setBase(std::move(base));
    }
    return out;
}

std::optional<FBounds> computeGeometryBounds(const DesignObject& object)
{
    Extent extent;
    std::visit(Overloaded{
                   [&](const RunObject& run) {
                       // A cubic segment lies within the hull of its four points, so this box
                       // contains the curve but may be larger than it.
                       if (run.curve) {
                           for (const auto& s : run.curve->segments()) {
                               extent.add(s.start());
                               extent.add(s.control1());
                               extent.add(s.control2());
                               extent.add(s.end());
                           }
                       } else {
                           extent.add(run.path);
                       }
                   },
                   [&](const SatinObject& satin) {
                       // Only the rails count; entry and exit points and split lines do not widen
                       // the extent.
                       extent.add(satin.rails.left);
                       extent.add(satin.rails.right);
                   },
                   [&](const FillObject& fill) {
                       extent.add(fill.outline);
                       extent.add(fill.holes);
                   },
                   [&](const MotifObject& motif) {
                       extent.add(motif.path);
                       if (motif.area)
                           extent.add(motif.area->holes);
                   },
                   [&](const FootprintObject& footprint) { extent.add(footprint.contours); },
                   [&](const AppliqueObject& applique) {
                       extent.add(applique.outline);
                       extent.add(applique.holes);
                   },
                   [&](const LetteringObject& lettering) {
                       if (auto b = measureLettering(lettering))
                           extent.add(*b);
                   },
                   [&](const ImportedStitchObject& imported) {
                       // Records of other kinds are left out, so their points cannot stretch the
                       // extent.
                       for (const auto& stitch : imported.block.stitches())
                           if (stitch.kind == Stitch::Kind::stitch || stitch.kind == Stitch::Kind::jump)
                               extent.add(FPoint{stitch.point.x / 10.0, stitch.point.y / 10.0});
                   },
               },
               object.payload());
    return extent.bounds;
}

std::optional<FBounds> geometryBounds(const DesignObject& object)
{
    auto own = computeGeometryBounds(object);
    const auto& clip = object.base().sewingClip;
    if (!own || !clip)
        return own;
    auto clipBounds = clip->bounds();
    // A clip without bounds leaves nothing visible to measure, unlike a missing clip, which leaves
    // the extent uncut.
    if (!clipBounds)
        return std::nullopt;
    // The overlap takes the larger minimum and the smaller maximum: an object from 0 to 10 under a
    // clip from 6 to 20 keeps 6 to 10. Boxes that only touch give a box of zero width, which still
    // counts as bounds.
    FBounds cut{std::max(own->minX, clipBounds->minX), std::max(own->minY, clipBounds->minY),
                std::min(own->maxX, clipBounds->maxX), std::min(own->maxY, clipBounds->maxY)};
    // Written so that a value that is not a number also gives no bounds.
    if (!(cut.maxX >= cut.minX) || !(cut.maxY >= cut.minY))
        return std::nullopt;
    return cut;
}

std::optional<FBounds> selectionBounds(const Design& design, const std::set<Uuid>& ids)
{
    Extent extent;
    for (const auto& object : design.objects)
        if (ids.contains(object.id()))
            if (auto b = geometryBounds(object))
                extent.add(*b);
    return extent.bounds;
}

std::vector<std::pair<std::size_t, DesignObject>> transformedObjects(const Design& design, const std::set<Uuid>& ids,
                                                                     const AffineTransformMM& transform)
{
    checkInvertible(transform);
    // Unknown ids are refused before any object is transformed, so this error comes ahead of a
    // locked object's.
    for (const auto& id : ids)
        if (!design.indexOf(id))
            throw Design::Error::unknownObject(id);
    std::vector<std::pair<std::size_t, DesignObject>> results;
    // The first object with each id, as every lookup by id finds it.
    std::set<Uuid> seen;
    for (std::size_t i = 0; i < design.objects.size(); ++i) {
        const auto& object = design.objects[i];
        // The id is put into seen only after it is found in the selection, and insert reports
        // whether it was new. A later object with the same id is therefore skipped.
        if (ids.contains(object.id()) && seen.insert(object.id()).second)
            results.emplace_back(i, transformed(object, transform));
    }
    return results;
}

void transformObjects(Design& design, const std::set<Uuid>& ids, const AffineTransformMM& transform)
{
    // The whole result list is complete before the first assignment, so a failure on a later
    // object leaves the design as it was. The positions stay valid because nothing is inserted or
    // removed.
    for (auto& [position, object] : transformedObjects(design, ids, transform))
        design.objects[position] = std::move(object);
}

std::vector<DesignCommand> transformCommands(const Design& design, const std::set<Uuid>& ids,
                                             const AffineTransformMM& transform)
{
    std::vector<DesignCommand> commands;
    // Compares results instead of looking for an identity map, since rounding can also cancel a
    // change: a stitch at 120 tenths moved by 0.04 mm rounds back to 120.
    for (const auto& [position, object] : transformedObjects(design, ids, transform))
        if (!(object == design.objects[position]))
            commands.emplace_back(DesignCommand::TransformObject{object.id(), transform});
    return commands;
}

std::vector<DesignCommand> transformReplacements(const Design& committed, const std::vector<DesignObject>& changed,
                                                 const std::optional<AffineTransformMM>& transform)
{
    std::vector<DesignCommand> commands;
    for (const auto& object : changed) {
        const auto index = committed.indexOf(object.id());
        if (index && committed.objects[*index] == object)
            continue;
        bool isTransform = false;
        // Runs the transform again on the committed object and demands exact equality. An object
        // that was also changed in another way therefore becomes a replacement, and so does one
        // whose id is not in the committed design.
        if (index && transform) {
            try {
                isTransform = transformed(committed.objects[*index], *transform) == object;
            } catch (const ObjectTransformError&) {
                // A locked object or an unusable map only rules out the short command; the object
                // is still recorded, as a replacement.
                isTransform = false;
            }
        }
        if (isTransform)
            commands.emplace_back(DesignCommand::TransformObject{object.id(), *transform});
        else
            commands.emplace_back(DesignCommand::ReplaceObject{object.id(), object});
    }
    return commands;
}

// Swaps the function under the lock. A call already running keeps the copy it took and finishes
// with the old layout.
void setLetteringLayoutObjects(LetteringLayoutObjects layout)
{
    std::lock_guard lock(layoutMutex);
    installedLayout() = std::move(layout);
}

std::vector<DesignObject> layOutLettering(const LetteringObject& lettering, bool coveredTravel)
{
    LetteringLayoutObjects layout = currentLayout();
    // Unlike measureLettering, there is no fallback here: generated stitches cannot stand in for
    // the objects the caller needs.
    if (!layout)
        throw GenerationError::notImplemented(DesignObjectKind::lettering);
    return layout(lettering, coveredTravel);
}

} // namespace qm
