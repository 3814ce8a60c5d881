/*
 * Checks the texts shown around the canvas, then the playback and sewing time models that supply
 * some of them. The text functions are called with plain values and compared with whole strings,
 * so rounding, plurals and fallbacks are fixed exactly. Playback runs on a manual clock that moves
 * when a test advances it. The sewing time model hands its work to an executor, which runs it at
 * once or holds it in a queue, so the state between request and result can be examined.
 */
#include <gtest/gtest.h>

#include "App/Canvas/CanvasTexts.h"
#include "App/Canvas/SewTimeStatusModel.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Formats/Color/ColorNaming.h"
#include "tests/App/Canvas/CanvasTestSupport.h"

namespace qm {
namespace {

using test::CanvasFixture;

// A fixed locale keeps the grouping commas in the expected texts independent of the machine's
// settings.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// A StitchInfo of a real scene, with the fields under test replaced.
StitchInfo info(std::int64_t index, std::int64_t blockIndex, BlockInfo block)
{
    auto editor = test::editor(test::design({test::run(1)}));
    const auto& scene = *editor->scene();
    StitchHitTester tester(scene);
    StitchInfo value(scene, tester, 0);
    value.index = index;
    value.blockIndex = blockIndex;
    value.block = std::move(block);
    return value;
}

TEST(CanvasTexts, StitchSummary)
{
    struct Row {
        BlockInfo block;
        const char* expected;
    };
    // Each part falls back on its own. An object name replaces the block number, and a brand
    // thread beats the colour name. A name that is itself a hex code counts as no name, which
    // leaves the colour number: index 1 gives Color 2.
    const Row rows[] = {
        {{1, "#112233", std::nullopt, std::nullopt, std::nullopt}, "Stitch 1,235 · Block 3 · Color 2"},
        {{1, "#112233", "#A1B2C3", std::nullopt, std::nullopt}, "Stitch 1,235 · Block 3 · Color 2"},
        {{1, "#112233", "Navy", std::nullopt, "Left leaf"}, "Stitch 1,235 · Left leaf · Navy"},
        {{1, "#112233", "Navy", "Madeira 1234", std::nullopt}, "Stitch 1,235 · Block 3 · Madeira 1234"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(stitchSummary(info(1234, 2, row.block), english), QString::fromUtf8(row.expected));
}

TEST(CanvasTexts, ZoomTiltAndPosition)
{
    // The decimal is chosen before rounding. 9.96 is below 10, so it keeps one decimal and rounds
    // to 10.0, while 10 itself has none.
    const std::pair<float, const char*> zooms[] = {
        {9.96f, "10.0 %"}, {10, "10 %"}, {99.5f, "100 %"}, {1, "1.0 %"}, {2.5f, "2.5 %"}, {6400, "6400 %"}};
    for (const auto& [zoom, text] : zooms)
        EXPECT_EQ(zoomPercentText(zoom), QString(text)) << zoom;
    // The tilt is cut off, not rounded: 44.9 gives 44.
    EXPECT_EQ(tiltDegreesText(44.9f), "44");
    EXPECT_EQ(tiltDegreesText(0), "0");
    EXPECT_EQ(playbackPositionText(1024, 18311, english), "1,024 / 18,311");
    EXPECT_EQ(playbackPositionText(0, 0, english), "0 / 0");
    EXPECT_EQ(fabricTitle(render::FabricPreset::felt), "Felt");
    // Unlike the playback position, these counts take no locale and have no grouping comma.
    EXPECT_EQ(sceneSummaryText(1520, 6), QString::fromUtf8("1520 rendered segments · 6 color blocks"));
    EXPECT_EQ(threadOfferText(1), "1 color has no brand thread.");
    EXPECT_EQ(threadOfferText(3), "3 colors have no brand thread.");
}

TEST(CanvasTexts, TooltipColourAndMeasurements)
{
    EXPECT_EQ(blockColor("#FF8000").r, 255);
    EXPECT_EQ(blockColor("#FF8000").g, 128);
    // A code with too few digits or a non-hex digit is rejected whole. The valid FF at its start
    // is not used, so red is 0.
    EXPECT_EQ(blockColor("#FF80").r, 0);
    EXPECT_EQ(blockColor("#GG0000").r, 0);
    const QString black = QString::fromStdString(ColorNaming::descriptiveName(RGB()));
    // Without a usable name the colour is described from the hex code. A missing name, an empty
    // one and one that is only a hex code all count as unusable, and a bad code is described as
    // black.
    EXPECT_EQ(stitchColorDescription(std::nullopt, std::nullopt, "bad"), black);
    EXPECT_EQ(stitchColorDescription(std::string(), std::nullopt, "#000000"), black);
    EXPECT_EQ(stitchColorDescription(std::string("#123456"), std::nullopt, "#000000"), black);
    EXPECT_EQ(stitchColorDescription(std::string("Navy"), std::string("Isacord 3622"), "#000000"),
              QString::fromUtf8("Navy · Isacord 3622"));
    // Length and density are rounded to one decimal and the angle to a whole degree: 2.44 gives
    // 2.4, 3.06 gives 3.1 and 45.4 gives 45.
    auto i = info(0, 0, {});
    i.lengthMM = 2.44f;
    i.angleDegrees = 45.4f;
    i.densityPerMM2 = 3.06f;
    EXPECT_EQ(stitchMeasurementsText(i), QString::fromUtf8("2.4 mm at 45° · 3.1 st/mm²"));
}

TEST(CanvasTexts, DensityLegend)
{
    FabricPreset preset = FabricPreset::named(std::nullopt);
    preset.warningDensity = 1.4;
    DensityGrid grid;
    grid.cellSizeMM = 1;
    // With the limit at 1.4, the cells at 1.4 and 2.2 are elevated and the one at 0.9 is not, so a
    // density equal to the limit counts.
    grid.cells = DensityGrid::CellMap({{{0, 0}, {0.9, 1}}, {{1, 0}, {1.4, 1}}, {{2, 0}, {2.2, 3}}});
    auto legend = densityLegend(preset, false, std::nullopt, grid);
    EXPECT_EQ(legend.title, QString::fromUtf8("Density · ") + QString::fromStdString(preset.name));
    ASSERT_EQ(legend.lines.size(), 2u);
    EXPECT_EQ(legend.lines[1], QString::fromUtf8("2 elevated cells · 1 overlap cells"));
    EXPECT_EQ(legend.warning, QString("Review thread buildup before sewing."));
    // The warning's wording depends on the preset's id; the counts do not.
    preset.id = "knit";
    EXPECT_EQ(densityLegend(preset, false, std::nullopt, grid).warning, QString("Puckering risk on stretch fabric."));
    grid.cells = DensityGrid::CellMap({{{0, 0}, {0.9, 1}}});
    legend = densityLegend(preset, false, std::nullopt, grid);
    EXPECT_EQ(legend.lines[1], QString::fromUtf8("0 elevated cells · 0 overlap cells"));
    // The preset is still the knit one, so it is the lack of elevated cells that removes the
    // warning.
    EXPECT_FALSE(legend.warning);
    // A running calculation takes precedence over the grid passed along with it, so old figures
    // are not shown as current.
    EXPECT_EQ(densityLegend(preset, true, std::nullopt, grid).lines, std::vector<QString>{QString::fromUtf8("Calculating…")});
    legend = densityLegend(preset, false, std::string("Couldn't calculate density: x"), std::nullopt);
    EXPECT_TRUE(legend.isError);
    EXPECT_TRUE(densityLegend(preset, false, std::nullopt, std::nullopt).lines.empty());
}

TEST(CanvasTexts, TransportButtons)
{
    auto enabled = [](std::int64_t position, std::int64_t count) {
        std::vector<bool> out;
        for (const auto& b : transportButtons(position, count, false))
            out.push_back(b.enabled);
        return out;
    };
    // With nothing to play all five buttons are off. At the start the two backward buttons are
    // off, and at the end the two forward ones. Play stays on at the end.
    EXPECT_EQ(enabled(0, 0), (std::vector<bool>{false, false, false, false, false}));
    EXPECT_EQ(enabled(0, 10), (std::vector<bool>{false, false, true, true, true}));
    EXPECT_EQ(enabled(10, 10), (std::vector<bool>{true, true, true, false, false}));
    const auto playing = transportButtons(3, 10, true)[2];
    EXPECT_EQ(playing.symbol, "pause.fill");
    EXPECT_EQ(playing.help, "Pause (Space)");
    EXPECT_EQ(playing.accessibilityLabel, "Pause");

    PlaybackModel playback(std::make_shared<ManualClock>());
    playback.setCount(10);
    // Buttons are addressed by their place in the row: 2 plays or pauses, 3 steps forward and 4
    // jumps to the end. The clock stands still, so each change of position comes from a press.
    pressTransportButton(playback, 2);
    EXPECT_TRUE(playback.isPlaying());
    EXPECT_EQ(playback.position(), 0);
    pressTransportButton(playback, 3);
    EXPECT_EQ(playback.position(), 1);
    pressTransportButton(playback, 4);
    EXPECT_FALSE(playback.isPlaying());
    EXPECT_EQ(playback.position(), 10);
}

TEST(PlaybackModel, ClockAdvancesAtItsSpeed)
{
    auto clock = std::make_shared<ManualClock>();
    PlaybackModel playback(clock);
    playback.play();
    EXPECT_FALSE(playback.isPlaying()) << "an empty playback does not play";
    playback.setCount(-3);
    EXPECT_EQ(playback.count(), 0);
    playback.setCount(100);
    playback.play();
    EXPECT_EQ(playback.position(), 0);
    clock->advance(std::chrono::nanoseconds(16'666'667));
    // The fraction of a stitch left after a tick is kept. Two equal ticks reach 13, where adding a
    // whole 6 twice would reach 12 and playback would fall behind.
    EXPECT_EQ(playback.position(), 6);
    clock->advance(std::chrono::nanoseconds(16'666'667));
    EXPECT_EQ(playback.position(), 13);
    playback.setSpeed(PlaybackModel::Speed::turbo);
    // Far more time than the remaining stitches need. The position stops at the count, playback
    // ends by itself and the timer is released.
    clock->advance(std::chrono::seconds(2));
    EXPECT_EQ(playback.position(), 100);
    EXPECT_FALSE(playback.isPlaying());
    EXPECT_EQ(clock->activeTimers(), 0u);
    // Seeking clamps to the range from 0 to the count at both ends.
    playback.seek(-5);
    EXPECT_EQ(playback.position(), 0);
    playback.seek(200);
    EXPECT_EQ(playback.position(), 100);
    playback.faster();
    EXPECT_EQ(playback.speed(), PlaybackModel::Speed::turbo);
}

TEST(SewTimeStatus, LabelFollowsTheLatestRun)
{
    CanvasFixture f(test::design({test::run(1)}));
    SewTimeStatusModel status(f.editor.get(), f.settings.get(), inlineExecutor());
    EXPECT_EQ(status.label(english), QString::fromUtf8("Estimating…"));
    status.setSceneID(f.editor->scene()->id());
    // The inline executor does the work inside setSceneID, so the estimate is there without
    // waiting.
    ASSERT_TRUE(status.estimate());
    EXPECT_TRUE(status.label(english).contains(QString::fromUtf8(" stitches · ≈")));
    EXPECT_TRUE(status.label(english).endsWith(" min"));
    EXPECT_EQ(status.helpText(), "Approximate sew time using " + QString::fromStdString(SewSpeedProfile::standard().name) +
                                     ". Click to configure machine speed and pause assumptions.");
    // A selected id that names no profile estimates with the standard profile.
    f.settings->setValue("selectedSewSpeedProfile", "missing");
    EXPECT_EQ(status.resolvedProfile(), SewSpeedProfile::standard());
    status.click();
    EXPECT_TRUE(EditorScreenModel::of(*f.editor).isShowing(EditorSheet::sewTime));
}

// Two requests come before any work has run. The model must stay in its running state until the
// newer one is done, and must not show figures from the older one.
TEST(SewTimeStatus, SupersededRunIsCancelledAndDropped)
{
    // A queued executor: runs only when the test says so, like a slow background job.
    struct Queue : Executor {
        std::vector<std::function<void()>> work;
        void run(std::function<void()> fn) override { work.push_back(std::move(fn)); }
    };
    auto queue = std::make_shared<Queue>();
    CanvasFixture f(test::design({test::run(1)}));
    SewTimeStatusModel status(f.editor.get(), f.settings.get(), queue);
    status.setSceneID(test::id(100));
    ASSERT_EQ(queue->work.size(), 1u);
    EXPECT_TRUE(status.isRunning());
    status.setSceneID(test::id(101));
    EXPECT_EQ(status.label(english), QString::fromUtf8("Estimating…"));
    // The first run was asked to stop; the second waits behind it and is the only one whose
    // figures can land.
    while (!queue->work.empty()) {
        // The job is moved out and erased before it runs, because a job may append to the same
        // vector and so move its elements. The loop tests the vector again each time, which picks
        // up work added meanwhile.
        auto fn = std::move(queue->work.front());
        queue->work.erase(queue->work.begin());
        fn();
        // Delivers what the job posted to this thread before the next job starts.
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(status.isRunning());
    EXPECT_TRUE(status.estimate());
    EXPECT_NE(status.label(english), QString::fromUtf8("Estimating…"));
}

// Profiles are stored as a JSON array and looked up by id. An unknown id and unreadable data both
// give the standard profile, so a damaged setting still yields an estimate.
TEST(SewTimeStatus, ResolvesStoredProfiles)
{
    SewSpeedProfile custom = SewSpeedProfile::standard();
    custom.id = "mine";
    custom.name = "Mine";
    const std::string data = "[" + custom.toJson().dump() + "]";
    EXPECT_EQ(resolvedSewSpeedProfile("mine", data), custom);
    EXPECT_EQ(resolvedSewSpeedProfile("other", data), SewSpeedProfile::standard());
    EXPECT_EQ(resolvedSewSpeedProfile("mine", "not json"), SewSpeedProfile::standard());
}

} // namespace
} // namespace qm
