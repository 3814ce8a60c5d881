// The lettering sheet's draft review of a 20-character line, as the background task runs it:
// layout, generation, the two 1120 × 360 stitch images, the live checks and the small-text
// proposals (none for text at 10 mm on the default fabric). Images are drawn with QPainter on
// QImage, which needs no application object. And the same line at 3 mm, where
// the starting size, run outlines and recommended choices are prepared too.
#include <benchmark/benchmark.h>

#include "App/Sheets/Lettering/LetteringDraftReview.h"
#include "App/Sheets/Lettering/LetteringPropertiesModel.h"
#include "Engine/Lettering/LetteringLayout.h"

using namespace qm;

namespace {

void reviewLine(benchmark::State& state, double heightMM)
{
    registerLetteringGeneration();
    LetteringObject lettering = LetteringPropertiesModel::newDraft(0);
    lettering.text = "Quillmarsh Lettering"; // 20 characters
    lettering.parameters.heightMM = heightMM;
    const std::vector<ColorStop> colors = {ColorStop{RGB(0x1E, 0x3A, 0x8A), "Navy"}};
    for (auto _ : state) {
        auto output = LetteringDraftReview::review(lettering, std::nullopt, colors);
        benchmark::DoNotOptimize(output.stitchCount);
    }
}

void BM_ReviewTwentyCharacterLine(benchmark::State& state)
{
    reviewLine(state, 10);
}
BENCHMARK(BM_ReviewTwentyCharacterLine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReviewTwentyCharacterLineBelowMinimum(benchmark::State& state)
{
    reviewLine(state, 3);
}
BENCHMARK(BM_ReviewTwentyCharacterLineBelowMinimum)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
