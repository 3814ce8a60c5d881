#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Executor.h"
#include "App/Sessions/DocumentRecoveryArchive.h"
#include "App/Sessions/DocumentSessionStore.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "bench/Engine/Document/LargeDesign.h"

using namespace qm;

namespace {

QCoreApplication& app()
{
    static QCoreApplication* instance = [] {
        static int argc = 1;
        static char name[] = "qm_bench_app_sessions";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    return *instance;
}

// Background work that the benchmark drops instead of running.
class DroppingExecutor final : public Executor {
public:
    void run(std::function<void()>) override {}
};

std::shared_ptr<DesignEditorModel> largeEditor()
{
    registerLetteringGeneration();
    EditorEnvironment environment;
    environment.executor = std::make_shared<DroppingExecutor>(); // no scene needed here
    environment.clock = systemClock();
    return std::make_shared<DesignEditorModel>(bench::runsAndImportedMillion(), "Large", environment);
}

// The main thread's share of a checkpoint: the pass over the sessions, the snapshot of the
// design and its history, and queueing the write (which is not run here).
void BM_CheckpointMainThread(benchmark::State& state)
{
    app();
    QTemporaryDir folder;
    DocumentSessionStore::RecoveryServices services;
    services.clock = systemClock();
    // The jobs run at once and write nothing: only the main thread's work is measured.
    services.jobs = inlineExecutor();
    services.scanner = inlineExecutor();
    services.write = [](const auto&, const auto&, const auto&) {};
    services.remove = [](const auto&, const auto&) {};
    DocumentSessionStore store(EditorEnvironment{}, services);
    store.startRecovery(folder.path().toStdString() + "/Recovery");
    auto editor = largeEditor();
    const auto session = store.append(editor);
    for (auto _ : state) {
        store.checkpoint();
        state.PauseTiming();
        // Forget the copy so that the next pass takes one again.
        store.discardRecovery(session.id);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CheckpointMainThread)->Unit(benchmark::kMillisecond)->Iterations(10);

// The background job: encoding, compressing and writing the recovery copy.
void BM_CheckpointWrite(benchmark::State& state)
{
    app();
    QTemporaryDir folder;
    auto editor = largeEditor();
    const auto snapshot = editor->recoverySnapshot();
    const DocumentRecoveryArchive::Metadata record{Uuid::random(), "Large", std::nullopt, std::chrono::system_clock::now()};
    const std::filesystem::path target = folder.path().toStdString() + "/Recovery";
    for (auto _ : state)
        DocumentRecoveryArchive::write(snapshot, record, target);
    state.counters["copyBytes"] =
        static_cast<double>(std::filesystem::file_size(target / DocumentRecoveryArchive::fileName(record.sessionID)));
}
BENCHMARK(BM_CheckpointWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
