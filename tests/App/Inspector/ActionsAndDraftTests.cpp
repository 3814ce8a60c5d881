/*
 * Checks which actions the inspector offers for an object, what those actions do to the design,
 * and how an object is turned into the numbers and texts of a properties draft. The action tests
 * put objects into a fixture with an editor, act through the inspector, and read the outcome from
 * the stored design, the undo label or the last error. The draft tests mostly convert single
 * objects directly and compare fields. The final test covers the machine profile selected at the
 * start.
 */
#include <gtest/gtest.h>

#include "App/Inspector/InspectorActions.h"
#include "App/Inspector/ObjectPropertiesDraft.h"
#include "App/Sessions/EditorScreenModel.h"
#include "tests/App/Inspector/InspectorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// Keeps the order of the buttons. With enabledOnly the disabled ones are dropped, so one helper
// checks both what is shown and what can be used.
std::vector<std::string> titles(const std::vector<ActionButton>& buttons, bool enabledOnly = false)
{
    std::vector<std::string> list;
    for (const auto& button : buttons)
        if (!enabledOnly || button.enabled)
            list.push_back(button.title);
    return list;
}

// Reports each sheet as available, so that only the object and the editor can disable a button. An
// empty function, used further down, means that no sheet can be shown.
const SheetAvailability everySheet = [](EditorSheet) { return true; };

TEST(InspectorActions, ButtonsFollowTheObjectsKind)
{
    auto closed = run(1);
    // std::get throws if the payload is not a run, so this edit fits only objects made by run().
    closed.modifyPayload([](DesignObject::Payload& p) { std::get<RunObject>(p).path.closed = true; });
    struct Case {
        const char* name;
        DesignObject object;
        std::vector<std::string> buttons;
        bool parallel;
    };
    // A parallel run is offered for the open run alone, because a closed one has no left and right
    // side. The other differences are the geometry entries: lettering has its own options, and an
    // imported object has none.
    const std::vector<Case> cases = {
        {"open run",
         run(1),
         {"Why These Stitches…", "Lock", "Geometry & Advanced…", "Convert Path…", "Transform…"},
         true},
        {"closed run",
         closed,
         {"Why These Stitches…", "Lock", "Geometry & Advanced…", "Convert Path…", "Transform…"},
         false},
        {"fill",
         fill(1),
         {"Why These Stitches…", "Lock", "Geometry & Advanced…", "Fill Geometry…", "Convert to Appliqué",
          "Transform…"},
         false},
        {"lettering", lettering(1), {"Why These Stitches…", "Lock", "Lettering Options…", "Transform…"}, false},
        {"imported", imported(1), {"Why These Stitches…", "Lock", "Transform…"}, false},
    };
    for (const auto& c : cases) {
        // A new fixture per case keeps selection and undo history from carrying over.
        InspectorFixture f({c.object});
        EXPECT_EQ(titles(actionButtons(*f.inspector, everySheet)), c.buttons) << c.name;
        EXPECT_EQ(showsParallelRun(*f.inspector), c.parallel) << c.name;
    }
}

TEST(InspectorActions, LockedReadOnlyAndMissingSheetsDisableButtons)
{
    InspectorFixture lockedRun({locked(run(1))});
    // The lock button must stay usable on a locked object and change its title, or there would be
    // no way back.
    EXPECT_EQ(titles(actionButtons(*lockedRun.inspector, everySheet), true),
              (std::vector<std::string>{"Why These Stitches…", "Unlock"}));
    EXPECT_FALSE(trimEnabled(*lockedRun.inspector));
    InspectorFixture readOnly({run(1)}, 1, true);
    // In a read-only editor even the lock is off, since locking is itself an edit; the explanation
    // remains.
    EXPECT_EQ(titles(actionButtons(*readOnly.inspector, everySheet), true),
              (std::vector<std::string>{"Why These Stitches…"}));
    // Without a window that can show the sheets, only the lock and the conversion act.
    InspectorFixture plainFill({fill(1)});
    EXPECT_EQ(titles(actionButtons(*plainFill.inspector, {}), true),
              (std::vector<std::string>{"Lock", "Convert to Appliqué"}));
}

TEST(InspectorActions, TrimLockAndConversions)
{
    InspectorFixture f({run(1), fill(2, 30)});
    auto& inspector = *f.inspector;
    inspector.setTrimBefore(true);
    EXPECT_EQ(f.stored().base().trimBefore, true);
    inspector.setTrimBefore(false);
    EXPECT_FALSE(f.stored().base().trimBefore.has_value()); // absent, not false
    // Setting and clearing are two separate edits, so each one can be undone alone.
    EXPECT_EQ(f.steps(), 2u);
    EXPECT_EQ(f.editor->undoLabel(), "Trim before this object");

    performAction(inspector, InspectorAction::lock);
    EXPECT_TRUE(f.stored().base().locked);
    EXPECT_EQ(f.editor->undoLabel(), "Lock Geometry");
    EXPECT_EQ(inspector.stateNotice(), "Source geometry is locked. Unlock it below to edit.");
    // The same action locks and unlocks, depending on the present state; the undo label shows
    // which of the two happened.
    performAction(inspector, InspectorAction::lock);
    EXPECT_EQ(f.editor->undoLabel(), "Unlock Geometry");

    performAction(inspector, InspectorAction::transform);
    EXPECT_TRUE(EditorScreenModel::of(*f.editor).isShowing(EditorSheet::transform));
    performAction(inspector, InspectorAction::transform); // already raised: stays, no change
    EXPECT_TRUE(EditorScreenModel::of(*f.editor).isShowing(EditorSheet::transform));

    // Parallel runs: "Left" offsets to the right of the sewing direction and "Right" to the left.
    inspector.addParallelRun(ParallelOffset::Side::right, 2.0);
    inspector.addParallelRun(ParallelOffset::Side::left, 2.0);
    // Two objects plus two parallel runs make four. The new runs sit at indexes 1 and 2, directly
    // after their source and before the fill.
    ASSERT_EQ(f.editor->design().objects.size(), 4u);
    EXPECT_EQ(f.editor->undoLabel(), "Parallel Run");
    EXPECT_EQ(f.editor->design().objects[1].base().name, "Run 1 parallel");
    const double y1 = f.editor->design().objects[1].as<RunObject>()->path.points.front().y;
    const double y2 = f.editor->design().objects[2].as<RunObject>()->path.points.front().y;
    EXPECT_NEAR(std::abs(y1), 2.0, 1e-9);
    EXPECT_NEAR(std::abs(y2), 2.0, 1e-9);
    // The source run lies on y = 0, so an offset of 2 puts the new runs at y = 2 and y = -2. The
    // absolute values alone would also accept two runs on the same side; this check does not.
    EXPECT_NEAR(y1, -y2, 1e-9);

    f.editor->setSelectedObjectID(id(2));
    // The first inspector was made for the run, so the fill needs one of its own, built after it
    // has been selected.
    ObjectInspector fillInspector(f.editor.get(), *f.editor->selectedObject(), f.clock);
    performAction(fillInspector, InspectorAction::convertToApplique);
    // The object is looked up by its old id, so the conversion has to keep the id while the kind
    // changes.
    const auto converted = f.editor->design().object(id(2));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->kind(), DesignObject::Kind::applique);
    EXPECT_EQ(f.editor->undoLabel(), "Object Properties");
    EXPECT_EQ(converted->base().decisionTrail->back().title, "Appliqué source");
}

// A refused offset must leave a message on the editor and, as the second case checks, add no undo
// step.
TEST(InspectorActions, ParallelRunRefusals)
{
    auto closed = run(1);
    closed.modifyPayload([](DesignObject::Payload& p) { std::get<RunObject>(p).path.closed = true; });
    InspectorFixture f({closed});
    f.inspector->addParallelRun(ParallelOffset::Side::left, 2.0);
    EXPECT_EQ(f.editor->lastError(), "A closed run has an inside and an outside rather than two sides. Use Fill "
                                     "Geometry's offset on a fill instead.");
    InspectorFixture g({run(1)});
    g.inspector->addParallelRun(ParallelOffset::Side::left, 5000);
    ASSERT_TRUE(g.editor->lastError());
    // rfind with position 0 tests for a prefix, so the reason after the colon is free to change.
    EXPECT_EQ(g.editor->lastError()->rfind("Could not offset this run: ", 0), 0u);
    EXPECT_EQ(g.steps(), 0u);
}

TEST(PropertiesDraft, FieldsByKind)
{
    auto satinObject = satin(1);
    satinObject.modifyPayload([](DesignObject::Payload& p) {
        auto& s = std::get<SatinObject>(p).parameters;
        s.blendProfile = SatinBlendProfile{0.8, 0.2};
        s.splitFractions = std::vector<double>{0.5, 0.1};
        s.entryPoint = FPoint{12.5, 3};
    });
    const auto satinDraft = ObjectPropertiesDraft::of(satinObject);
    EXPECT_FALSE(satinDraft.gradient);
    // The end density has a value even though the gradient is off.
    EXPECT_EQ(satinDraft.endDensity, 0.4);
    EXPECT_TRUE(satinDraft.blend);
    EXPECT_EQ(satinDraft.blendStart, 0.8);
    EXPECT_EQ(satinDraft.blendEnd, 0.2);
    // Fractions are shown as percentages, so 0.5 becomes "50.0". The second value is built from
    // the same product and formatter, so the test need not assume how 0.1 * 100 is rounded.
    EXPECT_EQ(satinDraft.splitText, "50.0, " + draftText::number(0.1 * 100));
    EXPECT_EQ(satinDraft.entryText, "12.5, 3.0");
    EXPECT_EQ(satinDraft.leftText, "-2.0, -10.0\n-2.0, 10.0");
    EXPECT_EQ(satinDraft.underlayKinds, std::set<UnderlayKind>{UnderlayKind::centerRun});

    auto fillObject = fill(2, 0, 0, 10);
    fillObject.modifyPayload([](DesignObject::Payload& p) {
        auto& f = std::get<FillObject>(p);
        f.holes = {line({{1, 1}, {2, 1}, {2, 2}}, true), line({{5, 5}, {6, 5}}, true)};
        f.parameters.jitterSeed = 18446744073709551615ull;
    });
    const auto fillDraft = ObjectPropertiesDraft::of(fillObject);
    // For a fill the right-hand text holds the holes: one point per line, with a blank line
    // between one hole and the next.
    EXPECT_EQ(fillDraft.rightText, "1.0, 1.0\n2.0, 1.0\n2.0, 2.0\n\n5.0, 5.0\n6.0, 5.0");
    // This is the largest 64-bit unsigned value, 2^64 - 1. A double would round it to 2^64, so the
    // seed has to be kept as an integer and shown as text.
    EXPECT_EQ(fillDraft.seedText, "18446744073709551615");
    EXPECT_EQ(fillDraft.density, 0.4);
    EXPECT_EQ(fillDraft.stitchLength, 3.5);
    EXPECT_EQ(ObjectPropertiesDraft::of(fill(3)).seedText, "0");

    const auto runDraft = ObjectPropertiesDraft::of(run(1));
    EXPECT_EQ(runDraft.corner, CornerStyle::miter);
    EXPECT_EQ(runDraft.runCornerRadius, 1.0);
    EXPECT_EQ(runDraft.leftText, "0.0, 0.0\n20.0, 0.0");

    auto custom = motif(4);
    custom.modifyPayload([](DesignObject::Payload& p) {
        std::get<MotifObject>(p).customMotif = CustomMotif{"Leaf", {{0, 0}, {1, 1}}};
    });
    // A motif stored in the object replaces the library ID with this fixed marker, and the motif
    // itself travels in customMotif. Without one, the ordinary ID is shown.
    EXPECT_EQ(ObjectPropertiesDraft::of(custom).motifID, "embedded-custom");
    EXPECT_EQ(ObjectPropertiesDraft::of(custom).customMotif->name, "Leaf");
    EXPECT_EQ(ObjectPropertiesDraft::of(motif(4)).motifID, "chevron");

    // Appliqué: only the name and colour.
    ObjectPropertiesDraft expected;
    expected.name = "Applique";
    expected.colorIndex = 0;
    // The whole draft is compared, so each field that does not apply to appliqué must still have
    // its default value.
    EXPECT_EQ(ObjectPropertiesDraft::of(applique(5)), expected);
}

TEST(PropertiesDraft, NumberTexts)
{
    struct Case {
        double value;
        std::string text;
    };
    // Whole numbers keep one decimal, and others get enough digits to read back as the same
    // double: 0.1 * 3 is not exactly 0.3 and must not be shown as such.
    const Case cases[] = {{2, "2.0"}, {0.35, "0.35"}, {-10, "-10.0"}, {0.1 * 3, "0.30000000000000004"}};
    for (const auto& c : cases)
        EXPECT_EQ(draftText::number(c.value), c.text);
    EXPECT_EQ(draftText::percentages({0.25, 0.5}), "25.0, 50.0");
    EXPECT_EQ(draftText::pointList({}), "");
    EXPECT_EQ(draftText::polylineList({}), "");
}

TEST(PropertiesDraft, MachineProfileStartsOnTheDesignsProfile)
{
    auto value = design({run(1)});
    auto editor = test::editor(value);
    // A design that names no profile gives no selection; none is picked on its behalf. The second
    // editor is built from the changed design, so it starts on that profile.
    EXPECT_FALSE(initialMachineProfileSelection(*editor));
    value.metadata.machineProfileID = "brother-pe800";
    auto second = test::editor(value);
    EXPECT_EQ(initialMachineProfileSelection(*second), "brother-pe800");
}

} // namespace
} // namespace qm
