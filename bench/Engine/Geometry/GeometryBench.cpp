/*
 * Times the polygon operations (union, offset and stroke) on rings of 2,048 points, and the
 * flattening of Bézier chains. Every input is built before its loop, so only the geometry call is
 * measured, along with freeing its result. Benchmark arguments are whole numbers, so distances and
 * tolerances are passed scaled up and divided again in the function.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Engine/Geometry/BezierPath.h"
#include "Engine/Geometry/PolygonGeometry.h"

using namespace qm;
using PG = PolygonGeometry;

namespace {

// A wavy ring of `count` points around (cx, cy): radius 40 mm with a 3 mm ripple, so
// offsets and unions meet many concave and convex corners.
Polyline wavyRing(int count, double cx, double cy)
{
    Polyline ring{{}, true};
    ring.points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Dividing by `count` stops the last point one step short of the first; the closed flag
        // supplies the final edge without a doubled point. At 2,048 points each of the 37 ripples
        // gets about 55.
        const double a = 2 * M_PI * i / count;
        const double r = 40 + 3 * std::sin(37 * a);
        ring.points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return ring;
}

void polygonUnion2048(benchmark::State& state)
{
    const std::vector<Polyline> subject{wavyRing(2048, 0, 0)};
    // The centres are about 27 mm apart and the radii at least 37 mm, so the rings overlap and
    // their outlines cross.
    const std::vector<Polyline> clip{wavyRing(2048, 25, 10)};
    for (auto _ : state)
        benchmark::DoNotOptimize(PG::execute(PG::Operation::union_, subject, clip, 0, PG::Join::round,
                                             PG::Winding::evenOdd));
}
BENCHMARK(polygonUnion2048)->Unit(benchmark::kMicrosecond);

void polygonOffset2048(benchmark::State& state)
{
    const std::vector<Polyline> subject{wavyRing(2048, 0, 0)};
    // The first argument is cast straight to the join type, so the registered values depend on the
    // order of its enumerators. The second is in tenths of a millimetre: -10 shrinks by 1 mm.
    const auto join = static_cast<PG::Join>(state.range(0));
    const double distance = state.range(1) / 10.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(PG::execute(PG::Operation::offset, subject, {}, distance, join, PG::Winding::evenOdd));
}
// Miter and round joins, growing and shrinking by 1 mm.
BENCHMARK(polygonOffset2048)->Args({0, 10})->Args({1, 10})->Args({0, -10})->Args({1, -10})->Unit(benchmark::kMicrosecond);

void strokeOpenPath2048(benchmark::State& state)
{
    Polyline path = wavyRing(2048, 0, 0);
    // Opening the ring drops its last edge, so the stroke gets two end caps close beside each
    // other.
    path.closed = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(PG::stroke(path, 1.0, PG::Join::round, PG::Cap::round));
}
BENCHMARK(strokeOpenPath2048)->Unit(benchmark::kMicrosecond);

// A chain of S-shaped segments, 10 mm each.
BezierPath curvyPath(int segments)
{
    std::vector<CubicBezierSegment> list;
    FPoint start{0, 0};
    for (int i = 0; i < segments; ++i) {
        // Each segment starts where the last one ended and stays on y = 0; its handles, 8 mm above
        // and below, make the S.
        const FPoint end{start.x + 10, start.y};
        list.emplace_back(Uuid::random(), start, FPoint{start.x + 3, start.y + 8}, FPoint{start.x + 7, start.y - 8},
                          end);
        start = end;
    }
    return BezierPath(Uuid::random(), std::move(list), false);
}

void bezierFlatten(benchmark::State& state)
{
    const BezierPath path = curvyPath(static_cast<int>(state.range(0)));
    // The tolerance comes in thousandths of a millimetre, so 50 means 0.05.
    const double tolerance = state.range(1) / 1000.0;
    std::size_t points = 0;
    for (auto _ : state) {
        const Polyline flat = path.flattened(tolerance, 20, 1000000);
        // The point count is reported beside the time, because a finer tolerance costs time by
        // producing more points.
        points = flat.points.size();
        benchmark::DoNotOptimize(flat);
    }
    state.counters["points"] = static_cast<double>(points);
}
// 100 and 1,000 segments at the engine's tolerances of 0.05 and 0.01 mm.
BENCHMARK(bezierFlatten)->Args({100, 50})->Args({100, 10})->Args({1000, 10})->Unit(benchmark::kMicrosecond);

} // namespace
