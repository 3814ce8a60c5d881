// The hoop split sheet's preview of a large imported design: the planning alone, and one whole
// refresh of the sheet (the request gathered from the editor, planned, delivered and stored as
// the canvas preview) after a change of the hoop.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench/App/AppBenchSupport.h"
#include "bench/App/Editor/EditorBenchSupport.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Clock.h"
#include "App/Kit/Executor.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Sheets/Editing/HoopSplitModel.h"
#include "Engine/Model/ImportedStitchObject.h"

using namespace qm;

namespace {

// 200,000 stitches in four blocks of rows 0.5 mm apart over 300 × 200 mm.
Design largeImportedDesign()
{
    Design design;
    design.name = "Large";
    for (const RGB& rgb : {RGB(30, 58, 138), RGB(200, 30, 30), RGB(20, 160, 60), RGB(240, 200, 20)})
        design.colors.push_back(ColorStop{rgb});
    constexpr int perBlock = 50'000;
    for (int b = 0; b < 4; ++b) {
        std::vector<Stitch> stitches;
        stitches.reserve(perBlock);
        const int y0 = b * 500; // tenths of a millimetre
        for (int i = 0; i < perBlock; ++i) {
            const int row = i / 100, column = i % 100;
            const int x = (row % 2 ? 99 - column : column) * 30;
            stitches.push_back(Stitch::stitchTo(Point{x, y0 + row}));
        }
        ObjectBase base(Uuid::random(), "Block " + std::to_string(b), b, Provenance::imported, true, false);
        design.objects.emplace_back(ImportedStitchObject(base, StitchBlock(b, std::move(stitches))));
    }
    return design;
}


void BM_HoopSplitPlan200kStitches(benchmark::State& state)
{
    HoopSplitModel::Request request;
    request.source = largeImportedDesign();
    request.hoop = Hoop{"130 × 180 mm", 130, 180};
    request.overlap = 10;
    request.allObjects = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(HoopSplitModel::computePlan(request));
}
BENCHMARK(BM_HoopSplitPlan200kStitches)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HoopSplitSheetPreview200kStitches(benchmark::State& state)
{
    bench::application("qm_bench_app_sheets");
    DesignEditorModel editor(largeImportedDesign(), "Large", bench::inlineEnvironment());
    HoopSplitModel model(&editor, {}, inlineExecutor());
    model.setSplitAllObjects(true);
    std::size_t hoop = 1;
    for (auto _ : state) {
        hoop = hoop == 1 ? 2 : 1;
        model.setHoopIndex(hoop);
        QCoreApplication::processEvents();
        if (!EditorScreenModel::of(editor).hoopSplitPreview()) {
            state.SkipWithError("no plan");
            break;
        }
    }
}
BENCHMARK(BM_HoopSplitSheetPreview200kStitches)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
