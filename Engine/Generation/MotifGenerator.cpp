/*
 * Repeats a small motif either along a path or over the cells of an area, and returns the result
 * as one block in the object's colour. The path entry checks the parameters, resolves the motif
 * and hands over to the area code when the object has an area. Along a path, each motif is centred
 * on an arc length and turned to the segment there. In an area, the rings are turned into a frame
 * where the grid is upright, whole cells are accepted or rejected, and the accepted motifs are
 * turned back. Limits are tested before the loops that they bound.
 */
#include "Engine/Generation/MotifGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>

#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Model/MotifObject.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

namespace {

// Stitch length that divides the motif lines.
constexpr double kMotifStitchMM = 2.5;
// Grid limits of an area, tested before any cell.
constexpr double kMaximumAreaCells = 100000;
// Compared with cells times the points of all rings, as a cell may be tested against every ring
// edge.
constexpr double kMaximumCellRingTests = 10000000;
constexpr double kMaximumAreaMotifPoints = 2000000;
// Tolerance of the cell tests, in mm.
constexpr double kCellEpsilon = 1e-8;

[[noreturn]] void fail(std::string message)
{
    throw GenerationError::invalidParameter(std::move(message));
}

void checkSizeAndSpacing(const MotifParameters& parameters)
{
    // Size must be positive and spacing may be zero, so the pitch size + spacing used as a divisor
    // is never zero. The sum is tested too, because two finite values can add up to infinity.
    const double size = parameters.motifSizeMM;
    const double spacing = parameters.spacingMM;
    if (!std::isfinite(size) || !(size > 0) || !std::isfinite(spacing) || !(spacing >= 0) ||
        !std::isfinite(size + spacing))
        fail("Motif size/spacing");
}

// The points of the motif the object names: its custom motif (validated) or the built-in
// with exactly that id.
const std::vector<FPoint>& resolveMotif(const MotifObject& object)
{
    // A custom motif wins and the id is then not looked at. The returned reference points into the
    // object or into the static built-in list, so the object must outlive its use.
    if (object.customMotif) {
        object.customMotif->validate();
        return object.customMotif->points;
    }
    for (const auto& motif : MotifLibrary::builtIns())
        if (motif.id == object.motifID)
            return motif.points;
    fail("Unknown motif: " + object.motifID);
}

Point machinePoint(const FPoint& p)
{
    // Only guarded points reach here, so the conversion cannot fail.
    return p.quantized();
}

// --- Area cell tests (in the turned grid frame) ---

struct Ring {
    // The last point joins the first implicitly; the tests wrap round with (i + 1) % count.
    std::vector<FPoint> points;
};

bool onBoundary(const Ring& ring, const FPoint& q)
{
    const auto& pts = ring.points;
    const std::size_t count = pts.size();
    for (std::size_t i = 0; i < count; ++i) {
        const FPoint& s = pts[i];
        const FPoint& u = pts[(i + 1) % count];
        // The cross product is zero when q lies on the infinite line through s and u. The box test
        // below then limits the match to the edge itself; for a zero-length edge the box alone
        // decides.
        const double cross = (q.x - s.x) * (u.y - s.y) - (q.y - s.y) * (u.x - s.x);
        if (std::fabs(cross) > kCellEpsilon)
            continue;
        if (q.x >= std::min(s.x, u.x) - kCellEpsilon && q.x <= std::max(s.x, u.x) + kCellEpsilon &&
            q.y >= std::min(s.y, u.y) - kCellEpsilon && q.y <= std::max(s.y, u.y) + kCellEpsilon)
            return true;
    }
    return false;
}

bool strictlyInside(const Ring& ring, const FPoint& q)
{
    const auto& pts = ring.points;
    const std::size_t count = pts.size();
    bool inside = false;
    for (std::size_t i = 0; i < count; ++i) {
        const FPoint& s = pts[i];
        const FPoint& u = pts[(i + 1) % count];
        // Counts an edge only when its ends lie on different sides of q's height. A vertex shared
        // by a rising pair of edges is thus counted once, and horizontal edges are skipped, which
        // keeps the division below away from zero.
        if ((q.y < s.y) == (q.y < u.y))
            continue;
        // Even-odd rule: each crossing to the right of q flips the state. In a square from 0 to 4,
        // the point (1, 1) meets only the edge at x = 4 and ends inside.
        const double crossingX = s.x + (q.y - s.y) * (u.x - s.x) / (u.y - s.y);
        if (crossingX > q.x)
            inside = !inside;
    }
    return inside;
}

bool insideOrOn(const Ring& ring, const FPoint& q)
{
    // The boundary is tested first because the crossing count alone does not treat points on an
    // edge uniformly.
    return onBoundary(ring, q) || strictlyInside(ring, q);
}

// Narrows [t0, t1] to the line parameters of S + (U − S)·t whose coordinate lies in
// [lo, hi]; false when nothing is left. A segment parallel to the range is tested directly.
bool clipToRange(double s, double u, double lo, double hi, double& t0, double& t1)
{
    const double d = u - s;
    if (d == 0)
        return s >= lo && s <= hi;
    // For s = 0, u = 10 and the range 2 to 4 this gives 0.2 and 0.4. An edge running the other way
    // gives them in reverse order, hence the swap.
    double ta = (lo - s) / d;
    double tb = (hi - s) / d;
    if (ta > tb)
        std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    // The strict comparison drops an edge that only touches the range in one point.
    return t1 > t0;
}

// True when some edge of the ring crosses the open interior of the cell (shrunk by ε).
bool crossesInterior(const Ring& ring, double x0, double y0, double x1, double y1)
{
    // Shrinking the cell lets a ring edge run along the cell's border without counting as a
    // crossing.
    const double xLo = x0 + kCellEpsilon;
    const double xHi = x1 - kCellEpsilon;
    const double yLo = y0 + kCellEpsilon;
    const double yHi = y1 - kCellEpsilon;
    // A cell too small to have an interior cannot be crossed.
    if (!(xLo < xHi) || !(yLo < yHi))
        return false;
    const auto& pts = ring.points;
    const std::size_t count = pts.size();
    for (std::size_t i = 0; i < count; ++i) {
        const FPoint& s = pts[i];
        const FPoint& u = pts[(i + 1) % count];
        double t0 = 0;
        double t1 = 1;
        // Both axes narrow the same [t0, t1], so what remains is the part of the edge inside the
        // cell in x and y at once.
        if (!clipToRange(s.x, u.x, xLo, xHi, t0, t1))
            continue;
        if (!clipToRange(s.y, u.y, yLo, yHi, t0, t1))
            continue;
        if (t1 > t0)
            return true;
    }
    return false;
}

} // namespace

const std::vector<MotifLibrary::Motif>& MotifLibrary::builtIns()
{
    // Coordinates are in units of the motif size: x runs from 0 to 1 along the row or path, y lies
    // across it.
    static const std::vector<Motif> motifs{
        {"diamond", "Diamond", {{0, 0}, {0.5, -0.5}, {1, 0}, {0.5, 0.5}, {0, 0}}},
        {"chevron", "Chevron", {{0, -0.5}, {1, 0}, {0, 0.5}}},
        {"triangle", "Triangle", {{0, 0}, {0.5, -0.75}, {1, 0}, {0, 0}}},
    };
    return motifs;
}

StitchBlock generateMotifPath(const MotifObject& object)
{
    checkSizeAndSpacing(object.parameters);
    const std::vector<FPoint>& motif = resolveMotif(object);
    // With an area, the object's path is the outer ring rather than a line to follow.
    if (object.area)
        return generateMotifArea(object, object.area->holes, motif, object.area->angleDegrees);

    validateStitchableGeometry(object.path.points);
    StitchBlock block(object.base.colorIndex);
    std::vector<FPoint> path = object.path.points;
    if (path.size() < 2)
        return block;
    // The closing segment is added only when the points do not already end where they began.
    if (object.path.closed && !(path.back() == path.front()))
        path.push_back(path.front());
    // Measuring a rail of zero length is an error, so a path whose points all coincide returns an
    // empty block here instead.
    bool moves = false;
    for (std::size_t i = 1; i < path.size() && !moves; ++i)
        moves = !(path[i] == path[i - 1]);
    if (!moves)
        return block;

    const RailArcLengths rail = railArcLengths(path);
    const double total = rail.totalLength;
    const double size = object.parameters.motifSizeMM;
    const double spacing = object.parameters.spacingMM;
    const bool mirror = object.parameters.mirrorAlternate;
    if (size > total)
        return block;

    // Only whole motifs are placed. With total 20, size 4 and spacing 1 this is floor(16 / 5) + 1
    // = 4, centred at 2, 7, 12 and 17, the last ending at 19.
    const double repeats = std::floor((total - size) / (size + spacing)) + 1;
    // A rough bound of one record per motif point plus one, 333,333 repeats for the five-point
    // diamond. Longer lines need more records, which the checks in the loop count exactly.
    const double repeatLimit = static_cast<double>(kGeneratedRecordLimit / static_cast<std::int64_t>(motif.size() + 1));
    if (!std::isfinite(repeats) || repeats > repeatLimit)
        fail("Too many motif repeats");
    const auto count = static_cast<std::int64_t>(repeats);

    const std::vector<double>& lengths = rail.arcLengths;
    std::vector<FPoint> placed(motif.size());
    for (std::int64_t k = 0; k < count; ++k) {
        const double s = size / 2 + static_cast<double>(k) * (size + spacing);
        const FPoint anchor = pointAlongRail(rail.points, lengths, s / total, total);

        // Direction of the segment that holds the centre.
        std::size_t lo = 0;
        std::size_t hi = lengths.size() - 1;
        // Keeps lengths[lo] <= s < lengths[hi]. Repeated points have equal lengths and so are
        // never chosen as the segment, which keeps norm above zero.
        while (lo + 1 < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (lengths[mid] <= s)
                lo = mid;
            else
                hi = mid;
        }
        const double dx = rail.points[hi].x - rail.points[lo].x;
        const double dy = rail.points[hi].y - rail.points[lo].y;
        const double norm = std::sqrt(dx * dx + dy * dy);
        // The whole motif is laid straight along this one direction; it does not bend where the
        // path turns within its width.
        const FPoint tangent{dx / norm, dy / norm};
        const FPoint normal{-tangent.y, tangent.x};
        const double m = (mirror && k % 2 == 1) ? -1.0 : 1.0;

        for (std::size_t j = 0; j < motif.size(); ++j) {
            // Shifting x by 0.5 puts the motif's middle on the anchor: at size 4, x = 0 lands 2 mm
            // before it and x = 1 lands 2 mm after.
            const double along = size * (motif[j].x - 0.5);
            const double across = size * motif[j].y * m;
            placed[j] = FPoint{anchor.x + tangent.x * along + normal.x * across,
                               anchor.y + tangent.y * along + normal.y * across};
        }
        // A motif reaches beyond the path, so its points need their own check before they are
        // rounded to machine units.
        validateStitchableGeometry(placed);
        if (placed.empty())
            continue;
        // Leaves room for the jump and at least one stitch after it.
        if (static_cast<std::int64_t>(block.stitches().size()) >= kGeneratedRecordLimit - 1)
            fail("Too many motif stitches");
        block.append(Stitch::jumpTo(machinePoint(placed.front())));
        for (std::size_t j = 1; j < placed.size(); ++j) {
            const FPoint& a = placed[j - 1];
            const FPoint& b = placed[j];
            // A 4 mm line gives ceil(4 / 2.5) = 2 steps of 2 mm. The count is at least 1, so even
            // a zero-length line passes through the loop once.
            const std::int64_t steps = segmentStepCount(a.distance(b), kMotifStitchMM);
            if (static_cast<std::int64_t>(block.stitches().size()) + steps > kGeneratedRecordLimit)
                fail("Too many motif stitches");
            const double n = static_cast<double>(steps);
            for (std::int64_t i = 1; i <= steps; ++i) {
                const double f = static_cast<double>(i) / n;
                const Point p = machinePoint(FPoint{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f});
                // A point rounding onto the last stitch would be a zero-length stitch.
                const Stitch& previous = block.stitches().back();
                // Only a preceding stitch counts: after the jump, a stitch on the same point is
                // kept.
                if (previous.kind == Stitch::Kind::stitch && previous.point == p)
                    continue;
                block.append(Stitch::stitchTo(p));
            }
        }
    }
    return block;
}

StitchBlock generateMotifArea(const MotifObject& object, const std::vector<Polyline>& holes,
                              const std::vector<FPoint>& motifPoints, double angleDegrees)
{
    checkSizeAndSpacing(object.parameters);
    validateStitchableGeometry(motifPoints);
    if (!std::isfinite(angleDegrees))
        fail("Motif area angle");

    // The outer ring comes first and the holes follow; the loops below rely on index 0 being the
    // outer ring.
    std::vector<const Polyline*> sources;
    sources.reserve(holes.size() + 1);
    sources.push_back(&object.path);
    for (const Polyline& hole : holes)
        sources.push_back(&hole);
    double pointTotal = 0;
    for (const Polyline* ring : sources) {
        validateStitchableGeometry(ring->points);
        if (!ring->closed || ring->points.size() < 3)
            fail("Motif areas require closed polygon rings");
        pointTotal += static_cast<double>(ring->points.size());
    }

    // Whole turns are removed first, so 450 degrees is handled as 90.
    const double theta = std::fmod(angleDegrees, 360.0) * std::numbers::pi / 180.0;
    const double cosT = std::cos(theta);
    const double sinT = std::sin(theta);
    std::vector<Ring> rings(sources.size());
    for (std::size_t r = 0; r < sources.size(); ++r) {
        rings[r].points.reserve(sources[r]->points.size());
        // Turns the rings by minus the angle, so that the rows run along x. The placed motifs are
        // turned back by plus the angle.
        for (const FPoint& p : sources[r]->points)
            rings[r].points.push_back(FPoint{p.x * cosT + p.y * sinT, -p.x * sinT + p.y * cosT});
    }
    const Ring& outer = rings.front();
    double minX = outer.points.front().x;
    double maxX = minX;
    double minY = outer.points.front().y;
    double maxY = minY;
    for (const FPoint& p : outer.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    double yMin = 0;
    double yMax = 0;
    if (!motifPoints.empty()) {
        yMin = yMax = motifPoints.front().y;
        for (const FPoint& p : motifPoints) {
            yMin = std::min(yMin, p.y);
            yMax = std::max(yMax, p.y);
        }
    }
    // The middle of the motif's own height, so that it sits centred in its cell and mirroring
    // keeps it within the same height.
    const double yMid = (yMin + yMax) / 2;

    const double size = object.parameters.motifSizeMM;
    const double spacing = object.parameters.spacingMM;
    // A cell is at least as high as the motif size: the triangle spans only 0.75 but still gets a
    // full square.
    const double height = size * std::max(yMax - yMin, 1.0);
    const double columnPitch = size + spacing;
    const double rowPitch = spacing + height;
    // Width 11, size 3 and spacing 1 give 8 / 4 + 1 = 3 columns, at 0, 4 and 8. The small addition
    // keeps such an exact fit from rounding down to 2, and the maximum turns a too narrow shape
    // into 0.
    const double columns = std::max(0.0, std::floor((maxX - minX - size) / columnPitch + 1 + 1e-9));
    const double rows = std::max(0.0, std::floor((maxY - minY - height) / rowPitch + 1 + 1e-9));

    const double cells = columns * rows;
    const double motifCount = static_cast<double>(motifPoints.size());
    // Tested as doubles, before the conversion to integers and before any cell is visited. The
    // products matter on their own: 20,000 cells are allowed, but with 600 ring points they make
    // 12,000,000 tests and fail.
    if (!std::isfinite(cells) || cells > kMaximumAreaCells || cells * pointTotal > kMaximumCellRingTests ||
        cells * motifCount > kMaximumAreaMotifPoints)
        fail("Motif area grid is too large; increase motif size/gap or simplify geometry");

    StitchBlock block(object.base.colorIndex);
    if (columns == 0 || rows == 0)
        return block;

    const auto columnCount = static_cast<std::int64_t>(columns);
    const auto rowCount = static_cast<std::int64_t>(rows);
    const bool mirror = object.parameters.mirrorAlternate;
    // Counts sewn motifs, not cells, so mirroring keeps alternating across rejected cells.
    std::int64_t placedCount = 0;
    std::vector<FPoint> placed(motifPoints.size());
    for (std::int64_t r = 0; r < rowCount; ++r) {
        const double y0 = minY + static_cast<double>(r) * rowPitch;
        const double y1 = y0 + height;
        const double yc = y0 + height / 2;
        for (std::int64_t i = 0; i < columnCount; ++i) {
            // Odd rows run backwards, with four columns 3, 2, 1, 0, so the next row starts at the
            // side where the last one ended.
            const std::int64_t c = (r % 2 == 0) ? i : columnCount - 1 - i;
            const double x0 = minX + static_cast<double>(c) * columnPitch;
            const double x1 = x0 + size;
            const FPoint corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};

            bool used = true;
            // All four corners must lie in the outer ring; lying on its edge is enough.
            for (const FPoint& corner : corners)
                if (!insideOrOn(outer, corner)) {
                    used = false;
                    break;
                }
            // For holes the edge counts as inside, so a cell with a corner on a hole's edge is
            // rejected.
            for (std::size_t h = 1; used && h < rings.size(); ++h)
                for (const FPoint& corner : corners)
                    if (insideOrOn(rings[h], corner)) {
                        used = false;
                        break;
                    }
            // Corners alone miss a notch of the outer ring cutting into the cell, or a small hole
            // lying wholly within it; both have edges in the interior.
            for (std::size_t k = 0; used && k < rings.size(); ++k)
                if (crossesInterior(rings[k], x0, y0, x1, y1))
                    used = false;
            if (!used)
                continue;

            const double m = (mirror && placedCount % 2 == 1) ? -1.0 : 1.0;
            for (std::size_t j = 0; j < motifPoints.size(); ++j) {
                const double gx = x0 + size * motifPoints[j].x;
                // Mirroring flips the motif about the cell's middle line yc.
                const double gy = yc + size * (motifPoints[j].y - yMid) * m;
                placed[j] = FPoint{gx * cosT - gy * sinT, gx * sinT + gy * cosT};
            }
            // Adds the jump from the previous motif and also enforces the record limit.
            appendRunStitches(placed, block, kMotifStitchMM);
            ++placedCount;
        }
    }
    return block;
}

} // namespace qm
