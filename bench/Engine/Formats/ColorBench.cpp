#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Engine/Formats/Color/CIEDE2000.h"
#include "Engine/Formats/Color/ColorNaming.h"
#include "Engine/Formats/Color/LabColor.h"
#include "Engine/Formats/Color/ThreadEstimation.h"
#include "Engine/Formats/Color/ThreadMatcher.h"
#include "Engine/Model/Design.h"

using namespace qm;

namespace {

// A chart of n brand threads spread over the colour cube.
std::vector<ColorStop> syntheticChart(std::size_t n)
{
    std::vector<ColorStop> chart;
    chart.reserve(n);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        chart.push_back(ColorStop{RGB{std::uint8_t(state >> 24), std::uint8_t(state >> 16), std::uint8_t(state >> 8)},
                                  "Thread", ThreadRef{"Brand", std::to_string(i)}});
    }
    return chart;
}

void BM_LabFromSRGB(benchmark::State& state)
{
    std::uint8_t v = 0;
    for (auto _ : state) {
        LabColor lab(RGB{v, std::uint8_t(v * 3), std::uint8_t(v * 7)});
        benchmark::DoNotOptimize(lab);
        ++v;
    }
}
BENCHMARK(BM_LabFromSRGB);

void BM_CIEDE2000Distance(benchmark::State& state)
{
    const LabColor a(RGB{200, 30, 40});
    const LabColor b(RGB{20, 130, 240});
    for (auto _ : state)
        benchmark::DoNotOptimize(CIEDE2000::distance(a, b));
}
BENCHMARK(BM_CIEDE2000Distance);

// The matcher converts every chart entry on every call: cost per colour matched against a chart.
void BM_NearestOfChart(benchmark::State& state)
{
    const auto chart = syntheticChart(static_cast<std::size_t>(state.range(0)));
    std::uint8_t v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ThreadMatcher::nearest(RGB{v, std::uint8_t(255 - v), 90}, chart));
        ++v;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NearestOfChart)->Arg(61)->Arg(1000)->Arg(10000);

void BM_DescriptiveName(benchmark::State& state)
{
    std::uint8_t v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ColorNaming::descriptiveName(RGB{v, 40, std::uint8_t(v / 2)}));
        ++v;
    }
}
BENCHMARK(BM_DescriptiveName);

// A 30-colour palette against a 10,000-thread chart, as the thread estimation sheet asks: the
// chart prepared once, each colour searched outward by lightness (goal: under 5 ms).
void BM_PaletteAgainstChart(benchmark::State& state)
{
    const ThreadChart chart("Synthetic", syntheticChart(10'000));
    Design design;
    std::uint32_t seed = 99;
    for (int i = 0; i < 30; ++i) {
        seed = seed * 1664525u + 1013904223u;
        design.colors.push_back(ColorStop{RGB{std::uint8_t(seed >> 24), std::uint8_t(seed >> 16), std::uint8_t(seed >> 8)}});
        design.objects.push_back(RunObject(ObjectBase(Uuid::random(), "Run", i, Provenance::authored, true, false),
                                           Polyline{{{0, 0}, {10, 0}}, false}, RunParameters()));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ThreadEstimation::suggestions(design, chart, true));
}
BENCHMARK(BM_PaletteAgainstChart)->Unit(benchmark::kMillisecond);

// The same 30 colours, each scanned over every converted entry (what every search cost before
// the chart was prepared once).
void BM_PaletteFullScan(benchmark::State& state)
{
    const auto chart = syntheticChart(10'000);
    std::vector<RGB> palette;
    std::uint32_t seed = 99;
    for (int i = 0; i < 30; ++i) {
        seed = seed * 1664525u + 1013904223u;
        palette.push_back(RGB{std::uint8_t(seed >> 24), std::uint8_t(seed >> 16), std::uint8_t(seed >> 8)});
    }
    for (auto _ : state)
        for (const auto& colour : palette) {
            const LabColor target(colour);
            double best = 1e9;
            for (const auto& entry : chart)
                best = std::min(best, CIEDE2000::distance(target, LabColor(entry.rgb)));
            benchmark::DoNotOptimize(best);
        }
}
BENCHMARK(BM_PaletteFullScan)->Unit(benchmark::kMillisecond);

} // namespace
