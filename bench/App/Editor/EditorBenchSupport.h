#pragma once
// What the editor's benchmarks share: an editor environment that works inline, an executor that
// leaves the background work out, and a large design of 500 objects.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Editor/EditorEnvironment.h"
#include "App/Kit/Clock.h"
#include "App/Kit/Executor.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/FillObject.h"
#include "Engine/Model/ImportedStitchObject.h"
#include "Engine/Model/RunObject.h"
#include "Engine/Model/SatinObject.h"

namespace qm::bench {

// An editor's environment that runs its work at once on the calling thread, on a clock that
// moves only when told, with previews unpaced: a benchmark times the work, not the waiting.
inline EditorEnvironment inlineEnvironment()
{
    EditorEnvironment env;
    env.executor = inlineExecutor();
    env.clock = std::make_shared<ManualClock>();
    env.previewInterval = std::chrono::nanoseconds(0);
    return env;
}

// Background work started for a delivered scene (the hit tester, the sewn size, the density
// grid) runs beside the drawing, not before it: these runs leave it out.
class BesideExecutor final : public Executor {
public:
    void run(std::function<void()>) override {}
};

inline Uuid numbered(std::uint64_t n)
{
    Uuid value;
    for (int i = 0; i < 8; ++i)
        value.bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
    value.bytes[0] = 0xB0;
    return value;
}

inline ObjectBase base(std::uint64_t n, std::int64_t color)
{
    return ObjectBase(numbered(n), "Object " + std::to_string(n), color, Provenance::authored, true, false);
}

// 500 objects: an imported block of 200,000 stitches and small runs, satins and fills in a
// 25 × 20 grid in four colours.
inline Design largeDesign()
{
    Design design;
    design.name = "Bench";
    for (std::uint8_t c = 0; c < 4; ++c)
        design.colors.push_back(ColorStop{RGB(40 * c, 90, 160), "Colour " + std::to_string(c)});
    std::vector<Stitch> stitches;
    stitches.reserve(200'001);
    stitches.push_back(Stitch::jumpTo({0, 0}));
    for (std::int32_t i = 0; i < 200'000; ++i) {
        const std::int32_t row = i / 400, col = i % 400;
        stitches.push_back(Stitch::stitchTo({(row % 2) ? 1000 - col * 2 : col * 2, row * 2}));
    }
    ObjectBase block = base(1, 0);
    block.provenance = Provenance::imported;
    design.objects.push_back(ImportedStitchObject(block, StitchBlock(0, std::move(stitches))));
    for (std::uint64_t n = 2; n <= 500; ++n) {
        const double x = static_cast<double>(n % 25) * 8.0, y = 120.0 + static_cast<double>(n / 25) * 8.0;
        const auto color = static_cast<std::int64_t>(n % 4);
        switch (n % 3) {
        case 0:
            design.objects.push_back(RunObject(base(n, color), Polyline{{{x, y}, {x + 6, y + 3}}, false},
                                               RunParameters(2.5, 1, false, false, 1.0)));
            break;
        case 1:
            design.objects.push_back(SatinObject(
                base(n, color), SatinRails(Polyline{{{x, y}, {x, y + 6}}, false}, Polyline{{{x + 2, y}, {x + 2, y + 6}}, false}),
                SatinParameters(0.4, 0.2, Underlay({UnderlayKind::centerRun}, 2.0, 0.3), CornerStyle::miter, 10.0)));
            break;
        default:
            design.objects.push_back(FillObject(
                base(n, color), Polyline{{{x, y}, {x + 6, y}, {x + 6, y + 6}, {x, y + 6}}, true}, {}, FillParameters()));
        }
    }
    return design;
}

} // namespace qm::bench
