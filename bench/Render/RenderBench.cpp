/*
 * Times the path from stitches to pixels: building a scene, drawing it on the CPU and GPU, and
 * making thumbnails with an empty and a filled disk cache. The scene benchmarks share one
 * million-stitch design, while the thumbnail ones write a 200,000-stitch file to a temporary
 * folder. Benchmarks that draw or make thumbnails call app() first, so that a Qt application
 * exists before any of that work.
 */
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <filesystem>
#include <fstream>
#include <random>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Renderers/GPUStitchRenderer.h"
#include "Render/Scene/StitchScene.h"
#include "Render/Thumbnails/ThumbnailService.h"
#include "bench/Render/FillDesign.h"

using namespace qm;
using qm::bench::fillDesign;

namespace {

// Creates the application once and keeps it until the process ends. The offscreen platform is only
// a default; a QT_QPA_PLATFORM already set wins. argc and argv are static because QGuiApplication
// refers to them for its whole life.
QGuiApplication& app()
{
    static QGuiApplication* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "qm_bench_render";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return *instance;
}

const StitchSequence& million()
{
    static const StitchSequence s = fillDesign(1'000'000);
    return s;
}

void BM_SceneBuild1M(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(StitchScene(million()));
}
BENCHMARK(BM_SceneBuild1M)->Unit(benchmark::kMillisecond);

void BM_CPURender1M_1024(benchmark::State& state)
{
    app();
    const StitchScene scene(million());
    for (auto _ : state)
        benchmark::DoNotOptimize(CPUStitchRenderer().render(scene, QSizeF(1024, 1024)));
}
BENCHMARK(BM_CPURender1M_1024)->Unit(benchmark::kMillisecond);

// The canvas zoomed in 16 times on the middle of the million-stitch design: a frame should cost
// what it shows, not the whole design.
void BM_CPURender1M_Zoom16(benchmark::State& state)
{
    app();
    const StitchScene scene(million());
    const QSizeF size(1280, 1024);
    const Viewport whole = Viewport::fitting(scene, size.width(), size.height(), 0.05);
    const float scale = whole.scale * 16;
    // Dividing the sum by 20 takes the midpoint and converts tenths of a millimetre to
    // millimetres: bounds 0 and 1000 give 50.
    const Float2 centre{(scene.bounds().minX + scene.bounds().maxX) / 20.0f,
                        (scene.bounds().minY + scene.bounds().maxY) / 20.0f};
    // The offset puts the centre in the middle of the image: at scale 160, x is 640 - 50 × 160 =
    // -7360, and 50 × 160 - 7360 = 640.
    const Viewport zoomed(scale, {static_cast<float>(size.width() / 2 - centre.x * scale),
                                  static_cast<float>(size.height() / 2 - centre.y * scale)});
    for (auto _ : state)
        benchmark::DoNotOptimize(CPUStitchRenderer().render(scene, size, RenderOptions::defaults(), zoomed));
}
BENCHMARK(BM_CPURender1M_Zoom16)->Unit(benchmark::kMillisecond);

void BM_GPUFrame1M_1024(benchmark::State& state)
{
    app();
    auto gpu = GPUStitchRenderer::tryCreate();
    if (!gpu) {
        state.SkipWithError(("no GL context: " + GPUStitchRenderer::lastInitFailure().value_or("")).c_str());
        return;
    }
    // Uploaded once, so the frames measure drawing alone.
    gpu->upload(StitchScene(million()));
    for (auto _ : state) {
        auto elapsed = gpu->timedOffscreenFrame(QSizeF(1024, 1024), std::nullopt, RenderOptions::defaults());
        // UseManualTime needs this in each round, in seconds; the loop's own clock is not used.
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
}
BENCHMARK(BM_GPUFrame1M_1024)->UseManualTime()->Unit(benchmark::kMillisecond);

struct ThumbFixture {
    // Must stay declared before file, whose initialiser reads it.
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qm-bench-" + Uuid::random().string());
    std::filesystem::path file = folder / "big.dst";
    ThumbFixture()
    {
        std::filesystem::create_directories(folder);
        const Bytes data = DSTCodec().write(fillDesign(200'000)).data;
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                    static_cast<std::streamsize>(data.size()));
    }
    ~ThumbFixture() { std::filesystem::remove_all(folder); }
};

void BM_Thumbnail200kCold(benchmark::State& state)
{
    app();
    ThumbFixture fx;
    for (auto _ : state) {
        ThumbnailService service(fx.folder / "cache", CodecRegistry::standard(), 2, 16);
        // Rounds share one cache folder, so the thumbnail saved by an earlier round has to go.
        service.clearDisk();
        benchmark::DoNotOptimize(service.thumbnail(fx.file, 256));
    }
}
BENCHMARK(BM_Thumbnail200kCold)->Unit(benchmark::kMillisecond);

void BM_Thumbnail200kWarmFromDisk(benchmark::State& state)
{
    app();
    ThumbFixture fx;
    ThumbnailService service(fx.folder / "cache", CodecRegistry::standard(), 2, 16);
    // Fills the disk cache; clearMemory then makes each round read from there.
    service.thumbnail(fx.file, 256);
    for (auto _ : state) {
        service.clearMemory();
        benchmark::DoNotOptimize(service.thumbnail(fx.file, 256));
    }
}
BENCHMARK(BM_Thumbnail200kWarmFromDisk)->Unit(benchmark::kMillisecond);

} // namespace

