/*
 * Exercises the guided project: the rules by which its steps move on, and the panel state derived
 * from them. The tests change a DesignEditorModel through commands, undo and save, then ask the
 * guide whether it may advance; the guide is handed the editor on each call, so its answer follows
 * the present design. Order matters, because leaving step 0 records the imported design, and step
 * 1 measures changes against that record. GuidedPanelState::of is asked again after each change,
 * since a state already taken does not update itself.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "App/Editor/DesignEditorModel.h"
#include "App/Help/GuidedPanelState.h"
#include "App/Help/GuidedProject.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Vector/VectorDocument.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// Works on its own copy and leaves the id alone, so replace can still find the object it stands
// for.
DesignObject renamed(DesignObject object, const std::string& name)
{
    object.modifyBase([&](ObjectBase& base) { base.name = name; });
    return object;
}

// Only a fill has its spacing set here; an object of another kind comes back unchanged.
DesignObject respaced(DesignObject object, double spacing)
{
    object.modifyPayload([&](auto& payload) {
        if (auto* fill = std::get_if<FillObject>(&payload))
            fill->parameters.spacing = spacing;
    });
    return object;
}

// The target is found by the object's own id. Going through perform makes the change one that undo
// can take back, which StepRules relies on.
void replace(DesignEditorModel& editor, const DesignObject& object)
{
    editor.perform(DesignCommand(DesignCommand::ReplaceObject{object.id(), object}), "Change");
}

// The callback holds this and writes to usage, so a Guided must stay where it was built: in a copy
// or a moved object the guide would still report to the old one.
struct Guided {
    std::vector<std::string> usage;
    GuidedProject guide{[this](const std::string& event) { usage.push_back(event); }};
    std::unique_ptr<DesignEditorModel> editor = test::editor(design({}));

    void addObjects()
    {
        // Both fills arrive in one batch, with ids 1 and 2 at positions 0 and 1. Later tests
        // remove them by id and edit them by position.
        editor->perform(DesignCommand(DesignCommand::Batch{{DesignCommand(DesignCommand::Insert{fill(1), 0}),
                                                            DesignCommand(DesignCommand::Insert{fill(2, 30), 1})}}),
                        "Import");
    }
};

TEST(GuidedProject, SampleIsTheFixedDrawing)
{
    const auto& text = GuidedProject::sampleSVG();
    // Three line breaks and none at the end make four lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_NE(text.back(), '\n');
    // The document itself is not used; the call is here because text that cannot be read would
    // fail the test by throwing.
    const auto document = VectorDocument::read(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    (void)document;
    Guided g;
    GuidedProject::importSample(*g.editor);
    EXPECT_TRUE(EditorScreenModel::of(*g.editor).pendingSVG().has_value());
    EXPECT_TRUE(EditorScreenModel::of(*g.editor).isShowing(EditorSheet::svgImport));
    // Not over a design with objects, nor a read-only one.
    Guided full;
    full.addObjects();
    GuidedProject::importSample(*full.editor);
    EXPECT_FALSE(EditorScreenModel::of(*full.editor).pendingSVG().has_value());
    // This design is empty, so the refusal below can only come from its being read-only, not from
    // objects in it.
    auto readOnly = readOnlyEditor(design({}));
    GuidedProject::importSample(*readOnly);
    EXPECT_FALSE(EditorScreenModel::of(*readOnly).pendingSVG().has_value());
    EXPECT_FALSE(EditorScreenModel::of(*readOnly).isShowing(EditorSheet::svgImport));
}

TEST(GuidedProject, StepRules)
{
    Guided g;
    EXPECT_EQ(g.guide.step(), 0);
    EXPECT_TRUE(g.guide.visible());
    EXPECT_FALSE(g.guide.canAdvance(*g.editor));
    // advance applies the canAdvance rule itself, so calling it too early leaves the step as it
    // is.
    g.guide.advance(*g.editor);
    EXPECT_EQ(g.guide.step(), 0);

    g.addObjects();
    ASSERT_TRUE(g.guide.canAdvance(*g.editor));
    g.guide.advance(*g.editor);
    EXPECT_EQ(g.guide.step(), 1);
    ASSERT_TRUE(g.guide.importedDesign());
    EXPECT_EQ(*g.guide.importedDesign(), g.editor->design());

    // Step 1: a rename is not a stitch setting; a spacing change is; undo takes it back.
    const auto leaf = g.editor->design().objects[0];
    replace(*g.editor, renamed(leaf, "Leaf"));
    EXPECT_FALSE(g.guide.objectsChangedSinceImport(*g.editor));
    EXPECT_FALSE(g.guide.canAdvance(*g.editor));
    // Starts from the object as it now stands, not from leaf, so the new name is kept and only the
    // spacing differs further.
    replace(*g.editor, respaced(g.editor->design().objects[0], 0.6));
    EXPECT_TRUE(g.guide.objectsChangedSinceImport(*g.editor));
    EXPECT_TRUE(g.guide.canAdvance(*g.editor));
    // Takes back the spacing but not the rename, so the guide is again blocked with only a name
    // changed.
    g.editor->undo();
    EXPECT_FALSE(g.guide.canAdvance(*g.editor));
    // The tick is the other way past this step, for a user who keeps the settings as imported.
    g.guide.setSettingsReviewed(true);
    EXPECT_TRUE(g.guide.canAdvance(*g.editor));
    g.guide.advance(*g.editor);

    // Step 2: the tick.
    EXPECT_FALSE(g.guide.canAdvance(*g.editor));
    g.guide.setPlaybackReviewed(true);
    EXPECT_TRUE(g.guide.canAdvance(*g.editor));
    g.guide.setPlaybackReviewed(false);
    EXPECT_FALSE(g.guide.canAdvance(*g.editor));
    g.guide.setPlaybackReviewed(true);
    g.guide.advance(*g.editor);

    // Step 3: saved, and unchanged since.
    EXPECT_EQ(g.guide.step(), 3);
    EXPECT_FALSE(g.guide.canAdvance(*g.editor));
    QTemporaryDir folder;
    g.editor->save(std::filesystem::path(folder.path().toStdString()) / "guided.qmdesign");
    EXPECT_TRUE(g.guide.canAdvance(*g.editor));
    // The file on disk no longer matches the design, so the step closes again until the second
    // save.
    replace(*g.editor, respaced(g.editor->design().objects[1], 0.7));
    EXPECT_FALSE(g.guide.canAdvance(*g.editor));
    g.editor->save(std::filesystem::path(folder.path().toStdString()) / "guided.qmdesign");
    g.guide.advance(*g.editor);

    // Step 4: an export of the current design, not of an earlier one.
    EXPECT_EQ(g.guide.step(), 4);
    const auto exported = g.editor->design();
    // The guide is told which design was exported and compares it with the current one, so any
    // later edit makes the export count as outdated.
    g.guide.noteExport(exported);
    EXPECT_TRUE(g.guide.canAdvance(*g.editor));
    replace(*g.editor, respaced(g.editor->design().objects[1], 0.8));
    EXPECT_FALSE(g.guide.canAdvance(*g.editor));
    g.guide.noteExport(g.editor->design());
    // Nothing is reported while the steps are under way; the single event comes with the advance
    // out of step 4.
    EXPECT_TRUE(g.usage.empty());
    g.guide.advance(*g.editor);
    EXPECT_EQ(g.guide.step(), 5);
    EXPECT_EQ(g.usage, (std::vector<std::string>{"guidedProjectCompleted"}));
    // Step 5 is the end: neither advance nor back leaves it, and the completion event is not sent
    // a second time.
    g.guide.advance(*g.editor);
    g.guide.back();
    EXPECT_EQ(g.guide.step(), 5);
    EXPECT_EQ(g.usage.size(), 1u);
}

TEST(GuidedProject, ObjectsChangedSinceImport)
{
    struct Case {
        const char* name;
        std::function<void(DesignEditorModel&)> edit;
        bool changed;
    };
    // Among these edits a new name alone does not count as a change. Hiding an object does, though
    // it is also set on the base, and so does adding one.
    const std::vector<Case> cases = {
        {"nothing", [](DesignEditorModel&) {}, false},
        {"both renamed",
         [](DesignEditorModel& e) {
             replace(e, renamed(e.design().objects[0], "Leaf"));
             replace(e, renamed(e.design().objects[1], "Petal"));
         },
         false},
        {"spacing", [](DesignEditorModel& e) { replace(e, respaced(e.design().objects[0], 0.5)); }, true},
        {"renamed and respaced",
         [](DesignEditorModel& e) { replace(e, respaced(renamed(e.design().objects[1], "x"), 0.5)); }, true},
        {"hidden",
         [](DesignEditorModel& e) {
             // A copy is edited and sent back as a command, because the editor's design is to
             // change through commands only.
             auto object = e.design().objects[0];
             object.modifyBase([](ObjectBase& base) { base.visible = false; });
             replace(e, object);
         },
         true},
        {"added", [](DesignEditorModel& e) { e.perform(DesignCommand(DesignCommand::Insert{run(9), 2}), "Add"); },
         true},
    };
    for (const auto& c : cases) {
        Guided g;
        EXPECT_FALSE(g.guide.objectsChangedSinceImport(*g.editor)) << "no import yet";
        g.addObjects();
        // Leaving step 0 stores the design that the edit is compared with; without this call every
        // row would report no change.
        g.guide.advance(*g.editor);
        c.edit(*g.editor);
        EXPECT_EQ(g.guide.objectsChangedSinceImport(*g.editor), c.changed) << c.name;
    }
}

TEST(GuidedPanelState, ControlsFollowTheStep)
{
    Guided g;
    auto state = GuidedPanelState::of(g.guide, *g.editor, true);
    // Steps count from 0 inside the guide and from 1 in the title, so step 0 reads "1 of 5".
    EXPECT_EQ(state.title, "Guided project · 1 of 5 · Import the sample artwork");
    EXPECT_TRUE(state.showsDuration);
    EXPECT_FALSE(state.showsBack);
    EXPECT_TRUE(state.showsNext);
    EXPECT_FALSE(state.nextEnabled);
    ASSERT_EQ(state.controls.size(), 1u);
    EXPECT_EQ(state.controls[0].title, "Review Sample Artwork");
    EXPECT_TRUE(state.controls[0].enabled);
    // Without the vector import review in this build the control stays off and says why.
    state = GuidedPanelState::of(g.guide, *g.editor, false);
    EXPECT_FALSE(state.controls[0].enabled);
    EXPECT_FALSE(state.controls[0].unavailableNote.empty());

    g.addObjects();
    state = GuidedPanelState::of(g.guide, *g.editor, true);
    // The control goes off once the design has objects, in line with importSample, which refuses
    // such a design.
    EXPECT_FALSE(state.controls[0].enabled);
    EXPECT_TRUE(state.nextEnabled);
    g.guide.advance(*g.editor);

    // Step 1 with every object deleted: nothing to select and no Next, even with the tick.
    g.guide.setSettingsReviewed(true);
    g.editor->perform(DesignCommand(DesignCommand::Batch{{DesignCommand(DesignCommand::Remove{id(1)}),
                                                           DesignCommand(DesignCommand::Remove{id(2)})}}),
                      "Delete");
    state = GuidedPanelState::of(g.guide, *g.editor, true);
    EXPECT_EQ(state.title, "Guided project · 2 of 5 · Try a stitch setting");
    EXPECT_TRUE(state.showsBack);
    ASSERT_EQ(state.controls.size(), 2u);
    EXPECT_EQ(state.controls[0].title, "Select the Leaf");
    EXPECT_FALSE(state.controls[0].enabled);
    EXPECT_EQ(state.controls[1].title, "Keep the defaults");
    EXPECT_TRUE(state.controls[1].checked);
    // The tick is set and the objects differ from the import, yet a design with no objects still
    // holds the user back.
    EXPECT_FALSE(state.nextEnabled);

    // setStep jumps without asking the step rules, so the late panels can be checked without a
    // save or an export.
    g.guide.setStep(4);
    EXPECT_EQ(GuidedPanelState::of(g.guide, *g.editor, true).title, "Guided project · 5 of 5 · Export for your machine");
    // The finished state is a sixth value, 5, but the title stays at "5 of 5" instead of counting
    // past the end.
    g.guide.setStep(5);
    state = GuidedPanelState::of(g.guide, *g.editor, true);
    EXPECT_EQ(state.title, "Guided project · 5 of 5 · Project complete");
    EXPECT_FALSE(state.showsBack);
    EXPECT_FALSE(state.showsNext);
    EXPECT_EQ(state.controls.at(0).title, "Finish Guide");
}

} // namespace
} // namespace qm
