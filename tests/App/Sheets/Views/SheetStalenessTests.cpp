/*
 * Opens each kind of sheet on a design editor, moves the undo history beneath it and checks
 * whether the sheet still takes the design for the one it opened on. A table gives each sheet a
 * start design and a function that builds its model and returns closures to ask whether it is
 * current and to perform its action. The loop at the end runs each entry twice, with a new fixture
 * and editor each time: once through undo and redo back to the opened state, once through an edit
 * made after an undo. Queued work is drained or waited for before the closures are asked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include "App/Kit/SettingsStore.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Sheets/Artwork/AssistedTraceModel.h"
#include "App/Sheets/Artwork/RasterPreparationModel.h"
#include "App/Sheets/Artwork/VectorImportReviewModel.h"
#include "App/Sheets/Lettering/LetteringPropertiesModel.h"
#include "App/Sheets/Lettering/MonogramSheetModel.h"
#include "App/Sheets/Objects/ConversionSheets.h"
#include "App/Sheets/Production/ProductionOrderModel.h"
#include "Engine/Editing/DesignCommand.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"
#include "tests/App/Sheets/Kit/SheetTestSupport.h"

namespace qm {
// Named, not anonymous: the helpers share a unity batch with other sheet tests.
namespace sheetStalenessTests {

using namespace test;

// The page is 40 mm wide and its viewBox 40 units, so one unit is one millimetre: the square is 8
// mm wide and lies 2 mm from the left and top edges.
VectorDocument oneSquare()
{
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40mm" height="40mm" viewBox="0 0 40 40">)"
                            R"(<rect x="2" y="2" width="8" height="8" fill="#2e8b57"/></svg>)";
    // The span only borrows the bytes of the string, which stays alive until read has returned.
    return VectorDocument::read(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
}

// Tasks queued by a running task are run too, because the count is asked again before each one.
void drain(ManualExecutor& executor)
{
    while (executor.pending() > 0)
        executor.runOne();
}

// A sheet opened on an editor: whether it counts the design as the one it opened on (no
// "changed" line, its action enabled), and its action, true when the design took it.
struct Opened {
    std::shared_ptr<QObject> sheet;
    // Empty for a sheet that refuses only when acted on. Calling an empty std::function throws, so
    // it is tested before use.
    std::function<bool()> current;
    std::function<bool()> act;
};

// Members are destroyed in reverse order, so the settings store is gone before its temporary
// folder is removed. Sheets and closures hold pointers into the fixture, so it must outlive them.
struct Fixture {
    QTemporaryDir folder;
    std::unique_ptr<SettingsStore> settings = std::make_unique<SettingsStore>(folder.filePath("settings.ini"));
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
};

// Every sheet that refuses a design changed since it opened counts an undo back to that state
// as the same design (its line goes, its action is enabled and goes through), a redo back to
// it too, and a new edit made after an undo as a change.
TEST(SheetStaleness, UndoAndRedoBackToTheOpenedStateMakeEverySheetCurrentAgain)
{
    registerLetteringGeneration();
    using Open = std::function<Opened(DesignEditorModel&, Fixture&)>;
    struct Case {
        std::string name;
        Design start;
        Open open;
    };
    // Nothing opens while the table is built: the functions run in the loop below, on the editor
    // and fixture passed to them.
    const std::vector<Case> cases = {
        {"convert path", design({run(1)}),
         [](DesignEditorModel& e, Fixture&) {
             e.setSelectedObjectID(id(1));
             auto sheet = std::make_shared<PathConversionModel>(&e);
             sheet->setMapping(VectorPathMapping::satin);
             return Opened{sheet, [sheet] { return !sheet->designChanged() && sheet->canConvert(); },
                           [sheet] { return sheet->convert(); }};
         }},
        {"blend satin", design({satin(1), run(2, 0, 30)}, 3),
         [](DesignEditorModel& e, Fixture&) {
             e.setSelectedObjectID(id(1));
             auto sheet = std::make_shared<SatinBlendModel>(&e, inlineExecutor());
             return Opened{sheet, [sheet] { return !sheet->designChanged() && sheet->canApply(); },
                           [sheet] { return sheet->apply(); }};
         }},
        {"lettering", design({run(1)}),
         [](DesignEditorModel& e, Fixture&) {
             auto sheet = std::make_shared<LetteringPropertiesModel>(&e, std::nullopt, nullptr, 1);
             // A timeout is reported as a failure but does not stop the case.
             EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->reviewedIsCurrent(); }, 60000));
             return Opened{sheet, [sheet] { return !sheet->status() && sheet->canApply(); },
                           [sheet] { return sheet->apply(); }};
         }},
        {"monogram", design({run(1)}),
         [](DesignEditorModel& e, Fixture& f) {
             auto sheet = std::make_shared<MonogramSheetModel>(&e, f.settings.get(), f.executor);
             sheet->setInitial(MonogramSheetModel::InitialField::first, "Q");
             sheet->prepareNow();
             // Work left on the manual executor runs here, so the sheet is first asked once its
             // preparation is done.
             drain(*f.executor);
             return Opened{sheet,
                           [sheet] {
                               return !sheet->designChanged() && sheet->status().status != MonogramSheetModel::Status::designChanged &&
                                      sheet->canApply();
                           },
                           [sheet] { return sheet->apply(); }};
         }},
        {"raster preparation", design({run(1)}),
         [](DesignEditorModel& e, Fixture& f) {
             // The picture has to be on the editor's screen model before the sheet is told to load
             // it.
             EditorScreenModel::of(e).setPendingRaster(EditorScreenModel::PendingRaster{"blocks.png", blocksPicture()});
             auto sheet = std::make_shared<RasterPreparationModel>(&e, f.executor);
             sheet->loadPendingRaster();
             drain(*f.executor);
             sheet->setWidthMM(40);
             return Opened{sheet, [sheet] { return !sheet->validationMessage() && sheet->canCreate(); },
                           [sheet, &e, &f] {
                               // Returning early gives a stale sheet its refusal at once; without
                               // this the wait below would run for its full 60 seconds.
                               if (!sheet->canCreate())
                                   return false;
                               sheet->createFills();
                               drain(*f.executor);
                               // The outcome is read from the undo history: the last step is a
                               // "Rename" until the fills have gone into the design.
                               return QTest::qWaitFor([&] { return e.undoLabel() == "Digitize Artwork"; }, 60000);
                           }};
         }},
        {"assisted trace", design({run(1)}),
         [](DesignEditorModel& e, Fixture&) {
             auto sheet = std::make_shared<AssistedTraceModel>(&e);
             // Only the first point spells out its type, and the braced ones take it on. The three
             // points make two legs of 10 at a right angle.
             for (const auto& [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}})
                 sheet->addAnchor(x, y);
             // Its refusal comes on Create: the action is the whole answer.
             return Opened{sheet, nullptr, [sheet] { return sheet->create(); }};
         }},
        {"SVG import review", design({run(1)}),
         [](DesignEditorModel& e, Fixture& f) {
             EditorScreenModel::of(e).setPendingSVG(oneSquare());
             auto sheet = std::make_shared<VectorImportReviewModel>(&e, oneSquare(), f.executor);
             drain(*f.executor); // Import waits for the shapes' checks
             return Opened{sheet, [sheet] { return !sheet->designChanged() && sheet->canImport(); },
                           [sheet, &e, &f] {
                               // The closure uses no result of this call, so success is judged by
                               // the label of the newest undo step. After a refusal that is still
                               // "Rename".
                               sheet->importShapes();
                               drain(*f.executor);
                               return e.undoLabel() == "Import SVG";
                           }};
         }},
        {"production order", design({run(1)}),
         [](DesignEditorModel& e, Fixture&) {
             auto sheet = std::make_shared<ProductionOrderModel>(&e, nullptr, inlineExecutor());
             // Even with the inline executor the sheet may still be calculating, so the event loop
             // runs until it has finished.
             EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->calculating(); }, 60000));
             return Opened{sheet, [sheet] { return sheet->templateIsCurrent() && sheet->canSaveSettings(); },
                           [sheet, &e] {
                               sheet->saveSettings();
                               return e.undoLabel() == "Save Order Settings";
                           }};
         }},
    };
    for (const auto& c : cases) {
        // Undo and redo back to the state the sheet opened at.
        {
            // Declared before the editor and the sheet, so it is destroyed after both.
            Fixture f;
            auto editor = test::editor(c.start);
            // One step is made before the sheet opens, so that there is something to undo past the
            // opening. The names then run A (opened), C, A, the start name, and A again.
            editor->perform(DesignCommand::Rename{"A"}, "Rename");
            const Opened sheet = c.open(*editor, f);
            const auto expectCurrent = [&](bool wanted, const char* when) {
                if (sheet.current) {
                    EXPECT_EQ(sheet.current(), wanted) << c.name << ": " << when;
                }
            };
            expectCurrent(true, "opened");
            editor->perform(DesignCommand::Rename{"C"}, "Rename");
            expectCurrent(false, "edited");
            editor->undo();
            expectCurrent(true, "edit undone");
            // This takes back the rename to A, which was made before the sheet opened.
            editor->undo();
            expectCurrent(false, "undone past the opening");
            editor->redo();
            expectCurrent(true, "redone to the opening");
            // Being current must also mean that the action goes through, so it is performed on the
            // state that redo restored.
            EXPECT_TRUE(sheet.act()) << c.name << ": " << editor->lastError().value_or("");
        }
        // A new edit after an undo is a state never seen, even at the same depth of history.
        {
            Fixture f;
            auto editor = test::editor(c.start);
            editor->perform(DesignCommand::Rename{"A"}, "Rename");
            const Opened sheet = c.open(*editor, f);
            // The undo removes A and the next rename puts B in its place. The history is one step
            // deep, as at the opening, so a check that compared depth alone would call the sheet
            // current.
            editor->undo();
            editor->perform(DesignCommand::Rename{"B"}, "Rename");
            if (sheet.current) {
                EXPECT_FALSE(sheet.current()) << c.name << ": edited after an undo";
            }
            // A refusal must also leave the design untouched, which the returned false alone would
            // not show.
            const Design before = editor->design();
            EXPECT_FALSE(sheet.act()) << c.name << ": edited after an undo";
            EXPECT_EQ(editor->design(), before) << c.name;
        }
    }
}

} // namespace sheetStalenessTests
} // namespace qm
