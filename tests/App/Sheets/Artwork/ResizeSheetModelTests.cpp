/*
 * Checks resizing of chosen objects at three levels: the sheet, the review behind it, and the
 * operations that change the design. The sheet turns its ticked objects and its percent or
 * millimetre fields into a scale, asks for a review of the result, and allows Resize only while a
 * report for the current input is there. Reviews run on an executor: inline they finish within the
 * call that starts them, while a ManualExecutor holds them so that waiting, superseded and
 * cancelled ones can be seen. The operations take the revision the caller last saw and work as one
 * undo step.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "App/Editor/SequenceOperations.h"
#include "App/Editor/ResizeOperations.h"
#include "Engine/Generation/GenerationError.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Sheets/Artwork/ResizeSheetModel.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm {
namespace {

using namespace test;

// The object is taken by value, so the caller's own copy keeps its flags and the changed one is
// returned.
DesignObject lockedObject(DesignObject object)
{
    object.modifyBase([](ObjectBase& base) { base.locked = true; });
    return object;
}

DesignObject hiddenObject(DesignObject object)
{
    object.modifyBase([](ObjectBase& base) { base.visible = false; });
    return object;
}

// The selection is set before the sheet is built because the sheet takes its starting objects from
// it. The model is declared after the editor it points to, so it is destroyed first.
struct Resizing {
    std::unique_ptr<DesignEditorModel> editor;
    std::unique_ptr<ResizeSheetModel> model;

    // With the default executor a review is finished as soon as a setter returns. Tests that need
    // to see one waiting pass a ManualExecutor.
    Resizing(std::vector<DesignObject> objects, std::set<Uuid> selected,
             std::shared_ptr<Executor> executor = inlineExecutor())
    {
        editor = test::editor(design(std::move(objects)));
        editor->setSelectedObjectIDs(std::move(selected));
        model = std::make_unique<ResizeSheetModel>(editor.get(), std::move(executor));
    }
    std::size_t steps() const { return editor->undoStack().steps.size(); }
};

// The objects a resize starts with: the selection, or with nothing selected the whole design,
// locked and hidden objects included, so that a whole-design resize leaves no part behind.
TEST(ResizeSheet, StartsWithTheSelectionOrTheWholeDesign)
{
    struct Case {
        std::string name;
        std::set<Uuid> selected;
        std::set<Uuid> expected;
    };
    // Object 2 is locked and object 3 hidden in each row. An empty selection stands for the whole
    // design, not for no objects.
    const std::vector<Case> cases{
        {"nothing selected: every object, locked and hidden ones too", {}, {id(1), id(2), id(3)}},
        {"the selection", {id(3)}, {id(3)}},
        {"a locked object in the selection stays in it", {id(2), id(3)}, {id(2), id(3)}},
    };
    for (const auto& c : cases) {
        Resizing r({run(1), lockedObject(run(2, 0, 5)), hiddenObject(run(3, 0, 10))}, c.selected);
        EXPECT_EQ(r.model->ids(), c.expected) << c.name;
        EXPECT_EQ(r.model->countText(), std::to_string(c.expected.size()) + " selected") << c.name;
        // The locked object's box cannot be changed.
        const bool hadLocked = r.model->ids().contains(id(2));
        // Ticking a locked object is ignored: with only object 3 selected it stays out, and in the
        // other two rows it was in from the start.
        r.model->setChecked(id(2), true);
        EXPECT_EQ(r.model->ids().contains(id(2)), hadLocked) << c.name;
        const auto rows = r.model->rows();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_FALSE(rows[1].enabled) << c.name;
    }
    Resizing r({run(1), lockedObject(run(2, 0, 5)), hiddenObject(run(3, 0, 10))}, {});
    // This is narrower than the starting set of an empty selection. Object 3 is not locked, yet it
    // is left out too because it is hidden.
    r.model->selectAllUnlocked();
    EXPECT_EQ(r.model->ids(), std::set<Uuid>{id(1)});
}

TEST(ResizeSheet, LinksTheAxesInPercentAndMillimetres)
{
    // Runs sew on their lines: the sewn size is the outlines' size, 20 × 30 mm.
    Resizing r({run(1), run(2, 0, 30)}, {});
    EXPECT_EQ(r.model->currentSizeText(), "Current: 20.0 × 30.0 mm");
    EXPECT_EQ(r.model->widthMM(), 20);
    EXPECT_EQ(r.model->heightMM(), 30);
    // While linked, the other axis takes the same percentage: 20 × 30 mm at 50 percent gives 10 ×
    // 15.
    r.model->setPercentX(50);
    EXPECT_EQ(r.model->percentY(), 50);
    EXPECT_EQ(r.model->newSizeText(), "New size: 10.0 × 15.0 mm");
    // Each unit keeps its own fields.
    r.model->setInMillimetres(true);
    // Switching units does not convert the 50 percent just entered; the millimetre fields still
    // hold the original size.
    EXPECT_EQ(r.model->widthMM(), 20);
    EXPECT_EQ(r.model->newSizeText(), "New size: 20.0 × 30.0 mm");
    // The link keeps the proportions of the current size: 40 / 20 = 2, so the height becomes 30 ×
    // 2 = 60.
    r.model->setWidthMM(40);
    EXPECT_DOUBLE_EQ(r.model->heightMM(), 60);
    // The link works from either axis: 15 / 30 = 0.5, so the width becomes 20 × 0.5 = 10.
    r.model->setHeightMM(15);
    EXPECT_DOUBLE_EQ(r.model->widthMM(), 10);
    // Apart, then linked again: the second axis follows the first.
    r.model->setLinked(false);
    r.model->setWidthMM(30);
    EXPECT_DOUBLE_EQ(r.model->heightMM(), 15);
    // Linking again keeps the width of 30 and recomputes the height from it: 30 / 20 = 1.5, and 30
    // × 1.5 = 45. The height of 15 is lost.
    r.model->setLinked(true);
    EXPECT_DOUBLE_EQ(r.model->heightMM(), 45);
    // The percent fields still hold 50 and 50 from before the millimetre edits. Y is moved to 80
    // on its own, and linking brings it back to X.
    r.model->setInMillimetres(false);
    r.model->setLinked(false);
    r.model->setPercentY(80);
    EXPECT_EQ(r.model->percentX(), 50);
    r.model->setLinked(true);
    EXPECT_EQ(r.model->percentY(), 50);
}

TEST(ResizeSheet, ScaleStaysWithinOnePercentAndTenThousand)
{
    struct Case {
        double percent;
        std::optional<double> factor;
    };
    // The limit applies to the size of the number and not its sign: -50 gives -0.5, while -0.5
    // percent is under one percent and refused. Both ends, 1 and 10,000, are allowed.
    const std::vector<Case> cases{{0, std::nullopt},   {-0.5, std::nullopt}, {20'000, std::nullopt},
                                  {NAN, std::nullopt}, {-50, -0.5},          {1, 0.01},
                                  {10'000, 100},       {80, 0.8}};
    for (const auto& c : cases) {
        // The reviews wait: only the sheet's own checks are looked at.
        Resizing r({fill(1)}, {}, std::make_shared<ManualExecutor>());
        r.model->setPercentX(c.percent);
        const auto scale = r.model->scale();
        ASSERT_EQ(scale.has_value(), c.factor.has_value()) << c.percent;
        EXPECT_EQ(r.model->newSizeText().has_value(), c.factor.has_value()) << c.percent;
        // A scale out of range cancels the review; Resize stays off.
        EXPECT_EQ(r.model->review().isReviewing(), c.factor.has_value()) << c.percent;
        // This holds for the valid scales as well: the executor never runs the review here, so
        // there is no report to allow a resize.
        EXPECT_FALSE(r.model->canResize()) << c.percent;
        if (c.factor) {
            EXPECT_DOUBLE_EQ(scale->first, *c.factor) << c.percent;
        }
    }
    // No measurable extent: no scale and no review.
    Resizing empty({}, {});
    EXPECT_EQ(empty.model->currentSizeText(), "This selection has no measurable extent.");
    EXPECT_FALSE(empty.model->scale());
    EXPECT_FALSE(empty.model->review().isReviewing());
    EXPECT_FALSE(empty.model->canResize());
}

TEST(ResizeSheet, RecordCountsAreGroupedAsTheOtherReports)
{
    struct Case {
        std::int64_t before, after;
        QLocale locale;
        std::string expected;
    };
    // The locale is passed in, so the grouping sign comes from it and the expected text does not
    // depend on the machine running the test.
    const QLocale us(QLocale::English, QLocale::UnitedStates), german(QLocale::German, QLocale::Germany);
    for (const auto& c : std::vector<Case>{{5662, 5662, us, "5,662 → 5,662 stitch records"},
                                           {1200, 960, us, "1,200 → 960 stitch records"},
                                           {1'000'000, 0, us, "1,000,000 → 0 stitch records"},
                                           {5662, 12000, german, "5.662 → 12.000 stitch records"}})
        EXPECT_EQ(ResizeSheetModel::recordCountText(c.before, c.after, c.locale), c.expected) << c.before;
}

TEST(ResizeSheet, ImportedBlocksAndLetteringChangeWhatIsOffered)
{
    // Without imported blocks there is a fixed text on regeneration; with them, below, the
    // explanation follows the chosen mode.
    Resizing authored({fill(1)}, {});
    EXPECT_FALSE(authored.model->hasImportedBlocks());
    EXPECT_EQ(authored.model->modeExplanation(), ResizeSheetModel::regenerationText);
    EXPECT_FALSE(authored.model->hasLettering());

    Resizing blocks({imported(1), satinLettering(2)}, {});
    EXPECT_TRUE(blocks.model->hasImportedBlocks());
    EXPECT_TRUE(blocks.model->hasLettering());
    EXPECT_EQ(blocks.model->modeExplanation(), explanation(ResizeMode::stitchCountPreserving));
    blocks.model->setMode(ResizeMode::densityPreserving);
    EXPECT_EQ(blocks.model->modeExplanation(), explanation(ResizeMode::densityPreserving));
    // What is offered depends on the ticked objects, not on the whole design: the lettering is
    // still there but no longer counts.
    blocks.model->setChecked(id(2), false);
    EXPECT_FALSE(blocks.model->hasLettering());
}

TEST(ResizeSheet, ReviewGatesResize)
{
    Resizing r({satin(1), fill(2, 10)}, {});
    // The inline executor has already finished the first review while the sheet was being built,
    // so the report is there without any edit.
    ASSERT_TRUE(r.model->review().report());
    EXPECT_TRUE(r.model->canResize());
    EXPECT_EQ(r.model->recordCountText().find(" stitch records") != std::string::npos, true);

    r.model->setChangeSpacing(true);
    // A spacing of 0.1 is under the 0.2 mm minimum. The review then ends in a failure, which
    // replaces the earlier report and so closes the gate.
    r.model->setTargetSpacing(0.1);
    ASSERT_TRUE(r.model->review().failure());
    EXPECT_EQ(r.model->review().failure()->message, "Choose a finite cover row spacing from 0.2 to 2 mm.");
    EXPECT_FALSE(r.model->review().report());
    EXPECT_FALSE(r.model->canResize());
    // The refused 0.1 no longer counts once the spacing change is off, and a new review brings the
    // report back.
    r.model->setChangeSpacing(false);
    EXPECT_TRUE(r.model->review().report());
    EXPECT_TRUE(r.model->canResize());

    // Every object unticked: nothing to review.
    r.model->setChecked(id(1), false);
    r.model->setChecked(id(2), false);
    // The report from the last ticked set must not linger, or Resize would stay open with no
    // objects to change.
    EXPECT_FALSE(r.model->review().report());
    EXPECT_FALSE(r.model->canResize());

    // A read-only document can still be reviewed, so the report alone is not enough to allow a
    // resize.
    auto readOnly = readOnlyEditor(design({fill(1)}));
    ResizeSheetModel readOnlySheet(readOnly.get(), inlineExecutor());
    EXPECT_TRUE(readOnlySheet.review().report());
    EXPECT_FALSE(readOnlySheet.canResize());
}

TEST(ResizeSheet, ResizeIsOneStepOfTheChangedObjects)
{
    // The third run is left out of the selection to show that a resize touches only the chosen
    // objects.
    Resizing r({fill(1, 0, 0, 20), run(2, 0, 40), run(3, 50, 50)}, {id(1), id(2)});
    const Design before = r.editor->design();
    const auto steps = r.steps();
    // The axes start linked, so this sets Y to 80 percent too. The box checked below follows from
    // it: 20 × 0.8 = 16 wide and 40 × 0.8 = 32 high.
    r.model->setPercentX(80);
    ASSERT_TRUE(r.model->canResize());
    ASSERT_TRUE(r.model->resize()) << r.model->error().value_or("");
    EXPECT_EQ(r.steps(), steps + 1);
    EXPECT_EQ(r.editor->undoLabel(), "Resize");
    const auto box = selectionBounds(r.editor->design(), {id(1), id(2)});
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->width(), 16, 1e-6);
    EXPECT_NEAR(box->height(), 32, 1e-6);
    EXPECT_EQ(r.editor->design().objects[2], before.objects[2]);
    r.editor->undo();
    // Comparing the whole design, not just the box, shows that one undo brings back each changed
    // object exactly.
    EXPECT_EQ(r.editor->design(), before);
}

TEST(ResizeSheet, ChangingTheDesignReviewsAgain)
{
    auto executor = std::make_shared<ManualExecutor>();
    Resizing r({fill(1), fill(2, 30)}, {}, executor);
    EXPECT_TRUE(r.model->review().isReviewing());
    executor->runAll();
    ASSERT_TRUE(r.model->review().report());
    // The edit goes straight to the editor and the sheet is not told, so it has to follow the
    // design's changes itself.
    sequenceOperations::setObjectVisibility(*r.editor, r.editor->revision(), id(2), false);
    EXPECT_TRUE(r.model->review().isReviewing());
    // The old report described the design before the edit, so it goes at once and does not wait
    // for the new one.
    EXPECT_FALSE(r.model->review().report());
    executor->runAll();
    EXPECT_TRUE(r.model->review().report());
}

// Only the latest review shows; a cancelled one never arrives.
TEST(ResizeReview, StaleResultsAreDropped)
{
    auto executor = std::make_shared<ManualExecutor>();
    ResizeReviewModel review(executor);
    const Design d = design({fill(1), imported(2)});
    int notified = 0;
    QObject::connect(&review, &ResizeReviewModel::changed, [&] { ++notified; });
    resizeOperations::ResizeRequest half{{id(1), id(2)}, 0.5, 0.5};
    resizeOperations::ResizeRequest twice{{id(1), id(2)}, 2, 2};
    // Both reviews are queued before either runs. The second takes a new generation, so when the
    // first finishes its result no longer belongs to the current one; a scale of 2 in the report
    // shows which review won.
    review.review(d, half);
    const auto first = review.generation();
    review.review(d, twice);
    EXPECT_NE(review.generation(), first);
    EXPECT_TRUE(review.isReviewing());
    executor->runAll();
    ASSERT_TRUE(review.report());
    EXPECT_EQ(review.report()->scaleX, 2);
    EXPECT_FALSE(review.isReviewing());

    // Starting a review clears the report at once; the result comes once.
    review.review(d, twice);
    executor->runAll();
    // Counting starts again here, so only the next review is measured: one notice when the old
    // report is cleared, and a second when the result arrives.
    notified = 0;
    const auto held = *review.report();
    review.review(d, twice);
    ASSERT_EQ(notified, 1);
    executor->runAll();
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(review.report(), held);

    review.review(d, half);
    // Cancelling does not depend on the job being taken out of the queue: the executor is still
    // run afterwards, and neither a report nor a failure may appear.
    review.cancel();
    EXPECT_FALSE(review.isReviewing());
    executor->runAll();
    EXPECT_FALSE(review.report());
    EXPECT_FALSE(review.failure());

    // The engine's refusal is the failure, with no report.
    review.review(d, {{}, 1, 1});
    executor->runAll();
    ASSERT_TRUE(review.failure());
    EXPECT_EQ(review.failure()->message, "Select at least one object to resize.");
    EXPECT_FALSE(review.report());
}

TEST(ResizeOperations, ResizeEntryTakesLockedObjectsAndReportsFailures)
{
    auto editor = test::editor(design({fill(1), lockedObject(fill(2, 30))}));
    const Design before = editor->design();
    // A locked object named in the request is resized with the rest, as one step.
    resizeOperations::ResizeRequest request{{id(1), id(2)}, 0.5, 0.5};
    // The lock is no reason for the review to refuse, so what the sheet previews agrees with what
    // the resize below does.
    EXPECT_NO_THROW(resizeOperations::review(before, request));
    const auto resized = resizeOperations::resizeSelection(*editor, editor->revision(), request);
    ASSERT_TRUE(resized.report) << resized.refusal;
    EXPECT_NE(editor->design().objects[0], before.objects[0]);
    EXPECT_NE(editor->design().objects[1], before.objects[1]);
    // The resize changes the geometry but leaves the lock flag set.
    EXPECT_TRUE(editor->design().objects[1].base().locked);
    editor->undo();
    EXPECT_EQ(editor->design(), before);

    // An engine failure is the refusal and the editor's last error; the design stays.
    editor->setError(std::string("An earlier failure."));
    // The last value is the row spacing, and 0.1 is under the minimum of 0.2 mm. The failure comes
    // back as a refusal and is not thrown to the caller.
    const auto failed = resizeOperations::resizeSelection(
        *editor, editor->revision(), {{id(1)}, 0.5, 0.5, ResizeMode::stitchCountPreserving, 0.1});
    EXPECT_FALSE(failed.report);
    EXPECT_EQ(failed.refusal, "Choose a finite cover row spacing from 0.2 to 2 mm.");
    EXPECT_EQ(editor->lastError(), failed.refusal);
    EXPECT_EQ(editor->design(), before);

    // A resize that changes nothing records nothing but still reports.
    const auto steps = editor->undoStack().steps.size();
    // A factor of 1 on both axes leaves the object as it was. The caller still gets a report, so a
    // missing undo step is not a sign of failure.
    const auto same = resizeOperations::resizeSelection(*editor, editor->revision(), {{id(1)}, 1, 1});
    EXPECT_TRUE(same.report);
    EXPECT_EQ(editor->undoStack().steps.size(), steps);
    // A stale revision is refused.
    const auto stale = resizeOperations::resizeSelection(*editor, editor->revision() + 1, {{id(1)}, 0.5, 0.5});
    EXPECT_EQ(stale.refusal, resizeOperations::fallbackRefusal);
    // A read-only document: nothing happens, with no sentence of its own and lastError as it was.
    auto readOnly = readOnlyEditor(before);
    readOnly->setError(std::string("An earlier failure."));
    const auto refused = resizeOperations::resizeSelection(*readOnly, readOnly->revision(), {{id(1)}, 0.5, 0.5});
    EXPECT_FALSE(refused.report);
    // A resize can fail with an empty refusal, so callers must look at the report, not the text,
    // to learn whether it worked.
    EXPECT_TRUE(refused.refusal.empty());
    EXPECT_EQ(readOnly->lastError(), "An earlier failure.");

    // The whole-design fit refuses a visible locked object and leaves the design as it was.
    Design whole = before;
    // Unlike resizeSelection, this works directly on the design it is given and throws when it
    // refuses, so the caller has to catch the error.
    EXPECT_THROW(resizeOperations::resizeToHoop(whole, Hoop("100 × 100 mm", 100, 100),
                                                ResizeMode::stitchCountPreserving),
                 GenerationError);
    // The refusal leaves no half-scaled objects behind: the design equals the copy it started
    // from.
    EXPECT_EQ(whole, before);
    whole.objects[1].modifyBase([](ObjectBase& base) { base.visible = false; });
    const Design hiddenLocked = whole;
    resizeOperations::resizeToHoop(whole, Hoop("100 × 100 mm", 100, 100), ResizeMode::stitchCountPreserving);
    // Once hidden, the locked object no longer stops the fit, but it is not scaled with the rest
    // either.
    EXPECT_EQ(whole.objects[1], hiddenLocked.objects[1]);
    // The fit also stores the hoop it was given in the design.
    ASSERT_TRUE(whole.hoop);
    EXPECT_EQ(whole.hoop->name, "100 × 100 mm");
}

} // namespace
} // namespace qm
