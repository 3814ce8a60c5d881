#include <benchmark/benchmark.h>

#include <vector>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/StitchFootprint.h"
#include "Engine/Model/DesignObject.h"

using namespace qm;

namespace {

// 10,000 stitches (the most a footprint accepts) as repeated passes of a 20 x 15 mm
// tatami-like fill: 50 rows 0.3 mm apart (0.4 mm thread, so rows overlap), each of five
// 4 mm stitches.
StitchBlock layeredFill()
{
    StitchBlock block(0);
    for (int count = 0; count < 10000;) {
        for (int row = 0; row < 50 && count < 10000; ++row)
            for (int s = 0; s <= 5 && count < 10000; ++s, ++count)
                block.append(Stitch::stitchTo({(row % 2 == 0 ? s : 5 - s) * 40, row * 3}));
    }
    return block;
}

void BM_StitchFootprintLayeredFill(benchmark::State& state)
{
    const std::vector<StitchBlock> blocks{layeredFill()};
    for (auto _ : state)
        benchmark::DoNotOptimize(StitchFootprint::contours(blocks, 0.4, 0.05));
}
BENCHMARK(BM_StitchFootprintLayeredFill)->Unit(benchmark::kMillisecond);

// A 50 mm square of the default fill (3,329 stitches) at the default 0.02 mm simplification.
void BM_StitchFootprintDefaultFill50(benchmark::State& state)
{
    const FillObject fill(ObjectBase(Uuid::random(), "Fill", 0, Provenance::authored, true, false),
                          Polyline{{{0, 0}, {50, 0}, {50, 50}, {0, 50}}, true}, {}, FillParameters{});
    const std::vector<StitchBlock> blocks{generateStitches(DesignObject(fill), GenerationContext::defaultContext())};
    for (auto _ : state)
        benchmark::DoNotOptimize(StitchFootprint::contours(blocks, 0.4, 0.02));
}
BENCHMARK(BM_StitchFootprintDefaultFill50)->Unit(benchmark::kMillisecond);

} // namespace
