/*
 * Builds the lettering editing form once and then keeps it in step with a
 * LetteringPropertiesModel. Input handlers send each edit to the model, usually as a changed copy
 * of the whole draft, and the model's changed signal leads back to refresh(), which writes model
 * state into the widgets. Code that refills text or combo boxes blocks their signals so that a
 * refresh is not taken for an edit. The suggestion, preview and check areas are rebuilt from
 * scratch, but only when a key string describing their content differs from the one last shown.
 * The font dialogs are reached through replaceable factory functions.
 */
#include "App/Sheets/Lettering/Views/LetteringPropertiesSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"
#include "App/Kit/Views/ControlAvailability.h"
#include "App/Sheets/Kit/Views/LetteringSourcePreview.h"
#include "App/Sheets/Fonts/Views/FontCharacterSheet.h"
#include "App/Sheets/Fonts/Views/FontConversionSheet.h"
#include "Engine/Lettering/BuiltInFonts.h"

namespace qm {

// Fills the two factory slots that the sheet's font buttons call. Run it before constructing a
// LetteringPropertiesSheet: the constructor looks at the conversion slot once to set up its
// button, while refresh() looks at the characters slot again each time. The conversion factory
// captures the shared_ptr by value, so the dialog service lives at least as long as the stored
// function.
void registerLetteringFontSheets(std::shared_ptr<DialogService> dialogs)
{
    // The factory hands back a new dialog and keeps no pointer to it. The caller decides how it is
    // shown and when it is deleted.
    letteringFontSheets().conversion = [dialogs](std::function<void(const EmbroideryFont&)> use,
                                                 QWidget* parent) -> QDialog* {
        return new FontConversionSheet(std::move(use), dialogs, parent);
    };
    letteringFontSheets().characters = [](const EmbroideryFont& font, std::function<std::string()> readText,
                                          std::function<void(std::string)> writeText, bool appliesImmediately,
                                          QWidget* parent) -> QDialog* {
        return new FontCharacterSheet(font, {std::move(readText), std::move(writeText)}, appliesImmediately, parent);
    };
}

namespace {

constexpr const char* fontsNote =
    "Includes original satin/run fonts and six open-font adaptations with Latin accents. Browse characters to check "
    "coverage. Asset Collection has specimens and license notices. You can also convert installed fonts or import "
    ".qmfont files.";
constexpr const char* satinWidthNote =
    "Replaces the font’s fixed and percentage satin compensation. Each side adds half the chosen percentage of its "
    "local column width after Arrange transforms. Zero removes expansion; turning this off restores Font Settings. "
    "Run and fill components are unchanged. Source outlines stay unchanged; review generated stitches before export.";
constexpr const char* coverNote =
    "Cover spacing affects satin and fill glyphs after letter conversion. Adaptive underlay uses width rules: centre "
    "run below 2 mm; edge run and zigzag from 4 mm if unsupported. No-underlay choices stay off. Turn these off to "
    "restore font settings; test sew before production.";
constexpr const char* heightNote =
    "Changing height preserves authored stitch spacing for unchanged stitch types. Letter overrides use starting "
    "defaults for new types. This preview does not certify small-text sewability.";
constexpr const char* checksNote =
    "Checks use the current draft and Arrange transform. They can miss physical sewing problems; test sew before using "
    "a finished item. A run-outline alternative can change the appearance and does not guarantee readable small text.";
constexpr const char* choicesIntro = "Choose one character occurrence. Other copies of the same letter keep their own "
                                     "settings. Changing text or importing a font clears these choices.";
constexpr const char* widthNote =
    "Width applies to open run sources before Arrange scaling (0.1–100 mm). Existing satin/fill shapes keep their "
    "width. Boundary runs follow the perimeter, including holes. New stitch types use starting defaults; expand to "
    "editable objects for detailed settings.";
constexpr const char* satinChoiceNote = "Satin needs open runs or authored rails. Fill shapes cannot automatically "
                                        "become satin here. Review the source preview and test sew.";
constexpr const char* comparedNote =
    "Previews are fitted separately; compare the sewn dimensions below each image. Larger text keeps letter choices "
    "and scales curved baselines. Run outlines replace letter choices with boundary runs, not centerlines. Neither "
    "guarantees sewability.";
// Appears only in the branch that also creates the convert button, so a sheet without an original
// lettering has neither.
constexpr const char* convertNote = "Converts the saved text, excluding unapplied changes above. Undo restores editable "
                                    "text; converted components use the existing source-node tools.";

// Shared by the tinted notes and the status line, so warnings look the same wherever they appear.
const QColor orange(230, 126, 0);

// Sets the foreground role as well as the colour, so the label paints with the very palette entry
// that is changed here, whatever role the note came with. Changing the palette alone would have no
// visible effect on a label drawn with another role.
QLabel* tintedNote(const QString& text, QColor color)
{
    auto* label = sheetKit::note(text);
    label->setForegroundRole(QPalette::WindowText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Empties a layout but leaves the layout itself in place, so the rebuilt content lands at the same
// spot in the form. takeAt(0) shifts the remaining items down, which is why the index stays 0
// until it returns null.
void clear(QLayout* layout)
{
    while (auto* item = layout->takeAt(0)) {
        // A rebuild can be set off by a control that sits inside the area being emptied, such as
        // the travel check box or a suggestion button. deleteLater() lets that control finish
        // delivering its signal before it is destroyed; a direct delete would pull it away in the
        // middle of the call.
        if (auto* widget = item->widget())
            widget->deleteLater();
        else if (auto* inner = item->layout())
            clear(inner);
        // For a widget this frees just the layout's wrapper, as the widget has its own deferred
        // deletion. For a nested layout the item is the layout itself, which the recursive call
        // has already emptied.
        delete item;
    }
}

// A stitch image at two image pixels per point, fitted with its aspect ratio kept and centred.
class FittedImage final : public QWidget {
public:
    // The height is fixed and the width is left to the surrounding layout. The minimum of 40 lets
    // two of these sit side by side in a narrow row; the image shrinks to fit when painted.
    FittedImage(QImage image, int height) : image_(std::move(image))
    {
        setFixedHeight(height);
        setMinimumWidth(40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (image_.isNull())
            return;
        // Worked example: an image of 800 × 160 pixels starts as 400 × 80 points. In a widget 300
        // wide and 80 high, scale() reduces that to 300 × 60, and the target rectangle begins at x
        // = 0, y = (80 − 60) / 2 = 10. The null check above matters because an empty image has no
        // proportions to fit.
        QSizeF size = QSizeF(image_.size()) / 2.0;
        size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image_);
    }

private:
    QImage image_;
};

// Lays widgets out in one line with a single stretch. By default the stretch follows the first
// widget, so {label, combo} puts the label at the left and the combo at the right. With
// stretchAfterFirst false it comes after the last widget and everything gathers at the left.
QWidget* rowOf(std::initializer_list<QWidget*> widgets, bool stretchAfterFirst = true)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    bool first = true;
    for (auto* widget : widgets) {
        row->addWidget(widget);
        if (first && stretchAfterFirst)
            row->addStretch(1);
        first = false;
    }
    // A lone button keeps its own width at the leading edge.
    if (!stretchAfterFirst)
        row->addStretch(1);
    return box;
}

// A button at the leading edge with its caption note below it.
QWidget* buttonWithNote(const QString& title, const QString& name, const QString& text, std::function<void()> action)
{
    // The button is its own connection context, so the stored action goes away together with it.
    // Auto-default is switched off here and on the form's other push buttons, since a QPushButton
    // in a dialog would otherwise become a candidate for the Return key and could fire instead of
    // the confirm button.
    auto* button = new QPushButton(title);
    button->setObjectName(name);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(rowOf({button}, false));
    column->addWidget(sheetKit::note(text));
    return box;
}

} // namespace

// Creates the widgets in the order they appear, then connects the model's changed signal and runs
// the first refresh(). Most widgets get their content from that refresh, so they are created empty
// here. A new widget that refresh() touches must be created before that call.
LetteringPropertiesSheet::LetteringPropertiesSheet(LetteringPropertiesModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("LetteringPropertiesSheet");
    auto* outer = sheetKit::frame(this, LetteringPropertiesModel::title, HelpTopic::lettering, 630, 12);
    auto* m = model_;
    // Applies a change to a copy of the draft and submits the whole copy through setDraft(), so
    // the model receives complete drafts and never a half-made edit. It is captured by value in
    // the handlers because this local variable is gone once the constructor returns; what it holds
    // is just the model pointer.
    const auto editDraft = [m](auto change) {
        LetteringObject draft = m->draft();
        change(draft);
        m->setDraft(std::move(draft));
    };

    auto* scroll = new QScrollArea;
    scroll->setObjectName("letteringForm");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form is always taller than its 500-point window.
    scroll->setFixedHeight(500);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* formWidget = new QWidget;
    auto* form = new QVBoxLayout(formWidget);
    form->setContentsMargins(0, 0, 8, 0);
    form->setSpacing(10);
    // The scroll area takes ownership of the form widget here. Everything added to the form
    // scrolls; whatever is added to the outer layout, such as the status line and the buttons,
    // stays in view.
    scroll->setWidget(formWidget);
    outer->addWidget(scroll);

    // 1. Font row.
    fontLabel_ = sheetKit::heading("");
    fontLabel_->setObjectName("letteringFont");
    fontLabel_->setWordWrap(true);
    auto* builtIn = new QToolButton;
    builtIn->setText("Built-in Fonts");
    builtIn->setObjectName("builtInFonts");
    builtIn->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(builtIn);
    for (const auto& font : BuiltInFonts::all()) {
        auto* action = menu->addAction(QString::fromStdString(font.name));
        action->setObjectName(QString::fromStdString(font.id));
        // The font is captured by value, so each menu action keeps its own copy after the loop
        // variable is gone.
        connect(action, &QAction::triggered, this, [m, font] { m->useFont(font); });
    }
    builtIn->setMenu(menu);
    convertFont_ = new QPushButton("Convert Installed Font…");
    convertFont_->setObjectName("convertInstalledFont");
    convertFont_->setAutoDefault(false);
    // The slot is tested again at click time, because calling an empty std::function would throw.
    // The new sheet is opened with open(), which returns at once, so the chosen font arrives later
    // through the callback. Delete-on-close then disposes of the dialog, and having this sheet as
    // parent covers the case where this sheet goes first.
    connect(convertFont_, &QPushButton::clicked, this, [this, m] {
        if (!letteringFontSheets().conversion)
            return;
        auto* sheet = letteringFontSheets().conversion([m](const EmbroideryFont& font) { m->useFont(font); }, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    // Evaluated once, during construction; refresh() does not revisit this button. A factory
    // registered later would not change how it is offered.
    offerWhenAvailable(convertFont_, bool(letteringFontSheets().conversion));
    auto* import = new QPushButton("Import Embroidery Font…");
    import->setObjectName("importEmbroideryFont");
    import->setAutoDefault(false);
    connect(import, &QPushButton::clicked, this, &LetteringPropertiesSheet::importFont);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(fontLabel_, 1);
    fontRow->addWidget(builtIn);
    fontRow->addWidget(convertFont_);
    fontRow->addWidget(import);
    form->addLayout(fontRow);
    // 2-5. Notes, name, text, character browser.
    form->addWidget(sheetKit::note(fontsNote));
    form->addWidget(sheetKit::textField("Object name", "Lettering object name", [m] { return m->draft().base.name; },
                                        [editDraft](std::string name) {
                                            editDraft([&](LetteringObject& d) { d.base.name = std::move(name); });
                                        }));
    text_ = new QPlainTextEdit(QString::fromStdString(m->draft().text));
    text_->setObjectName("letteringText");
    text_->setAccessibleName("Lettering text");
    text_->setFixedHeight(70);
    // Tab moves on, as in every field: a tab is never a lettering character.
    text_->setTabChangesFocus(true);
    // Connected after the initial text was set, so filling the editor does not count as an edit.
    // While the user types, the model's answer brings refresh() back here, which finds the same
    // text and leaves the editor and its cursor alone.
    connect(text_, &QPlainTextEdit::textChanged, this, [this, m] { m->setText(text_->toPlainText().toStdString()); });
    form->addWidget(text_);
    browse_ = new QPushButton("Browse Font Characters…");
    browse_->setObjectName("browseFontCharacters");
    browse_->setAutoDefault(false);
    browse_->setToolTip("Find supported accents and symbols, preview their embroidery geometry, and add them to the end "
                        "of your draft.");
    // The embedded font is dereferenced below, so a draft that has just a font ID must stop here.
    // The font is passed as it is at the time of the click, whereas the text is read and written
    // through callbacks, so the character sheet works on the draft's current text even if it
    // changed in the meantime. The false argument tells that sheet its changes are not applied
    // immediately.
    connect(browse_, &QPushButton::clicked, this, [this, m] {
        if (!letteringFontSheets().characters || !m->draft().embeddedFont)
            return;
        auto* sheet = letteringFontSheets().characters(
            *m->draft().embeddedFont, [m] { return m->draft().text; }, [m](std::string text) { m->setText(text); },
            false, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    form->addWidget(rowOf({browse_}, false));
    // 6. Thread.
    thread_ = new QComboBox;
    thread_->setObjectName("letteringThread");
    thread_->setAccessibleName("Thread");
    // The activated signal comes from user choices and not from setCurrentIndex(), so selecting a
    // row in refresh() does not write to the draft. The row number is stored directly as the
    // colour index, which works because refresh() adds the colours in design order without
    // skipping one.
    connect(thread_, &QComboBox::activated, this,
            [editDraft](int index) { editDraft([&](LetteringObject& d) { d.base.colorIndex = index; }); });
    threadRow_ = rowOf({new QLabel("Thread"), thread_});
    form->addWidget(threadRow_);
    // 7. Per-letter stitch choices.
    auto* choicesToggle = new QToolButton;
    choicesToggle->setObjectName("perLetterChoices");
    choicesToggle->setText("Per-letter stitch choices");
    choicesToggle->setCheckable(true);
    choicesToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    choicesToggle->setArrowType(Qt::RightArrow);
    choicesToggle->setAutoRaise(true);
    auto* choices = new QWidget;
    auto* choicesColumn = new QVBoxLayout(choices);
    choicesColumn->setContentsMargins(16, 0, 0, 0);
    choicesColumn->setSpacing(8);
    choices->setVisible(false);
    // Opening and closing the section is purely a matter of this widget. The model knows nothing
    // of it and refresh() does not touch it, so the section stays as the user left it while the
    // draft changes.
    connect(choicesToggle, &QToolButton::toggled, this, [choicesToggle, choices](bool open) {
        choicesToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        choices->setVisible(open);
    });
    choicesColumn->addWidget(sheetKit::note(choicesIntro));
    character_ = new QComboBox;
    character_->setObjectName("letteringCharacter");
    character_->setAccessibleName("Character");
    // Takes the position stored with the row, not the row number. The position refers to the text,
    // whereas the row merely counts the listed occurrences.
    connect(character_, &QComboBox::activated, this,
            [this, m](int index) { m->setCharacterIndex(character_->itemData(index).toLongLong()); });
    choicesColumn->addWidget(rowOf({new QLabel("Character"), character_}));
    stitchChoice_ = new QComboBox;
    stitchChoice_->setObjectName("letteringStitchChoice");
    stitchChoice_->setAccessibleName("Stitch choice");
    // The data value −1 stands for no override; the other rows carry the enum value. Their order
    // is also fixed: refreshChoices() selects row int(style) + 1, so a style with the value 1 has
    // to sit in row 2. Adding or moving an entry means keeping both in line.
    stitchChoice_->addItem("Use font’s authored stitches", -1);
    stitchChoice_->addItem("Run / boundary outline", int(LetteringOverrides::Style::runOutline));
    stitchChoice_->addItem("Satin from open runs / existing rails", int(LetteringOverrides::Style::satin));
    stitchChoice_->addItem("Fill cover", int(LetteringOverrides::Style::fill));
    // setChoice() takes style and width together, so this handler passes the present width along,
    // and the width field below passes the present style. Leaving either out would lose the other
    // half of the choice. Casting happens only for values of zero and above; −1 becomes nullopt.
    connect(stitchChoice_, &QComboBox::activated, this, [this, m](int index) {
        const int value = stitchChoice_->itemData(index).toInt();
        m->setChoice(value < 0 ? std::nullopt : std::optional(LetteringOverrides::Style(value)), m->chosenWidth());
    });
    choicesColumn->addWidget(rowOf({new QLabel("Stitch choice"), stitchChoice_}));
    // The row gets a reader and a writer instead of a value, so it holds no copy of its own of the
    // model's width. The number rows and toggles further down follow the same pattern.
    widthRow_ = sheetKit::numberRow("Run-source width (mm)", std::nullopt, [m] { return m->chosenWidth(); },
                                    [m](double width) { m->setChoice(m->chosenStyle(), width); });
    choicesColumn->addWidget(widthRow_);
    choicesColumn->addWidget(sheetKit::note(widthNote));
    choicesColumn->addWidget(sheetKit::note(satinChoiceNote));
    noOccurrence_ = sheetKit::note("Enter a nonblank character to choose its stitches.");
    choicesColumn->addWidget(noOccurrence_);
    clearChoices_ = new QPushButton("Clear All Letter Choices");
    clearChoices_->setObjectName("clearLetterChoices");
    clearChoices_->setAutoDefault(false);
    connect(clearChoices_, &QPushButton::clicked, this, [m] { m->clearChoices(); });
    choicesColumn->addWidget(rowOf({clearChoices_}, false));
    form->addWidget(choicesToggle);
    form->addWidget(choices);
    // 8. Recommended choices.
    recommended_ = new QVBoxLayout;
    // An empty layout that holds this place in the form. refreshSmallText() fills and clears it,
    // along with the one below the cap height field.
    recommended_->setSpacing(6);
    form->addLayout(recommended_);
    // 9-11. Cap height, small text, restore rows.
    form->addWidget(sheetKit::numberRow("Cap height (mm)", std::nullopt, [m] { return m->draft().parameters.heightMM; },
                                        [editDraft](double v) {
                                            editDraft([&](LetteringObject& d) { d.parameters.heightMM = v; });
                                        }));
    smallText_ = new QVBoxLayout;
    smallText_->setSpacing(6);
    form->addLayout(smallText_);
    restoreSize_ = buttonWithNote("Restore Size Before Preview", "restoreSize",
                                  "Restores height and baseline radius. Later letter choices, spacing, placement and "
                                  "thread edits are kept.",
                                  [m] { m->restoreSize(); });
    form->addWidget(restoreSize_);
    restoreLetters_ = buttonWithNote("Restore Letter Choices Before Run Preview", "restoreLetterChoices",
                                     "Restores the letter choices replaced by this preview. Height, spacing, "
                                     "placement, thread and compensation edits are kept.",
                                     [m] { m->restoreLetterChoices(); });
    form->addWidget(restoreLetters_);
    // 12-17. Stitch overrides.
    form->addWidget(sheetKit::toggle(
        "Scale satin compensation with column width",
        [m] { return m->draft().parameters.satinWidthCompensationPercent.has_value(); }, [editDraft](bool on) {
            // Switching on stores 0.0 and not an empty value, because the two differ: zero is an
            // override that adds no width, whereas nullopt leaves the font's own compensation in
            // force. Switching off therefore has to remove the value and not set it to zero.
            editDraft([&](LetteringObject& d) {
                d.parameters.satinWidthCompensationPercent = on ? std::optional(0.0) : std::nullopt;
            });
        }));
    // Field and note share one container, so refresh() can show or hide them together according to
    // whether the override is present.
    satinWidthRows_ = new QWidget;
    auto* satinColumn = new QVBoxLayout(satinWidthRows_);
    satinColumn->setContentsMargins(0, 0, 0, 0);
    // The reader needs a fallback because the row exists, though hidden, while there is no
    // override. Reading the optional directly would fail in that state.
    satinColumn->addWidget(sheetKit::numberRow(
        "Added satin width (%)", std::nullopt,
        [m] { return m->draft().parameters.satinWidthCompensationPercent.value_or(0); },
        [editDraft](double v) { editDraft([&](LetteringObject& d) { d.parameters.satinWidthCompensationPercent = v; }); }));
    satinColumn->addWidget(sheetKit::note(satinWidthNote));
    form->addWidget(satinWidthRows_);
    form->addWidget(sheetKit::toggle(
        "Override font cover spacing", [m] { return m->draft().parameters.coverRowSpacingMM.has_value(); },
        [editDraft](bool on) {
            // The override starts at 0.4 mm, the same number the row below falls back to. If one
            // is changed, change the other too, or the field would show a different value before
            // and after switching on.
            editDraft([&](LetteringObject& d) { d.parameters.coverRowSpacingMM = on ? std::optional(0.4) : std::nullopt; });
        }));
    coverRow_ = sheetKit::numberRow(
        "Cover row spacing (mm)", std::nullopt, [m] { return m->draft().parameters.coverRowSpacingMM.value_or(0.4); },
        [editDraft](double v) { editDraft([&](LetteringObject& d) { d.parameters.coverRowSpacingMM = v; }); });
    form->addWidget(coverRow_);
    // Comparing the optional with true makes both an absent value and a stored false read as off.
    // Switching off stores nullopt, not false, which gives the decision back to the font settings.
    form->addWidget(sheetKit::toggle(
        "Adapt underlay to each glyph's width", [m] { return m->draft().parameters.adaptUnderlayToWidth == true; },
        [editDraft](bool on) {
            editDraft([&](LetteringObject& d) { d.parameters.adaptUnderlayToWidth = on ? std::optional(true) : std::nullopt; });
        }));
    form->addWidget(sheetKit::note(coverNote));
    // 18-19. Spacing.
    form->addWidget(sheetKit::numberRow(
        "Extra letter spacing (× height)", std::nullopt, [m] { return m->draft().parameters.letterSpacing; },
        [editDraft](double v) { editDraft([&](LetteringObject& d) { d.parameters.letterSpacing = v; }); }));
    // A draft without line spacing shows 1.3, but this is just the displayed fallback. The draft
    // holds a value of its own once the writer has run.
    form->addWidget(sheetKit::numberRow(
        "Line spacing (× height)", std::nullopt, [m] { return m->draft().parameters.lineSpacing.value_or(1.3); },
        [editDraft](double v) { editDraft([&](LetteringObject& d) { d.parameters.lineSpacing = v; }); }));
    // 20. Baseline section.
    alignment_ = new QComboBox;
    alignment_->setObjectName("letteringAlignment");
    alignment_->setAccessibleName("Alignment");
    // Row numbers are cast straight to TextAlignment here and back to int in refresh(), so this
    // order must match the order of the enum values. An absent alignment is shown as left.
    alignment_->addItems({"Left", "Center", "Right"});
    connect(alignment_, &QComboBox::activated, this, [editDraft](int index) {
        editDraft([&](LetteringObject& d) { d.parameters.alignment = TextAlignment(index); });
    });
    form->addWidget(rowOf({new QLabel("Alignment"), alignment_}));
    baseline_ = new QComboBox;
    baseline_->setObjectName("letteringBaseline");
    baseline_->setAccessibleName("Baseline");
    // The row number is the baseline kind that the model works with. refresh() relies on it too: 0
    // hides the radius, and 2 is the one kind that shows the clockwise switch.
    baseline_->addItems({"Straight / multiline", "Arc", "Circle"});
    connect(baseline_, &QComboBox::activated, this, [m](int index) { m->setBaselineKind(index); });
    form->addWidget(rowOf({new QLabel("Baseline"), baseline_}));
    radiusRow_ = sheetKit::numberRow("Radius (mm)", std::nullopt, [m] { return m->radius(); },
                                     [m](double v) { m->setRadius(v); });
    form->addWidget(radiusRow_);
    clockwise_ = sheetKit::toggle("Clockwise", [m] { return m->clockwise(); }, [m](bool on) { m->setClockwise(on); });
    form->addWidget(clockwise_);
    // X and Y share one optional point, so each field rebuilds the point and carries the other
    // coordinate over. With no origin set, entering 5 for X stores (5, 0); entering 3 for Y
    // afterwards stores (5, 3).
    form->addWidget(sheetKit::numberRow(
        "Origin X (mm)", std::nullopt, [m] { return m->draft().parameters.origin.value_or(FPoint{0, 0}).x; },
        [editDraft](double v) {
            editDraft([&](LetteringObject& d) {
                d.parameters.origin = FPoint{v, d.parameters.origin.value_or(FPoint{0, 0}).y};
            });
        }));
    form->addWidget(sheetKit::numberRow(
        "Origin Y (mm)", std::nullopt, [m] { return m->draft().parameters.origin.value_or(FPoint{0, 0}).y; },
        [editDraft](double v) {
            editDraft([&](LetteringObject& d) {
                d.parameters.origin = FPoint{d.parameters.origin.value_or(FPoint{0, 0}).x, v};
            });
        }));
    auto* resetTransform = new QPushButton("Reset Arrange Transform");
    resetTransform->setObjectName("resetArrangeTransform");
    resetTransform->setAutoDefault(false);
    // Removes the transform instead of setting it to identity. The row's visibility depends on
    // whether the optional has a value, so the note and this button disappear with the next
    // refresh().
    connect(resetTransform, &QPushButton::clicked, this,
            [editDraft] { editDraft([](LetteringObject& d) { d.transform.reset(); }); });
    transformRow_ = new QWidget;
    auto* transformColumn = new QVBoxLayout(transformRow_);
    transformColumn->setContentsMargins(0, 0, 0, 0);
    transformColumn->addWidget(sheetKit::note("An Arrange transform is applied after the baseline/origin settings."));
    transformColumn->addWidget(rowOf({resetTransform}, false));
    form->addWidget(transformRow_);
    // 21-23. Preview, checks, note.
    preview_ = new QVBoxLayout;
    // Like the checks layout after it, this is a fixed place in the form whose content is replaced
    // by its own refresh method.
    preview_->setSpacing(6);
    form->addLayout(preview_);
    checks_ = new QVBoxLayout;
    checks_->setSpacing(6);
    form->addLayout(checks_);
    form->addWidget(sheetKit::note(heightNote));
    // 24. Font rights.
    rights_ = new QWidget;
    auto* rightsColumn = new QVBoxLayout(rights_);
    rightsColumn->setContentsMargins(0, 0, 0, 0);
    auto* rightsToggle = new QToolButton;
    rightsToggle->setText("Font rights metadata");
    rightsToggle->setCheckable(true);
    rightsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    rightsToggle->setArrowType(Qt::RightArrow);
    rightsToggle->setAutoRaise(true);
    auto* license = sheetKit::note("");
    // refresh() finds this label by its object name to fill in the license text and uses the
    // result without a null check. The name must stay the same in both places.
    license->setObjectName("fontLicense");
    license->setTextInteractionFlags(Qt::TextSelectableByMouse);
    license->setVisible(false);
    connect(rightsToggle, &QToolButton::toggled, this, [rightsToggle, license](bool open) {
        rightsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        license->setVisible(open);
    });
    rightsColumn->addWidget(rightsToggle);
    rightsColumn->addWidget(license);
    form->addWidget(rights_);
    // 25. Conversion of a saved lettering.
    if (m->original()) {
        convert_ = new QPushButton("Convert Saved Lettering to Editable Objects");
        convert_->setObjectName("convertSavedLettering");
        convert_->setAutoDefault(false);
        // The sheet closes only if the conversion succeeds; otherwise it stays open with the draft
        // untouched by this handler. The button exists only when there is an original lettering,
        // which is why refresh() tests convert_ before using it.
        connect(convert_, &QPushButton::clicked, this, [this, m] {
            if (m->convertSaved())
                accept();
        });
        form->addWidget(rowOf({convert_}, false));
        form->addWidget(sheetKit::note(convertNote));
    }
    form->addStretch(1);

    // The status and failure lines go into the outer layout, below the scroll area, so they can be
    // read at any scroll position.
    status_ = sheetKit::note("", false);
    status_->setObjectName("letteringStatus");
    outer->addWidget(status_);
    failure_ = sheetKit::failureLine();
    outer->addWidget(failure_);
    confirm_ = sheetKit::buttonRow(this, outer, QString::fromStdString(m->confirmTitle()), "applyLettering",
                                   [m] { return m->apply(); });

    // Connected after all widgets exist, because refresh() uses them without checking. The direct
    // call fills the form for the first time, and the size is fitted last, when hidden rows and
    // real texts are settled.
    connect(model_, &LetteringPropertiesModel::changed, this, &LetteringPropertiesSheet::refresh);
    refresh();
    sheetKit::fit(this);
}

// Creates the model and the sheet as a pair. The lettering is moved into the model, while the
// editor is handed over by address and not copied.
LetteringPropertiesSheet* LetteringPropertiesSheet::make(DesignEditorModel& editor,
                                                         std::optional<LetteringObject> lettering, QWidget* parent)
{
    return new LetteringPropertiesSheet(new LetteringPropertiesModel(&editor, std::move(lettering)), parent);
}

void LetteringPropertiesSheet::importFont()
{
    // Cancelling the file dialog gives an empty path, in which case the draft stays as it is. No
    // result is read from the import here; what the form shows afterwards comes from the model by
    // way of refresh().
    const QString path = QFileDialog::getOpenFileName(this, "Import Embroidery Font", QString(),
                                                      "Embroidery fonts (*.qmfont);;JSON (*.json)");
    if (!path.isEmpty())
        model_->importFont(path);
}

// Copies the model's state into the widgets and makes no change to the draft. It runs for every
// changed signal, possibly at each keystroke, so the costly parts sit in the keyed methods it
// calls, which return early when nothing they show has changed.
void LetteringPropertiesSheet::refresh()
{
    auto* m = model_;
    const auto& draft = m->draft();
    fontLabel_->setText(QString::fromStdString(draft.embeddedFont ? draft.embeddedFont->name : draft.fontID));
    // setPlainText() resets the cursor and the undo history, so it is used only if the text really
    // differs, for instance after the character sheet has added to it. The blocker keeps the
    // replacement from going back into setText() as if it had been typed.
    if (text_->toPlainText().toStdString() != draft.text) {
        const QSignalBlocker quiet(text_);
        text_->setPlainText(QString::fromStdString(draft.text));
    }
    offerWhenAvailable(browse_, bool(letteringFontSheets().characters), draft.embeddedFont.has_value());
    const auto colors = m->designColors();
    threadRow_->setVisible(!colors.empty());
    {
        // Clearing and adding change the current row along the way, so the selection is set last.
        // The blocker holds back the signals of these intermediate states.
        const QSignalBlocker quiet(thread_);
        thread_->clear();
        for (std::size_t i = 0; i < colors.size(); ++i)
            thread_->addItem(LetteringPropertiesModel::threadTitle(colors[i], i));
        thread_->setCurrentIndex(static_cast<int>(draft.base.colorIndex));
    }
    refreshChoices();
    restoreSize_->setVisible(m->sizeRestoreShown());
    restoreLetters_->setVisible(m->letterRestoreShown());
    satinWidthRows_->setVisible(draft.parameters.satinWidthCompensationPercent.has_value());
    coverRow_->setVisible(draft.parameters.coverRowSpacingMM.has_value());
    {
        // Both blockers last until the end of this block, so neither selection is reported as a
        // user's choice.
        const QSignalBlocker quietAlignment(alignment_);
        alignment_->setCurrentIndex(int(draft.parameters.alignment.value_or(TextAlignment::left)));
        const QSignalBlocker quietBaseline(baseline_);
        baseline_->setCurrentIndex(m->baselineKind());
    }
    radiusRow_->setVisible(m->baselineKind() != 0);
    clockwise_->setVisible(m->baselineKind() == 2);
    transformRow_->setVisible(draft.transform.has_value());
    rights_->setVisible(draft.embeddedFont.has_value());
    if (draft.embeddedFont)
        findChild<QLabel*>("fontLicense")->setText(QString::fromStdString(draft.embeddedFont->license));
    refreshSmallText();
    refreshPreview();
    refreshChecks();
    if (convert_)
        convert_->setEnabled(m->canConvert());

    const auto status = m->status();
    status_->setText(status ? QString::fromStdString(status->text) : QString());
    status_->setVisible(status.has_value());
    // The palette below gets the orange in any case; it is the role chosen here that decides
    // whether it is seen. A warning draws with WindowText and turns orange, while other messages
    // use PlaceholderText and keep the muted colour.
    status_->setForegroundRole(status && status->warning ? QPalette::WindowText : QPalette::PlaceholderText);
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, orange);
    status_->setPalette(palette);
    sheetKit::showFailure(failure_, m->error() ? std::optional(QString::fromStdString(*m->error())) : std::nullopt);
    confirm_->setEnabled(m->canApply());
    // Runs after the visibility and enabled states are set, to bring the rows built from reader
    // and writer lambdas up to date; they are not assigned one by one above.
    sheetKit::refreshFields(this);
}

// Updates the controls of the per-letter section. The character list depends on the draft's text,
// so it is rebuilt first and the model's selected character is looked up in it afterwards.
void LetteringPropertiesSheet::refreshChoices()
{
    auto* m = model_;
    const auto occurrences = LetteringPropertiesModel::occurrences(m->draft().text);
    {
        const QSignalBlocker quiet(character_);
        character_->clear();
        // Positions count from 0 and are shown from 1, so an "A" at position 0 reads "1: A". The
        // position itself is stored as qlonglong, the type also used for the lookup below.
        for (const auto& o : occurrences)
            character_->addItem(QString("%1: %2").arg(o.position + 1).arg(QString::fromStdString(o.character)),
                                QVariant::fromValue<qlonglong>(o.position));
        // findData() gives −1 when the selected position is not in the list, and setting index −1
        // leaves the combo box without a selection.
        character_->setCurrentIndex(character_->findData(QVariant::fromValue<qlonglong>(m->characterIndex())));
    }
    const bool occurrence = m->characterIndexIsOccurrence();
    {
        const QSignalBlocker quiet(stitchChoice_);
        const auto style = m->chosenStyle();
        // Row 0 is the font's own stitches, hence the shift by one: a style with the value 0
        // selects row 1, and no style selects row 0.
        stitchChoice_->setCurrentIndex(style ? int(*style) + 1 : 0);
    }
    stitchChoice_->setEnabled(occurrence);
    // A width needs something to belong to, so the field is enabled only if the selected position
    // is a listed occurrence and already has a choice.
    widthRow_->setEnabled(occurrence && m->hasChoice());
    noOccurrence_->setVisible(occurrences.empty());
    clearChoices_->setEnabled(m->draft().parameters.letterOverrides.has_value());
}

// Builds one suggestion box: title, fitted stitch image, size and stitch figures, and a button
// that runs the action. The frame is returned without a parent, and the caller must add it to a
// layout, which gives it its owner. Such boxes are thrown away and made anew when their area is
// rebuilt, so nothing should hold on to them.
QWidget* LetteringPropertiesSheet::card(const QString& title, const LetteringDraftReview::StrategyPreview& preview,
                                        const QString& buttonTitle, std::function<void()> action)
{
    auto* frame = new QFrame;
    frame->setObjectName("suggestionCard");
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::AlternateBase);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    auto* heading = sheetKit::heading(title);
    heading->setFont(sheetKit::note("")->font());
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    auto* image = new FittedImage(preview.image, 80);
    image->setAccessibleName(QString("%1, %2 stitches").arg(title).arg(preview.stitchCount));
    column->addWidget(image);
    auto* stats = sheetKit::note(
        LetteringPropertiesModel::cardStats(preview.stitchCount, preview.widthMM, preview.heightMM, QLocale()));
    stats->setForegroundRole(QPalette::WindowText);
    column->addWidget(stats);
    auto* button = new QPushButton(buttonTitle);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, std::move(action));
    column->addWidget(rowOf({button}, false));
    return frame;
}

// Fills two areas from one review: the suggested choices above the cap height field and the
// small-text options below it. The suggestion does not depend on the warning, whereas the second
// area stays empty without one.
void LetteringPropertiesSheet::refreshSmallText()
{
    auto* m = model_;
    const bool current = m->reviewIsCurrent();
    // The output is used only while the review matches the draft, so no suggestion is offered for
    // an earlier text or size. A current review must contain an output, since it is dereferenced
    // here without a further test.
    const auto* output = current ? &*m->review().output() : nullptr;
    const auto warning = m->smallTextWarning();
    // A key of what the two blocks show, so that they are rebuilt only when it changes.
    const QString key = QString("%1|%2|%3").arg(current).arg(QString::fromStdString(warning.value_or(""))).arg(
        current ? QString::fromStdString(m->review().request()->id.string()) : QString());
    // The request ID enters the key only for a current review. While the user keeps editing and
    // the warning stays the same, the key remains "0|warning|" and the waiting note is not
    // rebuilt. When a matching review arrives, the key changes and the cards appear.
    if (key == shownSmallText_)
        return;
    shownSmallText_ = key;
    clear(recommended_);
    clear(smallText_);
    if (output && output->recommendedPreview) {
        recommended_->addWidget(card("Suggested Small-Text Choices", *output->recommendedPreview,
                                     "Preview Suggested Choices", [m] { m->previewSuggestedChoices(); }));
        if (output->recommendation)
            recommended_->addWidget(sheetKit::note(QString::fromStdString(*output->recommendation)));
    }
    if (!warning)
        return;
    auto* warningLine = tintedNote(QString::fromStdString(*warning), orange);
    warningLine->setObjectName("smallTextWarning");
    smallText_->addWidget(warningLine);
    // The warning is already known while the review is still pending, so it is shown at once with
    // a waiting note in place of the cards.
    if (!output) {
        smallText_->addWidget(sheetKit::note("Checking small-text options with the current preview…"));
        return;
    }
    if (output->startingSizePreview)
        smallText_->addWidget(sheetKit::note("Suggested first: increase size to keep your lettering style."));
    // Both cards get stretch 1 and share the width equally; if only one preview exists, it takes
    // the whole row. This nested layout is a case for the recursion in clear().
    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    if (output->startingSizePreview)
        cards->addWidget(card("Keep Style, Increase Size", *output->startingSizePreview,
                              LetteringPropertiesModel::sizeButtonTitle(
                                  output->startingSizePreview->object.parameters.heightMM, QLocale()),
                              [m] { m->previewStartingSize(); }),
                         1, Qt::AlignTop);
    if (output->runOutlinePreview)
        cards->addWidget(card("Run Outlines, Same Size", *output->runOutlinePreview, "Preview Run Outlines",
                              [m] { m->previewRunOutlines(); }),
                         1, Qt::AlignTop);
    smallText_->addLayout(cards);
    smallText_->addWidget(sheetKit::note(comparedNote));
    if (output->startingSizeFailure)
        smallText_->addWidget(
            tintedNote("Starting size unavailable: " + QString::fromStdString(*output->startingSizeFailure), orange));
    // Three outcomes are told apart here: a failure is reported with its reason, a preview has
    // already been shown as a card above, and when there is neither, the draft has nothing to turn
    // into run outlines.
    if (output->runOutlineFailure)
        smallText_->addWidget(
            tintedNote("Run outlines unavailable: " + QString::fromStdString(*output->runOutlineFailure), orange));
    else if (!output->runOutlinePreview)
        smallText_->addWidget(sheetKit::note("This draft already uses run stitches."));
}

// Shows one of four things: a busy bar, an error line, the source outlines or the stitch image
// with its figures. The controls for switching views are part of the rebuilt area, so their state
// is read from the model each time.
void LetteringPropertiesSheet::refreshPreview()
{
    auto* m = model_;
    const auto state = m->previewState();
    const auto& request = m->review().request();
    const QString key = QString("%1|%2|%3|%4")
                            .arg(int(state))
                            .arg(request ? QString::fromStdString(request->id.string()) : QString())
                            .arg(m->showSourceOutlines())
                            .arg(m->showTravel());
    // The two view switches belong to the key next to state and request ID, because they change
    // the picture without a new request. Without them, ticking "Show travel" would compare equal
    // and leave the old image standing.
    if (key == shownPreview_)
        return;
    shownPreview_ = key;
    clear(preview_);
    if (state == LetteringPropertiesModel::PreviewState::preparing) {
        auto* box = new QWidget;
        box->setFixedHeight(150);
        auto* column = new QVBoxLayout(box);
        auto* bar = new QProgressBar;
        // A range from 0 to 0 puts QProgressBar into its busy mode, which suits work that reports
        // no percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        column->addStretch(1);
        column->addWidget(bar);
        column->addWidget(new QLabel("Preparing lettering preview…"), 0, Qt::AlignHCenter);
        column->addStretch(1);
        preview_->addWidget(box);
        return;
    }
    if (state == LetteringPropertiesModel::PreviewState::failure) {
        // The failure state must come with a failure text, as it is dereferenced directly. In the
        // same way, the code after this block expects an output in any state other than preparing
        // or failure.
        auto* line = tintedNote(QString::fromStdString(*m->review().failure()), orange);
        line->setObjectName("letteringPreviewFailure");
        preview_->addWidget(line);
        return;
    }
    const auto& output = *m->review().output();
    auto* picker = new QComboBox;
    picker->setObjectName("letteringPreviewKind");
    picker->setAccessibleName("Preview");
    picker->addItems({"Generated Stitches", "Source Outlines"});
    picker->setCurrentIndex(m->showSourceOutlines() ? 1 : 0);
    connect(picker, &QComboBox::activated, this, [m](int index) { m->setShowSourceOutlines(index == 1); });
    preview_->addWidget(rowOf({new QLabel("Preview"), picker}));
    // This view ends here, so the travel switch and the stitch figures appear only with the
    // generated stitches.
    if (m->showSourceOutlines()) {
        preview_->addWidget(new LetteringSourcePreview(180, output.paths));
        preview_->addWidget(sheetKit::note(QString("Source geometry · %1 components").arg(output.componentCount)));
        return;
    }
    // Both images come with the output, so switching travel on or off just picks the other one and
    // needs no new generation.
    auto* image = new FittedImage(m->showTravel() ? output.travelImage : output.stitchImage, 180);
    image->setObjectName("letteringPreviewImage");
    image->setAccessibleName(LetteringPropertiesModel::previewAccessibleName(output.stitchCount, output.jumpCount));
    preview_->addWidget(image);
    auto* stats = sheetKit::note(LetteringPropertiesModel::previewStats(output.stitchCount, output.jumpCount, QLocale()));
    stats->setForegroundRole(QPalette::WindowText);
    auto* travel = new QCheckBox("Show travel");
    travel->setObjectName("showTravel");
    // Set before the signal is connected, so restoring the tick does not call setShowTravel() and
    // start another round of refreshing.
    travel->setChecked(m->showTravel());
    travel->setToolTip("Dashed lines show needle travel between stitch components; they are not sewn stitches.");
    connect(travel, &QCheckBox::toggled, this, [m](bool on) { m->setShowTravel(on); });
    auto* statsRow = new QHBoxLayout;
    statsRow->addWidget(stats, 1);
    statsRow->addWidget(travel);
    preview_->addLayout(statsRow);
}

// Rebuilds the list of checks. The heading and the closing note appear in every state; what stands
// between them depends on whether the review is waiting, failed or has results.
void LetteringPropertiesSheet::refreshChecks()
{
    auto* m = model_;
    const auto& request = m->review().request();
    // Uses reviewedIsCurrent(), a different test from the reviewIsCurrent() that decides about the
    // suggestions. The two areas can therefore leave their waiting state at different times.
    const bool waiting = !m->reviewedIsCurrent();
    const QString key =
        QString("%1|%2").arg(waiting).arg(request ? QString::fromStdString(request->id.string()) : QString());
    if (key == shownChecks_)
        return;
    shownChecks_ = key;
    clear(checks_);
    auto* header = new QHBoxLayout;
    header->addWidget(sheetKit::heading("Live lettering checks"));
    header->addWidget(sheetKit::helpButton(HelpTopic::checks, false, true));
    header->addStretch(1);
    checks_->addLayout(header);
    // The order of these branches matters. Results for an outdated draft are held back first, then
    // comes a failure of the review as a whole, then one of the checks alone, and finally the
    // findings. The output declared in the third condition is still in scope in the fourth. If
    // none applies, only the heading and the note remain.
    if (waiting) {
        auto* bar = new QProgressBar;
        bar->setRange(0, 0);
        bar->setMaximumHeight(8);
        bar->setTextVisible(false);
        checks_->addWidget(bar);
        checks_->addWidget(sheetKit::note("Checking glyph spacing, widths and travel…"));
    } else if (m->review().failure()) {
        checks_->addWidget(tintedNote("Checks unavailable: " + QString::fromStdString(*m->review().failure()), orange));
    } else if (const auto& output = m->review().output(); output && output->checkFailure) {
        checks_->addWidget(tintedNote("Checks unavailable: " + QString::fromStdString(*output->checkFailure), orange));
    } else if (output && output->quality) {
        auto* summary = sheetKit::note(LetteringPropertiesModel::checksSummary(*output->quality), false);
        summary->setObjectName("checksSummary");
        summary->setForegroundRole(QPalette::WindowText);
        checks_->addWidget(summary);
        const auto& issues = output->quality->issues;
        // Caps the number of labels for a long text with many findings. If the limit is 20, a
        // draft with 25 issues gives 20 lines and the extra note, while one with exactly 20 gives
        // no note. The number in that note is written out, so changing shownIssueLimit calls for
        // changing the wording as well.
        for (std::size_t i = 0; i < issues.size() && i < LetteringPropertiesModel::shownIssueLimit; ++i)
            checks_->addWidget(tintedNote("⚠ " + QString::fromStdString(issues[i].message), orange));
        if (issues.size() > LetteringPropertiesModel::shownIssueLimit)
            checks_->addWidget(sheetKit::note(
                "Showing the first 20 warnings. Review smaller text sections for the remaining details."));
    }
    checks_->addWidget(sheetKit::note(checksNote));
}

} // namespace qm

#include "moc_LetteringPropertiesSheet.cpp"
