#include <benchmark/benchmark.h>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Model/LetteringObject.h"
#include "Engine/Stitches/StitchBlock.h"

using namespace qm;

namespace {

// Building the satin Sans font from its strokes (aim: under 100 ms).
void BM_BuildSatinSans(benchmark::State& state)
{
    for (auto _ : state) {
        auto font = BuiltInFonts::makeSans(true);
        benchmark::DoNotOptimize(font.glyphs.size());
    }
}
BENCHMARK(BM_BuildSatinSans)->Unit(benchmark::kMillisecond);

// Laying out and generating a 40-character line at 10 mm (aim: under 5 ms).
void BM_LayOutAndGenerate40Characters(benchmark::State& state)
{
    LetteringObject lettering(ObjectBase(Uuid::random(), "Lettering", 0, Provenance::authored, true, false),
                              "The quick brown fox jumps over the lazy d", BuiltInFonts::satinSans().id,
                              LetteringParameters(10, 0, Baseline::straight(), SatinParameters()));
    lettering.embeddedFont = state.range(0) ? BuiltInFonts::satinSans() : BuiltInFonts::runSans();
    lettering.fontID = lettering.embeddedFont->id;
    for (auto _ : state) {
        const auto block = LetteringLayout::generate(lettering, GenerationContext{});
        benchmark::DoNotOptimize(block.stitches().data());
    }
}
BENCHMARK(BM_LayOutAndGenerate40Characters)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
