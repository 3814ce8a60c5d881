// The object sheets: applying an object properties change on a design of 500 objects, through
// the editor's single edit path to the regenerated scene (stitches generated inline, as the
// background job would), and the satin blend preview of a 100 mm column (both passes built,
// generated and rendered at 840 × 400 on the CPU, as the background task does).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Clock.h"
#include "App/Kit/Executor.h"
#include "App/Sheets/Objects/ConversionSheets.h"
#include "App/Sheets/Objects/ObjectPropertiesModel.h"
#include "bench/App/Sheets/Kit/GridDesign.h"

using namespace qm;

namespace {

QApplication& app()
{
    static QApplication* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "qm_bench_app_sheets";
        static char* argv[] = {name, nullptr};
        // Another bench of this program may have made it first.
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
            return existing;
        return new QApplication(argc, argv);
    }();
    return *instance;
}

void BM_ObjectPropertiesApplyOn500Objects(benchmark::State& state)
{
    app();
    EditorEnvironment environment;
    environment.executor = inlineExecutor();
    environment.clock = std::make_shared<ManualClock>();
    environment.previewInterval = std::chrono::nanoseconds(0);
    DesignEditorModel editor(bench::gridDesign(), "Bench", environment);
    const Uuid target = editor.design().objects[250].id();
    double spacing = 0.4;
    for (auto _ : state) {
        editor.setSelectedObjectID(target);
        ObjectPropertiesModel sheet(&editor, *editor.selectedObject());
        spacing = spacing == 0.4 ? 0.45 : 0.4;
        sheet.edit([&](ObjectPropertiesDraft& draft) { draft.density = spacing; });
        if (!sheet.apply())
            state.SkipWithError(sheet.draft().failure.value_or("refused").c_str());
        benchmark::DoNotOptimize(editor.scene());
    }
}
BENCHMARK(BM_ObjectPropertiesApplyOn500Objects)->Unit(benchmark::kMillisecond);

void BM_SatinBlendPreview100mm(benchmark::State& state)
{
    app();
    const std::vector<ColorStop> colors = {ColorStop{RGB(30, 58, 138)}, ColorStop{RGB(200, 30, 30)}};
    const SatinObject satin(ObjectBase(Uuid::random(), "Column", 0, Provenance::authored, true, false),
                            SatinRails(Polyline{{{0, 0}, {100, 0}}, false}, Polyline{{{0, 5}, {100, 5}}, false}),
                            SatinParameters(0.4, 0.2, Underlay({UnderlayKind::centerRun}, 2.0, 0.3),
                                            CornerStyle::miter, 10.0));
    const Uuid second = Uuid::random();
    for (auto _ : state) {
        auto preview = SatinBlendModel::buildPreview(satin, colors, second, {1, 1.0, 0.0});
        benchmark::DoNotOptimize(preview.stitchCount);
    }
}
BENCHMARK(BM_SatinBlendPreview100mm)->Unit(benchmark::kMillisecond);

} // namespace
