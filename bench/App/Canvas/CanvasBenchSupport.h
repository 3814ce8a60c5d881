#pragma once
// What the canvas's benchmarks share: a display-only canvas fitted to the million-segment scene
// and the GL renderer with that scene uploaded.
#include <memory>

#include <benchmark/benchmark.h>

#include "App/Canvas/DesignCanvasModel.h"
#include "App/Canvas/Views/GLCanvasView.h"
#include "App/Kit/Executor.h"
#include "Render/Renderers/GPUStitchRenderer.h"
#include "bench/App/AppBenchSupport.h"

namespace qm::bench {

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
