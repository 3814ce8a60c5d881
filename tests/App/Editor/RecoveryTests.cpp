#include <gtest/gtest.h>

#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// A block explained by pieces chosen here: a run (keeping the block's id, as recovery does), the
// block's own stitches kept, a fill.
StitchRecovery::BlockRecovery threePieces(const DesignObject& block)
{
    const auto& original = *block.as<ImportedStitchObject>();
    ImportedStitchObject kept = original;
    kept.base.id = id(71);
    StitchRecovery::BlockRecovery recovery{original, {}};
    recovery.pieces.push_back(StitchRecovery::BlockRecovery::Piece::recovered({original, run(2), "run", 0.9}));
    recovery.pieces.push_back(StitchRecovery::BlockRecovery::Piece::unchanged(kept));
    recovery.pieces.push_back(StitchRecovery::BlockRecovery::Piece::recovered({original, fill(72), "fill", 0.8}));
    return recovery;
}

TEST(StitchRecoveryApply, PiecesSewWhereTheBlockSewedAndRestoreGivesItBack)
{
    auto editor = test::editor(design({satin(1), imported(2), satin(3, 30)}));
    const Design before = editor->design();
    const auto recovery = threePieces(before.objects[1]);

    ASSERT_TRUE(editor->applyStitchRecovery(recovery)) << editor->lastError().value_or("");
    std::vector<Uuid> order;
    for (const auto& object : editor->design().objects)
        order.push_back(object.id());
    EXPECT_EQ(order, (std::vector<Uuid>{id(1), id(2), id(71), id(72), id(3)}));
    EXPECT_EQ(editor->selectedObjectIDs(), (std::set<Uuid>{id(2), id(71), id(72)}));
    EXPECT_FALSE(editor->selectedObjectID());
    EXPECT_EQ(editor->undoLabel(), "Recover Stitch Objects");

    // The same block a second time: it is no longer in the design.
    EXPECT_FALSE(editor->applyStitchRecovery(recovery));
    EXPECT_EQ(editor->lastError(), "This block changed since review. Reopen recovery to analyze it again.");

    ASSERT_TRUE(editor->restoreOriginalStitches(recovery));
    EXPECT_EQ(editor->design(), before);
    EXPECT_EQ(editor->selectedObjectID(), id(2));
    EXPECT_EQ(editor->undoLabel(), "Restore Original Stitches");
}

TEST(StitchRecoveryApply, ARealRecoveryOfOneBlockIsOneObject)
{
    auto editor = test::editor(design({imported(2, 0, 40)}));
    const auto recovery = StitchRecovery::recover(*editor->design().objects[0].as<ImportedStitchObject>());
    ASSERT_TRUE(recovery);
    ASSERT_TRUE(editor->applyStitchRecovery(*recovery)) << editor->lastError().value_or("");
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
    auto lockedRecovery = threePieces(locked.objects[1]);
    auto editor = test::editor(locked);
    EXPECT_FALSE(editor->applyStitchRecovery(lockedRecovery));
    EXPECT_EQ(editor->lastError(), applySentence);

    auto changed = base;
    changed.objects[1] = imported(2, 0, 13);
    editor = test::editor(changed);
    EXPECT_FALSE(editor->applyStitchRecovery(recovery));
    EXPECT_EQ(editor->lastError(), applySentence);
    EXPECT_EQ(editor->design(), changed);

    auto empty = recovery;
    empty.pieces.clear();
    editor = test::editor(base);
    EXPECT_FALSE(editor->applyStitchRecovery(empty));
    EXPECT_EQ(editor->lastError(), applySentence);

    auto readOnly = readOnlyEditor(base);
    EXPECT_FALSE(readOnly->applyStitchRecovery(recovery));
    EXPECT_EQ(readOnly->lastError(), applySentence);

    // A piece moved after the recovery: restore refuses, undo still works.
    editor = test::editor(base);
    ASSERT_TRUE(editor->applyStitchRecovery(recovery));
    editor->setSelectedObjectID(id(72));
    ASSERT_TRUE(editor->nudgeSelection(1, 0));
    const Design nudged = editor->design();
    EXPECT_FALSE(editor->restoreOriginalStitches(recovery));
    EXPECT_EQ(editor->lastError(), restoreSentence);
    EXPECT_EQ(editor->design(), nudged);
    editor->undo();
    editor->undo();
    EXPECT_EQ(editor->design(), base);
}

} // namespace
} // namespace qm
