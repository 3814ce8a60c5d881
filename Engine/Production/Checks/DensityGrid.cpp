#include "Engine/Production/Checks/DensityGrid.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"

namespace qm {

namespace {

using Index = DensityGrid::Index;

constexpr double kMinimumCellSizeMM = 0.1;
constexpr std::int64_t kMaxCellSteps = 500000;
constexpr std::size_t kMaxCells = 500000;
constexpr std::size_t kCancellationStride = 4096;
// Largest window of cells summed in a flat array; wider spreads go through a hash map.
constexpr std::int64_t kFlatCellLimit = std::int64_t{1} << 20;

std::int64_t cellOf(double value, double size)
{
    return static_cast<std::int64_t>(std::floor(value / size));
}

bool rowMajorLess(const DensityGrid::Index& a, const DensityGrid::Index& b)
{
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

// floor(value / size) without a division where the product with the reciprocal is clearly
// away from a whole number: the two quotients differ by a few units in the last place, so
// only a product within that margin of a cell boundary needs the exact division.
class CellLocator {
public:
    explicit CellLocator(double size) : size_(size), reciprocal_(1.0 / size) {}

    // floor(value / size) as a double.
    [[gnu::always_inline]] double floorQuotient(double value) const
    {
        double q = value * reciprocal_;
        if (std::fabs(q) < 1e15) {
            auto whole = static_cast<double>(static_cast<std::int64_t>(q));
            if (whole > q)
                whole -= 1;
            double fraction = q - whole;
            double margin = 1e-12 * (1 + std::fabs(q));
            if (fraction > margin && fraction < 1 - margin)
                return whole;
        }
        return std::floor(value / size_);
    }

    [[gnu::always_inline]] std::int64_t operator()(double value) const
    {
        return static_cast<std::int64_t>(floorQuotient(value));
    }

private:
    double size_;
    double reciprocal_;
};

// The parameters t in (0, 1) where a segment crosses the grid lines of one axis, produced
// in ascending order: t = (i × s − origin) / delta is monotonic in the line number i, so
// the lines are visited upwards for a positive delta and downwards for a negative one.
class AxisCrossings {
public:
    AxisCrossings(double origin, double delta, double s, std::int64_t firstLine, std::int64_t lastLine)
        : origin_(origin), delta_(delta), s_(s)
    {
        if (delta == 0 || firstLine > lastLine) {
            remaining_ = 0;
        } else if (delta > 0) {
            line_ = firstLine;
            step_ = 1;
            remaining_ = lastLine - firstLine + 1;
        } else {
            line_ = lastLine;
            step_ = -1;
            remaining_ = lastLine - firstLine + 1;
        }
        advance();
    }

    // The current parameter; 2 (beyond every parameter) when the crossings are used up.
    double current() const { return current_; }

    [[gnu::always_inline]] void advance()
    {
        while (remaining_ > 0) {
            double t = (static_cast<double>(line_) * s_ - origin_) / delta_;
            line_ += step_;
            --remaining_;
            if (t > 0 && t < 1) {
                current_ = t;
                return;
            }
        }
        current_ = 2;
    }

private:
    double origin_, delta_, s_;
    std::int64_t line_ = 0, step_ = 0, remaining_ = 0;
    double current_ = 2;
};

// Spreads the segment over the cells it crosses, calling add(index, length) once per piece
// in order along the segment: the pieces between neighbouring grid-line parameters (with 0
// and 1 at the ends), each counted in the cell of its midpoint.
template <class Add>
void spreadSegment(double x0, double y0, double x1, double y1, double s, Add&& add)
{
    double dx = x1 - x0;
    double dy = y1 - y0;
    if (!(dx * dx + dy * dy > 0))
        return;
    const CellLocator cell(s);
    // Span checked in doubles so a far-away coordinate cannot overflow the integer range.
    double fx0 = cell.floorQuotient(std::min(x0, x1)), fx1 = cell.floorQuotient(std::max(x0, x1));
    double fy0 = cell.floorQuotient(std::min(y0, y1)), fy1 = cell.floorQuotient(std::max(y0, y1));
    if (!((fx1 - fx0) + (fy1 - fy0) < static_cast<double>(kMaxCellSteps)))
        throw GenerationError::invalidParameter("Segment spans too many density cells");
    auto ix0 = static_cast<std::int64_t>(fx0), ix1 = static_cast<std::int64_t>(fx1);
    auto iy0 = static_cast<std::int64_t>(fy0), iy1 = static_cast<std::int64_t>(fy1);

    AxisCrossings xs(x0, dx, s, ix0 + 1, ix1);
    AxisCrossings ys(y0, dy, s, iy0 + 1, iy1);
    double length = std::sqrt(dx * dx + dy * dy);
    // Along an axis-parallel segment the other coordinate of every midpoint is the start's.
    const std::int64_t fixedX = dx == 0 ? cell(x0) : 0, fixedY = dy == 0 ? cell(y0) : 0;
    double ta = 0;
    for (;;) {
        double tb;
        if (xs.current() <= ys.current()) {
            tb = xs.current();
            xs.advance();
        } else {
            tb = ys.current();
            ys.advance();
        }
        bool last = tb > 1;
        if (last)
            tb = 1;
        if (ta < tb) {
            double tm = (ta + tb) / 2;
            add(DensityGrid::Index{dx == 0 ? fixedX : cell(x0 + dx * tm), dy == 0 ? fixedY : cell(y0 + dy * tm)},
                length * (tb - ta));
        }
        if (last)
            return;
        ta = tb;
    }
}

void throwTooManyCells()
{
    throw GenerationError::invalidParameter("Design occupies too many density cells");
}

// Lengths summed per cell in a flat array over a window of cells, remembering which cells
// were touched (in first-touch order) so that clearing costs only what was used.
class FlatCells {
public:
    bool reset(std::int64_t minX, std::int64_t minY, std::int64_t maxX, std::int64_t maxY)
    {
        if (maxX - minX >= kFlatCellLimit || maxY - minY >= kFlatCellLimit)
            return false;
        std::int64_t width = maxX - minX + 1, height = maxY - minY + 1;
        if (width * height > kFlatCellLimit)
            return false;
        clear();
        minX_ = minX;
        minY_ = minY;
        width_ = width;
        height_ = height;
        auto size = static_cast<std::size_t>(width * height);
        if (lengths_.size() < size) {
            lengths_.resize(size, 0.0);
            counts_.resize(size, 0);
        }
        return true;
    }

    // False when the cell lies outside the window.
    bool add(const DensityGrid::Index& index, double length)
    {
        std::int64_t column = index.x - minX_, row = index.y - minY_;
        if (column < 0 || column >= width_ || row < 0 || row >= height_)
            return false;
        auto slot = static_cast<std::size_t>(row * width_ + column);
        if (counts_[slot] == 0)
            touched_.push_back(slot);
        lengths_[slot] += length;
        counts_[slot] += 1;
        return true;
    }

    std::size_t touchedCount() const { return touched_.size(); }
    const std::vector<std::size_t>& touched() const { return touched_; }
    double length(std::size_t slot) const { return lengths_[slot]; }
    std::int64_t count(std::size_t slot) const { return counts_[slot]; }
    DensityGrid::Index index(std::size_t slot) const
    {
        auto at = static_cast<std::int64_t>(slot);
        return DensityGrid::Index{minX_ + at % width_, minY_ + at / width_};
    }

    void sortTouched() { std::sort(touched_.begin(), touched_.end()); }

    void clear()
    {
        for (std::size_t slot : touched_) {
            lengths_[slot] = 0.0;
            counts_[slot] = 0;
        }
        touched_.clear();
    }

private:
    std::int64_t minX_ = 0, minY_ = 0, width_ = 0, height_ = 0;
    std::vector<double> lengths_;
    std::vector<std::int64_t> counts_;
    std::vector<std::size_t> touched_;
};

} // namespace

void DensityGrid::addSegment(LengthMap& lengths, double x0, double y0, double x1, double y1, double s)
{
    spreadSegment(x0, y0, x1, y1, s, [&](const Index& cell, double length) { lengths[cell] += length; });
    if (lengths.size() >= kMaxCells)
        throwTooManyCells();
}

namespace {

struct SegmentPoints {
    double x0, y0, x1, y1;
};

// The stitch segments of one block in millimetres, the cell window they span, and the
// block's first move and last pen position.
struct BlockWalk {
    std::vector<SegmentPoints> segments;
    std::optional<Stitch> firstMove;
    std::optional<Point> lastPoint;
    std::int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

BlockWalk walkBlock(const StitchBlock& block)
{
    BlockWalk walk;
    const auto& records = block.stitches();
    for (std::size_t index = 0; index < records.size(); ++index) {
        const Stitch& record = records[index];
        if (record.kind != Stitch::Kind::stitch && record.kind != Stitch::Kind::jump)
            continue;
        if (index % kCancellationStride == 0)
            checkCancellation();
        const Point& p = record.point;
        if (!walk.firstMove) {
            walk.firstMove = record;
            walk.minX = walk.maxX = p.x;
            walk.minY = walk.maxY = p.y;
        } else {
            walk.minX = std::min(walk.minX, p.x);
            walk.maxX = std::max(walk.maxX, p.x);
            walk.minY = std::min(walk.minY, p.y);
            walk.maxY = std::max(walk.maxY, p.y);
        }
        if (record.kind == Stitch::Kind::stitch && walk.lastPoint)
            walk.segments.push_back(
                {walk.lastPoint->x / 10.0, walk.lastPoint->y / 10.0, p.x / 10.0, p.y / 10.0});
        walk.lastPoint = p;
    }
    return walk;
}

} // namespace

DensityGrid DensityAccumulator::analyze(const Design& design, double cellSizeMM)
{
    if (!std::isfinite(cellSizeMM) || cellSizeMM < kMinimumCellSizeMM)
        throw GenerationError::invalidParameter("Density cell size must be at least 0.1 mm");
    if (cellSizeMM != cellSize_) {
        cache_.clear();
        cellSize_ = cellSizeMM;
    }
    const double s = cellSizeMM;
    std::vector<const DesignObject*> visible;
    std::unordered_set<Uuid> visibleIDs;
    for (const auto& object : design.objects)
        if (object.base().visible) {
            visible.push_back(&object);
            visibleIDs.insert(object.id());
        }
    std::erase_if(cache_, [&](const auto& entry) { return visibleIDs.count(entry.first) == 0; });
    recomputedObjectCount_ = 0;

    FlatCells flat;
    const GenerationContext context;
    for (const DesignObject* object : visible) {
        checkCancellation();
        auto found = cache_.find(object->id());
        if (found != cache_.end() && found->second.object == *object)
            continue;
        StitchBlock block = object->generateStitches(context);
        BlockWalk walk = walkBlock(block);
        Cached entry{*object, {}, walk.firstMove, walk.lastPoint, block.colorIndex};
        // The window is padded by a cell on each side against rounding at its edges; a
        // piece that still falls outside sends the object through the hash map instead.
        bool useFlat = !walk.segments.empty() &&
                       flat.reset(cellOf(walk.minX / 10.0, s) - 1, cellOf(walk.minY / 10.0, s) - 1,
                                  cellOf(walk.maxX / 10.0, s) + 1, cellOf(walk.maxY / 10.0, s) + 1);
        if (useFlat) {
            for (const auto& segment : walk.segments) {
                spreadSegment(segment.x0, segment.y0, segment.x1, segment.y1, s,
                              [&](const Index& cell, double length) {
                                  if (!flat.add(cell, length))
                                      useFlat = false;
                              });
                if (!useFlat)
                    break;
                if (flat.touchedCount() >= kMaxCells)
                    throwTooManyCells();
            }
        }
        if (useFlat) {
            flat.sortTouched();
            entry.lengths.reserve(flat.touchedCount());
            for (std::size_t slot : flat.touched())
                entry.lengths.push_back({flat.index(slot), flat.length(slot)});
            flat.clear();
        } else {
            flat.clear();
            DensityGrid::LengthMap lengths;
            for (const auto& segment : walk.segments)
                DensityGrid::addSegment(lengths, segment.x0, segment.y0, segment.x1, segment.y1, s);
            entry.lengths.reserve(lengths.size());
            for (const auto& [index, length] : lengths)
                entry.lengths.push_back({index, length});
            std::sort(entry.lengths.begin(), entry.lengths.end(),
                      [](const CellLength& a, const CellLength& b) { return rowMajorLess(a.index, b.index); });
        }
        cache_.insert_or_assign(object->id(), std::move(entry));
        ++recomputedObjectCount_;
    }

    // Each contributing object with the connection stitch into it, if any: the cells the
    // connection reaches, each with the object's own length plus the connection's share,
    // summed in that order.
    struct Contribution {
        const Cached* entry;
        std::vector<CellLength> connected;
    };
    std::vector<Contribution> contributions;
    contributions.reserve(visible.size());
    std::optional<Point> previousEnd;
    std::int64_t previousColor = 0;
    bool any = false;
    std::int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    auto widen = [&](const Index& index) {
        if (!any) {
            minX = maxX = index.x;
            minY = maxY = index.y;
            any = true;
            return;
        }
        minX = std::min(minX, index.x);
        maxX = std::max(maxX, index.x);
        minY = std::min(minY, index.y);
        maxY = std::max(maxY, index.y);
    };
    for (const DesignObject* object : visible) {
        auto found = cache_.find(object->id());
        if (found == cache_.end())
            continue;
        const Cached& entry = found->second;
        Contribution contribution{&entry, {}};
        if (entry.firstMove && entry.firstMove->kind == Stitch::Kind::stitch && previousEnd &&
            entry.colorIndex == previousColor) {
            const Point& p = entry.firstMove->point;
            double distance = std::hypot(static_cast<double>(p.x) - previousEnd->x,
                                         static_cast<double>(p.y) - previousEnd->y);
            if (distance <= 10.0) {
                std::size_t added = 0;
                spreadSegment(previousEnd->x / 10.0, previousEnd->y / 10.0, p.x / 10.0, p.y / 10.0, s,
                              [&](const Index& cell, double length) {
                                  for (auto& known : contribution.connected)
                                      if (known.index == cell) {
                                          known.lengthMM += length;
                                          return;
                                      }
                                  auto own = std::lower_bound(
                                      entry.lengths.begin(), entry.lengths.end(), cell,
                                      [](const CellLength& a, const Index& b) { return rowMajorLess(a.index, b); });
                                  bool present = own != entry.lengths.end() && own->index == cell;
                                  if (!present)
                                      ++added;
                                  contribution.connected.push_back({cell, (present ? own->lengthMM : 0.0) + length});
                              });
                if (entry.lengths.size() + added >= kMaxCells)
                    throwTooManyCells();
            }
        }
        if (entry.lastPoint) {
            previousEnd = entry.lastPoint;
            previousColor = entry.colorIndex;
        }
        for (const auto& cell : entry.lengths)
            widen(cell.index);
        for (const auto& cell : contribution.connected)
            widen(cell.index);
        contributions.push_back(std::move(contribution));
    }

    DensityGrid grid;
    grid.cellSizeMM = cellSizeMM;
    // Lengths of one contribution in the order the merge adds them: the object's cells,
    // with the connection's sums in place of the plain lengths, then the cells only the
    // connection reaches.
    auto forEachCell = [](const Contribution& contribution, auto&& add) {
        const auto& connected = contribution.connected;
        for (const auto& cell : contribution.entry->lengths) {
            double length = cell.lengthMM;
            for (const auto& extra : connected)
                if (extra.index == cell.index) {
                    length = extra.lengthMM;
                    break;
                }
            add(cell.index, length);
        }
        for (const auto& extra : connected) {
            auto own = std::lower_bound(
                contribution.entry->lengths.begin(), contribution.entry->lengths.end(), extra.index,
                [](const CellLength& a, const Index& b) { return rowMajorLess(a.index, b); });
            if (own == contribution.entry->lengths.end() || !(own->index == extra.index))
                add(extra.index, extra.lengthMM);
        }
    };
    if (any && flat.reset(minX, minY, maxX, maxY)) {
        for (const auto& contribution : contributions)
            forEachCell(contribution, [&](const Index& index, double length) { flat.add(index, length); });
        grid.cells.reserve(flat.touchedCount());
        for (std::size_t slot : flat.touched())
            grid.cells.emplace(flat.index(slot), DensityGrid::Cell{flat.length(slot), flat.count(slot)});
    } else {
        for (const auto& contribution : contributions)
            forEachCell(contribution, [&](const Index& index, double length) {
                auto& cell = grid.cells[index];
                cell.lengthMM += length;
                cell.objectCount += 1;
            });
    }
    return grid;
}

DensityGrid DensityAnalysisCache::analyze(const Design& design, double cellSizeMM)
{
    std::lock_guard lock(mutex_);
    return accumulator_.analyze(design, cellSizeMM);
}

} // namespace qm
