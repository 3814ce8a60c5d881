// The production sheets: the stitch-out worksheet of a 100,000-stitch design (report, preview
// rendering and PDF, the work the sheet runs in the background), and one keystroke in the
// production order's cost fields to its new estimate (the template's stitches kept from the
// first estimate; work delivered inline, as the pool would deliver it on the main thread).
#include <benchmark/benchmark.h>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Executor.h"
#include "App/Sheets/Production/ProductionOrderModel.h"
#include "App/Sheets/Production/StitchOutModel.h"
#include "bench/App/AppBenchSupport.h"

using namespace qm;

namespace {

// Three imported blocks of zigzag stitches, 100,000 stitches in all, with a trim between rows.
Design stitchedDesign(int stitches = 100'000)
{
    Design design;
    design.name = "Worksheet bench";
    for (const RGB& rgb : {RGB(30, 58, 138), RGB(200, 30, 30), RGB(20, 160, 60)})
        design.colors.push_back(ColorStop{rgb});
    const int perBlock = stitches / 3 + 1;
    int made = 0;
    for (int b = 0; b < 3; ++b) {
        std::vector<Stitch> records;
        records.push_back(Stitch::jumpTo(Point{0, b * 300}));
        for (int i = 0; i < perBlock && made < stitches; ++i, ++made) {
            const int row = i / 200;
            const int x = (i % 200) * 5;
            records.push_back(Stitch::stitchTo(Point{row % 2 ? 1000 - x : x, b * 300 + row * 4 + (i % 2) * 20}));
            if (i % 2000 == 1999)
                records.push_back(Stitch{Stitch::Kind::trim, records.back().point});
        }
        ObjectBase base(Uuid::random(), "Block " + std::to_string(b), b, Provenance::imported, true, false);
        design.objects.emplace_back(ImportedStitchObject(base, StitchBlock(b, records)));
    }
    return design;
}

void BM_StitchOutWorksheet100kStitches(benchmark::State& state)
{
    bench::application("qm_bench_app_sheets");
    const StitchOutModel::Request request{stitchedDesign(), 1.5, 0.1, SewSpeedProfile::standard()};
    for (auto _ : state) {
        const QByteArray pdf = StitchOutModel::worksheet(request);
        benchmark::DoNotOptimize(pdf.size());
    }
}
BENCHMARK(BM_StitchOutWorksheet100kStitches)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ProductionOrderKeystrokeToEstimate(benchmark::State& state)
{
    bench::application("qm_bench_app_sheets");
    DesignEditorModel editor(stitchedDesign(), "Bench", EditorEnvironment::standard());
    ProductionOrderModel model(&editor, nullptr, inlineExecutor());
    if (!model.estimate())
        state.SkipWithError("no first estimate");
    int n = 0;
    for (auto _ : state) {
        model.editField("Materials per item", QString::number(1 + (n++ % 50)) + ".5", QLocale::c());
        if (!model.estimate())
            state.SkipWithError("no estimate");
        benchmark::DoNotOptimize(model.estimate()->cost);
    }
}
BENCHMARK(BM_ProductionOrderKeystrokeToEstimate)->Unit(benchmark::kMicrosecond);

} // namespace
