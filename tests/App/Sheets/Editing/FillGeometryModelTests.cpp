/*
 * Exercises the fill geometry model directly, without widgets. A test selects a fill in an editor,
 * copies the model's values, changes the copy and hands it back with setValues, since changes to
 * the copy alone do not reach the model. It then looks at canApply, apply and error. A successful
 * apply changes the editor's design as a single undo step, so undo is used to return to the
 * starting design and compare it whole.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "App/Sheets/Editing/FillGeometryModel.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;
using Op = PolygonGeometry::Operation;

// The model constructor receives only the editor, so the selection made here decides which fill it
// edits. It has to be set before the model is created.
std::unique_ptr<DesignEditorModel> fillEditor(std::vector<DesignObject> objects, std::uint64_t selected)
{
    auto editor = test::editor(design(std::move(objects)));
    editor->setSelectedObjectID(id(selected));
    return editor;
}

TEST(FillGeometryModel, ApplyEnablingByOffsetAndOperation)
{
    auto editor = fillEditor({fill(1, 0, 0, 20), fill(2, 10, 0, 20)}, 2);
    FillGeometryModel model(editor.get());
    struct Case {
        std::string name;
        bool knife;
        Op operation;
        double offsetMM;
        bool withOther;
        bool enabled;
    };
    // Offsets are accepted up to and including 1000 in either direction, so 1000.5 fails. The
    // offset is checked even when the chosen tool does not use it: knife with 1000.5 and union
    // with NAN are both refused. Union also needs a second fill.
    const std::vector<Case> cases = {
        {"offset 1000", false, Op::offset, 1000, false, true},
        {"offset -1000", false, Op::offset, -1000, false, true},
        {"offset 1000.5", false, Op::offset, 1000.5, false, false},
        {"offset infinite", false, Op::offset, INFINITY, false, false},
        {"knife with a bad hidden offset", true, Op::offset, 1000.5, false, false},
        {"knife", true, Op::offset, 1, false, true},
        {"union without the other", false, Op::union_, 1, false, false},
        {"union with the other", false, Op::union_, 1, true, true},
        {"union with a bad hidden offset", false, Op::union_, NAN, true, false},
    };
    for (const auto& c : cases) {
        // One model serves all the cases, so every field in the table is set each time and nothing
        // carries over from the case before.
        auto values = model.values();
        values.knife = c.knife;
        values.operation = c.operation;
        values.offsetMM = c.offsetMM;
        values.secondID = c.withOther ? std::optional<Uuid>(id(1)) : std::nullopt;
        model.setValues(values);
        EXPECT_EQ(model.canApply(), c.enabled) << c.name;
    }
}

TEST(FillGeometryModel, AdjacentFillsOnlyWhenCompatible)
{
    auto locked = fill(1, 0, 0, 20);
    locked.modifyBase([](ObjectBase& b) { b.locked = true; });
    auto coarser = fill(3, 20, 0, 20);
    // The pointer refers to the fill inside this object, so doubling the spacing changes the
    // object itself.
    coarser.as<FillObject>()->parameters.spacing *= 2;
    struct Case {
        std::string name;
        std::vector<DesignObject> objects;
        std::vector<std::uint64_t> offered;
    };
    // Fill 2 is selected in each case, and neighbours are judged by their place in the object
    // list. With fills 1, 2, 3 both sides are offered; in the last case the run between 2 and 3 is
    // enough to rule fill 3 out.
    const std::vector<Case> cases = {
        {"both sides", {fill(1, 0, 0, 20), fill(2, 10, 0, 20), fill(3, 20, 0, 20)}, {1, 3}},
        {"satin and locked fill", {locked, fill(2, 10, 0, 20), satin(3)}, {}},
        {"other thread and other spacing", {fill(1, 0, 0, 20, 1), fill(2, 10, 0, 20), coarser}, {}},
        {"two apart", {fill(2, 10, 0, 20), run(5), fill(3, 20, 0, 20)}, {}},
    };
    for (const auto& c : cases) {
        auto editor = fillEditor(c.objects, 2);
        FillGeometryModel model(editor.get());
        std::vector<Uuid> offered, expected;
        for (const auto& candidate : model.adjacentFills())
            offered.push_back(candidate.id);
        for (const auto n : c.offered)
            expected.push_back(id(n));
        // Comparing vectors checks the order too: the earlier neighbour comes first.
        EXPECT_EQ(offered, expected) << c.name;
    }
}

TEST(FillGeometryModel, TypedKnifeCutsInOneStepAndRefusalsStayInTheSheet)
{
    auto editor = fillEditor({run(1), fill(2, 0, 0, 20), satin(3)}, 2);
    const Design before = editor->design();
    FillGeometryModel model(editor.get());
    auto values = model.values();
    values.knife = true;
    model.setValues(values);
    // The default line x = 0 runs along the fill's edge and leaves it whole.
    EXPECT_FALSE(model.apply());
    EXPECT_EQ(model.error(), "Could not cut fill: noCut. Choose a line crossing the filled area.");
    EXPECT_EQ(editor->design(), before);
    // Moving both ends to x = 10 turns the knife into a vertical line through the fill's interior.
    values.startX = values.endX = 10;
    model.setValues(values);
    ASSERT_TRUE(model.apply()) << model.error().value_or("");
    // Three objects become four. The first piece keeps id 2 and its place at index 1, and the
    // second piece follows directly at index 2, ahead of the satin.
    ASSERT_EQ(editor->design().objects.size(), 4u);
    EXPECT_EQ(editor->design().objects[1].id(), id(2));
    EXPECT_EQ(editor->design().objects[2].base().name, editor->design().objects[1].base().name + " 2");
    EXPECT_EQ(editor->undoLabel(), "Knife Fill");
    // The sheet opened before the cut now finds the design changed.
    EXPECT_TRUE(model.designChanged());
    EXPECT_FALSE(model.canApply());
    EXPECT_FALSE(model.apply());
    EXPECT_EQ(model.error(), "The design changed or is read-only. Reopen Fill Geometry.");
    editor->undo();
    EXPECT_EQ(editor->design(), before);
    // Undo restores the design the model was opened on, so the same model counts as current again.
    EXPECT_FALSE(model.designChanged());
}

TEST(FillGeometryModel, OffsetIgnoresTheChosenFillAndAUnionRemovesIt)
{
    auto editor = fillEditor({fill(1, 0, 0, 20), fill(2, 10, 0, 20)}, 2);
    const Design before = editor->design();
    {
        FillGeometryModel model(editor.get());
        auto values = model.values();
        // A second fill is set although the operation is still the default offset; both fills must
        // survive the apply.
        values.secondID = id(1);
        model.setValues(values);
        ASSERT_TRUE(model.apply()) << model.error().value_or("");
        EXPECT_EQ(editor->design().objects.size(), 2u);
        EXPECT_EQ(editor->undoLabel(), "Edit Fill Geometry");
        editor->undo();
    }
    // A new model is made after the undo, so the union starts from default values on the original
    // design.
    FillGeometryModel model(editor.get());
    auto values = model.values();
    values.operation = Op::union_;
    values.secondID = id(1);
    model.setValues(values);
    ASSERT_TRUE(model.apply()) << model.error().value_or("");
    ASSERT_EQ(editor->design().objects.size(), 1u);
    // The selected fill absorbs the other one and keeps its own id, so the selection stays valid.
    EXPECT_EQ(editor->design().objects[0].id(), id(2));
    EXPECT_EQ(editor->selectedObjectID(), id(2));
    editor->undo();
    EXPECT_EQ(editor->design(), before);
}

} // namespace
} // namespace qm
