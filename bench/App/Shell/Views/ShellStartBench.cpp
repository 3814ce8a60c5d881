/*
 * Times the shell from its construction to a grabbed picture of its workspace window, over an
 * empty library folder and over one with 100,000 files. Both benchmarks run startToFirstPaint(),
 * which fills a temporary folder once, names it in the variables passed to the shell, and builds a
 * new shell on every pass.
 */
#include <benchmark/benchmark.h>

#include <fstream>

#include <QApplication>
#include <QTemporaryDir>

#include "bench/App/AppBenchSupport.h"
#include "App/Kit/DialogService.h"
#include "App/Library/Views/MainWindow.h"
#include "App/Shell/Views/QuillmarshApp.h"
#include "App/Shell/Views/ShellWindows.h"

using namespace qm;

namespace {

QApplication& app()
{
    return bench::application("qm_bench_app_shell");
}

using bench::residentKiB;

// From creating the application to the first painted workspace window.
void startToFirstPaint(benchmark::State& state, long designs)
{
    app();
    QTemporaryDir library;
    // The files are created empty, so the load lies in their number and not in their content.
    for (long i = 0; i < designs; ++i)
        std::ofstream(library.path().toStdString() + "/design-" + std::to_string(i) + ".dst");
    Environment variables{{"QUILLMARSH_TEST_HOST", ""}, {"QUILLMARSH_LIBRARY_ROOT", library.path().toStdString()}};
    for (auto _ : state) {
        QuillmarshApp shell({.environment = AppEnvironment(variables),
                             .dialogs = std::make_shared<ScriptedDialogService>()});
        shell.start();
        // grab() renders the widget into a pixmap at once, so painting is timed without waiting
        // for the event loop.
        benchmark::DoNotOptimize(shell.workspace()->grab());
        // Reading the memory figure stays out of the time. Each pass overwrites the counter, so
        // the last one is reported.
        state.PauseTiming();
        state.counters["restKiB"] = static_cast<double>(residentKiB());
        state.ResumeTiming();
    }
}

void BM_StartEmptyLibrary(benchmark::State& state)
{
    startToFirstPaint(state, 0);
}
BENCHMARK(BM_StartEmptyLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartHundredThousandDesigns(benchmark::State& state)
{
    startToFirstPaint(state, 100000);
}
BENCHMARK(BM_StartHundredThousandDesigns)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
