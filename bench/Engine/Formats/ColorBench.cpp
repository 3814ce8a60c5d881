#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Engine/Formats/Color/CIEDE2000.h"
#include "Engine/Formats/Color/ColorNaming.h"
#include "Engine/Formats/Color/LabColor.h"
#include "Engine/Formats/Color/ThreadMatcher.h"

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

} // namespace
