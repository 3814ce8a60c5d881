/*
 * Times a batch conversion in two phases, preparing and exporting, and reports a rate for each.
 * The benchmark writes its own input files to a temporary folder before the timed loop, then
 * builds a new model over the same paths in each iteration. Both phases are started by a call that
 * leaves work running, so the thread runs the event loop until the model is no longer busy. That
 * is why the Qt application has to exist before the first model does.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "App/Export/BatchConversionModel.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Production/Export/MachineExport.h"

using namespace qm;

namespace {

QCoreApplication& app()
{
    // Qt keeps a reference to argc and the argv pointer for the application's whole life, so both
    // are static. The instance is never deleted, which keeps its destructor out of static
    // teardown.
    static QCoreApplication* instance = [] {
        static int argc = 1;
        static char name[] = "qm_bench_app_export";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    return *instance;
}

// A DST file of a spiral run of about 600 stitches, a little different for every index.
std::vector<std::uint8_t> spiralFile(int index)
{
    // 401 points, 0.15 rad apart, make about nine and a half turns. The radius grows from 5 to 45
    // at index 0; the index adds 0 to 1.8, so indexes 1 and 8 both add 0.3 and differ by name.
    std::vector<FPoint> points;
    for (int i = 0; i <= 400; ++i) {
        const double angle = i * 0.15;
        const double radius = 5 + i * 0.1 + (index % 7) * 0.3;
        points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    Design design;
    design.name = "Spiral " + std::to_string(index);
    design.colors.push_back(ColorStop{RGB(20, 40, 160), "Blue"});
    design.objects.push_back(RunObject(ObjectBase(Uuid::random(), "Run", 0, Provenance::authored, true, false),
                                       Polyline{points, false}, RunParameters(2.0, 1, false, false, 1.0)));
    return MachineExport::prepare(design, "dst", WriteOptions::defaults(), std::nullopt, false,
                                  CodecRegistry::standard())
        .data;
}

// Prepares 1,000 designs and writes them as PES into an empty folder, with the work on the shared
// pool: on one lane (one design or file at a time) and on as many lanes as the machine has cores.
void BM_BatchConversionOfAThousandDesigns(benchmark::State& state)
{
    app();
    QTemporaryDir folder;
    const int count = static_cast<int>(state.range(0));
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < count; ++i) {
        const auto path = std::filesystem::path(folder.path().toStdString()) / ("design-" + std::to_string(i) + ".dst");
        const auto bytes = spiralFile(i);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the model can open it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        files.push_back(path);
    }
    int run = 0;
    double prepareSeconds = 0;
    double writeSeconds = 0;
    for (auto _ : state) {
        BatchConversionModel model(BatchConversionModel::sourcesFromFiles(files));
        // A lane argument of 0 skips the call and keeps the model's own lane count.
        if (state.range(1) > 0)
            model.setLaneCount(static_cast<std::size_t>(state.range(1)));
        const auto start = std::chrono::steady_clock::now();
        model.prepareAll();
        // The wait sleeps until an event arrives instead of spinning, so the end of the work has
        // to reach this thread as an event.
        while (model.busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto prepared = std::chrono::steady_clock::now();
        prepareSeconds += std::chrono::duration<double>(prepared - start).count();
        // A new folder for each run means that no export meets the files of an earlier one.
        // Creating it falls between the two clocks and counts in neither phase.
        const auto out = std::filesystem::path(folder.path().toStdString()) / ("out-" + std::to_string(run++));
        std::filesystem::create_directories(out);
        model.setDirectory(out);
        model.setAcknowledged(true);
        const auto writing = std::chrono::steady_clock::now();
        model.exportReviewed();
        while (model.busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        writeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - writing).count();
        if (!model.completed())
            state.SkipWithError("the batch did not complete");
    }
    state.counters["prepared/s"] = double(count) * double(state.iterations()) / prepareSeconds;
    state.counters["written/s"] = double(count) * double(state.iterations()) / writeSeconds;
    // This rate divides by the benchmark's own time, so it also covers building the model and
    // creating the folder, unlike the two above.
    state.counters["designs/s"] = benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// Real time is needed because the work runs on pool threads while this one mostly sleeps; its CPU
// time would make the rate far too high.
BENCHMARK(BM_BatchConversionOfAThousandDesigns)->ArgNames({"designs", "lanes"})->Args({1000, 1})->Args({1000, 0})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
