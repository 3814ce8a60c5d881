/*
 * Runs the curve sheets' models against a real editor, without any widgets. A properties or join
 * model remembers the state it was opened on; its setters change the model's own draft or choices,
 * and apply(), breakHere() or join() then changes the design in one undo step. If the design or
 * the selection has moved on in the meantime, the call is refused with a sentence and the design
 * is left alone. Several tests therefore change the editor between building a model and using it,
 * and call undo() to return to the starting design.
 */
#include <gtest/gtest.h>

#include "App/Sheets/Editing/CurveJoinModel.h"
#include "App/Sheets/Editing/CurveRunPropertiesModel.h"
#include "Engine/Editing/CurveEditing.h"
#include "Engine/Editing/DesignCommand.h"
#include "tests/App/Editor/CurveTestSupport.h"

namespace qm {
namespace {

using namespace test;

// Selects an object at once, because breakHere() refuses a curve that is not selected and
// CurveJoinModel offers neighbours of the selected one. The model has to be built after this.
std::unique_ptr<DesignEditorModel> curveEditor(std::vector<DesignObject> objects, std::uint64_t selected = 1)
{
    auto editor = test::editor(design(std::move(objects)));
    editor->setSelectedObjectID(id(selected));
    return editor;
}

TEST(NodeDisplayName, LabelsByPathAndIndex)
{
    using Kind = GeometryNode::Path::Kind;
    // On a curve path the index 0 to 3 picks one of four fixed names. Elsewhere the label is the
    // path's kind and the index plus one, so index 2 reads "node 3", while the number in brackets
    // stays zero-based as in hole(0).
    const std::vector<std::pair<GeometryNode::ID, std::string>> cases = {
        {{id(1), GeometryNode::Path::of(Kind::entry), 0}, "Sewing entry point"},
        {{id(1), GeometryNode::Path::of(Kind::exit), 0}, "Sewing exit point"},
        {{id(1), GeometryNode::Path::curve(id(2)), 0}, "Start anchor"},
        {{id(1), GeometryNode::Path::curve(id(2)), 1}, "First control"},
        {{id(1), GeometryNode::Path::curve(id(2)), 2}, "Second control"},
        {{id(1), GeometryNode::Path::curve(id(2)), 3}, "End anchor"},
        {{id(1), GeometryNode::Path::numbered(Kind::hole, 0), 2}, "hole(0) node 3"},
        {{id(1), GeometryNode::Path::of(Kind::path), 0}, "path node 1"},
        {{id(1), GeometryNode::Path::numbered(Kind::splitPath, 4), 9}, "splitPath(4) node 10"},
    };
    for (const auto& [node, label] : cases)
        EXPECT_EQ(nodeDisplayName(node), label);
}

TEST(CurveRunProperties, NodeRowsAndTheirMenus)
{
    struct Case {
        std::string name;
        DesignObject object;
        std::vector<std::string> labels;
        std::vector<bool> canBreak, canDelete; // per anchor row, in order
    };
    // Each segment gives four rows, so an anchor shared by two segments is listed twice: as the
    // end of one and the start of the next. That is why the two inner entries of the two-segment
    // curve can both be broken. A single segment offers neither command, nor does the closed ring
    // of three anchors.
    const std::vector<Case> cases = {
        {"one open segment", curveRun(1, {{0, 0}, {10, 0}}),
         {"Start anchor", "First control", "Second control", "End anchor"}, {false, false}, {false, false}},
        {"two open segments", curveRun(1, {{0, 0}, {10, 0}, {20, 0}}),
         {"Start anchor", "First control", "Second control", "End anchor", "Start anchor", "First control",
          "Second control", "End anchor"},
         {false, true, true, false}, {true, true, true, true}},
        {"closed with three anchors", curveRun(1, {{0, 0}, {10, 0}, {5, 8}, {0, 0}}, true),
         {"Start anchor", "First control", "Second control", "End anchor", "Start anchor", "First control",
          "Second control", "End anchor", "Start anchor", "First control", "Second control", "End anchor"},
         {false, false, false, false, false, false}, {false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = curveEditor({c.object});
        CurveRunPropertiesModel model(editor.get(), c.object);
        const auto rows = model.rows();
        std::vector<std::string> labels;
        std::vector<bool> canBreak, canDelete;
        for (const auto& row : rows) {
            labels.push_back(row.label);
            EXPECT_EQ(row.anchor, row.node.index() == 0 || row.node.index() == 3);
            // Splitting is offered on the start anchor alone, which gives one such command per
            // segment.
            EXPECT_EQ(row.split, row.node.index() == 0);
            // Control rows are left out here, so the expected lists hold two entries per segment.
            if (row.anchor) {
                canBreak.push_back(row.canBreak);
                canDelete.push_back(row.canDelete);
            }
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(canBreak, c.canBreak);
        EXPECT_EQ(canDelete, c.canDelete);
    }
}

TEST(CurveRunProperties, DraftEditsMoveSharedAnchorsAndKeepFailures)
{
    const auto object = curveRun(1, {{0, 0}, {10, 0}, {20, 0}});
    auto editor = curveEditor({object});
    // Two segments make eight rows: 0 to 3 for the first and 4 to 7 for the second. Rows 3 and 4
    // are the same anchor at 10, 0.
    CurveRunPropertiesModel model(editor.get(), object);
    // Moving the first segment's end anchor moves the second's start with it.
    model.moveNode(model.rows()[3].node.id, FPoint{10, 5});
    EXPECT_EQ(model.rows()[4].node.point, (FPoint{10, 5}));
    EXPECT_FALSE(model.failure());
    // "Split ½" adds a segment (four rows).
    model.splitSegment(model.rows()[0].node.id);
    // Three segments of four rows each.
    EXPECT_EQ(model.rows().size(), 12u);
    // A coordinate that cannot be stored fails and keeps the draft.
    const auto before = model.draft();
    model.moveNode(model.rows()[0].node.id, FPoint{std::nan(""), 0});
    EXPECT_TRUE(model.failure());
    EXPECT_EQ(model.draft(), before);
    // The name keeps the failure line; closing turns on and back off to the same draft.
    model.setName("");
    EXPECT_TRUE(model.failure());
    // Taken after the name was emptied, so the comparison below also covers the name. Opening the
    // curve again has to take back whatever closing it added to the draft.
    const auto open = model.draft();
    model.setClosed(true);
    EXPECT_TRUE(model.closed());
    model.setClosed(false);
    EXPECT_EQ(model.draft(), open);
    EXPECT_FALSE(model.tieLengthShown());
    model.setTieOff(true);
    EXPECT_TRUE(model.tieLengthShown());
    // Nothing reached the design.
    EXPECT_EQ(editor->design().objects[0], object);
    EXPECT_FALSE(editor->undoLabel());
}

TEST(CurveRunProperties, ApplyReplacesTheRunItOpenedWithOnly)
{
    const auto object = curveRun(1, {{0, 0}, {10, 0}, {20, 0}});
    // The blocks below share this editor. Each one that changes the design ends with undo(), so
    // that the next model opens over `object` again; without that it would be stale from the start
    // and refuse for the wrong reason.
    auto editor = curveEditor({object, run(2, 0, 30)});
    {
        // No edit: closes without an undo step.
        CurveRunPropertiesModel model(editor.get(), object);
        // Applying an untouched draft counts as success, yet no undo step is recorded.
        EXPECT_TRUE(model.apply());
        EXPECT_FALSE(editor->undoLabel());
    }
    {
        CurveRunPropertiesModel model(editor.get(), object);
        model.setStitchLength(1.5);
        ASSERT_TRUE(model.apply()) << model.failure().value_or("");
        EXPECT_EQ(editor->undoLabel(), "Object Properties");
        EXPECT_EQ(editor->design().objects[0].as<RunObject>()->parameters.stitchLength, 1.5);
        editor->undo();
    }
    {
        // Changed elsewhere while open: refused, the other edit stays.
        CurveRunPropertiesModel model(editor.get(), object);
        model.setName("Mine");
        // Built from the original object, not from the model's draft, so it stands for an edit
        // made by someone else. "Mine" must not overwrite it.
        auto renamed = object;
        renamed.modifyBase([](ObjectBase& b) { b.name = "Theirs"; });
        editor->perform(DesignCommand::ReplaceObject{id(1), renamed}, "Rename");
        EXPECT_FALSE(model.apply());
        EXPECT_EQ(model.failure(), "The object changed. Reopen its properties before applying.");
        EXPECT_EQ(editor->design().objects[0].base().name, "Theirs");
        editor->undo();
    }
    {
        // Deleted elsewhere: refused likewise.
        CurveRunPropertiesModel model(editor.get(), object);
        // With the run gone there is nothing to compare the opened object with, and the same
        // sentence is used as for a changed one.
        editor->perform(DesignCommand::Remove{id(1)}, "Delete");
        EXPECT_FALSE(model.apply());
        EXPECT_EQ(model.failure(), "The object changed. Reopen its properties before applying.");
        editor->undo();
    }
    auto readOnly = readOnlyEditor(design({object}));
    CurveRunPropertiesModel model(readOnly.get(), object);
    // canApply() already says no, but apply() is called regardless and has to refuse by itself and
    // say why.
    EXPECT_FALSE(model.canApply());
    EXPECT_FALSE(model.apply());
    EXPECT_EQ(model.failure(), "Object is locked or read-only.");
    // Refused without a new sentence while an older error stands: that error is shown.
    readOnly->setError(std::string("An earlier failure."));
    EXPECT_FALSE(model.apply());
    EXPECT_EQ(model.failure(), "An earlier failure.");
}

TEST(CurveRunProperties, BreakHereMakesTwoRunsInOneStep)
{
    auto object = curveRun(1, {{0, 0}, {10, 0}, {20, 0}});
    object.modifyBase([](ObjectBase& b) { b.name = "A"; });
    auto editor = curveEditor({object, run(2, 0, 30)});
    // A copy of the whole design, so the comparisons below cover order, names and geometry at
    // once.
    const Design before = editor->design();
    {
        // Another object selected: refused.
        CurveRunPropertiesModel model(editor.get(), object);
        // The selection moves after the model was built and the curve itself is unchanged, so the
        // selection is the sole reason for this refusal.
        editor->setSelectedObjectID(id(2));
        EXPECT_FALSE(model.breakHere(model.rows()[3].node.id));
        EXPECT_EQ(model.failure(), "The curve changed or is read-only. Reopen its properties before breaking it.");
        EXPECT_EQ(editor->design(), before);
        // Selected again, since the successful break below depends on it.
        editor->setSelectedObjectID(id(1));
    }
    CurveRunPropertiesModel model(editor.get(), object);
    // Row 3 is the anchor at 10, 0 that both segments share. The part before it keeps the id, name
    // and selection of the original; the part after it becomes a new object directly behind it,
    // ahead of run 2.
    ASSERT_TRUE(model.breakHere(model.rows()[3].node.id)) << model.failure().value_or("");
    const auto& objects = editor->design().objects;
    // An ASSERT, because the lines below index three objects.
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].id(), id(1));
    EXPECT_EQ(objects[0].base().name, "A");
    EXPECT_EQ(objects[1].base().name, "A (continued)");
    EXPECT_EQ(objects[2].id(), id(2));
    EXPECT_EQ(editor->selectedObjectID(), id(1));
    EXPECT_EQ(editor->undoLabel(), "Break Curve");
    editor->undo();
    EXPECT_EQ(editor->design(), before);

    auto locked = object;
    locked.modifyBase([](ObjectBase& b) { b.locked = true; });
    // The design and the model hold the same locked curve, so the lock is what refuses the break
    // and not a stale copy. It has a sentence of its own.
    auto lockedEditor = curveEditor({locked});
    CurveRunPropertiesModel lockedModel(lockedEditor.get(), locked);
    EXPECT_FALSE(lockedModel.breakHere(lockedModel.rows()[3].node.id));
    EXPECT_EQ(lockedModel.failure(), "Unlock the curve before breaking it.");
}

TEST(CurveJoin, CandidatesAreCompatibleNeighboursEarlierFirst)
{
    // Runs from x 10 to x 20. The other curves are laid so that they touch one of its ends, which
    // leaves the property named in each case to decide.
    const auto selected = curveRun(2, {{10, 0}, {20, 0}});
    auto hidden = curveRun(1, {{0, 0}, {10, 0}});
    hidden.modifyBase([](ObjectBase& b) { b.visible = false; });
    // Copied from the hidden run, so visible has to be set back; otherwise this would test hiding
    // a second time.
    auto locked = hidden;
    locked.modifyBase([](ObjectBase& b) {
        b.visible = true;
        b.locked = true;
    });
    // Touches the selected curve and has its thread, but differs in stitch length, which is enough
    // to rule it out.
    auto slower = curveRun(3, {{20, 0}, {30, 0}});
    slower.as<RunObject>()->parameters.stitchLength = 1.0;
    struct Case {
        std::string name;
        std::vector<DesignObject> objects;
        std::uint64_t selected;
        std::vector<std::uint64_t> offered;
    };
    // The expected ids follow the order in the design. In the third case the curve before the
    // selected one is hidden and the one after it has another stitch length. In the last case the
    // selected object is a fill, so even a fitting curve next to it is not offered.
    const std::vector<Case> cases = {
        {"both neighbours", {curveRun(1, {{0, 0}, {10, 0}}), selected, curveRun(3, {{20, 0}, {30, 0}})}, 2, {1, 3}},
        {"first in order", {selected, curveRun(3, {{20, 0}, {30, 0}})}, 2, {3}},
        {"hidden and locked", {hidden, selected, slower}, 2, {}},
        {"locked before", {locked, selected}, 2, {}},
        {"other thread", {curveRun(1, {{0, 0}, {10, 0}}, false, 1), selected}, 2, {}},
        {"closed neighbour", {curveRun(1, {{0, 0}, {10, 0}, {5, 5}, {0, 0}}, true), selected}, 2, {}},
        {"run without curve", {run(1), selected}, 2, {}},
        {"a fill selected", {fill(2), curveRun(1, {{0, 0}, {10, 0}})}, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = curveEditor(c.objects, c.selected);
        CurveJoinModel model(editor.get());
        std::vector<Uuid> offered, expected;
        for (const auto& candidate : model.candidates())
            offered.push_back(candidate.id);
        for (const auto n : c.offered)
            expected.push_back(id(n));
        EXPECT_EQ(offered, expected);
    }
}

TEST(CurveJoin, CanJoinFollowsTheConnection)
{
    // The ends are 0.001 mm apart: shown as 0.00 yet not coincident.
    auto editor = curveEditor({curveRun(1, {{0, 0}, {10, 0}}), curveRun(2, {{10.001, 0}, {20, 0}})});
    CurveJoinModel model(editor.get());
    // No second curve has been chosen yet.
    EXPECT_FALSE(model.canJoin());
    model.setSecondID(id(2));
    EXPECT_EQ(model.gapLine(), "Endpoint gap: 0.00 mm");
    // Under the connection the model starts with, the ends have to coincide, and the test uses the
    // real distance of 0.001 mm, not the rounded text. The other two connections below accept a
    // gap.
    EXPECT_FALSE(model.canJoin());
    model.setConnection(CurveJoinModel::Connection::move);
    EXPECT_TRUE(model.canJoin());
    model.setConnection(CurveJoinModel::Connection::bridge);
    EXPECT_TRUE(model.canJoin());
    // Joins at the far end of the second curve instead: from x 10 to x 20 is 10 mm.
    model.setSecondStart(false);
    EXPECT_EQ(model.gapLine(), "Endpoint gap: 10.00 mm");
    // Looks up the wording shown in the sheet. The name of the enum value is not accepted and
    // gives nothing.
    EXPECT_EQ(CurveJoinModel::connectionNamed("Sew straight bridge"), CurveJoinModel::Connection::bridge);
    EXPECT_EQ(CurveJoinModel::connectionNamed("bridge"), std::nullopt);
}

TEST(CurveJoin, JoinIsOneStepAndRefusedWhenStale)
{
    auto editor = curveEditor({curveRun(1, {{0, 0}, {10, 0}}), curveRun(2, {{10, 0}, {20, 0}}), run(3, 0, 30)});
    const Design before = editor->design();
    {
        CurveJoinModel model(editor.get());
        model.setSecondID(id(2));
        // Run 3 is not part of the join, yet removing it makes the model stale: the snapshot
        // covers the whole design, not just the two curves.
        editor->perform(DesignCommand::Remove{id(3)}, "Delete");
        EXPECT_TRUE(model.designChanged());
        EXPECT_FALSE(model.joinEnabled());
        EXPECT_FALSE(model.join());
        EXPECT_EQ(model.error(),
                  "The design changed, is read-only, or the curves are no longer adjacent. Reopen Join Curves.");
        editor->undo();
        // Back to the snapshot: enabled again.
        EXPECT_FALSE(model.designChanged());
        EXPECT_TRUE(model.joinEnabled());
    }
    CurveJoinModel model(editor.get());
    model.setSecondID(id(2));
    // The ends meet at 10, 0, so the starting connection is sufficient and none has to be set.
    ASSERT_TRUE(model.join()) << model.error().value_or("");
    ASSERT_EQ(editor->design().objects.size(), 2u);
    EXPECT_EQ(editor->design().objects[0].id(), id(1));
    // Two curves of one segment each become one curve of two segments, which keeps the first one's
    // id. Run 3 is the other object left.
    EXPECT_EQ(editor->design().objects[0].as<RunObject>()->curve->segments().size(), 2u);
    EXPECT_EQ(editor->selectedObjectID(), id(1));
    EXPECT_EQ(editor->undoLabel(), "Join Curves");
    editor->undo();
    EXPECT_EQ(editor->design(), before);
}

} // namespace
} // namespace qm
