/*
 * Tests how quality findings are computed in the background for a design, tied to the scene they
 * were made for, and used during playback. Work goes into an executor that holds it until the test
 * runs it, which opens a gap in which an analysis can be superseded or cancelled. The usual order
 * is to analyse, run the queue and then read the findings; before the queue runs, the model is
 * only marked as analysing. Editing the design produces a new scene, which makes earlier findings
 * stale.
 */
#include <gtest/gtest.h>

#include "App/Playback/PlaybackChecksModel.h"
#include "App/Playback/PlaybackModel.h"
#include "App/Playback/StitchInspector.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Foundation/Cancellation.h"
#include "Render/Scene/StitchScene.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Playback/PlaybackTestSupport.h"

namespace qm {
namespace {

QualityIssue issue(QualityIssue::Kind kind, std::uint64_t object, std::string message)
{
    return QualityIssue{kind, test::id(object), std::move(message)};
}

// Three runs form the design, with two prepared findings on object 2, one on object 3 and none on
// object 1. The analysis function captures the fixture and uses its lists and counters, so the
// fixture must outlive any work still queued.
struct ChecksFixture {
    std::unique_ptr<DesignEditorModel> editor =
        test::editor(test::design({test::run(1), test::run(2, 0, 10), test::run(3, 0, 20)}));
    std::shared_ptr<test::ManualExecutor> queued = std::make_shared<test::ManualExecutor>();
    int runs = 0;
    int cancelledRuns = 0;
    std::vector<QualityIssue> found{issue(QualityIssue::Kind::spacing, 2, "A"),
                                    issue(QualityIssue::Kind::longJump, 2, "B"),
                                    issue(QualityIssue::Kind::spacing, 3, "C")};
    PlaybackChecksModel checks{queued, [this](const Design& design) {
                                   ++runs;
                                   // Comes before any finding is gathered, so a job cancelled
                                   // while waiting ends here by exception and is counted once.
                                   test::checkCancellationCounting(cancelledRuns);
                                   // Findings name the design's own objects only.
                                   std::vector<QualityIssue> out;
                                   for (const auto& i : found)
                                       if (design.object(i.objectID))
                                           out.push_back(i);
                                   return out;
                               }};
    PlaybackModel playback{std::make_shared<ManualClock>()};

    // The playback length equals the number of segments in the scene, so positions can be compared
    // directly with the object ranges. It is set once and does not follow later edits.
    ChecksFixture() { playback.setCount(static_cast<std::int64_t>(editor->scene()->segments().size())); }
    const StitchScene& scene() { return *editor->scene(); }
    // Throws when the object has no segments in the current scene, so a wrong identifier fails the
    // test instead of yielding an empty range.
    const SegmentRange& rangeOf(std::uint64_t object)
    {
        for (const auto& r : scene().objectRanges())
            if (r.objectID == test::id(object))
                return r.segments;
        throw std::runtime_error("no range");
    }
};

TEST(PlaybackChecks, ANewerAnalysisCancelsTheRunningOneWhoseResultsNeverAppear)
{
    ChecksFixture f;
    // Kept from before the edit, so that the findings can be shown at the end not to belong to it.
    const auto firstScene = f.editor->scene();
    f.checks.analyze(f.editor->design(), *firstScene);
    EXPECT_TRUE(f.checks.isAnalyzing());
    EXPECT_FALSE(f.checks.sceneID());

    // An edit: the host analyses the new design before the first analysis finished.
    f.editor->perform(DesignCommand::Remove{test::id(3)}, "Delete");
    f.checks.analyze(f.editor->design(), f.scene());
    // Both analyses are still queued at this point. The first meets its cancellation and the
    // second finishes, which gives one cancelled run and one set of results.
    f.queued->runAll();
    EXPECT_EQ(f.cancelledRuns, 1) << "the superseded checks were stopped";
    EXPECT_FALSE(f.checks.isAnalyzing());
    EXPECT_EQ(f.checks.sceneID(), f.scene().id());
    // Object 3 was removed, so finding C drops out and A and B remain, both on object 2.
    ASSERT_EQ(f.checks.issues().size(), 2u) << "only the latest design's findings";
    EXPECT_EQ(f.checks.byObject().at(test::id(2)).size(), 2u);
    EXPECT_FALSE(f.checks.isCurrent(*firstScene));
}

TEST(PlaybackChecks, CancellingKeepsNoResults)
{
    ChecksFixture f;
    f.checks.analyze(f.editor->design(), f.scene());
    f.checks.cancel();
    EXPECT_FALSE(f.checks.isAnalyzing());
    // Cancelling happened before the job had its turn, so running the queue afterwards must not
    // bring the findings back.
    f.queued->runAll();
    EXPECT_TRUE(f.checks.issues().empty());
    EXPECT_FALSE(f.checks.sceneID());
    EXPECT_TRUE(f.checks.activeIssues(f.scene(), f.playback.count()).empty());
}

TEST(PlaybackChecks, ActiveIssuesBelongToTheObjectOfTheLastDrawnSegment)
{
    ChecksFixture f;
    f.checks.analyze(f.editor->design(), f.scene());
    f.queued->runAll();
    const auto second = f.rangeOf(2);
    const auto third = f.rangeOf(3);
    // A position is the number of segments drawn, so the last drawn one is position − 1. At the
    // lower bound of object 2 that segment still belongs to object 1, which has no findings. One
    // further it is the first of object 2, with two, and at the upper bound it is still the last
    // of object 2.
    const struct {
        std::int64_t position;
        std::size_t active;
    } table[] = {{0, 0}, {second.lowerBound, 0}, {second.lowerBound + 1, 2}, {second.upperBound, 2},
                 {third.lowerBound + 1, 1}, {f.playback.count(), 1}};
    for (const auto& row : table)
        EXPECT_EQ(f.checks.activeIssues(f.scene(), row.position).size(), row.active) << row.position;
    EXPECT_EQ(PlaybackChecksTexts::activeBadge(1), "1 check for the current object");
    EXPECT_EQ(PlaybackChecksTexts::activeBadge(2), "2 checks for the current object");
}

TEST(PlaybackChecks, SelectingAFindingPausesSelectsAndShowsTheObjectsFirstStitch)
{
    ChecksFixture f;
    f.checks.analyze(f.editor->design(), f.scene());
    f.queued->runAll();
    // The state is set up to be wrong on purpose: other objects selected, a stitch selected and
    // playback running, so that each effect of selecting the finding can be seen.
    f.editor->selectObjects({test::id(1), test::id(3)});
    f.editor->setSelectedStitchIndex(4);
    f.playback.seek(0);
    f.playback.play();
    ASSERT_TRUE(f.checks.select(f.found[0], *f.editor, f.playback));
    EXPECT_FALSE(f.playback.isPlaying());
    EXPECT_EQ(f.editor->selectedObjectIDs(), std::set<Uuid>{test::id(2)});
    EXPECT_FALSE(f.editor->selectedStitchIndex());
    // One past the lower bound, because the object's first segment is drawn only once the position
    // has moved beyond it.
    EXPECT_EQ(f.playback.position(), f.rangeOf(2).lowerBound + 1);

    // Not listed, or stale after an edit: nothing happens.
    EXPECT_FALSE(f.checks.select(issue(QualityIssue::Kind::shortStitch, 2, "X"), *f.editor, f.playback));
    // No new analysis follows this edit, so the model still holds findings made for the earlier
    // scene. Selecting finding C must then be refused and leave the position at 0.
    f.editor->perform(DesignCommand::Remove{test::id(3)}, "Delete");
    f.playback.seek(0);
    EXPECT_FALSE(f.checks.select(f.found[2], *f.editor, f.playback));
    EXPECT_EQ(f.playback.position(), 0);
}

} // namespace
} // namespace qm
