#include <benchmark/benchmark.h>

#include "Engine/Generation/FillGenerator.h"

using namespace qm;

namespace {

// A 100 × 100 mm square with the default tatami settings at 0.4 mm row spacing.
FillObject tatamiSquare(bool underlay)
{
    FillObject fill;
    fill.outline = Polyline{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true};
    fill.parameters.spacing = 0.4;
    if (!underlay)
        fill.parameters.underlay.kinds.clear();
    return fill;
}

void runFill(benchmark::State& state, const FillObject& fill)
{
    std::int64_t stitches = 0;
    for (auto _ : state) {
        const auto block = generateFillStitches(fill);
        stitches += block.stitchCount();
        benchmark::DoNotOptimize(block.stitches().data());
    }
    state.counters["stitches/s"] = benchmark::Counter(static_cast<double>(stitches), benchmark::Counter::kIsRate);
}

void BM_TatamiFill100mm(benchmark::State& state)
{
    runFill(state, tatamiSquare(false));
}
BENCHMARK(BM_TatamiFill100mm)->Unit(benchmark::kMillisecond);

void BM_TatamiFill100mmWithUnderlay(benchmark::State& state)
{
    runFill(state, tatamiSquare(true));
}
BENCHMARK(BM_TatamiFill100mmWithUnderlay)->Unit(benchmark::kMillisecond);

} // namespace
