/*
 * Checks what an editor window shows around the design: title and subtitle, undo and redo buttons,
 * the sheet that is up, and how artwork files and drops reach the editor. The tests change an
 * editor, then read text computed from it or the screen state that EditorScreenModel::of finds for
 * it. A sheet goes up when its flag is set on that state, and SheetRouting turns raised flags into
 * a position in the sheet table. Artwork is stored on the same state before its sheet is checked,
 * so a sheet has its data ready.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "App/Kit/DialogService.h"
#include "App/Kit/SheetRouting.h"
#include "App/Editor/NewObjectOperations.h"
#include "App/Sessions/DesignDrop.h"
#include "App/Sessions/EditorScreenModel.h"
#include "tests/App/Sessions/SessionTestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace EditorScreen;

TEST(EditorScreenModel, TitlesFollowTheFileAndTheUnsavedState)
{
    test::StoreFixture f;
    const auto file = f.writeDesign("Rose.qmdesign", test::design({test::run(1)}));
    const auto saved = f.store->open(QMDesignDocument::read(file), file, false);
    EXPECT_EQ(windowTitle(*saved.editor), "Rose.qmdesign");
    // The edit passes the revision it is based on, so the revision is read at the call rather than
    // kept from earlier. The title must gain the suffix while the file name stays as it was.
    newObjectOperations::addStarter(*saved.editor, saved.editor->revision(), newObjectOperations::Starter::run);
    EXPECT_EQ(windowTitle(*saved.editor), "Rose.qmdesign — Edited");

    // Opened from a machine file: the source name; required first save: edited before any edit.
    const auto machine = f.store->open(QMDesignDocument(test::design({test::run(1)})), f.root / "Tulip.dst", false);
    EXPECT_EQ(windowTitle(*machine.editor), "Tulip.dst");
    // No path is given here, so the title shows a name without an extension. The new session is
    // read from the back of the list.
    f.store->openImported({QMDesignDocument(test::design({}))});
    EXPECT_EQ(windowTitle(*f.store->sessions().back().editor), "Test — Edited");

    const auto readOnly = test::readOnlyEditor(test::design({test::run(1)}));
    // The recovered mark alone makes the title say Edited, although nothing here changes the
    // design. The read-only notice then takes the place of the block counts in the subtitle.
    readOnly->setRecovered(true);
    EXPECT_EQ(windowTitle(*readOnly), "readonly.qmdesign — Edited");
    EXPECT_EQ(windowSubtitle(*readOnly), "Read-only — contains features from a newer version");
}

TEST(EditorScreenModel, TheSubtitleCountsBlocksAndColorChanges)
{
    // Each count picks its own plural: 0 takes the plural form and 1 the singular.
    EXPECT_EQ(windowSubtitle(*test::editor(test::design({}))), "0 blocks · 0 color changes");
    EXPECT_EQ(windowSubtitle(*test::editor(test::design({test::run(1, 0, 0, 0)}))), "1 block · 0 color changes");
    // Changes are counted between blocks, not per block: the single block above gives 0 and these
    // two give 1.
    const auto two = test::editor(test::design({test::run(1, 0, 0, 0), test::run(2, 0, 5, 1)}));
    EXPECT_EQ(windowSubtitle(*two), "2 blocks · 1 color change");
}

TEST(EditorScreenModel, HistoryButtonsFollowTheHistory)
{
    const auto editor = test::editor(test::design({}));
    EXPECT_EQ(historyButtons(*editor), (HistoryButtons{false, "Undo", false, "Redo"}));
    newObjectOperations::addStarter(*editor, editor->revision(), newObjectOperations::Starter::run);
    // The undo label takes in the name of the last edit. After undo() it falls back to plain
    // "Undo", and the redo label stays plain even while redo is enabled.
    EXPECT_EQ(historyButtons(*editor), (HistoryButtons{true, "Undo Add Run", false, "Redo"}));
    editor->undo();
    EXPECT_EQ(historyButtons(*editor), (HistoryButtons{false, "Undo", true, "Redo"}));

    const auto readOnly = test::readOnlyEditor(test::design({test::run(1)}));
    EXPECT_FALSE(historyButtons(*readOnly).undoEnabled);
    EXPECT_FALSE(historyButtons(*readOnly).redoEnabled);
}

TEST(EditorScreenModel, EveryFlagHasOneRowInAttachOrder)
{
    const auto& table = sheetTable();
    // A set drops duplicates, so two rows sharing a flag would make it smaller than
    // editorSheetCount.
    std::set<EditorSheet> flags;
    for (const auto& row : table)
        flags.insert(row.flag);
    EXPECT_EQ(flags.size(), editorSheetCount);
    // Positions matter because the value routing.next() returns is compared with a table position
    // in the next test.
    EXPECT_EQ(table.front().sheet, "MachineExportSheet");
    EXPECT_EQ(table[10].sheet, "SVGImportSheet");
    EXPECT_EQ(table[15].sheet, "ObjectPropertiesSheet");
    EXPECT_EQ(table.back().sheet, "ThreadEstimationSheet");
    EXPECT_TRUE(sheetRow(EditorSheet::hoopSplit).withLibrary);
    EXPECT_TRUE(sheetRow(EditorSheet::production).withLibrary);
    EXPECT_FALSE(sheetRow(EditorSheet::resize).withLibrary);
}

TEST(EditorScreenModel, AFlagWithNothingToShowIsClearedAndNeverPresented)
{
    // Object 1 must exist, so that selecting it below gives the properties sheet something to
    // show.
    const auto editor = test::editor(test::design({test::run(1), test::run(2)}));
    SheetRouting routing;
    // Stands for the sheets that can be presented. svgImport is in the set, yet its case still
    // expects no sheet because no artwork was read into this editor.
    std::set<EditorSheet> present{EditorSheet::objectProperties, EditorSheet::svgImport, EditorSheet::resize};
    // Routes are added in the order sheetRoutes returns them, and the test relies on that order
    // matching the table: it uses a table position as an index into routing.routes().
    for (auto& route : sheetRoutes(*editor, [&](EditorSheet flag) { return present.count(flag) > 0; }))
        routing.add(std::move(route));
    // Both returns spell out the optional type because a lambda without a declared return type
    // must deduce the same type from each.
    auto indexOf = [&](EditorSheet flag) {
        const auto& table = sheetTable();
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].flag == flag)
                return std::optional<std::size_t>(i);
        return std::optional<std::size_t>();
    };

    // The field presented serves two checks: whether next() returns the sheet's position, and
    // whether the flag is still up afterwards.
    struct Case {
        EditorSheet flag;
        std::function<void()> prepare;
        bool presented;
    };
    const Case cases[] = {
        {EditorSheet::objectProperties, [&] { editor->setSelectedObjectID(std::nullopt); }, false},
        {EditorSheet::objectProperties, [&] { editor->setSelectedObjectID(test::id(1)); }, true},
        {EditorSheet::svgImport, [] {}, false},
        {EditorSheet::resize, [] {}, true},
        {EditorSheet::exportMachineFile, [] {}, false}, // this build has no such sheet
    };
    for (const auto& c : cases) {
        c.prepare();
        EditorScreenModel::of(*editor).setShowing(c.flag, true);
        // The flag must be up before this call and read after it, since choosing the next sheet is
        // also what clears a flag that has nothing to show.
        const auto next = routing.next();
        EXPECT_EQ(next, c.presented ? indexOf(c.flag) : std::nullopt) << sheetRow(c.flag).sheet;
        EXPECT_EQ(EditorScreenModel::of(*editor).isShowing(c.flag), c.presented) << sheetRow(c.flag).sheet;
        // Lowers the flag so that the following case starts with none raised; otherwise next()
        // could answer with this sheet again.
        EditorScreenModel::of(*editor).setShowing(c.flag, false);
    }
    // Closing one sheet leaves every other flag as it was.
    EditorScreenModel::of(*editor).setShowing(EditorSheet::resize, true);
    EditorScreenModel::of(*editor).setShowing(EditorSheet::objectProperties, true);
    // Clearing a route does what closing its sheet does, which is to lower that route's flag.
    routing.routes()[*indexOf(EditorSheet::resize)].clear();
    EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(EditorSheet::resize));
    EXPECT_TRUE(EditorScreenModel::of(*editor).isShowing(EditorSheet::objectProperties));
}

TEST(EditorScreenModel, ANewEditorRaisesNoSheet)
{
    auto editor = test::editor(test::design({}));
    for (auto sheet : allEditorSheets())
        EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(sheet)) << sheetFlagName(sheet);
}

TEST(EditorScreenModel, SheetFlagsNotifyOnlyOnChange)
{
    auto editor = test::editor(test::design({}));
    QSignalSpy sheets(&EditorScreenModel::of(*editor), &EditorScreenModel::sheetChanged);
    EditorScreenModel::of(*editor).setShowing(EditorSheet::exportMachineFile, true);
    // Setting the value it already has must not emit, so the spy stays at 1.
    EditorScreenModel::of(*editor).setShowing(EditorSheet::exportMachineFile, true);
    EXPECT_EQ(sheets.count(), 1);
    EXPECT_TRUE(EditorScreenModel::of(*editor).isShowing(EditorSheet::exportMachineFile));
    EXPECT_EQ(sheetFlagName(EditorSheet::exportMachineFile), "showExport");
    EXPECT_EQ(sheetFlagName(EditorSheet::svgImport), "showSVGImport");
}

TEST(EditorScreenModel, ScriptedRequestsAssignedTwiceNotifyOnce)
{
    auto editor = test::editor(test::design({}));
    test::ScreenFieldSpy spy(EditorScreenModel::of(*editor));
    // The same request is assigned twice, so the second call finds an equal value and must stay
    // silent.
    EditorScreenModel::ScriptedExport request{"pes", std::nullopt, false, std::nullopt};
    EditorScreenModel::of(*editor).setScriptedExport(request);
    EditorScreenModel::of(*editor).setScriptedExport(request);
    EXPECT_EQ(spy.count(EditorScreenField::scriptedExport), 1);
    EditorScreenModel::of(*editor).setScriptedExportOutcome(EditorScreenModel::ScriptedExportOutcome::failed("No report."));
    // This outcome is built separately from the one above, so the single notification shows that
    // outcomes are compared by content.
    EditorScreenModel::of(*editor).setScriptedExportOutcome(EditorScreenModel::ScriptedExportOutcome::failed("No report."));
    EXPECT_EQ(spy.count(EditorScreenField::scriptedExportOutcome), 1);
}

// The editor reads artwork files; the screen holds what was read and raises the sheet for it.
TEST(EditorScreenModel, ArtworkFilesRaiseTheirSheetWithWhatWasRead)
{
    QTemporaryDir temp;
    const fs::path root = temp.path().toStdString();
    const auto png = root / "Logo.png";
    // These 64 equal bytes are not an image, so preparing raster artwork has to load the bytes
    // without decoding them. The temporary stream closes at the end of the statement, which leaves
    // the file complete for the read.
    std::ofstream(png, std::ios::binary) << std::string(64, '\x07');
    const auto svg = root / "Shape.svg";
    // A width of 20mm over a viewBox of 20 units makes one unit one millimetre, so the rectangle
    // is 10 mm square.
    std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="20mm" viewBox="0 0 20 20">)"
                          R"(<rect x="2" y="2" width="10" height="10" fill="#ff0000"/></svg>)";
    const auto broken = root / "Broken.svg";
    std::ofstream(broken) << "not svg";

    auto editor = test::editor(test::design({}));
    auto& screen = EditorScreenModel::of(*editor);
    ASSERT_TRUE(prepareRasterArtwork(*editor, png));
    EXPECT_TRUE(screen.isShowing(EditorSheet::rasterPreparation));
    ASSERT_TRUE(screen.pendingRaster());
    EXPECT_EQ(screen.pendingRaster()->name, "Logo.png");
    EXPECT_EQ(screen.pendingRaster()->data.size(), 64u);

    // The broken file comes before the good one, while the SVG flag is still down. In the other
    // order the flag would already be up and the check would prove nothing.
    EXPECT_FALSE(importVectorArtwork(*editor, broken));
    EXPECT_FALSE(screen.isShowing(EditorSheet::svgImport));
    EXPECT_TRUE(editor->lastError());
    ASSERT_TRUE(importVectorArtwork(*editor, svg));
    EXPECT_TRUE(screen.isShowing(EditorSheet::svgImport));
    ASSERT_TRUE(screen.pendingSVG());
    EXPECT_FALSE(screen.pendingSVG()->shapes.empty());

    // A read-only document holds nothing and raises nothing.
    auto readOnly = test::readOnlyEditor(test::design({}));
    auto& readOnlyScreen = EditorScreenModel::of(*readOnly);
    // Both files were accepted above, so the refusal can come only from the read-only editor.
    EXPECT_FALSE(prepareRasterArtwork(*readOnly, png));
    EXPECT_FALSE(importVectorArtwork(*readOnly, svg));
    EXPECT_FALSE(readOnlyScreen.pendingRaster());
    EXPECT_FALSE(readOnlyScreen.pendingSVG());
    EXPECT_FALSE(readOnlyScreen.isShowing(EditorSheet::rasterPreparation));
    EXPECT_FALSE(readOnlyScreen.isShowing(EditorSheet::svgImport));

    // Import Vector Artwork… asks for the file, then imports it the same way.
    auto dialogs = std::make_shared<ScriptedDialogService>();
    auto environment = test::environment();
    // The service goes into the environment before the editor is built from it. The test keeps its
    // own pointer to script the answers later.
    environment.dialogs = dialogs;
    DesignEditorModel chooser(test::design({}), "Untitled", environment);
    // An empty answer means no file was picked, and no sheet may go up.
    dialogs->answerOpen({});
    chooseVectorArtwork(chooser);
    EXPECT_FALSE(EditorScreenModel::of(chooser).isShowing(EditorSheet::svgImport));
    dialogs->answerOpen({svg});
    chooseVectorArtwork(chooser);
    EXPECT_TRUE(EditorScreenModel::of(chooser).isShowing(EditorSheet::svgImport));
    EXPECT_TRUE(EditorScreenModel::of(chooser).pendingSVG());
}

// Every model holding the editor reaches the same screen state, which goes with the editor.
TEST(EditorScreenModel, OneScreenStatePerEditorThatGoesWithIt)
{
    auto editor = test::editor(test::design({}));
    auto other = test::editor(test::design({}));
    // QPointer turns null when its object is destroyed, so the last check can test the lifetime
    // without touching freed memory.
    QPointer<EditorScreenModel> screen = &EditorScreenModel::of(*editor);
    EXPECT_EQ(&EditorScreenModel::of(*editor), screen.data());
    EXPECT_NE(&EditorScreenModel::of(*other), screen.data());
    screen->setShowing(EditorSheet::palette, true);
    EXPECT_TRUE(EditorScreenModel::of(*editor).isShowing(EditorSheet::palette));
    EXPECT_FALSE(EditorScreenModel::of(*other).isShowing(EditorSheet::palette));
    editor.reset();
    EXPECT_TRUE(screen.isNull());
}

// A drop goes to the editor when it is one artwork file and there is an editor. Other non-empty
// drops are handed to the open callback as a whole list.
TEST(DesignDrop, RoutesSingleArtworkFilesToTheEditorAndTheRestToTheLibrary)
{
    QTemporaryDir temp;
    const fs::path root = temp.path().toStdString();
    // The upper-case extension checks that file types are matched without regard to case.
    const auto png = root / "Logo.PNG";
    std::ofstream(png) << "not really an image";
    const auto dxf = root / "shape.dxf";
    // A minimal DXF with one LINE from (0, 0) to (10, 10): codes 10 and 20 give the start, 11 and
    // 21 the end.
    std::ofstream(dxf) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n10\n0\nENDSEC\n0\nEOF\n";
    const auto editor = test::editor(test::design({}));
    // Holds one entry per call of open, so a drop of two files adds one entry.
    std::vector<std::vector<fs::path>> opened;
    auto open = [&](std::vector<fs::path> items) { opened.push_back(std::move(items)); };

    EXPECT_FALSE(handleDesignDrop({}, editor.get(), open));
    EXPECT_TRUE(handleDesignDrop({png}, editor.get(), open));
    EXPECT_TRUE(EditorScreenModel::of(*editor).isShowing(EditorSheet::rasterPreparation));
    ASSERT_TRUE(EditorScreenModel::of(*editor).pendingRaster());
    EXPECT_EQ(EditorScreenModel::of(*editor).pendingRaster()->name, "Logo.PNG");
    handleDesignDrop({dxf}, editor.get(), open);
    // Either shapes or an error will do, since both show that the editor took the file. The empty
    // list below shows that the library did not.
    EXPECT_TRUE(EditorScreenModel::of(*editor).pendingSVG() || editor->lastError());
    EXPECT_TRUE(opened.empty());

    // This file does not exist, so routing goes by the name alone.
    EXPECT_TRUE(handleDesignDrop({root / "a.dst"}, editor.get(), open));
    EXPECT_TRUE(handleDesignDrop({png, png}, editor.get(), open));
    EXPECT_TRUE(handleDesignDrop({png}, nullptr, open));
    // One call each for the machine file, the pair of images and the image without an editor.
    EXPECT_EQ(opened.size(), 3u);

    // A read-only design refuses artwork, and nothing is opened instead.
    const auto readOnly = test::readOnlyEditor(test::design({}));
    EXPECT_FALSE(handleDesignDrop({png}, readOnly.get(), open));
    EXPECT_EQ(opened.size(), 3u);
}

} // namespace
} // namespace qm
