/*
 * Checks the models behind the sequence panel without any widgets: block labels, the block and
 * record lists, and the panel's notices, settings and checks. The tests build a small design, wrap
 * it in an editor and hand that editor to a model, which holds a pointer to it. Calls on the model
 * change the design through the editor, so results are read back from the editor's undo label,
 * selection, error line and undo depth. Record selection also moves the shared playback position.
 * Manual clocks and inline executors keep time and background work under the test's control.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "App/Editor/SequenceOperations.h"
#include "App/Canvas/CanvasWorkspace.h"
#include "App/Playback/PlaybackModel.h"
#include "App/Sequence/BlockListModel.h"
#include "App/Sequence/SequencePanelModel.h"
#include "App/Sequence/StitchListModel.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Editing/UndoStack.h"
#include "Render/Scene/StitchScene.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

// Fixed so that expected texts such as "12,345" keep their comma whatever the machine's locale is.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// An imported block with the given records after a first stitch at the origin.
DesignObject importedWith(std::uint64_t n, std::vector<Stitch> records, std::int64_t colorIndex = 0)
{
    ObjectBase b = test::base(n, "Block " + std::to_string(n), colorIndex);
    b.provenance = Provenance::imported;
    return ImportedStitchObject(b, StitchBlock(colorIndex, std::move(records)));
}

std::vector<Stitch> stitches(int count)
{
    // Points fill rows of 100, so record 250 lies at (50, 2) and no two records share a position.
    std::vector<Stitch> out;
    for (int i = 0; i < count; ++i)
        out.push_back(Stitch::stitchTo(Point{i % 100, i / 100}));
    return out;
}

TEST(BlockRow, ColourLabelsAndDetailLines)
{
    // The block ends up with 12,351 records, but the detail line must count each kind separately:
    // 12,345 stitches, 4 jumps and 2 trims.
    std::vector<Stitch> records = stitches(12345);
    for (int i = 0; i < 4; ++i)
        records.push_back(Stitch::jumpTo(Point{0, 0}));
    records.push_back(Stitch::trim);
    records.push_back(Stitch::trim);
    const auto block = importedWith(1, records);
    const ColorStop navy{RGB(30, 58, 138), std::string("Navy")};
    const ColorStop threaded{RGB(1, 2, 3), std::string("Red"), ThreadRef{"Madeira", "1147"}};
    const ColorStop plain{RGB(255, 0, 16), std::string("Color 1")};
    const ColorStop blank{RGB(255, 0, 16), std::string("  ")};
    // Each row pairs a colour with two expected lines, for the imported block and for a run. A
    // thread reference takes precedence over the name, while "Color 1", a blank name and a missing
    // colour all give no label, and the leading separator disappears with it.
    const struct {
        std::optional<ColorStop> color;
        QString importedLine;
        QString runLine;
    } table[] = {
        {navy, "Navy · 12,345 stitches · 4 jumps · 2 trims", "Navy"},
        {threaded, "Madeira 1147 · 12,345 stitches · 4 jumps · 2 trims", "Madeira 1147"},
        {plain, "12,345 stitches · 4 jumps · 2 trims", ""},
        {blank, "12,345 stitches · 4 jumps · 2 trims", ""},
        {std::nullopt, "12,345 stitches · 4 jumps · 2 trims", ""},
    };
    for (const auto& row : table) {
        EXPECT_EQ(blockDetailLine(block, row.color, english), row.importedLine);
        // A run has no records to count, so its line is the colour label alone and is empty when
        // there is none.
        EXPECT_EQ(blockDetailLine(test::run(2), row.color, english), row.runLine);
    }
    // The tooltip is the colour in upper-case hex: 30, 58, 138 becomes 1E, 3A, 8A.
    EXPECT_EQ(blockSwatchTooltip(navy), "#1E3A8A");
    EXPECT_EQ(blockSwatchTooltip(std::nullopt), "");
    EXPECT_EQ(blockAccessibilityLabel(0, "Heart"), "Block 1: Heart");
}

TEST(BlockRow, RowsMoveHideAndMergeThroughTheEditor)
{
    // The run's colour index 5 has no palette entry, which the swatch checks below depend on.
    auto editor = test::editor(test::design({test::imported(1), test::imported(2), test::run(3, 0, 0, 5)}));
    BlockListModel rows(editor.get());
    ASSERT_EQ(rows.rowCount(), 3);
    auto at = [&](int row, int role) { return rows.data(rows.index(row), role); };
    EXPECT_FALSE(at(0, BlockListModel::CanMoveUpRole).toBool());
    EXPECT_TRUE(at(0, BlockListModel::CanMoveDownRole).toBool());
    EXPECT_FALSE(at(2, BlockListModel::CanMoveDownRole).toBool());
    EXPECT_EQ(at(2, BlockListModel::SwatchColorRole).value<QColor>(), QColor(Qt::gray)) << "colour outside the palette";
    EXPECT_EQ(at(2, BlockListModel::SwatchTooltipRole).toString(), "");

    rows.setVisible(0, false);
    EXPECT_EQ(editor->undoLabel(), "Hide");
    EXPECT_FALSE(at(0, BlockListModel::VisibleRole).toBool());
    rows.setVisible(0, true);
    EXPECT_EQ(editor->undoLabel(), "Show");
    // Moving row 0 down gives the order 2, 1, 3, and moving row 1 up restores 1, 2, 3. The merge
    // below needs that restored order, with the two imported blocks next to each other at the top.
    rows.moveDown(0);
    EXPECT_EQ(editor->undoLabel(), "Reorder");
    EXPECT_EQ(rows.objectAt(1), test::id(1));
    rows.moveUp(1);
    EXPECT_EQ(rows.objectAt(0), test::id(1));

    // Merging from a row that is not selected selects it first, collapsing the selection.
    editor->selectObjects({test::id(2), test::id(3)});
    rows.mergeWithNext(0);
    EXPECT_EQ(editor->undoLabel(), "Merge Blocks");
    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(editor->selectedObjectIDs(), std::set<Uuid>{test::id(1)});
    // A refused merge (not imported stitches) lands in the error line.
    rows.mergeWithNext(0);
    // After the first merge the next row is the run, so this one is refused. The selection must
    // stay on block 1, whose ID the merged block kept.
    EXPECT_TRUE(editor->lastError());
    EXPECT_EQ(editor->selectedObjectIDs(), std::set<Uuid>{test::id(1)});
}

TEST(StitchList, AtMostTwoThousandRowsUntilShowAll)
{
    // One block sits exactly at the row limit and the other is one record over it, so both sides
    // of the boundary are covered.
    auto editor = test::editor(test::design({importedWith(1, stitches(2000)), importedWith(2, stitches(2001))}));
    PlaybackModel playback(std::make_shared<ManualClock>());
    StitchListModel list(editor.get(), &playback);
    list.setLocale(english);
    list.setBlock(editor->design().objects[0].as<ImportedStitchObject>()->block, test::id(1));
    EXPECT_EQ(list.rowCount(), 2000);
    // An empty title means there is nothing more to show; at exactly 2,000 records no button is
    // needed.
    EXPECT_EQ(list.showAllTitle(), "");
    EXPECT_EQ(list.countText(), "2,000 records");
    list.setBlock(editor->design().objects[1].as<ImportedStitchObject>()->block, test::id(2));
    EXPECT_EQ(list.rowCount(), 2000);
    EXPECT_EQ(list.showAllTitle(), "Show all 2,001 records");
    list.setShowAll(true);
    EXPECT_EQ(list.rowCount(), 2001);
    EXPECT_EQ(list.showAllTitle(), "");
}

TEST(StitchList, RowTextsToolbarStatesAndSeeking)
{
    // The record indexes matter below: 0 and 1 are stitches, 2 is the jump, 3 the trim, 4 a
    // stitch, 5 the stop and 6 the last stitch.
    const std::vector<Stitch> records{Stitch::stitchTo(Point{10, 25}), Stitch::stitchTo(Point{20, 25}),
                                      Stitch::jumpTo(Point{-15, 5}),    Stitch::trim,
                                      Stitch::stitchTo(Point{30, 25}),  Stitch::stop,
                                      Stitch::stitchTo(Point{40, 25})};
    // The run comes before the block, so playback positions are checked relative to the block's
    // own start.
    auto editor = test::editor(test::design({test::run(7), importedWith(1, records)}));
    PlaybackModel playback(std::make_shared<ManualClock>());
    playback.setCount(static_cast<std::int64_t>(editor->scene()->segments().size()));
    StitchListModel list(editor.get(), &playback);
    editor->setSelectedObjectID(test::id(1));
    list.setBlock(editor->selectedImportedBlock(), test::id(1));
    auto text = [&](int row, int role) { return list.data(list.index(row), role).toString(); };
    // Coordinates are stored in tenths of the displayed unit, so (10, 25) reads "1.0, 2.5".
    EXPECT_EQ(text(0, StitchListModel::PositionTextRole), "1.0, 2.5");
    EXPECT_EQ(text(2, StitchListModel::PositionTextRole), "-1.5, 0.5");
    EXPECT_EQ(text(2, StitchListModel::KindSymbolRole), "arrow.up.right");
    EXPECT_EQ(text(3, StitchListModel::PositionTextRole), "") << "a trim shows no coordinates";
    EXPECT_EQ(text(3, StitchListModel::KindNameRole), "trim");
    // Record labels use the zero-based index, unlike block labels, where index 0 reads "Block 1".
    EXPECT_EQ(list.rowAccessibilityLabel(5), "Record 5 stop");
    EXPECT_EQ(list.accessibilityValue(), "7 records, 1 trims, 1 jumps");

    using B = StitchListModel::Button;
    // The flags come back in the order trim, stop, jump, split, remove, which the expected vectors
    // below follow.
    auto states = [&] {
        std::vector<bool> out;
        for (auto b : {B::trim, B::stop, B::jump, B::split, B::remove})
            out.push_back(list.isEnabled(b));
        return out;
    };
    EXPECT_EQ(states(), std::vector<bool>(5, false)) << "nothing selected";
    list.choose(0);
    // Splitting is off at record 0 because nothing would be left in front of it.
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, false, true}));
    const auto start = editor->playbackStart(test::id(1));
    EXPECT_EQ(playback.position(), start);
    list.choose(3);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, false, true, true})) << "a trim does not toggle";
    // Records 0 and 1 each advance playback by one, but the jump at record 2 adds nothing, so
    // choosing record 3 lands on start + 2.
    EXPECT_EQ(playback.position(), start + 2) << "two stitches and a jump before it";
    // Clearing the choice must leave playback where it was.
    list.choose(std::nullopt);
    EXPECT_EQ(playback.position(), start + 2);

    list.choose(2);
    // Record 2 is a jump, so the toggle turns it into a stitch and the undo label names the
    // result, not the button.
    list.press(B::jump);
    EXPECT_EQ(editor->undoLabel(), "Make Stitch");
    // The list gets its block through setBlock, so the test hands it the edited block after each
    // change; otherwise the next press could work from old records.
    list.setBlock(editor->selectedImportedBlock(), test::id(1));
    list.press(B::trim);
    EXPECT_EQ(editor->undoLabel(), "Insert Trim");
    // The trim takes index 2 and pushes the former record 2 to index 3.
    EXPECT_EQ(editor->selectedImportedBlock()->stitches()[2].kind, Stitch::Kind::trim)
        << "the selection now names the new trim";
    list.setBlock(editor->selectedImportedBlock(), test::id(1));
    // The selected record is now the trim at index 2, so the split leaves records 0 and 1 in the
    // first part. With the run and the second part that makes three objects.
    list.press(B::split);
    EXPECT_EQ(editor->undoLabel(), "Split Block");
    EXPECT_EQ(editor->design().objects.size(), 3u);
    EXPECT_EQ(editor->selectedObjectID(), test::id(1)) << "the selection stays on the first part";
    EXPECT_EQ(editor->selectedImportedBlock()->stitches().size(), 2u);
    list.setBlock(editor->selectedImportedBlock(), test::id(1));
    list.choose(1);
    list.press(B::remove);
    EXPECT_EQ(editor->undoLabel(), "Remove Stitch");
    EXPECT_EQ(editor->selectedImportedBlock()->stitches().size(), 1u);
}

TEST(StitchList, RefusalsLandInTheErrorLine)
{
    auto readOnly = test::readOnlyEditor(test::design({test::imported(1)}));
    readOnly->setSelectedObjectID(test::id(1));
    sequenceOperations::insertControlRecord(*readOnly, readOnly->revision(), Stitch::Kind::trim, 1, "Insert Trim");
    EXPECT_EQ(readOnly->lastError(), std::string(DesignEditorModel::readOnlyMessage));

    auto editor = test::editor(test::design({test::run(1), test::imported(2)}));
    // Taken before the refused calls and compared at the end: neither a refusal nor a call without
    // a selection may leave an undo step.
    const auto depth = editor->undoStack().depth();
    editor->setSelectedObjectID(test::id(1));
    sequenceOperations::insertControlRecord(*editor, editor->revision(), Stitch::Kind::stop, 0, "Insert Stop");
    EXPECT_TRUE(editor->lastError()) << "a run has no records";
    editor->setSelectedObjectID(test::id(2));
    sequenceOperations::removeStitchRecord(*editor, editor->revision(), 99);
    EXPECT_TRUE(editor->lastError()) << "an index outside the block";
    sequenceOperations::toggleStitchJump(*editor, editor->revision(), 99);
    sequenceOperations::setObjectVisibility(*editor, editor->revision(), test::id(77), false);
    EXPECT_TRUE(editor->lastError()) << "an unknown object";
    editor->setSelectedObjectID(std::nullopt);
    // The earlier refusals left an error behind, so it is cleared first; an error after the next
    // call could then come from that call alone.
    editor->setError(std::nullopt);
    sequenceOperations::insertControlRecord(*editor, editor->revision(), Stitch::Kind::trim, 0, "Insert Trim");
    EXPECT_FALSE(editor->lastError()) << "nothing selected does nothing";
    EXPECT_EQ(editor->undoStack().depth(), depth);
}

TEST(SequencePanel, NoticesHeightsAndTheAreaUnderTheList)
{
    // These values fit 28 per row, held between 96 and 224: two rows would need 56 and are raised
    // to 96, five give 140, and twenty would need 560 and are cut to 224.
    EXPECT_EQ(SequencePanelModel::blockListIdealHeight(0), 96);
    EXPECT_EQ(SequencePanelModel::blockListIdealHeight(2), 96);
    EXPECT_EQ(SequencePanelModel::blockListIdealHeight(5), 140);
    EXPECT_EQ(SequencePanelModel::blockListIdealHeight(20), 224);

    auto empty = test::editor(test::design({}));
    CanvasWorkspace workspace(std::make_shared<ManualClock>());
    SequencePanelModel panel(empty.get(), &workspace.playback(), &workspace, inlineExecutor(),
                             [](const Design&) { return std::vector<QualityIssue>{}; });
    EXPECT_EQ(panel.notice(), SequencePanelModel::twoObjectsNotice);
    EXPECT_FALSE(panel.canSuggestOrder());
    EXPECT_EQ(panel.selectionArea(), SequencePanelModel::SelectionArea::nothingSelected);

    auto readOnly = test::readOnlyEditor(test::design({test::run(1)}));
    SequencePanelModel locked(readOnly.get(), &workspace.playback(), &workspace, inlineExecutor(),
                              [](const Design&) { return std::vector<QualityIssue>{}; });
    // This design also has fewer than two objects, so the read-only notice has to win over the one
    // seen above.
    EXPECT_EQ(locked.notice(), SequencePanelModel::readOnlyNotice);
    EXPECT_FALSE(locked.settingsEnabled());

    auto editor = test::editor(test::design({test::run(1), test::imported(2), test::run(3)}));
    SequencePanelModel mixed(editor.get(), &workspace.playback(), &workspace, inlineExecutor(),
                             [](const Design&) { return std::vector<QualityIssue>{}; });
    EXPECT_EQ(mixed.notice(), "");
    EXPECT_TRUE(mixed.canSuggestOrder());
    // Starts from a multiple selection with a record chosen, so that choosing one row has to
    // collapse the selection and also drop the record index, which would otherwise refer to
    // another block.
    editor->selectObjects({test::id(1), test::id(2), test::id(3)});
    editor->setSelectedStitchIndex(3);
    mixed.chooseRow(test::id(2));
    EXPECT_EQ(editor->selectedObjectIDs(), std::set<Uuid>{test::id(2)});
    EXPECT_FALSE(editor->selectedStitchIndex());
    EXPECT_EQ(mixed.selectionArea(), SequencePanelModel::SelectionArea::records);
    EXPECT_EQ(mixed.records().recordCount(), 13);
    mixed.chooseRow(test::id(1));
    // A run has no records, so the area under the list switches to the inspector.
    EXPECT_EQ(mixed.selectionArea(), SequencePanelModel::SelectionArea::inspector);
    mixed.suggestSewingOrder();
    // Asking for a suggestion raises a flag on the editor's screen model; presenting the sheet is
    // left to whoever watches that flag.
    EXPECT_TRUE(EditorScreenModel::of(*editor).isShowing(EditorSheet::sequenceOptimization));
}

TEST(SequencePanel, SettingsAndRegroupAreSingleSteps)
{
    // The colours in sewing order are 0, 1, 0, 2, 1. Regrouping gives 1, 3 for colour 0, then 2, 5
    // for colour 1, then 4 for colour 2, keeping the order within each colour.
    auto editor = test::editor(test::design(
        {test::run(1, 0, 0, 0), test::run(2, 0, 5, 1), test::run(3, 0, 10, 0), test::run(4, 0, 15, 2),
         test::run(5, 0, 20, 1)},
        3));
    CanvasWorkspace workspace(std::make_shared<ManualClock>());
    SequencePanelModel panel(editor.get(), &workspace.playback(), &workspace, inlineExecutor(),
                             [](const Design&) { return std::vector<QualityIssue>{}; });
    const auto steps = editor->undoStack().depth();
    EXPECT_TRUE(panel.canRegroupByColor());
    panel.regroupByColor();
    EXPECT_EQ(editor->undoLabel(), "Regroup by Color");
    std::vector<Uuid> order;
    for (const auto& o : editor->design().objects)
        order.push_back(o.id());
    EXPECT_EQ(order, (std::vector<Uuid>{test::id(1), test::id(3), test::id(2), test::id(5), test::id(4)}));
    EXPECT_EQ(editor->undoStack().depth(), steps + 1);
    EXPECT_FALSE(panel.canRegroupByColor()) << "grouped: the button is disabled";
    // Called although the button would be disabled, to show that the method itself skips an order
    // that is already grouped.
    panel.regroupByColor();
    EXPECT_EQ(editor->undoStack().depth(), steps + 1) << "an unchanged order records nothing";

    panel.setTiePolicy(TiePolicy::manual);
    EXPECT_EQ(editor->undoStack().depth(), steps + 1) << "absent counts as manual";
    panel.setTiePolicy(TiePolicy::lockStitch);
    EXPECT_EQ(editor->undoLabel(), "Compact Lock Ties");
    panel.setHiddenTravel(false);
    // Travel is not hidden yet, so switching it off changes nothing and the label still names the
    // previous step.
    EXPECT_EQ(editor->undoLabel(), "Compact Lock Ties");
    panel.setHiddenTravel(true);
    EXPECT_EQ(editor->undoLabel(), "Hide Travel");
    panel.setHiddenTravel(false);
    EXPECT_EQ(editor->undoLabel(), "Show Travel as Jumps");
}

TEST(SequencePanel, EveryNewSceneRestartsTheChecks)
{
    auto editor = test::editor(test::design({test::run(1), test::run(2, 0, 5)}));
    CanvasWorkspace workspace(std::make_shared<ManualClock>());
    int runs = 0;
    // With the inline executor the analysis finishes inside the constructor, so the first run is
    // counted before any other call.
    SequencePanelModel panel(editor.get(), &workspace.playback(), &workspace, inlineExecutor(),
                             [&](const Design& design) {
                                 ++runs;
                                 // The finding names whichever object is first in the analysed
                                 // design, so its ID tells which order was checked: object 1 at
                                 // first, object 2 after the move.
                                 return std::vector<QualityIssue>{
                                     QualityIssue{QualityIssue::Kind::spacing, design.objects[0].id(), "A"}};
                             });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(panel.checks().sceneID(), editor->scene()->id());
    panel.blocks().moveDown(0);
    EXPECT_EQ(runs, 2) << "an edit restarts the analysis even on the Sequence tab";
    EXPECT_EQ(panel.checks().sceneID(), editor->scene()->id());
    EXPECT_EQ(panel.checks().issues().front().objectID, test::id(2));
}

} // namespace
} // namespace qm
