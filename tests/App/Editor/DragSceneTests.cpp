// The scenes the editor shows while objects are dragged and edited are built from the scenes
// before them; each must be exactly the scene built anew from the design on show.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "App/Editor/SequenceOperations.h"
#include "App/Editor/DesignEditorModel.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Editing/SelectionHandles.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Render/Scene/StitchScene.h"
#include "App/Editor/PaletteOperations.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/Render/SceneComparison.h"

namespace qm {
namespace {

using namespace test;

// Generates the displayed design from scratch and compares the result with the scene the editor
// holds. It reads displayedDesign() so that an uncommitted preview is compared too; the step name
// labels a mismatch.
void expectSceneOfShownDesign(const DesignEditorModel& editor, const std::string& step)
{
    const GeneratedDesignSequence generated =
        generateDetailedSequence(editor.displayedDesign(), GenerationContext::defaultContext());
    test::expectSameScene(*editor.scene(), StitchScene(generated), step);
}

// Takes the object by value, so the caller's object keeps its colour.
DesignObject recoloured(DesignObject object, std::int64_t color)
{
    object.modifyBase([color](ObjectBase& b) { b.colorIndex = color; });
    return object;
}

// One step of the session, run on the editor as the steps before it left it.
struct Action {
    std::string name;
    std::function<void(DesignEditorModel&)> act;
};

// Selects the object before previewing its replacement, and leaves the preview uncommitted for a
// later action to commit, replace or drop. A failed ASSERT returns from this helper alone, so the
// test body carries on to its own checks.
void drag(DesignEditorModel& editor, std::uint64_t n, DesignObject moved)
{
    editor.setSelectedObjectID(id(n));
    ASSERT_TRUE(editor.previewObjectChange(moved)) << editor.lastError().value_or("");
}

// The actions form one continuous session on a single editor, so their order matters: a commit
// needs the drag before it, and a removal needs the earlier insertion. Moving or dropping an
// action changes what the later ones start from.
TEST(DragScenes, EveryPreviewAndEditShowsTheSceneOfTheDesignOnShow)
{
    // A large imported block among runs, satins and fills of two colours: drags before, after
    // and of the block, colour changes, hidden objects, palette and setting changes.
    const std::vector<Action> actions = {
        {"drag after the block", [](DesignEditorModel& e) { drag(e, 5, run(5, 2, 40, 1)); }},
        {"drag on", [](DesignEditorModel& e) { drag(e, 5, run(5, 4, 40, 1)); }},
        {"commit", [](DesignEditorModel& e) { e.commitObjectPreview("Move"); }},
        {"drag before the block", [](DesignEditorModel& e) { drag(e, 2, fill(2, 3, 0, 10, 1)); }},
        {"cancel", [](DesignEditorModel& e) { e.rebuildScene(); }},
        {"drag the first object", [](DesignEditorModel& e) { drag(e, 1, run(1, 1)); }},
        {"commit the first object", [](DesignEditorModel& e) { e.commitObjectPreview("Move"); }},
        {"drag the block", [](DesignEditorModel& e) { drag(e, 3, imported(3, 1, 3000, 2)); }},
        {"commit the block", [](DesignEditorModel& e) { e.commitObjectPreview("Move"); }},
        {"recolour after the block", [](DesignEditorModel& e) { drag(e, 4, recoloured(satin(4, 30, 1), 0)); }},
        {"commit the colour", [](DesignEditorModel& e) { e.commitObjectPreview("Color"); }},
        {"hide before the block", [](DesignEditorModel& e) {
             // Object 2 is not shown again, so the remaining actions run with a hidden object
             // ahead of the block.
             sequenceOperations::setObjectVisibility(e, e.revision(), id(2), false);
         }},
        {"drag around the hidden object", [](DesignEditorModel& e) { drag(e, 1, run(1, 2)); }},
        {"commit around it", [](DesignEditorModel& e) { e.commitObjectPreview("Move"); }},
        {"hide the block", [](DesignEditorModel& e) {
             sequenceOperations::setObjectVisibility(e, e.revision(), id(3), false);
         }},
        {"drag with the block hidden", [](DesignEditorModel& e) { drag(e, 6, fill(6, 50, 0, 10, 1)); }},
        {"show the block", [](DesignEditorModel& e) {
             // The drag of object 6 just before this was not committed, so this edit arrives while
             // a preview is standing.
             sequenceOperations::setObjectVisibility(e, e.revision(), id(3), true);
         }},
        {"move two objects at once",
         [](DesignEditorModel& e) {
             // Two objects on either side of the block are previewed together, then previewed
             // again further on, before one commit takes both.
             e.selectObjects({id(1), id(6)});
             ASSERT_TRUE(e.previewSelectionTransform(SelectionDrag{SelectionDrag::Move{3, 1}}));
         }},
        {"and further", [](DesignEditorModel& e) { ASSERT_TRUE(e.previewSelectionTransform(SelectionDrag{SelectionDrag::Move{6, 2}})); }},
        {"commit both", [](DesignEditorModel& e) { e.commitSelectionTransform("Move"); }},
        {"change the palette",
         [](DesignEditorModel& e) {
             // The palette edit returns a message when it is refused, so an empty result means it
             // was accepted.
             ASSERT_FALSE(paletteOperations::applyPaletteEdit(e, "Palette", [](const Design& d) {
                 Design changed = d;
                 // Object 5 is sewn in colour 1, so the scene has to change although no object was
                 // edited.
                 changed.colors[1].rgb = RGB(1, 2, 3);
                 return changed;
             }));
         }},
        {"automatic ties", [](DesignEditorModel& e) {
             // Ties are switched on before the next drag, so that preview is also checked with
             // them in force.
             sequenceOperations::setTieMode(e, e.revision(), TiePolicy::automatic);
         }},
        {"drag with ties", [](DesignEditorModel& e) { drag(e, 5, run(5, 8, 40, 1)); }},
        {"hidden travel", [](DesignEditorModel& e) {
             sequenceOperations::setHiddenTravel(e, e.revision(), true);
         }},
        {"drag with hidden travel", [](DesignEditorModel& e) { drag(e, 4, satin(4, 33, 1)); }},
        {"undo", [](DesignEditorModel& e) { e.undo(); }},
        {"redo", [](DesignEditorModel& e) { e.redo(); }},
        // Objects in new places: the scene job takes the unchanged ones from the last scene's
        // generation by position.
        {"insert before the block", [](DesignEditorModel& e) { e.perform(DesignCommand::Insert{run(7, 5, 60), 1}, "Add"); }},
        {"drag the inserted object", [](DesignEditorModel& e) { drag(e, 7, run(7, 6, 60)); }},
        {"reorder", [](DesignEditorModel& e) { sequenceOperations::moveObject(e, e.revision(), id(1), 3); }},
        {"remove the inserted object", [](DesignEditorModel& e) { e.perform(DesignCommand::Remove{id(7)}, "Delete"); }},
        {"undo the removal", [](DesignEditorModel& e) { e.undo(); }},
        {"remove the last", [](DesignEditorModel& e) { e.perform(DesignCommand::Remove{id(6)}, "Delete"); }},
    };
    // The ids run from 1 to 6 in sewing order, with the imported block third, so "before" and
    // "after the block" can be read from the ids until the insertion and the reorder.
    auto editor = test::editor(design({run(1), fill(2, 0, 0, 10, 1), imported(3, 1, 3000, 2), satin(4, 30, 1),
                                       run(5, 0, 40, 1), fill(6, 50, 0, 10, 1)}));
    // Checks the starting scene first, so a later mismatch can be put down to an action and not to
    // opening the design.
    expectSceneOfShownDesign(*editor, "opened");
    for (const auto& action : actions) {
        // Failures inside drag() do not name the action, so the trace adds it.
        SCOPED_TRACE(action.name);
        action.act(*editor);
        // Stops at the first error, since later actions build on this one. The error text is
        // dereferenced only when the assertion fails, and then it is present.
        ASSERT_FALSE(editor->lastError()) << action.name << ": " << *editor->lastError();
        expectSceneOfShownDesign(*editor, action.name);
    }
}

} // namespace
} // namespace qm
