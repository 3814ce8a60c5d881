#pragma once

// Small fixtures shared by the fill generator tests.

#include <gtest/gtest.h>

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

} // namespace qm::filltest
