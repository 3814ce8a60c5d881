/*
 * Checks what the canvas does with a lettering object: which drag handles it offers, how large the
 * text entry field's type is, how typed text replaces the old, and how placing and dragging reach
 * the design. The first tests call plain functions on values. The last two go through an editor,
 * where a drag is a chain of previews that leaves the design alone until a commit turns the latest
 * one into an undo step. Points are in millimetres with y growing downwards, so a taller letter
 * has a smaller y at its top.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "App/Editor/LetteringCanvasOperations.h"
#include "Engine/Editing/UndoStack.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Editor/SewingCheck.h"

namespace qm {
namespace {

using namespace test;
using Handle = LetteringBaselineEditing::Handle;
namespace canvasOps = letteringCanvasOperations;

// Keeps only the kind of each handle, in the order returned, so a comparison with an expected list
// checks the order as well as the selection.
std::vector<Handle> handlesOf(const std::optional<DesignObject>& shown)
{
    std::vector<Handle> out;
    for (const auto& h : canvasOps::baselineHandles(shown))
        out.push_back(h.handle);
    return out;
}

TEST(LetteringCanvas, BaselineHandleFilter)
{
    registerLetteringGeneration();
    auto arc = satinLettering(1);
    arc.parameters.baseline = Baseline::arc(80);
    auto circle = satinLettering(1);
    circle.parameters.baseline = Baseline::circle(40, true);
    auto hidden = satinLettering(1);
    hidden.base.visible = false;
    auto locked = satinLettering(1);
    locked.base.locked = true;
    struct Case {
        const char* name;
        std::optional<DesignObject> shown;
        std::vector<Handle> expected;
    };
    // The bend handle goes with a single straight or arched line, and the radius handle takes its
    // place on a circle. Hidden, locked, foreign and absent objects all give an empty list rather
    // than an error.
    const Case cases[] = {
        {"straight single line", DesignObject(satinLettering(1)), {Handle::origin, Handle::height, Handle::bend}},
        {"two lines have no bend", DesignObject(satinLettering(1, "AB\nC")), {Handle::origin, Handle::height}},
        {"arc has no radius", DesignObject(arc), {Handle::origin, Handle::height, Handle::bend}},
        {"circle has no bend", DesignObject(circle), {Handle::origin, Handle::radius, Handle::height}},
        {"hidden", DesignObject(hidden), {}},
        {"locked", DesignObject(locked), {}},
        {"not lettering", run(1), {}},
        {"nothing", std::nullopt, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(handlesOf(c.shown), c.expected) << c.name;
    // The origin handle sits at the baseline origin, the height handle one cap height above it.
    const auto handles = canvasOps::baselineHandles(DesignObject(satinLettering(1)));
    // Indexes 0 and 1 rely on the origin, height order checked above. With the baseline at y 30
    // and a cap height of 10 mm, the height handle is at 30 - 10 = 20.
    EXPECT_EQ(handles[0].point, (FPoint{0, 30}));
    EXPECT_EQ(handles[1].point, (FPoint{0, 20}));
}

TEST(LetteringCanvas, EntryFontSizeFollowsCapHeightOnScreen)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double heightMM, pixelsPerMM, backingScale, expected;
    };
    // The expected size is 0.9 of the cap height in screen points, held between 11 and 72. For 10
    // mm at 8 pixels per mm and scale 2 that is 10 * 8 / 2 = 40 points, and 40 * 0.9 = 36. A scale
    // of 0 and a height that is not a number must still end in a usable size, here the upper
    // limit.
    const Case cases[] = {
        {10, 4, 1, 36},     // 40 points of cap height on screen
        {10, 8, 2, 36},     // the same on a double-density display
        {10, 1, 1, 11},     // zoomed far out: still readable
        {10, 1.2, 1, 11},   // 12 points on screen → 10.8 → 11
        {10, 8, 1, 72},     // 80 points on screen → 72
        {10, 20, 1, 72},    // far in: capped
        {nan, 4, 1, 72},    // not a number
        {10, 4, 0, 72},     // infinite: capped
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(canvasOps::entryFontSize(c.heightMM, c.pixelsPerMM, c.backingScale), c.expected)
            << c.heightMM << " mm at " << c.pixelsPerMM << " px/mm, scale " << c.backingScale;
}

TEST(LetteringCanvas, TypedTextAndBlankText)
{
    auto original = satinLettering(1, "ABC");
    // The overrides carry the text they were made for, so they must not survive a change to other
    // text.
    original.parameters.letterOverrides = LetteringOverrides{"ABC", {}};
    const auto typed = canvasOps::typedLettering(original, "Hello");
    EXPECT_EQ(typed.text, "Hello");
    EXPECT_FALSE(typed.parameters.letterOverrides);
    // Typing changes the text but leaves the shared object properties, the id among them, as they
    // were.
    EXPECT_EQ(typed.base, original.base);
    EXPECT_EQ(canvasOps::typedLettering(original, "").text, " ");
    for (const char* blank : {"", " ", "\t", " \t  "})
        EXPECT_TRUE(canvasOps::isBlankText(blank)) << blank;
    // Only spaces and tabs count as blank. A line break makes the text non-blank even with nothing
    // but spaces around it.
    for (const char* text : {"a", " a ", "\n", " \n "})
        EXPECT_FALSE(canvasOps::isBlankText(text)) << text;
    EXPECT_EQ(canvasOps::undoLabel(Handle::origin), "Adjust Lettering Baseline");
    EXPECT_EQ(canvasOps::undoLabel(Handle::radius), "Adjust Lettering Baseline");
    EXPECT_EQ(canvasOps::undoLabel(Handle::height), "Cap Height");
    EXPECT_EQ(canvasOps::undoLabel(Handle::bend), "Bend Text");
}

TEST(LetteringCanvas, PlacementAddsOneStepAndSews)
{
    // The design starts without objects and without thread colours, so the placement has to supply
    // a colour too.
    auto editor = test::editor(design({}, 0));
    const auto id = canvasOps::placeLettering(*editor, "Text", {12, 34});
    ASSERT_TRUE(id) << editor->lastError().value_or("");
    EXPECT_EQ(editor->selectedObjectID(), id);
    EXPECT_EQ(editor->undoLabel(), "Add Lettering");
    // The depth of 1 together with the single colour below shows that the new thread and the
    // lettering share one step, so one undo takes both away.
    EXPECT_EQ(editor->undoStack().depth(), 1);
    const auto object = editor->design().object(*id);
    ASSERT_TRUE(object);
    // The cast gives null for another kind of object, so it is checked before the fields are read.
    const auto* placed = object->as<LetteringObject>();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->text, "Text");
    EXPECT_EQ(placed->parameters.origin, (FPoint{12, 34}));
    EXPECT_GE(placed->parameters.heightMM, 10.0);
    EXPECT_EQ(editor->design().colors.size(), 1u);
    // Looks at the stitches and not just at the object: the placed default must sew without
    // stitches that are too short or jumps left untrimmed.
    const auto faults = sewingFaults(editor->design());
    EXPECT_EQ(faults.shortStitches, 0u) << faults.where;
    EXPECT_EQ(faults.untrimmedJumps, 0u) << faults.where;

    // Refused: a point that is not finite, a read-only document.
    EXPECT_FALSE(canvasOps::placeLettering(*editor, "Text", {std::nan(""), 0}));
    auto readOnly = readOnlyEditor(design({}, 0));
    EXPECT_FALSE(canvasOps::placeLettering(*readOnly, "Text", {0, 0}));
    EXPECT_TRUE(readOnly->design().objects.empty());
}

TEST(LetteringCanvas, HandleDragIsOnePreviewedStep)
{
    // This copy is the state at the start of the drag. It is handed to each preview and later
    // compared with the design after undo.
    const auto lettering = satinLettering(1);
    auto editor = test::editor(design({DesignObject(lettering)}));
    // The lettering has to be selected first, since a preview for an unselected one is refused, as
    // the end of this test shows.
    editor->setSelectedObjectID(lettering.base.id);
    // Each move previews from the original, never from the last preview.
    for (double dy : {-2.0, -4.0, -6.0})
        ASSERT_TRUE(canvasOps::previewBaselineDrag(*editor, Handle::height, lettering, {0, 20}, {0, 20 + dy}))
            << editor->lastError().value_or("");
    // The last move puts the handle at 20 - 6 = 14, and 30 - 14 gives 16 mm. Adding the three
    // moves up would have given 10 + 12 = 22 mm.
    EXPECT_DOUBLE_EQ(editor->previewObject()->as<LetteringObject>()->parameters.heightMM, 16);
    // Previews live beside the design, which stays as it was until the commit.
    EXPECT_EQ(editor->design().objects[0], DesignObject(lettering));
    editor->commitObjectPreview(std::string(canvasOps::undoLabel(Handle::height)));
    EXPECT_EQ(editor->undoLabel(), "Cap Height");
    // Three previews and one commit make a single step.
    EXPECT_EQ(editor->undoStack().depth(), 1);
    EXPECT_DOUBLE_EQ(editor->design().objects[0].as<LetteringObject>()->parameters.heightMM, 16);
    editor->undo();
    EXPECT_EQ(editor->design().objects[0], DesignObject(lettering));

    // Out of range: the engine's sentence, no preview, and releasing commits nothing.
    ASSERT_FALSE(canvasOps::previewBaselineDrag(*editor, Handle::height, lettering, {0, 20}, {0, 20 + 600}));
    // Dragging to y 620 puts the handle 590 mm below the baseline, which would be a negative cap
    // height.
    EXPECT_EQ(editor->lastError(), "Cap height must be between 1 and 500 mm.");
    EXPECT_FALSE(editor->previewObject());
    editor->commitObjectPreview("Cap Height");
    // The undo above had already brought the depth back to 0, so a commit without a preview would
    // show up here as 1.
    EXPECT_EQ(editor->undoStack().depth(), 0);

    // A lettering that is no longer the selection, or hidden: refused, preview dropped.
    editor->setSelectedObjectID(std::nullopt);
    EXPECT_FALSE(canvasOps::previewBaselineDrag(*editor, Handle::origin, lettering, {0, 30}, {5, 30}));
    EXPECT_FALSE(editor->previewObject());
}

} // namespace
} // namespace qm
