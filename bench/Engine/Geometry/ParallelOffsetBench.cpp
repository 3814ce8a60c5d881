#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Engine/Geometry/ParallelOffset.h"

using namespace qm;

namespace {

// A 2,048-point zigzag whose every inner corner loops: the worst case for trimming, with
// about a thousand crossings to locate.
Polyline zigzag()
{
    Polyline path;
    for (int i = 0; i < 2048; ++i)
        path.points.push_back({static_cast<double>(i), i % 2 == 0 ? 0.0 : 10.0});
    return path;
}

// A 2,048-point flattened wave, the typical input of the offset-run command.
Polyline wave()
{
    Polyline path;
    for (int i = 0; i < 2048; ++i)
        path.points.push_back({i * 0.05, 3 * std::sin(i * 0.05)});
    return path;
}

void BM_ParallelOffsetZigzagMiter(benchmark::State& state)
{
    const Polyline path = zigzag();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ParallelOffset::offset(path, 0.2, ParallelOffset::Side::left, PolygonGeometry::Join::miter));
}
BENCHMARK(BM_ParallelOffsetZigzagMiter)->Unit(benchmark::kMillisecond);

void BM_ParallelOffsetWaveRound(benchmark::State& state)
{
    const Polyline path = wave();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ParallelOffset::offset(path, 1.0, ParallelOffset::Side::left, PolygonGeometry::Join::round));
}
BENCHMARK(BM_ParallelOffsetWaveRound)->Unit(benchmark::kMillisecond);

} // namespace
