#include <benchmark/benchmark.h>

#include <fstream>

#include <QApplication>
#include <QTemporaryDir>

#include "App/Kit/DialogService.h"
#include "App/Library/Views/MainWindow.h"
#include "App/Shell/Views/QuillmarshApp.h"
#include "App/Shell/Views/ShellWindows.h"

using namespace qm;

namespace {

QApplication& app()
{
    static QApplication* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_LOGGING_RULES", "qt.*=false");
        static int argc = 1;
        static char name[] = "qm_bench_app_shell";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *instance;
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// From creating the application to the first painted workspace window.
void startToFirstPaint(benchmark::State& state, long designs)
{
    app();
    QTemporaryDir library;
    for (long i = 0; i < designs; ++i)
        std::ofstream(library.path().toStdString() + "/design-" + std::to_string(i) + ".dst");
    Environment variables{{"QUILLMARSH_TEST_HOST", ""}, {"QUILLMARSH_LIBRARY_ROOT", library.path().toStdString()}};
    for (auto _ : state) {
        QuillmarshApp shell({.environment = AppEnvironment(variables),
                             .dialogs = std::make_shared<ScriptedDialogService>()});
        shell.start();
        benchmark::DoNotOptimize(shell.workspace()->grab());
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
