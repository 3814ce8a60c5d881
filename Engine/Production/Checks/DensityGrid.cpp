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

constexpr double kMinimumCellSizeMM = 0.1;
constexpr std::int64_t kMaxCellSteps = 500000;
constexpr std::size_t kMaxCells = 500000;
constexpr std::size_t kCancellationStride = 4096;

std::int64_t cellOf(double value, double size)
{
    return static_cast<std::int64_t>(std::floor(value / size));
}

} // namespace

void DensityGrid::addSegment(LengthMap& lengths, double x0, double y0, double x1, double y1, double s)
{
    double dx = x1 - x0;
    double dy = y1 - y0;
    if (!(dx * dx + dy * dy > 0))
        return;
    // Span checked in doubles so a far-away coordinate cannot overflow the integer range.
    double spanX = std::floor(std::max(x0, x1) / s) - std::floor(std::min(x0, x1) / s);
    double spanY = std::floor(std::max(y0, y1) / s) - std::floor(std::min(y0, y1) / s);
    if (!(spanX + spanY < static_cast<double>(kMaxCellSteps)))
        throw GenerationError::invalidParameter("Segment spans too many density cells");
    std::int64_t ix0 = cellOf(std::min(x0, x1), s), ix1 = cellOf(std::max(x0, x1), s);
    std::int64_t iy0 = cellOf(std::min(y0, y1), s), iy1 = cellOf(std::max(y0, y1), s);

    std::vector<double> ts{0.0, 1.0};
    ts.reserve(static_cast<std::size_t>(ix1 - ix0 + iy1 - iy0 + 2));
    if (x0 != x1)
        for (std::int64_t i = ix0 + 1; i <= ix1; ++i) {
            double t = (static_cast<double>(i) * s - x0) / dx;
            if (t > 0 && t < 1)
                ts.push_back(t);
        }
    if (y0 != y1)
        for (std::int64_t j = iy0 + 1; j <= iy1; ++j) {
            double t = (static_cast<double>(j) * s - y0) / dy;
            if (t > 0 && t < 1)
                ts.push_back(t);
        }
    std::sort(ts.begin(), ts.end());
    double length = std::sqrt(dx * dx + dy * dy);
    for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
        double ta = ts[k], tb = ts[k + 1];
        if (!(ta < tb))
            continue;
        double tm = (ta + tb) / 2;
        Index cell{cellOf(x0 + dx * tm, s), cellOf(y0 + dy * tm, s)};
        lengths[cell] += length * (tb - ta);
    }
    if (lengths.size() >= kMaxCells)
        throw GenerationError::invalidParameter("Design occupies too many density cells");
}

DensityGrid DensityAccumulator::analyze(const Design& design, double cellSizeMM)
{
    if (!std::isfinite(cellSizeMM) || cellSizeMM < kMinimumCellSizeMM)
        throw GenerationError::invalidParameter("Density cell size must be at least 0.1 mm");
    if (cellSizeMM != cellSize_) {
        cache_.clear();
        cellSize_ = cellSizeMM;
    }
    std::vector<const DesignObject*> visible;
    std::unordered_set<Uuid> visibleIDs;
    for (const auto& object : design.objects)
        if (object.base().visible) {
            visible.push_back(&object);
            visibleIDs.insert(object.id());
        }
    std::erase_if(cache_, [&](const auto& entry) { return visibleIDs.count(entry.first) == 0; });
    recomputedObjectCount_ = 0;

    const GenerationContext context;
    for (const DesignObject* object : visible) {
        checkCancellation();
        auto found = cache_.find(object->id());
        if (found != cache_.end() && found->second.object == *object)
            continue;
        StitchBlock block = object->generateStitches(context);
        Cached entry{*object, {}, std::nullopt, std::nullopt, block.colorIndex};
        const auto& records = block.stitches();
        for (std::size_t index = 0; index < records.size(); ++index) {
            const Stitch& record = records[index];
            if (!record.movesNeedle())
                continue;
            if (index % kCancellationStride == 0)
                checkCancellation();
            if (!entry.firstMove)
                entry.firstMove = record;
            if (record.kind == Stitch::Kind::stitch && entry.lastPoint)
                DensityGrid::addSegment(entry.lengths, entry.lastPoint->x / 10.0, entry.lastPoint->y / 10.0,
                                        record.point.x / 10.0, record.point.y / 10.0, cellSizeMM);
            entry.lastPoint = record.point;
        }
        cache_.insert_or_assign(object->id(), std::move(entry));
        ++recomputedObjectCount_;
    }

    DensityGrid grid;
    grid.cellSizeMM = cellSizeMM;
    std::optional<Point> previousEnd;
    std::int64_t previousColor = 0;
    for (const DesignObject* object : visible) {
        auto found = cache_.find(object->id());
        if (found == cache_.end())
            continue;
        const Cached& entry = found->second;
        const DensityGrid::LengthMap* lengths = &entry.lengths;
        DensityGrid::LengthMap connected;
        if (entry.firstMove && entry.firstMove->kind == Stitch::Kind::stitch && previousEnd &&
            entry.colorIndex == previousColor) {
            const Point& p = entry.firstMove->point;
            double distance = std::hypot(static_cast<double>(p.x) - previousEnd->x,
                                         static_cast<double>(p.y) - previousEnd->y);
            if (distance <= 10.0) {
                connected = entry.lengths;
                DensityGrid::addSegment(connected, previousEnd->x / 10.0, previousEnd->y / 10.0, p.x / 10.0,
                                        p.y / 10.0, cellSizeMM);
                lengths = &connected;
            }
        }
        if (entry.lastPoint) {
            previousEnd = entry.lastPoint;
            previousColor = entry.colorIndex;
        }
        for (const auto& [index, length] : *lengths) {
            auto& cell = grid.cells[index];
            cell.lengthMM += length;
            cell.objectCount += 1;
        }
    }
    return grid;
}

DensityGrid DensityAnalysisCache::analyze(const Design& design, double cellSizeMM)
{
    std::lock_guard lock(mutex_);
    return accumulator_.analyze(design, cellSizeMM);
}

} // namespace qm
