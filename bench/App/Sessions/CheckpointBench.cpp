#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Executor.h"
#include "App/Sessions/DocumentRecoveryArchive.h"
#include "App/Sessions/DocumentSessionStore.h"
#include "Engine/Document/PackageWriter.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/DesignCommand.h"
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

EditorEnvironment benchEnvironment()
{
    registerLetteringGeneration();
    EditorEnvironment environment;
    environment.executor = std::make_shared<DroppingExecutor>(); // no scene needed here
    environment.clock = systemClock();
    return environment;
}

std::shared_ptr<DesignEditorModel> largeEditor()
{
    return std::make_shared<DesignEditorModel>(bench::runsAndImportedMillion(), "Large", benchEnvironment());
}

// The same design opened from a package in `folder`: its stored design.json is merged back
// at every save and checkpoint.
std::shared_ptr<DesignEditorModel> openedLargeEditor(const QTemporaryDir& folder)
{
    const std::filesystem::path file = folder.path().toStdString() + "/Large.qmdesign";
    PackageWriter::write(QMDesignDocument(bench::runsAndImportedMillion()), file);
    auto editor = std::make_shared<DesignEditorModel>(DesignEditorModel::loadDocument(file), file, std::nullopt,
                                                      benchEnvironment());
    // Edited since it was opened, so that a checkpoint takes a copy.
    editor->perform(DesignCommand::Rename{"Large, edited"}, "Rename");
    return editor;
}

// The main thread's share of a checkpoint: the pass over the sessions, the snapshot of the
// design and its history, and queueing the write (which is not run here). Argument 1: the
// design opened from a file.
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
    auto editor = state.range(0) != 0 ? openedLargeEditor(folder) : largeEditor();
    const auto session = store.append(editor);
    for (auto _ : state) {
        store.checkpoint();
        state.PauseTiming();
        // Forget the copy so that the next pass takes one again.
        store.discardRecovery(session.id);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CheckpointMainThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

// The background job: encoding, compressing and writing the recovery copy. Argument 1: the
// design opened from a file.
void BM_CheckpointWrite(benchmark::State& state)
{
    app();
    QTemporaryDir folder;
    auto editor = state.range(0) != 0 ? openedLargeEditor(folder) : largeEditor();
    const auto snapshot = editor->recoverySnapshot();
    const DocumentRecoveryArchive::Metadata record{Uuid::random(), "Large", std::nullopt, std::chrono::system_clock::now()};
    const std::filesystem::path target = folder.path().toStdString() + "/Recovery";
    for (auto _ : state)
        DocumentRecoveryArchive::write(snapshot, record, target);
    state.counters["copyBytes"] =
        static_cast<double>(std::filesystem::file_size(target / DocumentRecoveryArchive::fileName(record.sessionID)));
}
BENCHMARK(BM_CheckpointWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Saving the design opened from a file over its file.
void BM_SaveOpened(benchmark::State& state)
{
    app();
    QTemporaryDir folder;
    auto editor = openedLargeEditor(folder);
    const std::filesystem::path file = folder.path().toStdString() + "/Large.qmdesign";
    for (auto _ : state)
        editor->save(file);
}
BENCHMARK(BM_SaveOpened)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
