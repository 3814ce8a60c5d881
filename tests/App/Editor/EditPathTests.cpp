/*
 * Follows commands through the editor model: perform, undo and redo, and what each does to the
 * design, the undo stack, the recovery revision, the scene, the preview and the last error. An
 * accepted edit changes the design and adds a step, a refused one sets the error and leaves the
 * design and revision alone, and one that changes nothing leaves even an earlier error in place.
 * Most tests use an editor from the shared helpers; the last builds its own to regenerate on a
 * pool.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "App/Editor/DesignEditorModel.h"
#include "Engine/Editing/CoverSpacing.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Render/Scene/StitchScene.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

TEST(EditPath, ACommandThatChangesNothingLeavesNoTrace)
{
    auto editor = test::editor(design({run(1)}));
    editor->setError("Earlier failure.");
    const auto revision = editor->recoveryRevision();
    // Renames the design to the name it already has, which is a valid command with no effect.
    editor->perform(DesignCommand::Rename{editor->design().name}, "Rename");
    EXPECT_TRUE(editor->undoStack().steps.empty());
    EXPECT_EQ(editor->recoveryRevision(), revision);
    EXPECT_EQ(editor->lastError(), "Earlier failure.");
}

TEST(EditPath, TwoEditsAdvanceTheRevisionByFourAndEachIsAStep)
{
    auto editor = test::editor(design({run(1), run(2, 30)}));
    // Attached once the editor exists and before the first edit, so the first five fields recorded
    // belong to the Delete.
    FieldSpy spy(*editor);
    editor->perform(DesignCommand::Remove{id(2)}, "Delete");
    editor->perform(DesignCommand::Rename{"Renamed"}, "Rename");
    // Each edit raises the counter twice, once with the undo stack and once with the design, so
    // two edits bring it to 4.
    EXPECT_EQ(editor->recoveryRevision(), 4u);
    ASSERT_EQ(editor->undoStack().steps.size(), 2u);
    EXPECT_EQ(editor->undoLabel(), "Rename");
    // Observers hear the undo, revision and design, revision, then the scene and error of a
    // regenerating edit.
    const std::vector<EditorField> first(spy.fields().begin(), spy.fields().begin() + 5);
    EXPECT_EQ(first, (std::vector<EditorField>{EditorField::undo, EditorField::recoveryRevision, EditorField::design,
                                               EditorField::recoveryRevision, EditorField::scene}));
}

TEST(EditPath, RefusalsAndFailures)
{
    struct Case {
        const char* name;
        bool readOnly;
        DesignCommand command;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"read-only document", true, DesignCommand::Rename{"X"},
         std::string(DesignEditorModel::readOnlyMessage)},
        {"unknown object", false, DesignCommand::Remove{id(77)}, "unknownObject(" + id(77).string() + ")"},
        {"index out of range", false, DesignCommand::Insert{run(5), 9}, "indexOutOfRange(9)"},
    };
    for (const auto& c : cases) {
        auto editor = c.readOnly ? readOnlyEditor(design({run(1)})) : test::editor(design({run(1)}));
        // Plants a pending suggestion so the last check can show that a refused command still
        // clears the list.
        DesignEditorModelAccess::setPendingUnderlaySuggestions(*editor, {UnderlaySuggestion{}});
        const Design before = editor->design();
        const auto revision = editor->recoveryRevision();
        editor->perform(c.command, "Edit");
        EXPECT_EQ(editor->lastError(), c.message) << c.name;
        EXPECT_EQ(editor->design(), before) << c.name;
        EXPECT_EQ(editor->recoveryRevision(), revision) << c.name;
        EXPECT_TRUE(editor->pendingUnderlaySuggestions().empty()) << c.name;
    }
}

TEST(EditPath, UndoAndRedoWalkTheHistory)
{
    auto editor = test::editor(design({run(1), run(2, 30)}));
    const Design original = editor->design();
    editor->perform(DesignCommand::Remove{id(2)}, "Delete");
    const Design edited = editor->design();
    const auto editedScene = editor->scene()->id();

    // Sets up a preview and an error after the edit, so that undo has both to clear.
    editor->previewObjectChange(run(1, 5));
    ASSERT_TRUE(editor->previewObject());
    editor->setError("Stale.");
    editor->undo();
    EXPECT_EQ(editor->design(), original);
    EXPECT_FALSE(editor->previewObject());
    // Bringing the removed object back needs a new scene, so its id must differ from the one shown
    // after the edit.
    EXPECT_NE(editor->scene()->id(), editedScene);
    EXPECT_FALSE(editor->lastError());
    EXPECT_EQ(editor->redoLabel(), "Delete");

    editor->redo();
    EXPECT_EQ(editor->design(), edited);
    editor->undo();
    // An edit made after an undo discards what could be redone: the Delete is gone and the Rename
    // is the one step left.
    editor->perform(DesignCommand::Rename{"Other"}, "Rename");
    EXPECT_FALSE(editor->undoStack().canRedo());
    EXPECT_EQ(editor->undoStack().steps.size(), 1u);
}

TEST(EditPath, UndoWithNothingToUndoSaysSo)
{
    auto editor = test::editor(design({run(1)}));
    const auto revision = editor->recoveryRevision();
    editor->undo();
    EXPECT_EQ(editor->lastError(), "nothingToUndo");
    editor->redo();
    EXPECT_EQ(editor->lastError(), "nothingToRedo");
    EXPECT_EQ(editor->recoveryRevision(), revision);

    auto readOnly = readOnlyEditor(design({run(1)}));
    // Undo on a read-only editor does nothing and stays silent, whereas perform reports the
    // read-only message.
    readOnly->undo();
    EXPECT_FALSE(readOnly->lastError());
}

TEST(EditPath, ArtworkOnlyChangesKeepTheSceneAndPreviews)
{
    auto editor = test::editor(design({run(1)}));
    editor->perform(DesignCommand::SetArtwork{{ArtworkLayer(id(40), "assets/artwork/a.raster", "A", 50, 50)}},
                    "Import Artwork");
    ASSERT_EQ(editor->design().artwork.size(), 1u);
    // The preview is made after the artwork edit, so the undo below takes back the artwork while
    // the preview stands. In the history test, undoing an object edit drops the preview.
    ASSERT_TRUE(editor->previewObjectChange(run(1, 3)));
    const auto sceneID = editor->scene()->id();
    // Attached after the preview, so that preview's own scene change is not counted.
    FieldSpy spy(*editor);
    editor->undo();
    EXPECT_TRUE(editor->design().artwork.empty());
    EXPECT_EQ(spy.count(EditorField::scene), 0);
    EXPECT_EQ(editor->scene()->id(), sceneID);
    EXPECT_TRUE(editor->previewObject());
}

TEST(EditPath, AnEditThatCannotBeStitchedIsCommittedWithAnEmptyScene)
{
    auto editor = test::editor(design({run(1)}));
    DesignObject broken = brokenRun(2);
    // Confirms that the object really cannot be stitched; otherwise the empty scene below would
    // prove nothing about failed generation.
    ASSERT_ANY_THROW(generateStitches(broken, GenerationContext::defaultContext()));
    editor->perform(DesignCommand::Insert{broken, 1}, "Add");
    EXPECT_EQ(editor->design().objects.size(), 2u);
    EXPECT_FALSE(editor->lastError());
    // The whole scene is empty, not just the broken object's part, although run 1 is still in the
    // design.
    EXPECT_TRUE(editor->scene()->segments().empty());
    EXPECT_EQ(editor->scene()->blocks().size(), 0u);
}

TEST(EditPath, RegenerationInTheBackgroundDeliversTheLatestSceneOnly)
{
    registerLetteringGeneration();
    EditorEnvironment env = environment();
    // Hands generation to a pool, so perform can return before the new scene is ready.
    env.executor = poolExecutor();
    DesignEditorModel editor(design({run(1), run(2, 30)}), "Untitled", env);
    // The three edits follow each other without waiting. The design goes from object 1 alone,
    // through the rename, to objects 1 and 3, so a late scene from an earlier edit would show one
    // object range instead of two.
    editor.perform(DesignCommand::Remove{id(2)}, "Delete");
    editor.perform(DesignCommand::Rename{"A"}, "Rename");
    editor.perform(DesignCommand::Insert{run(3, 60), 1}, "Add");
    // Waits for the background generation however busy the machine is (events processed meanwhile).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.isRegenerating(); }, 60000));
    // Must be an ASSERT, because the next line reads the second range.
    ASSERT_EQ(editor.scene()->objectRanges().size(), 2u);
    EXPECT_EQ(editor.scene()->objectRanges()[1].objectID, id(3));
}

} // namespace
} // namespace qm
