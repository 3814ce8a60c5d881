/*
 * Tests the model that analyses a block of imported stitches and replaces it with recovered
 * objects, without any widgets. Analyses are queued on a ManualExecutor and run only at runAll, so
 * a test can look at the state before and after and change the selection in between. The path is
 * the same throughout: build the model on an editor, run the queue, acknowledge, accept, then
 * restore. Accepting and restoring change the editor's design, and both are refused when the
 * design has moved on since.
 */
#include <gtest/gtest.h>

#include "App/Editor/SequenceOperations.h"
#include "App/Sheets/Production/StitchRecoveryModel.h"
#include "Engine/Foundation/Cancellation.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm {
namespace {

using namespace test;

TEST(StitchRecoveryModel, PreselectsTheSelectedBlockOrTheFirst)
{
    // The satin is not a source for recovery, so two of the three objects are offered and block 2
    // is the first of them.
    auto editor = test::editor(design({satin(1), imported(2, 0, 40), imported(3, 1, 40, 3)}));
    auto executor = std::make_shared<ManualExecutor>();
    {
        StitchRecoveryModel model(editor.get(), executor);
        EXPECT_EQ(model.sources().size(), 2u);
        EXPECT_EQ(model.selectedID(), id(2));
        // The work is queued but has not run, so the model still says it is analysing.
        EXPECT_EQ(model.message(), StitchRecoveryModel::analyzing);
    }
    // The selection is set before the second model is built, since the preselection is made in the
    // constructor.
    editor->setSelectedObjectID(id(3));
    StitchRecoveryModel model(editor.get(), executor);
    EXPECT_EQ(model.selectedID(), id(3));

    auto plain = test::editor(design({satin(1)}));
    StitchRecoveryModel none(plain.get(), executor);
    EXPECT_TRUE(none.sources().empty());
    EXPECT_EQ(none.message(), StitchRecoveryModel::noBlock);
}

TEST(StitchRecoveryModel, AnotherBlocksAnalysisIsStoppedAndNeverShown)
{
    auto editor = test::editor(design({imported(2, 0, 40), imported(3, 1, 60, 3)}));
    auto executor = std::make_shared<ManualExecutor>();
    StitchRecoveryModel model(editor.get(), executor);
    // Building the model already queued the analysis of block 2, which the next line makes out of
    // date.
    ASSERT_EQ(executor->pending(), 1u);
    model.setSelectedID(id(3));
    EXPECT_EQ(model.message(), StitchRecoveryModel::analyzing);
    // The first analysis was asked to stop: running it delivers nothing.
    executor->runAll();
    ASSERT_TRUE(model.recovery()) << model.message().toStdString();
    EXPECT_EQ(model.recovery()->original.base.id, id(3));
    EXPECT_EQ(model.imagesBlockID(), id(3));
    EXPECT_EQ(model.originalImage().size(), QSize(660, 470));
    EXPECT_EQ(model.recoveredImage().size(), QSize(660, 470));
    // The 60 stitches belong to block 3; block 2 was made with 40, so a late result of its
    // analysis would show here.
    EXPECT_EQ(model.originalTitle(), "Original · 60 stitches");
}

TEST(StitchRecoveryModel, CancelledPreviewWorkStopsInsteadOfFinishing)
{
    const auto block = *imported(2, 0, 40).as<ImportedStitchObject>();
    std::stop_source stop;
    // Stopped before the work begins. makePreview takes no token, so it can learn of the stop only
    // through the scope below.
    stop.request_stop();
    CancellationScope scope(stop.get_token());
    EXPECT_THROW(StitchRecoveryModel::makePreview(block, design({}).colors), CancellationError);
}

TEST(StitchRecoveryModel, AcceptAndRestoreAreOneStepEach)
{
    auto editor = test::editor(design({satin(1), imported(2, 0, 40)}));
    auto executor = std::make_shared<ManualExecutor>();
    StitchRecoveryModel model(editor.get(), executor);
    executor->runAll();
    ASSERT_TRUE(model.recovery()) << model.message().toStdString();
    // Taken before accepting, to show later that restoring brings back the whole design and not
    // just the block.
    const Design before = editor->design();

    EXPECT_FALSE(model.accept()) << "not before the review box is ticked";
    model.setAcknowledged(true);
    ASSERT_TRUE(model.accept()) << model.actionError().value_or("");
    // The undo label follows the number of recovered objects, which depends on the analysis, so
    // both forms are allowed for.
    EXPECT_EQ(editor->undoLabel(), model.recovery()->objects().size() == 1 ? "Recover Stitch Object"
                                                                           : "Recover Stitch Objects");
    EXPECT_TRUE(model.isAccepted());
    // Index 0 counts the sources, not the design's objects; the satin is left out.
    EXPECT_EQ(model.sourceTitle(0), "Block 2 · accepted");

    ASSERT_TRUE(model.restore()) << model.actionError().value_or("");
    EXPECT_EQ(editor->undoLabel(), "Restore Original Stitches");
    EXPECT_EQ(editor->design(), before);
    EXPECT_FALSE(model.isAccepted());
    // Restoring also clears the tick, so a second accept needs a new review.
    EXPECT_FALSE(model.acknowledged());
    EXPECT_EQ(model.sourceTitle(0), "Block 2");
    EXPECT_EQ(editor->selectedObjectID(), id(2));
}

TEST(StitchRecoveryModel, AChangedBlockOrPieceIsRefusedWithItsSentence)
{
    auto editor = test::editor(design({imported(2, 0, 40), imported(3, 1, 60, 3)}));
    auto executor = std::make_shared<ManualExecutor>();
    StitchRecoveryModel model(editor.get(), executor);
    executor->runAll();
    ASSERT_TRUE(model.recovery());
    model.setAcknowledged(true);
    editor->setSelectedObjectID(id(2));
    // Hiding the block leaves its stitches alone, yet it counts as a change, and accept refuses.
    sequenceOperations::setObjectVisibility(*editor, editor->revision(), id(2), false);
    EXPECT_FALSE(model.accept());
    EXPECT_EQ(model.actionError(), "This block changed since review. Reopen recovery to analyze it again.");
    // Undo makes the block what it was at review. The accept below then works without a new
    // analysis, and the tick still holds.
    editor->undo();

    ASSERT_TRUE(model.accept()) << model.actionError().value_or("");
    const auto pieces = model.recovery()->objects();
    // A change to one recovered piece is enough to block the restore, which would otherwise throw
    // that edit away.
    sequenceOperations::setObjectVisibility(*editor, editor->revision(), pieces.front().id(), false);
    const Design changed = editor->design();
    EXPECT_FALSE(model.restore());
    EXPECT_EQ(model.actionError(),
              "A recovered piece has changed. Use Undo to preserve the intervening edit history.");
    // A refused restore leaves the design untouched.
    EXPECT_EQ(editor->design(), changed);

    // Another block and back: the accepted recovery shows at once, its previews drawn again.
    model.setSelectedID(id(3));
    model.setSelectedID(id(2));
    EXPECT_TRUE(model.isAccepted());
    // Until the queue runs there is no picture at all, though the accepted state is already back.
    EXPECT_TRUE(model.originalImage().isNull()) << "never the other block's images";
    executor->runAll();
    EXPECT_EQ(model.imagesBlockID(), id(2));
}

} // namespace
} // namespace qm
