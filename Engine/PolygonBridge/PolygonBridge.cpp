/*
 * Checks raw integer rings, runs them through the Clipper library and returns the outcome as a
 * heap-allocated record read through the accessor functions. Both entry points take one path:
 * allocate the record, then, inside runGuarded, convert and check the input, build a PolyTree and
 * flatten it into rings with parent indices. Errors travel as C++ exceptions internally and become
 * status codes before control returns through the C interface.
 */
#include "Engine/PolygonBridge/PolygonBridge.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include <polyclipping/clipper.hpp>

// rings and parents run in parallel: rings[i] holds flat x, y pairs and parents[i] the index of
// the ring around it. flatten appends to both together and a failure clears both.
struct PolygonResult {
    int32_t status = QM_POLYGON_OK;
    std::vector<std::vector<int64_t>> rings;
    std::vector<int32_t> parents;
};

namespace {

constexpr int32_t maxRings = 256;
// Limits a single ring and also the total of one ring set. Subject and clip are counted
// separately, so one call can bring up to 4096 points.
constexpr int64_t maxPointsPerInput = 2048;
constexpr int64_t maxCoordinate = 1000000000;  // 1,000,000 mm
constexpr double maxOffsetDistance = 1000000.0; // 1,000 mm
constexpr double minStrokeDistance = 50.0;      // half of 0.1 mm
constexpr double maxStrokeDistance = 50000.0;   // half of 100 mm
constexpr std::size_t maxOutputRings = 4096;
constexpr std::size_t maxOutputPoints = 100000;
// A miter corner reaching further than twice the offset distance is squared off instead.
constexpr double miterLimit = 2.0;
constexpr double arcTolerance = 10.0; // 0.01 mm

// Internal failure kinds; the reason words stay inside the bridge.
struct InvalidInput {
    const char* reason;
};
struct OperationFailed {
    const char* reason;
};
struct OutputBudget {};

// Works in two passes so that every ring size and their total are checked before the first
// coordinate is read.
ClipperLib::Paths convertRingSet(const int64_t* points, const int32_t* sizes, int32_t count, int32_t minimumPoints)
{
    if (count < 0 || count > maxRings)
        throw InvalidInput{"rings"};
    ClipperLib::Paths paths;
    // No rings is valid input, and the pointers may then be null, as for a union without a clip
    // set.
    if (count == 0)
        return paths;
    if (points == nullptr || sizes == nullptr)
        throw InvalidInput{"rings"};
    paths.reserve(static_cast<std::size_t>(count));
    int64_t total = 0;
    for (int32_t ring = 0; ring < count; ++ring) {
        const int64_t size = sizes[ring];
        // This also rejects negative sizes, so the cast to size_t in the second pass cannot wrap.
        if (size < minimumPoints || size > maxPointsPerInput)
            throw InvalidInput{"vertices"};
        total += size;
        if (total > maxPointsPerInput)
            throw InvalidInput{"vertices"};
    }
    std::size_t offset = 0;
    for (int32_t ring = 0; ring < count; ++ring) {
        const auto size = static_cast<std::size_t>(sizes[ring]);
        ClipperLib::Path path;
        path.reserve(size);
        for (std::size_t i = 0; i < size; ++i) {
            // offset counts points, not values: after a first ring of 4 points, the second ring
            // starts at points[8].
            const int64_t x = points[2 * (offset + i)];
            const int64_t y = points[2 * (offset + i) + 1];
            if (x < -maxCoordinate || x > maxCoordinate || y < -maxCoordinate || y > maxCoordinate)
                throw InvalidInput{"coordinate"};
            path.emplace_back(x, y);
        }
        offset += size;
        paths.push_back(std::move(path));
    }
    return paths;
}

ClipperLib::JoinType joinType(int32_t join)
{
    switch (join) {
    case 0: return ClipperLib::jtMiter;
    case 1: return ClipperLib::jtRound;
    default: return ClipperLib::jtSquare;
    }
}

ClipperLib::EndType capEndType(int32_t cap)
{
    switch (cap) {
    case 0: return ClipperLib::etOpenButt;
    case 1: return ClipperLib::etOpenRound;
    default: return ClipperLib::etOpenSquare;
    }
}

ClipperLib::ClipType clipType(int32_t operation)
{
    // Callers have already limited the range; operation 4, the offset, is handled separately and
    // does not get here.
    switch (operation) {
    case 0: return ClipperLib::ctUnion;
    case 1: return ClipperLib::ctIntersection;
    case 2: return ClipperLib::ctDifference;
    default: return ClipperLib::ctXor;
    }
}

ClipperLib::PolyFillType fillType(int32_t fillRule)
{
    return fillRule == 0 ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
}

// Depth-first pre-order walk of the tree, children in library order, with the output
// budget enforced before each ring is copied.
void flatten(const ClipperLib::PolyTree& tree, PolygonResult& result)
{
    struct Pending {
        const ClipperLib::PolyNode* node;
        int32_t parent;
    };
    std::vector<Pending> stack;
    // Children are pushed in reverse so the first is popped first. For siblings A and B where A
    // holds A1, the result is A (index 0, parent -1), A1 (index 1, parent 0), B (index 2, parent
    // -1).
    for (auto it = tree.Childs.rbegin(); it != tree.Childs.rend(); ++it)
        stack.push_back({*it, -1});
    std::size_t budget = 0;
    while (!stack.empty()) {
        const Pending current = stack.back();
        stack.pop_back();
        const auto& contour = current.node->Contour;
        budget += contour.size();
        // Exactly 100000 points or 4096 rings still pass; one more of either stops the walk.
        if (budget > maxOutputPoints || result.rings.size() >= maxOutputRings)
            throw OutputBudget{};
        std::vector<int64_t> ring;
        ring.reserve(contour.size() * 2);
        for (const auto& point : contour) {
            ring.push_back(point.X);
            ring.push_back(point.Y);
        }
        // Taken before the push, so it is the position this ring is about to occupy and the parent
        // index its children will carry.
        const auto index = static_cast<int32_t>(result.rings.size());
        result.rings.push_back(std::move(ring));
        result.parents.push_back(current.parent);
        const auto& children = current.node->Childs;
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, index});
    }
}

// Runs the body and turns whatever it throws into a status, since an exception must not cross into
// a C caller. The catch-all also covers OperationFailed, exceptions from the library and failed
// allocations.
template <class Body>
void runGuarded(PolygonResult& result, Body&& body)
{
    try {
        body();
        return;
    } catch (const InvalidInput&) {
        result.status = QM_POLYGON_INVALID_INPUT;
    } catch (const OutputBudget&) {
        result.status = QM_POLYGON_OUTPUT_BUDGET;
    } catch (...) {
        result.status = QM_POLYGON_FAILED;
    }
    // flatten may have stored some rings before it threw; dropping them ensures that a failed
    // status always comes with zero rings.
    result.rings.clear();
    result.rings.shrink_to_fit();
    result.parents.clear();
    result.parents.shrink_to_fit();
}

} // namespace

extern "C" {

PolygonResult* qm_polygon_execute(const int64_t* subject_points, const int32_t* subject_sizes, int32_t subject_count,
                                  const int64_t* clip_points, const int32_t* clip_sizes, int32_t clip_count,
                                  int32_t operation, int32_t join, double distance, int32_t fill_rule)
{
    // This allocation happens outside the guard, so it must not throw; a null handle is later
    // reported as QM_POLYGON_FAILED by qm_polygon_error.
    auto* result = new (std::nothrow) PolygonResult();
    if (result == nullptr)
        return nullptr;
    runGuarded(*result, [&] {
        ClipperLib::Paths subject = convertRingSet(subject_points, subject_sizes, subject_count, 3);
        ClipperLib::Paths clip = convertRingSet(clip_points, clip_sizes, clip_count, 3);
        // Only the magnitude of the distance is limited, because a negative offset is legal and
        // shrinks the shape.
        if (operation < 0 || operation > 4 || !std::isfinite(distance) || std::fabs(distance) > maxOffsetDistance ||
            join < 0 || join > 2 || fill_rule < 0 || fill_rule > 1)
            throw InvalidInput{"operation"};

        ClipperLib::Clipper clipper;
        // AddPaths returns false when no ring encloses any area. The clipper then reports
        // failure for lack of input, although the true answer is simply empty.
        const bool addedSubject = clipper.AddPaths(subject, ClipperLib::ptSubject, true);
        const bool addedClip = clipper.AddPaths(clip, ClipperLib::ptClip, true);
        ClipperLib::PolyTree tree;
        if (!addedSubject && !addedClip) {
            // Nothing to clip or offset: success with no rings.
        } else if (operation <= 3) {
            if (!clipper.Execute(clipType(operation), tree, fillType(fill_rule)))
                throw OperationFailed{"clip"};
        } else {
            // Normalise everything added into simple rings before offsetting them.
            ClipperLib::Paths united;
            if (!clipper.Execute(ClipperLib::ctUnion, united, fillType(fill_rule)))
                throw OperationFailed{"normalize"};
            ClipperLib::ClipperOffset offsetter(miterLimit, arcTolerance);
            // With a miter join, a 1000 by 1000 square offset by 100 becomes 1200 by 1200, and by
            // -100 becomes 800 by 800.
            offsetter.AddPaths(united, joinType(join), ClipperLib::etClosedPolygon);
            offsetter.Execute(tree, distance);
        }
        flatten(tree, *result);
    });
    return result;
}

PolygonResult* qm_polygon_stroke(const int64_t* points, int32_t point_count, int32_t join, int32_t cap,
                                 int32_t closed, double distance)
{
    auto* result = new (std::nothrow) PolygonResult();
    if (result == nullptr)
        return nullptr;
    runGuarded(*result, [&] {
        if (cap < 0 || cap > 2 || join < 0 || join > 2 || !std::isfinite(distance) || distance < minStrokeDistance ||
            distance > maxStrokeDistance || closed < 0 || closed > 1)
            throw InvalidInput{"stroke"};
        const int32_t size = point_count;
        // The path travels as a set of one ring, which is why the count is passed by address. An
        // open path needs 2 points, a closed one 3.
        ClipperLib::Paths path = convertRingSet(points, &size, 1, closed == 1 ? 3 : 2);
        ClipperLib::ClipperOffset offsetter(miterLimit, arcTolerance);
        // A closed line is stroked along both sides of its ring and has no ends, so cap is
        // range-checked but otherwise ignored.
        offsetter.AddPaths(path, joinType(join), closed == 1 ? ClipperLib::etClosedLine : capEndType(cap));
        ClipperLib::PolyTree tree;
        offsetter.Execute(tree, distance);
        flatten(tree, *result);
    });
    return result;
}

int32_t qm_polygon_error(const PolygonResult* result)
{
    return result == nullptr ? QM_POLYGON_FAILED : result->status;
}

int32_t qm_polygon_count(const PolygonResult* result)
{
    return result == nullptr ? 0 : static_cast<int32_t>(result->rings.size());
}

uint64_t qm_polygon_ring_size(const PolygonResult* result, int32_t index)
{
    if (result == nullptr || index < 0 || static_cast<std::size_t>(index) >= result->rings.size())
        return 0;
    // Each point takes two entries, so 8 stored values are a ring of 4 points.
    return result->rings[static_cast<std::size_t>(index)].size() / 2;
}

const int64_t* qm_polygon_ring_points(const PolygonResult* result, int32_t index)
{
    if (result == nullptr || index < 0 || static_cast<std::size_t>(index) >= result->rings.size())
        return nullptr;
    return result->rings[static_cast<std::size_t>(index)].data();
}

int32_t qm_polygon_parent(const PolygonResult* result, int32_t index)
{
    // An index out of range gives -1, the same answer as a top-level ring, so callers must compare
    // the index with qm_polygon_count to tell them apart.
    if (result == nullptr || index < 0 || static_cast<std::size_t>(index) >= result->parents.size())
        return -1;
    return result->parents[static_cast<std::size_t>(index)];
}

void qm_polygon_free(PolygonResult* result)
{
    // Deleting null does nothing, so a handle from a failed allocation can be passed here too.
    delete result;
}

} // extern "C"
