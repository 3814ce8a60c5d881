// Canvas frame times where the user feels them. Run under xvfb-run (llvmpipe) at 1280 × 1024:
//   xvfb-run -s "-screen 0 1400x1100x24" build/.../bench/qm_bench_app_canvas
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>

#include <QApplication>
#include <QMouseEvent>
#include <QThread>

#include "bench/App/AppBenchSupport.h"
#include "bench/App/Canvas/CanvasBenchSupport.h"
#include <QImage>

#include "App/Canvas/CanvasPointerInput.h"
#include "App/Canvas/DesignCanvasModel.h"
#include "App/Canvas/Views/CPUCanvasView.h"
#include "App/Canvas/Views/CanvasOverlayView.h"
#include "App/Canvas/Views/GLCanvasView.h"
#include "App/Editor/DesignEditorModel.h"
#include "Engine/Model/RunObject.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Renderers/GPUStitchRenderer.h"

using namespace qm;
using qm::bench::app;
using qm::bench::millionScene;
using qm::bench::CanvasRig;

namespace {

// One painted frame of the CPU view while the camera pans and zooms: the last full frame moved
// by the camera change, the full frame rendering in the background.
void BM_CPUViewInteractiveFrame(benchmark::State& state)
{
    CanvasRig rig;
    CPUCanvasView view(&rig.model);
    view.resize(1280, 1024);
    QImage target(1280, 1024, QImage::Format_ARGB32_Premultiplied);
    view.render(&target);
    int i = 0;
    for (auto _ : state) {
        if (i++ % 2)
            rig.model.canvas().pan({7, -5});
        else
            rig.model.canvas().zoom(1.02, {640, 512});
        view.render(&target);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_CPUViewInteractiveFrame)->Unit(benchmark::kMillisecond);

// The same once a full frame exists: the frames painted while panning show it moved.
void BM_CPUViewMovedFrame(benchmark::State& state)
{
    CanvasRig rig;
    CPUCanvasView view(&rig.model);
    view.resize(1280, 1024);
    QImage target(1280, 1024, QImage::Format_ARGB32_Premultiplied);
    view.render(&target);
    while (view.isRendering())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (auto _ : state) {
        rig.model.canvas().pan({7, -5});
        view.render(&target);
    }
}
BENCHMARK(BM_CPUViewMovedFrame)->Unit(benchmark::kMillisecond);

// A design of `stitches` stitches (the fill fixture) opened on a new canvas as the application
// opens one: the canvas's jobs on the thread pool, the view painted again whenever the model
// asks for it (as its update() would), until the full frame of the scene is on show.
struct OpenedDesign {
    QApplication& application = app();
    std::shared_ptr<const StitchScene> scene;
    DesignCanvasModel model{nullptr};
    CPUCanvasView view{&model};
    QImage target{1280, 1024, QImage::Format_ARGB32_Premultiplied};
    bool dirty = false;
    // The main thread's time in the first paint, in milliseconds.
    double firstPaintMS = 0;

    explicit OpenedDesign(std::size_t stitches)
    {
        static std::map<std::size_t, StitchSequence> sequences;
        auto found = sequences.find(stitches);
        if (found == sequences.end())
            found = sequences.emplace(stitches, qm::bench::fillDesign(stitches)).first;
        // A new scene each time: nothing the canvas keeps by scene may be reused.
        scene = std::make_shared<const StitchScene>(found->second);
        model.canvas().setBackingScale(1);
        model.canvas().setViewport({1280, 1024});
        view.resize(1280, 1024);
        QObject::connect(&model, &DesignCanvasModel::needsDisplay, [this] { dirty = true; });
    }
    // Paints once, then again on every request until the full frame is painted.
    void paintUntilFull()
    {
        const auto t0 = std::chrono::steady_clock::now();
        dirty = false;
        view.render(&target);
        firstPaintMS = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        for (;;) {
            const bool full = view.hasFrameOf(*scene) && !view.isRendering();
            if (full || dirty) {
                dirty = false;
                view.render(&target);
                if (full)
                    return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(100);
        }
    }
    // Lets the canvas's background jobs finish.
    void settle()
    {
        while (!model.inspector().hasHitTester() || model.densityBusy())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
    }
};

// From a loaded design to its first full frame on the CPU view: the scene handed to the canvas,
// everything the canvas and the renderer make on the way (the jobs the new scene starts run
// beside it, as in the application). The counter is the main thread's first paint alone; the
// CPU time is the whole process's, every thread's work, steadier than the wall time on a busy
// machine.
void BM_FirstFrameOfNewlyOpenedDesign(benchmark::State& state)
{
    double firstPaint = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto opened = std::make_unique<OpenedDesign>(static_cast<std::size_t>(state.range(0)));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        opened->model.setScene(opened->scene);
        opened->paintUntilFull();
        state.PauseTiming();
        firstPaint += opened->firstPaintMS;
        opened->settle();
        opened.reset();
        state.ResumeTiming();
    }
    state.counters["firstPaintMS"] = benchmark::Counter(firstPaint / double(state.iterations()));
}
BENCHMARK(BM_FirstFrameOfNewlyOpenedDesign)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// A later full frame of the same design, to compare with: the camera panned, the view painted
// until the full frame of the new position is on show.
void BM_LaterFrameOfOpenDesign(benchmark::State& state)
{
    OpenedDesign opened(static_cast<std::size_t>(state.range(0)));
    opened.model.setScene(opened.scene);
    opened.paintUntilFull();
    opened.settle();
    double firstPaint = 0;
    for (auto _ : state) {
        opened.model.canvas().pan({7, -5});
        opened.paintUntilFull();
        firstPaint += opened.firstPaintMS;
    }
    state.counters["firstPaintMS"] = benchmark::Counter(firstPaint / double(state.iterations()));
}
BENCHMARK(BM_LaterFrameOfOpenDesign)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The full-quality frame the CPU view renders once the camera rests.
void BM_CPUFullFrame(benchmark::State& state)
{
    CanvasRig rig;
    const RenderOptions options = rig.model.renderOptions(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CPUStitchRenderer().render(*millionScene(), QSizeF(1280, 1024), options, rig.model.canvas().viewport()));
}
BENCHMARK(BM_CPUFullFrame)->Unit(benchmark::kMillisecond);

// One frame of the GL view's renderer while panning.
void BM_GLViewFrame(benchmark::State& state)
{
    CanvasRig rig;
    auto gpu = qm::bench::uploadedRenderer(state);
    if (!gpu)
        return;
    for (auto _ : state) {
        rig.model.canvas().pan({7, -5});
        benchmark::DoNotOptimize(
            gpu->renderUploaded(QSizeF(1280, 1024), rig.model.canvas().viewport(), rig.model.renderOptions(false)));
    }
}
BENCHMARK(BM_GLViewFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

// The hover hit test of one pointer move over the million-stitch scene.
void BM_HoverHitTest(benchmark::State& state)
{
    CanvasRig rig;
    while (!rig.model.inspector().hasHitTester())
        QCoreApplication::processEvents();
    std::mt19937 random(5);
    for (auto _ : state) {
        const Float2 p{float(random() % 1280), float(random() % 1024)};
        hoverStitchAt(rig.model.inspector(), p, rig.model.canvas(), std::nullopt, 12);
    }
}
BENCHMARK(BM_HoverHitTest)->Unit(benchmark::kMicrosecond);

// A node drag preview end to end on a 500-object design: the preview object, the whole
// design's stitches regenerated and the scene rebuilt.
void BM_NodeDragPreview500(benchmark::State& state)
{
    app();
    Design design;
    design.colors.push_back(ColorStop{RGB(20, 40, 160), "Blue"});
    for (int i = 0; i < 500; ++i) {
        const double x = (i % 25) * 8, y = (i / 25) * 8;
        design.objects.push_back(RunObject(ObjectBase(Uuid::random(), "Run", 0, Provenance::authored, true, false),
                                           Polyline{{{x, y}, {x + 6, y}, {x + 6, y + 6}}, false},
                                           RunParameters(2.5, 1, false, false, 1.0)));
    }
    EditorEnvironment env;
    env.executor = inlineExecutor();
    env.previewInterval = std::chrono::nanoseconds(0);
    DesignEditorModel editor(design, "Bench", env);
    const Uuid id = design.objects[250].id();
    editor.setSelectedObjectID(id);
    const auto node = geometryNodes(*editor.selectedObject())[1];
    double dx = 0;
    for (auto _ : state) {
        dx += 0.1;
        editor.previewNodeMove(node.id, FPoint{node.point.x + dx, node.point.y});
    }
}
BENCHMARK(BM_NodeDragPreview500)->Unit(benchmark::kMillisecond);

// A freehand run stroke of 10,000 samples (the most a stroke keeps): the frame of one more pointer
// move, the move through the overlay's input plus the overlay painted with the whole stroke.
void BM_FreehandSketchFrame10000(benchmark::State& state)
{
    app();
    Design design;
    design.colors.push_back(ColorStop{RGB(20, 40, 160), "Blue"});
    design.objects.push_back(RunObject(ObjectBase(Uuid::random(), "Run", 0, Provenance::authored, true, false),
                                       Polyline{{{0, 0}, {100, 0}, {100, 80}}, false},
                                       RunParameters(2.5, 1, false, false, 1.0)));
    EditorEnvironment env;
    env.executor = inlineExecutor();
    DesignEditorModel editor(design, "Bench", env);
    DesignCanvasModel model(&editor, nullptr, inlineExecutor());
    model.canvas().setBackingScale(1);
    model.canvas().setViewport({1280, 1024});
    model.canvas().updateScene(Bounds::empty, false);
    model.canvas().fitIfNeeded();
    model.setCurrentTool(CanvasTool::run);
    CanvasOverlayView overlay(&model);
    overlay.resize(1280, 1024);
    QImage target(1280, 1024, QImage::Format_ARGB32_Premultiplied);

    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, overlay.mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&overlay, &event);
    };
    // Rows of 500 moves 2 points apart (about 0.2 mm at this zoom), back and forth.
    auto location = [](int i) {
        const int row = (i / 500) % 20, column = i % 500;
        const double x = 140 + 2.0 * (row % 2 ? 499 - column : column);
        return QPointF(x, 100 + 40.0 * row);
    };
    send(QEvent::MouseButtonPress, QPointF(138, 100), Qt::LeftButton, Qt::LeftButton);
    for (int i = 0; i < 10'000; ++i)
        send(QEvent::MouseMove, location(i), Qt::NoButton, Qt::LeftButton);
    if (overlay.stroke().points().size() != SketchOverlay::maxSamples) {
        state.SkipWithError("the stroke did not reach 10,000 samples");
        return;
    }
    int i = 10'000;
    for (auto _ : state) {
        send(QEvent::MouseMove, location(i++), Qt::NoButton, Qt::LeftButton);
        target.fill(Qt::transparent);
        overlay.render(&target);
    }
    send(QEvent::MouseButtonRelease, location(i), Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_FreehandSketchFrame10000)->Unit(benchmark::kMillisecond);

} // namespace
