/*
 * Drives the model of the transform sheet and the two design-settings models against editors built
 * from small designs. Transforming pairs an editor that has a selection with a model on top of it;
 * tests change the model's values, call apply() and then read the design, the undo steps and the
 * undo label back from the editor. The matrix is checked without an editor through the static
 * transformOf(). Shared expectations are that an applied change is one undo step, that a refused
 * or empty one adds none, and that refusals leave their reason in error().
 */
#include <cmath>

#include <gtest/gtest.h>

#include "App/Sheets/Objects/DesignSettingsSheets.h"
#include "App/Sheets/Objects/ObjectTransformModel.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Foundation/Text.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;
using Values = ObjectTransformModel::Values;

// The model is given a raw pointer to the editor, so editor is declared first: members are
// destroyed in reverse order, and the model goes before the object it works on.
struct Transforming {
    std::unique_ptr<DesignEditorModel> editor;
    std::unique_ptr<ObjectTransformModel> model;

    explicit Transforming(std::vector<DesignObject> objects, std::set<Uuid> selected)
    {
        editor = test::editor(design(std::move(objects)));
        editor->setSelectedObjectIDs(std::move(selected));
        model = std::make_unique<ObjectTransformModel>(editor.get());
    }
    // Edits a copy of the current values and hands the whole set back, so fields set by an earlier
    // call stay in force.
    void set(const std::function<void(Values&)>& change)
    {
        auto values = model->values();
        change(values);
        model->setValues(values);
    }
    std::size_t steps() const { return editor->undoStack().steps.size(); }
};

// The pair a, b is where the x axis goes, and c, d is where the y axis goes.
FPoint mapped(const AffineTransformMM& t, FPoint p)
{
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

// Rotation goes through sine and cosine, so even whole-number results carry rounding errors.
void expectNear(FPoint a, FPoint b)
{
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}

// Scale (with mirror signs) first, then skew, then rotation, about the set's centre; the move last.
TEST(ObjectTransformModel, Composition)
{
    const FBounds box{0, 0, 20, 10};
    const FPoint centre{10, 5};
    struct Case {
        const char* name;
        Values values;
        FPoint from, to;
    };
    // Offsets count from the centre (10, 5). Turning by 90 takes (20, 5), offset (10, 0), to
    // offset (0, 10), which is (10, 15). With scaleX 200 the offset is doubled first, giving (10,
    // 25); scaling after the turn would act on a zero x offset and leave (10, 15). Skew x of 45
    // adds the y offset to x, so (10, 6) moves by 1 to (11, 6).
    const Case cases[] = {
        {"identity", {}, {3, 4}, {3, 4}},
        {"move", {.moveX = 10, .moveY = -2}, {3, 4}, {13, 2}},
        {"rotate 90 about the centre", {.rotation = 90}, {20, 5}, {10, 15}},
        {"move is not rotated", {.moveX = 10, .rotation = 90}, {20, 5}, {20, 15}},
        {"scale about the centre", {.scaleX = 200, .scaleY = 50}, {20, 10}, {30, 7.5}},
        {"mirror", {.mirrorX = true}, {0, 0}, {20, 0}},
        {"negative scale and mirror cancel", {.scaleX = -100, .mirrorX = true}, {0, 0}, {0, 0}},
        {"skew x", {.skewX = 45}, {10, 6}, {11, 6}},
        {"scale before rotation", {.rotation = 90, .scaleX = 200}, {20, 5}, {10, 25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(mapped(ObjectTransformModel::transformOf(c.values, box), c.from), c.to);
    }
    // The matrix the sheet promises, for a mix of everything.
    const Values v{.moveX = 3, .moveY = 4, .rotation = 30, .scaleX = 150, .scaleY = 80, .skewX = 10, .skewY = -5,
                   .mirrorY = true};
    const auto t = ObjectTransformModel::transformOf(v, box);
    // The expected matrix is rotation times skew times scale: the skew has ones on its diagonal
    // and the tangents beside it, and each column is then multiplied by its scale. mirrorY turns
    // the 80 percent into -0.8.
    const double th = 30 * M_PI / 180, kx = std::tan(10 * M_PI / 180), ky = std::tan(-5 * M_PI / 180);
    const double sx = 1.5, sy = -0.8;
    EXPECT_NEAR(t.a, sx * (std::cos(th) - std::sin(th) * ky), 1e-12);
    EXPECT_NEAR(t.b, sx * (std::sin(th) + std::cos(th) * ky), 1e-12);
    EXPECT_NEAR(t.c, sy * (std::cos(th) * kx - std::sin(th)), 1e-12);
    EXPECT_NEAR(t.d, sy * (std::cos(th) + std::sin(th) * kx), 1e-12);
    // The centre stays fixed under everything but the move, so it shifts by exactly (3, 4).
    expectNear(mapped(t, centre), {centre.x + 3, centre.y + 4});
}

TEST(ObjectTransformModel, ApplyIsEnabledForValidValuesOnly)
{
    Transforming sheet({run(1), run(2, 30)}, {id(1), id(2)});
    EXPECT_EQ(sheet.model->countText(), "2 selected");
    // The runs cover x from 0 to 20 and from 30 to 50 on one line. A height of zero does not block
    // Apply.
    EXPECT_EQ(sheet.model->sizeLine(), "Selection: 50.0 × 0.0 mm");
    EXPECT_TRUE(sheet.model->applyEnabled());
    // A skew of 85 or -85 degrees is out while 84.9 is in. Rotation has no such limit: 7200
    // degrees, twenty full turns, is accepted as long as the number is finite.
    const std::pair<std::function<void(Values&)>, bool> cases[] = {
        {[](Values& v) { v.scaleX = 0; }, false},         {[](Values& v) { v.skewX = 85; }, false},
        {[](Values& v) { v.skewY = -85; }, false},        {[](Values& v) { v.skewX = 84.9; }, true},
        {[](Values& v) { v.moveX = NAN; }, false},        {[](Values& v) { v.rotation = INFINITY; }, false},
        {[](Values& v) { v.rotation = 7200; }, true},
    };
    for (const auto& [change, enabled] : cases) {
        // Back to the defaults first, or the invalid field of one case would spoil the next.
        sheet.model->setValues({});
        sheet.set(change);
        EXPECT_EQ(sheet.model->applyEnabled(), enabled);
    }
    sheet.model->setValues({});
    sheet.model->setChecked(id(1), false);
    sheet.model->setChecked(id(2), false);
    EXPECT_EQ(sheet.model->countText(), "0 selected");
    EXPECT_FALSE(sheet.model->sizeLine());
    EXPECT_FALSE(sheet.model->applyEnabled());
}

TEST(ObjectTransformModel, RotatingTwoObjectsExchangesThemAboutTheSetsCentre)
{
    Transforming sheet({run(1, 0, 0), run(2, 40, 0)}, {id(1), id(2)});
    // The set spans x from 0 to 60, so its centre is at 30 and half a turn maps x to 60 - x: the
    // first run's 0 and 20 become 60 and 40.
    sheet.set([](Values& v) { v.rotation = 180; });
    ASSERT_TRUE(sheet.model->apply()) << sheet.model->error().value_or("");
    const auto first = sheet.editor->design().object(id(1))->as<RunObject>()->path.points;
    expectNear(first[0], {60, 0});
    expectNear(first[1], {40, 0});
    EXPECT_EQ(sheet.steps(), 1u);
    EXPECT_EQ(sheet.editor->undoLabel(), "Transform");
    sheet.editor->undo();
    // Exact equality: undo brings back the earlier object, not one turned back with rounding
    // errors.
    EXPECT_EQ(sheet.editor->design().object(id(1)), run(1, 0, 0));
}

TEST(ObjectTransformModel, DefaultsChangeNothingAndAddNoStep)
{
    Transforming sheet({run(1), run(2, 30)}, {id(1), id(2)});
    EXPECT_TRUE(sheet.model->apply());
    EXPECT_EQ(sheet.steps(), 0u);
}

TEST(ObjectTransformModel, ImportedStitchesNeedConsent)
{
    Transforming sheet({imported(1), run(2, 0, 30)}, {id(1), id(2)});
    // Rotation and a scale of -100, which only mirrors, keep the distances between stitches, so no
    // consent is asked. The 120 percent further down changes them and holds Apply back until it is
    // acknowledged.
    sheet.set([](Values& v) { v.rotation = 30; });
    EXPECT_FALSE(sheet.model->needsDensityAcknowledgement());
    sheet.set([](Values& v) { v.scaleX = -100; });
    EXPECT_FALSE(sheet.model->needsDensityAcknowledgement());
    sheet.set([](Values& v) { v.scaleY = 120; });
    EXPECT_TRUE(sheet.model->needsDensityAcknowledgement());
    EXPECT_FALSE(sheet.model->applyEnabled());
    sheet.model->setDensityAcknowledged(true);
    EXPECT_TRUE(sheet.model->applyEnabled());
}

TEST(ObjectTransformModel, RefusalsAreTheirOwn)
{
    auto locked = run(1);
    locked.modifyBase([](ObjectBase& b) { b.locked = true; });
    Transforming sheet({locked, run(2, 30), run(3, 60)}, {id(1), id(2)});
    // The locked object came in with the editor's selection: its row is disabled but still
    // checked, and it makes apply() refuse the unlocked object along with it.
    EXPECT_EQ(sheet.model->rows()[0].enabled, false);
    EXPECT_EQ(sheet.model->rows()[0].checked, true);
    sheet.set([](Values& v) { v.moveX = 5; });
    EXPECT_FALSE(sheet.model->apply());
    ASSERT_TRUE(sheet.model->error());
    EXPECT_FALSE(sheet.model->error()->empty());
    EXPECT_EQ(sheet.steps(), 0u);
    // Drops the locked object and also takes in the third one, which was never selected.
    sheet.model->selectAllUnlocked();
    EXPECT_EQ(sheet.model->ids(), (std::set<Uuid>{id(2), id(3)}));

    // A singular transform: the sheet lets it through, the engine refuses it.
    sheet.model->setValues({.skewX = 45, .skewY = 45});
    // Both tangents are 1 up to rounding, so the determinant 1 - 1 · 1 is about zero and the
    // objects would collapse onto a line.
    EXPECT_TRUE(sheet.model->canApply());
    // An error left in the editor earlier must not be shown as the reason for this refusal.
    sheet.editor->setError(std::string("Left over."));
    EXPECT_FALSE(sheet.model->apply());
    EXPECT_NE(sheet.model->error(), "Left over.");
    EXPECT_EQ(sheet.steps(), 0u);

    auto readOnly = readOnlyEditor(design({run(1)}));
    readOnly->setSelectedObjectIDs({id(1)});
    ObjectTransformModel model(readOnly.get());
    model.setValues({.moveX = 1});
    EXPECT_FALSE(model.apply());
    EXPECT_EQ(model.error(), std::string(DesignEditorModel::readOnlyMessage));
}

TEST(FabricSettingsModel, StartsOnTheDesignsPresetAndAppliesInOneStep)
{
    auto editor = test::editor(design({satin(1), satin(2, 20)}));
    FabricSettingsModel model(editor.get());
    EXPECT_EQ(model.selectedID(), FabricPreset::all().front().id);
    model.select("denim");
    EXPECT_EQ(model.spacingLine(), "Starting row spacing: " + formatFixed(model.preset().spacingMM, 2) +
                                       " mm · Pull compensation: " + formatFixed(model.preset().compensationMM, 2) +
                                       " mm");
    // Comparing whole designs shows that one undo takes back everything apply() changed, not just
    // the preset id.
    const auto before = editor->design();
    model.apply();
    EXPECT_EQ(editor->design().metadata.fabricPresetID, "denim");
    EXPECT_EQ(editor->undoLabel(), "Fabric Preset");
    editor->undo();
    EXPECT_EQ(editor->design(), before);

    auto named = design({run(1)});
    named.metadata.fabricPresetID = "no-such-preset";
    auto second = test::editor(named);
    // An id that matches no preset falls back to the first of the list.
    EXPECT_EQ(FabricSettingsModel(second.get()).selectedID(), FabricPreset::all().front().id);
}

TEST(MachineProfileModel, SuggestionChoiceAndApply)
{
    // The name matters: its .pes ending is the format the suggestion is made from.
    auto editor = test::editor(design({run(1)}), "shamrock.pes");
    MachineProfileModel model(editor.get());
    EXPECT_FALSE(model.selectedID());
    EXPECT_FALSE(model.profile());
    const auto suggestion = model.suggestion();
    ASSERT_TRUE(suggestion);
    EXPECT_EQ(model.suggestionText(), "Suggested from this document's format: " + suggestion->name);
    model.useSuggested();
    EXPECT_EQ(model.selectedID(), suggestion->id);
    EXPECT_FALSE(model.suggestionText());
    // rfind with position 0 finds the text only at the very start, so this is a prefix check.
    EXPECT_EQ(model.hoopLine()->rfind("Hoops: ", 0), 0u);
    EXPECT_NE(model.detailLine()->find("Typical thread weight: 40 wt · Cap frame: "), std::string::npos);
    model.apply();
    EXPECT_EQ(editor->design().metadata.machineProfileID, suggestion->id);
    EXPECT_EQ(editor->undoLabel(), "Machine Profile");

    // An unknown stored id shows no profile; Apply removes it.
    auto stored = design({run(1)});
    stored.metadata.machineProfileID = "gone";
    auto second = test::editor(stored);
    MachineProfileModel unknown(second.get());
    EXPECT_EQ(unknown.selectedID(), "gone");
    EXPECT_FALSE(unknown.profile());
    EXPECT_FALSE(unknown.suggestion()); // "Untitled" has no machine format
    unknown.apply();
    EXPECT_FALSE(second->design().metadata.machineProfileID);

    // Nothing changes: no step.
    auto third = test::editor(design({run(1)}));
    MachineProfileModel none(third.get());
    none.apply();
    EXPECT_EQ(third->undoStack().steps.size(), 0u);
}

} // namespace
} // namespace qm
