/*
 * Drives the editing sheets through their widgets: a test builds a small design, selects an
 * object, opens a sheet on it and works the controls by object name with simulated mouse and key
 * events. It then reads the outcome from the dialog result, the undo label and the edited design,
 * so the path from control through model to editor is covered in one go. Most tests run twice,
 * light and dark, with a fresh editor and sheet each time, so the second pass never sees the first
 * pass's edits. The theme must be in place before the sheet is built, and the sheet must be
 * exposed before it is clicked or captured.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "App/Kit/DialogService.h"
#include "App/Sheets/Editing/AppliquePropertiesModel.h"
#include "App/Sheets/Editing/CurveJoinModel.h"
#include "App/Sheets/Editing/CurveRunPropertiesModel.h"
#include "App/Sheets/Editing/FillGeometryModel.h"
#include "App/Sheets/Editing/FootprintPropertiesModel.h"
#include "App/Sheets/Editing/Views/AppliquePropertiesSheet.h"
#include "App/Sheets/Editing/DecisionTrailModel.h"
#include "App/Sheets/Editing/Views/CurveEditingSheets.h"
#include "App/Sheets/Editing/Views/DecisionTrailSheet.h"
#include "App/Sheets/Editing/Views/FillGeometrySheet.h"
#include "App/Sheets/Editing/Views/FootprintPropertiesSheet.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Inspector/InspectorTestSupport.h"
#include "tests/App/Editor/CurveTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"
#include "tests/App/Sheets/Kit/SheetTestSupport.h"

namespace qm {
namespace {

using namespace test;

// Waits until the window is really on screen and then drains pending events, so that layout has
// settled before geometry is measured or a click is aimed. ASSERT_TRUE returns only from this
// helper: after a failed wait the calling test still continues with its next line.
void show(QDialog& sheet)
{
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QApplication::processEvents();
}

// The sheet as a user sees it in this theme: nothing cut off, and a screenshot when asked for.
void lookAt(QDialog& sheet, const std::string& name, bool dark)
{
    const std::string shot = name + (dark ? "-dark" : "-light");
    expectNothingClipped(sheet, shot);
    EXPECT_TRUE(screenshot(&sheet, QString::fromStdString(shot))) << shot;
}

// Acts out a user's choice. QComboBox emits activated only for user interaction, not for
// setCurrentIndex, so the signal is emitted by hand; without it, code listening to activated would
// miss the change.
void choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
    QApplication::processEvents();
}

TEST(EditingSheetViews, CurveRunTypedCoordinateSplitAndApply)
{
    for (const bool dark : {false, true}) {
        Themed theme(dark);
        // Three points give two segments that share the anchor at (20, 0), which is the one edited
        // below.
        auto editor = test::editor(design({curveRun(1, {{0, 0}, {20, 0}, {40, 10}}, false, 0, 4)}));
        editor->setSelectedObjectID(id(1));
        std::unique_ptr<CurveRunPropertiesSheet> sheet(CurveRunPropertiesSheet::make(*editor, nullptr));
        ASSERT_TRUE(sheet);
        show(*sheet);
        lookAt(*sheet, "curve-run-properties", dark);
        // Typing a new X for the shared anchor moves it in both segments.
        auto* x = test::named<QLineEdit>(*sheet, "End anchor X");
        // Selecting the old text first makes the typed digits replace it; otherwise they would be
        // inserted into the existing number.
        x->selectAll();
        QTest::keyClicks(x, "25");
        // Return makes the line edit report that editing is finished, which the keystrokes alone
        // do not do.
        QTest::keyClick(x, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(sheet->model().rows()[4].node.point.x, 25);
        QTest::mouseClick(test::named<QPushButton>(*sheet, "applyCurveRun"), Qt::LeftButton);
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_EQ(editor->undoLabel(), "Object Properties");
        // The start of the second segment must have moved from 20 to 25 along with the end of the
        // first, or the curve would have come apart at the shared anchor.
        EXPECT_EQ(editor->design().objects[0].as<RunObject>()->curve->segments()[1].start().x, 25);
    }
}

TEST(EditingSheetViews, CurveJoinPicksTheOtherCurve)
{
    for (const bool dark : {false, true}) {
        Themed theme(dark);
        // The first curve ends at (20, 0), exactly where the second begins.
        auto editor = test::editor(design({curveRun(1, {{0, 0}, {20, 0}}, false, 0, 4), curveRun(2, {{20, 0}, {40, 10}}, false, 0, 4)}));
        editor->setSelectedObjectID(id(1));
        std::unique_ptr<CurveJoinSheet> sheet(CurveJoinSheet::make(*editor, nullptr));
        show(*sheet);
        auto* join = test::named<QPushButton>(*sheet, "joinCurves");
        EXPECT_FALSE(join->isEnabled());
        // With the entry the box starts on, Join stays disabled; picking index 1 supplies the
        // second curve and enables it.
        choose(test::named<QComboBox>(*sheet, "Other curve"), 1);
        EXPECT_TRUE(join->isEnabled());
        // The capture comes before the click on Join, because accepting the dialog hides it.
        lookAt(*sheet, "curve-join", dark);
        QTest::mouseClick(join, Qt::LeftButton);
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_EQ(editor->undoLabel(), "Join Curves");
        EXPECT_EQ(editor->design().objects.size(), 1u);
    }
}

TEST(EditingSheetViews, FillGeometryTypedKnife)
{
    for (const bool dark : {false, true}) {
        Themed theme(dark);
        auto editor = test::editor(design({fill(1, 0, 0, 30), run(2, 0, 40)}));
        editor->setSelectedObjectID(id(1));
        std::unique_ptr<FillGeometrySheet> sheet(FillGeometrySheet::make(*editor, nullptr));
        show(*sheet);
        lookAt(*sheet, "fill-geometry-offset", dark);
        // Looked up by type alone, so this takes the first check box found in the sheet; clicking
        // it switches from offset to knife.
        sheet->findChild<QCheckBox*>()->click();
        // Giving both ends the same X makes the knife a vertical line at x = 15, while the Y
        // fields keep their defaults. No Return is pressed, so Apply has to work with the values
        // as typed.
        for (const char* name : {"Start X (mm)", "End X (mm)"}) {
            auto* field = test::named<QLineEdit>(*sheet, name);
            field->selectAll();
            QTest::keyClicks(field, "15");
        }
        QApplication::processEvents();
        lookAt(*sheet, "fill-geometry-knife", dark);
        QTest::mouseClick(test::named<QPushButton>(*sheet, "applyFillGeometry"), Qt::LeftButton);
        EXPECT_EQ(sheet->result(), QDialog::Accepted) << sheet->model().error().value_or("");
        EXPECT_EQ(editor->undoLabel(), "Knife Fill");
        // The fill is cut into two pieces and the run stays, so two objects become three.
        EXPECT_EQ(editor->design().objects.size(), 3u);
    }
}

TEST(EditingSheetViews, AppliqueExportsThroughTheSavePanel)
{
    for (const bool dark : {false, true}) {
        Themed theme(dark);
        auto editor = test::editor(design({applique(1)}));
        editor->setSelectedObjectID(id(1));
        auto dialogs = std::make_shared<ScriptedDialogService>();
        // Each pass gets its own folder, removed with the object, so the file check cannot be
        // satisfied by an export from the previous theme.
        QTemporaryDir folder;
        const auto file = std::filesystem::path(folder.path().toStdString()) / "Applique-Cut.svg";
        // Answers are queued in the order the exports are clicked: the SVG export receives a path,
        // the DXF export receives none.
        dialogs->answerSave(file);
        dialogs->answerSave(std::nullopt);
        std::unique_ptr<AppliquePropertiesSheet> sheet(AppliquePropertiesSheet::make(*editor, dialogs, nullptr));
        show(*sheet);
        lookAt(*sheet, "applique-properties", dark);
        QTest::mouseClick(test::named<QPushButton>(*sheet, "exportCutterSVG"), Qt::LeftButton);
        EXPECT_TRUE(std::filesystem::exists(file));
        QTest::mouseClick(test::named<QPushButton>(*sheet, "exportCutterDXF"), Qt::LeftButton);
        // Both queued answers must have been used, which shows that each export click really asked
        // for a file.
        EXPECT_TRUE(dialogs->exhausted());
        const auto& requests = dialogs->requests();
        // Stops here on a wrong count, since the next line indexes the second request.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(std::get<SavePanelRequest>(requests[1]).suggestedName, "Applique-Cut.dxf");
        // A save panel that returns no path is not treated as a failure.
        EXPECT_FALSE(sheet->model().error());
    }
}

TEST(EditingSheetViews, FootprintBuildAndCreate)
{
    for (const bool dark : {false, true}) {
        Themed theme(dark);
        auto executor = std::make_shared<test::ManualExecutor>();
        auto editor = test::editor(design({run(1), fill(2, 0, 20)}));
        editor->setSelectedObjectID(id(1));
        // The model is created here so that the manual executor can be passed in. The raw pointer
        // is kept only to read the error while the sheet is alive.
        auto* model = new FootprintPropertiesModel(editor.get(), std::nullopt, executor);
        std::unique_ptr<FootprintPropertiesSheet> sheet(new FootprintPropertiesSheet(model, nullptr));
        show(*sheet);
        auto* create = test::named<QPushButton>(*sheet, "applyFootprint");
        EXPECT_FALSE(create->isEnabled());
        QTest::mouseClick(test::named<QPushButton>(*sheet, "buildFootprint"), Qt::LeftButton);
        // The build waits in the executor until this call, which is why Create can be checked as
        // disabled beforehand. The events processed next let the buttons catch up with the result.
        executor->runAll();
        QApplication::processEvents();
        EXPECT_TRUE(create->isEnabled()) << model->error().value_or("");
        lookAt(*sheet, "footprint-properties", dark);
        QTest::mouseClick(create, Qt::LeftButton);
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_EQ(editor->undoLabel(), "Add Knockdown");
    }
}

// A footprint that cannot be built says why below the form, on lines of its own.
TEST(EditingSheetViews, FootprintErrorLineSitsBelowTheForm)
{
    auto executor = std::make_shared<test::ManualExecutor>();
    auto editor = test::editor(design({brokenRun(1), fill(2, 0, 20)}));
    editor->setSelectedObjectID(id(1));
    auto* model = new FootprintPropertiesModel(editor.get(), std::nullopt, executor);
    std::unique_ptr<FootprintPropertiesSheet> sheet(new FootprintPropertiesSheet(model, nullptr));
    show(*sheet);
    QTest::mouseClick(test::named<QPushButton>(*sheet, "buildFootprint"), Qt::LeftButton);
    executor->runAll();
    QApplication::processEvents();
    ASSERT_TRUE(model->error());
    auto* failure = test::named<QLabel>(*sheet, "sheetFailure");
    ASSERT_TRUE(failure->isVisible());
    auto* form = sheet->findChild<QScrollArea*>();
    ASSERT_NE(form, nullptr);
    // geometry() is relative to the parent widget, so comparing these rectangles makes sense only
    // for widgets that share a parent.
    EXPECT_FALSE(failure->geometry().intersects(form->geometry()))
        << "error " << failure->geometry().y() << " over the form ending at " << form->geometry().bottom();
    // A wrapped label needs this much height at its current width to show all its lines; a smaller
    // one would cut the message off.
    EXPECT_GE(failure->height(), failure->heightForWidth(failure->width()));
    // Buttons inside the scroll area are skipped because their geometry is relative to the
    // scrolled content, and hidden ones because they take up no visible space.
    for (auto* button : sheet->findChildren<QPushButton*>()) {
        if (button->isVisible() && !form->isAncestorOf(button)) {
            EXPECT_FALSE(failure->geometry().intersects(button->geometry())) << button->text().toStdString();
        }
    }
    lookAt(*sheet, "footprint-error", false);
}

TEST(EditingSheetViews, DecisionTrailDisclosesTheRecordedDecisions)
{
    for (const bool dark : {false, true}) {
        Themed theme(dark);
        auto object = satin(1, 10);
        // The satin gets one recorded decision, so the disclosure has something to open.
        object.modifyBase([](ObjectBase& b) {
            b.decisionTrail = std::vector<DigitizingDecision>{{"Satin rails", "Converted from a 4 mm stroke."}};
        });
        auto editor = test::editor(design({object, fill(2, 0, 20)}));
        editor->setSelectedObjectID(id(1));
        std::unique_ptr<DecisionTrailSheet> sheet(DecisionTrailSheet::make(*editor, nullptr));
        show(*sheet);
        auto* disclosure = sheet->findChild<QToolButton*>("recordedDecisions");
        ASSERT_TRUE(disclosure);
        QTest::mouseClick(disclosure, Qt::LeftButton);
        QApplication::processEvents();
        lookAt(*sheet, "decision-trail", dark);
        // The selection changes while the sheet is still open, and the name shown must follow it
        // to the second object.
        editor->setSelectedObjectID(id(2));
        QApplication::processEvents();
        EXPECT_EQ(test::named<QLabel>(*sheet, "decisionObjectName")->text().toStdString(), editor->selectedObject()->base().name);
        QTest::mouseClick(test::named<QPushButton>(*sheet, "decisionTrailDone"), Qt::LeftButton);
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
    }
}

} // namespace
} // namespace qm
