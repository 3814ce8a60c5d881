/*
 * Lays a square grid over the fill and sews an X in each cell that lies wholly inside. The rings
 * are rotated by the negative fill angle, so the grid is axis-aligned while cells are tested, and
 * each cross is rotated back before it is sewn. Parameters, rings and grid size are checked first,
 * because the bounds need a non-empty outline and the cell test visits the ring points for each
 * cell. Travel between cells works on the unrotated rings, in the same frame as the finished
 * crosses.
 */
#include "Engine/Generation/CrossStitchFill.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Engine/Generation/FillRows.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"

namespace qm {

namespace {

constexpr double kTolerance = 1e-8;
constexpr double kMaximumCells = 100000;
constexpr double kMaximumCellPointWork = 10000000;

bool onEdge(double x, double y, const FPoint& a, const FPoint& b)
{
    // The cross product is the distance from the edge's line times the edge length, so on a 10 mm
    // edge a tolerance of 1e-8 allows 1e-9 mm.
    const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    if (!(std::fabs(cross) <= kTolerance))
        return false;
    // Limits the match to the edge itself; the test above accepts its whole infinite line.
    return x >= std::min(a.x, b.x) - kTolerance && x <= std::max(a.x, b.x) + kTolerance &&
           y >= std::min(a.y, b.y) - kTolerance && y <= std::max(a.y, b.y) + kTolerance;
}

bool onRing(double x, double y, const std::vector<FPoint>& ring)
{
    const std::size_t n = ring.size();
    for (std::size_t k = 0; k < n; ++k)
        if (onEdge(x, y, ring[k], ring[k + 1 == n ? 0 : k + 1]))
            return true;
    return false;
}

// Even-odd ray rule.
bool insideRing(double x, double y, const std::vector<FPoint>& ring)
{
    bool inside = false;
    const std::size_t n = ring.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const FPoint& pi = ring[i];
        const FPoint& pj = ring[j];
        // The half-open height test counts a crossing at a shared vertex once, skips horizontal
        // edges and so keeps the divisor from being zero.
        if ((y < pi.y) != (y < pj.y) && x < pi.x + (y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y))
            inside = !inside;
    }
    return inside;
}

// Whether a piece of non-zero length of the segment lies strictly inside the rectangle.
bool segmentEntersRectangle(const FPoint& a, const FPoint& b, double minX, double minY, double maxX, double maxY)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const bool vertical = std::fabs(dx) < kTolerance;
    const bool horizontal = std::fabs(dy) < kTolerance;
    if (vertical && horizontal)
        return false;
    // Axis-parallel segments are handled apart because the clipping below divides by dx and dy.
    if (vertical) {
        if (!(minX < a.x && a.x < maxX))
            return false;
        return std::max(std::min(a.y, b.y), minY) < std::min(std::max(a.y, b.y), maxY);
    }
    if (horizontal) {
        if (!(minY < a.y && a.y < maxY))
            return false;
        return std::max(std::min(a.x, b.x), minX) < std::min(std::max(a.x, b.x), maxX);
    }
    double t0 = 0;
    double t1 = 1;
    // Narrows [t0, t1] to the part of the segment between two parallel sides. From (-1, 0) to (3,
    // 2) against the unit square, x leaves 0.25 to 0.5 and y allows 0 to 0.5, so the segment
    // enters.
    auto clip = [&](double start, double delta, double low, double high) {
        double ta = (low - start) / delta;
        double tb = (high - start) / delta;
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    };
    clip(a.x, dx, minX, maxX);
    clip(a.y, dy, minY, maxY);
    // Strict, so touching at a single point does not count as entering.
    return t0 < t1;
}

} // namespace

bool crossStitchCellInside(double x0, double y0, double width, double height,
                           const std::vector<std::vector<FPoint>>& rings)
{
    if (rings.empty())
        return false;
    const double x1 = x0 + width;
    const double y1 = y0 + height;
    const double corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const auto& outline = rings.front();
    if (outline.empty())
        return false;
    // Corners come first, but they are not enough: a notch in the outline can cut into a cell
    // between them.
    for (const auto& corner : corners)
        if (!onRing(corner[0], corner[1], outline) && !insideRing(corner[0], corner[1], outline))
            return false;
    for (std::size_t r = 1; r < rings.size(); ++r) {
        if (rings[r].empty())
            continue;
        // Stricter than for the outline: a cell that merely touches a hole with a corner is left
        // out.
        for (const auto& corner : corners)
            if (onRing(corner[0], corner[1], rings[r]) || insideRing(corner[0], corner[1], rings[r]))
                return false;
    }
    // Shrinking the cell by the tolerance lets a ring edge run along its side without counting as
    // an intrusion.
    const double minX = x0 + kTolerance;
    const double minY = y0 + kTolerance;
    const double maxX = x1 - kTolerance;
    const double maxY = y1 - kTolerance;
    // This also catches a small hole lying entirely within the cell, which contains none of the
    // corners.
    for (const auto& ring : rings) {
        const std::size_t n = ring.size();
        for (std::size_t k = 0; k < n; ++k)
            if (segmentEntersRectangle(ring[k], ring[k + 1 == n ? 0 : k + 1], minX, minY, maxX, maxY))
                return false;
    }
    return true;
}

StitchBlock generateCrossStitch(const FillObject& fill)
{
    const FillParameters& parameters = fill.parameters;
    const auto& cellSize = parameters.crossStitchCellSizeMM;
    // The presence check comes first, so the optional is read only when it holds a value.
    const bool valid = cellSize && std::isfinite(*cellSize) && *cellSize >= 0.3 && std::isfinite(parameters.angle) &&
                       std::isfinite(parameters.stitchLength) && parameters.stitchLength >= 0.1 &&
                       parameters.pullCompensation == 0 && parameters.pullCompensationPercent.value_or(0.0) == 0 &&
                       parameters.underlay.kinds.empty() && parameters.jitterAmount == 0;
    if (!valid)
        throw GenerationError::invalidParameter("Cross-stitch needs cells ≥ 0.3 mm, finite angle/length, and no "
                                                "tatami compensation, underlay or jitter");
    const double cell = *cellSize;

    std::vector<const Polyline*> source{&fill.outline};
    for (const auto& hole : fill.holes)
        source.push_back(&hole);
    // Every ring is checked before any is rotated; at least three points each also means the
    // bounds below can start from the outline's first point.
    for (const Polyline* ring : source) {
        validateStitchableGeometry(ring->points);
        if (!ring->closed || ring->points.size() < 3)
            throw GenerationError::invalidParameter("Cross-stitch requires closed polygon rings");
    }

    const double radians = std::fmod(parameters.angle, 360.0) * std::numbers::pi / 180;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    std::vector<std::vector<FPoint>> rings;
    double points = 0;
    for (const Polyline* ring : source) {
        std::vector<FPoint> rotated;
        rotated.reserve(ring->points.size());
        // Rotation by the negative angle: at 90 degrees (0, 5) becomes (5, 0), and back() returns
        // it to (0, 5).
        for (const auto& p : ring->points)
            rotated.push_back(FPoint{p.x * c + p.y * s, -p.x * s + p.y * c});
        points += static_cast<double>(rotated.size());
        rings.push_back(std::move(rotated));
    }
    const auto& outline = rings.front();
    double minX = outline.front().x, maxX = minX, minY = outline.front().y, maxY = minY;
    for (const auto& p : outline) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The small addition keeps a last column that rounding would lose: 1.2 / 0.4 comes out just
    // under 3 in doubles. A remainder narrower than a cell stays unsewn.
    const double columns = std::floor((maxX - minX) / cell + 1e-9);
    const double rows = std::floor((maxY - minY) / cell + 1e-9);
    // Two limits, since each cell may be tested against all ring points: 40,000 cells pass the
    // first, but with 300 points they make 12,000,000 tests and fail the second. The products are
    // doubles, so they are compared before any conversion to integers.
    if (columns * rows > kMaximumCells || columns * rows * points > kMaximumCellPointWork)
        throw GenerationError::invalidParameter(
            "Cross-stitch grid is too large; increase cell size or simplify the outline");

    StitchBlock block(fill.base.colorIndex);
    const auto columnCount = static_cast<std::int64_t>(columns);
    const auto rowCount = static_cast<std::int64_t>(rows);
    auto back = [&](double x, double y) { return FPoint{x * c - y * s, x * s + y * c}; };
    // Each cell is one run on its cross: the first diagonal, back along it to the centre,
    // out to the second diagonal's start and across it. It ends on the corner where the
    // next cell of the row starts, so neighbouring cells follow each other with no travel;
    // a gap or a new row is crossed by travel stitches on the fill, or trimmed where no way
    // reaches.
    std::vector<Polyline> fillRings{fill.outline};
    fillRings.insert(fillRings.end(), fill.holes.begin(), fill.holes.end());
    const detail::RotatedRings frame(fillRings, 0);
    std::vector<FPoint> run(5);
    for (std::int64_t r = 0; r < rowCount; ++r) {
        const bool rightward = r % 2 == 0;
        for (std::int64_t k = 0; k < columnCount; ++k) {
            // Odd rows run backwards: with 5 columns, k = 0 is column 4, close to where a full row
            // below ended.
            const std::int64_t column = rightward ? k : columnCount - 1 - k;
            const double x0 = minX + cell * static_cast<double>(column);
            const double x1 = x0 + cell;
            const double y0 = minY + cell * static_cast<double>(r);
            const double y1 = y0 + cell;
            if (!crossStitchCellInside(x0, y0, cell, cell, rings))
                continue;
            // Leftward rows mirror the path, so each cell ends where the next one starts.
            const double from = rightward ? x0 : x1;
            const double to = rightward ? x1 : x0;
            // For a rightward cell from (0, 0) to (2, 2) the run is (0, 0), (2, 2), (1, 1), (0,
            // 2), (2, 0), and the next cell starts at (2, 0). Changing the order of these points
            // would break that join.
            run[0] = back(from, y0);
            run[1] = back(to, y1);
            run[2] = back((x0 + x1) / 2, (y0 + y1) / 2);
            run[3] = back(from, y1);
            run[4] = back(to, y0);
            validateStitchableGeometry(run);
            detail::appendRunInFill(frame, run, parameters.stitchLength, block);
        }
    }
    return block;
}

} // namespace qm
