/*
 * Times the satin and run generators directly, each on a single long object and without the
 * pipeline around them. Two builders make a curved column and a dense zigzag, and the timing loops
 * only read them. The split variant starts from the same column, so its extra time comes from the
 * splits alone.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Engine/Generation/RunGenerator.h"
#include "Engine/Generation/SatinGenerator.h"

using namespace qm;

namespace {

// A gently curving 300 mm column, 6 mm wide, with rails of 601 points each.
SatinObject longColumn()
{
    SatinObject satin;
    for (int i = 0; i <= 600; ++i) {
        // The right rail is the left one moved 6 mm in y, so the column is 6 mm wide only where it
        // runs level. At its steepest slope of 0.8 it is about 4.7 mm across.
        const double x = i * 0.5;
        const double y = std::sin(x / 25.0) * 20.0;
        satin.rails.left.points.push_back(FPoint{x, y});
        satin.rails.right.points.push_back(FPoint{x, y + 6.0});
    }
    satin.parameters = SatinParameters(0.4, 0.2,
                                       Underlay({UnderlayKind::centerRun, UnderlayKind::edgeRun, UnderlayKind::zigzag},
                                                2.0, 0.3),
                                       CornerStyle::rounded, 7.0);
    // Both satin benchmarks share these settings; a change here shifts the two timings together.
    satin.parameters.endDensity = 0.5;
    satin.parameters.pullCompensationPercent = 10;
    satin.parameters.startCompensationMM = 0.5;
    satin.parameters.endCompensationMM = 0.5;
    return satin;
}

// A 5 m zigzag run of 20,000 vertices with rounded corners, sewn three times with ties.
RunObject longRun()
{
    RunObject run;
    // Neighbouring vertices are about 0.35 mm apart, far closer than the stitches, while a slow
    // wave of 30 mm bends the whole run.
    for (int i = 0; i < 20000; ++i)
        run.path.points.push_back(FPoint{i * 0.25, (i % 2) * 0.25 + std::sin(i * 0.001) * 30});
    run.parameters = RunParameters(2.0, 3, true, true, 1.0);
    run.parameters.corner = CornerStyle::rounded;
    run.parameters.cornerRadiusMM = 0.5;
    return run;
}

void BM_SatinColumn300mm(benchmark::State& state)
{
    const SatinObject satin = longColumn();
    for (auto _ : state)
        benchmark::DoNotOptimize(generateSatinStitches(satin));
}
BENCHMARK(BM_SatinColumn300mm)->Unit(benchmark::kMillisecond);

void BM_SatinColumn300mmWithSplits(benchmark::State& state)
{
    SatinObject satin = longColumn();
    satin.parameters.splitFractions = std::vector<double>{0.33, 0.66};
    Polyline seam;
    // The seam follows the column's midline, since it uses the same sine plus half of the 6 mm.
    // Odd points are moved by 0.2 mm, so it is never quite smooth.
    for (int i = 0; i <= 300; ++i)
        seam.points.push_back(FPoint{i * 1.0, std::sin(i / 25.0) * 20.0 + 3.0 + (i % 2) * 0.2});
    satin.parameters.splitPaths = std::vector<Polyline>{seam};
    for (auto _ : state)
        benchmark::DoNotOptimize(generateSatinStitches(satin));
}
BENCHMARK(BM_SatinColumn300mmWithSplits)->Unit(benchmark::kMillisecond);

void BM_LongRun(benchmark::State& state)
{
    const RunObject run = longRun();
    for (auto _ : state)
        benchmark::DoNotOptimize(generateRunStitches(run));
}
BENCHMARK(BM_LongRun)->Unit(benchmark::kMillisecond);

} // namespace
