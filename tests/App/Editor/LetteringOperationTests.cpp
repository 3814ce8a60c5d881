/*
 * Tests the operations behind the lettering and the knockdown or border sheets: adding an object,
 * applying an edit, and breaking an object up into plain ones. A sheet remembers the editor's
 * revision, and for an edit the object as it was opened; the operation compares both with the
 * current design and refuses if they no longer match. Lettering operations return an error
 * sentence, or nullopt on success, while footprint operations return a bool and leave their
 * sentence in the editor's lastError. Successful changes are undone to show that each was one
 * step, and refusals are checked to leave design and history untouched.
 */
#include <gtest/gtest.h>

#include "App/Editor/FootprintOperations.h"
#include "App/Editor/NewObjectOperations.h"
#include "App/Editor/LetteringOperations.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Lettering/Monogram.h"
#include "Engine/Lettering/MonogramPreparation.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// A footprint ring around the area of the test run and satin objects.
FootprintObject footprint(std::uint64_t n, std::vector<Uuid> sources, FootprintObject::Mode mode,
                          std::int64_t colorIndex = 1)
{
    // The default colour index of 1 is the last valid one in the two-colour palette the test
    // designs use. The refusal cases pass 2 and -1 to step just outside it.
    FootprintObject value(base(n, "Footprint", colorIndex), {line({{-5, -12}, {65, -12}, {65, 12}, {-5, 12}}, true)},
                          std::move(sources), 0.4, 0.2, mode);
    return value;
}

TEST(Lettering, NewEditedAndConverted)
{
    // The lettering sits between two other objects, so the conversion below can show that its
    // letters take over its place in the sewing order.
    const Design start = design({run(1), satinLettering(2), satin(3, 40)});
    auto editor = test::editor(start);
    // This revision serves the first call only. Later calls read it again, because an operation
    // given an outdated revision is refused.
    const auto opened = editor->revision();

    // New lettering is appended through the fabric defaults and selected.
    EXPECT_EQ(letteringOperations::applyLettering(*editor, opened, satinLettering(4, "Hi"), std::nullopt),
              std::nullopt);
    // A lettering without an original is new and goes to the end, so it sews last.
    EXPECT_EQ(editor->design().objects.back().id(), id(4));
    EXPECT_EQ(editor->selectedObjectID(), id(4));
    EXPECT_EQ(editor->undoLabel(), "Add Lettering");
    editor->undo();

    // An edit of the lettering as the sheet received it.
    LetteringObject edited = satinLettering(2, "ABD");
    // The last argument is the lettering as the sheet opened it. It must still equal the one in
    // the design, which is why the previous addition and this edit are each undone before the next
    // call.
    EXPECT_EQ(letteringOperations::applyLettering(*editor, editor->revision(), edited, satinLettering(2)),
              std::nullopt);
    EXPECT_EQ(editor->design().objects[1].as<LetteringObject>()->text, "ABD");
    EXPECT_EQ(editor->undoLabel(), "Object Properties");
    editor->undo();

    // Applying the saved lettering unchanged records no step.
    const auto steps = editor->undoStack().depth();
    EXPECT_EQ(letteringOperations::applyLettering(*editor, editor->revision(), satinLettering(2), satinLettering(2)),
              std::nullopt);
    EXPECT_EQ(editor->undoStack().depth(), steps);

    // Converting replaces the lettering in place by its letters, the first selected.
    EXPECT_EQ(letteringOperations::convertLettering(*editor, editor->revision(), satinLettering(2)), std::nullopt);
    const auto& objects = editor->design().objects;
    // Two neighbours and at least three letters. The assertion also guards the accesses to front,
    // back and index 1 that follow.
    ASSERT_GE(objects.size(), 5u);
    EXPECT_EQ(objects.front().id(), id(1));
    EXPECT_EQ(objects.back().id(), id(3));
    // The lettering itself is gone, so its id no longer finds anything.
    EXPECT_FALSE(editor->design().indexOf(id(2)));
    // The lettering was at index 1, so its first letter now starts there.
    EXPECT_EQ(editor->selectedObjectID(), objects[1].id());
    EXPECT_EQ(editor->undoLabel(), "Convert Lettering to Objects");
    editor->undo();
    // One undo brings back the lettering and removes all of its letters, so the replacement was a
    // single step.
    EXPECT_EQ(editor->design(), start);
}

TEST(Lettering, NewIntoAnEmptyPaletteAddsNavyInTheSameStep)
{
    Design start = design({run(1)});
    // With no thread at all the new lettering would have a colour index that points at nothing, so
    // the operation has to add one.
    start.colors.clear();
    auto editor = test::editor(start);
    EXPECT_EQ(letteringOperations::applyLettering(*editor, editor->revision(), satinLettering(4, "Hi"), std::nullopt),
              std::nullopt);
    ASSERT_EQ(editor->design().colors.size(), 1u);
    EXPECT_EQ(editor->design().colors[0].name, "Navy");
    editor->undo();
    // Comparing the whole design shows that the added thread goes away together with the
    // lettering.
    EXPECT_EQ(editor->design(), start);
}

TEST(Lettering, Refusals)
{
    const Design start = design({run(1), satinLettering(2)});
    LetteringObject lockedLettering = satinLettering(2);
    lockedLettering.base.locked = true;
    Design lockedDesign = design({run(1), lockedLettering});
    LetteringObject blank = satinLettering(2, " ");
    Design blankDesign = design({run(1), blank});
    LetteringObject unlayable = satinLettering(5, "A");
    // A negative height cannot be laid out. This object reaches the operation only as a new draft
    // and is in none of the designs.
    unlayable.parameters.heightMM = -4;
    const std::string reopen = "The design changed. Reopen Lettering.";
    using Act = std::function<std::optional<std::string>(DesignEditorModel&, std::uint64_t)>;
    struct Case {
        std::string name;
        Design design;
        bool readOnly;
        bool stale; // another edit reached the design after the sheet opened
        Act act;
        // Every case must be refused. Without the star the returned sentence has to match this one
        // exactly.
        std::optional<std::string> error; // "*": any non-empty sentence
    };
    // The returned function holds its own copies of both letterings, so a case does not depend on
    // the arguments that built it. The editor and revision are supplied when the case runs.
    const auto apply = [](LetteringObject lettering, std::optional<LetteringObject> original) {
        return Act([=](DesignEditorModel& e, std::uint64_t r) {
            return letteringOperations::applyLettering(e, r, lettering, original);
        });
    };
    const auto convert = [](LetteringObject lettering) {
        return Act([=](DesignEditorModel& e, std::uint64_t r) { return letteringOperations::convertLettering(e, r, lettering); });
    };
    // The draft differs from the locked lettering in its text, because applying an unchanged
    // lettering is accepted without a step and would not put the lock to the test.
    LetteringObject lockedDraft = lockedLettering;
    lockedDraft.text = "Z";
    // The edit and convert cases with texts X and Y claim an original that the design does not
    // hold, as if the object had changed while the sheet was open. The taken id is 2, which
    // belongs to the lettering already in the design.
    const std::vector<Case> cases = {
        {"new, stale", start, false, true, apply(satinLettering(5), std::nullopt), reopen},
        {"new, read-only", start, true, false, apply(satinLettering(5), std::nullopt), reopen},
        {"new, id taken", start, false, false, apply(satinLettering(2), std::nullopt), ""},
        {"new, cannot be laid out", start, false, false, apply(unlayable, std::nullopt), "*"},
        {"edit, other id", start, false, false, apply(satinLettering(5), satinLettering(2)), ""},
        {"edit, changed under the sheet", start, false, false, apply(satinLettering(2, "X"), satinLettering(2, "Y")), ""},
        {"edit, locked", lockedDesign, false, false, apply(lockedDraft, lockedLettering), "*"},
        {"convert, stale", start, false, true, convert(satinLettering(2)), ""},
        {"convert, read-only", start, true, false, convert(satinLettering(2)), ""},
        {"convert, locked", lockedDesign, false, false, convert(lockedLettering), ""},
        {"convert, changed", start, false, false, convert(satinLettering(2, "X")), ""},
        {"convert, empty", blankDesign, false, false, convert(blank), "Lettering is empty or component IDs conflict."},
    };
    // Each case gets an editor of its own, so a revision or an undo step cannot carry over to the
    // next one.
    for (const auto& c : cases) {
        auto editor = c.readOnly ? readOnlyEditor(c.design) : test::editor(c.design);
        // Read before the stale edit below. That order is what makes the revision outdated in
        // those cases.
        const auto opened = editor->revision();
        // An edit since the sheet opened (one undone again would bring its state back).
        if (c.stale)
            newObjectOperations::addStarter(*editor, editor->revision(), newObjectOperations::Starter::run);
        // The snapshot comes after the stale edit, so the starter object is part of the state that
        // the refused operation must leave alone.
        const Design before = editor->design();
        const auto steps = editor->undoStack().depth();
        const auto failure = c.act(*editor, opened);
        // Stops the test if an operation went through, since there would be no sentence to look at
        // below.
        ASSERT_TRUE(failure) << c.name;
        if (c.error == "*")
            EXPECT_FALSE(failure->empty()) << c.name;
        else
            EXPECT_EQ(failure, c.error) << c.name;
        EXPECT_EQ(editor->design(), before) << c.name;
        // An equal design alone would not reveal a step that changed nothing, so the history depth
        // is compared too.
        EXPECT_EQ(editor->undoStack().depth(), steps) << c.name;
    }
}

TEST(Footprints, KnockdownsSewBeforeAndBordersAfterTheirSources)
{
    // Sources at indices 2 and 5.
    const Design start = design({run(1), run(2, 0, 3), satin(3, 10), run(4, 0, 6), run(5, 0, 9), satin(6, 40)});
    struct Case {
        FootprintObject::Mode mode;
        std::size_t index;
        std::string label;
    };
    // A knockdown takes the index of its first source, 2, and pushes that source to 3. A border
    // goes right after its last source, at 5 + 1 = 6.
    const std::vector<Case> cases = {
        {FootprintObject::Mode::knockdown, 2, "Add Knockdown"},
        {FootprintObject::Mode::border, 6, "Add Border"},
    };
    for (const auto& c : cases) {
        auto editor = test::editor(start);
        // The sources are named in reverse order, 6 before 3, to show that the position follows
        // from the design's order and not from this list.
        const auto draft = footprint(20, {id(6), id(3)}, c.mode);
        ASSERT_TRUE(footprintOperations::create(*editor, editor->revision(), draft)) << editor->lastError().value_or("");
        EXPECT_EQ(editor->design().indexOf(id(20)), c.index);
        EXPECT_EQ(editor->selectedObjectID(), id(20));
        EXPECT_EQ(editor->undoLabel(), c.label);
        editor->undo();
        // Undo must restore the order of the objects as well as remove the footprint.
        EXPECT_EQ(editor->design(), start);
    }
}

TEST(Footprints, EditedAndExpanded)
{
    const auto knockdown = footprint(20, {id(2)}, FootprintObject::Mode::knockdown);
    // The knockdown stands before its source, as creating one would place it.
    const Design start = design({run(1), DesignObject(knockdown), satin(2, 40)});
    auto editor = test::editor(start);
    FootprintObject wider = knockdown;
    wider.offsetMM = 3;
    // Like a lettering edit, this takes the draft followed by the footprint as the sheet opened
    // it.
    ASSERT_TRUE(footprintOperations::apply(*editor, editor->revision(), wider, knockdown)) << editor->lastError().value_or("");
    EXPECT_EQ(editor->undoLabel(), "Object Properties");
    // Expanding next passes the unedited knockdown, so the wider offset has to be taken back
    // first.
    editor->undo();

    ASSERT_TRUE(footprintOperations::expand(*editor, editor->revision(), knockdown)) << editor->lastError().value_or("");
    const auto& objects = editor->design().objects;
    // Both neighbours and at least one expanded object. The index 1 used below is then certain to
    // exist.
    ASSERT_GE(objects.size(), 3u);
    EXPECT_FALSE(editor->design().indexOf(id(20)));
    EXPECT_EQ(objects.front().id(), id(1));
    EXPECT_EQ(objects.back().id(), id(2));
    // The pieces take the footprint's place, so they still sew after the run and before the satin,
    // and the first of them is a fill.
    EXPECT_EQ(objects[1].kind(), DesignObject::Kind::fill);
    EXPECT_EQ(editor->selectedObjectID(), objects[1].id());
    EXPECT_EQ(editor->undoLabel(), "Expand Footprint");
    editor->undo();
    EXPECT_EQ(editor->design(), start);
}

TEST(Footprints, Refusals)
{
    const auto draft = footprint(20, {id(2)}, FootprintObject::Mode::border);
    // A source that exists but cannot be seen is a separate case from one that is missing.
    auto hiddenSatin = satin(3, 40);
    hiddenSatin.modifyBase([](ObjectBase& b) { b.visible = false; });
    const Design start = design({run(1), satin(2, 10), hiddenSatin});
    auto lockedFootprint = footprint(21, {id(2)}, FootprintObject::Mode::knockdown);
    lockedFootprint.base.locked = true;
    const Design withLocked = design({run(1), satin(2, 10), DesignObject(lockedFootprint)});
    const std::string reopen = "The design changed or the thread is invalid. Reopen Knockdown / Border.";
    const std::string choose = "Choose visible source objects.";
    struct Case {
        std::string name;
        Design design;
        bool readOnly;
        // The editor and the revision the sheet opened at.
        std::function<bool(DesignEditorModel&, std::uint64_t)> act;
        // Nullopt means a refusal without a sentence: create explains itself in lastError, while a
        // refused expand leaves lastError unset.
        std::optional<std::string> error;
    };
    // The inner function keeps a copy of the footprint, since the one passed in is a temporary.
    auto add = [](FootprintObject f) {
        return [f](DesignEditorModel& e, std::uint64_t r) { return footprintOperations::create(e, r, f); };
    };
    // Adding 1 to the revision makes it outdated without editing the design. The palette has two
    // colours, so index 2 is the first invalid one. Id 9 is in no design, and footprint 1 clashes
    // with the run. The cases that capture by reference use locals that outlive this list.
    const std::vector<Case> cases = {
        {"stale", start, false, [&](auto& e, auto r) { return footprintOperations::create(e, r + 1, draft); }, reopen},
        {"read-only", start, true, add(draft), reopen},
        {"colour at the palette size", start, false, add(footprint(20, {id(2)}, FootprintObject::Mode::border, 2)),
         reopen},
        {"negative colour", start, false, add(footprint(20, {id(2)}, FootprintObject::Mode::border, -1)), reopen},
        {"no sources", start, false, add(footprint(20, {}, FootprintObject::Mode::border)), choose},
        {"missing source", start, false, add(footprint(20, {id(2), id(9)}, FootprintObject::Mode::border)), choose},
        {"source twice", start, false, add(footprint(20, {id(2), id(2)}, FootprintObject::Mode::border)), choose},
        {"hidden source", start, false, add(footprint(20, {id(2), id(3)}, FootprintObject::Mode::border)), choose},
        {"id taken", start, false, add(footprint(1, {id(2)}, FootprintObject::Mode::border)), choose},
        {"expand, stale", withLocked, false, [&](auto& e, auto r) { return footprintOperations::expand(e, r + 1, lockedFootprint); },
         std::nullopt},
        {"expand, locked", withLocked, false,
         [&](auto& e, auto r) { return footprintOperations::expand(e, r, lockedFootprint); }, std::nullopt},
        {"expand, missing", start, false, [&](auto& e, auto r) { return footprintOperations::expand(e, r, draft); }, std::nullopt},
    };
    for (const auto& c : cases) {
        auto editor = c.readOnly ? readOnlyEditor(c.design) : test::editor(c.design);
        const Design before = editor->design();
        EXPECT_FALSE(c.act(*editor, editor->revision())) << c.name;
        EXPECT_EQ(editor->lastError(), c.error) << c.name;
        EXPECT_EQ(editor->design(), before) << c.name;
        // The editor starts without history, so anything that can be undone would come from the
        // refused operation.
        EXPECT_FALSE(editor->undoStack().canUndo()) << c.name;
    }
}

} // namespace
} // namespace qm
