#pragma once

#include "Engine/Geometry/BezierPath.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm::test {

// A run whose curve has one segment per pair of consecutive anchors, its handles lifted 2 mm
// (`lift`) off the chord.
inline DesignObject curveRun(std::uint64_t n, std::vector<FPoint> anchors, bool closed = false,
                             std::int64_t colorIndex = 0, double lift = 2)
{
    auto object = run(n, 0, 0, colorIndex);
    std::vector<CubicBezierSegment> segments;
    for (std::size_t i = 0; i + 1 < anchors.size(); ++i) {
        const FPoint a = anchors[i], b = anchors[i + 1];
        segments.emplace_back(id(1000 * n + i), a, FPoint{a.x + (b.x - a.x) / 3, a.y + lift},
                              FPoint{a.x + 2 * (b.x - a.x) / 3, b.y + lift}, b);
    }
    object.as<RunObject>()->path = line(anchors);
    object.as<RunObject>()->curve = BezierPath(id(100 + n), std::move(segments), closed);
    return object;
}

} // namespace qm::test
