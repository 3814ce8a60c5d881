// Editor costs a user feels: one committed edit end to end, opening a large machine file into
// an editor (the drag previews the canvas draws are measured with the canvas). Background work runs inline, so each figure includes the
// regeneration of the stitches and the scene the canvas draws.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Clock.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Geometry/AffineTransformMM.h"
#include "Engine/Model/FillObject.h"
#include "Engine/Model/ImportedStitchObject.h"
#include "Engine/Model/RunObject.h"
#include "Engine/Model/SatinObject.h"
#include "Render/Scene/StitchScene.h"
#include "bench/App/AppBenchSupport.h"
#include "bench/App/Editor/EditorBenchSupport.h"

using namespace qm;
using bench::BesideExecutor;
using bench::largeDesign;
using bench::numbered;

// Bytes allocated through the global operator new while counting is on: the cost in memory of
// one edit. Counted on every thread.
namespace {
std::atomic<bool> countingAllocations{false};
std::atomic<std::int64_t> allocatedBytes{0};
} // namespace

void* operator new(std::size_t size)
{
    if (countingAllocations.load(std::memory_order_relaxed))
        allocatedBytes.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return ::operator new(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Counts the bytes allocated while alive.
struct AllocationCount {
    AllocationCount()
    {
        allocatedBytes = 0;
        countingAllocations = true;
    }
    ~AllocationCount() { countingAllocations = false; }
    std::int64_t bytes() const { return allocatedBytes.load(); }
};


// One committed edit (a nudge of one object) through the edit path: the command, the undo
// step, the regeneration of every object's stitches and the new scene.
void BM_CommittedEdit500Objects(benchmark::State& state)
{
    bench::application("qm_bench_app_editor");
    DesignEditorModel editor(largeDesign(), "Bench", bench::inlineEnvironment());
    editor.setSelectedObjectID(numbered(250));
    double step = 0.1;
    for (auto _ : state) {
        editor.nudgeSelection(step, 0);
        step = -step;
    }
    if (editor.lastError())
        state.SkipWithError(editor.lastError()->c_str());
}
BENCHMARK(BM_CommittedEdit500Objects)->Unit(benchmark::kMillisecond);

// An editor whose background work never runs: the figures of the commit alone (the command,
// the undo step, the notifications), without the regeneration that follows beside it.
EditorEnvironment commitOnlyEnvironment()
{
    EditorEnvironment env = bench::inlineEnvironment();
    env.executor = std::make_shared<BesideExecutor>();
    return env;
}

// Nudges of object `n`, each a committed step, after `earlier` nudges of the imported block:
// time and bytes allocated per nudge, and the history's estimate against its budget.
void nudges(benchmark::State& state, std::uint64_t n, int earlier)
{
    bench::application("qm_bench_app_editor");
    DesignEditorModel editor(largeDesign(), "Bench", commitOnlyEnvironment());
    editor.setSelectedObjectID(numbered(1));
    for (int i = 0; i < earlier; ++i)
        editor.nudgeSelection(i % 2 ? -0.1 : 0.1, 0);
    editor.setSelectedObjectID(numbered(n));
    double step = 0.1;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        AllocationCount count;
        editor.nudgeSelection(step, 0);
        bytes += count.bytes();
        step = -step;
    }
    if (editor.lastError())
        state.SkipWithError(editor.lastError()->c_str());
    state.counters["allocatedMB"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6 / static_cast<double>(state.iterations()));
    state.counters["historyMB"] = static_cast<double>(editor.undoStack().estimatedBytes()) / 1e6;
    state.counters["budgetMB"] = static_cast<double>(editor.undoStack().maxEstimatedBytes.value_or(0)) / 1e6;
    state.counters["steps"] = static_cast<double>(editor.undoStack().steps.size());
}

// The imported block of 200,000 stitches after as many nudges of it as the argument.
void BM_NudgeImportedBlockAfterSteps(benchmark::State& state)
{
    nudges(state, 1, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_NudgeImportedBlockAfterSteps)->Arg(7)->Arg(131)->Arg(1000)->Unit(benchmark::kMillisecond);

// One small object of the 500, after 1,000 nudges of the block.
void BM_NudgeSmallObjectAfter1000Steps(benchmark::State& state)
{
    nudges(state, 250, 1000);
}
BENCHMARK(BM_NudgeSmallObjectAfter1000Steps)->Unit(benchmark::kMillisecond);

// One small object of the 500 in a new editor.
void BM_NudgeSmallObject(benchmark::State& state)
{
    nudges(state, 250, 0);
}
BENCHMARK(BM_NudgeSmallObject)->Unit(benchmark::kMillisecond);

// Opening a 1,000,000-stitch DST file into an editor: reading, the design of imported blocks
// and the first scene.
void BM_OpenMillionStitchDST(benchmark::State& state)
{
    bench::application("qm_bench_app_editor");
    const auto file = std::filesystem::temp_directory_path() / "qm-bench-editor-million.dst";
    {
        const Bytes data = DSTCodec().write(bench::millionSequence()).data;
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                    static_cast<std::streamsize>(data.size()));
    }
    for (auto _ : state) {
        DesignEditorModel editor(DesignEditorModel::loadDocument(file), file, std::nullopt, bench::inlineEnvironment());
        benchmark::DoNotOptimize(editor.scene());
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_OpenMillionStitchDST)->Unit(benchmark::kMillisecond);

} // namespace
