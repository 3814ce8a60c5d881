/*
 * Builds the shortcut dialog once, in its constructor, from what shortcutReferenceSections()
 * returns; nothing is refreshed later. The title and note sit directly in the dialog's column and
 * the sections go into a grid inside a scroll area, so the text above and the button below stay
 * put while the list scrolls.
 */
#include "App/Help/Views/ShortcutReferenceView.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Help/ShortcutReference.h"

namespace qm {

ShortcutReferenceView::ShortcutReferenceView(QWidget* parent) : QDialog(parent)
{
    setObjectName("shortcutReference");
    setWindowTitle("Shortcut Reference");
    setAccessibleName("Shortcut Reference");
    setWindowModality(Qt::WindowModal);
    setFixedWidth(520);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* title = new QLabel("Shortcut Reference", this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.45);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* note = new QLabel("Canvas shortcuts work when you are not typing in a text field. Numeric properties "
                            "provide an alternative to canvas gestures.",
                            this);
    note->setWordWrap(true);
    column->addWidget(note);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("shortcutList");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(460);
    auto* grid = new QWidget(scroll);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(30);
    layout->setVerticalSpacing(6);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // One counter runs through all sections, so they share one grid and the key column lines up
    // throughout. A heading uses one row across both columns; a section with three entries
    // therefore moves the counter on by four.
    int row = 0;
    for (const auto& section : shortcutReferenceSections()) {
        auto* heading = new QLabel(QString::fromStdString(section.title), grid);
        QFont headline = heading->font();
        headline.setBold(true);
        heading->setFont(headline);
        heading->setContentsMargins(0, 6, 0, 0);
        layout->addWidget(heading, row++, 0, 1, 2);
        for (const auto& entry : section.rows) {
            auto* action = new QLabel(QString::fromStdString(entry.action), grid);
            auto* keys = new QLabel(QString::fromStdString(entry.keys()), grid);
            keys->setFont(mono);
            // The object name contains the action's text, so rewording an action also changes the
            // name by which its key label can be found.
            keys->setObjectName(QString::fromStdString("keys." + entry.action));
            keys->setTextInteractionFlags(Qt::TextSelectableByMouse);
            layout->addWidget(action, row, 0);
            layout->addWidget(keys, row, 1);
            ++row;
        }
    }
    layout->setColumnStretch(1, 1);
    // After the loops `row` is the first unused row. Giving it the stretch keeps the entries
    // packed at the top when the viewport is taller than the list.
    layout->setRowStretch(row, 1);
    scroll->setWidget(grid);
    column->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* done = new QPushButton("Done", this);
    done->setObjectName("shortcutDone");
    // Push buttons in a QDialog are auto-default unless told otherwise, which would let Return
    // press this one.
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(done);
    column->addLayout(footer);
    // The width is already fixed, so only the height has an effect here.
    resize(520, 640);
}

} // namespace qm

#include "moc_ShortcutReferenceView.cpp"
