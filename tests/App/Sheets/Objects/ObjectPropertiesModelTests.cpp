/*
 * Tests the sheet that edits one object's properties through a draft. The draft is read from the
 * object, changed by edits or toggles, and used to decide which controls the sheet shows; apply
 * then parses its text fields, builds a new object and stores it as one undo step. A refusal
 * leaves the design alone and puts a sentence in the draft's failure field. The tests check these
 * stages partly through static functions on a bare object and draft, and partly through a model on
 * a real editor, where outside changes, locks and read-only designs come into play.
 */
#include <fstream>

#include <sys/stat.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "App/Editor/ObjectOperations.h"
#include "App/Sheets/Objects/ObjectPropertiesEdit.h"
#include "App/Sheets/Objects/ObjectPropertiesModel.h"
#include "App/Sheets/Objects/ObjectPropertiesText.h"
#include "Engine/Model/PhotoCoverageField.h"
#include "App/Editor/PaletteOperations.h"
#include "tests/App/Inspector/InspectorTestSupport.h"

namespace qm {
namespace {

using namespace test;
using Section = PropertiesLayout::Section;
using Draft = ObjectPropertiesDraft;

// The object with its payload changed.
template <class T, class Change>
DesignObject changed(DesignObject object, Change change)
{
    // T must be the type the payload holds at that moment, because std::get throws on a variant
    // holding another one. The object came in by value, so the caller's own copy keeps its old
    // payload.
    object.modifyPayload([&](DesignObject::Payload& p) { change(std::get<T>(p)); });
    return object;
}

// A model over an editor of the objects, on the object `n`.
struct Sheet {
    // The model is given a raw pointer to the editor, so the editor is declared first: members are
    // destroyed in reverse order, and the model goes before the editor it points to.
    std::unique_ptr<DesignEditorModel> editor;
    std::unique_ptr<ObjectPropertiesModel> model;

    explicit Sheet(std::vector<DesignObject> objects, std::uint64_t n = 1)
    {
        editor = test::editor(design(std::move(objects)));
        editor->setSelectedObjectID(id(n));
        // The selected object is dereferenced without a check, so `n` must be the number of one of
        // the objects passed in.
        model = std::make_unique<ObjectPropertiesModel>(editor.get(), *editor->selectedObject());
    }
    // Returns a copy, so a test can hold the state from before a change and compare it afterwards.
    // The lookup is dereferenced unchecked, so don't call it for an object that was removed.
    DesignObject stored(std::uint64_t n = 1) const { return *editor->design().object(id(n)); }
    std::size_t steps() const { return editor->undoStack().steps.size(); }
    // An empty string here means that no failure is set, which lets a test stream it into an
    // assertion message without checking first.
    std::string failure() const { return model->draft().failure.value_or(""); }
};

// A default field is enough for these tests, because the draft, the layout and the edit are
// checked on whether a fill has coverage, not on what the coverage contains.
PhotoCoverageField someCoverage()
{
    PhotoCoverageField field;
    return field;
}

// The draft each kind opens with: the values the object sets, the declared defaults elsewhere.
TEST(ObjectPropertiesModel, DraftWhenTheSheetOpens)
{
    // These numbers are pinned because a draft keeps them wherever the object has nothing to say.
    // A changed default would show up in the sheet for kinds that never set the field.
    const Draft defaults;
    EXPECT_EQ(defaults.stitchLength, 2.5);
    EXPECT_EQ(defaults.motifID, "diamond");
    EXPECT_EQ(defaults.density, 0.4);
    EXPECT_EQ(defaults.maxWidth, 10);
    EXPECT_EQ(defaults.underlaySpacing, 2);
    EXPECT_EQ(defaults.underlayInset, 0.3);
    EXPECT_EQ(defaults.angle, 45);
    EXPECT_EQ(defaults.patternID, "tatami-standard");
    EXPECT_EQ(defaults.seedText, "0");
    EXPECT_EQ(defaults.cellSize, 2.5);
    // Numbers turn into text that reads back to the same value: whole ones keep a trailing .0,
    // 1e-5 prints as 1e-05, and negative zero keeps its sign.
    struct Case {
        const char* name;
        DesignObject object;
        std::function<void(const Draft&)> check;
    };
    const Case cases[] = {
        {"split fractions", changed<SatinObject>(satin(1), [](SatinObject& s) {
             // Fractions are shown as percentages. 0.29 times 100 is 28.999999999999996 in double
             // arithmetic, and the text keeps those digits instead of rounding to 29, so an
             // unedited draft does not shift the split.
             s.parameters.splitFractions = std::vector<double>{0.25, 0.5, 0.29};
         }), [](const Draft& d) { EXPECT_EQ(d.splitText, "25.0, 50.0, 28.999999999999996"); }},
        {"photo fill", changed<FillObject>(fill(1), [](FillObject& f) { f.coverage = someCoverage(); }),
         [](const Draft& d) { EXPECT_TRUE(d.continuousCoverage); }},
        {"motif area without holes", changed<MotifObject>(motif(1), [](MotifObject& m) { m.area = MotifArea({}, 30); }),
         [](const Draft& d) {
             EXPECT_TRUE(d.motifArea);
             EXPECT_EQ(d.rightText, "");
             EXPECT_EQ(d.motifAngle, 30);
         }},
        {"motif path", motif(1), [](const Draft& d) {
             // A motif along a path has no area to take an angle from, so the draft stays at 0.
             // The id comes from the object, which is why it is chevron and not the default
             // diamond.
             EXPECT_FALSE(d.motifArea);
             EXPECT_EQ(d.motifAngle, 0);
             EXPECT_EQ(d.motifID, "chevron");
         }},
        {"imported", imported(1), [&](const Draft& d) {
             // Comparing whole drafts shows that an imported block sets its name and nothing else,
             // so a field wrongly filled for this kind fails here without a check of its own.
             Draft expected;
             expected.name = "Block 1";
             EXPECT_EQ(d, expected);
         }},
        {"run point text", changed<RunObject>(run(1), [](RunObject& r) { r.path = line({{12, 3.5}, {1e-5, -0.0}}); }),
         [](const Draft& d) { EXPECT_EQ(d.leftText, "12.0, 3.5\n1e-05, -0.0"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(ObjectPropertiesDraft::of(c.object));
    }
}

TEST(ObjectPropertiesModel, FormsByKind)
{
    // The curve has no nodes, and the run differs from the plain one below in nothing else: having
    // a curve at all is what selects the curve form.
    auto curve = changed<RunObject>(run(1), [](RunObject& r) {
        r.curve = BezierPath(id(77), {}, false);
    });
    EXPECT_EQ(ObjectPropertiesModel::formFor(curve), PropertiesForm::curveRun);
    EXPECT_EQ(ObjectPropertiesModel::formFor(run(1)), PropertiesForm::own);
    EXPECT_EQ(ObjectPropertiesModel::formFor(satinLettering(1)), PropertiesForm::lettering);
    EXPECT_EQ(ObjectPropertiesModel::formFor(applique(1)), PropertiesForm::applique);
    EXPECT_EQ(ObjectPropertiesModel::formFor(imported(1)), PropertiesForm::own);
}

TEST(ObjectPropertiesModel, LayoutFollowsKindAndDraft)
{
    struct Case {
        const char* name;
        DesignObject object;
        // May be left empty when the draft is to stay as it was read. The loop tests it before the
        // call, since calling an empty std::function throws.
        std::function<void(Draft&)> edit;
        std::function<void(const PropertiesLayout&)> check;
    };
    const auto coverageFill = changed<FillObject>(fill(1), [](FillObject& f) { f.coverage = someCoverage(); });
    const Case cases[] = {
        {"imported", imported(1), {}, [](const PropertiesLayout& l) {
             EXPECT_EQ(l.section, Section::none);
             EXPECT_EQ(l.leftTitle, "Path");
             EXPECT_FALSE(l.rightTitle);
             EXPECT_FALSE(l.entryExit);
         }},
        {"satin", satin(1), {}, [](const PropertiesLayout& l) {
             EXPECT_EQ(l.leftTitle, "Left rail");
             EXPECT_EQ(l.rightTitle, "Right rail");
             EXPECT_TRUE(l.entryExit);
             EXPECT_TRUE(l.gradientToggle);
             EXPECT_FALSE(l.blendLine);
             EXPECT_TRUE(l.underlay);
         }},
        {"blend", satin(1), [](Draft& d) { d.blend = true; d.blendStart = 1; d.blendEnd = 0; }, [](const PropertiesLayout& l) {
             // Blend start and end are fractions shown as percentages, so 1 and 0 read 100% and
             // 0%. The blend line takes the place of the gradient toggle and the end density.
             EXPECT_EQ(l.blendLine, "Blend coverage: 100% → 0%");
             EXPECT_FALSE(l.gradientToggle);
             EXPECT_FALSE(l.endDensity);
         }},
        {"gradient", satin(1), [](Draft& d) { d.gradient = true; }, [](const PropertiesLayout& l) {
             EXPECT_TRUE(l.endDensity);
         }},
        {"run miter", run(1), {}, [](const PropertiesLayout& l) {
             EXPECT_FALSE(l.cornerSetback);
             EXPECT_FALSE(l.tieLength);
             EXPECT_FALSE(l.entryExit);
         }},
        {"run rounded tie-off", run(1), [](Draft& d) { d.corner = CornerStyle::rounded; d.tieOff = true; },
         [](const PropertiesLayout& l) {
             // The setback belongs to the rounded corner and the tie length to the tie-off. The
             // plain run above, with neither chosen, shows neither control.
             EXPECT_TRUE(l.cornerSetback);
             EXPECT_TRUE(l.tieLength);
         }},
        {"fill", fill(1), {}, [](const PropertiesLayout& l) {
             EXPECT_EQ(l.rightTitle, "Holes (blank line between)");
             EXPECT_FALSE(l.coverageToggle);
             EXPECT_TRUE(l.entryExit);
             EXPECT_EQ(l.angleLabel, "Fill angle (degrees)");
             EXPECT_EQ(l.spacingLabel, "Row spacing (mm)");
             EXPECT_TRUE(l.jitterAndSeed);
         }},
        {"contour", fill(1), [](Draft& d) { d.patternID = "contour-echo"; }, [](const PropertiesLayout& l) {
             // With the contour pattern the same angle field is labelled as the underlay's, and
             // the spacing field as the distance between contours. Jitter and seed go away, while
             // the pattern controls stay so that another pattern can be picked.
             EXPECT_EQ(l.angleLabel, "Underlay angle (degrees)");
             EXPECT_EQ(l.spacingLabel, "Contour spacing (mm)");
             EXPECT_FALSE(l.jitterAndSeed);
             EXPECT_FALSE(l.spanPercent);
             EXPECT_TRUE(l.patternControls);
         }},
        {"cross-stitch", fill(1), [](Draft& d) { d.crossStitch = true; }, [](const PropertiesLayout& l) {
             // Cross-stitch is sized by its cell, so the cell size replaces row spacing, and the
             // pattern and underlay controls disappear together with the override blocks.
             EXPECT_FALSE(l.spacing);
             EXPECT_FALSE(l.patternControls);
             EXPECT_FALSE(l.underlay);
             EXPECT_TRUE(l.cellSize);
             EXPECT_TRUE(l.overrideBlocks.empty());
         }},
        {"photo fill", coverageFill, {}, [](const PropertiesLayout& l) {
             // The toggle appears because this fill already has coverage; the plain fill above has
             // none and shows no toggle. Cross-stitch and the pattern controls are disabled while
             // coverage is on.
             EXPECT_TRUE(l.coverageToggle);
             EXPECT_FALSE(l.entryExit);
             EXPECT_FALSE(l.crossStitchEnabled);
             EXPECT_FALSE(l.patternControlsEnabled);
         }},
        {"motif path", motif(1), {}, [](const PropertiesLayout& l) {
             EXPECT_FALSE(l.rightTitle);
             EXPECT_TRUE(l.motifClosePath);
             EXPECT_FALSE(l.motifAngle);
         }},
        {"motif area", motif(1), [](Draft& d) { d.motifArea = true; }, [](const PropertiesLayout& l) {
             // The object is still a path motif here and only the draft has area mode on. The
             // layout must follow the draft, or the sheet would not react until the change was
             // applied.
             EXPECT_EQ(l.rightTitle, "Holes (blank line between)");
             EXPECT_TRUE(l.motifAngle);
             EXPECT_FALSE(l.motifClosePath);
             EXPECT_EQ(l.motifNote, "Motifs repeat on a rotated grid with explicit travel between repeats.");
         }},
        {"underlay blocks", fill(1),
         [](Draft& d) {
             // Tatami is listed first, yet the center run block comes out first, so the blocks do
             // not follow the order written here. Each listed kind gets a block; an override entry
             // decides whether it is enabled, hence true for the first and false for the second.
             d.underlayKinds = {UnderlayKind::tatami, UnderlayKind::centerRun};
             d.underlayOverrides = {{UnderlayKind::centerRun, 1, 1, 1}};
         },
         [](const PropertiesLayout& l) {
             ASSERT_EQ(l.overrideBlocks.size(), 2u);
             EXPECT_EQ(l.overrideBlocks[0].toggleTitle, "Independent Center run settings");
             EXPECT_TRUE(l.overrideBlocks[0].enabled);
             EXPECT_FALSE(l.overrideBlocks[0].spacingLabel);
             EXPECT_EQ(l.overrideBlocks[0].insetLabel, "Center run inset (mm)"); // a fill's centre run has one
             EXPECT_EQ(l.overrideBlocks[0].stitchLabel, "Center run maximum stitch (mm)");
             EXPECT_FALSE(l.overrideBlocks[1].enabled);
         }},
        {"satin centre run", satin(1), [](Draft& d) { d.underlayOverrides = {{UnderlayKind::centerRun, 1, 1, 1}}; },
         [](const PropertiesLayout& l) {
             // The same override on a satin offers no inset, while the fill case above does. The
             // label depends on the object's kind as well as on the kind of underlay.
             ASSERT_EQ(l.overrideBlocks.size(), 1u);
             EXPECT_FALSE(l.overrideBlocks[0].insetLabel);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto draft = ObjectPropertiesDraft::of(c.object);
        if (c.edit)
            c.edit(draft);
        c.check(ObjectPropertiesModel::layoutOf(c.object, draft));
    }
    // The note depends on the sewing clip in the object's base, which the draft edits in this test
    // never touch, so the case is built on the object and stands outside the table.
    auto clipped = run(1);
    clipped.modifyBase([](ObjectBase& b) { b.sewingClip = SewingClip{}; });
    EXPECT_TRUE(ObjectPropertiesModel::layoutOf(clipped, ObjectPropertiesDraft::of(clipped)).hoopSectionNote);
}

// Every refusal of the reading, in the order of the checks: the first wins.
TEST(ObjectPropertiesModel, ApplyRefusesInOrder)
{
    struct Case {
        const char* name;
        DesignObject object;
        std::function<void(Draft&)> edit;
        std::string_view sentence;
    };
    // Breaks the text fields all at once, so the sentence that comes back tells which check ran
    // first. "1, 2" is a single point and too few for a path, "x" is no coordinate, "-1" is no
    // seed, and "1 2" lacks the comma of a sewing point.
    const auto bad = [](Draft& d) {
        d.leftText = "1, 2";
        d.rightText = "x";
        d.splitText = "a";
        d.splitPathsText = "b";
        d.seedText = "-1";
        d.entryText = "1 2";
        d.exitText = "1 2";
        d.name = "";
    };
    const auto then = [bad](std::function<void(Draft&)> fix) {
        // Both functions are captured by value because the returned lambda is stored in the table
        // and runs long after this call has ended. The fix comes second so that it overwrites part
        // of the broken draft.
        return [bad, fix](Draft& d) {
            bad(d);
            fix(d);
        };
    };
    const auto okLeft = [](Draft& d) { d.leftText = "0, 0\n10, 0\n10, 10"; };
    // Two points against three on the left: the rails need not match in count to be read, since
    // the satin split case gets past both of them.
    const auto okRight = [](Draft& d) { d.rightText = "3, 0\n3, 10"; };
    // Each case repairs one more field than the one before it for the same kind, which walks
    // through the order of the checks. For a satin that is left rail, right rail, splits, split
    // paths, entry, exit; for a fill it is outline, holes, seed, entry. Imported and applique
    // objects are refused before their text matters.
    const Case cases[] = {
        {"imported", imported(1), bad, noEditableGeometryRefusal},
        {"applique", applique(1), bad, noEditableGeometryRefusal},
        {"run geometry", run(1), bad, propertiesText::tooFewPointsRefusal},
        {"run entry", run(1), then(okLeft), propertiesText::sewingPointRefusal},
        {"satin left", satin(1), bad, propertiesText::tooFewPointsRefusal},
        {"satin right", satin(1), then(okLeft), propertiesText::coordinateRefusal},
        {"satin split", satin(1), then([&](Draft& d) { okLeft(d); okRight(d); }), propertiesText::splitRefusal},
        {"satin paths", satin(1), then([&](Draft& d) { okLeft(d); okRight(d); d.splitText = ""; }),
         propertiesText::coordinateRefusal},
        {"satin entry", satin(1), then([&](Draft& d) { okLeft(d); okRight(d); d.splitText = ""; d.splitPathsText = ""; }),
         propertiesText::sewingPointRefusal},
        {"satin exit", satin(1),
         then([&](Draft& d) { okLeft(d); okRight(d); d.splitText = d.splitPathsText = d.entryText = ""; }),
         propertiesText::sewingPointRefusal},
        {"fill holes", fill(1), then(okLeft), propertiesText::coordinateRefusal},
        {"fill seed", fill(1), then([&](Draft& d) { okLeft(d); d.rightText = ""; }), propertiesText::seedRefusal},
        {"fill entry", fill(1), then([&](Draft& d) { okLeft(d); d.rightText = ""; d.seedText = "3"; }),
         propertiesText::sewingPointRefusal},
        {"motif path", motif(1), bad, propertiesText::tooFewPointsRefusal},
        // Holes are read even with area mode off.
        {"motif holes", motif(1), then(okLeft), propertiesText::coordinateRefusal},
        {"motif entry", motif(1), then([&](Draft& d) { okLeft(d); d.rightText = ""; }), propertiesText::sewingPointRefusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet({c.object});
        sheet.model->edit(c.edit);
        // Taken after the edit, so the comparison below covers the broken text too: a refused
        // apply must leave what the user typed in place for correction.
        const auto before = sheet.model->draft();
        EXPECT_FALSE(sheet.model->apply());
        EXPECT_EQ(sheet.failure(), c.sentence);
        EXPECT_EQ(sheet.stored(), c.object);
        EXPECT_EQ(sheet.steps(), 0u);
        // Only the failure line changed.
        auto after = sheet.model->draft();
        after.failure = before.failure;
        EXPECT_EQ(after, before);
    }
}

TEST(ObjectPropertiesModel, ApplyBuildsTheObjectTheDraftSays)
{
    {
        SCOPED_TRACE("run corners");
        const auto built = [](CornerStyle corner) {
            auto draft = ObjectPropertiesDraft::of(run(1));
            draft.corner = corner;
            draft.runCornerRadius = 0.7;
            return editedObject(run(1), draft).as<RunObject>()->parameters;
        };
        // Miter is stored as no corner at all, and the radius of 0.7 in the draft is dropped with
        // it. Any object that never set a corner therefore stays equal after an edit that keeps
        // miter.
        EXPECT_EQ(built(CornerStyle::miter).corner, std::nullopt);
        EXPECT_EQ(built(CornerStyle::miter).cornerRadiusMM, std::nullopt);
        EXPECT_EQ(built(CornerStyle::capped).corner, CornerStyle::capped);
        EXPECT_EQ(built(CornerStyle::capped).cornerRadiusMM, 0.7);
    }
    {
        SCOPED_TRACE("satin");
        auto draft = ObjectPropertiesDraft::of(satin(1));
        // Text of nothing but white space means no splits, not a malformed list.
        draft.splitText = " \n ";
        draft.blend = true;
        // With blend and gradient both on, blend wins and no end density is stored. The gradient
        // flag stays set, so the end density returns below once blend is switched off.
        draft.gradient = true;
        // Zero percent is stored as no value. The start and end compensations are independent:
        // setting 0.5 at the start leaves the end unset.
        draft.compensationPercent = 0;
        draft.startCompensation = 0.5;
        auto p = editedObject(satin(1), draft).as<SatinObject>()->parameters;
        EXPECT_EQ(p.splitFractions, std::nullopt);
        EXPECT_EQ(p.blendProfile, (SatinBlendProfile{1, 0}));
        EXPECT_EQ(p.endDensity, std::nullopt);
        EXPECT_EQ(p.pullCompensationPercent, std::nullopt);
        EXPECT_EQ(p.startCompensationMM, 0.5);
        EXPECT_EQ(p.endCompensationMM, std::nullopt);
        // Percentages are divided by 100 on the way back, so 25, 50, 75 become 0.25, 0.5, 0.75.
        draft.splitText = "25, 50, 75";
        draft.blend = false;
        draft.entryText = "1, 2";
        const auto object = editedObject(satin(1), draft);
        p = object.as<SatinObject>()->parameters;
        EXPECT_EQ(p.splitFractions, (std::vector<double>{0.25, 0.5, 0.75}));
        EXPECT_EQ(p.endDensity, draft.endDensity);
        EXPECT_EQ(object.sewingEntry(), (FPoint{1, 2}));
    }
    {
        SCOPED_TRACE("cross-stitch fill");
        auto draft = ObjectPropertiesDraft::of(fill(1));
        draft.crossStitch = true;
        // The seed is not read for a cross-stitch fill, so text that a plain fill would refuse
        // does no harm here. Jitter and compensation are likewise discarded, and the underlay is
        // reset to no kinds with the default spacing 2.0 and inset 0.3.
        draft.seedText = "not a seed";
        draft.cellSize = 3;
        draft.jitter = 0.3;
        draft.compensationPercent = 10;
        const auto p = editedObject(fill(1), draft).as<FillObject>()->parameters;
        EXPECT_EQ(p.pullCompensation, 0);
        EXPECT_EQ(p.pullCompensationPercent, std::nullopt);
        EXPECT_EQ(p.underlay, Underlay({}, 2.0, 0.3));
        EXPECT_EQ(p.jitterAmount, 0);
        EXPECT_EQ(p.crossStitchCellSizeMM, 3);
    }
    {
        SCOPED_TRACE("contour fill");
        auto draft = ObjectPropertiesDraft::of(fill(1));
        draft.patternID = "contour-echo";
        // As with cross-stitch, the unreadable seed is passed over and stored as 0, and jitter and
        // percentage compensation are dropped. Contour differs in keeping the fixed compensation
        // of 0.4 and the underlay from the draft.
        draft.seedText = "x";
        draft.jitter = 0.3;
        draft.compensation = 0.4;
        draft.compensationPercent = 10;
        const auto p = editedObject(fill(1), draft).as<FillObject>()->parameters;
        EXPECT_EQ(p.jitterSeed, 0u);
        EXPECT_EQ(p.jitterAmount, 0);
        EXPECT_EQ(p.pullCompensationPercent, std::nullopt);
        EXPECT_EQ(p.pullCompensation, 0.4);
        EXPECT_EQ(p.underlay, Underlay(draft.underlayKinds, draft.underlaySpacing, draft.underlayInset));
    }
    {
        SCOPED_TRACE("photo fill");
        const auto object = changed<FillObject>(fill(1), [](FillObject& f) { f.coverage = someCoverage(); });
        auto draft = ObjectPropertiesDraft::of(object);
        EXPECT_TRUE(editedObject(object, draft).as<FillObject>()->coverage);
        // The draft carries just a flag, so the coverage itself has to come from the original
        // object. Switching the flag off removes it from the result.
        draft.continuousCoverage = false;
        EXPECT_FALSE(editedObject(object, draft).as<FillObject>()->coverage);
    }
    {
        SCOPED_TRACE("motif");
        auto custom = changed<MotifObject>(motif(1), [](MotifObject& m) { m.customMotif = CustomMotif{"Leaf", {{0, 0}, {1, 1}}}; });
        auto draft = ObjectPropertiesDraft::of(custom);
        draft.motifArea = true;
        // An area needs a closed outline, so area mode closes the path even though the draft says
        // open.
        draft.closed = false;
        draft.leftText = "0, 0\n10, 0\n10, 10";
        auto edited = *editedObject(custom, draft).as<MotifObject>();
        EXPECT_TRUE(edited.path.closed);
        EXPECT_TRUE(edited.area);
        EXPECT_TRUE(edited.customMotif);
        // With another motif picked and area mode off, the result must hold neither the embedded
        // motif nor the area, although the original object still has its custom motif.
        draft.motifID = "diamond";
        draft.motifArea = false;
        edited = *editedObject(custom, draft).as<MotifObject>();
        EXPECT_FALSE(edited.customMotif);
        EXPECT_FALSE(edited.area);
        EXPECT_EQ(edited.motifID, "diamond");
    }
}

TEST(ObjectPropertiesModel, ApplyIsOneUndoStep)
{
    Sheet sheet({run(1), fill(2, 40)});
    const auto original = sheet.stored();
    // Base fields, path and parameters change in the same edit, so a single step on the stack
    // shows that apply replaces the object as a whole and undo never stops halfway.
    sheet.model->edit([](Draft& d) {
        d.name = "Border";
        d.colorIndex = 1;
        d.leftText = "0, 0\n10, 5\n20, 0";
        d.stitchLength = 3;
    });
    ASSERT_TRUE(sheet.model->apply()) << sheet.failure();
    const auto applied = sheet.stored();
    EXPECT_EQ(applied.base().name, "Border");
    EXPECT_EQ(applied.base().colorIndex, 1);
    EXPECT_EQ(applied.as<RunObject>()->path.points.size(), 3u);
    EXPECT_EQ(applied.as<RunObject>()->parameters.stitchLength, 3);
    EXPECT_EQ(sheet.editor->undoLabel(), "Object Properties");
    EXPECT_EQ(sheet.steps(), 1u);
    sheet.editor->undo();
    EXPECT_EQ(sheet.stored(), original);
    sheet.editor->redo();
    EXPECT_EQ(sheet.stored(), applied);
}

TEST(ObjectPropertiesModel, NoLostUpdateAndNoLeftOverError)
{
    {
        SCOPED_TRACE("changed elsewhere");
        Sheet sheet({run(1)});
        // Shifts the object behind the open sheet. The draft still describes the old position, so
        // applying it would silently undo the move; the check on the stored object confirms that
        // the move survives.
        sheet.editor->transformObjects({id(1)}, AffineTransformMM{1, 0, 0, 1, 5, 0}, "Nudge");
        const auto moved = sheet.stored();
        sheet.model->edit([](Draft& d) { d.name = "Mine"; });
        EXPECT_FALSE(sheet.model->apply());
        EXPECT_EQ(sheet.failure(), objectOperations::objectChangedRefusal);
        EXPECT_EQ(sheet.stored(), moved);
    }
    {
        SCOPED_TRACE("another object changed: still applies");
        Sheet sheet({run(1), run(2, 0, 30)});
        // Here the change is to a neighbour, and apply goes through. This is narrower than the
        // conversion sheets, which refuse after the removal of an object they do not work on.
        sheet.editor->transformObjects({id(2)}, AffineTransformMM{1, 0, 0, 1, 5, 0}, "Nudge");
        sheet.model->edit([](Draft& d) { d.name = "Mine"; });
        EXPECT_TRUE(sheet.model->apply()) << sheet.failure();
        EXPECT_EQ(sheet.stored().base().name, "Mine");
    }
    {
        SCOPED_TRACE("deleted elsewhere");
        Sheet sheet({run(1), run(2)});
        // A missing object gives the same sentence as a changed one. The test does not read the
        // stored object afterwards, as there is none left to dereference.
        sheet.editor->perform(DesignCommand::Remove{id(1)}, "Delete");
        EXPECT_FALSE(sheet.model->apply());
        EXPECT_EQ(sheet.failure(), objectOperations::objectChangedRefusal);
    }
    {
        SCOPED_TRACE("locked");
        auto locked = run(1);
        locked.modifyBase([](ObjectBase& b) { b.locked = true; });
        Sheet sheet({locked});
        // The earlier error must not be taken for the outcome of this apply, which has a reason of
        // its own: the lock.
        sheet.editor->setError(std::string("An earlier failure."));
        EXPECT_FALSE(sheet.model->apply());
        EXPECT_EQ(sheet.failure(), objectOperations::objectLockedRefusal);
    }
    {
        SCOPED_TRACE("generation error reaches the failure line, then a good apply clears it");
        Sheet sheet({satin(1)});
        // This list parses, unlike the text in the refusal table, so the failure comes from a
        // later stage. The same numbers in ascending order are accepted.
        sheet.model->edit([](Draft& d) { d.splitText = "75, 25"; });
        EXPECT_FALSE(sheet.model->apply());
        EXPECT_FALSE(sheet.failure().empty());
        EXPECT_EQ(sheet.steps(), 0u);
        sheet.model->edit([](Draft& d) { d.splitText = "25, 75"; });
        EXPECT_TRUE(sheet.model->apply()) << sheet.failure();
        EXPECT_FALSE(sheet.model->draft().failure);
    }
    {
        SCOPED_TRACE("read-only");
        // Built by hand because Sheet makes an ordinary editor. The object handed to the model
        // equals the one in the design, so the refusal is due to the read-only state and not to a
        // difference.
        auto editor = readOnlyEditor(design({run(1)}));
        ObjectPropertiesModel model(editor.get(), run(1));
        model.edit([](Draft& d) { d.name = "x"; });
        EXPECT_FALSE(model.apply());
        EXPECT_EQ(model.draft().failure, std::string(DesignEditorModel::readOnlyMessage));
    }
}

TEST(ObjectPropertiesModel, CoverageResetsWhatAPhotoFillCannotUse)
{
    const auto object = changed<FillObject>(fill(1), [](FillObject& f) {
        f.coverage = someCoverage();
        f.parameters.patternID = "contour-echo";
        f.parameters.jitterAmount = 0.2;
    });
    Sheet sheet({object});
    // Opening with coverage on keeps the values.
    EXPECT_EQ(sheet.model->draft().patternID, "contour-echo");
    // Switching coverage off resets nothing; the contour pattern is still there. The reset belongs
    // to the switch from off to on.
    sheet.model->setContinuousCoverage(false);
    EXPECT_EQ(sheet.model->draft().patternID, "contour-echo");
    // Gives these fields values other than their defaults, so that the checks after the switch can
    // see them being reset. The pattern and the jitter of 0.2 still come from the object.
    sheet.model->edit([](Draft& d) { d.entryText = "1, 1"; d.crossStitch = true; d.seedText = "9"; d.compensationPercent = 5; });
    sheet.model->setContinuousCoverage(true);
    const auto& d = sheet.model->draft();
    EXPECT_EQ(d.entryText, "");
    EXPECT_FALSE(d.crossStitch);
    EXPECT_EQ(d.patternID, "tatami-standard");
    EXPECT_EQ(d.jitter, 0);
    EXPECT_EQ(d.seedText, "0");
    EXPECT_EQ(d.compensation, 0);
    EXPECT_EQ(d.compensationPercent, 0);
}

TEST(ObjectPropertiesModel, UnderlayOverrideBinding)
{
    using Key = ObjectPropertiesModel::OverrideKey;
    auto wideSatin = changed<SatinObject>(satin(1), [](SatinObject& s) {
        // A zigzag crosses the column, so on a satin its default stitch length is the maximum
        // column width, here 8. Spacing 2.0 and inset 0.3 come from the shared underlay fields.
        s.parameters.maxColumnWidth = 8;
        s.parameters.underlay.kinds = {UnderlayKind::zigzag};
    });
    Sheet satinSheet({wideSatin});
    satinSheet.model->setOverrideEnabled(UnderlayKind::zigzag, true);
    EXPECT_EQ(satinSheet.model->draft().underlayOverrides,
              (std::vector<UnderlayOverride>{{UnderlayKind::zigzag, 2.0, 0.3, 8.0}}));
    Sheet fillSheet({fill(1)});
    // A fill has no column width to follow, so its zigzag default is a fixed 6.0. The other kinds
    // checked below have shorter defaults.
    EXPECT_EQ(fillSheet.model->defaultOverride(UnderlayKind::zigzag).stitchLengthMM, 6.0);
    EXPECT_EQ(fillSheet.model->defaultOverride(UnderlayKind::centerRun).stitchLengthMM, 3.0);
    EXPECT_EQ(satinSheet.model->defaultOverride(UnderlayKind::edgeRun).stitchLengthMM, 2.5);
    EXPECT_EQ(satinSheet.model->defaultOverride(UnderlayKind::tatami).stitchLengthMM, 3.0);

    // Two entries of a kind: the first is read and written; switching off removes both.
    auto& model = *fillSheet.model;
    model.edit([](Draft& d) {
        d.underlayOverrides = {{UnderlayKind::tatami, 1, 1, 1}, {UnderlayKind::edgeRun, 4, 4, 4}, {UnderlayKind::tatami, 2, 2, 2}};
    });
    EXPECT_EQ(model.overrideValue(UnderlayKind::tatami, Key::spacingMM), 1);
    // Index 0 is the first tatami entry and takes 0.9, while index 2 keeps its 2. Entries of the
    // same kind are not kept in step.
    model.setOverrideValue(UnderlayKind::tatami, Key::insetMM, 0.9);
    EXPECT_EQ(model.draft().underlayOverrides[0].insetMM, 0.9);
    EXPECT_EQ(model.draft().underlayOverrides[2].insetMM, 2);
    // Without an entry: reads the defaults, writes nothing.
    EXPECT_EQ(model.overrideValue(UnderlayKind::zigzag, Key::stitchLengthMM), 6.0);
    model.setOverrideValue(UnderlayKind::zigzag, Key::stitchLengthMM, 1);
    EXPECT_EQ(model.draft().underlayOverrides.size(), 3u);
    model.setOverrideEnabled(UnderlayKind::tatami, false);
    EXPECT_EQ(model.draft().underlayOverrides, (std::vector<UnderlayOverride>{{UnderlayKind::edgeRun, 4, 4, 4}}));
    // Defaults follow the shared drafts at the moment the toggle goes on.
    model.edit([](Draft& d) { d.underlaySpacing = 1.7; });
    model.setOverrideEnabled(UnderlayKind::tatami, true);
    // The entry was created with the spacing of 1.7 and holds a copy, so moving the shared value
    // to 2.2 does not reach it.
    model.edit([](Draft& d) { d.underlaySpacing = 2.2; });
    EXPECT_EQ(model.draft().underlayOverrides.back().spacingMM, 1.7);
    // A kind switched off keeps its override, and Apply stores it.
    model.setUnderlayKind(UnderlayKind::edgeRun, false);
    ASSERT_TRUE(model.apply()) << fillSheet.failure();
    // The edge run entry is at the front because the tatami one was added after it, when its
    // toggle went on again.
    EXPECT_EQ(fillSheet.stored().as<FillObject>()->parameters.underlay.overrides.front().kind, UnderlayKind::edgeRun);
}

TEST(ObjectPropertiesModel, CustomMotifImport)
{
    QTemporaryDir folder;
    const auto write = [&](const char* name, const std::string& bytes) {
        const auto path = std::filesystem::path(folder.path().toStdString()) / name;
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before its path is handed out. Binary mode keeps the size on disk
        // equal to the string's length, which the size limit cases rely on.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    Sheet sheet({motif(1)});
    auto& model = *sheet.model;
    model.importCustomMotif(write("leaf.json", R"({"name": "Leaf", "points": [{"x": 0, "y": 0}, {"x": 0.5, "y": 1}, {"x": 1, "y": 0}]})"));
    EXPECT_EQ(model.draft().motifID, "embedded-custom");
    ASSERT_TRUE(model.draft().customMotif);
    EXPECT_EQ(model.motifOptions().back(), (std::pair<std::string, std::string>{"embedded-custom", "Leaf (embedded)"}));
    // Failures keep the earlier motif and selection, and each names its own cause. A named
    // pipe with no writer is refused at once instead of being waited on.
    const auto kept = model.draft().customMotif;
    const auto fifo = std::filesystem::path(folder.path().toStdString()) / "pipe.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folderPath = folder.path().toStdString();
    // An empty sentence means that just the prefix is compared, as for the broken JSON. The
    // oversized file holds nothing but spaces and is no valid JSON either, so its sentence also
    // shows that size is refused ahead of content.
    const std::vector<std::pair<std::filesystem::path, std::string>> failures = {
        {write("big.json", std::string(CustomMotif::maximumFileBytes + 10, ' ')), "Custom motif JSON exceeds 256 KB"},
        {write("bad.json", "{"), ""},
        {std::filesystem::path(folderPath), "“" + folderPath + "” is not a file."},
        {fifo, "“" + fifo.string() + "” is not a file."},
        {std::filesystem::path("/nonexistent/motif.json"), "The file “/nonexistent/motif.json” could not be found."}};
    for (const auto& [path, sentence] : failures) {
        model.importCustomMotif(path);
        ASSERT_TRUE(model.draft().failure) << path;
        EXPECT_EQ(model.draft().failure->rfind(ObjectPropertiesModel::importFailurePrefix, 0), 0u);
        if (!sentence.empty()) {
            EXPECT_EQ(*model.draft().failure, ObjectPropertiesModel::importFailurePrefix + sentence);
        }
        EXPECT_EQ(model.draft().customMotif, kept);
        EXPECT_EQ(model.draft().motifID, "embedded-custom");
    }
    // A motif exactly at the limit is still read.
    std::string padded = R"({"name": "Edge", "points": [{"x": 0, "y": 0}, {"x": 1, "y": 0}]})";
    // White space after the closing brace is valid JSON, so the padding brings the file to the
    // exact limit without changing what it describes.
    padded.resize(CustomMotif::maximumFileBytes, ' ');
    model.importCustomMotif(write("edge.json", padded));
    ASSERT_TRUE(model.draft().customMotif);
    EXPECT_EQ(model.draft().customMotif->name, "Edge");
    // The edge motif has replaced the leaf in the draft, so the leaf is imported again. Apply must
    // then store the same motif that was kept earlier.
    model.importCustomMotif(write("leaf.json", R"({"name": "Leaf", "points": [{"x": 0, "y": 0}, {"x": 0.5, "y": 1}, {"x": 1, "y": 0}]})"));
    ASSERT_TRUE(model.apply()) << sheet.failure();
    EXPECT_EQ(sheet.stored().as<MotifObject>()->customMotif, kept);
}

TEST(ObjectPropertiesModel, ThreadOptionsFollowThePalette)
{
    Sheet sheet({run(1)});
    EXPECT_EQ(sheet.model->threadOptions().size(), 2u);
    // The palette grows while the sheet is open, and the same model must offer the new thread
    // without being reopened: two options become three, with the added color last.
    paletteOperations::appendPaletteColor(*sheet.editor, ColorStop{RGB(1, 2, 3), "Extra"}, "Add Color");
    ASSERT_EQ(sheet.model->threadOptions().size(), 3u);
    EXPECT_EQ(sheet.model->threadOptions().back().second, "Extra");
}

} // namespace
} // namespace qm
