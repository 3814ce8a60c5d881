// One slider step of the object inspector on a 100 × 100 mm fill, from the value change to the
// redrawn canvas picture (1280 × 1024, CPU renderer). Stitches are generated inline, as the
// background job would, so the figure is the whole path of one frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include "App/Canvas/CanvasViewModel.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Inspector/ObjectInspector.h"
#include "App/Kit/Clock.h"
#include "App/Kit/Executor.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Scene/StitchScene.h"

using namespace qm;

namespace {

QApplication& app()
{
    // The application refers to argc and argv as long as it lives, so they are static too.
    static QApplication* instance = [] {
        static int argc = 1;
        static char name[] = "qm_bench_app_inspector";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// Sets up one editor, inspector and canvas outside the timed loop, then times only the value
// change and the redraw that follows it.
void BM_SliderStepOnLargeFillToRedrawnCanvas(benchmark::State& state)
{
    app();
    Design design;
    design.name = "Bench";
    design.colors.push_back(ColorStop{RGB(30, 58, 138)});
    const Uuid id = Uuid::random();
    design.objects.emplace_back(FillObject(ObjectBase(id, "Fill", 0, Provenance::authored, true, false),
                                           Polyline{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true}, {},
                                           FillParameters()));
    auto clock = std::make_shared<ManualClock>();
    EditorEnvironment environment;
    // With inline work, a clock shared by editor and inspector, and zero intervals, the new scene
    // is there when slideValue returns, so the render below draws the current step.
    environment.executor = inlineExecutor();
    environment.clock = clock;
    environment.previewInterval = std::chrono::nanoseconds(0);
    DesignEditorModel editor(design, "Bench", environment);
    editor.setSelectedObjectID(id);
    ObjectInspector inspector(&editor, *editor.selectedObject(), clock, std::chrono::nanoseconds(0));
    // The row is copied out because it is used after the loop over rows() ends. The label has to
    // match the inspector's text exactly for the slider to be found.
    ValueRow row;
    for (const auto& entry : inspector.rows())
        if (const auto* value = std::get_if<ValueRow>(&entry); value && value->spec.label == "Row spacing")
            row = *value;

    // The size and the scene's bounds are set before the fit that depends on them. The fit happens
    // once, so each frame is drawn through the same viewport.
    CanvasViewModel canvas;
    canvas.setBackingScale(1);
    canvas.setViewport({1280, 1024});
    canvas.updateScene(editor.scene()->bounds(), true);
    canvas.fitIfNeeded();
    CPUStitchRenderer renderer;
    RenderOptions options = RenderOptions::defaults();
    const QSizeF size(canvas.viewSizePx().x, canvas.viewSizePx().y);

    // The drag opens before the loop and closes after it, so all iterations are steps of a single
    // drag.
    inspector.dragChanged(true, row.spec.label);
    int step = 0;
    for (auto _ : state) {
        // The values run from 0.40 to 0.58 in steps of 0.02 and then start again: step 3 gives
        // 0.46, step 10 gives 0.40. Neighbouring steps differ, so no iteration sets the value it
        // already has.
        inspector.slideValue(row, 0.4 + 0.02 * (step++ % 10));
        const QImage frame = renderer.render(*editor.scene(), size, options, canvas.viewport());
        benchmark::DoNotOptimize(frame.constBits());
    }
    inspector.dragChanged(false, row.spec.label);
}
BENCHMARK(BM_SliderStepOnLargeFillToRedrawnCanvas)->Unit(benchmark::kMillisecond);

} // namespace
