/*
 * Times fill stitch generation on two shapes, a plain square and a disc with holes. The shape
 * builders return a FillObject, and runFill generates its stitches afresh in each iteration and
 * reports a rate.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "Engine/Generation/FillGenerator.h"

using namespace qm;

namespace {

// A 100 × 100 mm square with the default tatami settings at 0.4 mm row spacing.
FillObject tatamiSquare(bool underlay)
{
    FillObject fill;
    fill.outline = Polyline{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true};
    fill.parameters.spacing = 0.4;
    // Clearing the kinds leaves the top fill alone to be measured; otherwise the default underlay
    // stays.
    if (!underlay)
        fill.parameters.underlay.kinds.clear();
    return fill;
}

Polyline circle(double cx, double cy, double radius, int count)
{
    std::vector<FPoint> points;
    for (int i = 0; i < count; ++i) {
        // The product is a double before the division, so no angle is truncated. A count of 4
        // gives 0, 90, 180 and 270 degrees; the first point is not repeated, as the outline is
        // marked closed.
        const double a = 2 * std::numbers::pi * i / count;
        points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return Polyline{std::move(points), true};
}

// A 100 mm disc with three holes at 30 degrees: sections that travel has to reach around
// the holes.
FillObject discWithHoles()
{
    FillObject fill;
    fill.outline = circle(50, 50, 50, 96);
    fill.holes = {circle(30, 40, 8, 32), circle(70, 40, 8, 32), circle(50, 72, 10, 32)};
    fill.parameters.angle = 30;
    fill.parameters.spacing = 0.4;
    return fill;
}

void runFill(benchmark::State& state, const FillObject& fill)
{
    std::int64_t stitches = 0;
    for (auto _ : state) {
        const auto block = generateFillStitches(fill);
        // Summed over all iterations because kIsRate divides the total by the elapsed time: ten
        // fills of 70,000 stitches in 0.5 s show as 1.4 million a second.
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

void BM_DiscWithThreeHolesAndUnderlay(benchmark::State& state)
{
    runFill(state, discWithHoles());
}
BENCHMARK(BM_DiscWithThreeHolesAndUnderlay)->Unit(benchmark::kMillisecond);

} // namespace
