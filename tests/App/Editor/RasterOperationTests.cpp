/*
 * These tests turn a small two-colour picture into raster fills or photo fills and check what
 * reaches the design, the palette, the undo history and the caller. A creation is started with the
 * editor, the artwork, a revision and a callback, and its outcome arrives later through the event
 * loop. The tests therefore pass a callback that writes into a local report, wait for that report,
 * and only then look at the editor. An empty refusal in the report means success, and a sentence
 * in it means that nothing was added.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "App/Editor/RasterOperations.h"
#include "Engine/Editing/DesignCommand.h"

#include "Engine/Artwork/PhotoStitch.h"
#include "Engine/Artwork/RasterPreprocessor.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// A 48 × 24 picture: a red square on the left, a blue one on the right, transparent between.
std::vector<RasterPreprocessor::Pixel> twoSquares()
{
    // Pixels are stored row by row, so (x, y) sits at y * 48 + x: (28, 2) is index 2 * 48 + 28 =
    // 124. Starting with alpha 0 leaves the border and the gap transparent without a further pass.
    std::vector<RasterPreprocessor::Pixel> pixels(48 * 24, RasterPreprocessor::Pixel{RGB(0, 0, 0), 0});
    for (int y = 2; y < 22; ++y)
        for (int x = 0; x < 48; ++x) {
            // Columns 2 to 19 are red and 28 to 45 blue, so 8 transparent columns, 20 to 27, keep
            // the two squares from touching.
            if (x >= 2 && x < 20)
                pixels[std::size_t(y * 48 + x)] = {RGB(200, 30, 30), 255};
            if (x >= 28 && x < 46)
                pixels[std::size_t(y * 48 + x)] = {RGB(30, 58, 138), 255};
        }
    return pixels;
}

// What a creation reported once its background check ended.
struct CreationReport {
    // Kept apart from the refusal, because an empty refusal stands both for "not reported yet" and
    // for success.
    bool finished = false;
    std::optional<std::string> refusal;
};

// The callback holds a reference, so the report must outlive the request, including one that has
// been replaced or cancelled.
rasterOperations::Finished reportInto(CreationReport& report)
{
    return [&report](std::optional<std::string> refusal) {
        report.finished = true;
        report.refusal = std::move(refusal);
    };
}

// qWaitFor keeps the event loop running while it polls, which lets a queued report be delivered.
// It returns as soon as the report is in, and gives false after 60 seconds.
bool waitForReport(const CreationReport& report)
{
    return QTest::qWaitFor([&] { return report.finished; }, 60000);
}

// The fills at the editor's current revision; true when they were added.
bool addRasterFills(DesignEditorModel& editor, const RasterPreprocessor::Result& raster, double widthMM, double angle,
              bool contour, std::uint64_t revision)
{
    rasterOperations::FillChoices choices{widthMM, angle, 1, contour, false, std::nullopt};
    CreationReport report;
    rasterOperations::createRasterFills(editor, raster, choices, revision, reportInto(report));
    // The refusal is read only once a report has come. A timeout gives false just as a refusal
    // does.
    return waitForReport(report) && !report.refusal;
}

TEST(RasterFills, RegionsBecomeFillsInAMergedPalette)
{
    const auto raster = RasterPreprocessor::process(48, 24, twoSquares(), {2, false, 12, 6, 128, 8.0, 0.7}, std::nullopt);
    // The palette count expected below, 3, is the design's one entry plus these two, so the test
    // stops here if the raster gave another number.
    ASSERT_EQ(raster.palette.size(), 2u);
    // The design's one entry has the blue's RGB under another name, so it is no equal entry.
    auto start = design({run(1)}, 1);
    auto editor = test::editor(start);
    ASSERT_TRUE(addRasterFills(*editor, raster, 40, 30, false, editor->revision())) << editor->lastError().value_or("");
    const auto& design = editor->design();
    ASSERT_GE(design.objects.size(), 3u);
    EXPECT_EQ(design.colors.size(), 3u);
    EXPECT_EQ(editor->undoLabel(), "Digitize Artwork");
    // The run keeps index 0, so index 1 is the first fill added, and that one becomes the
    // selection.
    EXPECT_EQ(editor->selectedObjectID(), design.objects[1].id());
    // Starts after the run. Entry 0 is the design's own, so fills must point at 1 or higher, and a
    // colour without a name fails as well because value_or supplies the rejected prefix.
    for (std::size_t i = 1; i < design.objects.size(); ++i) {
        EXPECT_GE(design.objects[i].base().colorIndex, 1);
        EXPECT_FALSE(design.colors[std::size_t(design.objects[i].base().colorIndex)].name.value_or("Artwork color")
                         .starts_with("Artwork color"));
    }
    // One undo has to take back the fills and the palette entries together, which shows that the
    // creation is a single step.
    editor->undo();
    EXPECT_EQ(editor->design(), start);

    // The same raster again adds no palette entry: equal entries are reused.
    editor->redo();
    const auto colours = editor->design().colors.size();
    ASSERT_TRUE(addRasterFills(*editor, raster, 40, 30, true, editor->revision()));
    EXPECT_EQ(editor->design().colors.size(), colours);
}

TEST(RasterFills, Refusals)
{
    const auto raster = RasterPreprocessor::process(48, 24, twoSquares(), {2, false, 12, 6, 128, 8.0, 0.7}, std::nullopt);
    const std::string stale = "The design changed or the angle is invalid. Reopen raster preparation.";
    auto editor = test::editor(design({run(1)}));
    // Each of these calls has one bad argument, so the refusal can be traced to it. Here it is the
    // angle, 361.
    EXPECT_FALSE(addRasterFills(*editor, raster, 40, 361, false, editor->revision()));
    EXPECT_EQ(editor->lastError(), stale);
    // A revision ahead of the editor's is refused like an old one: the two must be equal.
    EXPECT_FALSE(addRasterFills(*editor, raster, 40, 30, false, editor->revision() + 1));
    EXPECT_EQ(editor->lastError(), stale);
    // A negative width is reported under another prefix. Only the start is compared, since the
    // rest of the sentence is not fixed here.
    EXPECT_FALSE(addRasterFills(*editor, raster, -5, 30, false, editor->revision()));
    EXPECT_TRUE(editor->lastError()->starts_with("Could not create raster fills: "));
    // Still the run alone, so none of the three refused requests left anything behind.
    EXPECT_EQ(editor->design().objects.size(), 1u);
    auto readOnly = readOnlyEditor(design({run(1)}));
    CreationReport report;
    // The revision passed is the current one, yet the read-only editor answers with the
    // changed-design sentence, both to the callback and in lastError.
    rasterOperations::createPhotoStitch(*readOnly, PhotoStitch::Result{}, readOnly->revision(), reportInto(report));
    ASSERT_TRUE(report.finished);
    EXPECT_EQ(report.refusal, "The design changed. Reopen raster preparation.");
    EXPECT_EQ(readOnly->lastError(), "The design changed. Reopen raster preparation.");
}

TEST(RasterFills, CommitOnlyAtTheCheckedRevisionAndOnlyTheLatest)
{
    const auto raster = RasterPreprocessor::process(48, 24, twoSquares(), {2, false, 12, 6, 128, 8.0, 0.7}, std::nullopt);
    auto editor = test::editor(design({run(1)}, 1));
    const rasterOperations::FillChoices choices{40, 30, 1, false, false, std::nullopt};

    // An edit made while the check runs: the fills are refused with their own sentence, not the
    // error an earlier operation left.
    editor->setError(std::string("An earlier failure."));
    CreationReport changed;
    rasterOperations::createRasterFills(*editor, raster, choices, editor->revision(), reportInto(changed));
    // Follows the request with no wait between them, so the revision the request was given is out
    // of date by the time it could commit.
    editor->perform(DesignCommand::SetPalette{{ColorStop{RGB(1, 2, 3), std::string("Edited")}}}, "Palette");
    ASSERT_TRUE(waitForReport(changed));
    EXPECT_EQ(changed.refusal, std::string(rasterOperations::fillsStaleRefusal));
    EXPECT_EQ(editor->design().objects.size(), 1u);
    // The edit is still the latest undo step, so the refused fills added none.
    EXPECT_EQ(editor->undoLabel(), "Palette");

    // A newer request supersedes the running one, which says so; one step is made.
    CreationReport first, second;
    // Both requests can name the same revision because the first has not committed when the second
    // is made.
    rasterOperations::createRasterFills(*editor, raster, choices, editor->revision(), reportInto(first));
    rasterOperations::createRasterFills(*editor, raster, choices, editor->revision(), reportInto(second));
    ASSERT_TRUE(waitForReport(second));
    EXPECT_FALSE(second.refusal);
    ASSERT_TRUE(waitForReport(first));
    EXPECT_EQ(first.refusal, std::string(rasterOperations::stoppedRefusal));
    EXPECT_EQ(editor->undoLabel(), "Digitize Artwork");
    // With one fill step undone the palette edit is on top again, so the superseded request made
    // no step of its own.
    editor->undo();
    EXPECT_EQ(editor->undoLabel(), "Palette");
}

TEST(RasterFills, EveryRequestReportsOnceEvenWhenStoppedOrItsEditorCloses)
{
    const auto raster = RasterPreprocessor::process(48, 24, twoSquares(), {2, false, 12, 6, 128, 8.0, 0.7}, std::nullopt);
    const rasterOperations::FillChoices choices{40, 30, 1, false, false, std::nullopt};
    // Counts reports where CreationReport only notes that one came, so a second report would show.
    struct Counted {
        int reports = 0;
        std::optional<std::string> refusal;
    };
    const auto countInto = [](Counted& counted) -> rasterOperations::Finished {
        return [&counted](std::optional<std::string> refusal) {
            ++counted.reports;
            counted.refusal = std::move(refusal);
        };
    };
    const auto reported = [](const Counted& counted) {
        return QTest::qWaitFor([&] { return counted.reports > 0; }, 60000);
    };

    // Cancelled while it checks: nothing committed, the stop told.
    auto editor = test::editor(design({run(1)}, 1));
    Counted cancelled;
    rasterOperations::createRasterFills(*editor, raster, choices, editor->revision(), countInto(cancelled));
    rasterOperations::cancelCreation(*editor);
    ASSERT_TRUE(reported(cancelled));
    EXPECT_EQ(cancelled.refusal, std::string(rasterOperations::stoppedRefusal));
    // The design still holds just the run after the cancelled request has reported.
    EXPECT_EQ(editor->design().objects.size(), 1u);

    // Three requests, the editor closed while the first checks and the third waits.
    Counted running, waiting, latest;
    rasterOperations::createRasterFills(*editor, raster, choices, editor->revision(), countInto(running));
    rasterOperations::createRasterFills(*editor, raster, choices, editor->revision(), countInto(waiting));
    PhotoStitch::Options options;
    options.widthMM = 30;
    options.threadCount = 2;
    options.resolution = 24;
    // A photo creation takes the place of the waiting fill request, so both kinds of creation
    // share one line of requests for an editor.
    rasterOperations::createPhotoStitch(*editor, PhotoStitch::convert(48, 24, twoSquares(), options),
                                        editor->revision(), countInto(latest));
    // The replaced request reports on the next turn of the event loop, before the editor closes.
    QCoreApplication::processEvents();
    // Destroys the editor with work outstanding. The counters are locals of the test, so the
    // callbacks can still write to them afterwards.
    editor.reset();
    ASSERT_TRUE(reported(running));
    ASSERT_TRUE(reported(waiting));
    ASSERT_TRUE(reported(latest));
    EXPECT_EQ(waiting.refusal, std::string(rasterOperations::stoppedRefusal));
    EXPECT_EQ(latest.refusal, std::string(rasterOperations::closedRefusal));
    // This request was both superseded and left without its editor, and which of the two it
    // reports depends on how far its check had come. Either sentence is accepted.
    EXPECT_TRUE(running.refusal == std::string(rasterOperations::stoppedRefusal) ||
                running.refusal == std::string(rasterOperations::closedRefusal))
        << running.refusal.value_or("");
    // Nothing reports twice.
    QTest::qWait(50);
    EXPECT_EQ(cancelled.reports + running.reports + waiting.reports + latest.reports, 4);
}

TEST(PhotoFills, ThreadsMergeAndObjectsFollowTheDesign)
{
    PhotoStitch::Options options;
    options.widthMM = 30;
    options.threadCount = 2;
    options.resolution = 24;
    const auto photo = PhotoStitch::convert(48, 24, twoSquares(), options);
    // With no objects the count below would be 1 + 0 and would prove nothing.
    ASSERT_FALSE(photo.objects.empty());
    // Each creation counts its usage event once it is in.
    std::vector<std::string> events;
    auto environment = test::environment();
    // Set before the environment is handed to the editor. The list is captured by reference and
    // declared ahead of the editor, so it outlives it.
    environment.recordUsage = [&events](const std::string& event) { events.push_back(event); };
    registerLetteringGeneration();
    auto editor = std::make_unique<DesignEditorModel>(design({run(1)}, 1), "Untitled", environment);
    const Design before = editor->design();
    CreationReport report;
    rasterOperations::createPhotoStitch(*editor, photo, editor->revision(), reportInto(report));
    ASSERT_TRUE(waitForReport(report));
    // The refusal is dereferenced only when the assertion fails, and then it holds a value.
    ASSERT_FALSE(report.refusal) << *report.refusal;
    EXPECT_EQ(editor->design().objects.size(), 1 + photo.objects.size());
    // The photo objects go after the existing run, which must come through unchanged.
    EXPECT_EQ(editor->design().objects[0], before.objects[0]);
    EXPECT_EQ(editor->undoLabel(), "Photo Fills");
    EXPECT_EQ(events, std::vector<std::string>{"photoFillsCreated"});
    editor->undo();
    EXPECT_EQ(editor->design(), before);
}

} // namespace
} // namespace qm
