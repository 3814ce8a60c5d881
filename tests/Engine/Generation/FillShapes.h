#pragma once

// Fill shapes with holes and concave outlines at any size: rings, gears and the letters O
// and B, each centred on the origin, `size` millimetres tall.

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Geometry/Polyline.h"

namespace qm::fillshapes {

struct Shape {
    std::string name;
    Polyline outline;
    std::vector<Polyline> holes;
};

inline Polyline ellipse(double cx, double cy, double rx, double ry, int count)
{
    std::vector<FPoint> points;
    for (int i = 0; i < count; ++i) {
        const double a = 2 * std::numbers::pi * i / count;
        points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return Polyline{std::move(points), true};
}

// Twelve teeth between radius 0.8 r and r, each half of its pitch wide.
inline Polyline gear(double radius, int teeth = 12)
{
    std::vector<FPoint> points;
    for (int t = 0; t < teeth; ++t)
        for (int k = 0; k < 4; ++k) {
            const double a = 2 * std::numbers::pi * (t + k * 0.25) / teeth;
            const double r = k == 1 || k == 2 ? radius : 0.8 * radius;
            points.push_back({r * std::cos(a), r * std::sin(a)});
        }
    return Polyline{std::move(points), true};
}

// A block B: a straight stem, two bowls meeting at a notch, and two counters.
inline Shape letterB(double size)
{
    std::vector<FPoint> points{{0, 0}, {0.42, 0}};
    auto arc = [&](double cx, double cy, double r, double from, double to) {
        for (int i = 0; i <= 24; ++i) {
            const double a = (from + (to - from) * i / 24) * std::numbers::pi / 180;
            points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
    };
    arc(0.42, 0.25, 0.25, -90, 80);
    points.push_back({0.36, 0.5});
    arc(0.38, 0.75, 0.25, -80, 90);
    points.push_back({0, 1});
    for (auto& p : points)
        p = FPoint{(p.x - 0.33) * size, (p.y - 0.5) * size};
    auto counter = [&](double cx, double cy, double rx, double ry) {
        return ellipse((cx - 0.33) * size, (cy - 0.5) * size, rx * size, ry * size, 48);
    };
    return Shape{"B", Polyline{std::move(points), true}, {counter(0.38, 0.25, 0.13, 0.12), counter(0.36, 0.75, 0.12, 0.11)}};
}

inline std::vector<Shape> shapes(double size)
{
    return {
        Shape{"ring", ellipse(0, 0, size / 2, size / 2, 96), {ellipse(0, 0, size / 4, size / 4, 64)}},
        Shape{"gear", gear(size / 2), {ellipse(0, 0, size * 0.15, size * 0.15, 32)}},
        Shape{"O", ellipse(0, 0, size * 0.4, size / 2, 72), {ellipse(0, 0, size * 0.22, size * 0.34, 64)}},
        letterB(size),
    };
}

inline const double kSizesMM[] = {5, 10, 20, 50};

} // namespace qm::fillshapes
