#pragma once

// Thread density on a square grid anchored at the millimetre origin, computed object by
// object from the objects' own stitches and kept per object so that only changed objects
// are recomputed.

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Model/Design.h"
#include "Engine/Stitches/Stitch.h"

namespace qm {

struct DensityGrid {
    struct Index {
        std::int64_t x = 0;
        std::int64_t y = 0;
        bool operator==(const Index&) const = default;
    };
    struct IndexHash {
        std::size_t operator()(const Index& index) const noexcept
        {
            auto x = static_cast<std::uint64_t>(index.x);
            auto y = static_cast<std::uint64_t>(index.y);
            return std::hash<std::uint64_t>{}(x * 0x9E3779B97F4A7C15ull ^ (y + 0x632BE59BD9B4E019ull + (x << 6)));
        }
    };
    struct Cell {
        double lengthMM = 0;
        std::int64_t objectCount = 0;
        bool operator==(const Cell&) const = default;
    };
    using LengthMap = std::unordered_map<Index, double, IndexHash>;

    // Cells by index, kept ordered by row (y), then column (x): iteration follows that
    // order, lookups search it, and two maps are equal when they hold the same cells.
    class CellMap {
    public:
        using value_type = std::pair<Index, Cell>;
        using const_iterator = std::vector<value_type>::const_iterator;

        CellMap() = default;
        // Cells in any order; of repeated indices the first is kept.
        CellMap(std::initializer_list<value_type> cells);
        explicit CellMap(std::vector<value_type> cells);

        const_iterator begin() const { return cells_.begin(); }
        const_iterator end() const { return cells_.end(); }
        std::size_t size() const { return cells_.size(); }
        bool empty() const { return cells_.empty(); }

        const_iterator find(const Index& index) const;
        bool contains(const Index& index) const { return find(index) != end(); }
        std::size_t count(const Index& index) const { return contains(index) ? 1 : 0; }
        // Throws std::out_of_range for a cell without thread.
        const Cell& at(const Index& index) const;

        bool operator==(const CellMap&) const = default;

    private:
        friend class DensityAccumulator;
        struct Ordered {};
        CellMap(Ordered, std::vector<value_type> cells) : cells_(std::move(cells)) {}

        std::vector<value_type> cells_;
    };

    double cellSizeMM = 0;
    // Only cells that received thread.
    CellMap cells;

    bool operator==(const DensityGrid&) const = default;

    // Millimetres of thread per square millimetre.
    double density(const Cell& cell) const { return cell.lengthMM / (cellSizeMM * cellSizeMM); }

    // Adds the length of the straight segment (mm) to the cells it crosses. Fails with
    // "Segment spans too many density cells" or "Design occupies too many density cells".
    static void addSegment(LengthMap& lengths, double x0, double y0, double x1, double y1, double cellSize);
};

// Each visible object's contribution kept from one analysis to the next.
class DensityAccumulator {
public:
    // The grid of the design's visible objects; recomputes only objects whose value changed
    // since the last analysis with the same cell size. Fails with "Density cell size must be
    // at least 0.1 mm", the grid limits, generation errors and CancellationError.
    DensityGrid analyze(const Design& design, double cellSizeMM);

    std::int64_t recomputedObjectCount() const { return recomputedObjectCount_; }

private:
    // One cell's share of an object's thread.
    struct CellLength {
        DensityGrid::Index index;
        double lengthMM = 0;
    };
    struct Cached {
        DesignObject object;
        // The object's own thread per cell, ordered by row, then column.
        std::vector<CellLength> lengths;
        std::optional<Stitch> firstMove;
        std::optional<Point> lastPoint;
        std::int64_t colorIndex = 0;
    };
    std::unordered_map<Uuid, Cached> cache_;
    double cellSize_ = 0;
    std::int64_t recomputedObjectCount_ = 0;
};

// The density analyses of one canvas, run one at a time on an accumulator it owns.
class DensityAnalysisCache {
public:
    DensityGrid analyze(const Design& design, double cellSizeMM);

private:
    std::mutex mutex_;
    DensityAccumulator accumulator_;
};

} // namespace qm
