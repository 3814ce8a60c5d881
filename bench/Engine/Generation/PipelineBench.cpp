/*
 * Times the whole generation pipeline, from a design to one stitch sequence, on two sorts of
 * made-up design: many small objects of mixed kinds, and long runs whose stitch total is the
 * benchmark's argument. Each design is built once per call, before the timing loop, and
 * runPipeline then generates it afresh in every iteration with a default context. Ids, places and
 * colours all follow from an object's number, so repeated runs measure the same input.
 */
#include <benchmark/benchmark.h>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Model/Design.h"

using namespace qm;

namespace {

ObjectBase baseFor(int n, std::int64_t colorIndex)
{
    // The last two bytes hold the low 16 bits of `n`, so ids stay distinct for up to 65,536
    // objects; n = 300 gives 1 and 44.
    Uuid id;
    id.bytes[0] = 0xBE;
    id.bytes[14] = static_cast<std::uint8_t>(n >> 8);
    id.bytes[15] = static_cast<std::uint8_t>(n);
    return ObjectBase(id, "Object " + std::to_string(n), colorIndex, Provenance::authored, true, false);
}

Polyline square(double x, double y, double size)
{
    return Polyline{{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, true};
}

Design emptyDesign()
{
    Design design;
    design.name = "Bench";
    // Four colours, because both designs below take their colour index modulo 4. The red value
    // reaches 180 at most and so fits its byte.
    for (int c = 0; c < 4; ++c)
        design.colors.push_back(ColorStop{RGB(static_cast<std::uint8_t>(60 * c), 80, 120), std::nullopt, std::nullopt});
    design.metadata.tiePolicy = TiePolicy::automatic;
    return design;
}

// 200 small objects of five kinds on a 20 × 10 grid, the colour changing every ten objects.
Design mixedDesign(bool hiddenTravel)
{
    Design design = emptyDesign();
    design.metadata.hiddenTravel = hiddenTravel;
    for (int n = 0; n < 200; ++n) {
        // Cells are 12 mm apart and the objects 10 mm wide, which leaves 2 mm between neighbours.
        // Object 47 is a fill (47 % 5 = 2) at x = 84, y = 24.
        const double x = (n % 20) * 12.0;
        const double y = (n / 20) * 12.0;
        const std::int64_t color = (n / 10) % 4;
        switch (n % 5) {
        case 0:
            design.append(RunObject(baseFor(n, color), Polyline{{{x, y}, {x + 10, y}, {x + 10, y + 10}}, false},
                                    RunParameters{}));
            break;
        case 1:
            design.append(SatinObject(baseFor(n, color),
                                      SatinRails(Polyline{{{x, y}, {x + 10, y}}, false},
                                                 Polyline{{{x, y + 3}, {x + 10, y + 3}}, false}),
                                      SatinParameters{}));
            break;
        case 2:
            design.append(FillObject(baseFor(n, color), square(x, y, 10), {}, FillParameters{}));
            break;
        case 3:
            design.append(MotifObject(baseFor(n, color), Polyline{{{x, y + 5}, {x + 10, y + 5}}, false}, "diamond",
                                      MotifParameters{}));
            break;
        default: {
            StitchBlock block(color);
            // Stitch coordinates are whole tenths of a millimetre, hence the factor 10. The 41
            // stitches zigzag over 10 × 3 mm, and the cast cuts 2.5 to 2, so steps along x
            // alternate between 2 and 3 units.
            for (int i = 0; i <= 40; ++i)
                block.append(Stitch::stitchTo(Point(static_cast<std::int32_t>(x * 10 + i * 2.5),
                                                    static_cast<std::int32_t>(y * 10 + (i % 2) * 30))));
            // baseFor marks its objects as authored, so the provenance is changed before the
            // imported object is made.
            ObjectBase base = baseFor(n, color);
            base.provenance = Provenance::imported;
            design.append(ImportedStitchObject(base, block));
        }
        }
    }
    return design;
}

// Runs of 1,000 stitches each (a 100 mm serpentine of 25 lines, 2.5 mm stitches), the colour
// changing every ten runs, `stitches` in all.
Design runDesign(std::int64_t stitches)
{
    Design design = emptyDesign();
    // The division drops any remainder, and fewer than 1,000 stitches give an empty design. The
    // argument 20,000 makes 20 runs.
    const auto runs = static_cast<int>(stitches / 1000);
    for (int n = 0; n < runs; ++n) {
        const double x0 = (n % 10) * 110.0;
        // Rows wrap after 100 runs: run 100 lies exactly on run 0, so the 200,000-stitch design
        // covers each place twice.
        const double y0 = (n / 10 % 10) * 110.0;
        Polyline path;
        for (int line = 0; line < 25; ++line) {
            const double y = y0 + line * 4.0;
            // Odd lines run backwards, which joins each line to the next by a 4 mm step instead of
            // a 100 mm return.
            const bool reverse = line % 2 == 1;
            path.points.push_back({reverse ? x0 + 100 : x0, y});
            path.points.push_back({reverse ? x0 : x0 + 100, y});
        }
        design.append(RunObject(baseFor(n, (n / 10) % 4), path, RunParameters{}));
    }
    return design;
}

void runPipeline(benchmark::State& state, const Design& design)
{
    // Overwritten in each iteration, not summed, so the counter shows the stitches of one
    // generation, ties and travel included where the pipeline counts them.
    std::int64_t stitches = 0;
    for (auto _ : state) {
        const auto generated = generateDetailedSequence(design, GenerationContext{});
        stitches = generated.sequence.totalStitchCount();
        benchmark::DoNotOptimize(generated.objectSpans.data());
    }
    state.counters["stitches"] = static_cast<double>(stitches);
}

void BM_Pipeline200MixedObjects(benchmark::State& state)
{
    runPipeline(state, mixedDesign(false));
}
BENCHMARK(BM_Pipeline200MixedObjects)->Unit(benchmark::kMillisecond);

void BM_Pipeline200MixedObjectsHiddenTravel(benchmark::State& state)
{
    // Differs from the benchmark above by this one flag, so the gap between their times is the
    // cost of hidden travel.
    runPipeline(state, mixedDesign(true));
}
BENCHMARK(BM_Pipeline200MixedObjectsHiddenTravel)->Unit(benchmark::kMillisecond);

// The aim: 20,000 stitches in well under 10 ms.
void BM_PipelineRuns(benchmark::State& state)
{
    runPipeline(state, runDesign(state.range(0)));
}
BENCHMARK(BM_PipelineRuns)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
