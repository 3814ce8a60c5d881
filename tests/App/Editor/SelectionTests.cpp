/*
 * These tests cover how the editor keeps its selected objects, artwork and stitch index in step,
 * and when a selection may be transformed. Objects are selected either as a whole set or by a
 * click that replaces or extends the set. The single selected id is filled only when the set holds
 * exactly one object.
 */
#include <gtest/gtest.h>

#include "App/Editor/DesignEditorModel.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// Takes the object by value, so the caller's own object stays as it was and the changed copy is
// returned.
DesignObject with(DesignObject object, bool visible, bool locked)
{
    object.modifyBase([&](ObjectBase& b) {
        b.visible = visible;
        b.locked = locked;
    });
    return object;
}

TEST(Selection, SelectObjectsStoresTheSetInOneStep)
{
    auto editor = test::editor(design({run(1), run(2, 0, 10)}));
    editor->setSelectedStitchIndex(4);
    editor->setSelectedArtworkID(id(80));
    // An empty set clears the stitch index but leaves the artwork selected. A set with objects in
    // it, as below, clears the artwork too.
    editor->selectObjects({});
    EXPECT_EQ(editor->selectedArtworkID(), id(80));
    EXPECT_FALSE(editor->selectedStitchIndex());

    editor->selectObjects({id(2)});
    EXPECT_EQ(editor->selectedObjectID(), id(2));
    EXPECT_EQ(editor->selectedObjectIDs(), std::set<Uuid>{id(2)});
    EXPECT_FALSE(editor->selectedArtworkID());

    editor->selectObjects({id(1), id(2)});
    EXPECT_FALSE(editor->selectedObjectID());
    EXPECT_EQ(editor->selectedObjectIDs().size(), 2u);
    EXPECT_FALSE(editor->isSettingMarqueeSelection());
}

TEST(Selection, Clicks)
{
    // One click on a fresh editor. keepsArtwork is looked at only in cases that end with no object
    // selected.
    struct Case {
        const char* name;
        std::set<Uuid> before;
        std::optional<Uuid> clicked;
        bool extending;
        std::set<Uuid> after;
        bool keepsArtwork;
    };
    // Objects: 1 and 2 selectable, 3 locked, 4 hidden.
    const std::vector<Case> cases = {
        {"plain click selects", {id(1)}, id(2), false, {id(2)}, false},
        {"shift-click adds", {id(1)}, id(2), true, {id(1), id(2)}, false},
        {"shift-click toggles off", {id(1), id(2)}, id(2), true, {id(1)}, false},
        {"shift-click on locked keeps", {id(1)}, id(3), true, {id(1)}, false},
        {"plain click on locked clears", {id(1)}, id(3), false, {}, true},
        {"plain click on hidden clears", {id(1)}, id(4), false, {}, true},
        {"click on nothing clears", {id(1)}, std::nullopt, false, {}, false},
        {"shift-click on nothing keeps", {id(1), id(2)}, std::nullopt, true, {id(1), id(2)}, false},
    };
    for (const auto& c : cases) {
        auto editor = test::editor(
            design({run(1), run(2, 0, 10), with(run(3, 0, 20), true, true), with(run(4, 0, 30), false, false)}));
        editor->selectObjects(std::vector<Uuid>(c.before.begin(), c.before.end()));
        // Set after selectObjects, which would otherwise clear both before the click is tried.
        editor->setSelectedArtworkID(id(70));
        editor->setSelectedStitchIndex(3);
        editor->selectObject(c.clicked, c.extending);
        EXPECT_EQ(editor->selectedObjectIDs(), c.after) << c.name;
        EXPECT_FALSE(editor->selectedStitchIndex()) << c.name;
        // A plain click on a locked or hidden object empties the object set but keeps the artwork,
        // while a click on nothing drops both.
        if (c.after.empty()) {
            EXPECT_EQ(editor->selectedArtworkID().has_value(), c.keepsArtwork) << c.name;
        }
    }
}

TEST(Selection, TheTransformGate)
{
    auto editor = test::editor(design({run(1), run(2, 0, 10)}));
    EXPECT_TRUE(editor->canTransformSelection());
    editor->selectObjects({id(1), id(2)});
    EXPECT_TRUE(editor->canTransformSelection());
    // Id 99 is not in the design, and one such id blocks the whole selection even though object 1
    // could be moved.
    editor->selectObjects({id(1), id(99)});
    EXPECT_FALSE(editor->canTransformSelection());
    editor->selectObjects({});
    EXPECT_FALSE(editor->canTransformSelection());

    auto hidden = test::editor(design({with(run(1), false, false)}));
    hidden->selectObjects({id(1)});
    EXPECT_FALSE(hidden->canTransformSelection());
    // A fresh editable editor passes this gate at the top of the test, so read-only is what closes
    // it here.
    EXPECT_FALSE(readOnlyEditor(design({run(1)}))->canTransformSelection());
}

} // namespace
} // namespace qm
