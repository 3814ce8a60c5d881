#include "Engine/Generation/TravelTrims.h"

#include <cmath>
#include <optional>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"

namespace qm {

namespace {

constexpr double kLongTravelMM = 10.0;

} // namespace

void markTrimsBeforeLongTravel(std::vector<DesignObject>& objects)
{
    std::optional<std::int64_t> previousColor;
    std::optional<Point> previousNeedle;
    for (auto& object : objects) {
        if (!object.base().visible)
            continue;
        StitchBlock block;
        try {
            block = generateStitches(object, GenerationContext{});
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception&) {
            continue;
        }
        std::optional<Point> first, last;
        for (const auto& record : block.stitches())
            if (record.movesNeedle()) {
                if (!first)
                    first = record.point;
                last = record.point;
            }
        if (!first)
            continue;
        const ObjectBase& base = object.base();
        if (previousNeedle && previousColor == block.colorIndex && !base.trimBefore.value_or(false) &&
            !base.jumpBefore.value_or(false) &&
            std::hypot(double(first->x) - previousNeedle->x, double(first->y) - previousNeedle->y) / 10.0 >
                kLongTravelMM)
            object.modifyBase([](ObjectBase& b) { b.trimBefore = true; });
        previousColor = block.colorIndex;
        previousNeedle = last;
    }
}

} // namespace qm
