#include <new>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include "App/Canvas/CanvasSurfaceChoice.h"
#include "App/Canvas/Views/CPUCanvasView.h"
#include "tests/App/Canvas/CanvasTestSupport.h"

namespace qm {
namespace {

// One run of `stitches` stitches in one colour: more than the view renders inside a paint.
StitchSequence longRun(std::int32_t stitches, RGB color, std::int32_t row)
{
    StitchSequence sequence;
    sequence.colors = {ColorStop{color}};
    StitchBlock block(0);
    block.append(Stitch::jumpTo({0, row}));
    for (std::int32_t i = 1; i <= stitches; ++i)
        block.append(Stitch::stitchTo({(i % 400) * 5, row + (i / 400) % 300}));
    sequence.blocks.push_back(std::move(block));
    return sequence;
}

// A frame finished for a scene that has since been freed is not taken for a new scene made
// at the same address: the scenes are told apart by id, not by where they live.
TEST(CPUCanvasFrames, AStaleFrameIsNotUsedForANewSceneAtTheSameAddress)
{
    const auto stitches = static_cast<std::int32_t>(CPUCanvasView::backgroundRenderThreshold + 1000);
    alignas(StitchScene) unsigned char storage[sizeof(StitchScene)];
    auto* first = new (storage) StitchScene(longRun(stitches, RGB(200, 20, 20), 0));
    // The scenes live in `storage`, which the test frees and reuses itself.
    const std::shared_ptr<const StitchScene> firstScene(first, [](const StitchScene*) {});
    ASSERT_GT(first->segments().size(), CPUCanvasView::backgroundRenderThreshold);

    test::CanvasFixture fixture(Design{}, false);
    fixture.model->setScene(firstScene);
    CPUCanvasView view(fixture.model.get());
    view.resize(160, 120);
    view.grab(); // a large scene: its frame renders in the background
    ASSERT_TRUE(view.isRendering());
    // The render ends; its frame waits for the event loop.
    QThreadPool::globalInstance()->waitForDone();

    fixture.model->setScene(nullptr);
    first->~StitchScene();
    auto* second = new (storage) StitchScene(longRun(stitches, RGB(20, 20, 200), 40));
    const std::shared_ptr<const StitchScene> secondScene(second, [](const StitchScene*) {});
    ASSERT_EQ(static_cast<const void*>(second), static_cast<const void*>(firstScene.get()));
    fixture.model->setScene(secondScene);

    QCoreApplication::processEvents(); // the first scene's frame arrives
    EXPECT_FALSE(view.isRendering());
    EXPECT_FALSE(view.hasFrameOf(*second));

    // The second scene gets a frame of its own.
    view.grab();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.hasFrameOf(*second));
    fixture.model->setScene(nullptr);
    second->~StitchScene();
}

// While a large scene's full frame renders, each paint shows the coarse frame of the camera
// as it is now: kept while nothing changes, drawn again when the camera moves.
TEST(CPUCanvasFrames, TheCoarseFrameFollowsTheCameraUntilTheFullFrameIsReady)
{
    const auto stitches = static_cast<std::int32_t>(CPUCanvasView::backgroundRenderThreshold + 1000);
    const auto scene = std::make_shared<const StitchScene>(longRun(stitches, RGB(200, 20, 20), 0));
    test::CanvasFixture fixture(Design{}, false);
    fixture.model->setScene(scene);
    CPUCanvasView view(fixture.model.get());
    view.resize(160, 120);
    fixture.canvas().setViewport({160, 120});
    fixture.canvas().updateScene(scene->bounds(), true);
    fixture.canvas().fitIfNeeded();

    // No events run between the paints, so the full frame cannot arrive.
    const QImage first = view.grab().toImage();
    ASSERT_TRUE(view.isRendering());
    EXPECT_EQ(view.grab().toImage(), first);
    fixture.canvas().zoom(2.0, {80, 60});
    const QImage zoomed = view.grab().toImage();
    EXPECT_NE(zoomed, first);
    EXPECT_EQ(view.grab().toImage(), zoomed);

    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    while (view.isRendering()) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(view.hasFrameOf(*scene));
}

// Frames recorded at the same time on several threads each make one whole line.
TEST(CPUCanvasFrames, FrameLogLinesStayWholeUnderConcurrentFrames)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("frames.log");
    constexpr int threads = 6;
    constexpr int perThread = 300;
    {
        CanvasFrameLog log(path);
        ASSERT_TRUE(log.isEnabled());
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t)
            writers.emplace_back([&log, t] {
                const std::string kind = "cpu-render-" + std::to_string(t);
                const std::string detail(40, char('a' + t));
                for (int i = 0; i < perThread; ++i)
                    log.record(kind, std::chrono::microseconds(1500 + i), detail);
            });
        for (auto& writer : writers)
            writer.join();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const std::regex whole(R"(cpu-render-([0-9]) [0-9]+\.[0-9]{2} ([a-z])\2{39})");
    std::vector<int> counts(threads, 0);
    int lines = 0;
    while (!file.atEnd()) {
        const std::string line = file.readLine().trimmed().toStdString();
        ++lines;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
        const int t = std::stoi(match[1]);
        ASSERT_EQ(match[2].str()[0], char('a' + t)) << line;
        ++counts[static_cast<std::size_t>(t)];
    }
    EXPECT_EQ(lines, threads * perThread);
    EXPECT_EQ(counts, std::vector<int>(threads, perThread));
}

} // namespace
} // namespace qm
