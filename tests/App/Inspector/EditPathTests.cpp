/*
 * Drives ObjectInspector and the inspectorEditing functions without widgets and checks what
 * reaches the editor: stored design, undo steps and their labels, preview and last error. An edit
 * goes from a row into the inspector's draft, and a commit turns the draft into one undo step, or
 * into none when it is unchanged or refused. Slider drags and lettering text also send previews,
 * paced by a manual clock that moves only when a test advances it. The tests near the end cover
 * applying a whole object and converting fills.
 */
#include <gtest/gtest.h>

#include "App/Inspector/InspectorEditing.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Model/AppliqueObject.h"
#include "Engine/Model/FillObject.h"
#include "tests/App/Inspector/InspectorTestSupport.h"

namespace qm {
namespace {

using namespace test;
using namespace std::chrono_literals;

// The pointer from as() is used unchecked, so the object must be a satin. The field behind the
// "Row spacing" row is called density, yet it holds the spacing itself.
double spacingOf(const DesignObject& object)
{
    return object.as<SatinObject>()->parameters.density;
}

TEST(InspectorEditPath, TypingCommitsOnReturnAndAgainOnFocusLossWithOneStep)
{
    InspectorFixture f({satin(1)});
    auto& inspector = *f.inspector;
    const auto row = valueRow(inspector, "Row spacing");
    // The value goes to the draft alone. The commits below need only the row's label, because the
    // draft already carries the number.
    inspector.typeValue(row, 0.5);
    EXPECT_DOUBLE_EQ(spacingOf(inspector.draft()), 0.5);
    EXPECT_EQ(f.steps(), 0u); // typing writes the draft only
    EXPECT_FALSE(f.editor->previewObject());
    inspector.commitDraft(row.spec.label); // Return
    // Return and the focus loss that follows it both commit in real use. By the second call the
    // draft equals the stored object, which is why the count stays at one.
    inspector.commitDraft(row.spec.label); // leaving the field
    EXPECT_EQ(f.steps(), 1u);
    EXPECT_EQ(f.editor->undoLabel(), "Row spacing");
    EXPECT_DOUBLE_EQ(spacingOf(f.stored()), 0.5);
    EXPECT_DOUBLE_EQ(spacingOf(inspector.object()), 0.5);

    // The number as displayed writes nothing; a typed number outside the slider is kept.
    inspector.typeValue(row, 0.5);
    inspector.commitDraft(row.spec.label);
    EXPECT_EQ(f.steps(), 1u);
    inspector.typeValue(valueRow(inspector, "Max stitch length"), 15);
    inspector.commitDraft("Max stitch length");
    EXPECT_EQ(f.steps(), 2u);
    EXPECT_DOUBLE_EQ(f.stored().as<SatinObject>()->parameters.maxColumnWidth, 15);
}

// A slider drag records one step when released and never starts more than one preview per
// frame, however many steps the slider sends; the step holds the last value.
TEST(InspectorEditPath, SliderDragIsOneStepWithAtMostOnePreviewPerFrame)
{
    InspectorFixture f({satin(1)});
    auto& inspector = *f.inspector;
    FieldSpy spy(*f.editor);
    const auto row = valueRow(inspector, "Row spacing");
    // Opens the drag, so that the slideValue calls up to the matching dragChanged(false) are
    // previewed and gathered into one step.
    inspector.dragChanged(true, row.spec.label);
    // The values run from 0.4201 to 0.601 and mostly miss the slider's 0.02 grid. The clock stands
    // still during the loop, so all ten fall within one frame.
    for (int i = 1; i <= 10; ++i)
        inspector.slideValue(row, 0.4 + i * 0.0201);
    EXPECT_EQ(spy.count(EditorField::previewObject), 1); // the first step only, within one frame
    EXPECT_EQ(f.steps(), 0u);
    // Time passes only here. The value held back during the first frame is now previewed, giving
    // the second count without another slider call.
    f.clock->advance(20ms);
    EXPECT_EQ(spy.count(EditorField::previewObject), 2); // the newest value at the next frame
    inspector.slideValue(row, 0.7);
    // The last value lies off the grid on purpose: 0.801 / 0.02 is 40.05, which rounds to 40
    // steps, so 0.8 is stored. The release follows with no clock advance, so the step must take
    // this value and not the last one previewed.
    inspector.slideValue(row, 0.801);
    inspector.dragChanged(false, row.spec.label);
    EXPECT_EQ(f.steps(), 1u);
    EXPECT_EQ(f.editor->undoLabel(), "Row spacing");
    const double stored = spacingOf(f.stored());
    EXPECT_NEAR(stored, 0.8, 1e-12);
    // Rounding to whole 0.02 steps must give the same number back, which proves that the stored
    // value sits on the grid.
    EXPECT_NEAR(std::round(stored / 0.02) * 0.02, stored, 1e-12);
    EXPECT_FALSE(inspector.isDragging());
    EXPECT_EQ(inspector.draft(), f.stored());
    EXPECT_FALSE(f.editor->previewObject());
    // A frame timer left running after the release could bring back a preview of an edit that is
    // already stored.
    EXPECT_EQ(f.clock->activeTimers(), 0u);
    // One undo goes from 0.8 straight back to 0.4, with none of the drag's intermediate values.
    // The draft follows without a setObject call from the test.
    f.editor->undo();
    EXPECT_DOUBLE_EQ(spacingOf(f.stored()), 0.4);
    EXPECT_DOUBLE_EQ(spacingOf(inspector.draft()), 0.4);
}

TEST(InspectorEditPath, DraftStaysWhileDraggingAndFollowsTheObjectOtherwise)
{
    InspectorFixture f({satin(1)});
    auto& inspector = *f.inspector;
    const auto row = valueRow(inspector, "Pull compensation");
    inspector.dragChanged(true, row.spec.label);
    inspector.slideValue(row, 0.5);
    // This is a copy, so the new name exists only in what setObject receives. The editor's design
    // keeps "Satin 1".
    auto changed = f.stored();
    changed.modifyBase([](ObjectBase& b) { b.name = "Renamed"; });
    inspector.setObject(changed);
    // Taking over the incoming object in mid-drag would pull the value from under the user's
    // pointer, so both the old name and the dragged 0.5 must survive.
    EXPECT_EQ(inspector.draft().base().name, "Satin 1");
    EXPECT_DOUBLE_EQ(inspector.draft().as<SatinObject>()->parameters.pullCompensation, 0.5);
    inspector.dragChanged(false, row.spec.label);
    // Once the drag ends, the draft is compared with the editor's object, not with the renamed
    // copy handed in earlier.
    EXPECT_EQ(inspector.draft(), *f.editor->selectedObject());
}

TEST(InspectorEditPath, RefusedCommitShowsTheErrorAndRevertsTheDraft)
{
    InspectorFixture f({run(1)});
    auto& inspector = *f.inspector;
    const auto row = valueRow(inspector, "Stitch length");
    // The draft takes the negative length; it is the commit that refuses it. The design therefore
    // keeps its old value and there is nothing to undo.
    inspector.typeValue(row, -3);
    inspector.commitDraft(row.spec.label);
    EXPECT_EQ(f.steps(), 0u);
    ASSERT_TRUE(inspector.failure());
    EXPECT_FALSE(inspector.failure()->empty());
    // Without this reset the field would go on showing -3 although the design never accepted it.
    EXPECT_EQ(inspector.draft(), inspector.object());
    // The next successful commit clears the line.
    inspector.typeValue(valueRow(inspector, "Stitch length"), 3);
    inspector.commitDraft(row.spec.label);
    EXPECT_FALSE(inspector.failure());
    EXPECT_EQ(f.steps(), 1u);
}

TEST(InspectorEditPath, PickersFlagsAndUnderlayButtonsCommitAtOnce)
{
    InspectorFixture f({run(1), satin(2, 30)});
    auto& inspector = *f.inspector;
    // Fetched as a copy before the edit. The second choice below looks the row up again, so that
    // it works from the row as it is after the change.
    const auto passes = findRow<ChoiceRow>(inspector.rows(), "Passes");
    inspector.choose(passes, "2");
    EXPECT_EQ(f.editor->undoLabel(), "Passes");
    EXPECT_EQ(f.stored().as<RunObject>()->parameters.passes, 2);
    inspector.choose(findRow<ChoiceRow>(inspector.rows(), "Passes"), "2");
    EXPECT_EQ(f.steps(), 1u); // the current entry again records nothing
    inspector.setFlag(flagRow(inspector, "Tie-off"), true);
    EXPECT_EQ(f.editor->undoLabel(), "Tie-off");
    inspector.setFlag(flagRow(inspector, "Close path"), true);
    EXPECT_TRUE(f.stored().as<RunObject>()->path.closed);
    inspector.choose(findRow<ChoiceRow>(inspector.rows(), "Corners"), "rounded");
    // The picker entry "rounded" is stored as a radius of 1.0 mm, not as a flag.
    EXPECT_EQ(f.stored().as<RunObject>()->parameters.cornerRadiusMM, 1.0);
    // Passes, Tie-off, Close path and Corners make four. The repeated "2" adds none.
    EXPECT_EQ(f.steps(), 4u);

    f.editor->setSelectedObjectID(id(2));
    // The fixture built its inspector for object 1, so the satin gets one of its own. stored()
    // reads the first object, which is why the checks below index objects[1] directly.
    ObjectInspector satinInspector(f.editor.get(), *f.editor->selectedObject(), f.clock);
    const auto buttons = findRow<UnderlayButtons>(satinInspector.rows(), "Underlay");
    satinInspector.toggleUnderlayKind(buttons, UnderlayKind::zigzag);
    EXPECT_EQ(f.editor->undoLabel(), "Zigzag Underlay");
    // The toggle adds zigzag to the kinds already set. The centre run stays, so this is a set of
    // kinds and not a choice between them.
    EXPECT_EQ(f.editor->design().objects[1].as<SatinObject>()->parameters.underlay.kinds,
              (std::set<UnderlayKind>{UnderlayKind::centerRun, UnderlayKind::zigzag}));
    const auto inset = valueRow(satinInspector, "Underlay inset");
    satinInspector.typeValue(inset, 0.45);
    satinInspector.commitDraft("Underlay inset");
    EXPECT_EQ(f.editor->undoLabel(), "Underlay inset");
    EXPECT_DOUBLE_EQ(f.editor->design().objects[1].as<SatinObject>()->parameters.underlay.inset, 0.45);
}

TEST(InspectorEditPath, PhotoFillConversionIsUndoable)
{
    auto photo = fill(1);
    // The presence of the optional coverage is what makes this a photo fill. An empty field is
    // enough for the conversion to have something to remove.
    photo.modifyPayload([](DesignObject::Payload& p) { std::get<FillObject>(p).coverage = PhotoCoverageField{}; });
    InspectorFixture f({photo});
    f.inspector->run(InspectorCommand::convertToOrdinaryFill);
    EXPECT_EQ(f.editor->undoLabel(), "Convert Photo Fill");
    EXPECT_FALSE(f.stored().as<FillObject>()->coverage);
    EXPECT_EQ(f.stored().as<FillObject>()->outline, photo.as<FillObject>()->outline);
    // Depends on the row order: Row spacing, Stitch length and Fill angle come first, so the
    // pattern picker is at index 3.
    EXPECT_TRUE(std::holds_alternative<ChoiceRow>(f.inspector->rows()[3])); // the pattern picker is back
    f.editor->undo();
    EXPECT_TRUE(f.inspector->draft().as<FillObject>()->coverage);
}

TEST(InspectorEditPath, LetteringTypingRunIsOneStepNamedText)
{
    auto object = lettering(1, "AB");
    object.modifyPayload([](DesignObject::Payload& p) {
        // Overrides are set, even though empty, so that the check after the commit can tell that
        // changing the text removed them.
        std::get<LetteringObject>(p).parameters.letterOverrides = LetteringOverrides{};
    });
    InspectorFixture f({object});
    auto& inspector = *f.inspector;
    FieldSpy spy(*f.editor);
    inspector.setTextFocused(true);
    // Each keystroke is followed by 20 ms, longer than a frame, so pacing merges none of the three
    // and the preview count is exactly 3.
    for (const char* text : {"ABC", "ABCD", "ABCDE"}) {
        inspector.setLetteringText(text);
        f.clock->advance(20ms);
    }
    EXPECT_EQ(spy.count(EditorField::previewObject), 3); // the canvas showed every keystroke
    EXPECT_EQ(f.steps(), 0u);
    // displayedDesign() includes the preview, while the step count above shows that the design
    // itself has not changed yet.
    EXPECT_EQ(f.editor->displayedDesign().objects[0].as<LetteringObject>()->text, "ABCDE");
    inspector.commitText();
    EXPECT_EQ(f.steps(), 1u);
    EXPECT_EQ(f.editor->undoLabel(), "Text");
    EXPECT_EQ(f.stored().as<LetteringObject>()->text, "ABCDE");
    EXPECT_FALSE(f.stored().as<LetteringObject>()->parameters.letterOverrides);
    // Leaving the field after the submit commits nothing more; focusing and leaving without
    // typing commits nothing.
    inspector.setTextFocused(false);
    inspector.setTextFocused(true);
    inspector.setTextFocused(false);
    EXPECT_EQ(f.steps(), 1u);
    // Typing and clicking elsewhere commits the run.
    inspector.setTextFocused(true);
    inspector.setLetteringText("ABCDEF");
    inspector.setTextFocused(false);
    EXPECT_EQ(f.steps(), 2u);
    EXPECT_EQ(f.stored().as<LetteringObject>()->text, "ABCDEF");
}

TEST(InspectorEditPath, LetteringFontAndCharacterSheetEdits)
{
    // Starts without an embedded font, so the font found after useFont must have come from that
    // call.
    InspectorFixture f({lettering(1, "AB", false)});
    auto& inspector = *f.inspector;
    const auto& font = BuiltInFonts::runSans();
    inspector.useFont(font);
    EXPECT_EQ(f.editor->undoLabel(), "Font");
    // Points into the editor's design, so it is read before the character edits further down
    // replace the object's content.
    const auto* stored = f.stored().as<LetteringObject>();
    EXPECT_EQ(stored->fontID, font.id);
    ASSERT_TRUE(stored->embeddedFont);
    EXPECT_EQ(findRow<FontRow>(inspector.rows(), "Font").title, font.name);
    EXPECT_TRUE(findRow<FontRow>(inspector.rows(), "Font").canBrowseCharacters);
    for (const char* text : {"ABC", "ABCD", "ABCDE"})
        inspector.setTextFromCharacters(text);
    // One step for the font and one for each of the three character edits. Unlike a typing run,
    // text from the character sheet is committed on each call.
    EXPECT_EQ(f.steps(), 4u);
    EXPECT_EQ(f.editor->undoLabel(), "Text");
}

TEST(InspectorEditPath, HeaderRenameAndThread)
{
    InspectorFixture f({run(1, 0, 0, 3)});
    auto& inspector = *f.inspector;
    // The run has color index 3, which has no thread in this design. The title then counts from
    // one, so index 3 reads "Color 4".
    const auto invalid = inspector.threadLabel();
    EXPECT_FALSE(invalid.valid);
    EXPECT_EQ(invalid.title, "Color 4");
    EXPECT_EQ(invalid.tooltip, "");
    EXPECT_EQ(invalid.accessibleValue, "No thread");
    inspector.chooseThread(1);
    EXPECT_EQ(f.editor->undoLabel(), "Thread");
    const auto valid = inspector.threadLabel();
    EXPECT_TRUE(valid.valid);
    // Index 1 reads "Color 1" here, so a valid title is not the index plus one as in the invalid
    // case.
    EXPECT_EQ(valid.title, "Color 1");
    EXPECT_EQ(valid.tooltip, "Color 1 · #C81E1E");
    inspector.chooseThread(1);
    EXPECT_EQ(f.steps(), 1u);

    struct Case {
        std::string typed;
        std::string stored;
        std::size_t steps;
    };
    // The cases run in order on one inspector and the step counts add up, starting from the thread
    // change. A blank name and the current name add nothing; the third is trimmed to "Border" and
    // brings the count to 2.
    const Case cases[] = {{"   ", "Run 1", 1}, {"Run 1", "Run 1", 1}, {" \tBorder\t ", "Border", 2}};
    for (const auto& c : cases) {
        inspector.setNameDraft(c.typed);
        inspector.rename();
        EXPECT_EQ(f.stored().base().name, c.stored) << c.typed;
        // The name draft must end up as the stored name even when nothing was recorded, or the
        // field would keep the blanks.
        EXPECT_EQ(inspector.nameDraft(), c.stored) << c.typed;
        EXPECT_EQ(f.steps(), c.steps) << c.typed;
    }
    EXPECT_EQ(f.editor->undoLabel(), "Rename");
}

TEST(InspectorEditPath, NoticesAndEditability)
{
    auto clipped = run(1);
    clipped.modifyBase([](ObjectBase& b) { b.sewingClip = SewingClip{}; });
    struct Case {
        const char* name;
        DesignObject object;
        bool readOnly;
        std::optional<std::string> hoop;
        std::optional<std::string> state;
    };
    const std::string readOnlyText = "This document is read-only. Editing controls are unavailable.";
    const std::string lockedText = "Source geometry is locked. Unlock it below to edit.";
    // The third case sets both conditions to fix their precedence: the read-only text wins over
    // the locked text. The hoop notice is separate and leaves the object editable.
    const std::vector<Case> cases = {
        {"plain", run(1), false, std::nullopt, std::nullopt},
        {"locked", locked(run(1)), false, std::nullopt, lockedText},
        {"read-only and locked", locked(run(1)), true, std::nullopt, readOnlyText},
        {"hoop section",
         clipped,
         false,
         "Hoop section: only stitches inside this section sew. Source geometry remains editable.",
         std::nullopt},
    };
    for (const auto& c : cases) {
        InspectorFixture f({c.object}, 1, c.readOnly);
        EXPECT_EQ(f.inspector->hoopSectionNotice(), c.hoop) << c.name;
        EXPECT_EQ(f.inspector->stateNotice(), c.state) << c.name;
        // Ties the two answers together: an object can be edited exactly when there is no state
        // notice.
        EXPECT_EQ(f.inspector->isEditable(), !c.state) << c.name;
    }
    // A locked object refuses commits without a message.
    InspectorFixture f({locked(run(1))});
    f.inspector->typeValue(valueRow(*f.inspector, "Stitch length"), 4);
    f.inspector->commitDraft("Stitch length");
    EXPECT_EQ(f.steps(), 0u);
    EXPECT_FALSE(f.inspector->failure());
    // Although nothing is reported, the typed 4 is dropped and the draft matches the object again.
    EXPECT_EQ(f.inspector->draft(), f.inspector->object());
}

TEST(InspectorEditing, ApplyObjectChangeRules)
{
    auto editor = test::editor(design({run(1), locked(run(2, 0, 10))}));
    auto moved = run(1, 5);
    // Marked as imported so that the check after the call can see the mark change to authored when
    // the edit is applied.
    moved.modifyBase([](ObjectBase& b) { b.provenance = Provenance::imported; });
    EXPECT_TRUE(inspectorEditing::applyObjectChange(*editor, moved, "Move"));
    EXPECT_EQ(editor->design().objects[0].base().provenance, Provenance::authored);
    // Object 2 is locked and object 3 is not in the design. Both are refused with no error set,
    // unlike the stale object below.
    EXPECT_FALSE(inspectorEditing::applyObjectChange(*editor, run(2, 5, 10), "Move"));
    EXPECT_FALSE(inspectorEditing::applyObjectChange(*editor, run(3), "Move"));
    EXPECT_FALSE(editor->lastError());
    // The last argument is the object as the caller last saw it. The stored run has already become
    // run(1, 5), so run(1) no longer matches and the change is refused with a message.
    EXPECT_FALSE(inspectorEditing::applyObjectChange(*editor, run(1, 9), "Move", run(1)));
    EXPECT_EQ(editor->lastError(), "The object changed. Reopen its properties before applying.");
    EXPECT_EQ(editor->undoStack().steps.size(), 1u);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

using namespace test;

TEST(InspectorEditPath, PhotoFillThatIsCrossStitchFailsEveryCommitUntilConverted)
{
    auto photo = fill(1);
    photo.modifyPayload([](DesignObject::Payload& p) {
        auto& f = std::get<FillObject>(p);
        f.coverage = PhotoCoverageField{};
    });
    // Cross-stitch and photo coverage exclude each other, so this object is invalid before any
    // edit. That is why even a harmless stitch length is refused below.
    setCrossStitch(photo, true);
    InspectorFixture f({photo});
    auto& inspector = *f.inspector;
    EXPECT_EQ(rowTitles(inspector.rows()).size(), 5u);
    inspector.typeValue(valueRow(inspector, "Stitch length"), 3.0);
    inspector.commitDraft("Stitch length");
    EXPECT_EQ(inspector.failure(), "Continuous photo coverage needs a row fill. Convert to ordinary fill before "
                                   "choosing contour or cross-stitch.");
    EXPECT_EQ(f.steps(), 0u);
    inspector.run(InspectorCommand::convertToOrdinaryFill);
    EXPECT_EQ(inspector.failure().value_or(""), "");
    // The conversion removes the coverage and with it the conflict, so it succeeds where the value
    // edit failed and clears the old message.
    EXPECT_EQ(f.steps(), 1u);
    EXPECT_FALSE(inspector.failure());
    EXPECT_FALSE(f.stored().as<FillObject>()->coverage);
}

TEST(InspectorEditPath, FootprintModeSwitchKeepsBothSettings)
{
    FootprintObject footprint(base(1, "Footprint"), {line({{0, 0}, {30, 0}, {30, 20}, {0, 20}}, true)}, {}, 0.4, 0.1,
                              FootprintObject::Mode::knockdown);
    InspectorFixture f({footprint});
    auto& inspector = *f.inspector;
    inspector.typeValue(valueRow(inspector, "Fill spacing"), 2.5);
    inspector.commitDraft("Fill spacing");
    inspector.choose(findRow<ChoiceRow>(inspector.rows(), "Mode"), "border");
    EXPECT_EQ(f.editor->undoLabel(), "Footprint Mode");
    // The fill rows are gone in border mode, but the 2.5 typed before the switch stays in the
    // object and is read again after switching back.
    EXPECT_EQ(rowTitles(inspector.rows()),
              (std::vector<std::string>{"Mode", "Boundary offset", "Run stitch length", "Passes"}));
    inspector.choose(findRow<ChoiceRow>(inspector.rows(), "Passes"), "3");
    EXPECT_EQ(std::get<FootprintObject>(f.stored().payload()).run.passes, 3);
    inspector.choose(findRow<ChoiceRow>(inspector.rows(), "Mode"), "knockdown");
    EXPECT_DOUBLE_EQ(inspector.value(valueRow(inspector, "Fill spacing")), 2.5);
    // Fill spacing, Mode, Passes and Mode again: four edits, four steps.
    EXPECT_EQ(f.steps(), 4u);
}

TEST(FillToApplique, ConvertsOnlyAnUnchangedUnlockedFill)
{
    auto lockedFill = fill(4, 80);
    lockedFill.modifyBase([](ObjectBase& b) { b.locked = true; });
    // Each case gets a new editor over this design, so no conversion carries over to the next. It
    // also serves as the reference for an unchanged result.
    const Design start = design({fill(1), imported(2), run(3), lockedFill});
    struct Case {
        std::string name;
        DesignObject object;
        bool converted;
    };
    // The object in a case is what the user was shown. The second one has the id of a stored fill
    // but other geometry, so converting it would act on an outdated view.
    const std::vector<Case> cases = {
        {"fill", fill(1), true},
        {"changed since shown", fill(1, 5), false},
        {"imported stitches", imported(2), false},
        {"run", run(3), false},
        {"locked fill", lockedFill, false},
        {"missing", fill(9), false},
    };
    for (const auto& c : cases) {
        auto editor = test::editor(start);
        EXPECT_EQ(inspectorEditing::convertFillToApplique(*editor, c.object), c.converted) << c.name;
        EXPECT_FALSE(editor->lastError()) << c.name;
        if (!c.converted) {
            EXPECT_EQ(editor->design(), start) << c.name;
            continue;
        }
        // The appliqué takes over the fill's index, id, name and outline, so sewing order and
        // identity survive. Its parameters are the defaults, not values taken from the fill.
        const auto* applique = editor->design().objects[0].as<AppliqueObject>();
        ASSERT_TRUE(applique) << c.name;
        EXPECT_EQ(applique->base.id, id(1));
        EXPECT_EQ(applique->base.name, "Fill 1");
        EXPECT_EQ(applique->outline, start.objects[0].as<FillObject>()->outline);
        EXPECT_EQ(applique->parameters, AppliqueParameters{});
        ASSERT_TRUE(applique->base.decisionTrail);
        EXPECT_EQ(applique->base.decisionTrail->back().title, "Appliqué source");
        EXPECT_EQ(editor->undoLabel(), "Object Properties");
    }
}

} // namespace
} // namespace qm
