/*
 * Decides which objects need a trim in front by comparing where the needle leaves one object with
 * where it enters the next. The ends come from generating the stitches of each object, and only
 * neighbours of equal colour without a travel flag are candidates. One pass goes by distance
 * alone; the other also asks whether stitching sewn from then on covers the straight line between
 * the two points. The outcome is written into the objects' trimBefore flag, and objects without
 * needle ends are stepped over without breaking the chain.
 */
#include "Engine/Generation/TravelTrims.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/EntryExitTravel.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Geometry/FBounds.h"

namespace qm {

namespace {

constexpr double kLongTravelMM = 10.0;

// Where an object's needle first and last goes, and in which colour; none for hidden objects,
// objects that do not generate and objects without needle moves.
struct NeedleEnds {
    std::int64_t colorIndex = 0;
    // In tenths of a millimetre; coverage rings are in millimetres, so these are divided by 10
    // before the two meet.
    Point first, last;
};

std::optional<NeedleEnds> needleEnds(const DesignObject& object)
{
    if (!object.base().visible)
        return std::nullopt;
    StitchBlock block;
    try {
        block = generateStitches(object, GenerationContext{});
    } catch (const CancellationError&) {
        // Handled ahead of the general catch so that a cancelled run ends the marking instead of
        // passing for an object that does not generate.
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::optional<Point> first, last;
    for (const auto& record : block.stitches())
        if (record.movesNeedle()) {
            // The first point is kept once found while the last is overwritten by each needle
            // move, so an object with one move has both ends at the same point.
            if (!first)
                first = record.point;
            last = record.point;
        }
    if (!first)
        return std::nullopt;
    return NeedleEnds{block.colorIndex, *first, *last};
}

double distanceMM(const Point& a, const Point& b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y) / 10.0;
}

bool hasTravelFlag(const DesignObject& object)
{
    // An unset flag and one set to false count the same, so an object with trimBefore explicitly
    // false can still be marked.
    return object.base().trimBefore.value_or(false) || object.base().jumpBefore.value_or(false);
}

// The box of every ring point; none without points.
std::optional<FBounds> ringBounds(const std::vector<Polyline>& rings)
{
    std::optional<FBounds> box;
    for (const auto& ring : rings)
        for (const auto& p : ring.points) {
            // The box starts on the first point rather than at zero, which would wrongly stretch
            // it to the origin.
            if (!box)
                box = FBounds{p.x, p.y, p.x, p.y};
            box->minX = std::min(box->minX, p.x);
            box->minY = std::min(box->minY, p.y);
            box->maxX = std::max(box->maxX, p.x);
            box->maxY = std::max(box->maxY, p.y);
        }
    return box;
}

void markTrim(DesignObject& object)
{
    object.modifyBase([](ObjectBase& b) { b.trimBefore = true; });
}

} // namespace

void markTrimsBeforeLongTravel(std::vector<DesignObject>& objects)
{
    std::optional<NeedleEnds> previous;
    for (auto& object : objects) {
        const auto ends = needleEnds(object);
        // previous stays as it was, so the next object is compared with the last one that really
        // sewed.
        if (!ends)
            continue;
        // A last point of (0, 0) and a first point of (0, 100) are exactly 10 mm apart and stay
        // unmarked; (0, 101) is marked if the colours match.
        if (previous && previous->colorIndex == ends->colorIndex && !hasTravelFlag(object) &&
            distanceMM(previous->last, ends->first) > kLongTravelMM)
            markTrim(object);
        previous = ends;
    }
}

void markTrimsBeforeVisibleTravel(std::vector<DesignObject>& objects, std::size_t firstMarked)
{
    // The thread comes from the last visible object before the marked ones.
    std::optional<NeedleEnds> previous;
    // Walks backwards and stops at the first object that has needle ends; the min keeps the index
    // valid when firstMarked lies beyond the list.
    for (std::size_t i = std::min(firstMarked, objects.size()); i-- > 0 && !previous;)
        previous = needleEnds(objects[i]);
    std::vector<std::optional<NeedleEnds>> ends;
    std::vector<std::vector<Polyline>> rings;
    std::vector<std::optional<FBounds>> reach;
    // Ends and rings are gathered for all marked objects first, because each travel is tested
    // against the coverage of objects further on. Index k in these lists stands for
    // objects[firstMarked + k].
    for (std::size_t i = firstMarked; i < objects.size(); ++i) {
        ends.push_back(needleEnds(objects[i]));
        rings.push_back(clippedCoverageRings(objects[i]));
        reach.push_back(ringBounds(rings.back()));
    }
    for (std::size_t k = 0; k < ends.size(); ++k) {
        checkCancellation();
        if (!ends[k])
            continue;
        auto& object = objects[firstMarked + k];
        if (previous && previous->colorIndex == ends[k]->colorIndex && !hasTravelFlag(object) &&
            distanceMM(previous->last, ends[k]->first) > kShortTravelMM) {
            const FPoint from{previous->last.x / 10.0, previous->last.y / 10.0};
            const FPoint to{ends[k]->first.x / 10.0, ends[k]->first.y / 10.0};
            // Only coverage that reaches the travel's box can hold it, which keeps the test
            // short on drawings of many shapes.
            const FBounds box{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
                              std::max(from.y, to.y)};
            TravelCoverage later;
            // Starts at k so that the object being travelled to counts as cover. Earlier objects
            // are left out: they are already sewn, and the thread would lie on top of them.
            for (std::size_t j = k; j < rings.size(); ++j)
                if (reach[j] && reach[j]->minX <= box.maxX && box.minX <= reach[j]->maxX && reach[j]->minY <= box.maxY &&
                    box.minY <= reach[j]->maxY)
                    later.push_back(rings[j]);
            // With no coverage near the travel it is bare thread, and the line test is not needed.
            if (later.empty() || !segmentInCoverage(from, to, later))
                markTrim(object);
        }
        // Also moves on when the object was flagged or in another colour, since the thread now
        // comes from this object either way.
        previous = ends[k];
    }
}

void markTrimsBeforeVisibleTravelBetweenPieces(std::vector<DesignObject>& pieces)
{
    std::vector<std::optional<bool>> jumps;
    for (auto& piece : pieces) {
        // Kept as an optional so that unset, false and true can each be put back exactly.
        jumps.push_back(piece.base().jumpBefore);
        // With the jump flag left on, hasTravelFlag would rule the piece out and it could never be
        // marked. trimBefore is not touched, so a piece that already trims is still passed over.
        piece.modifyBase([](ObjectBase& base) { base.jumpBefore.reset(); });
    }
    markTrimsBeforeVisibleTravel(pieces);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        pieces[i].modifyBase([&](ObjectBase& base) { base.jumpBefore = jumps[i]; });
}

} // namespace qm
