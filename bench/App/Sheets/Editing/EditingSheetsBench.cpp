// The object editing sheets' heavy work: the footprint contours of 128 sewn sources (what the
// sheet's background build does), how soon that build stops once cancelled, and one frame of
// the footprint offset drag (the live preview of the whole design with the new offset).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include <QApplication>

#include "bench/App/AppBenchSupport.h"
#include "bench/App/Editor/EditorBenchSupport.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/FootprintOperations.h"
#include "App/Kit/Clock.h"
#include "App/Kit/Executor.h"
#include "App/Sheets/Editing/FootprintPropertiesModel.h"
#include "Engine/Foundation/Cancellation.h"

using namespace qm;

namespace {

// 128 satin columns of 13 × 4 mm in a 16 × 8 grid: 9,472 stitches, within the footprint's
// 10,000, built at its coarsest simplification.
constexpr double kSimplificationMM = 0.5;

std::vector<DesignObject> footprintSources()
{
    std::vector<DesignObject> sources;
    for (int n = 0; n < 128; ++n) {
        const double x = (n % 16) * 6.0, y = (n / 16) * 17.0;
        sources.emplace_back(SatinObject(
            ObjectBase(Uuid::random(), "Satin " + std::to_string(n), 0, Provenance::authored, true, false),
            SatinRails(Polyline{{{x, y}, {x, y + 13}}, false}, Polyline{{{x + 4, y}, {x + 4, y + 13}}, false}),
            SatinParameters(0.4, 0.2, Underlay({UnderlayKind::centerRun}, 2.0, 0.3), CornerStyle::miter, 10.0)));
    }
    return sources;
}

void BM_FootprintContours128Sources(benchmark::State& state)
{
    const auto sources = footprintSources();
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(FootprintPropertiesModel::buildContours(sources, 0.4, kSimplificationMM));
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
}
BENCHMARK(BM_FootprintContours128Sources)->Unit(benchmark::kMillisecond);

// Milliseconds from the stop request to the build giving up, the request made 20 ms in.
void BM_FootprintContoursCancel(benchmark::State& state)
{
    const auto sources = footprintSources();
    for (auto _ : state) {
        std::stop_source stop;
        std::chrono::steady_clock::time_point stopped;
        bool cancelled = false;
        std::string failure;
        std::thread worker([&] {
            CancellationScope scope(stop.get_token());
            try {
                FootprintPropertiesModel::buildContours(sources, 0.4, kSimplificationMM);
            } catch (const CancellationError&) {
                cancelled = true;
            } catch (const std::exception& error) {
                failure = error.what();
            }
            stopped = std::chrono::steady_clock::now();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto asked = std::chrono::steady_clock::now();
        stop.request_stop();
        worker.join();
        // A build that ended on its own before the stop measures nothing (and would keep the
        // benchmark adding iterations of no time forever).
        if (!cancelled) {
            state.SkipWithError(failure.empty() ? "The build finished before it was stopped." : failure.c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::max(stopped, asked) - asked).count());
    }
}
BENCHMARK(BM_FootprintContoursCancel)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FootprintOffsetDragFrame(benchmark::State& state)
{
    bench::application("qm_bench_app_sheets");
    EditorEnvironment environment = bench::inlineEnvironment();
    Design design;
    design.colors = {ColorStop{RGB(30, 58, 138)}, ColorStop{RGB(200, 30, 30)}};
    auto sources = footprintSources();
    sources.erase(sources.begin() + 16, sources.end());
    std::vector<Uuid> ids;
    for (const auto& source : sources)
        ids.push_back(source.id());
    std::vector<Polyline> contours;
    try {
        contours = FootprintPropertiesModel::buildContours(sources, 0.4, kSimplificationMM);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    FootprintObject footprint(ObjectBase(Uuid::random(), "Knockdown", 1, Provenance::authored, true, false),
                              std::move(contours), ids, 0.4, kSimplificationMM, FootprintObject::Mode::knockdown);
    design.objects.emplace_back(footprint);
    for (auto& source : sources)
        design.objects.push_back(std::move(source));
    DesignEditorModel editor(std::move(design), "Bench", environment);
    editor.setSelectedObjectID(footprint.base.id);
    double offset = 2;
    for (auto _ : state) {
        offset = offset == 2 ? 2.5 : 2;
        if (!footprintOperations::previewOffset(editor, footprint, offset))
            state.SkipWithError(editor.lastError().value_or("refused").c_str());
        benchmark::DoNotOptimize(editor.scene());
    }
    editor.rebuildScene();
}
BENCHMARK(BM_FootprintOffsetDragFrame)->Unit(benchmark::kMillisecond);

} // namespace
