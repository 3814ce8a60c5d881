/*
 * Builds the sheet that turns an installed typeface into an embroidery font and keeps its widgets
 * in step with FontConversionSheetModel. Edits go one way: a control's signal writes to the model,
 * directly or through writeOptions. The way back is the model's changed signal, which runs refresh
 * to copy the query, names, options, results and button states into the widgets. While that
 * copying runs, refreshing_ is set, so the list and option handlers don't mistake it for user
 * input. Finishing the sheet closes the model, and Use Font finishes it only when the model's
 * useFont succeeds.
 */
#include "App/Sheets/Fonts/Views/FontConversionSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"
#include "App/Kit/Icons.h"
#include "App/Kit/Views/PanelFonts.h"
#include "App/Sheets/Fonts/GlyphSourceGeometry.h"
#include "App/Sheets/Kit/Views/LetteringSourcePreview.h"
#include "Engine/Lettering/EmbroideryFontFile.h"

namespace qm {

namespace {

// Family and style travel in roles of their own because the row's text is the PostScript name,
// which refreshList and the selection handler use as the key.
constexpr int familyRole = Qt::UserRole + 1;
constexpr int styleRole = Qt::UserRole + 2;

// A row of the installed fonts: the PostScript name in caption size, and below it the sample
// set in that very font.
class TypefaceSampleDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Both paint and sizeHint take the sample font from here, so the height reserved for a row
    // matches what is drawn in it. A row without a known face has neither role set and gets an
    // empty family, which leaves the choice of font to Qt.
    static QFont sampleFont(const QModelIndex& index)
    {
        QFont font(index.data(familyRole).toString());
        const auto style = index.data(styleRole).toString();
        if (!style.isEmpty())
            font.setStyleName(style);
        // A size in pixels, independent of the list's own font; only the caption above the sample
        // follows that one.
        font.setPixelSize(22);
        return font;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The style draws just the row's background and selection from this copy. initStyleOption
        // fills in the text, so the text has to be cleared after it, or the name would show
        // through behind the caption and sample.
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        // The 4 pixels taken off at the top and bottom are the 8 that sizeHint adds; change them
        // together.
        const QRect area = option.rect.adjusted(8, 4, -8, -4);
        painter->save();
        QFont caption = scaledFont(option.font, 0.85);
        painter->setFont(caption);
        painter->setPen(selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::PlaceholderText));
        const int captionHeight = QFontMetrics(caption).height();
        painter->drawText(QRect(area.left(), area.top(), area.width(), captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(caption).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                           area.width()));
        const QFont sample = sampleFont(index);
        painter->setFont(sample);
        painter->setPen(selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text));
        // The sample starts 3 pixels below the caption, the same gap sizeHint counts.
        painter->drawText(QRect(area.left(), area.top() + captionHeight + 3, area.width(), QFontMetrics(sample).height()),
                          Qt::AlignLeft | Qt::AlignVCenter, FontConversionSheetModel::sample);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // With a caption 14 pixels high and a sample of 27, the row is 14 + 3 + 27 + 8 = 52 high:
        // paint puts the sample at 4 + 14 + 3 = 21, it ends at 48, and 4 remain as the bottom
        // margin.
        const int height = QFontMetrics(scaledFont(option.font, 0.85)).height() + 3 +
                           QFontMetrics(sampleFont(index)).height() + 8;
        // The width stays below the list's fixed 250 pixels, so a long name is elided by paint
        // instead of widening the rows.
        return {200, height};
    }
};

// A stepper titled with its value in a fixed format.
class OptionStepper final : public QDoubleSpinBox {
public:
    explicit OptionStepper(std::function<QString(double)> format) : format_(std::move(format)) {}
    QString textFromValue(double value) const override { return format_(value); }
    // Undoes the formatting before parsing: "7.5 mm" becomes "7.5", read with the same default
    // locale that millimetreTitle writes with. Text that is no number gives 0, which the spin box
    // then bounds to its range, so the height stepper would take 5.
    double valueFromText(const QString& text) const override
    {
        QString number = text;
        number.remove(" mm").remove('+');
        return QLocale().toDouble(number.trimmed());
    }
    // The unit is part of the formatted text and not a suffix known to the spin box, whose own
    // validation would therefore reject it. Every input is let through, and valueFromText and the
    // range settle the value.
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }

private:
    std::function<QString(double)> format_;
};

// Range and step are set before the caller connects valueChanged. A spin box starts at 0, so a
// range of 5 to 200 moves it to 5 at once, and that must not reach the model as an edit.
OptionStepper* optionStepper(const QString& accessibleName, double minimum, double maximum, double step,
                 std::function<QString(double)> format)
{
    auto* box = new OptionStepper(std::move(format));
    box->setAccessibleName(accessibleName);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setDecimals(2);
    box->setFixedWidth(110);
    return box;
}

QString millimetreTitle(double value)
{
    // The shortest form drops trailing zeros, so 5 reads "5 mm" and not "5.00 mm", although the
    // box keeps two decimals.
    return QLocale().toString(value, 'g', QLocale::FloatingPointShortest) + " mm";
}

// Takes ownership of the control: the layout makes it a child of the row, and the row in turn
// needs a layout or parent from the caller.
QWidget* optionRow(const QString& title, QWidget* control)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(title));
    layout->addStretch(1);
    layout->addWidget(control);
    return row;
}

} // namespace

FontConversionSheet::FontConversionSheet(FontConversionSheetModel::Use use, std::shared_ptr<DialogService> dialogs,
                                         QWidget* parent)
    : ModelSheet(new FontConversionSheetModel(std::move(use), std::move(dialogs)), {}, parent)
{
    // Looks the model up among the sheet's direct children, so the base class must have parented
    // it by now. Otherwise model_ would be null and the first refresh would dereference it.
    model_ = findChild<FontConversionSheetModel*>(QString(), Qt::FindDirectChildrenOnly);
    setObjectName("fontConversionSheet");
    setAccessibleName(FontConversionSheetModel::title);
    auto* column = sheetKit::frame(this, FontConversionSheetModel::title, HelpTopic::lettering, 660, 12);

    auto* main = new QHBoxLayout;
    main->setSpacing(16);
    auto* fontColumn = new QVBoxLayout;
    search_ = new QLineEdit;
    search_->setPlaceholderText("Search fonts");
    search_->setAccessibleName("Search installed fonts");
    search_->setObjectName("fontSearch");
    search_->setClearButtonEnabled(true);
    search_->setFixedWidth(250);
    // Needs no refreshing_ check: refresh sets the text only when it differs from the model's
    // query, and the signal then just hands that same query back.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_->setQuery(text.toStdString()); });
    fontColumn->addWidget(search_);
    list_ = new QListWidget;
    list_->setObjectName("installedFonts");
    list_->setAccessibleName("Installed fonts");
    list_->setFixedSize(250, 280);
    // A view doesn't own its delegate, so the list is also made its parent to have it deleted
    // along with the list.
    list_->setItemDelegate(new TypefaceSampleDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Row heights depend on each typeface's metrics; with uniform sizes the first row's height
    // would be used for the others.
    list_->setUniformItemSizes(false);
    // The item is null when the list is cleared, and refreshList also moves the current row
    // itself. Neither is a choice by the user, so neither may change the model's selection.
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (!refreshing_ && item)
            model_->setSelected(item->text().toStdString());
    });
    fontColumn->addWidget(list_);
    listNote_ = captionLabel("");
    listNote_->setObjectName("fontListNote");
    fontColumn->addWidget(listNote_);
    fontColumn->addStretch(1);
    main->addLayout(fontColumn);

    auto* optionsBox = new QWidget;
    optionsBox->setFixedWidth(330);
    auto* options = new QVBoxLayout(optionsBox);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(8);
    height_ = optionStepper("Conversion height in millimetres", 5, 200, 5, millimetreTitle);
    weight_ = optionStepper("Outline weight in millimetres", -1, 1, 0.1, [](double v) {
        // Tiny values are replaced by a plain zero, since the format keeps the sign and would
        // otherwise show "-0.0 mm". Zero reads "+0.0 mm".
        return QString::asprintf("%+.1f mm", std::abs(v) < 1e-9 ? 0.0 : v);
    });
    widest_ = optionStepper("Widest satin in millimetres", 3, 12, 0.5, millimetreTitle);
    options->addWidget(optionRow("Conversion height", height_));
    options->addWidget(optionRow("Weight", weight_));
    options->addWidget(optionRow("Widest satin", widest_));
    connect(height_, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { writeOptions([v](auto& o) { o.capHeightMM = v; }); });
    connect(weight_, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { writeOptions([v](auto& o) { o.outline.weightMM = std::round(v * 10) / 10; }); });
    connect(widest_, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { writeOptions([v](auto& o) { o.outline.maxSatinWidthMM = v; }); });
    kerning_ = new QCheckBox("Preserve Font Spacing");
    kerning_->setObjectName("preserveKerning");
    kerning_->setToolTip("Import compatible spacing adjustments between pairs, such as AV. Review the embroidery preview "
                         "for crowding; this does not add ligatures or script shaping.");
    connect(kerning_, &QCheckBox::toggled, this, [this](bool on) { writeOptions([on](auto& o) { o.preserveKerning = on; }); });
    options->addWidget(kerning_);
    options->addWidget(new QLabel("Characters"));
    characters_ = new QPlainTextEdit;
    characters_->setObjectName("charactersToConvert");
    characters_->setAccessibleName("Characters to convert");
    // Tab moves on to the next control instead of putting a tab character among the characters to
    // convert.
    characters_->setTabChangesFocus(true);
    characters_->setFixedHeight(QFontMetrics(characters_->font()).lineSpacing() * 3 + 12);
    connect(characters_, &QPlainTextEdit::textChanged, this, [this] {
        const auto text = characters_->toPlainText().toStdString();
        writeOptions([&text](auto& o) { o.characters = text; });
    });
    options->addWidget(characters_);
    options->addWidget(captionLabel("Strokes wider than the widest satin, and dots too small for satin, are sewn as tatami "
                                    "fill. Satin widths are chosen for letters of the conversion height; lettering can "
                                    "still be resized."));
    auto* convertRow = new QHBoxLayout;
    convert_ = new QPushButton("Convert");
    convert_->setObjectName("convertFont");
    connect(convert_, &QPushButton::clicked, this, [this] { model_->convert(); });
    convertRow->addWidget(convert_);
    progress_ = new QProgressBar;
    // An empty range turns the bar into a busy indicator; it is never given a value, only shown
    // while the review is converting.
    progress_->setRange(0, 0);
    progress_->setFixedSize(60, 12);
    progress_->setTextVisible(false);
    progress_->setAccessibleName("Converting font");
    convertRow->addWidget(progress_);
    convertRow->addStretch(1);
    options->addLayout(convertRow);
    options->addWidget(captionLabel("After changing the font or settings, convert again to review the new result. "
                                    "Typeface samples above show the original font; the geometry below shows the "
                                    "converted embroidery."));
    options->addStretch(1);
    main->addWidget(optionsBox, 0, Qt::AlignTop);
    column->addLayout(main);

    results_ = new QScrollArea;
    results_->setObjectName("conversionResults");
    results_->setWidgetResizable(true);
    results_->setFrameShape(QFrame::NoFrame);
    // A permanent scroll bar keeps the panel's usable width the same whether or not its content
    // overflows.
    results_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    results_->setMaximumHeight(250);
    column->addWidget(results_);

    column->addWidget(captionLabel("Converting a font is subject to that font's license. Quillmarsh refuses fonts "
                                   "marked Restricted License; for others, confirm the license allows embroidery "
                                   "before selling stitched work."));
    failure_ = sheetKit::failureLine();
    failure_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(failure_);

    auto* footer = new QHBoxLayout;
    save_ = new QPushButton("Save as .qmfont…");
    save_->setObjectName("saveFont");
    connect(save_, &QPushButton::clicked, this, [this] { model_->save(); });
    footer->addWidget(save_);
    footer->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("cancelSheet");
    // Push buttons in a dialog are auto-default, so a focused Cancel would otherwise take the
    // Enter key over from Use Font.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    use_ = new QPushButton("Use Font");
    use_->setObjectName("useFont");
    use_->setDefault(true);
    connect(use_, &QPushButton::clicked, this, [this] {
        // When useFont returns false the sheet stays open, with the user's settings still in
        // place.
        if (model_->useFont())
            accept();
    });
    footer->addWidget(use_);
    column->addLayout(footer);

    // However the sheet closes, the run is cancelled and the review invalidated.
    connect(this, &QDialog::finished, model_, [this] { model_->close(); });
    // Connected only now because refresh touches widgets from the whole constructor, down to the
    // footer buttons.
    connect(model_, &FontConversionSheetModel::changed, this, &FontConversionSheet::refresh);
    // Replaces the steppers' starting values with the model's options before anything is shown.
    // The names are requested afterwards, when the sheet already listens for changes.
    refresh();
    model_->loadNames();
}

// Returns at once without waiting for the user; the result arrives through `use`. The returned
// pointer is valid only until the sheet closes, so a caller that keeps it has to track its
// deletion.
FontConversionSheet* FontConversionSheet::open(QWidget* parent, FontConversionSheetModel::Use use,
                                               std::shared_ptr<DialogService> dialogs)
{
    auto* sheet = new FontConversionSheet(std::move(use), std::move(dialogs), parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    return sheet;
}

// Copies the current options, lets `change` alter its one field and hands the whole set back, so
// the other settings survive. Does nothing during refresh: the steppers round to two decimals, and
// a height of 12.345 in the model would otherwise be overwritten by the rounded one.
void FontConversionSheet::writeOptions(const std::function<void(TrueTypeConversion::Options&)>& change)
{
    if (refreshing_)
        return;
    auto options = model_->review().options();
    change(options);
    model_->setOptions(options);
}

void FontConversionSheet::refreshList()
{
    const auto names = model_->filteredNames();
    // Rebuilds the rows only when the filtered names differ. The model's changed signal comes for
    // other reasons too, and clearing the list each time would lose the scroll position.
    if (names != listed_) {
        listed_ = names;
        list_->clear();
        for (const auto& name : names) {
            auto* item = new QListWidgetItem(QString::fromStdString(name), list_);
            if (const auto* face = model_->face(name)) {
                item->setData(familyRole, QString::fromStdString(face->family));
                item->setData(styleRole, QString::fromStdString(face->style));
            }
            item->setData(Qt::AccessibleDescriptionRole, "Typeface sample for " + QString::fromStdString(name));
        }
    }
    const auto& selected = model_->review().selected();
    QListWidgetItem* current = nullptr;
    // The selected name may be filtered out by the query. No row matches then, current stays null
    // and the highlight is cleared, while the model's own selection is left alone.
    for (int i = 0; selected && i < list_->count(); ++i)
        if (list_->item(i)->text().toStdString() == *selected)
            current = list_->item(i);
    if (current != list_->currentItem()) {
        if (current)
            list_->setCurrentItem(current);
        else
            list_->clearSelection();
    }
    const auto note = model_->emptyListText();
    listNote_->setText(QString::fromStdString(note.value_or("")));
    listNote_->setVisible(note.has_value());
}

// Rebuilds the results panel from scratch, but only when the output or the preview character has
// changed since the last time. Edits that leave both alone keep the panel and its scroll position.
void FontConversionSheet::refreshResults()
{
    const auto& output = model_->review().output();
    // The revision counts only while there is an output; without one the key is empty, so losing
    // the output also registers as a change.
    const std::optional<Uuid> revision = output ? std::optional(model_->review().revision()) : std::nullopt;
    if (revision == shownRevision_ && model_->previewCharacter() == shownPreview_)
        return;
    shownRevision_ = revision;
    shownPreview_ = model_->previewCharacter();
    results_->setVisible(output.has_value());
    if (!output) {
        // takeWidget passes ownership to the caller, so the old panel has to be deleted here.
        delete results_->takeWidget();
        return;
    }
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 12, 0);
    layout->setSpacing(8);
    auto* summaryRow = new QHBoxLayout;
    auto* check = new QLabel;
    check->setPixmap(symbolIcon("checkmark.circle").pixmap(16, 16));
    summaryRow->addWidget(check);
    auto* summary = new QLabel(QString::fromStdString(FontConversionSheetModel::summaryText(*output)));
    summary->setObjectName("conversionSummary");
    summaryRow->addWidget(summary, 1);
    layout->addLayout(summaryRow);
    layout->addWidget(captionLabel(QString::fromStdString(FontConversionSheetModel::kerningNote(*output))));
    if (const auto fills = FontConversionSheetModel::fillList(*output)) {
        auto* line = captionLabel(QString::fromStdString(*fills), false);
        line->setForegroundRole(QPalette::WindowText);
        layout->addWidget(line);
    }
    if (!output->reports.empty()) {
        auto* pickerRow = new QHBoxLayout;
        pickerRow->addWidget(new QLabel("Preview character"));
        auto* picker = new QComboBox;
        picker->setObjectName("previewCharacter");
        picker->setAccessibleName("Preview character");
        for (const auto& report : output->reports)
            picker->addItem(QString::fromStdString(report.character));
        // Set before the signal is connected, so that filling the picker doesn't write a character
        // back to the model. If the preview character has no report, findText gives -1 and nothing
        // is selected.
        picker->setCurrentIndex(picker->findText(QString::fromStdString(shownPreview_)));
        connect(picker, &QComboBox::currentTextChanged, this,
                [this](const QString& text) { model_->setPreviewCharacter(text.toStdString()); });
        pickerRow->addWidget(picker);
        pickerRow->addStretch(1);
        layout->addLayout(pickerRow);
        // The geometry is drawn only for a character that has a glyph in the converted font; the
        // counts below don't depend on it.
        if (const auto* glyph = findGlyph(output->font, shownPreview_); glyph && !shownPreview_.empty()) {
            auto* preview = new LetteringSourcePreview(100);
            preview->setBackdrop(true);
            preview->setObjectName("convertedGeometry");
            preview->setAccessibleName("Converted geometry for " + QString::fromStdString(shownPreview_));
            preview->setPaths(sourcePolylines(*glyph));
            layout->addWidget(preview);
            layout->addWidget(captionLabel(
                QString::fromStdString(FontConversionSheetModel::previewCaption(model_->review().options().capHeightMM))));
        }
        if (const auto counts = FontConversionSheetModel::characterCounts(*output, shownPreview_)) {
            auto* line = captionLabel(QString::fromStdString(counts->first), false);
            line->setForegroundRole(QPalette::WindowText);
            layout->addWidget(line);
            for (const auto& fallback : counts->second)
                layout->addWidget(captionLabel(QString::fromStdString(fallback)));
        }
    }
    if (const auto missing = FontConversionSheetModel::missingLine(*output))
        layout->addWidget(sheetKit::colouredLabel(captionLabel(QString::fromStdString(*missing)), sheetKit::warningColour));
    layout->addStretch(1);
    delete results_->takeWidget();
    results_->setWidget(panel);
    // The area shrinks to a short panel and scrolls a long one: a hint of 120 gives 122, a hint of
    // 400 gives 250.
    results_->setFixedHeight(std::min(250, panel->sizeHint().height() + 2));
}

// Copies the model's state into every control. Most are written only when they differ, which
// spares the one being edited, and refreshing_ has to stay set until the last of them is done,
// since setting a value emits the same signals as a user's edit.
void FontConversionSheet::refresh()
{
    refreshing_ = true;
    const auto& review = model_->review();
    const auto& options = review.options();
    if (search_->text().toStdString() != model_->query())
        search_->setText(QString::fromStdString(model_->query()));
    refreshList();
    if (height_->value() != options.capHeightMM)
        height_->setValue(options.capHeightMM);
    // Compared with a tolerance, as tenths have no exact binary form; a real difference, such as
    // 0.25 in the box against the stored 0.3, still updates the box.
    if (std::abs(weight_->value() - options.outline.weightMM) > 1e-9)
        weight_->setValue(options.outline.weightMM);
    if (widest_->value() != options.outline.maxSatinWidthMM)
        widest_->setValue(options.outline.maxSatinWidthMM);
    kerning_->setChecked(options.preserveKerning);
    // setPlainText resets the cursor and the undo history. While the user types, the text already
    // equals the options, so this check lets typing go on undisturbed.
    if (characters_->toPlainText().toStdString() != options.characters)
        characters_->setPlainText(QString::fromStdString(options.characters));
    convert_->setText(review.converting() ? "Converting…" : "Convert");
    convert_->setEnabled(model_->canConvert());
    progress_->setVisible(review.converting());
    refreshResults();
    const auto failure = model_->failureLine();
    sheetKit::showFailure(failure_, failure ? std::optional(QString::fromStdString(*failure)) : std::nullopt);
    save_->setEnabled(model_->canUse());
    use_->setEnabled(model_->canUse());
    refreshing_ = false;
    // Comes last, once the failure line, the progress bar and the height of the results are
    // settled.
    sheetKit::fit(this);
}

} // namespace qm
