/*
 * Checks that gestures can show an edited object or selection without touching the committed
 * design, and that a later commit turns the latest preview into at most one undo step. A preview
 * changes only the displayed design and the scene; cancelling or a refused commit drops it. Most
 * tests generate scenes synchronously, so a bad edit fails in the preview call itself. The
 * background tests let the answer arrive through the event loop, and the pacing test drives time
 * by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QTemporaryDir>
#include <QTest>

#include "App/Editor/FootprintOperations.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/LetteringCanvasOperations.h"
#include "Engine/Editing/CoverSpacing.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Editing/SelectionHandles.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Geometry/AffineTransformMM.h"
#include "Render/Scene/StitchScene.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// Takes the object by value, so the caller's object stays unlocked and the changed copy is
// returned.
DesignObject locked(DesignObject object)
{
    object.modifyBase([](ObjectBase& b) { b.locked = true; });
    return object;
}

// Two previews followed by a commit must leave one step that goes from the original to the second
// preview; the position in between never reaches the history.
TEST(Previews, AnObjectPreviewShowsLiveAndCommitsAsOneStep)
{
    auto editor = test::editor(design({run(1), run(2, 0, 10)}));
    const Design committed = editor->design();
    const auto sceneBefore = editor->scene()->id();
    ASSERT_TRUE(editor->previewObjectChange(run(1, 3)));
    ASSERT_TRUE(editor->previewObjectChange(run(1, 6)));
    EXPECT_EQ(editor->design(), committed);
    // The recovery revision stays at 0, so an unfinished gesture does not count as a change to be
    // recovered.
    EXPECT_EQ(editor->recoveryRevision(), 0u);
    EXPECT_NE(editor->scene()->id(), sceneBefore);
    // The original is the committed object, not the first preview, however many previews came
    // between.
    EXPECT_EQ(*editor->previewOriginal(), run(1));
    EXPECT_EQ(editor->displayedDesign().objects[0], run(1, 6));

    editor->commitObjectPreview("Move");
    EXPECT_FALSE(editor->previewObject());
    EXPECT_EQ(editor->design().objects[0], run(1, 6));
    EXPECT_EQ(editor->undoStack().steps.size(), 1u);
    EXPECT_EQ(editor->undoLabel(), "Move");
    editor->undo();
    EXPECT_EQ(editor->design(), committed);
}

// Each refusal returns false and leaves no preview, no error and the same scene, so a gesture on
// an object that cannot be edited passes without a message.
TEST(Previews, RefusedPreviewsDiscardSilently)
{
    struct Case {
        const char* name;
        bool readOnly;
        std::vector<DesignObject> objects;
        DesignObject edited;
    };
    // The third row edits run 2 while run 1 is the selected object, since a preview applies only
    // to the selection. The last design has no objects, so nothing can be selected.
    const std::vector<Case> cases = {
        {"read-only", true, {run(1)}, run(1, 4)},
        {"locked", false, {locked(run(1))}, run(1, 4)},
        {"other object", false, {run(1), run(2, 0, 10)}, run(2, 4)},
        {"nothing selected", false, {}, run(1, 4)},
    };
    for (const auto& c : cases) {
        auto editor = c.readOnly ? readOnlyEditor(design(c.objects)) : test::editor(design(c.objects));
        const auto sceneID = editor->scene()->id();
        EXPECT_FALSE(editor->previewObjectChange(c.edited)) << c.name;
        EXPECT_FALSE(editor->previewObject()) << c.name;
        EXPECT_FALSE(editor->lastError()) << c.name;
        EXPECT_EQ(editor->scene()->id(), sceneID) << c.name;
    }
}

// A commit checks again whether the preview still fits. A changed selection or an edit equal to
// the committed object ends the preview without a step.
TEST(Previews, CommitsThatNoLongerApplyAreDropped)
{
    // The selection moved to another object.
    auto moved = test::editor(design({run(1), run(2, 0, 10)}));
    ASSERT_TRUE(moved->previewObjectChange(run(1, 4)));
    moved->selectObjects({id(2)});
    moved->commitObjectPreview("Move");
    EXPECT_TRUE(moved->undoStack().steps.empty());
    EXPECT_FALSE(moved->previewObject());

    // The previewed object equals the committed one.
    auto same = test::editor(design({run(1)}));
    ASSERT_TRUE(same->previewObjectChange(run(1)));
    same->commitObjectPreview("Move");
    EXPECT_TRUE(same->undoStack().steps.empty());
}

// With synchronous generation the broken edit is found inside the call: it returns false, sets the
// error and leaves the preview at the last edit that could be sewn.
TEST(Previews, AFailingPreviewKeepsThePreviousOne)
{
    auto editor = test::editor(design({run(1)}));
    ASSERT_TRUE(editor->previewObjectChange(run(1, 2)));
    DesignObject broken = brokenRun(1);
    EXPECT_FALSE(editor->previewObjectChange(broken));
    ASSERT_TRUE(editor->lastError());
    EXPECT_EQ(*editor->previewObject(), run(1, 2));
}

// An editor whose scenes are generated on the thread pool, each answer arriving through the
// event loop.
std::unique_ptr<DesignEditorModel> backgroundEditor(Design value)
{
    // Registered before the editor exists, because its scenes are generated through what is
    // registered here.
    registerLetteringGeneration();
    EditorEnvironment env = environment();
    env.executor = poolExecutor();
    return std::make_unique<DesignEditorModel>(std::move(value), "Untitled", env);
}

// Waits for the background generation however busy the machine is (events processed meanwhile).
bool sceneSettles(const DesignEditorModel& editor)
{
    // Returns false if the generation has not finished within 60,000 ms, so a hang becomes a
    // failed assertion. The wait ends as soon as the condition holds.
    return QTest::qWaitFor([&] { return !editor.isRegenerating(); }, 60000);
}

TEST(Previews, WhetherAPreviewCanBeSewnComesBackFromTheBackground)
{
    // The expected sentence is obtained by generating the broken run directly and describing the
    // exception, so the test follows the wording of the engine instead of repeating it.
    const DesignObject broken = brokenRun(1);
    std::string sentence;
    try {
        generateStitches(broken, GenerationContext::defaultContext());
    } catch (const std::exception& error) {
        sentence = editor::describe(error);
    }
    ASSERT_FALSE(sentence.empty());

    // The edit is shown at once; its failure arrives later as the error, and the preview goes
    // back to the last edit a scene proved.
    auto editor = backgroundEditor(design({run(1)}));
    ASSERT_TRUE(editor->previewObjectChange(run(1, 2)));
    // This edit has to finish generating before the broken one is shown. Only then is there a
    // proved edit, at offset 2, for the preview to go back to.
    ASSERT_TRUE(sceneSettles(*editor));
    EXPECT_TRUE(editor->previewObjectChange(broken));
    EXPECT_EQ(*editor->previewObject(), broken);
    EXPECT_FALSE(editor->lastError());
    ASSERT_TRUE(sceneSettles(*editor));
    EXPECT_EQ(editor->lastError(), sentence);
    EXPECT_EQ(*editor->previewObject(), run(1, 2));

    // A failure of an edit the gesture has moved on from reports nothing.
    auto superseded = backgroundEditor(design({run(1)}));
    superseded->previewObjectChange(broken);
    // The good edit replaces the broken one before the event loop has run, so the answer for the
    // broken one is out of date when it arrives.
    superseded->previewObjectChange(run(1, 3));
    ASSERT_TRUE(sceneSettles(*superseded));
    EXPECT_FALSE(superseded->lastError());
    EXPECT_EQ(*superseded->previewObject(), run(1, 3));

    // A commit before the answer checks the edit itself: refused with the sentence, no step.
    auto early = backgroundEditor(design({run(1)}));
    early->previewObjectChange(broken);
    early->commitObjectPreview("Move");
    EXPECT_EQ(early->lastError(), sentence);
    EXPECT_TRUE(early->undoStack().steps.empty());
    EXPECT_FALSE(early->previewObject());
    // Waiting again lets the late background answer arrive, and the checks after it show that it
    // changes neither the error nor the design.
    ASSERT_TRUE(sceneSettles(*early));
    EXPECT_EQ(early->lastError(), sentence);
    EXPECT_EQ(early->design().objects[0], run(1));

    // A sewable edit commits as one step whether or not its scene came back.
    early->previewObjectChange(run(1, 4));
    // The commit follows at once, without waiting for the scene. It has to settle by itself that
    // the edit can be sewn, and clear the earlier error.
    early->commitObjectPreview("Move");
    EXPECT_FALSE(early->lastError());
    EXPECT_EQ(early->design().objects[0], run(1, 4));
    EXPECT_EQ(early->undoStack().steps.size(), 1u);
    ASSERT_TRUE(sceneSettles(*early));
}

// Positions are absolute and every preview starts from the committed object, so the second move
// gives x 25 with no trace of the earlier 30, and the other end stays at 0.
TEST(Previews, NodeMovesPreviewTheSelectedObjectFromItsCommittedState)
{
    auto editor = test::editor(design({run(1), run(2, 0, 10)}));
    const GeometryNode::ID node{id(1), GeometryNode::Path::of(GeometryNode::Path::Kind::path), 1};
    ASSERT_TRUE(editor->previewNodeMove(node, FPoint{30, 5}));
    ASSERT_TRUE(editor->previewNodeMove(node, FPoint{25, 5}));
    const auto* moved = editor->previewObject()->as<RunObject>();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->path.points[1].x, 25);
    EXPECT_EQ(moved->path.points[0].x, 0);

    // A node of another object is refused and discards the preview.
    EXPECT_FALSE(editor->previewNodeMove({id(2), node.path, 0}, FPoint{1, 1}));
    EXPECT_FALSE(editor->previewObject());

    // A node the object does not have sets the engine's message.
    EXPECT_FALSE(editor->previewNodeMove({id(1), node.path, 9}, FPoint{1, 1}));
    EXPECT_EQ(editor->lastError(), "invalidNode");
}

// A drag's values are totals since the drag began. Moves of 5 and then 10 place the objects at 10,
// not 15, because each preview starts from the committed design. Run 3 is not selected and stays
// where it is.
TEST(Previews, SelectionDragsPreviewAndCommitTheChangedObjects)
{
    auto editor = test::editor(design({run(1), run(2, 0, 10), run(3, 0, 20)}));
    editor->selectObjects({id(1), id(2)});
    ASSERT_TRUE(editor->previewSelectionTransform(SelectionDrag{SelectionDrag::Move{5, 0}}));
    ASSERT_TRUE(editor->previewSelectionTransform(SelectionDrag{SelectionDrag::Move{10, 0}}));
    EXPECT_TRUE(editor->selectionDragPreview());
    EXPECT_EQ(editor->displayedDesign().objects[1], run(2, 10, 10));
    EXPECT_EQ(editor->design().objects[1], run(2, 0, 10));
    editor->commitSelectionTransform("Move");
    EXPECT_FALSE(editor->selectionDragPreview());
    EXPECT_EQ(editor->design().objects[0], run(1, 10));
    EXPECT_EQ(editor->design().objects[1], run(2, 10, 10));
    EXPECT_EQ(editor->design().objects[2], run(3, 0, 20));
    EXPECT_EQ(editor->undoStack().steps.size(), 1u);
}

// A drag of a large imported block, moved or turned: the step holds the transform, not copies
// of the block's records. A move or a quarter turn maps the records back exactly, so the saved
// history stays small; a turn that rounds records keeps one copy of the block for its undo.
TEST(Previews, DragsOfALargeBlockAreStoredAsTheirTransform)
{
    // Tells whether the transform can be reversed exactly, which decides the form of the undo and
    // the sizes expected below.
    struct Case {
        SelectionDrag drag;
        bool small;
    };
    const std::vector<Case> cases{{SelectionDrag{SelectionDrag::Move{1, 0}}, true},
                                  {SelectionDrag{SelectionDrag::Rotate{90, FPoint{50, 0}}}, true},
                                  {SelectionDrag{SelectionDrag::Rotate{33, FPoint{50, 0}}}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.small ? "exact" : "rounded");
        // The block has 50,000 records, so any copy of them would show clearly in the step and in
        // the saved history.
        const Design before = design({run(1), imported(2, 0, 50'000), run(3, 0, 20)});
        auto editor = test::editor(before);
        editor->selectObjects({id(1), id(2)});
        ASSERT_TRUE(editor->previewSelectionTransform(c.drag));
        editor->commitSelectionTransform("Move");
        const Design after = editor->design();
        ASSERT_NE(after, before);
        ASSERT_EQ(editor->undoStack().steps.size(), 1u);
        const auto& step = editor->undoStack().steps.back();
        const auto* batch = std::get_if<DesignCommand::Batch>(&step.command.value);
        ASSERT_TRUE(batch);
        // Only the run and the block are selected, so the batch has two commands in design order
        // and the block's undo is at index 1.
        ASSERT_EQ(batch->commands.size(), 2u);
        for (const auto& command : batch->commands)
            EXPECT_TRUE(std::holds_alternative<DesignCommand::TransformObject>(command.value));
        const auto* inverses = std::get_if<DesignCommand::Inverse::Batch>(&step.inverse.value);
        ASSERT_TRUE(inverses);
        ASSERT_EQ(inverses->inverses.size(), 2u);
        // The block's undo: its records mapped back, or one copy of them when they round.
        const auto& blockUndo = inverses->inverses[1].value;
        if (c.small) {
            EXPECT_TRUE(std::holds_alternative<DesignCommand::Inverse::RestoreTransformed>(blockUndo));
            // Less than 10,000 bytes for 50,000 records leaves under one byte per record, so the
            // step cannot contain the block.
            EXPECT_LT(step.estimatedBytes, 10'000);
        } else {
            EXPECT_TRUE(std::holds_alternative<DesignCommand::Inverse::RestoreObject>(blockUndo));
        }

        // Both directions must match exactly, also in the rounded case, where applying the reverse
        // turn would not bring back the original records.
        editor->undo();
        EXPECT_EQ(editor->design(), before);
        editor->redo();
        EXPECT_EQ(editor->design(), after);

        // The history is saved with the document. Undoing in a newly opened editor shows that the
        // stored form alone is enough to restore the design, without anything from the first
        // editor's memory.
        QTemporaryDir dir;
        const std::filesystem::path saved = dir.filePath("dragged.qmdesign").toStdString();
        editor->save(saved);
        const auto document = DesignEditorModel::loadDocument(saved);
        ASSERT_TRUE(document.history);
        if (c.small) {
            EXPECT_LT(document.history->size(), 20'000u);
        }
        DesignEditorModel reopened(document, saved, std::nullopt, environment());
        EXPECT_EQ(reopened.design(), after);
        reopened.undo();
        EXPECT_EQ(reopened.design(), before);
    }
}

// A scale resamples imported blocks, which no transform represents; the authored objects it
// carries along are still stored as the transform.
TEST(Previews, AScaleDragStoresAuthoredObjectsAsTheTransformAndResampledBlocksWhole)
{
    // The batch follows the design order, so command 0 belongs to the authored run and command 1
    // to the imported block. Undo and redo have to work across the mix of both forms.
    const Design before = design({run(1, 0, 10), imported(2, 0, 40)});
    auto editor = test::editor(before);
    editor->selectObjects({id(1), id(2)});
    ASSERT_TRUE(editor->previewSelectionTransform(SelectionDrag{SelectionDrag::Scale{1.5, 1.5, FPoint{0, 0}}}));
    editor->commitSelectionTransform("Resize");
    const Design after = editor->design();
    ASSERT_EQ(editor->undoStack().steps.size(), 1u);
    const auto* batch = std::get_if<DesignCommand::Batch>(&editor->undoStack().steps.back().command.value);
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->commands.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<DesignCommand::TransformObject>(batch->commands[0].value));
    EXPECT_TRUE(std::holds_alternative<DesignCommand::ReplaceObject>(batch->commands[1].value));
    editor->undo();
    EXPECT_EQ(editor->design(), before);
    editor->redo();
    EXPECT_EQ(editor->design(), after);
}

// A move by zero is accepted as a preview but its commit adds no step. Suggestions still pending
// from an earlier edit must survive, because nothing was edited.
TEST(Previews, ADragThatMovedNothingCommitsNothing)
{
    auto editor = test::editor(design({run(1)}));
    DesignEditorModelAccess::setPendingUnderlaySuggestions(*editor, {UnderlaySuggestion{}});
    ASSERT_TRUE(editor->previewSelectionTransform(SelectionDrag{SelectionDrag::Move{0, 0}}));
    const auto sceneID = editor->scene()->id();
    editor->commitSelectionTransform("Move");
    EXPECT_TRUE(editor->undoStack().steps.empty());
    // The scene is built anew even without a step, because the one on display belonged to the drag
    // that has just ended.
    EXPECT_NE(editor->scene()->id(), sceneID);
    EXPECT_EQ(editor->pendingUnderlaySuggestions().size(), 1u);

    // A real move that is cancelled leaves the design as it was, as if the drag had never started.
    editor->previewSelectionTransform(SelectionDrag{SelectionDrag::Move{3, 0}});
    editor->cancelSelectionTransform();
    EXPECT_FALSE(editor->selectionDragPreview());
    EXPECT_EQ(editor->design().objects[0], run(1));
}

// The bounds span x -2 to 2, and the right handle is pulled from x 2 to 18, a large stretch that
// makes the preview produce a report.
TEST(Previews, AScalingDragReportsAndLeavesItsSuggestionsUntilTheNextEdit)
{
    auto editor = test::editor(design({satin(1)}));
    const FBounds bounds{-2, -10, 2, 10};
    const auto drag = SelectionDrag::scale(SelectionHandle::right, bounds, FPoint{2, 0}, FPoint{18, 0}, true, false);
    ASSERT_TRUE(drag);
    ASSERT_TRUE(editor->previewSelectionTransform(*drag));
    ASSERT_TRUE(editor->selectionDragReport());
    // Copied before the commit, because the report belongs to the drag and the commit ends the
    // drag.
    const auto expected = editor->selectionDragReport()->underlaySuggestions;
    editor->commitSelectionTransform("Resize");
    EXPECT_EQ(editor->undoStack().steps.size(), 1u);
    EXPECT_EQ(editor->pendingUnderlaySuggestions(), expected);
    // A rename has nothing to do with the satin, yet it clears the suggestions: any next edit ends
    // their life, not only one to the same object.
    editor->perform(DesignCommand::Rename{"Next"}, "Rename");
    EXPECT_TRUE(editor->pendingUnderlaySuggestions().empty());
}

// A nudge needs a finite offset other than zero and a selection; otherwise it returns false and
// records nothing. Only the selected first run moves here.
TEST(Previews, NudgesAndTransforms)
{
    auto editor = test::editor(design({run(1), run(2, 0, 10)}));
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(editor->nudgeSelection(0, 0));
    EXPECT_FALSE(editor->nudgeSelection(inf, 1));
    EXPECT_TRUE(editor->undoStack().steps.empty());

    EXPECT_TRUE(editor->nudgeSelection(1, 2));
    EXPECT_EQ(editor->undoLabel(), "Nudge");
    const auto* moved = editor->design().objects[0].as<RunObject>();
    EXPECT_EQ(moved->path.points[0].x, 1);
    EXPECT_EQ(moved->path.points[0].y, 2);

    // An identity transform counts as success, but the step count stays at 1 from the nudge before
    // it.
    EXPECT_TRUE(editor->transformObjects({id(1), id(2)}, AffineTransformMM{}, "Identity"));
    EXPECT_EQ(editor->undoStack().steps.size(), 1u);

    editor->selectObjects({});
    EXPECT_FALSE(editor->nudgeSelection(1, 1));

    auto lockedEditor = test::editor(design({locked(run(1))}));
    // The matrix is the identity with a shift of 3 in x, so it would move an unlocked run. Unlike
    // a preview of a locked object, this refusal sets an error.
    EXPECT_FALSE(lockedEditor->transformObjects({id(1)}, AffineTransformMM{1, 0, 0, 1, 3, 0}, "Move"));
    EXPECT_TRUE(lockedEditor->lastError());
}

// Both calls name node 0, and the flag chooses between inserting and deleting. The run goes from
// two points to three and back to two, each time as a step of its own.
TEST(Previews, NodeInsertionDeletionAndShaping)
{
    auto editor = test::editor(design({run(1)}));
    const GeometryNode::ID first{id(1), GeometryNode::Path::of(GeometryNode::Path::Kind::path), 0};
    editor->insertOrDeleteNode(first, true);
    EXPECT_EQ(editor->undoLabel(), "Insert Node");
    EXPECT_EQ(editor->design().objects[0].as<RunObject>()->path.points.size(), 3u);
    editor->insertOrDeleteNode(first, false);
    EXPECT_EQ(editor->undoLabel(), "Delete Node");
    EXPECT_EQ(editor->design().objects[0].as<RunObject>()->path.points.size(), 2u);

    // A run of two points cannot lose one: the engine's message, nothing changed.
    const Design before = editor->design();
    editor->insertOrDeleteNode(first, false);
    EXPECT_TRUE(editor->lastError());
    EXPECT_EQ(editor->design(), before);
}

// An object passed to these previews must match one in the design. The footprint has id 9, which
// the design does not contain; the lettering has id 1, but the object stored there is a run.
TEST(Previews, FootprintAndLetteringPreviewsCheckTheirObject)
{
    auto editor = test::editor(design({run(1)}));
    FootprintObject footprint;
    footprint.base = base(9, "Footprint");
    EXPECT_FALSE(footprintOperations::previewOffset(*editor, footprint, 3));
    LetteringObject lettering;
    lettering.base = base(1, "Run 1");
    EXPECT_FALSE(letteringCanvasOperations::previewBaselineDrag(*editor, LetteringBaselineEditing::Handle::origin,
                                                               lettering, {0, 0}, {1, 1}));
    EXPECT_FALSE(editor->previewObject());
}

TEST(Previews, PreviewRegenerationIsPacedToOnePerInterval)
{
    registerLetteringGeneration();
    // Time stands still until the test advances this clock, so the number of scenes does not
    // depend on how fast the machine is.
    auto clock = std::make_shared<ManualClock>();
    EditorEnvironment env = environment(clock);
    env.previewInterval = std::chrono::milliseconds(16);
    DesignEditorModel editor(design({run(1)}), "Untitled", env);
    FieldSpy spy(editor);
    // Offset 1 is generated at once. Offsets 2 to 5 fall into the same 16 ms interval, so each
    // replaces the one waiting and only 5 is left when the clock moves.
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(editor.previewObjectChange(run(1, i)));
    // The first move regenerates at once; the later ones wait for the next frame, and only
    // the newest of them is generated.
    EXPECT_EQ(spy.count(EditorField::scene), 1);
    EXPECT_TRUE(editor.isRegenerating());
    clock->advance(std::chrono::milliseconds(16));
    EXPECT_EQ(spy.count(EditorField::scene), 2);
    EXPECT_FALSE(editor.isRegenerating());
    const auto& segments = editor.scene()->segments();
    ASSERT_FALSE(segments.empty());
    // The unshifted run ends at x 20, so 25 shows that the scene was made from the last edit, with
    // offset 5, and not from one of those skipped.
    EXPECT_FLOAT_EQ(segments.back().b.x, 25.0f);

    // A commit supersedes a waiting preview.
    editor.previewObjectChange(run(1, 7));
    // The commit has to cancel the waiting preview as well. If it did not, the editor would still
    // report that it is regenerating, and advancing the clock could bring back an outdated scene.
    editor.commitObjectPreview("Move");
    EXPECT_FALSE(editor.isRegenerating());
    clock->advance(std::chrono::milliseconds(50));
    EXPECT_EQ(editor.design().objects[0], run(1, 7));
}

} // namespace
} // namespace qm
