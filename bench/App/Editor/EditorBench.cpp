// Editor costs a user feels: one committed edit end to end, one drag preview, opening a large
// machine file into an editor. Background work runs inline, so each figure includes the
// regeneration of the stitches and the scene the canvas draws.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "App/Canvas/DesignCanvasModel.h"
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

using namespace qm;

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


// Background work started for a delivered scene (the hit tester, the sewn size, the density
// grid) runs beside the drawing, not before it: these runs leave it out.
class BesideExecutor final : public Executor {
public:
    void run(std::function<void()>) override {}
};

Uuid numbered(std::uint64_t n)
{
    Uuid value;
    for (int i = 0; i < 8; ++i)
        value.bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
    value.bytes[0] = 0xB0;
    return value;
}

ObjectBase base(std::uint64_t n, std::int64_t color)
{
    return ObjectBase(numbered(n), "Object " + std::to_string(n), color, Provenance::authored, true, false);
}

// 500 objects: an imported block of 200,000 stitches and small runs, satins and fills in a
// 25 × 20 grid in four colours.
Design largeDesign()
{
    Design design;
    design.name = "Bench";
    for (std::uint8_t c = 0; c < 4; ++c)
        design.colors.push_back(ColorStop{RGB(40 * c, 90, 160), "Colour " + std::to_string(c)});
    std::vector<Stitch> stitches;
    stitches.reserve(200'001);
    stitches.push_back(Stitch::jumpTo({0, 0}));
    for (std::int32_t i = 0; i < 200'000; ++i) {
        const std::int32_t row = i / 400, col = i % 400;
        stitches.push_back(Stitch::stitchTo({(row % 2) ? 1000 - col * 2 : col * 2, row * 2}));
    }
    ObjectBase block = base(1, 0);
    block.provenance = Provenance::imported;
    design.objects.push_back(ImportedStitchObject(block, StitchBlock(0, std::move(stitches))));
    for (std::uint64_t n = 2; n <= 500; ++n) {
        const double x = static_cast<double>(n % 25) * 8.0, y = 120.0 + static_cast<double>(n / 25) * 8.0;
        const auto color = static_cast<std::int64_t>(n % 4);
        switch (n % 3) {
        case 0:
            design.objects.push_back(RunObject(base(n, color), Polyline{{{x, y}, {x + 6, y + 3}}, false},
                                               RunParameters(2.5, 1, false, false, 1.0)));
            break;
        case 1:
            design.objects.push_back(SatinObject(
                base(n, color), SatinRails(Polyline{{{x, y}, {x, y + 6}}, false}, Polyline{{{x + 2, y}, {x + 2, y + 6}}, false}),
                SatinParameters(0.4, 0.2, Underlay({UnderlayKind::centerRun}, 2.0, 0.3), CornerStyle::miter, 10.0)));
            break;
        default:
            design.objects.push_back(FillObject(
                base(n, color), Polyline{{{x, y}, {x + 6, y}, {x + 6, y + 6}, {x, y + 6}}, true}, {}, FillParameters()));
        }
    }
    return design;
}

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

// Live previews of object `n` being dragged, each until the canvas holds the scene it draws:
// the edited object shown in place of the committed one, its scene regenerated and handed to
// the canvas.
void dragPreviews(benchmark::State& state, Design design, std::uint64_t n)
{
    bench::application("qm_bench_app_editor");
    DesignEditorModel editor(std::move(design), "Bench", bench::inlineEnvironment());
    DesignCanvasModel canvas(&editor, nullptr, std::make_shared<BesideExecutor>(),
                             std::make_shared<ManualClock>());
    editor.setSelectedObjectID(numbered(n));
    const DesignObject original = *editor.selectedObject();
    double dx = 0;
    for (auto _ : state) {
        dx += 0.05;
        editor.previewObjectChange(transformed(original, AffineTransformMM{1, 0, 0, 1, dx, 0}));
    }
    if (editor.lastError())
        state.SkipWithError(editor.lastError()->c_str());
    else if (canvas.scene() != editor.scene())
        state.SkipWithError("the canvas does not hold the editor's scene");
}

// An object sewn after the imported block.
void BM_DragPreview500Objects(benchmark::State& state)
{
    dragPreviews(state, largeDesign(), 250);
}
BENCHMARK(BM_DragPreview500Objects)->Unit(benchmark::kMillisecond);

// An object sewn before the imported block: the block's stitches follow the dragged ones and
// are sewn and drawn again at every step.
void BM_DragPreviewBeforeImportedBlock(benchmark::State& state)
{
    Design design = largeDesign();
    std::rotate(design.objects.begin(), design.objects.begin() + 1, design.objects.begin() + 251);
    dragPreviews(state, std::move(design), 100);
}
BENCHMARK(BM_DragPreviewBeforeImportedBlock)->Unit(benchmark::kMillisecond);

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
