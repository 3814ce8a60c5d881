/*
 * Builds the common parts of the export sheets and keeps their scrolled content at a usable
 * height. setUpSheet() gives a dialog its frame and returns the column that the sheet goes on
 * filling, while the other builders return widgets owned by the parent passed in. Sheets with
 * changing content empty their layout with clearLayout(), add new widgets and then call
 * fitScrollContent(); keepScrollContentFitted() repeats that fit when the viewport is resized.
 */
#include "App/Export/Views/ExportSheetWidgets.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Kit/Icons.h"
#include "App/Kit/Views/ControlAvailability.h"

namespace qm {

// The title is scaled from the label's own font, so a 10 point font becomes 14.5 points. The topic
// also forms the button's object name: "batch" gives "contextHelp.batch".
QWidget* sheetTitleRow(const QString& title, const QString& helpTopic, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, row);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.45);
    label->setFont(font);
    label->setAccessibleName(title);
    layout->addWidget(label);
    layout->addStretch(1);
    auto* help = new QToolButton(row);
    help->setText("?");
    help->setObjectName("contextHelp." + helpTopic);
    help->setAccessibleName("Help");
    help->setToolTip("Help");
    connectHelpButton(help, helpTopic.toStdString());
    layout->addWidget(help);
    return row;
}

// Call it once, before the dialog is shown and before it has a layout: Qt accepts one layout per
// widget and ignores a modality change on a visible window until it is shown again.
QVBoxLayout* setUpSheet(QDialog* sheet, const QString& objectName, const QString& title, const QString& helpTopic,
                        int spacing)
{
    sheet->setObjectName(objectName);
    sheet->setWindowTitle(title);
    sheet->setAccessibleName(title);
    sheet->setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(spacing);
    column->addWidget(sheetTitleRow(title, helpTopic, sheet));
    return column;
}

// The item data holds the version as an integer, which the sheets read with toInt() and look up
// with findData().
QComboBox* pesVersionPicker(QWidget* parent)
{
    auto* picker = new QComboBox(parent);
    picker->setAccessibleName("PES version");
    picker->addItem("Version 6 — thread names and colors", 6);
    picker->addItem("Version 1 — older machines", 1);
    return picker;
}

QLabel* captionLabel(const QString& text, QWidget* parent, bool small)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // A palette role instead of a fixed colour lets the caption follow a change of theme.
    label->setForegroundRole(QPalette::PlaceholderText);
    if (small) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 0.9);
        label->setFont(font);
    }
    return label;
}

// Puts the symbol and text in one row and, if there is a fix and a handler for it, a button below
// them.
QWidget* reportLineWidget(const ReportLine& line, QWidget* parent, const std::function<void(const QualityFix&)>& onFix)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // Stays invalid for tones other than the three below. The isValid() test further down relies
    // on this to leave such text in its palette colours, with secondary lines dimmed.
    QColor color;
    switch (line.tone) {
    case ReportLine::Tone::warning: color = QColor(0xD9, 0x7A, 0x00); break;
    case ReportLine::Tone::error: color = QColor(0xC6, 0x28, 0x28); break;
    case ReportLine::Tone::success: color = QColor(0x2E, 0x7D, 0x32); break;
    default: break;
    }
    if (!line.symbol.empty()) {
        auto* icon = new QLabel(box);
        icon->setPixmap(symbolIcon(line.symbol, color).pixmap(16, 16));
        icon->setAccessibleName({});
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    auto* text = new QLabel(QString::fromStdString(line.text), box);
    text->setWordWrap(true);
    text->setAccessibleName(QString::fromStdString(line.accessibilityLabel));
    if (line.tone == ReportLine::Tone::error)
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (color.isValid()) {
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, color);
        text->setPalette(palette);
    } else if (line.tone == ReportLine::Tone::secondary) {
        text->setForegroundRole(QPalette::PlaceholderText);
    }
    if (line.kind == ReportLine::Kind::title || line.kind == ReportLine::Kind::checksHeading) {
        QFont font = text->font();
        font.setBold(true);
        text->setFont(font);
    }
    row->addWidget(text, 1);
    column->addLayout(row);
    if (line.fix && onFix) {
        auto* button = new QPushButton(QString::fromStdString(line.fix->title), box);
        // Copied because the click comes long after this call, when the line that `line` refers to
        // may be gone.
        const QualityFix fix = *line.fix;
        QObject::connect(button, &QPushButton::clicked, box, [onFix, fix] { onFix(fix); });
        auto* buttonRow = new QHBoxLayout;
        buttonRow->addWidget(button);
        buttonRow->addStretch(1);
        column->addLayout(buttonRow);
    }
    return box;
}

void announce(QWidget* widget, const QString& text)
{
    widget->setAccessibleDescription(text);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(widget, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// A resizable scroll area does not shrink its content below the minimum height, so raising that
// minimum makes it scroll. Does nothing if the area has no content widget or the content has no
// layout.
void fitScrollContent(QScrollArea* area)
{
    auto* content = area->widget();
    if (!content || !content->layout())
        return;
    auto* layout = content->layout();
    const int width = area->viewport()->width();
    // Wrapped labels grow taller as they get narrower, so the height has to be asked for at the
    // current width; the plain size hint serves layouts without that dependence.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    content->setMinimumHeight(height);
}

namespace {

// Owned by the scroll area it refits. It passes the event on after measuring, so the viewport
// still handles its own resize, and by then the viewport already has its new width.
class ScrollContentFitter final : public QObject {
public:
    explicit ScrollContentFitter(QScrollArea* area) : QObject(area), area_(area) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            fitScrollContent(area_);
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollArea* area_;
};

} // namespace

void keepScrollContentFitted(QScrollArea* area)
{
    area->viewport()->installEventFilter(new ScrollContentFitter(area));
}

// Deletes widgets at once, not through the event loop, so pointers to them are invalid on return.
// Stretches go too; callers add theirs again.
void clearLayout(QBoxLayout* layout)
{
    while (auto* item = layout->takeAt(0)) {
        if (auto* widget = item->widget())
            delete widget;
        // Emptied first, since deleting a layout does not delete the widgets it arranged. The cast
        // is unchecked, so nested layouts must be box layouts.
        if (auto* child = item->layout())
            clearLayout(static_cast<QBoxLayout*>(child));
        delete item;
    }
}

} // namespace qm
