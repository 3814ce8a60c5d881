// The resize review of a 500-object design: runs, satins and fills resized to 80 % on a copy
// with the report's record counts, advisories and underlay suggestions, as the review's
// background computation does for every change of a resize setting (aim: under 200 ms).
#include <benchmark/benchmark.h>

#include "App/Editor/ResizeOperations.h"
#include "App/Kit/Executor.h"
#include "App/Sheets/Artwork/ResizeReviewModel.h"
#include "bench/App/Sheets/Kit/GridDesign.h"

using namespace qm;

namespace {

resizeOperations::ResizeRequest everything(const Design& design)
{
    resizeOperations::ResizeRequest request;
    for (const auto& object : design.objects)
        request.ids.insert(object.id());
    request.scaleX = request.scaleY = 0.8;
    return request;
}

void BM_ResizeReview500Objects(benchmark::State& state)
{
    const Design design = bench::gridDesign();
    const auto request = everything(design);
    for (auto _ : state) {
        auto report = resizeOperations::review(design, request);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_ResizeReview500Objects)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same through the review model, results delivered inline.
void BM_ResizeReviewModel500Objects(benchmark::State& state)
{
    const Design design = bench::gridDesign();
    const auto request = everything(design);
    ResizeReviewModel review(inlineExecutor());
    for (auto _ : state) {
        review.review(design, request);
        benchmark::DoNotOptimize(review.report());
    }
}
BENCHMARK(BM_ResizeReviewModel500Objects)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
