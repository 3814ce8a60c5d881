#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "Engine/Generation/MotifGenerator.h"
#include "Engine/Model/MotifObject.h"
#include "Engine/Stitches/StitchBlock.h"

using namespace qm;

namespace {

// A ring of `count` points around (cx, cy) with a small ripple, so the cell tests meet
// many short edges.
Polyline rippledRing(int count, double cx, double cy, double radius)
{
    Polyline ring{{}, true};
    for (int i = 0; i < count; ++i) {
        const double a = 2 * std::numbers::pi * i / count;
        const double r = radius * (1 + 0.02 * std::sin(17 * a));
        ring.points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return ring;
}

// A 100 × 100 mm square with a round hole of 64 points, filled with diamonds on a grid
// turned by 30°.
MotifObject squareArea(double sizeMM, double spacingMM)
{
    MotifObject object;
    object.path = Polyline{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true};
    object.motifID = "diamond";
    object.parameters = MotifParameters{sizeMM, spacingMM, true};
    object.area = MotifArea({rippledRing(64, 50, 50, 15)}, 30);
    return object;
}

void motifArea100mmDefault(benchmark::State& state)
{
    const MotifObject object = squareArea(6, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(generateMotifPath(object));
}
BENCHMARK(motifArea100mmDefault)->Unit(benchmark::kMicrosecond);

// About 10,000 cells of 1 mm, each tested against 68 ring points.
void motifArea100mmFine(benchmark::State& state)
{
    const MotifObject object = squareArea(1, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(generateMotifPath(object));
}
BENCHMARK(motifArea100mmFine)->Unit(benchmark::kMillisecond);

// A rippled 100 mm disc of 512 points: every cell test walks the long outline.
void motifArea100mmRippledOutline(benchmark::State& state)
{
    MotifObject object = squareArea(2, 0.5);
    object.path = rippledRing(512, 50, 50, 49);
    for (auto _ : state)
        benchmark::DoNotOptimize(generateMotifPath(object));
}
BENCHMARK(motifArea100mmRippledOutline)->Unit(benchmark::kMillisecond);

// Diamonds along a 100 mm square's outline.
void motifPath400mm(benchmark::State& state)
{
    MotifObject object = squareArea(3, 0.5);
    object.area.reset();
    for (auto _ : state)
        benchmark::DoNotOptimize(generateMotifPath(object));
}
BENCHMARK(motifPath400mm)->Unit(benchmark::kMicrosecond);

} // namespace
