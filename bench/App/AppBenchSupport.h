#pragma once

// What the application benchmarks share: one QApplication, the resident memory and a
// million-segment scene with a canvas fitted to it.

#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "App/Canvas/DesignCanvasModel.h"
#include "App/Canvas/Views/GLCanvasView.h"
#include "App/Editor/EditorEnvironment.h"
#include "App/Kit/Clock.h"
#include "App/Kit/Executor.h"
#include "Render/Renderers/GPUStitchRenderer.h"
#include "Render/Scene/StitchScene.h"
#include "bench/Render/FillDesign.h"

namespace qm::bench {

// The one application of an application benchmark: Qt's offscreen platform unless the
// environment picks another (xvfb-run with QT_QPA_PLATFORM=xcb for display timings).
inline QApplication& application(const char* programName)
{
    static QApplication* instance = [programName] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_LOGGING_RULES", "qt.*=false");
        static int argc = 1;
        static std::string name = programName;
        static char* argv[] = {name.data(), nullptr};
        return new QApplication(argc, argv);
    }();
    return *instance;
}

inline QApplication& app() { return application("qm_bench_app"); }

// An editor's environment that runs its work at once on the calling thread, on a clock that
// moves only when told, with previews unpaced: a benchmark times the work, not the waiting.
inline EditorEnvironment inlineEnvironment()
{
    EditorEnvironment env;
    env.executor = inlineExecutor();
    env.clock = std::make_shared<ManualClock>();
    env.previewInterval = std::chrono::nanoseconds(0);
    return env;
}

// The process's resident memory in KiB.
inline long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Rows of short stitches over 100 × 100 mm in 10 colours, like a large fill.
inline const StitchSequence& millionSequence()
{
    static const StitchSequence sequence = fillDesign(1'000'000);
    return sequence;
}

// The scene of the million-stitch sequence.
inline std::shared_ptr<const StitchScene> millionScene()
{
    static const auto scene = std::make_shared<const StitchScene>(millionSequence());
    return scene;
}

// A display-only canvas of 1280 × 1024 pixels fitted to the million-segment scene.
struct CanvasRig {
    DesignCanvasModel model{nullptr, nullptr, inlineExecutor()};
    CanvasRig()
    {
        app();
        model.setScene(millionScene());
        model.canvas().setBackingScale(1);
        model.canvas().setViewport({1280, 1024});
        model.canvas().updateScene(millionScene()->bounds(), true);
        model.canvas().fitIfNeeded();
    }
};

// The GL renderer with the million-segment scene uploaded, labelled with the driver; nothing
// (the benchmark skipped) without an OpenGL context.
inline std::unique_ptr<GPUStitchRenderer> uploadedRenderer(benchmark::State& state)
{
    auto gpu = GPUStitchRenderer::tryCreate();
    if (!gpu) {
        state.SkipWithError("no OpenGL context");
        return nullptr;
    }
    gpu->upload(*millionScene());
    state.SetLabel(probeGLDriver().renderer);
    return gpu;
}

} // namespace qm::bench
