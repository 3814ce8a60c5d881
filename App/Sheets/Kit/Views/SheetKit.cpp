/*
 * Builds the shared pieces of modal sheets: the framed column with its title, labels, fields bound
 * to a model, button rows, scrolling parts and checklists. A field takes a `read` function that
 * fills it and a `write` function that receives edits; a hidden child object of the field keeps
 * `read`, so `refreshFields` can show model values again later. A sheet calls `frame` first, since
 * that makes the layout the rest is added to, then adds its rows, and calls `fit` to set the
 * height, again whenever its rows change.
 */
#include "App/Sheets/Kit/Views/SheetKit.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"
#include "App/Help/Views/ContextHelpButton.h"
#include "App/Inspector/NumberRow.h"
#include "App/Kit/Icons.h"
#include "App/Kit/Views/ControlAvailability.h"
#include "App/Kit/Views/PanelFonts.h"

namespace qm {

ModelSheet::ModelSheet(QObject* model, std::function<void()> closed, QWidget* parent)
    : QDialog(parent), closed_(std::move(closed))
{
    // The sheet becomes the model's Qt parent, so the model is deleted along with the sheet.
    model->setParent(this);
}

// `accept` and `reject` both end up here, so `closed_` is called for either outcome. It runs
// before the base class hides the dialog and sends its finished signals; an empty function is
// skipped.
void ModelSheet::done(int result)
{
    if (closed_)
        closed_();
    QDialog::done(result);
}

} // namespace qm

namespace qm::sheetKit {

namespace {

constexpr const char* refresherName = "sheetFieldRefresher";
// The property of a scrolling part that holds its height limit.
constexpr const char* scrollLimitName = "sheetScrollLimit";

// Shows a field's value again from its model; skipped while the user types in the field.
class FieldRefresher final : public QObject {
public:
    // Made a child of the field, so the field deletes it and `field_` cannot dangle. That is why
    // the callers below create it with a bare `new` and keep no pointer.
    FieldRefresher(QWidget* field, std::function<void()> refresh) : QObject(field), field_(field), refresh_(std::move(refresh))
    {
        setObjectName(refresherName);
    }
    void run()
    {
        if (!field_->hasFocus())
            refresh_();
    }

private:
    QWidget* field_;
    std::function<void()> refresh_;
};

// As every number field shows its value: rounded to two decimals, in the locale's form.
QString localeNumber(double value)
{
    return numberRow::fieldText(value);
}

QPalette tinted(QPalette palette, QColor color)
{
    palette.setColor(QPalette::WindowText, color);
    return palette;
}

} // namespace

QWidget* helpButton(HelpTopic topic, bool compact, bool small)
{
    auto* button = new ContextHelpButton(topic, compact);
    if (small)
        button->setFont(scaledFont(button->font(), 0.85));
    return button;
}

QVBoxLayout* frame(QDialog* sheet, const QString& title, HelpTopic helpTopic, int width, int spacing)
{
    sheet->setWindowTitle(title);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedWidth(width);
    auto* column = new QVBoxLayout(sheet);
    // The left and right margins add up to the 48 that `fit` takes off the sheet's width; change
    // both together.
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(spacing);
    auto* header = new QHBoxLayout;
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName("sheetTitle");
    titleLabel->setFont(scaledFont(titleLabel->font(), 1.4, true));
    header->addWidget(titleLabel);
    header->addStretch(1);
    header->addWidget(helpButton(helpTopic));
    column->addLayout(header);
    return column;
}

QLabel* note(const QString& text, bool caption)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(scaledFont(label->font(), caption ? 0.85 : 0.95));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The role is set back to WindowText because a label from `note` draws with the placeholder role,
// and the new colour would not show on it. Returns the same label, so calls can be nested.
QLabel* colouredLabel(QLabel* label, QColor color)
{
    label->setPalette(tinted(label->palette(), color));
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

QLabel* heading(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFont(scaledFont(label->font(), 1.0, true));
    return label;
}

QLabel* warningLine(const QString& text, const QString& objectName)
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    // The colour alone tells a screen reader nothing, so the spoken name says that this is a
    // warning.
    label->setAccessibleName("Warning: " + text);
    return colouredLabel(label, warningColour);
}

QWidget* pickerRow(const QString& title, QComboBox* box)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(title));
    layout->addWidget(box, 1);
    box->setAccessibleName(title);
    // A name the caller has already given is kept; otherwise the title serves as the name too.
    if (box->objectName().isEmpty())
        box->setObjectName(title);
    return row;
}

QWidget* busyIndicator(const QString& text, bool centred)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QProgressBar;
    // An empty range makes Qt show a moving busy bar instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setAccessibleName(text);
    if (centred)
        column->addStretch(1);
    column->addWidget(bar);
    column->addWidget(new QLabel(text), 0, centred ? Qt::AlignHCenter : Qt::AlignLeft);
    if (centred)
        column->addStretch(1);
    return box;
}

// Starts hidden and takes up no room in the layout until `showFailure` gives it a text.
QLabel* failureLine()
{
    auto* line = new QLabel;
    line->setObjectName("sheetFailure");
    line->setWordWrap(true);
    line->setPalette(tinted(line->palette(), QColor(215, 38, 38)));
    line->setVisible(false);
    return line;
}

// Both no value and an empty text hide the line, and no value also clears the spoken name, so an
// old error does not linger there.
void showFailure(QLabel* line, const std::optional<QString>& text)
{
    line->setText(text.value_or(QString()));
    line->setAccessibleName(text ? "Error: " + *text : QString());
    line->setVisible(text.has_value() && !text->isEmpty());
}

// Edits reach the model while typing, but only when the text parses as a number; otherwise the
// model keeps its last value, and leaving the field puts that value back. `textEdited` is not sent
// for `setText`, so showing a value never writes it. The functions are copied into the
// connections, so whatever they refer to must live as long as the field.
QLineEdit* numberField(const QString& accessibleName, std::function<double()> read, std::function<void(double)> write)
{
    auto* field = new QLineEdit;
    field->setFixedWidth(100);
    field->setAccessibleName(accessibleName);
    field->setText(localeNumber(read()));
    QObject::connect(field, &QLineEdit::textEdited, field, [write](const QString& text) {
        if (auto value = numberRow::parseField(text))
            write(*value);
    });
    // Leaving the field shows the number it holds, in the locale's form.
    QObject::connect(field, &QLineEdit::editingFinished, field, [field, read] { field->setText(localeNumber(read())); });
    new FieldRefresher(field, [field, read] { field->setText(localeNumber(read())); });
    return field;
}

QWidget* captioned(const QString& caption, QWidget* field)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* label = new QLabel(caption);
    // The buddy ties the caption to the field: a mnemonic in the caption moves the focus there.
    label->setBuddy(field);
    row->addWidget(label);
    row->addWidget(field);
    return box;
}

// Refreshes this one field, under the same focus rule as `refreshFields`. A field without a
// refresher is left alone. The cast relies on the name being given to `FieldRefresher` objects
// only.
void refreshNumber(QLineEdit* field)
{
    if (auto* refresher = field->findChild<QObject*>(refresherName, Qt::FindDirectChildrenOnly))
        static_cast<FieldRefresher*>(refresher)->run();
}

// A help topic adds two things, a small button beside the field and the topic's summary as a note
// below the row; without one the row is just label and field.
QWidget* numberRow(const QString& label, std::optional<HelpTopic> helpTopic, std::function<double()> read,
                   std::function<void(double)> write)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label));
    row->addStretch(1);
    if (helpTopic)
        row->addWidget(helpButton(*helpTopic, false, true));
    row->addWidget(numberField(label, std::move(read), std::move(write)));
    column->addLayout(row);
    if (helpTopic)
        column->addWidget(note(QString::fromStdString(helpTopicSummary(*helpTopic))));
    return box;
}

QWidget* textField(const QString& title, const QString& accessibleName, std::function<std::string()> read,
                   std::function<void(std::string)> write)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new QLabel(title));
    auto* field = new QLineEdit(QString::fromStdString(read()));
    field->setAccessibleName(accessibleName);
    field->setObjectName(accessibleName);
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [write](const QString& text) { write(text.toStdString()); });
    new FieldRefresher(field, [field, read] {
        const auto text = QString::fromStdString(read());
        // Setting the text moves the cursor to the end and clears the undo history, so an
        // unchanged text is not set again.
        if (field->text() != text)
            field->setText(text);
    });
    column->addWidget(field);
    return box;
}

// Passes the whole text on at every change, unparsed; making sense of a half-typed line is up to
// `write`.
QWidget* coordinateEditor(const QString& label, std::function<std::string()> read, std::function<void(std::string)> write)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(heading(label));
    auto* editor = new QPlainTextEdit(QString::fromStdString(read()));
    editor->setObjectName(label);
    editor->setAccessibleName(label);
    editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor->setFixedHeight(100);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next control instead of typing a tab character.
    editor->setTabChangesFocus(true);
    // Unlike `textEdited` of a line edit, this signal is also sent when the program sets the text,
    // so a refresh that changes the text calls `write` with it. The comparison in the refresher
    // keeps an unchanged text from doing so.
    QObject::connect(editor, &QPlainTextEdit::textChanged, editor,
                     [editor, write] { write(editor->toPlainText().toStdString()); });
    new FieldRefresher(editor, [editor, read] {
        const auto text = QString::fromStdString(read());
        if (editor->toPlainText() != text)
            editor->setPlainText(text);
    });
    column->addWidget(editor);
    return box;
}

QCheckBox* toggle(const QString& title, std::function<bool()> read, std::function<void(bool)> write)
{
    auto* box = new QCheckBox(title);
    box->setChecked(read());
    QObject::connect(box, &QCheckBox::toggled, box, [write](bool on) { write(on); });
    new FieldRefresher(box, [box, read] {
        // `toggled` is also sent for changes made by the program; blocking it keeps a refresh from
        // writing the value back to the model.
        const QSignalBlocker quiet(box);
        box->setChecked(read());
    });
    return box;
}

// Cancel rejects the sheet. The confirm button closes it only if `confirm` returns true, so a
// failed action can return false and leave the sheet open with its error showing. The button is
// returned so that the caller can enable or rename it.
QPushButton* buttonRow(QDialog* sheet, QBoxLayout* column, const QString& confirmTitle, const QString& confirmName,
                       std::function<bool()> confirm)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("sheetCancel");
    // An auto-default button becomes the default when it gets the focus; switched off so that
    // Cancel does not take over Return from the confirm button.
    cancel->setAutoDefault(false);
    row->addWidget(cancel);
    auto* button = new QPushButton(confirmTitle);
    button->setObjectName(confirmName);
    button->setDefault(true);
    row->addWidget(button);
    column->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    QObject::connect(button, &QPushButton::clicked, sheet, [sheet, confirm] {
        if (confirm())
            sheet->accept();
    });
    return button;
}

QPushButton* doneButton(QDialog* sheet, QBoxLayout* row, bool isDefault)
{
    auto* done = new QPushButton("Done");
    done->setObjectName("sheetDone");
    done->setDefault(isDefault);
    // Push buttons in a dialog are auto-default unless told otherwise, so a Done button that is
    // not the default needs this off as well, or Return could still press it.
    done->setAutoDefault(isDefault);
    QObject::connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
    row->addWidget(done);
    return done;
}

// Returns the column inside the scroll area, to which the caller adds its rows. The height limit
// is also stored as a property, which is how `fit` tells these areas from others and learns how
// tall they may get.
QVBoxLayout* scrollingColumn(QBoxLayout* outer, const QString& name, int maxHeight, int spacing)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setProperty(scrollLimitName, maxHeight);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(maxHeight);
    // Always shown, so the room it takes is the same whether or not the rows overflow, and `fit`
    // can subtract it up front.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(spacing);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    return column;
}

// Makes the count label, the button and an empty list; the caller sets the count's text and fills
// the list with `showChecklist`. This scroll area has a fixed height and no limit property, so
// `fit` does not resize it.
ObjectChecklist objectChecklist(QBoxLayout* column, const QString& countName, const QString& listName,
                                int listHeight, std::function<void()> selectAllUnlocked)
{
    ObjectChecklist checklist;
    auto* countRow = new QHBoxLayout;
    checklist.count = new QLabel;
    checklist.count->setObjectName(countName);
    countRow->addWidget(checklist.count);
    countRow->addStretch(1);
    auto* all = new QPushButton("Select All Unlocked");
    all->setObjectName("selectAllUnlocked");
    all->setAutoDefault(false);
    QObject::connect(all, &QPushButton::clicked, all, [selectAllUnlocked] { selectAllUnlocked(); });
    countRow->addWidget(all);
    column->addLayout(countRow);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(listName);
    scroll->setFixedHeight(listHeight);
    scroll->setWidgetResizable(true);
    auto* listWidget = new QWidget;
    checklist.list = new QVBoxLayout(listWidget);
    checklist.list->setContentsMargins(6, 4, 6, 4);
    checklist.list->setSpacing(2);
    scroll->setWidget(listWidget);
    column->addWidget(scroll);
    return checklist;
}

// Replaces all rows of the list. `toggled` gets the row's index, not an id, so the caller must
// keep the rows it passed in the same order until the next call.
void showChecklist(QVBoxLayout* list, const std::vector<ChecklistRow>& rows,
                   std::function<void(std::size_t index, bool on)> toggled)
{
    while (auto* item = list->takeAt(0)) {
        // Deleted later, not at once, because the call may come from the `toggled` signal of one
        // of these very boxes. The stretch at the end has no widget, so only its item goes.
        if (auto* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* box = new QCheckBox(QString::fromStdString(rows[i].name));
        // Set before the signal is connected, so filling the list reports no toggles.
        box->setChecked(rows[i].checked);
        box->setEnabled(rows[i].enabled);
        QObject::connect(box, &QCheckBox::toggled, box, [toggled, i](bool on) { toggled(i, on); });
        list->addWidget(box);
    }
    // Takes up the spare height, so a short list stays at the top.
    list->addStretch(1);
}

// Sizes the scrolling parts first and the sheet last, because the sheet's height is computed from
// the minimum heights set on them. The sheet must already have its layout.
void fit(QDialog* sheet)
{
    // A scrolling part is as tall as its rows, up to its limit, and its rows never get less
    // room than they need (wrapping labels report their height only for a given width).
    for (auto* scroll : sheet->findChildren<QScrollArea*>()) {
        const auto limit = scroll->property(scrollLimitName);
        auto* content = scroll->widget();
        if (!limit.isValid() || !content || !content->layout())
            continue;
        // Rows added since the sheet was shown appear only later, and rows of a sheet not
        // shown yet only with it; until then the layout leaves them out. Show them now so
        // that they are measured.
        for (auto* child : content->findChildren<QWidget*>())
            if (child->isHidden() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                child->show();
        content->layout()->activate();
        // The sheet's width is fixed: the rows get it less the margins and the scroll indicator.
        const int width = sheet->width() - 48 - scroll->verticalScrollBar()->sizeHint().width();
        const int needed = content->layout()->hasHeightForWidth()
                               ? content->layout()->totalHeightForWidth(width)
                               : content->layout()->totalSizeHint().height();
        content->setMinimumHeight(needed);
        // With a limit of 300, rows needing 180 give a part 180 tall without scrolling; rows
        // needing 500 give at least 300 and scroll, as the content keeps its 500.
        scroll->setMinimumHeight(std::min(needed, limit.toInt()));
    }
    // The width is fixed; the height follows the rows shown now.
    sheet->layout()->activate();
    sheet->resize(sheet->width(), sheet->layout()->hasHeightForWidth()
                                      ? sheet->layout()->totalHeightForWidth(sheet->width())
                                      : sheet->layout()->totalSizeHint().height());
}

// Searches the whole tree below `root`, so fields inside nested boxes and scrolling parts are
// found too. Call it after the model has changed by other means than these fields; the one with
// the focus keeps its text.
void refreshFields(QWidget* root)
{
    // The refreshers are found by name: they are plain QObjects without meta-objects of their own.
    for (auto* refresher : root->findChildren<QObject*>(refresherName))
        static_cast<FieldRefresher*>(refresher)->run();
}

} // namespace qm::sheetKit
