/*
 * Exercises the sequence sheet, the selection handles, the underlay banner and the selection
 * button look against real editor models. The sheet tests choose between a manual executor, which
 * holds an analysis until the test runs it, and an inline one, which has the outcome ready once
 * the sheet is built. The handle tests send drags given in design millimetres through a fixture
 * that turns them into view points, then read back the box, the readout and the undo history. The
 * banner tests place suggestions in the editor and check what reaches its design and undo stack.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "App/Editor/SequenceOperations.h"
#include "App/Canvas/CanvasViewModel.h"
#include "App/Sequence/SelectionButtonStyle.h"
#include "App/Sequence/SelectionTransformModel.h"
#include "App/Sequence/SequenceOptimizationModel.h"
#include "App/Sequence/UnderlayBannerModel.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Editing/CoverSpacing.h"
#include "Engine/Editing/SelectionHandles.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Foundation/Cancellation.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Sequence/SequenceTestSupport.h"
#include "tests/App/Playback/PlaybackTestSupport.h"

namespace qm {
namespace {

using test::interleaved;

TEST(SequenceSheet, StatesFromAnalysisToApply)
{
    auto editor = test::editor(interleaved());
    // Holds the analysis that the sheet queues on construction, so the analysing state can be
    // observed before runAll lets it finish.
    auto queued = std::make_shared<test::ManualExecutor>();
    SequenceOptimizationModel sheet(editor.get(), queued);
    using State = SequenceOptimizationModel::State;
    EXPECT_EQ(sheet.state(), State::analysing);
    EXPECT_FALSE(sheet.canAnalyzeAgain());
    EXPECT_FALSE(sheet.canApply());
    queued->runAll();
    ASSERT_EQ(sheet.state(), State::ready);
    EXPECT_EQ(sheet.headline(), SequenceOptimizationModel::readyHeadline);
    // Three changes among four objects mean that each neighbour differs in thread. Object 2 sits
    // on thread 2 and object 3 on thread 1, and the suggestion moves object 3 up to position 2.
    EXPECT_EQ(sheet.proposal()->before.colorChanges, 3);
    EXPECT_EQ(sheet.currentOrder().size(), 4u);
    const auto current = sheet.currentOrder();
    // Positions and original numbers count from 1 while the vector index counts from 0, so index 1
    // reads as position 2.
    EXPECT_EQ(current[1].caption, "Thread 2 · originally 2");
    EXPECT_EQ(current[1].accessibilityLabel, "Current order, position 2, Run 2, thread 2, originally 2");
    const auto suggested = sheet.suggestedOrder();
    EXPECT_EQ(suggested[1].id, test::id(3));
    EXPECT_EQ(suggested[1].caption, "Thread 1 · originally 3");

    const auto selection = editor->selectedObjectIDs();
    // The row selection belongs to the sheet alone, which is why the editor's selection is saved
    // first and compared afterwards.
    sheet.selectRow(test::id(3));
    EXPECT_EQ(sheet.selectedID(), test::id(3));
    EXPECT_EQ(editor->selectedObjectIDs(), selection) << "the editor's selection is not touched";

    // A change of the design makes the proposal out of date, and a change back makes it current.
    sequenceOperations::moveObject(*editor, editor->revision(), test::id(1), 1);
    EXPECT_EQ(sheet.state(), State::outOfDate);
    EXPECT_FALSE(sheet.canApply());
    editor->undo();
    // No second runAll is needed here: the undo restores the analysed order, and the proposal
    // already held becomes usable again.
    EXPECT_EQ(sheet.state(), State::ready);

    ASSERT_TRUE(sheet.apply());
    EXPECT_EQ(editor->undoLabel(), "Optimize Sewing Order");
    // The sheet was built directly rather than through a menu, so its flag is raised by hand to
    // give close() something to clear.
    EditorScreenModel::of(*editor).setShowing(EditorSheet::sequenceOptimization, true);
    sheet.close();
    EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(EditorSheet::sequenceOptimization)) << "closing clears the sheet flag";
    // Closing leaves the applied order in place: object 3 is second until the undo puts object 2
    // back there.
    EXPECT_EQ(editor->design().objects[1].id(), test::id(3));
    editor->undo();
    EXPECT_EQ(editor->design().objects[1].id(), test::id(2));
}

TEST(SequenceSheet, AnalyzingAgainDropsTheEarlierOutcome)
{
    auto editor = test::editor(interleaved());
    auto queued = std::make_shared<test::ManualExecutor>();
    int cancelled = 0;
    int calls = 0;
    // Replaces the analysis with one that stamps its call number into barrierCount, so the
    // proposal tells which run produced it. The count rises before the cancellation check, so a
    // cancelled run still uses up a number.
    SequenceOptimizationModel sheet(editor.get(), queued, [&](const Design& design) {
        ++calls;
        test::checkCancellationCounting(cancelled);
        auto proposal = SequenceOptimizer::suggest(design);
        proposal.barrierCount = calls;
        return proposal;
    });
    sheet.selectRow(test::id(1));
    // Now two analyses wait in the executor, the one from the constructor and this one. Starting
    // again also drops the row selected above.
    sheet.analyzeAgain();
    EXPECT_EQ(sheet.revision(), 1);
    EXPECT_FALSE(sheet.selectedID());
    queued->runAll();
    // The first run reaches the check and finds itself cancelled; the second passes. Hence one
    // cancellation but two calls, and a shown count of 2.
    EXPECT_EQ(cancelled, 1);
    ASSERT_TRUE(sheet.proposal());
    EXPECT_EQ(sheet.proposal()->barrierCount, 2) << "only the latest analysis is shown";
    EXPECT_EQ(sheet.constraintLine(), QString("%1 possible-overlap constraints · 2 fixed objects")
                                          .arg(sheet.proposal()->overlapConstraints));
}

// The counts of the constraint line take the singular for one.
TEST(SequenceSheet, ConstraintLineCountsInWords)
{
    // Overlaps and barriers vary separately because each half of the line picks its own singular
    // or plural; zero takes the plural.
    struct Case {
        std::int64_t overlaps, barriers;
        const char* expected;
    };
    for (const auto& c : {Case{1, 1, "1 possible-overlap constraint · 1 fixed object"},
                          Case{0, 2, "0 possible-overlap constraints · 2 fixed objects"},
                          Case{3, 0, "3 possible-overlap constraints · 0 fixed objects"}}) {
        auto editor = test::editor(interleaved());
        // The inline executor completes the analysis during construction, so the line can be read
        // straight away. The lambda borrows c, which outlives the sheet within this pass of the
        // loop.
        SequenceOptimizationModel sheet(editor.get(), inlineExecutor(), [&](const Design& design) {
            auto proposal = SequenceOptimizer::suggest(design);
            proposal.overlapConstraints = c.overlaps;
            proposal.barrierCount = c.barriers;
            return proposal;
        });
        // The expected text holds a middle dot outside ASCII, so it is decoded explicitly as
        // UTF-8.
        EXPECT_EQ(sheet.constraintLine(), QString::fromUtf8(c.expected));
    }
}

TEST(SequenceSheet, FailuresEmptyDesignsAndRefusals)
{
    // The design exceeds the 1,000-object limit named in the message. The failure ends up in the
    // sheet's state, and a new analysis stays possible.
    auto big = test::editor(test::tooManyObjects());
    SequenceOptimizationModel failing(big.get(), inlineExecutor());
    EXPECT_EQ(failing.state(), SequenceOptimizationModel::State::failed);
    EXPECT_EQ(*failing.failure(),
              "Sequence suggestions support up to 1,000 objects. Split the design into smaller projects first.");
    EXPECT_TRUE(failing.canAnalyzeAgain());

    auto empty = test::editor(test::design({}));
    SequenceOptimizationModel nothing(empty.get(), inlineExecutor());
    EXPECT_EQ(nothing.state(), SequenceOptimizationModel::State::nothingToImprove);
    EXPECT_EQ(nothing.headline(), SequenceOptimizationModel::noChangeHeadline);
    EXPECT_EQ(SequenceOptimizationModel::travelText(0), "0.0 mm");
    EXPECT_FALSE(nothing.canApply());
    // Calling apply() although canApply() is false does no harm to the sheet: it returns false and
    // leaves the reason in failure().
    EXPECT_FALSE(nothing.apply());
    EXPECT_EQ(*nothing.failure(), "No changes to apply.");

    auto readOnly = test::readOnlyEditor(interleaved());
    SequenceOptimizationModel refused(readOnly.get(), inlineExecutor());
    // A read-only design still gets a proposal and canApply() stays true; the refusal arrives when
    // apply() tries to change the design.
    ASSERT_TRUE(refused.canApply());
    EXPECT_FALSE(refused.apply());
    EXPECT_EQ(*refused.failure(), "This design is read-only.");
    EXPECT_TRUE(refused.proposal()) << "the sheet keeps its proposal";
}

// A canvas of 800 × 600 pixels at backing scale 2 showing the design origin at the centre.
struct OverlayFixture {
    // Declaration order matters: the overlay receives pointers to the editor and the canvas, so
    // both must be built before it and destroyed after it.
    std::unique_ptr<DesignEditorModel> editor;
    CanvasViewModel canvas;
    SelectionTransformModel overlay;
    explicit OverlayFixture(Design design)
        : editor(test::editor(std::move(design))), overlay(editor.get(), &canvas)
    {
        // At scale 2 the 800 × 600 pixels make 400 × 300 points, and the handle distances in the
        // tests are in points.
        canvas.setBackingScale(2);
        canvas.setViewport({800, 600});
    }
    // Turns design millimetres into view points, the unit the overlay's drags use. The mapped
    // point is read without a check, so the canvas must be able to map it.
    QPointF view(double x, double y)
    {
        const auto p = canvas.viewPoint(Float2{float(x), float(y)});
        return {p->x, p->y};
    }
};

TEST(SelectionHandles, HandlesSitOnTheEnlargedBox)
{
    OverlayFixture f(test::design({test::fill(1, 0, 0, 20), test::fill(2, 30, 0, 10)}));
    // Selection is cleared explicitly, so the hidden state below does not depend on what a new
    // editor selects.
    f.editor->setSelectedObjectID(std::nullopt);
    EXPECT_FALSE(f.overlay.isShown());
    f.editor->setSelectedObjectID(test::id(1));
    ASSERT_TRUE(f.overlay.isShown());
    EXPECT_FALSE(f.overlay.showsGroupOutline());
    const auto r = *f.overlay.viewRect();
    const auto a = f.view(0, 0);
    const auto c = f.view(20, 20);
    // The box lies 7 points outside the object on each side checked. View y grows downwards, so
    // the bottom edge is the larger y.
    EXPECT_NEAR(r.left(), a.x() - 7, 1e-3);
    EXPECT_NEAR(r.bottom(), c.y() + 7, 1e-3);
    const auto rotate = *f.overlay.handleCentre(SelectionHandle::rotate);
    // The rotate handle sits 20 points right of and 20 above the enlarged box's top right corner.
    EXPECT_NEAR(rotate.x(), r.right() + 20, 1e-3);
    EXPECT_NEAR(rotate.y(), r.top() - 20, 1e-3);
    EXPECT_EQ(f.overlay.handleAt(rotate), SelectionHandle::rotate);
    // The square's 5-point margin is part of its hit area.
    EXPECT_EQ(f.overlay.handleAt(r.bottomRight() + QPointF(9, 9)), SelectionHandle::bottomRight);
    // One point further out on both axes misses, so the reach from the handle's centre ends
    // between 9 and 10 points.
    EXPECT_FALSE(f.overlay.handleAt(r.bottomRight() + QPointF(10, 10)));
    EXPECT_EQ(SelectionTransformModel::cursor(SelectionHandle::top), SelectionTransformModel::Cursor::resizeUpDown);

    f.editor->selectObjects({test::id(1), test::id(2)});
    EXPECT_TRUE(f.overlay.showsGroupOutline());
    f.canvas.setTilt(20);
    EXPECT_FALSE(f.overlay.isShown()) << "a tilted canvas shows no handles";
    f.canvas.setTilt(0);
    // Object 1 is still visible; a single hidden member is enough to take the handles off the
    // whole selection.
    sequenceOperations::setObjectVisibility(*f.editor, f.editor->revision(), test::id(2), false);
    EXPECT_FALSE(f.overlay.isShown()) << "a hidden selected object shows no handles";
}

TEST(SelectionHandles, ScaleFreeFromCentreAndRotateWithSnaps)
{
    OverlayFixture f(test::design({test::fill(1, 0, 0, 20)}));
    f.editor->setSelectedObjectID(test::id(1));
    const auto start = f.view(20, 20);
    // Reads the box anew on each call, so it follows the current preview instead of the size at
    // the start.
    auto size = [&] {
        const auto b = *f.overlay.box();
        return std::pair(b.width(), b.height());
    };
    // Proportional corner drag to (30, 25): the common factor projects onto the diagonal.
    ASSERT_TRUE(f.overlay.dragChanged(SelectionHandle::bottomRight, start, f.view(30, 25), false, false));
    EXPECT_NEAR(size().first, size().second, 0.05);
    // The pointer moves 10 mm in x and 5 in y. Projected onto the diagonal that is (10 + 5) / 2 =
    // 7.5 on each side, so 20 becomes 27.5.
    EXPECT_NEAR(size().first, 27.5, 0.1);
    EXPECT_EQ(*f.overlay.readout(MeasurementUnit::millimetres),
              QString::asprintf("%.2f × %.2f mm", size().first, size().second));
    // Shift held at this change: each axis on its own.
    f.overlay.dragChanged(SelectionHandle::bottomRight, start, f.view(30, 25), true, false);
    EXPECT_NEAR(size().first, 30, 0.1);
    EXPECT_NEAR(size().second, 25, 0.1);
    // From the centre (Alt, or Ctrl on desktops that keep Alt+drag): both sides grow.
    f.overlay.dragChanged(SelectionHandle::right, f.view(20, 10), f.view(25, 10), false, true);
    // The right edge moves from 20 to 25, and the left edge mirrors it from 0 to -5, keeping the
    // centre at 10.
    const auto b = *f.overlay.box();
    EXPECT_NEAR(b.minX, -5, 0.1);
    EXPECT_NEAR(b.maxX, 25, 0.1);
    // Dragging across the fixed point does not mirror.
    f.overlay.dragChanged(SelectionHandle::right, f.view(20, 10), f.view(-40, 10), false, false);
    // The pointer ends 40 mm left of the fixed edge at 0, yet the width stops at a minimum of 0.5
    // mm instead of turning negative.
    EXPECT_NEAR(size().first, 0.5, 0.05);
    // Ending the drag turns the preview into one undo step. The undo below restores the 20 mm
    // square that the rotation part relies on.
    f.overlay.dragEnded(SelectionHandle::right);
    EXPECT_EQ(f.editor->undoLabel(), "Resize");
    EXPECT_FALSE(f.overlay.readout(MeasurementUnit::millimetres)) << "the readout ends with the preview";
    f.editor->undo();

    // Rotation: a quarter turn about the centre, snapped to 15°.
    const auto centre = f.view(10, 10);
    ASSERT_TRUE(f.overlay.dragChanged(SelectionHandle::rotate, f.view(20, 10), f.view(10.5, 20), true, false));
    ASSERT_TRUE(f.overlay.rotation());
    // Around (10, 10) the pointer goes from due right to 10 mm down and 0.5 across, about 87.1°,
    // whose nearest multiple of 15 is 90.
    EXPECT_EQ(std::fmod(std::abs(*f.overlay.rotation()), 15.0), 0.0);
    EXPECT_EQ(*f.overlay.readout(MeasurementUnit::millimetres), QString::asprintf("%.1f°", *f.overlay.rotation()));
    // The extra 0.01 keeps the pointer just off the exact half turn, where the sign of the angle
    // would be undecided; snapping then gives 180.
    f.overlay.dragChanged(SelectionHandle::rotate, f.view(20, 10), f.view(0, 10.01), true, false);
    EXPECT_EQ(*f.overlay.readout(MeasurementUnit::millimetres), QString::fromUtf8("180.0°"));
    (void)centre;
    // An abandoned drag leaves nothing in the history.
    const auto depth = f.editor->undoStack().depth();
    // The depth was taken while the rotation preview was still live, so an equal depth afterwards
    // shows that cancelling records no step.
    f.overlay.cancelDrag();
    EXPECT_FALSE(f.editor->selectionDragPreview());
    EXPECT_EQ(f.editor->undoStack().depth(), depth);
    EXPECT_FALSE(f.overlay.isDragging());
}

TEST(SelectionHandles, AMoveReadsAsSignedOffsetsInTheUnit)
{
    OverlayFixture f(test::design({test::fill(1, 0, 0, 25.4)}));
    f.editor->setSelectedObjectID(test::id(1));
    // The move is previewed on the editor directly, without the overlay. The readout still shows
    // it, since it follows the editor's preview.
    ASSERT_TRUE(f.editor->previewSelectionTransform(SelectionDrag{SelectionDrag::Move{1.2, -0.5}}));
    EXPECT_EQ(*f.overlay.readout(MeasurementUnit::millimetres), "+1.20, -0.50 mm");
    f.editor->cancelSelectionTransform();
    // The 25.4 mm square is one inch wide; pulling its right edge to 50.8 doubles the width and
    // leaves the height at 1.00 in.
    f.overlay.dragChanged(SelectionHandle::right, f.view(25.4, 10), f.view(50.8, 10), false, false);
    EXPECT_TRUE(f.overlay.readout(MeasurementUnit::inches)->startsWith("2.00 × 1.00 in"));
}

TEST(UnderlayBanner, TitlesKeepAndApply)
{
    auto editor = test::editor(test::design({test::satin(1), test::satin(2, 10), test::satin(3, 20)}));
    std::vector<UnderlaySuggestion> list;
    for (std::uint64_t n = 1; n <= 3; ++n) {
        const auto object = editor->design().object(test::id(n));
        const auto* satin = object->as<SatinObject>();
        UnderlaySuggestion s;
        s.objectID = test::id(n);
        s.name = "Satin " + std::to_string(n);
        s.widthBeforeMM = 8;
        s.widthAfterMM = *medianWidthMM(*satin);
        // The present underlay is recorded with each suggestion and has to agree with the satin
        // when it is applied; the last part of this test breaks that match.
        s.current = {UnderlayKind::centerRun};
        s.suggested = {UnderlayKind::centerRun, UnderlayKind::zigzag};
        list.push_back(s);
    }
    EXPECT_EQ(UnderlayBanner::title({list[0]}), "Underlay suggestion");
    EXPECT_EQ(UnderlayBanner::title(list), "Underlay suggestions for 3 columns");
    // With several suggestions the title gives the count, while the message is that of the first
    // one.
    EXPECT_EQ(UnderlayBanner::message(list), QString::fromStdString(list[0].message()));

    DesignEditorModelAccess::setPendingUnderlaySuggestions(*editor, list);
    const auto depth = editor->undoStack().depth();
    // Dismissing the banner is not an edit: the suggestions go and the history keeps its depth.
    UnderlayBanner::keepCurrent(*editor);
    EXPECT_FALSE(UnderlayBanner::isShown(*editor));
    EXPECT_EQ(editor->undoStack().depth(), depth);

    DesignEditorModelAccess::setPendingUnderlaySuggestions(*editor, list);
    UnderlayBanner::apply(*editor);
    // Three satins change but the depth rises by one, so a single undo takes back the whole set.
    EXPECT_EQ(editor->undoStack().depth(), depth + 1);
    EXPECT_EQ(editor->undoLabel(), "Suggested Underlay");
    EXPECT_FALSE(UnderlayBanner::isShown(*editor));
    for (std::uint64_t n = 1; n <= 3; ++n) {
        const auto object = editor->design().object(test::id(n));
        EXPECT_EQ(object->as<SatinObject>()->parameters.underlay.kinds, list[0].suggested);
    }

    // After undo the suggestion no longer matches: nothing is applied and the banner goes.
    editor->undo();
    DesignEditorModelAccess::setPendingUnderlaySuggestions(*editor, list);
    // After the undo the satins hold centerRun again. Claiming edgeRun as their present underlay
    // is what makes the suggestions out of date.
    for (auto& s : list)
        s.current = {UnderlayKind::edgeRun};
    DesignEditorModelAccess::setPendingUnderlaySuggestions(*editor, list);
    UnderlayBanner::apply(*editor);
    EXPECT_FALSE(UnderlayBanner::isShown(*editor));
    // The message names the first suggestion that fails to match, and the unchanged depth below
    // shows that none of the three was applied.
    EXPECT_EQ(*editor->lastError(),
              "Satin 1 changed after the suggestion was made. Resize again to get a current suggestion.");
    EXPECT_EQ(editor->undoStack().depth(), depth);
}

TEST(SelectionButtonStyle, AppearanceOfEachState)
{
    using A = SelectionButtonAppearance;
    // The first and third values follow selected alone. The second is 0.16 when selected,
    // otherwise 0.12 pressed and 0.04 at rest. The last is 0.4 when disabled, even if pressed,
    // otherwise 0.7 pressed and 1.0 at rest.
    const struct {
        bool selected, enabled, pressed;
        A look;
    } table[] = {
        {true, true, false, A{true, 0.16, true, 1.0}},   {true, true, true, A{true, 0.16, true, 0.7}},
        {false, true, false, A{false, 0.04, false, 1.0}}, {false, true, true, A{false, 0.12, false, 0.7}},
        {true, false, false, A{true, 0.16, true, 0.4}},  {false, false, true, A{false, 0.12, false, 0.4}},
    };
    // The three flags are streamed so that a failure shows which row of the table it belongs to.
    for (const auto& row : table)
        EXPECT_EQ(selectionButtonAppearance(row.selected, row.enabled, row.pressed), row.look)
            << row.selected << row.enabled << row.pressed;
}

} // namespace
} // namespace qm
