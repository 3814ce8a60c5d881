#pragma once

// Small fixtures shared by the fill generator tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Generation/GenerationError.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/FillObject.h"
#include "Engine/Stitches/StitchBlock.h"
#include "tests/Engine/Generation/GenerationTestSupport.h"

namespace qm::filltest {

using generationtest::failureText;

inline Polyline rectangle(double minX, double minY, double maxX, double maxY)
{
    return Polyline{{{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}}, true};
}

inline Polyline square(double min, double max)
{
    return rectangle(min, min, max, max);
}

// A fill with plain settings: no underlay, no compensation, the 2-step pattern.
inline FillObject plainFill(Polyline outline, std::vector<Polyline> holes = {})
{
    FillObject fill;
    fill.base.colorIndex = 3;
    fill.outline = std::move(outline);
    fill.holes = std::move(holes);
    fill.parameters.angle = 0;
    fill.parameters.spacing = 0.4;
    fill.parameters.stitchLength = 3.5;
    fill.parameters.pullCompensation = 0;
    fill.parameters.underlay = Underlay({}, 3.0, 0.5);
    return fill;
}

// The needle runs of a block: a new run starts at every jump; trims and the like are
// skipped. Points in tenths of a millimetre.
inline std::vector<std::vector<Point>> runs(const StitchBlock& block)
{
    // Several jumps in a row (travel through the fill) start one run.
    std::vector<std::vector<Point>> out;
    bool jumped = true;
    for (const auto& record : block.stitches()) {
        if (record.kind == Stitch::Kind::jump)
            jumped = true;
        if (record.kind != Stitch::Kind::stitch)
            continue;
        if (jumped)
            out.emplace_back();
        jumped = false;
        out.back().push_back(record.point);
    }
    return out;
}

// The rows of a row fill as sewn: runs of two or more consecutive stitches at one height in
// the frame where rows at `angleDegrees` are horizontal (within rounding). The turns and the
// travel between rows are left out, and so is travel along a horizontal edge of `fill` or
// along a row to its start.
// How many jump records the block holds.
inline std::size_t jumpCount(const StitchBlock& block)
{
    return static_cast<std::size_t>(std::count_if(block.stitches().begin(), block.stitches().end(),
                                                  [](const Stitch& s) { return s.kind == Stitch::Kind::jump; }));
}

inline std::vector<std::vector<Point>> rows(const StitchBlock& block, const FillObject& fill, double angleDegrees)
{
    const double a = angleDegrees * 3.14159265358979323846 / 180;
    auto height = [&](const Point& p) { return -p.x * std::sin(a) + p.y * std::cos(a); };
    // Rows along an axis keep their height exactly; at other angles rounding moves it.
    const double tolerance = std::fmod(std::abs(angleDegrees), 90.0) == 0 ? 0.01 : 1.0;
    auto onEdge = [&](const Point& p, const Point& q) {
        const FPoint m{(p.x + q.x) / 20.0, (p.y + q.y) / 20.0};
        std::vector<const Polyline*> rings{&fill.outline};
        for (const auto& hole : fill.holes)
            rings.push_back(&hole);
        for (const Polyline* ring : rings)
            for (std::size_t k = 0, n = ring->points.size(); k < n; ++k) {
                const FPoint u = ring->points[k];
                const FPoint v = ring->points[(k + 1) % n];
                const double dx = v.x - u.x, dy = v.y - u.y;
                const double t = std::clamp(((m.x - u.x) * dx + (m.y - u.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                if (std::hypot(m.x - u.x - t * dx, m.y - u.y - t * dy) < 0.06)
                    return true;
            }
        return false;
    };
    std::vector<std::vector<Point>> out;
    std::vector<Point> current;
    auto close = [&] {
        if (current.size() >= 2 && !onEdge(current.front(), current.back()))
            out.push_back(current);
        current.clear();
    };
    auto along = [&](const Point& p) { return p.x * std::cos(a) + p.y * std::sin(a); };
    for (const auto& record : block.stitches()) {
        if (record.kind != Stitch::Kind::stitch) {
            close();
            continue;
        }
        const Point& p = record.point;
        // A row runs one way: where the needle turns back at the same height, the run before
        // was travel along the row to its start.
        const bool turnsBack = current.size() >= 2 &&
                               (along(p) - along(current.back())) * (along(current.back()) - along(current[current.size() - 2])) < 0;
        if (turnsBack && std::abs(height(p) - height(current.front())) <= tolerance) {
            // Travel along a row still to come, to the row's start: the row begins where it ends.
            current = {current.back()};
        } else if (!current.empty() && std::abs(height(p) - height(current.front())) > tolerance) {
            close();
        }
        current.push_back(p);
    }
    close();
    return out;
}

inline std::vector<std::vector<Point>> rows(const StitchBlock& block, const FillObject& fill)
{
    return rows(block, fill, fill.parameters.angle);
}

} // namespace qm::filltest
