/*
 * Generates the underlay stitches of single objects and finds which objects' underlay runs close
 * together. For lettering, underlayBlock and underlayStitches call each other, so each component
 * is generated and clipped before it is joined into one block. The search turns needle movements
 * into segments in millimetres, compares each new segment with earlier ones of other owners in the
 * same grid cells, and then files it in the grid. The result also steers the search: a pair
 * already recorded is not measured again. Exceeding a work limit throws, so no partial result is
 * returned.
 */
#include "Engine/Production/Checks/UnderlayOverlap.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/FillGenerator.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/SatinGenerator.h"
#include "Engine/Generation/SewingClipCutting.h"
#include "Engine/Production/Checks/LetteringComponents.h"

namespace qm {

namespace {

constexpr double kProximityMM = 0.2;
constexpr double kCloseMM = 0.200000001;
constexpr std::int64_t kMaxBucketsPerSegment = 10000;
constexpr std::int64_t kMaxBucketVisits = 1000000;
constexpr std::size_t kMaxSegments = 100000;
constexpr std::int64_t kMaxComparisons = 4000000;
constexpr std::size_t kMaxLetteringRecords = 2000000;

// Cells that collide here are still told apart by Cell's equality, so the hash affects speed and
// not the result. The casts to unsigned make the arithmetic wrap in a defined way for the negative
// cells left of or above the origin.
struct CellHash {
    std::size_t operator()(const UnderlayOverlap::Cell& cell) const noexcept
    {
        auto x = static_cast<std::uint64_t>(cell.x);
        auto y = static_cast<std::uint64_t>(cell.y);
        return std::hash<std::uint64_t>{}(x * 0x9E3779B97F4A7C15ull ^ (y + 0x632BE59BD9B4E019ull + (x << 6)));
    }
};

double cross(double ux, double uy, double vx, double vy)
{
    return ux * vy - uy * vx;
}

double pointSegmentDistance(const FPoint& p, const FPoint& a, const FPoint& b)
{
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared <= 0)
        return std::hypot(p.x - a.x, p.y - a.y);
    // The projection onto the line is clamped to the segment's ends. For p (3,1), a (0,0) and b
    // (2,0), t is 6/4 = 1.5, becomes 1, and the distance is measured to b: about 1.41.
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

[[noreturn]] void workLimit()
{
    throw GenerationError::invalidParameter("Underlay analysis work limit");
}

} // namespace

bool UnderlayOverlap::close(const FPoint& p0, const FPoint& p1, const FPoint& q0, const FPoint& q1)
{
    bool boxesOverlap = std::min(p0.x, p1.x) <= std::max(q0.x, q1.x) && std::min(q0.x, q1.x) <= std::max(p0.x, p1.x) &&
                        std::min(p0.y, p1.y) <= std::max(q0.y, q1.y) && std::min(q0.y, q1.y) <= std::max(p0.y, p1.y);
    // Collinear segments give zero for both products even when they lie far apart, so the sign
    // test below counts only when the boxes meet.
    if (boxesOverlap) {
        double px = p1.x - p0.x, py = p1.y - p0.y;
        double qx = q1.x - q0.x, qy = q1.y - q0.y;
        // A product of zero or less means that the two ends of one segment lie on opposite sides
        // of the other's line, or on it. For (0,0)-(2,0) and (1,-1)-(1,1) the crosses are -2 and
        // 2, then 2 and -2; both products are -4, so the segments cross.
        double s1 = cross(px, py, q0.x - p0.x, q0.y - p0.y) * cross(px, py, q1.x - p0.x, q1.y - p0.y);
        double s2 = cross(qx, qy, p0.x - q0.x, p0.y - q0.y) * cross(qx, qy, p1.x - q0.x, p1.y - q0.y);
        if (s1 <= 0 && s2 <= 0)
            return true;
    }
    // Two segments that do not meet are nearest at an end point of one of them, so these four
    // distances are enough.
    double nearest = std::min({pointSegmentDistance(p0, q0, q1), pointSegmentDistance(p1, q0, q1),
                               pointSegmentDistance(q0, p0, p1), pointSegmentDistance(q1, p0, p1)});
    return nearest <= kCloseMM;
}

StitchBlock UnderlayOverlap::underlayBlock(const DesignObject& object)
{
    DesignObject copy = object;
    // The clip is taken off the copy so that the underlay is generated for the whole shape; the
    // finished stitches are then cut with the clip still held by the original object.
    copy.modifyBase([](ObjectBase& base) { base.sewingClip.reset(); });
    StitchBlock block = underlayStitches(copy);
    if (object.base().sewingClip)
        return cutToSewingClip(block, *object.base().sewingClip);
    return block;
}

StitchBlock UnderlayOverlap::underlayStitches(const DesignObject& object)
{
    if (const auto* satin = object.as<SatinObject>())
        return generateSatinStitches(*satin, false);
    if (const auto* fill = object.as<FillObject>())
        return generateFillStitches(*fill, false);
    if (const auto* lettering = object.as<LetteringObject>()) {
        StitchBlock joined(lettering->base.colorIndex);
        for (const auto& component : letteringComponents(*lettering, false)) {
            StitchBlock part = underlayBlock(component);
            // The extra 1 leaves room for the joining jump below, and the test comes before the
            // part is appended.
            if (joined.stitches().size() + part.stitches().size() + 1 > kMaxLetteringRecords)
                throw GenerationError::invalidParameter("Lettering underlay exceeds analysis limit");
            if (!joined.isEmpty()) {
                // The jump leads to the part's first needle position. Without it, a part that
                // starts with a stitch would give the search a false segment from the end of the
                // previous component.
                for (const auto& record : part.stitches()) {
                    if (movesNeedle(record.kind)) {
                        joined.append(Stitch(Stitch::Kind::jump, record.point));
                        break;
                    }
                }
            }
            for (const auto& record : part.stitches())
                joined.append(record);
        }
        return joined;
    }
    return StitchBlock(object.base().colorIndex);
}

UnderlayOverlap::Result UnderlayOverlap::check(const Input& blocks)
{
    return run(blocks, false);
}

UnderlayOverlap::Result UnderlayOverlap::checkCancellable(const Input& blocks)
{
    return run(blocks, true);
}

UnderlayOverlap::Result UnderlayOverlap::run(const Input& blocks, bool cancellable)
{
    std::vector<Segment> segments;
    // Each bucket keeps its segments grouped by owner, so a dense stitch run of one object
    // never walks its own segments; the groups hold indices in order of acceptance.
    struct Group {
        std::uint32_t owner;
        std::vector<std::uint32_t> indices;
    };
    std::unordered_map<Cell, std::vector<Group>, CellHash> buckets;
    std::unordered_map<Uuid, std::uint32_t> ownerNumbers;
    std::vector<Uuid> owners;
    Result result;
    std::int64_t work = 0;
    std::int64_t comparisons = 0;
    std::vector<std::uint32_t> candidates;

    // Looking one way is enough because pairs are stored in both directions. It uses find, since
    // operator[] would add empty keys for owners without neighbours.
    auto known = [&](const Uuid& a, const Uuid& b) {
        auto found = result.find(a);
        return found != result.end() && found->second.count(b) > 0;
    };

    for (const auto& [owner, block] : blocks) {
        if (cancellable)
            checkCancellation();
        // An owner that appears in several input entries keeps its first number, so its blocks are
        // not compared with each other.
        auto [numbered, added] = ownerNumbers.try_emplace(owner, static_cast<std::uint32_t>(owners.size()));
        if (added)
            owners.push_back(owner);
        const std::uint32_t ownerNumber = numbered->second;
        // The pen starts empty for each block, so no segment links two blocks.
        std::optional<FPoint> pen;
        const auto& records = block.stitches();
        for (std::size_t index = 0; index < records.size(); ++index) {
            if (cancellable && index % 1024 == 0)
                checkCancellation();
            const Stitch& record = records[index];
            if (!movesNeedle(record.kind))
                continue;
            FPoint here{record.point.x / 10.0, record.point.y / 10.0};
            // Jumps, the first position and repeated positions only set the pen; a segment needs a
            // stitch to a new place.
            if (record.kind == Stitch::Kind::jump || !pen || (pen->x == here.x && pen->y == here.y)) {
                pen = here;
                continue;
            }
            FPoint start = *pen;
            // Cells are 2 mm wide and the box is widened by 0.2 mm on each side. From x 1.9 to 3.0
            // the range is 1.7 to 3.2, which gives cells 0 and 1. As stored segments are widened
            // too, two segments within the limit share a cell.
            auto bucket = [](double v) { return static_cast<std::int64_t>(std::floor(v * 0.5)); };
            std::int64_t ix0 = bucket(std::min(start.x, here.x) - kProximityMM);
            std::int64_t ix1 = bucket(std::max(start.x, here.x) + kProximityMM);
            std::int64_t iy0 = bucket(std::min(start.y, here.y) - kProximityMM);
            std::int64_t iy1 = bucket(std::max(start.y, here.y) + kProximityMM);
            // Checked in doubles first so a huge span cannot overflow the product.
            double span = static_cast<double>(ix1 - ix0 + 1) * static_cast<double>(iy1 - iy0 + 1);
            if (span > kMaxBucketsPerSegment)
                workLimit();
            std::int64_t n = (ix1 - ix0 + 1) * (iy1 - iy0 + 1);
            work += n;
            if (work > kMaxBucketVisits || segments.size() >= kMaxSegments)
                workLimit();

            candidates.clear();
            for (std::int64_t x = ix0; x <= ix1; ++x)
                for (std::int64_t y = iy0; y <= iy1; ++y) {
                    auto found = buckets.find(Cell{x, y});
                    if (found == buckets.end())
                        continue;
                    for (const auto& group : found->second)
                        if (group.owner != ownerNumber && !known(owner, owners[group.owner]))
                            candidates.insert(candidates.end(), group.indices.begin(), group.indices.end());
                }
            // A segment filed in several cells is collected several times; sorting puts the copies
            // side by side for unique to drop.
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

            for (auto candidate : candidates) {
                const Segment& other = segments[candidate];
                // The pair is looked up again because an earlier candidate in this loop may have
                // just recorded it.
                if (other.owner == owner || known(owner, other.owner))
                    continue;
                ++comparisons;
                if (cancellable && comparisons % 1024 == 0)
                    checkCancellation();
                if (comparisons > kMaxComparisons)
                    throw GenerationError::invalidParameter("Underlay analysis comparison limit");
                if (close(start, here, other.a, other.b)) {
                    result[owner].insert(other.owner);
                    result[other.owner].insert(owner);
                }
            }

            // The segment is filed only after its comparisons, so each one is tested against
            // earlier segments and never against itself.
            auto accepted = static_cast<std::uint32_t>(segments.size());
            segments.push_back(Segment{owner, start, here});
            for (std::int64_t x = ix0; x <= ix1; ++x)
                for (std::int64_t y = iy0; y <= iy1; ++y) {
                    auto& groups = buckets[Cell{x, y}];
                    // The search runs from the back because the current owner's group is normally
                    // the last one added to the cell.
                    auto group = std::find_if(groups.rbegin(), groups.rend(),
                                              [&](const Group& g) { return g.owner == ownerNumber; });
                    if (group == groups.rend())
                        groups.push_back(Group{ownerNumber, {accepted}});
                    else
                        group->indices.push_back(accepted);
                }
            pen = here;
        }
    }
    return result;
}

} // namespace qm
