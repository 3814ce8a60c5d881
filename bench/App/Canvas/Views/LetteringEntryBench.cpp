// One keystroke of in-place text entry on the canvas, as the user waits for it: the typed text
// previewed as a lettering of 40 characters (laid out and generated on the main thread as a
// proof, the design's stitches regenerated in the background) and the CPU canvas painting the
// new scene at 1280 × 1024. Aim: under 16 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>

#include "App/Canvas/DesignCanvasModel.h"
#include "App/Canvas/LetteringCanvasSessions.h"
#include "App/Canvas/Views/CPUCanvasView.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/LetteringCanvasOperations.h"
#include "bench/App/AppBenchSupport.h"
#include "Engine/Lettering/LetteringLayout.h"

using namespace qm;

namespace {

void BM_InPlaceKeystrokeToRedrawnCanvas(benchmark::State& state)
{
    bench::app();
    registerLetteringGeneration();
    EditorEnvironment environment = EditorEnvironment::standard();
    environment.executor = poolExecutor();
    environment.previewInterval = std::chrono::nanoseconds(0);
    Design design;
    design.colors.push_back(ColorStop{RGB(0x1E, 0x3A, 0x8A), "Navy"});
    const std::string line = "The quick brown fox jumps over the lazy"; // 39 characters; one more is typed
    auto lettering = letteringCanvasOperations::placedLettering(design, 0, line, FPoint{-120, 0});
    design.objects.emplace_back(lettering);
    DesignEditorModel editor(design, "Bench", environment);
    editor.setSelectedObjectID(lettering.base.id);
    DesignCanvasModel canvas(&editor, nullptr, inlineExecutor());
    canvas.canvas().setBackingScale(1);
    canvas.canvas().setViewport({1280, 1024});
    CPUCanvasView view(&canvas);
    view.resize(1280, 1024);
    QImage target(1280, 1024, QImage::Format_ARGB32_Premultiplied);
    while (editor.isRegenerating())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    canvas.canvas().updateScene(editor.scene()->bounds(), true);
    canvas.canvas().fitIfNeeded();
    TextEntrySession session(&editor, lettering.base.id);
    session.open();
    int i = 0;
    for (auto _ : state) {
        const char typed = (i++ % 2) ? 'y' : 'g';
        session.setText(line + typed);
        session.flush();
        while (editor.isRegenerating())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCoreApplication::processEvents();
        view.render(&target);
    }
    session.revert();
}
BENCHMARK(BM_InPlaceKeystrokeToRedrawnCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
