#include "Engine/Generation/TravelTrims.h"

#include <cmath>
#include <optional>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/EntryExitTravel.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"

namespace qm {

namespace {

constexpr double kLongTravelMM = 10.0;

// Where an object's needle first and last goes, and in which colour; none for hidden objects,
// objects that do not generate and objects without needle moves.
struct NeedleEnds {
    std::int64_t colorIndex = 0;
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
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::optional<Point> first, last;
    for (const auto& record : block.stitches())
        if (record.movesNeedle()) {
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
    return object.base().trimBefore.value_or(false) || object.base().jumpBefore.value_or(false);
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
        if (!ends)
            continue;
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
    for (std::size_t i = std::min(firstMarked, objects.size()); i-- > 0 && !previous;)
        previous = needleEnds(objects[i]);
    std::vector<std::optional<NeedleEnds>> ends;
    std::vector<std::vector<Polyline>> rings;
    for (std::size_t i = firstMarked; i < objects.size(); ++i) {
        ends.push_back(needleEnds(objects[i]));
        rings.push_back(clippedCoverageRings(objects[i]));
    }
    for (std::size_t k = 0; k < ends.size(); ++k) {
        checkCancellation();
        if (!ends[k])
            continue;
        auto& object = objects[firstMarked + k];
        if (previous && previous->colorIndex == ends[k]->colorIndex && !hasTravelFlag(object) &&
            distanceMM(previous->last, ends[k]->first) > kShortTravelMM) {
            TravelCoverage later;
            for (std::size_t j = k; j < rings.size(); ++j)
                if (!rings[j].empty())
                    later.push_back(rings[j]);
            const FPoint from{previous->last.x / 10.0, previous->last.y / 10.0};
            const FPoint to{ends[k]->first.x / 10.0, ends[k]->first.y / 10.0};
            if (later.empty() || !segmentInCoverage(from, to, later))
                markTrim(object);
        }
        previous = ends[k];
    }
}

} // namespace qm
