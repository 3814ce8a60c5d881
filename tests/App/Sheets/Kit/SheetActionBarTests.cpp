/*
 * Checks the geometry of the sheets' action bar: where the divider and buttons lie, their gaps,
 * and what happens when room is short. A small fixture builds a real column of a given width and
 * lays it out at once, and the tests then compare rectangles in the bar's own coordinates.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "App/Sheets/Kit/Views/SheetActionBar.h"

namespace qm {
namespace {

// The action bar inside a column of the given width, laid out.
struct Footer {
    // Owns the widgets placed in it, so the raw pointers below are valid only as long as the
    // fixture lives.
    std::unique_ptr<QWidget> sheet = std::make_unique<QWidget>();
    QWidget* bar = nullptr;
    std::vector<QPushButton*> buttons;

    Footer(const std::vector<QString>& titles, int width)
    {
        std::vector<QWidget*> controls;
        for (const auto& title : titles) {
            buttons.push_back(new QPushButton(title));
            controls.push_back(buttons.back());
        }
        bar = new SheetActionBar(controls);
        auto* column = new QVBoxLayout(sheet.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(bar);
        sheet->resize(width, 80);
        sheet->show();
        // Activated from the outside in, as each layout divides the space its parent has just been
        // given. Doing it by hand spares the test an event loop.
        sheet->layout()->activate();
        bar->layout()->activate();
        bar->findChild<QWidget*>("sheetActions")->layout()->activate();
    }
    QRect inBar(QWidget* w) const { return QRect(w->mapTo(bar, QPoint(0, 0)), w->size()); }
};

TEST(SheetActionBar, PlacesItsControlsAtTheTrailingEdgeBelowTheDivider)
{
    struct Case {
        std::vector<QString> titles;
        int width;
    };
    for (const auto& c : std::vector<Case>{{{"Done"}, 560}, {{"Cancel", "Convert"}, 560},
                                           {{"Reset", "Cancel", "Apply Changes"}, 480}}) {
        Footer footer(c.titles, c.width);
        auto* divider = footer.bar->findChild<QFrame*>("sheetActionDivider");
        ASSERT_NE(divider, nullptr);
        EXPECT_EQ(divider->frameShape(), QFrame::HLine);
        EXPECT_EQ(divider->width(), footer.bar->width()) << "full width";
        const QRect last = footer.inBar(footer.buttons.back());
        EXPECT_EQ(last.right(), footer.bar->rect().right()) << c.titles.back().toStdString();
        for (std::size_t i = 0; i < footer.buttons.size(); ++i) {
            const QRect r = footer.inBar(footer.buttons[i]);
            // QRect's bottom is the last row inside it, hence the extra 1: a divider ending at row
            // 0 and a button starting at row 13 are 12 apart.
            EXPECT_EQ(r.top() - divider->geometry().bottom() - 1, 12) << "12 below the divider";
            EXPECT_EQ(r.size(), footer.buttons[i]->sizeHint()) << "ideal size";
            if (i > 0) { // in the order given, 10 apart
                EXPECT_EQ(r.left() - footer.inBar(footer.buttons[i - 1]).right() - 1, 10);
            }
        }
    }
}

TEST(SheetActionBar, KeepsItsControlsWholeWhenNarrow)
{
    // 40 is less than the two buttons and their gap need.
    Footer footer({"Cancel", "Apply Changes"}, 40);
    for (auto* button : footer.buttons)
        EXPECT_EQ(button->size(), button->sizeHint()) << button->text().toStdString();
    EXPECT_EQ(footer.inBar(footer.buttons[0]).left(), 0) << "the space before them is gone";
    // The minimum must cover both ideal widths and the gap: buttons of 80 and 110 would need at
    // least 200.
    EXPECT_GE(footer.bar->minimumSizeHint().width(),
              footer.buttons[0]->sizeHint().width() + 10 + footer.buttons[1]->sizeHint().width());
    // A longer label widens its button rather than cutting it.
    footer.buttons[1]->setText("Apply Changes to Every Object");
    // The new text changes the size hint, but the button keeps its old size until the layout runs
    // again.
    footer.bar->findChild<QWidget*>("sheetActions")->layout()->activate();
    EXPECT_EQ(footer.buttons[1]->size(), footer.buttons[1]->sizeHint());
}

} // namespace
} // namespace qm
