/*
 * Drives the hoop split sheet through its real widgets and checks that sheet, model and editor
 * agree. The model gets no executor from the test, so its work cannot be stepped by hand; the
 * tests poll with waitFor(), which keeps the event loop turning until a result shows. Each test
 * creates the editor before the sheet, so the editor outlives the sheet that works on it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "App/Sessions/EditorScreenModel.h"
#include "App/Sheets/Editing/HoopSplitModel.h"
#include "App/Sheets/Editing/Views/HoopSplitSheet.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Sheets/Kit/SheetTestSupport.h"

namespace qm {
namespace {

using namespace test;

// Runs the event loop until `done` holds, for at most 20 s.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000)
        QTest::qWait(10);
    // Asks once more, so a condition that comes true during the last wait still counts.
    return done();
}

// A 300 × 200 mm banner: a run frame, a diagonal and a fill square in its middle.
Design banner()
{
    const RunParameters stitch(2.5, 1, false, false, 1.0);
    auto value = design({RunObject(base(1, "Frame"), line({{0, 0}, {300, 0}, {300, 200}, {0, 200}}, true), stitch),
                         RunObject(base(2, "Diagonal"), line({{0, 0}, {300, 200}}), stitch),
                         fill(3, 140, 90, 20, 1)});
    value.name = "Banner";
    return value;
}

TEST(HoopSplitSheetView, SplitForTheMediumHoopAndOpenTheSections)
{
    auto editor = test::editor(banner());
    const Design before = editor->design();
    EditorScreenModel::of(*editor).setShowing(EditorSheet::hoopSplit, true);
    std::vector<Design> opened;
    auto* model = new HoopSplitModel(editor.get(), [&](std::vector<Design> designs) { opened = std::move(designs); });
    std::unique_ptr<HoopSplitSheet> sheet(new HoopSplitSheet(model));
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    auto* open = named<QPushButton>(*sheet, "openSections");
    auto* planFailure = named<QLabel>(*sheet, "planFailure");

    auto* hoop = named<QComboBox>(*sheet, "Hoop");
    ASSERT_EQ(hoop->count(), 3);
    EXPECT_EQ(hoop->itemText(1), "130 × 180 mm");
    hoop->setCurrentIndex(1);
    // In Qt, setCurrentIndex() does not emit activated(), which is kept for a choice made by the
    // user, so the test sends it itself.
    emit hoop->activated(1);
    // Clicks near the left edge, on the box itself: the centre of a wide check box can lie beyond
    // its label, where a click does nothing.
    QTest::mouseClick(named<QCheckBox>(*sheet, "splitAllObjects"), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(model->splitAllObjects());
    ASSERT_TRUE(waitFor([&] { return open->isEnabled(); })) << planFailure->text().toStdString();
    const auto* plan = std::get_if<HoopSplitPlan>(&model->plan());
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->sections.size(), 6u) << "3 columns of 120 mm and 2 rows of 170 mm";
    EXPECT_TRUE(EditorScreenModel::of(*editor).hoopSplitPreview());
    EXPECT_FALSE(planFailure->isVisible());
    screenshot(sheet.get(), "hoop-split-sheet");

    QTest::mouseClick(open, Qt::LeftButton);
    // The sheet hides itself once the sections have been handed over; on a timeout the model's
    // error is printed as the likely reason.
    ASSERT_TRUE(waitFor([&] { return !sheet->isVisible(); })) << model->error().value_or("");
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    ASSERT_EQ(opened.size(), 6u);
    for (std::size_t i = 0; i < opened.size(); ++i) {
        EXPECT_EQ(opened[i].name, "Banner \u2014 Section " + std::to_string(i + 1));
        EXPECT_EQ(opened[i].hoop, (Hoop{"130 × 180 mm", 130, 180}));
    }
    EXPECT_EQ(editor->design(), before);
    EXPECT_FALSE(EditorScreenModel::of(*editor).hoopSplitPreview()) << "closing clears the canvas";
    EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(EditorSheet::hoopSplit));
}

TEST(HoopSplitSheetView, ModesShowTheirControls)
{
    auto editor = test::editor(banner());
    editor->setSelectedObjectIDs({});
    // An empty opener will do, as no sections are opened in this test.
    auto* model = new HoopSplitModel(editor.get(), {});
    std::unique_ptr<HoopSplitSheet> sheet(new HoopSplitSheet(model));
    sheet->show();
    // isVisible() is false for the children of a window that is not shown, so the sheet must be up
    // before the checks below mean anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    auto* fills = named<QCheckBox>(*sheet, "splitFills");
    EXPECT_TRUE(fills->isVisible());
    // The mode is set on the model and not through a widget, and the next line checks at once: the
    // sheet has to follow the model before the call returns.
    model->setMode(HoopSplitModel::Mode::manual);
    EXPECT_FALSE(fills->isVisible());
    EXPECT_TRUE(named<QWidget>(*sheet, "splitAxis")->isVisible());
    model->setMode(HoopSplitModel::Mode::shape);
    auto* note = named<QLabel>(*sheet, "shapeNote");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), HoopSplitModel::shapeNoteWithoutBoundary);
    EXPECT_FALSE(named<QCheckBox>(*sheet, "splitAllObjects")->isVisible());
    // Planning in progress is a PlanFailure as well, so waiting for just any failure would stop
    // too early; the text must differ from the planning one.
    ASSERT_TRUE(waitFor([&] {
        const auto* failure = std::get_if<HoopSplitModel::PlanFailure>(&model->plan());
        return failure && failure->message != HoopSplitModel::planning;
    }));
    EXPECT_EQ(named<QLabel>(*sheet, "planFailure")->text(),
              "Choose a closed boundary that leaves sewing on both sides. Self-intersections use even-odd regions.");
    screenshot(sheet.get(), "hoop-split-sheet-shape");
}

} // namespace
} // namespace qm
