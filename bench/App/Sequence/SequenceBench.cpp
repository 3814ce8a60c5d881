// Playback and checks where the user feels them. Run under xvfb-run for the GL frames:
//   xvfb-run -s "-screen 0 1400x1100x24" build/.../bench/qm_bench_app_sequence
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include <QApplication>

#include "bench/App/AppBenchSupport.h"
#include "bench/App/Canvas/CanvasBenchSupport.h"
#include <QDeadlineTimer>

#include "App/Canvas/DesignCanvasModel.h"
#include "App/Canvas/Views/CPUCanvasView.h"
#include "App/Canvas/Views/GLCanvasView.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Playback/PlaybackChecksModel.h"
#include "App/Playback/PlaybackModel.h"
#include "Engine/Model/FillObject.h"
#include "Engine/Model/RunObject.h"
#include "Engine/Model/SatinObject.h"
#include "Engine/Production/Checks/QualityLint.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Renderers/GPUStitchRenderer.h"
#include "Render/Scene/StitchScene.h"

using namespace qm;
using qm::bench::app;
using qm::bench::millionScene;

namespace {

Polyline line(std::vector<FPoint> points, bool closed = false) { return Polyline{std::move(points), closed}; }

// 500 objects on a grid: runs, satin columns and small fills in four colours.
const Design& design500()
{
    static const Design design = [] {
        Design d;
        d.name = "Bench";
        for (int c = 0; c < 4; ++c)
            d.colors.push_back(ColorStop{RGB(static_cast<std::uint8_t>(60 * c), 90, 160)});
        for (int i = 0; i < 500; ++i) {
            const double x = (i % 25) * 12.0;
            const double y = (i / 25) * 12.0;
            ObjectBase base(Uuid::random(), "Object " + std::to_string(i + 1), i % 4, Provenance::authored, true, false);
            switch (i % 3) {
            case 0:
                d.objects.push_back(RunObject(base, line({{x, y}, {x + 8, y + 3}}), RunParameters(2.5, 1, false, false, 1)));
                break;
            case 1:
                d.objects.push_back(SatinObject(
                    base, SatinRails(line({{x, y}, {x, y + 9}}), line({{x + 3, y}, {x + 3, y + 9}})),
                    SatinParameters(0.4, 0.2, Underlay({UnderlayKind::centerRun}, 2.0, 0.3), CornerStyle::miter, 10.0)));
                break;
            default:
                d.objects.push_back(FillObject(
                    base, line({{x, y}, {x + 8, y}, {x + 8, y + 8}, {x, y + 8}}, true), {}, FillParameters()));
                break;
            }
        }
        return d;
    }();
    return design;
}

// The design checks of a 500-object design, as the checks panel runs them in the background
// after every edit (aim: under 200 ms).
void BM_Checks500Objects(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QualityLint::inspectCancellable(design500()));
}
BENCHMARK(BM_Checks500Objects)->Unit(benchmark::kMillisecond);

// What an edit costs the main thread to restart the checks (the work itself runs on the pool):
// the time spent in analyze() before control returns to the event loop.
void BM_ChecksRestartOnTheMainThread(benchmark::State& state)
{
    app();
    const auto scene = std::make_shared<const StitchScene>();
    PlaybackChecksModel checks(poolExecutor());
    for (auto _ : state) {
        checks.analyze(design500(), *scene);
        state.PauseTiming();
        QDeadlineTimer deadline(60000);
        while (checks.isAnalyzing() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChecksRestartOnTheMainThread)->Unit(benchmark::kMicrosecond)->Iterations(5);

// Turbo playback from the middle of the design.
void startTurbo(PlaybackModel& playback)
{
    playback.setSpeed(PlaybackModel::Speed::turbo);
    playback.seek(500'000);
}

// One 1/60 s tick of the playback clock, started over at the design's end.
void turboTick(PlaybackModel& playback)
{
    playback.advance(1.0 / 60);
    if (!playback.isPlaying()) {
        playback.seek(0);
        playback.play();
    }
}

// One frame of turbo playback (6,000 segments a second, 100 per 1/60 s tick) of the million
// segments on the GL renderer: the frame time must stay under 16.7 ms.
void BM_TurboPlaybackGLFrame(benchmark::State& state)
{
    qm::bench::CanvasRig rig;
    auto& model = rig.model;
    auto gpu = qm::bench::uploadedRenderer(state);
    if (!gpu)
        return;
    auto& playback = model.playback();
    startTurbo(playback);
    playback.play();
    for (auto _ : state) {
        turboTick(playback);
        benchmark::DoNotOptimize(
            gpu->renderUploaded(QSizeF(1280, 1024), model.canvas().viewport(), model.renderOptions(false)));
    }
    state.counters["segments"] = static_cast<double>(playback.position());
}
BENCHMARK(BM_TurboPlaybackGLFrame)->Unit(benchmark::kMillisecond)->Iterations(30);

// The same on the CPU view, which the program picks on a software GL: one painted frame per
// tick while the full frames follow in the background.
void BM_TurboPlaybackCPUViewFrame(benchmark::State& state)
{
    qm::bench::CanvasRig rig;
    auto& model = rig.model;
    CPUCanvasView view(&model);
    view.resize(1280, 1024);
    QImage target(1280, 1024, QImage::Format_ARGB32_Premultiplied);
    auto& playback = model.playback();
    startTurbo(playback);
    view.render(&target);
    while (view.isRendering())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    playback.play();
    for (auto _ : state) {
        turboTick(playback);
        view.render(&target);
        QCoreApplication::processEvents();
    }
    state.counters["segments"] = static_cast<double>(playback.position());
}
BENCHMARK(BM_TurboPlaybackCPUViewFrame)->Unit(benchmark::kMillisecond)->Iterations(120);

} // namespace
