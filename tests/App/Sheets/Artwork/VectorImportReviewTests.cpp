/*
 * Exercises the model behind the vector import sheet without any widgets: its starting choices,
 * captions, unit conversion, size and layer filters, shape checks and the import itself. Most
 * designs begin with one run, so an object count of 2 after an import means that exactly one shape
 * was added. Without an executor argument, results are ready when a call returns; with a manual
 * executor, checks and imports wait in a queue until the test runs them. The checks have to be
 * back before an import can start, and an import commits only if the design's revision is still
 * the one the review opened with.
 */
#include <gtest/gtest.h>

#include "App/Editor/SequenceOperations.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Sheets/Artwork/VectorImportReviewModel.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm {
namespace {

using namespace test;

// A document read from SVG text: closed squares (filled) of the given sides, 20 mm apart.
VectorDocument squares(const std::vector<double>& sides)
{
    // One unit is 1 mm. Square i starts at x = 20·i, so squares({8, 4}) covers 0 to 8 and 20 to
    // 24, which is 24 mm wide in total. Sides above 20 would overlap the next square.
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200mm" height="40mm" viewBox="0 0 200 40">)";
    for (std::size_t i = 0; i < sides.size(); ++i)
        svg += "<rect x=\"" + std::to_string(i * 20) + "\" y=\"2\" width=\"" + std::to_string(sides[i]) +
               "\" height=\"" + std::to_string(sides[i]) + "\" fill=\"#2e8b57\"/>";
    svg += "</svg>";
    return VectorDocument::read(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
}

// Puts the editor in the state it has while the import sheet is open, with the artwork pending and
// the sheet marked as showing, so that importing or cancelling has something to clear.
struct Reviewing {
    // Declared before the model so that it is destroyed after it, since the model is given a raw
    // pointer to this editor.
    std::unique_ptr<DesignEditorModel> editor;
    std::unique_ptr<VectorImportReviewModel> model;
    explicit Reviewing(VectorDocument document)
    {
        editor = test::editor(design({run(1)}));
        // This passes the document itself and the last line moves from it, so the order matters:
        // moved first, the pending artwork would be left with an emptied document.
        EditorScreenModel::of(*editor).setPendingSVG(document);
        EditorScreenModel::of(*editor).setShowing(EditorSheet::svgImport, true);
        model = std::make_unique<VectorImportReviewModel>(editor.get(), std::move(document));
    }
};

TEST(VectorImportReview, PluralsOfSkippedKinds)
{
    // One naming case: a kind of skipped element, how many there were, and the word expected in
    // the caption.
    struct Case {
        std::string name;
        std::int64_t count;
        std::string expected;
    };
    // The plural depends on both word and count: image stays as it is for 1 and gains an s for 2,
    // and hatch takes es. Text, glyphs, "3D face or mesh" and "on canvas item" stay unchanged even
    // above 1.
    const std::vector<Case> cases{
        {"image", 1, "image"},           {"image", 2, "images"},         {"text", 3, "text"},
        {"glyphs", 2, "glyphs"},         {"hatch", 2, "hatches"},        {"3D face or mesh", 2, "3D face or mesh"},
        {"on-curve marker", 2, "on-curve markers"}, {"on canvas item", 4, "on canvas item"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VectorImportReviewModel::pluralKind(c.name, c.count), c.expected) << c.name;
    // Sorted by name whatever the file's order.
    const std::map<std::string, std::int64_t> skipped{{"text", 2}, {"hatch", 2}, {"image", 1}};
    EXPECT_EQ(VectorImportReviewModel::skippedKindsText(skipped), "2 hatches, 1 image, 2 text");

    auto document = squares({8});
    // Set directly, because the squares contain nothing the reader would skip.
    document.skipped = skipped;
    Reviewing r(document);
    EXPECT_EQ(r.model->skippedText(),
              "Left out of the file: 2 hatches, 1 image, 2 text. Convert text to outlines first to import it.");
}

// Covers three starting points: a filled shape, a filled shape with a thin stroke, and a shape
// without paths but with a stroke width.
TEST(VectorImportReview, StartingChoicesFollowEachShape)
{
    auto document = squares({8, 8, 8});
    document.shapes[1].strokeWidthMM = 0.05;
    document.shapes[2].paths.clear();
    document.shapes[2].strokeWidthMM = 1.5;
    Reviewing r(document);
    EXPECT_EQ(r.model->mappings(),
              (std::vector<VectorPathMapping>{VectorPathMapping::fill, VectorPathMapping::run, VectorPathMapping::run}));
    // A shape without a stroke starts at 2.0, the 0.05 stroke is raised to 0.1, and the 1.5 stroke
    // is kept.
    EXPECT_EQ(r.model->widths(), (std::vector<double>{2.0, 0.1, 1.5}));
    const auto rows = r.model->shapeRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].pathsLine, "0 source subpaths · closed");
    EXPECT_EQ(rows[0].pathsLine, "1 source subpaths · closed");
    EXPECT_TRUE(rows[0].title.starts_with("1. "));
    EXPECT_EQ(rows[0].hex, "#2E8B57");
    EXPECT_EQ(r.model->title(), "Import SVG Vectors");
    // The first two squares span 0 to 8 and 20 to 28, hence 28 by 8. The third, at 40 to 48, would
    // have made it 48.
    EXPECT_EQ(r.model->artworkSizeText(), "Artwork size: 28.0 × 8.0 mm"); // shape 3 has no paths
}

TEST(VectorImportReview, UnitsAlwaysConvertTheDocumentAsRead)
{
    auto document = squares({8, 4});
    // An SVG made by squares is given a drawing unit by hand, which is what makes the unit picker
    // appear.
    document.drawingUnitMM = 1.0;
    document.drawingUnitDeclared = false;
    Reviewing r(document);
    EXPECT_TRUE(r.model->showsUnitPicker());
    EXPECT_TRUE(r.model->showsUndeclaredUnitNotice());
    EXPECT_EQ(r.model->unitChoice(), 0u);
    // Changes a width and a mapping before the unit, to show which of the two survives: the width
    // goes back to 2.0 and the mapping stays satin.
    r.model->setWidth(0, 7);
    r.model->setMapping(0, VectorPathMapping::satin);
    r.model->setUnitMM(25.4);
    // The artwork is 24 by 8 units, so at 25.4 mm per unit it measures 24 × 25.4 = 609.6 by 8 ×
    // 25.4 = 203.2.
    EXPECT_EQ(r.model->artworkSizeText(), "Artwork size: 609.6 × 203.2 mm");
    EXPECT_EQ(r.model->widths()[0], 2.0); // typed widths are reset by a unit change
    EXPECT_EQ(r.model->mappings()[0], VectorPathMapping::satin);
    r.model->setUnitMM(1.0);
    // Going back to 1.0 must equal a fresh review exactly. That holds only if each conversion
    // starts from the document as read; scaling the previous result would pile up factors and
    // rounding.
    EXPECT_EQ(r.model->document(), Reviewing(document).model->document());

    // A document without a unit offers no picker and uses millimetres.
    auto unitless = squares({8});
    unitless.drawingUnitMM = std::nullopt;
    Reviewing plain(unitless);
    EXPECT_FALSE(plain.model->showsUnitPicker());
    EXPECT_EQ(plain.model->unitMM(), 1.0);
    // A unit that is none of the choices shows none selected.
    auto odd = squares({8});
    odd.drawingUnitMM = 2.0;
    odd.drawingUnitDeclared = true;
    Reviewing oddUnit(odd);
    // The choice is an optional index, so an unlisted unit gives no value, not a wrong entry. The
    // unit is declared here, so the notice about undeclared units stays away too.
    EXPECT_FALSE(oddUnit.model->unitChoice());
    EXPECT_FALSE(oddUnit.model->showsUndeclaredUnitNotice());
}

TEST(VectorImportReview, SizeFilterAndLayers)
{
    auto document = squares({8, 4, 12});
    document.shapes[0].layer = "Outline";
    document.shapes[2].layer = "Outline";
    document.shapes[1].layer = "Detail";
    Reviewing r(document);
    // The caption and the permission to import are separate answers: a value can give a sensible
    // count and still be refused.
    struct Case {
        double minimum;
        std::string caption;
        bool importable;
    };
    // With sides 8, 4 and 12, a minimum of 8 skips only the 4, so a shape exactly at the limit
    // stays. -1 and NaN skip nothing and 1001 skips all three, and all of these values block
    // Import.
    for (const auto& c : std::vector<Case>{{0, "0 shapes will be skipped; 0 mm keeps all shapes.", true},
                                           {8, "1 shapes will be skipped; 0 mm keeps all shapes.", true},
                                           {-1, "0 shapes will be skipped; 0 mm keeps all shapes.", false},
                                           {1001, "3 shapes will be skipped; 0 mm keeps all shapes.", false},
                                           {NAN, "0 shapes will be skipped; 0 mm keeps all shapes.", false}}) {
        r.model->setMinimumSizeMM(c.minimum);
        EXPECT_EQ(r.model->skipCountText(), c.caption) << c.minimum;
        EXPECT_EQ(r.model->canImport(), c.importable) << c.minimum;
    }
    // Needed because the loop ends on NaN, which would otherwise still be in force for the layer
    // checks.
    r.model->setMinimumSizeMM(0);
    const auto layers = r.model->layerRows();
    ASSERT_EQ(layers.size(), 2u);
    // Rows are not alphabetical: Outline, which holds the first shape, comes before Detail. The
    // count also decides between "shape" and "shapes".
    EXPECT_EQ(layers[0].title, "Outline · 2 shapes");
    EXPECT_EQ(layers[1].title, "Detail · 1 shape");
    r.model->setLayerIncluded("Outline", false);
    // Flags are per shape in document order, so leaving out Outline clears the first and third and
    // keeps the second.
    EXPECT_EQ(r.model->inclusionFlags(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(r.model->shapeRows()[0].layerLine, "Layer: Outline — left out");
    EXPECT_EQ(r.model->shapeRows()[1].layerLine, "Layer: Detail");
    r.model->setGroupByColor(true);
    EXPECT_TRUE(r.model->groupByColor());

    // Without layers there is no grouping.
    Reviewing flat(squares({8}));
    // The request is accepted but has no effect: without layers the getter keeps answering false.
    flat.model->setGroupByColor(true);
    EXPECT_FALSE(flat.model->groupByColor());
    EXPECT_TRUE(flat.model->layerRows().empty());
    EXPECT_EQ(flat.model->inclusionFlags(), std::vector<bool>{true});
}

TEST(VectorImportReview, ImportIsOneStepAndCancelAddsNothing)
{
    auto document = squares({8, 4});
    document.shapes[0].layer = "Hidden";
    Reviewing r(document);
    const Design before = r.editor->design();
    r.model->setLayerIncluded("Hidden", false);
    // Returns true because the import has already finished inside the call; with a manual executor
    // the same call returns false and finishes later.
    ASSERT_TRUE(r.model->importShapes()) << r.model->error().value_or("");
    EXPECT_EQ(r.editor->undoLabel(), "Import SVG");
    EXPECT_EQ(r.editor->design().objects.size(), 2u); // the hidden layer's shape is left out
    EXPECT_FALSE(EditorScreenModel::of(*r.editor).pendingSVG());
    r.editor->undo();
    EXPECT_EQ(r.editor->design(), before);

    // The design changed since the review opened: refused with a notice.
    Reviewing stale(squares({8}));
    // Any edit moves the design to a new revision. The review remembers the one it opened with, so
    // hiding an unrelated object is enough to make it stale.
    sequenceOperations::setObjectVisibility(*stale.editor, stale.editor->revision(), id(1), false);
    EXPECT_TRUE(stale.model->designChanged());
    EXPECT_FALSE(stale.model->canImport());
    // Puts another message in the editor first, so the check below proves that the model reports
    // its own refusal and not an error left over from before.
    stale.editor->setError(std::string("An earlier failure."));
    EXPECT_FALSE(stale.model->importShapes());
    EXPECT_EQ(stale.model->error(), "The design changed or is read-only. Reopen the import.");

    Reviewing cancelled(squares({8}));
    const Design untouched = cancelled.editor->design();
    // Cancelling must clear both pieces of state set up by the fixture, the pending artwork and
    // the showing flag, and leave the design alone.
    cancelled.model->cancel();
    EXPECT_FALSE(EditorScreenModel::of(*cancelled.editor).pendingSVG());
    EXPECT_FALSE(EditorScreenModel::of(*cancelled.editor).isShowing(EditorSheet::svgImport));
    EXPECT_EQ(cancelled.editor->design(), untouched);
}

TEST(VectorImportReview, TheImportIsPreparedInTheBackgroundAndCommittedAtTheReviewedRevision)
{
    // Each case differs in the size filter or in an edit made while the import is being prepared,
    // and names the error that should follow.
    struct Case {
        std::string name;
        double minimumMM;
        bool editMeanwhile;
        std::optional<std::string> error; // none: imported
    };
    // The last case filters at 9 mm over a single 8 mm square. The filter value itself is allowed,
    // so the import starts and fails only in the background, when no geometry is left.
    const std::vector<Case> cases = {
        {"imported", 0, false, std::nullopt},
        {"edited meanwhile", 0, true, "The design changed or is read-only. Reopen the import."},
        {"refused in the background", 9, false, "SVG import: No importable geometry"},
    };
    for (const auto& c : cases) {
        auto editor = test::editor(design({run(1)}));
        EditorScreenModel::of(*editor).setPendingSVG(squares({8}));
        auto executor = std::make_shared<ManualExecutor>();
        VectorImportReviewModel model(editor.get(), squares({8}), executor);
        // An import is refused while checks are outstanding, so these must run first or the call
        // below would not start anything.
        executor->runAll(); // the shapes' checks
        int imported = 0;
        QObject::connect(&model, &VectorImportReviewModel::imported, [&] { ++imported; });
        model.setMinimumSizeMM(c.minimumMM);
        // False here means that nothing has been committed yet, not that the import was refused;
        // isImporting tells the two apart.
        EXPECT_FALSE(model.importShapes()) << c.name;
        EXPECT_TRUE(model.isImporting()) << c.name;
        EXPECT_FALSE(model.canImport()) << c.name;
        EXPECT_FALSE(model.importShapes()) << c.name << ": one import at a time";
        EXPECT_EQ(editor->design().objects.size(), 1u) << c.name;
        // The edit falls between preparing and committing, the moment at which the revision has to
        // be compared again.
        if (c.editMeanwhile)
            sequenceOperations::setObjectVisibility(*editor, editor->revision(), id(1), false);
        // Taken after the possible edit, so a failed import is compared with the design as the
        // user left it.
        const Design before = editor->design();
        executor->runAll();
        EXPECT_FALSE(model.isImporting()) << c.name;
        EXPECT_EQ(model.error(), c.error) << c.name;
        // The signal announces a committed import: once on success and not at all on an error.
        EXPECT_EQ(imported, c.error ? 0 : 1) << c.name;
        if (c.error) {
            EXPECT_EQ(editor->design(), before) << c.name;
        } else {
            EXPECT_EQ(editor->design().objects.size(), 2u) << c.name;
            EXPECT_EQ(editor->undoLabel(), "Import SVG") << c.name;
        }
    }
}

VectorDocument svgText(const std::string& body)
{
    // 100 units over 100 mm, so coordinates in the body are millimetres.
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="100mm" viewBox="0 0 100 100">)" +
                            body + "</svg>";
    return VectorDocument::read(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
}

// Shapes whose default conversion fails, each beside a square that converts.
TEST(VectorImportReview, ShapesThatCannotBeConvertedStartUntickedWithTheirReason)
{
    // The shape text is placed after a square, so the failing shape has index 1 in each case.
    struct Case {
        std::string name;
        std::string shape;
        std::string reasonStart;
    };
    // The sliver runs out and back along y 40 and has no area. The zigzag crosses 20 mm while
    // climbing only 2, then nearly reverses, which a 6 mm wide satin cannot follow.
    const std::vector<Case> cases = {
        {"a sliver with no area", "<path id='Sliver' d='M40 40L60 40Z' fill='#ffffff'/>",
         "Shape \u201CSliver\u201D has no filled area"},
        {"an open stroke too wide for its turns",
         "<path id='Zigzag' d='M40 40L60 42L40 44L60 46' fill='none' stroke='#000' stroke-width='6'/>",
         "Shape \u201CZigzag\u201D turns too sharply for a satin of this width"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = test::editor(design({run(1)}));
        const auto document = svgText("<rect id='Square' x='2' y='2' width='20' height='20' fill='#2e8b57'/>" + c.shape);
        // Stops the test if the reader dropped the failing shape, since rows[1] is used below.
        ASSERT_EQ(document.shapes.size(), 2u);
        EditorScreenModel::of(*editor).setPendingSVG(document);
        auto executor = std::make_shared<ManualExecutor>();
        VectorImportReviewModel model(editor.get(), document, executor);
        EXPECT_TRUE(model.isChecking());
        // A shape counts as included until its check says otherwise, so nothing flickers off
        // before there is a reason to show.
        EXPECT_EQ(model.inclusionFlags(), (std::vector<bool>{true, true})) << "unknown until checked";
        executor->runAll();
        EXPECT_FALSE(model.isChecking());
        const auto rows = model.shapeRows();
        EXPECT_FALSE(rows[0].problem);
        EXPECT_TRUE(rows[0].included);
        ASSERT_TRUE(rows[1].problem);
        // rfind with position 0 can match only at the very start, so this tests for a prefix and
        // leaves the rest of the sentence open.
        EXPECT_EQ(rows[1].problem->rfind(c.reasonStart, 0), 0u) << *rows[1].problem;
        EXPECT_EQ(rows[1].problem->find(" a automatic"), std::string::npos);
        EXPECT_FALSE(rows[1].included);
        EXPECT_EQ(model.inclusionFlags(), (std::vector<bool>{true, false}));

        // Import brings in the rest.
        EXPECT_FALSE(model.importShapes());
        executor->runAll();
        EXPECT_EQ(model.error(), std::nullopt);
        EXPECT_EQ(editor->design().objects.size(), 2u);
    }
}

// Follows one failing shape through several mappings to show who decides its tick: the latest
// check does, until the user ticks or unticks the shape.
TEST(VectorImportReview, AShapeIsCheckedAgainWhenItsMappingChangesLatestOnly)
{
    auto editor = test::editor(design({run(1)}));
    // Neither shape names a fill, and SVG fills shapes by default, so both start as fills.
    const auto document = svgText("<rect id='Square' x='2' y='2' width='20' height='20'/>"
                                  "<path id='Sliver' d='M40 40L60 40Z'/>");
    auto executor = std::make_shared<ManualExecutor>();
    VectorImportReviewModel model(editor.get(), document, executor);
    executor->runAll();
    ASSERT_TRUE(model.shapeRows()[1].problem);
    ASSERT_FALSE(model.shapeRows()[1].included);

    // Run converts the sliver; a later change back to Fill supersedes that check.
    model.setMapping(1, VectorPathMapping::run);
    EXPECT_TRUE(model.isChecking());
    EXPECT_FALSE(model.shapeRows()[1].problem) << "the old reason is not shown for new choices";
    model.setMapping(1, VectorPathMapping::fill);
    executor->runAll();
    EXPECT_TRUE(model.shapeRows()[1].problem);
    EXPECT_FALSE(model.shapeRows()[1].included);

    model.setMapping(1, VectorPathMapping::run);
    executor->runAll();
    EXPECT_FALSE(model.shapeRows()[1].problem);
    EXPECT_TRUE(model.shapeRows()[1].included) << "the shape the check left out comes back";

    // A shape the user unticks stays unticked whatever its checks say.
    model.setShapeIncluded(0, false);
    // A new width triggers a fresh check of the square, which converts. That success must not tick
    // it again, because the user unticked it.
    model.setWidth(0, 3);
    executor->runAll();
    EXPECT_FALSE(model.shapeRows()[0].included);
    EXPECT_EQ(model.inclusionFlags(), (std::vector<bool>{false, true}));

    // A user's tick on a shape that cannot convert imports it and fails with its sentence.
    model.setMapping(1, VectorPathMapping::fill);
    executor->runAll();
    model.setShapeIncluded(1, true);
    model.setShapeIncluded(0, true);
    // The return value is ignored because the failure arrives only when the queue runs, as an
    // error naming the shape.
    model.importShapes();
    executor->runAll();
    ASSERT_TRUE(model.error());
    EXPECT_NE(model.error()->find("\u201CSliver\u201D"), std::string::npos) << *model.error();
}

// Until the check of every shape's current choices is back, the shapes to import are not
// known: Import is disabled (and refused) meanwhile, and each change of a mapping or width
// holds it back again until the latest check of that change is in.
TEST(VectorImportReview, ImportWaitsForTheChecksOfTheCurrentChoices)
{
    auto editor = test::editor(design({run(1)}));
    auto document = svgText("<rect id='Square' x='2' y='2' width='20' height='20'/>"
                            "<path id='Sliver' d='M40 40L60 40Z'/>");
    document.drawingUnitMM = 1.0; // as a DXF of undeclared units, so that the unit can change
    EditorScreenModel::of(*editor).setPendingSVG(document);
    auto executor = std::make_shared<ManualExecutor>();
    VectorImportReviewModel model(editor.get(), document, executor);
    // Counts notifications, so each step can show that listeners were told about a new state.
    int changes = 0;
    QObject::connect(&model, &VectorImportReviewModel::changed, [&] { ++changes; });

    // The steps share one model and build on each other, so their order matters; checking is the
    // state expected after the action.
    struct Step {
        std::string name;
        std::function<void()> act;
        bool checking;
    };
    // After the two mapping changes the queue holds a check for Run and then one for Fill. runOne
    // finishes only the first, which is out of date, so the model still counts as checking until
    // runAll brings the second.
    const std::vector<Step> steps = {
        {"opened", [] {}, true},
        {"first check back", [&] { executor->runAll(); }, false},
        {"mapping changed", [&] { model.setMapping(1, VectorPathMapping::run); }, true},
        {"changed again before the check is back", [&] { model.setMapping(1, VectorPathMapping::fill); }, true},
        {"the superseded check alone", [&] { executor->runOne(); }, true},
        {"the latest check back", [&] { executor->runAll(); }, false},
        {"width changed", [&] { model.setWidth(0, 3); }, true},
        {"its check back", [&] { executor->runAll(); }, false},
        {"units changed", [&] { model.setUnitMM(2); }, true},
        {"every shape checked", [&] { executor->runAll(); }, false},
        // Ticking and the size filter need no check.
        {"a shape ticked", [&] { model.setShapeIncluded(0, false); }, false},
        {"size filter", [&] { model.setMinimumSizeMM(1); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = changes;
        step.act();
        EXPECT_EQ(model.isChecking(), step.checking);
        EXPECT_EQ(model.canImport(), !step.checking);
        // The opening step does nothing, and a superseded result changes nothing a listener would
        // need to know, so neither is required to notify.
        if (step.name != "opened" && step.name != "the superseded check alone") {
            EXPECT_GT(changes, before) << "the sheet is told, to enable or disable Import";
        }
        // Called only while checks are outstanding: at any other step this would really start an
        // import and disturb the steps after it.
        if (step.checking) {
            EXPECT_FALSE(model.importShapes());
            EXPECT_FALSE(model.isImporting());
        }
    }
    // Undoes the untick made in the steps, so the square is imported again. At 2 mm per unit it
    // measures 20 × 2 = 40 mm, well above the 1 mm filter.
    model.setShapeIncluded(0, true);
    EXPECT_FALSE(model.shapeRows()[1].included) << "the sliver, checked under Fill";
    EXPECT_FALSE(model.importShapes());
    executor->runAll();
    EXPECT_EQ(model.error(), std::nullopt);
    // The run that was there and the square. The sliver, last set to Fill, is left out without
    // causing an error.
    EXPECT_EQ(editor->design().objects.size(), 2u);
}

} // namespace
} // namespace qm
