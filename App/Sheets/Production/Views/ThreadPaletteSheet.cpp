/*
 * Builds the palette editing dialog: a list of colours on the left, fields for one colour on the
 * right, and merging and further sheets below. Each user action goes to the model, whose changed
 * signal runs refresh, and refresh writes the model's state into the widgets. The handlers listen
 * to signals that Qt emits for user input only, so these writes do not echo back. The list is
 * rebuilt only when its text or the selection has changed. The colour dialog, chart picker,
 * shopping list and estimation sheets are opened from here, the picker handing its chosen entry
 * back to the model.
 */
#include "App/Sheets/Production/Views/ThreadPaletteSheet.h"

#include <tuple>

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"
#include "App/Kit/Views/PanelFonts.h"
#include "App/Sheets/Production/Views/ThreadChartPickerSheet.h"
#include "App/Sheets/Production/Views/ThreadEstimationSheet.h"

namespace qm {

namespace {

// With auto-default off, none of these buttons takes over Enter when focused, so Done remains the
// dialog's default button.
QPushButton* paletteButton(const QString& title, const QString& name)
{
    auto* b = new QPushButton(title);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// The accessible name doubles as the object name, so rewording one changes the other. The
// description is set only when a hint is given.
QLineEdit* paletteField(const QString& placeholder, const QString& accessibleName, const QString& hint = {})
{
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(accessibleName);
    edit->setObjectName(accessibleName);
    if (!hint.isEmpty())
        edit->setAccessibleDescription(hint);
    return edit;
}

// QLineEdit::setText moves the cursor to the end. Skipping equal text lets someone type in the
// middle of a field without the cursor jumping on the refresh that each keystroke can cause.
void showFieldText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

// The editor is kept as a reference and must outlive the sheet, since the buttons at the bottom
// pass it on to the sheets they open. The base class receives a callback that closes the model.
// The refresh at the end needs all widgets to exist.
ThreadPaletteSheet::ThreadPaletteSheet(ThreadPaletteModel* model, DesignEditorModel& editor,
                                       ThreadSheetServices services, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model), editor_(editor),
      services_(std::move(services))
{
    setObjectName("ThreadPaletteSheet");
    auto* column = sheetKit::frame(this, ThreadPaletteModel::title, HelpTopic::threads, 590, 14);
    auto* m = model_;

    auto* body = new QHBoxLayout;
    body->setSpacing(20);
    body->setAlignment(Qt::AlignTop);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("paletteList");
    scroll->setFixedSize(225, 320);
    scroll->setWidgetResizable(true);
    // The list has a fixed width, so a scroll bar that is always present keeps the row width the
    // same however many colours there are.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* list = new QWidget;
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(2, 2, 2, 2);
    rows_->setSpacing(4);
    scroll->setWidget(list);
    body->addWidget(scroll, 0, Qt::AlignTop);

    auto* editBox = new QWidget;
    editBox->setFixedWidth(300);
    auto* edit = new QVBoxLayout(editBox);
    edit->setContentsMargins(0, 0, 0, 0);
    edit->setSpacing(10);
    auto* wellRow = new QHBoxLayout;
    auto* wellLabel = new QLabel("Thread color");
    wellRow->addWidget(wellLabel);
    well_ = paletteButton("", "threadColor");
    wellLabel->setBuddy(well_);
    well_->setAccessibleName("Thread color");
    well_->setFixedSize(44, 24);
    connect(well_, &QPushButton::clicked, this, &ThreadPaletteSheet::pickColor);
    wellRow->addWidget(well_);
    wellRow->addStretch(1);
    edit->addLayout(wellRow);
    hex_ = paletteField("Hex color (#RRGGBB)", "Hex color", "Six hexadecimal digits, for example #FF0000");
    name_ = paletteField("Color name", "Color name");
    brand_ = paletteField("Brand (optional)", "Brand", "Optional");
    code_ = paletteField("Thread code (optional)", "Thread code", "Optional");
    // Pairs each label and field with the model setter for its text, so that one loop can wire all
    // four alike.
    const std::tuple<const char*, QLineEdit*, void (ThreadPaletteModel::*)(const QString&)> fields[] = {
        {"Hex color", hex_, &ThreadPaletteModel::setHex},
        {"Color name", name_, &ThreadPaletteModel::setName},
        {"Brand", brand_, &ThreadPaletteModel::setBrand},
        {"Thread code", code_, &ThreadPaletteModel::setCode}};
    // Each field under a label of its own: the placeholders vanish once a field holds text.
    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const auto& [title, edit_, setter] : fields) {
        // textEdited fires for typing but not for setText, so refresh can fill the fields without
        // calling the setters. The setter is copied with an init capture because C++17 does not
        // allow a lambda to capture a structured binding directly.
        connect(edit_, &QLineEdit::textEdited, this, [m, setter = setter](const QString& text) { (m->*setter)(text); });
        auto* label = new QLabel(title);
        label->setBuddy(edit_);
        form->addRow(label, edit_);
    }
    edit->addLayout(form);
    matchThread_ = paletteButton("Match Brand Thread…", "matchBrandThread");
    connect(matchThread_, &QPushButton::clicked, this, &ThreadPaletteSheet::openChartPicker);
    edit->addWidget(matchThread_, 0, Qt::AlignLeft);
    edit->addWidget(sheetKit::note(ThreadPaletteModel::brandCaption));
    auto* applyRow = new QHBoxLayout;
    applyColor_ = paletteButton("Apply Color", "applyColor");
    connect(applyColor_, &QPushButton::clicked, this, [m] { m->applyColor(); });
    addColor_ = paletteButton("Add Color", "addColor");
    connect(addColor_, &QPushButton::clicked, this, [m] { m->addColor(); });
    applyRow->addWidget(applyColor_);
    applyRow->addWidget(addColor_);
    applyRow->addStretch(1);
    edit->addLayout(applyRow);
    usage_ = new QLabel;
    usage_->setObjectName("usageCaption");
    usage_->setWordWrap(true);
    usage_->setFont(scaledFont(usage_->font(), 0.85));
    edit->addWidget(usage_);
    auto* moveRow = new QHBoxLayout;
    moveUp_ = paletteButton("Move Up", "moveUp");
    connect(moveUp_, &QPushButton::clicked, this, [m] { m->moveUp(); });
    moveDown_ = paletteButton("Move Down", "moveDown");
    connect(moveDown_, &QPushButton::clicked, this, [m] { m->moveDown(); });
    moveRow->addWidget(moveUp_);
    moveRow->addWidget(moveDown_);
    moveRow->addStretch(1);
    edit->addLayout(moveRow);
    deleteUnused_ = paletteButton("Delete Unused Color", "deleteUnusedColor");
    connect(deleteUnused_, &QPushButton::clicked, this, [m] { m->deleteUnused(); });
    edit->addWidget(deleteUnused_, 0, Qt::AlignLeft);
    edit->addStretch(1);
    body->addWidget(editBox, 0, Qt::AlignTop);
    column->addLayout(body);

    auto* mergeRow = new QHBoxLayout;
    mergeRow->addWidget(new QLabel(ThreadPaletteModel::mergeTitle));
    mergeTarget_ = new QComboBox;
    mergeTarget_->setObjectName("mergeTarget");
    mergeTarget_->setAccessibleName(ThreadPaletteModel::mergeTitle);
    // activated is emitted for a user's choice only, so clearing and refilling the box in refresh
    // leaves the model's merge target alone. The item's data carries the target value, which need
    // not equal its position in the box.
    connect(mergeTarget_, &QComboBox::activated, this,
            [this](int at) { model_->setMergeTarget(mergeTarget_->itemData(at).toLongLong()); });
    mergeRow->addWidget(mergeTarget_, 1);
    merge_ = paletteButton("Merge", "mergeColors");
    connect(merge_, &QPushButton::clicked, this, [m] { m->merge(); });
    mergeRow->addWidget(merge_);
    column->addLayout(mergeRow);
    column->addWidget(sheetKit::note(ThreadPaletteModel::caption));
    failure_ = sheetKit::failureLine();
    column->addWidget(failure_);

    auto* bottom = new QHBoxLayout;
    auto* shopping = paletteButton("Shopping List…", "shoppingList");
    // The shopping list factory may be unset; the button is then disabled so that a click cannot
    // call it.
    shopping->setEnabled(static_cast<bool>(services_.shoppingList));
    connect(shopping, &QPushButton::clicked, this, [this] {
        // The factory may also return null, in which case nothing opens.
        if (auto* sheet = services_.shoppingList(editor_, this)) {
            // open returns at once while the sheet stays up, so the sheet is set to delete itself
            // when closed.
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->open();
        }
    });
    auto* matchAll = paletteButton("Match All Colors…", "matchAllColors");
    connect(matchAll, &QPushButton::clicked, this, [this] {
        // Passing false for `ownsFlag` means that closing the estimation sheet does not call its
        // model's close, as this sheet opened it directly.
        auto* sheet = ThreadEstimationSheet::make(editor_, services_, false, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    auto* done = new QPushButton("Done");
    done->setObjectName("paletteDone");
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(shopping);
    bottom->addWidget(matchAll);
    bottom->addStretch(1);
    bottom->addWidget(done);
    column->addLayout(bottom);

    connect(model_, &ThreadPaletteModel::changed, this, &ThreadPaletteSheet::refresh);
    refresh();
}

ThreadPaletteSheet* ThreadPaletteSheet::make(DesignEditorModel& editor, ThreadSheetServices services, QWidget* parent)
{
    return new ThreadPaletteSheet(new ThreadPaletteModel(&editor), editor, std::move(services), parent);
}

// Starts the colour dialog from the hex field's colour, or from a default RGB when that text does
// not parse. The dialog blocks until it is dismissed.
void ThreadPaletteSheet::pickColor()
{
    const auto current = RGB::fromHex(model_->hex().toStdString()).value_or(RGB());
    const QColor chosen = QColorDialog::getColor(QColor(current.r, current.g, current.b), this, "Thread color");
    // Cancelling yields an invalid colour, and the model stays untouched.
    if (!chosen.isValid())
        return;
    // The model takes channels as fractions from 0 to 1, so a red of 255 is passed as 1.0.
    const QColor srgb = chosen.toRgb();
    model_->pickColor(srgb.redF(), srgb.greenF(), srgb.blueF());
}

// Opens the chart picker with the hex field's colour as target, and does nothing if the text does
// not parse. Unlike pickColor it uses no fallback, because a nearest thread to a default colour
// would mean nothing. The chosen entry goes straight to the model, whose change signal updates the
// fields.
void ThreadPaletteSheet::openChartPicker()
{
    const auto target = RGB::fromHex(model_->hex().toStdString());
    if (!target)
        return;
    auto* picker = ThreadChartPickerSheet::make(
        *target, services_.settings, services_.dialogs, [m = model_](const ColorStop& entry) { m->chooseChartEntry(entry); },
        this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->open();
}

// Rebuilds the list as flat buttons, one per palette entry. Each entry is first reduced to a
// string of its hex value, row label and thread; those strings and the selection decide whether a
// rebuild is needed. Anything new shown in a row must be added to that string, or a change to it
// alone would leave the old row on screen.
void ThreadPaletteSheet::showRows()
{
    const auto colors = model_->palette();
    std::vector<QString> labels;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const auto& entry = colors[i];
        labels.push_back(QString::fromStdString(entry.rgb.hex()) + model_->rowLabel(static_cast<std::int64_t>(i)) +
                         (entry.thread ? QString::fromStdString(entry.thread->brand + " " + entry.thread->code)
                                       : QString()));
    }
    // The selection is compared separately because it affects the highlight but not the strings:
    // moving from row 0 to row 1 gives equal labels yet needs new style sheets.
    if (labels == shownRows_ && shownSelection_ == model_->selection())
        return;
    shownRows_ = labels;
    shownSelection_ = model_->selection();
    while (auto* item = rows_->takeAt(0)) {
        // A click on a row can lead back here through select and the changed signal. deleteLater
        // keeps the clicked button alive until its handler has returned; deleting it at once would
        // destroy the signal's sender.
        if (auto* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    rowButtons_.clear();
    // This is the widget's own Qt palette, not the thread palette read from the model above.
    const QColor accent = palette().color(QPalette::Highlight);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const auto& entry = colors[i];
        const auto index = static_cast<std::int64_t>(i);
        auto* row = new QPushButton;
        row->setObjectName(QString("paletteRow%1").arg(index));
        row->setFlat(true);
        row->setAutoDefault(false);
        row->setAccessibleName(model_->rowLabel(index));
        // The selected row gets the highlight colour at alpha 46 of 255, about 18 percent, so its
        // text stays readable on top.
        row->setStyleSheet(index == model_->selection()
                               ? QString("QPushButton { background: rgba(%1, %2, %3, 46); border-radius: 6px; "
                                         "border: none; text-align: left; }")
                                     .arg(accent.red())
                                     .arg(accent.green())
                                     .arg(accent.blue())
                               : QString("QPushButton { background: transparent; border: none; }"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(8);
        auto* dot = threadSheets::swatchLabel(entry.rgb, 18, 9);
        // The swatch and labels lie over the button and would otherwise receive the mouse events;
        // letting them through makes the whole row clickable.
        dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(dot);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* label = new QLabel(model_->rowLabel(index));
        label->setToolTip(QString::fromStdString(entry.rgb.hex()));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
        if (entry.thread) {
            auto* thread = new QLabel(QString::fromStdString(entry.thread->brand + " " + entry.thread->code));
            thread->setFont(scaledFont(thread->font(), 0.85));
            thread->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(thread);
        }
        layout->addLayout(texts);
        layout->addStretch(1);
        // A push button sizes itself from its own text and icon, which are empty here, and ignores
        // a layout placed inside it. The height is therefore taken from the layout, so a row with
        // a thread line becomes taller.
        row->setMinimumHeight(layout->sizeHint().height());
        connect(row, &QPushButton::clicked, this, [this, index] { model_->select(index); });
        rowButtons_.push_back(row);
        rows_->addWidget(row);
    }
    rows_->addStretch(1);
}

// Copies the model's state into the widgets, including which actions are allowed right now. The
// conditions live in the model's can… methods, so this code only mirrors them.
void ThreadPaletteSheet::refresh()
{
    updating_ = true;
    showRows();
    // Half-typed hex text does not parse, and the well then shows the default RGB until the value
    // is complete.
    const auto rgb = RGB::fromHex(model_->hex().toStdString()).value_or(RGB());
    well_->setIcon(QIcon(threadSheets::swatch(rgb, 36, 4)));
    well_->setIconSize(QSize(36, 16));
    showFieldText(hex_, model_->hex());
    showFieldText(name_, model_->name());
    showFieldText(brand_, model_->brand());
    showFieldText(code_, model_->code());
    matchThread_->setEnabled(model_->canMatchBrandThread());
    applyColor_->setEnabled(model_->canApplyColor());
    addColor_->setEnabled(model_->canAddColor());
    usage_->setText(model_->usageCaption());
    moveUp_->setEnabled(model_->canMoveUp());
    moveDown_->setEnabled(model_->canMoveDown());
    deleteUnused_->setEnabled(model_->canDeleteUnused());
    // The options are rebuilt each time, so the old ones must go first or they would pile up.
    mergeTarget_->clear();
    for (const auto& [value, label] : model_->mergeOptions()) {
        // Stored as qlonglong to match the toLongLong call that reads it back when the user picks
        // an item.
        mergeTarget_->addItem(label, QVariant::fromValue<qlonglong>(value));
        // The item just added is the last one: if the target is the third option, count is 3 and
        // index 2 becomes current. If no option matches, Qt leaves the first item current.
        if (value == model_->mergeTarget())
            mergeTarget_->setCurrentIndex(mergeTarget_->count() - 1);
    }
    merge_->setEnabled(model_->canMerge());
    sheetKit::showFailure(failure_, model_->failure() ? std::optional(QString::fromStdString(*model_->failure()))
                                                      : std::nullopt);
    updating_ = false;
}

} // namespace qm

#include "moc_ThreadPaletteSheet.cpp"
