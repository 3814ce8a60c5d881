// The drag previews a user sees: the edited object shown in place of the committed one, its
// scene regenerated and handed to the canvas, at every step of a drag.
#include <algorithm>
#include <memory>

#include <benchmark/benchmark.h>

#include "App/Canvas/DesignCanvasModel.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Clock.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Geometry/AffineTransformMM.h"
#include "bench/App/AppBenchSupport.h"
#include "bench/App/Editor/EditorBenchSupport.h"

using namespace qm;
using bench::BesideExecutor;
using bench::largeDesign;
using bench::numbered;

namespace {

// Live previews of object `n` being dragged, each until the canvas holds the scene it draws:
// the edited object shown in place of the committed one, its scene regenerated and handed to
// the canvas.
void dragPreviews(benchmark::State& state, Design design, std::uint64_t n)
{
    bench::application("qm_bench_app_canvas");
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

} // namespace
