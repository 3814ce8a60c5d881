/*
 * Follows the path from an export sheet's title row to the help reference and back: the row's
 * labelled button is clicked, the reference opens as a window-modal child at the matching topic,
 * and its done button removes it again. A compact button is then built on its own to check the
 * icon-only form.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include "App/Export/Views/ExportSheetWidgets.h"
#include "App/Help/HelpTopic.h"
#include "App/Help/Views/ContextHelpButton.h"
#include "App/Help/Views/HelpReferenceView.h"
#include "tests/App/Help/HelpTestSupport.h"

namespace qm {
namespace {

using test::child;
using test::pageTitle;

TEST(HelpReferenceView, LearnMoreOpensTheHelpAtItsTopic)
{
    QMainWindow window;
    // The export sheets' title row carries the labelled button of their topic.
    auto* row = sheetTitleRow("Export Machine File", "export", &window);
    window.setCentralWidget(row);
    window.show();
    auto* learnMore = row->findChild<ContextHelpButton*>("contextHelp.export");
    ASSERT_NE(learnMore, nullptr);
    EXPECT_EQ(learnMore->text(), "Learn More");
    EXPECT_EQ(learnMore->toolTip().toStdString(), helpTopicSummary(HelpTopic::export_));
    EXPECT_EQ(learnMore->accessibleName(), "Learn about Saving, export and machine transfer");
    QTest::mouseClick(learnMore, Qt::LeftButton);
    auto* sheet = window.findChild<HelpReferenceView*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->model().selected(), HelpTopic::export_);
    EXPECT_EQ(pageTitle(*sheet), "Saving, export and machine transfer");
    QTest::mouseClick(child<QPushButton>(sheet, "helpDone"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Deferred deletions are normally run by the event loop, and the test has none running, so
    // processEvents alone does not deliver them. Sending them by hand destroys the closed sheet
    // before the window is searched again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<HelpReferenceView*>(), nullptr);

    // A compact button shows the icon alone.
    ContextHelpButton compact(HelpTopic::canvas, true);
    EXPECT_TRUE(compact.text().isEmpty() || compact.toolButtonStyle() == Qt::ToolButtonIconOnly);
    EXPECT_FALSE(compact.icon().isNull());
}

} // namespace
} // namespace qm
