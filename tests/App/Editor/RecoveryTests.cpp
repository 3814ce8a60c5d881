/*
 * These tests replace an imported stitch block with the pieces a recovery found in it, then put
 * the block back. Accepting and restoring both take the editor and the same recovery, which
 * carries the original block along with its pieces. Both return nothing on success and a sentence
 * on refusal, and a refusal leaves the design as it was. Each success is an undo step of its own.
 */
#include <gtest/gtest.h>

#include "App/Editor/RecoveryOperations.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;
using recoveryOperations::acceptRecovery;
using recoveryOperations::restoreRecovery;

// A block explained by pieces chosen here: a run (keeping the block's id, as recovery does), the
// block's own stitches kept, a fill.
StitchRecovery::BlockRecovery threePieces(const DesignObject& block)
{
    // The pointer is not checked, so the object passed in must be an imported stitch block.
    const auto& original = *block.as<ImportedStitchObject>();
    ImportedStitchObject kept = original;
    // The run below takes the block's id, 2, so the kept stitches need another one to stay
    // distinct in the design.
    kept.base.id = id(71);
    StitchRecovery::BlockRecovery recovery{original, {}};
    recovery.pieces.push_back(StitchRecovery::BlockRecovery::Piece::recovered({original, run(2), "run", 0.9}));
    recovery.pieces.push_back(StitchRecovery::BlockRecovery::Piece::unchanged(kept));
    recovery.pieces.push_back(StitchRecovery::BlockRecovery::Piece::recovered({original, fill(72), "fill", 0.8}));
    return recovery;
}

TEST(StitchRecoveryApply, PiecesSewWhereTheBlockSewedAndRestoreGivesItBack)
{
    // A satin on each side of the block shows that the pieces take its place in the order, not the
    // end of the list.
    auto editor = test::editor(design({satin(1), imported(2), satin(3, 30)}));
    const Design before = editor->design();
    const auto recovery = threePieces(before.objects[1]);

    ASSERT_EQ(acceptRecovery(*editor, recovery), std::nullopt);
    std::vector<Uuid> order;
    for (const auto& object : editor->design().objects)
        order.push_back(object.id());
    EXPECT_EQ(order, (std::vector<Uuid>{id(1), id(2), id(71), id(72), id(3)}));
    EXPECT_EQ(editor->selectedObjectIDs(), (std::set<Uuid>{id(2), id(71), id(72)}));
    // With three pieces selected there is no single selected object, so this is empty while the
    // set holds three ids.
    EXPECT_FALSE(editor->selectedObjectID());
    EXPECT_EQ(editor->undoLabel(), "Recover Stitch Objects");

    // The same block a second time: it is no longer in the design.
    EXPECT_EQ(acceptRecovery(*editor, recovery),
              "This block changed since review. Reopen recovery to analyze it again.");

    // Restoring is a new step with its own label, not an undo, yet it must give back an equal
    // design.
    ASSERT_EQ(restoreRecovery(*editor, recovery), std::nullopt);
    EXPECT_EQ(editor->design(), before);
    EXPECT_EQ(editor->selectedObjectID(), id(2));
    EXPECT_EQ(editor->undoLabel(), "Restore Original Stitches");
}

TEST(StitchRecoveryApply, ARealRecoveryOfOneBlockIsOneObject)
{
    auto editor = test::editor(design({imported(2, 0, 40)}));
    const auto recovery = StitchRecovery::recover(*editor->design().objects[0].as<ImportedStitchObject>());
    // The recovery is optional, and it is dereferenced from here on.
    ASSERT_TRUE(recovery);
    ASSERT_EQ(acceptRecovery(*editor, *recovery), std::nullopt);
    // The label is singular for one recovered object and plural otherwise.
    EXPECT_EQ(editor->undoLabel(),
              recovery->objects().size() == 1 ? "Recover Stitch Object" : "Recover Stitch Objects");
    EXPECT_EQ(editor->design().objects.size(), recovery->objects().size());
}

TEST(StitchRecoveryApply, Refusals)
{
    const std::string applySentence = "This block changed since review. Reopen recovery to analyze it again.";
    const std::string restoreSentence = "A recovered piece has changed. Use Undo to preserve the intervening edit history.";
    const Design base = design({satin(1), imported(2)});
    const auto recovery = threePieces(base.objects[1]);

    auto locked = base;
    locked.objects[1].modifyBase([](ObjectBase& b) { b.locked = true; });
    // Built from the locked block, so the recovery matches the design and the lock is the only
    // reason left to refuse.
    auto lockedRecovery = threePieces(locked.objects[1]);
    auto editor = test::editor(locked);
    EXPECT_EQ(acceptRecovery(*editor, lockedRecovery), applySentence);

    auto changed = base;
    // Same id, different stitches: the block must still equal the one that was analysed.
    changed.objects[1] = imported(2, 0, 13);
    editor = test::editor(changed);
    EXPECT_EQ(acceptRecovery(*editor, recovery), applySentence);
    EXPECT_EQ(editor->design(), changed);

    auto empty = recovery;
    // Accepting a recovery without pieces would remove the block and put nothing in its place.
    empty.pieces.clear();
    editor = test::editor(base);
    EXPECT_EQ(acceptRecovery(*editor, empty), applySentence);

    auto readOnly = readOnlyEditor(base);
    EXPECT_EQ(acceptRecovery(*readOnly, recovery), applySentence);

    // A piece moved after the recovery: restore refuses, undo still works.
    editor = test::editor(base);
    ASSERT_EQ(acceptRecovery(*editor, recovery), std::nullopt);
    editor->setSelectedObjectID(id(72));
    // Moves the fill, one of the three pieces, so the design no longer matches what the recovery
    // put there.
    ASSERT_TRUE(editor->nudgeSelection(1, 0));
    const Design nudged = editor->design();
    EXPECT_EQ(restoreRecovery(*editor, recovery), restoreSentence);
    EXPECT_EQ(editor->design(), nudged);
    // The first undo takes back the nudge and the second the recovery.
    editor->undo();
    editor->undo();
    EXPECT_EQ(editor->design(), base);
}

} // namespace
} // namespace qm
