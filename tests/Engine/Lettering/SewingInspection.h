#pragma once

// Reading stitch records the way an embroiderer inspects a sew-out: travels (the jumps
// between two stitches), whether a trim cuts them, whether the thread is locked on both
// sides of each trim, and whether a travel lies over stitching or over bare fabric.

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "Engine/Generation/EntryExitTravel.h"
#include "Engine/Geometry/FPoint.h"
#include "Engine/Stitches/Stitch.h"

namespace qm::sewingtest {

// One stretch of jump and trim records between two stitches.
struct Travel {
    std::size_t firstRecord = 0; // the first jump or trim
    std::size_t landing = 0;     // the first stitch after it
    Point from, to;
    bool trimmed = false;
};

inline double lengthMM(Point a, Point b)
{
    return std::hypot(double(a.x) - double(b.x), double(a.y) - double(b.y)) / 10;
}

inline FPoint inMM(Point p)
{
    return FPoint{p.x / 10.0, p.y / 10.0};
}

inline std::vector<Travel> travels(const std::vector<Stitch>& r)
{
    std::vector<Travel> out;
    std::optional<Point> last;
    std::optional<Travel> open;
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (r[i].kind == Stitch::Kind::stitch) {
            if (open) {
                open->landing = i;
                open->to = r[i].point;
                out.push_back(*open);
                open.reset();
            }
            last = r[i].point;
        } else if ((r[i].kind == Stitch::Kind::jump || r[i].kind == Stitch::Kind::trim) && last) {
            if (!open)
                open = Travel{i, 0, *last, {}, false};
            open->trimmed = open->trimmed || r[i].kind == Stitch::Kind::trim;
        }
    }
    return out;
}

// A lock right before record `t`: the needle steps away and back to the last stitch.
inline bool tiedOffBefore(const std::vector<Stitch>& r, std::size_t t)
{
    if (t < 3)
        return false;
    for (std::size_t k = t - 3; k < t; ++k)
        if (r[k].kind != Stitch::Kind::stitch)
            return false;
    return r[t - 1].point == r[t - 3].point && r[t - 2].point != r[t - 1].point &&
           lengthMM(r[t - 1].point, r[t - 2].point) <= 2.0;
}

// A lock right after the stitch at `l`: the needle steps away and back to it.
inline bool tiedInAfter(const std::vector<Stitch>& r, std::size_t l)
{
    if (l + 2 >= r.size())
        return false;
    for (std::size_t k = l; k <= l + 2; ++k)
        if (r[k].kind != Stitch::Kind::stitch)
            return false;
    return r[l + 2].point == r[l].point && r[l + 1].point != r[l].point &&
           lengthMM(r[l].point, r[l + 1].point) <= 2.0;
}

// Whether the straight thread of a travel would lie over bare fabric: not inside the area
// the coverage sews.
inline bool overBareFabric(const Travel& travel, const TravelCoverage& coverage)
{
    return !segmentInCoverage(inMM(travel.from), inMM(travel.to), coverage);
}

} // namespace qm::sewingtest
