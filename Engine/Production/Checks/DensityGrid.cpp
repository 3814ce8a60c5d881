#include "Engine/Production/Checks/DensityGrid.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <cmath>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/ObjectGeneration.h"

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

    double size() const { return size_; }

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

// The parameters t = (i × s − origin) / delta at which a segment meets the grid lines
// i = first, first + step, ... of one axis, written to out. The arithmetic is that of the
// step-by-step formula (the line number is a whole number, exact as a double); the loop has
// no branches so the divisions run side by side.
void axisParameters(double* out, double origin, double delta, double s, double first, std::int32_t step,
                    std::int32_t count)
{
    for (std::int32_t k = 0; k < count; ++k)
        out[k] = ((first + static_cast<double>(k * step)) * s - origin) / delta;
}

// Grid-line parameters of both axes, each in ascending order: t is monotonic in the line
// number, so lines are listed upwards for a positive delta and downwards for a negative one.
// Kept per thread so that segments do not allocate.
struct Crossings {
    std::vector<double> xs, ys;
    std::size_t xCount = 0, yCount = 0;

    // Frees the lists after a segment that crossed very many lines.
    void trimLarge()
    {
        for (auto* list : {&xs, &ys})
            if (list->size() > (std::size_t{1} << 16))
                *list = {};
    }

    [[gnu::always_inline]] static void fill(std::vector<double>& out, std::size_t& count, double origin, double delta, double s,
                     std::int64_t firstLine, std::int64_t lastLine)
    {
        count = delta == 0 || firstLine > lastLine ? 0 : static_cast<std::size_t>(lastLine - firstLine + 1);
        if (out.size() < count + 1) [[unlikely]]
            out.resize(std::max(count + 1, std::size_t{64}));
        double start = static_cast<double>(delta > 0 ? firstLine : lastLine);
        axisParameters(out.data(), origin, delta, s, start, delta > 0 ? 1 : -1, static_cast<std::int32_t>(count));
        // A sentinel beyond every parameter ends the merge.
        out[count] = 2;
    }
};

Crossings& crossingScratch()
{
    thread_local Crossings crossings;
    return crossings;
}

// Spreads the segment over the cells it crosses, calling add(index, length) once per piece
// in order along the segment: the pieces between neighbouring grid-line parameters (with 0
// and 1 at the ends), each counted in the cell of its midpoint.
template <class Add>
void spreadSegment(double x0, double y0, double x1, double y1, const CellLocator& cell, Add&& add)
{
    double dx = x1 - x0;
    double dy = y1 - y0;
    if (!(dx * dx + dy * dy > 0))
        return;
    const double s = cell.size();
    // Span checked in doubles so a far-away coordinate cannot overflow the integer range.
    double fx0 = cell.floorQuotient(std::min(x0, x1)), fx1 = cell.floorQuotient(std::max(x0, x1));
    double fy0 = cell.floorQuotient(std::min(y0, y1)), fy1 = cell.floorQuotient(std::max(y0, y1));
    if (!((fx1 - fx0) + (fy1 - fy0) < static_cast<double>(kMaxCellSteps)))
        throw GenerationError::invalidParameter("Segment spans too many density cells");
    auto ix0 = static_cast<std::int64_t>(fx0), ix1 = static_cast<std::int64_t>(fx1);
    auto iy0 = static_cast<std::int64_t>(fy0), iy1 = static_cast<std::int64_t>(fy1);

    Crossings& crossings = crossingScratch();
    Crossings::fill(crossings.xs, crossings.xCount, x0, dx, s, ix0 + 1, ix1);
    Crossings::fill(crossings.ys, crossings.yCount, y0, dy, s, iy0 + 1, iy1);
    const double* xs = crossings.xs.data();
    const double* ys = crossings.ys.data();
    const double length = std::sqrt(dx * dx + dy * dy);
    // Along an axis-parallel segment the other coordinate of every midpoint is the start's.
    const std::int64_t fixedX = dx == 0 ? cell(x0) : 0, fixedY = dy == 0 ? cell(y0) : 0;
    double ta = 0;
    auto piece = [&](double tb) {
        if (ta < tb) {
            double tm = (ta + tb) / 2;
            add(DensityGrid::Index{dx == 0 ? fixedX : cell(x0 + dx * tm), dy == 0 ? fixedY : cell(y0 + dy * tm)},
                length * (tb - ta));
        }
        ta = tb;
    };
    if (crossings.xCount != 0 && crossings.yCount != 0) {
        std::size_t i = 0, j = 0;
        for (;;) {
            double tb;
            if (xs[i] <= ys[j])
                tb = xs[i++];
            else
                tb = ys[j++];
            if (tb >= 2)
                break;
            if (tb > 0 && tb < 1)
                piece(tb);
        }
    } else if (crossings.xCount != 0 || crossings.yCount != 0) {
        // One axis only: its parameters are already in order, and those in (0, 1) form one
        // run since they are monotonic in the line number.
        const bool alongX = crossings.xCount != 0;
        const double* ts = alongX ? xs : ys;
        const auto count = static_cast<std::ptrdiff_t>(alongX ? crossings.xCount : crossings.yCount);
        std::ptrdiff_t first = 0, last = count;
        while (first < last && !(ts[first] > 0))
            ++first;
        while (last > first && !(ts[last - 1] < 1))
            --last;
        if (first < last) {
            piece(ts[first]);
            // On an axis-parallel segment, between the lines of two neighbouring parameters
            // lies the cell of the lower line. The midpoint is half a cell from either line,
            // and rounding moves it by far less than that for any coordinate a stitch can
            // have (checked below), so this is the cell the midpoint rule gives. Otherwise
            // each midpoint is located as usual.
            const double reach = std::fabs(x0) + std::fabs(x1) + std::fabs(y0) + std::fabs(y1) + s;
            const bool direct = (alongX ? dy == 0 : dx == 0) && reach * 1e-9 < s;
            const std::int64_t lowest = alongX ? ix0 + 1 : iy0 + 1, highest = alongX ? ix1 : iy1;
            const double delta = alongX ? dx : dy;
            const std::int64_t fixed = alongX ? fixedY : fixedX;
            if constexpr (requires { add.run(true, std::int64_t{}, std::int64_t{}, 1, ts, first, length); }) {
                // The whole run at once when the receiver takes runs.
                if (direct && last - first > 1) {
                    std::int64_t firstCell = delta > 0 ? lowest + first : highest - first - 1;
                    add.run(alongX, fixed, firstCell, delta > 0 ? 1 : -1, ts + first, last - first, length);
                    ta = ts[last - 1];
                    first = last;
                }
            }
            for (std::ptrdiff_t k = first + 1; k < last; ++k) {
                double tb = ts[k];
                if (direct && ta < tb) {
                    // Lines run upwards from the lowest for a positive delta, downwards from
                    // the highest otherwise; the piece's cell is the lower of its two lines.
                    std::int64_t line = delta > 0 ? lowest + (k - 1) : highest - k;
                    add(alongX ? DensityGrid::Index{line, fixed} : DensityGrid::Index{fixed, line},
                        length * (tb - ta));
                    ta = tb;
                } else {
                    piece(tb);
                }
            }
        }
    }
    piece(1);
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
    [[gnu::always_inline]] bool add(const DensityGrid::Index& index, double length)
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

    // The pieces between neighbouring parameters ts[0], ..., ts[count − 1] (ascending) of
    // an axis-parallel run: the piece from ts[j] to ts[j + 1] lies in the cell
    // firstCell + j × step along the axis (x when alongX) and `fixed` across it; empty
    // pieces are skipped. False, adding nothing, when the run leaves the window.
    bool addRun(bool alongX, std::int64_t fixed, std::int64_t firstCell, int step, const double* ts,
                std::ptrdiff_t count, double length)
    {
        std::int64_t lastCell = firstCell + step * (count - 2);
        std::int64_t low = std::min(firstCell, lastCell) - (alongX ? minX_ : minY_);
        std::int64_t high = std::max(firstCell, lastCell) - (alongX ? minX_ : minY_);
        std::int64_t across = fixed - (alongX ? minY_ : minX_);
        if (low < 0 || high >= (alongX ? width_ : height_) || across < 0 || across >= (alongX ? height_ : width_))
            return false;
        std::int64_t column = alongX ? firstCell - minX_ : across, row = alongX ? across : firstCell - minY_;
        auto slot = static_cast<std::ptrdiff_t>(row * width_ + column);
        const std::ptrdiff_t stride = alongX ? step : step * static_cast<std::ptrdiff_t>(width_);
        double* lengths = lengths_.data();
        std::int64_t* counts = counts_.data();
        for (std::ptrdiff_t j = 1; j < count; ++j, slot += stride) {
            double ta = ts[j - 1], tb = ts[j];
            if (!(ta < tb))
                continue;
            if (counts[slot]++ == 0)
                touched_.push_back(static_cast<std::size_t>(slot));
            lengths[slot] += length * (tb - ta);
        }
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

    // Calls visit(slot) for every touched slot in ascending order: by a scan of the window
    // when it is not much larger than the touched set, otherwise by sorting the set.
    template <class Visit>
    void forEachInOrder(Visit&& visit)
    {
        auto window = static_cast<std::size_t>(width_ * height_);
        if (window <= 8 * touched_.size() + 64) {
            for (std::size_t slot = 0; slot < window; ++slot)
                if (counts_[slot] != 0)
                    visit(slot);
        } else {
            sortTouched();
            for (std::size_t slot : touched_)
                visit(slot);
        }
    }

    // Frees the arrays when they have grown past what ordinary designs use.
    void trimLarge()
    {
        clear();
        if (lengths_.size() > (std::size_t{1} << 18)) {
            lengths_ = {};
            counts_ = {};
            touched_ = {};
        }
    }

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

FlatCells& scratchCells()
{
    thread_local FlatCells cells;
    return cells;
}

} // namespace

DensityGrid::CellMap::CellMap(std::initializer_list<value_type> cells)
    : CellMap(std::vector<value_type>(cells))
{
}

DensityGrid::CellMap::CellMap(std::vector<value_type> cells) : cells_(std::move(cells))
{
    std::stable_sort(cells_.begin(), cells_.end(),
                     [](const value_type& a, const value_type& b) { return rowMajorLess(a.first, b.first); });
    cells_.erase(std::unique(cells_.begin(), cells_.end(),
                             [](const value_type& a, const value_type& b) { return a.first == b.first; }),
                 cells_.end());
}

DensityGrid::CellMap::const_iterator DensityGrid::CellMap::find(const Index& index) const
{
    auto found = std::lower_bound(cells_.begin(), cells_.end(), index,
                                  [](const value_type& a, const Index& b) { return rowMajorLess(a.first, b); });
    return found != cells_.end() && found->first == index ? found : cells_.end();
}

const DensityGrid::Cell& DensityGrid::CellMap::at(const Index& index) const
{
    auto found = find(index);
    if (found == end())
        throw std::out_of_range("DensityGrid::CellMap::at");
    return found->second;
}

void DensityGrid::addSegment(LengthMap& lengths, double x0, double y0, double x1, double y1, double s)
{
    spreadSegment(x0, y0, x1, y1, CellLocator(s), [&](const Index& cell, double length) { lengths[cell] += length; });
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

// Runs job(0) ... job(count − 1), on a few threads when there are enough segments to
// repay starting them; the calling thread takes part. Jobs handle their own failures.
// Cancellation is observed by the jobs' callers: a job in progress runs to its end.
template <class Job>
void spreadAll(std::size_t count, std::size_t segmentCount, Job&& job)
{
    constexpr std::size_t kSegmentsPerThread = 20000;
    constexpr unsigned kMaxThreads = 4;
    unsigned threads = std::min({std::max(1u, std::thread::hardware_concurrency()), kMaxThreads,
                                 static_cast<unsigned>(std::min<std::size_t>(count, kMaxThreads)),
                                 static_cast<unsigned>(std::min<std::size_t>(segmentCount / kSegmentsPerThread + 1,
                                                                             kMaxThreads))});
    if (threads <= 1) {
        for (std::size_t at = 0; at < count; ++at)
            job(at);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t at = next++; at < count; at = next++)
            job(at);
    };
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    try {
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to be had: the calling thread does the rest alone.
    }
    work();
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

    FlatCells& flat = scratchCells();
    // Returns a very large window's memory once the analysis is over, however it ends.
    struct Trim {
        FlatCells& cells;
        ~Trim()
        {
            cells.trimLarge();
            crossingScratch().trimLarge();
        }
    } trim{flat};
    const CellLocator locator(s);

    // An object's segments summed per cell, in the order of the cached list. Runs on any
    // thread: the scratch arrays are the calling thread's own.
    auto spreadObject = [&](const BlockWalk& walk, std::vector<CellLength>& lengths) {
        FlatCells& cells = scratchCells();
        // The window is padded by a cell on each side against rounding at its edges; a
        // piece that still falls outside sends the object through the hash map instead.
        bool useFlat = !walk.segments.empty() &&
                       cells.reset(cellOf(walk.minX / 10.0, s) - 1, cellOf(walk.minY / 10.0, s) - 1,
                                   cellOf(walk.maxX / 10.0, s) + 1, cellOf(walk.maxY / 10.0, s) + 1);
        if (useFlat) {
            struct Sink {
                FlatCells& cells;
                bool& inside;
                void operator()(const Index& cell, double length)
                {
                    if (!cells.add(cell, length))
                        inside = false;
                }
                void run(bool alongX, std::int64_t fixed, std::int64_t firstCell, int step, const double* ts,
                         std::ptrdiff_t count, double length)
                {
                    if (!cells.addRun(alongX, fixed, firstCell, step, ts, count, length))
                        inside = false;
                }
            } sink{cells, useFlat};
            for (const auto& segment : walk.segments) {
                spreadSegment(segment.x0, segment.y0, segment.x1, segment.y1, locator, sink);
                if (!useFlat)
                    break;
                if (cells.touchedCount() >= kMaxCells) {
                    cells.clear();
                    throwTooManyCells();
                }
            }
        }
        if (useFlat) {
            lengths.reserve(cells.touchedCount());
            cells.forEachInOrder([&](std::size_t slot) { lengths.push_back({cells.index(slot), cells.length(slot)}); });
            cells.clear();
        } else {
            cells.clear();
            DensityGrid::LengthMap map;
            for (const auto& segment : walk.segments)
                DensityGrid::addSegment(map, segment.x0, segment.y0, segment.x1, segment.y1, s);
            lengths.reserve(map.size());
            for (const auto& [index, length] : map)
                lengths.push_back({index, length});
            std::sort(lengths.begin(), lengths.end(),
                      [](const CellLength& a, const CellLength& b) { return rowMajorLess(a.index, b.index); });
        }
    };

    // Changed objects are generated and walked here in design order, then spread over the
    // cells (side by side when there is much to do), then stored in design order up to the
    // first failure, so the cache ends as if each had been done in turn.
    struct Pending {
        const DesignObject* object;
        std::int64_t colorIndex;
        BlockWalk walk;
        std::vector<CellLength> lengths;
        std::exception_ptr failure;
    };
    std::vector<Pending> pending;
    std::exception_ptr stopped;
    std::size_t segmentCount = 0;
    const GenerationContext context;
    try {
        for (const DesignObject* object : visible) {
            checkCancellation();
            auto found = cache_.find(object->id());
            if (found != cache_.end() && found->second.object == *object)
                continue;
            StitchBlock block = generateStitches(*object, context);
            pending.push_back({object, block.colorIndex, walkBlock(block), {}, nullptr});
            segmentCount += pending.back().walk.segments.size();
        }
    } catch (...) {
        stopped = std::current_exception();
    }
    spreadAll(pending.size(), segmentCount, [&](std::size_t at) {
        Pending& job = pending[at];
        try {
            spreadObject(job.walk, job.lengths);
        } catch (...) {
            job.failure = std::current_exception();
        }
    });
    for (Pending& job : pending) {
        if (job.failure)
            std::rethrow_exception(job.failure);
        cache_.insert_or_assign(job.object->id(), Cached{*job.object, std::move(job.lengths), job.walk.firstMove,
                                                         job.walk.lastPoint, job.colorIndex});
        ++recomputedObjectCount_;
    }
    if (stopped)
        std::rethrow_exception(stopped);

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
                spreadSegment(previousEnd->x / 10.0, previousEnd->y / 10.0, p.x / 10.0, p.y / 10.0, locator,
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
    std::vector<DensityGrid::CellMap::value_type> cells;
    if (any && flat.reset(minX, minY, maxX, maxY)) {
        for (const auto& contribution : contributions)
            forEachCell(contribution, [&](const Index& index, double length) { flat.add(index, length); });
        // Slots run by row, then column: the cells come out in the map's order.
        cells.reserve(flat.touchedCount());
        flat.forEachInOrder([&](std::size_t slot) {
            cells.emplace_back(flat.index(slot), DensityGrid::Cell{flat.length(slot), flat.count(slot)});
        });
        grid.cells = DensityGrid::CellMap(DensityGrid::CellMap::Ordered{}, std::move(cells));
    } else {
        std::unordered_map<Index, DensityGrid::Cell, DensityGrid::IndexHash> sums;
        for (const auto& contribution : contributions)
            forEachCell(contribution, [&](const Index& index, double length) {
                auto& cell = sums[index];
                cell.lengthMM += length;
                cell.objectCount += 1;
            });
        cells.assign(sums.begin(), sums.end());
        grid.cells = DensityGrid::CellMap(std::move(cells));
    }
    return grid;
}

DensityGrid DensityAnalysisCache::analyze(const Design& design, double cellSizeMM)
{
    std::lock_guard lock(mutex_);
    return accumulator_.analyze(design, cellSizeMM);
}

} // namespace qm
