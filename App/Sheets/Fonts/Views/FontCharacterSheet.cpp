/*
 * Lets the user search a font's characters, look at the source geometry of one and add it to the
 * text. The widgets hold no state of their own that counts: search, selection and adding go to the
 * model, and its changed signal brings refresh, which rewrites the widgets from it. Since refresh
 * also changes the list's selection, the refreshing_ flag keeps those changes from going back to
 * the model as if the user had made them. listed_ remembers which characters the list shows, so
 * that it is refilled only when they differ.
 */
#include "App/Sheets/Fonts/Views/FontCharacterSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"
#include "App/Kit/Icons.h"
#include "App/Kit/Views/PanelFonts.h"
#include "App/Sheets/Fonts/GlyphSourceGeometry.h"
#include "App/Sheets/Kit/Views/LetteringSourcePreview.h"
#include "Engine/Lettering/EmbroideryFontFile.h"

namespace qm {

namespace {

// An upper-case Unicode name with each word capitalised for the user's locale.
QString wordCapitalised(const std::string& name)
{
    // "LATIN SMALL LETTER E" becomes "Latin Small Letter E". Splitting keeps the empty parts
    // between double spaces, which are skipped here and restored by the join.
    const QLocale locale;
    QStringList words = QString::fromStdString(name).split(' ');
    for (auto& word : words)
        if (!word.isEmpty() && word != "+")
            word = locale.toUpper(word.left(1)) + locale.toLower(word.mid(1));
    return words.join(' ');
}

} // namespace

FontCharacterSheet::FontCharacterSheet(EmbroideryFont font, FontCharacterSheetModel::TextBinding text,
                                       bool appliesImmediately, QWidget* parent)
    : ModelSheet(new FontCharacterSheetModel(std::move(font), std::move(text), appliesImmediately), {}, parent)
{
    // The model is created in the call to the base constructor, before model_ can be set, so it is
    // looked up afterwards among the sheet's direct children. The lines below use it without a
    // test, so it has to be found.
    model_ = findChild<FontCharacterSheetModel*>(QString(), Qt::FindDirectChildrenOnly);
    setObjectName("fontCharacterSheet");
    setAccessibleName(FontCharacterSheetModel::title);
    auto* column = sheetKit::frame(this, FontCharacterSheetModel::title, HelpTopic::lettering, 670, 12);
    auto* fontName = new QLabel(QString::fromStdString(model_->font().name));
    fontName->setObjectName("fontName");
    fontName->setFont(scaledFont(fontName->font(), 1.0, true));
    column->addWidget(fontName);
    auto* description = new QLabel(QString::fromStdString(model_->description()));
    description->setWordWrap(true);
    column->addWidget(description);
    search_ = new QLineEdit;
    search_->setObjectName("characterSearch");
    search_->setPlaceholderText("Try acute, question mark or U+00E9");
    search_->setToolTip("Search characters");
    search_->setAccessibleName("Search supported characters by name or Unicode code");
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_->setQuery(text.toStdString()); });
    column->addWidget(search_);

    auto* row = new QWidget;
    row->setFixedHeight(330);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(18);
    auto* listColumn = new QWidget;
    listColumn->setFixedWidth(280);
    auto* listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    count_ = captionLabel("");
    count_->setObjectName("characterCount");
    listLayout->addWidget(count_);
    listStack_ = new QStackedWidget;
    list_ = new QListWidget;
    list_->setObjectName("supportedCharacters");
    list_->setAccessibleName("Supported embroidery characters");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        // Selection changes made by refresh come from the model and must not be written back to
        // it. Clearing the list for a new search, for example, would otherwise reset the selected
        // character.
        if (refreshing_)
            return;
        const auto items = list_->selectedItems();
        // An empty selection is passed on as no character. The user role holds the character
        // itself, which refresh also uses to find the selected item again.
        model_->setSelected(items.isEmpty() ? std::nullopt
                                            : std::optional(items.front()->data(Qt::UserRole).toString().toStdString()));
    });
    listStack_->addWidget(list_);
    auto* empty = new QWidget;
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(symbolIcon("character.magnify").pixmap(32, 32));
    icon->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(icon);
    auto* emptyTitle = new QLabel("No Matching Characters");
    emptyTitle->setFont(scaledFont(emptyTitle->font(), 1.1, true));
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyTitle);
    auto* emptyText = captionLabel("Try a shorter search. To use characters outside this font, convert an installed font "
                                   "or import an .qmfont file.");
    emptyText->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyText);
    auto* clear = new QPushButton("Clear Search");
    clear->setObjectName("clearCharacterSearch");
    clear->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, [this] {
        model_->clearSearch();
        // Emptying the field emits textChanged if it held text, so the model then also receives an
        // empty query.
        search_->clear();
    });
    emptyLayout->addWidget(clear, 0, Qt::AlignCenter);
    emptyLayout->addStretch(1);
    // The order of the two pages matters: refresh picks 0 for the list and 1 for this message.
    listStack_->addWidget(empty);
    listLayout->addWidget(listStack_, 1);
    rowLayout->addWidget(listColumn);

    auto* detail = new QVBoxLayout;
    detail->setSpacing(12);
    detailName_ = new QLabel;
    detailName_->setObjectName("characterName");
    detailName_->setWordWrap(true);
    detailName_->setFont(scaledFont(detailName_->font(), 1.0, true));
    detail->addWidget(detailName_);
    detailCode_ = captionLabel("");
    detailCode_->setObjectName("characterCode");
    detailCode_->setForegroundRole(QPalette::WindowText);
    detailCode_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detail->addWidget(detailCode_);
    preview_ = new LetteringSourcePreview(160);
    preview_->setBackdrop(true);
    preview_->setObjectName("characterGeometry");
    detail->addWidget(preview_);
    detailNote_ = captionLabel("Actual source rails and outlines. The list uses system text for labels. Sewing quality "
                               "depends on size, thread and fabric.");
    detail->addWidget(detailNote_);
    detail->addStretch(1);
    length_ = captionLabel("");
    length_->setObjectName("textLength");
    length_->setForegroundRole(QPalette::WindowText);
    detail->addWidget(length_);
    refusal_ = sheetKit::colouredLabel(new QLabel, sheetKit::warningColour);
    refusal_->setObjectName("characterRefusal");
    refusal_->setWordWrap(true);
    detail->addWidget(refusal_);
    status_ = new QLabel;
    status_->setObjectName("characterStatus");
    status_->setWordWrap(true);
    status_->setForegroundRole(QPalette::PlaceholderText);
    detail->addWidget(status_);
    rowLayout->addLayout(detail, 1);
    column->addWidget(row);

    auto* buttons = new QHBoxLayout;
    auto* done = new QPushButton("Done");
    done->setObjectName("doneCharacters");
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(done);
    buttons->addStretch(1);
    add_ = new QPushButton("Add to End of Text");
    add_->setObjectName("addCharacter");
    // Return in the search field presses this button while it is enabled. Done and Clear Search
    // give up auto-default, so they don't take the key over.
    add_->setDefault(true);
    connect(add_, &QPushButton::clicked, this, [this] { model_->addSelectedCharacter(); });
    buttons->addWidget(add_);
    column->addLayout(buttons);

    connect(model_, &FontCharacterSheetModel::changed, this, &FontCharacterSheet::refresh);
    // Fills the widgets for the first time; until the model signals a change nothing else would.
    refresh();
}

// The returned sheet deletes itself when closed, so the pointer is good only until then.
FontCharacterSheet* FontCharacterSheet::open(QWidget* parent, EmbroideryFont font,
                                             FontCharacterSheetModel::TextBinding text, bool appliesImmediately)
{
    auto* sheet = new FontCharacterSheet(std::move(font), std::move(text), appliesImmediately, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    return sheet;
}

// Runs after every change of the model, in a fixed order: the list is filled first, then the
// selection is restored in it, then the detail side is updated. The flag set here has to be
// cleared on every way out, or later clicks in the list would be ignored.
void FontCharacterSheet::refresh()
{
    refreshing_ = true;
    const auto matches = model_->matches();
    std::vector<std::string> characters;
    for (const auto& entry : matches)
        characters.push_back(entry.character);
    // A change of selection or status leaves the items alone, which keeps the scroll position and
    // avoids making a widget per character again.
    if (characters != listed_) {
        listed_ = characters;
        list_->clear();
        for (const auto& entry : matches) {
            const auto character = QString::fromStdString(entry.character);
            auto* item = new QListWidgetItem(list_);
            item->setData(Qt::UserRole, character);
            // The item has no text of its own, because a cell widget draws it; screen readers get
            // the character, its name and its code from here.
            item->setData(Qt::AccessibleTextRole, character + ", " + QString::fromStdString(entry.name) + ", " +
                                                      QString::fromStdString(entry.unicode));
            auto* cell = new QWidget;
            auto* cellLayout = new QHBoxLayout(cell);
            cellLayout->setContentsMargins(4, 2, 4, 2);
            auto* glyph = new QLabel(character);
            glyph->setFixedWidth(32);
            glyph->setAlignment(Qt::AlignCenter);
            glyph->setFont(scaledFont(glyph->font(), 1.5));
            cellLayout->addWidget(glyph);
            auto* name = captionLabel(wordCapitalised(entry.name));
            name->setForegroundRole(QPalette::WindowText);
            // Limits a long name to about two lines: with a line spacing of 15 the label is at
            // most 32 pixels high.
            name->setMaximumHeight(QFontMetrics(name->font()).lineSpacing() * 2 + 2);
            cellLayout->addWidget(name, 1);
            // The list takes a row's height from the item, not from the widget placed on it, so
            // the cell's height is copied here, with 36 as the least.
            item->setSizeHint(QSize(240, std::max(36, cell->sizeHint().height())));
            // The list now owns the cell and deletes it with the item.
            list_->setItemWidget(item, cell);
        }
    }
    listStack_->setCurrentIndex(matches.empty() ? 1 : 0);
    count_->setText(QString::fromStdString(model_->countText()));
    const auto& selected = model_->selected();
    QListWidgetItem* current = nullptr;
    // Without a selected character the loop does not run, and current stays null.
    for (int i = 0; selected && i < list_->count(); ++i)
        if (list_->item(i)->data(Qt::UserRole).toString().toStdString() == *selected)
            current = list_->item(i);
    if (current) {
        // After a refill nothing is selected, so the model's character is selected again and
        // scrolled to. An item the user has just clicked is already selected, and the list does
        // not move under the pointer.
        if (!current->isSelected()) {
            list_->setCurrentItem(current);
            list_->scrollToItem(current);
        }
    } else {
        // Either nothing is selected in the model or the search has filtered the character out of
        // the list.
        list_->clearSelection();
    }
    const auto entry = model_->selectedEntry();
    // The glyph is null when there is no selected entry or the font lacks its character; the four
    // detail widgets are then hidden together and keep their old contents.
    const auto* glyph = entry ? findGlyph(model_->font(), entry->character) : nullptr;
    for (QWidget* part : {static_cast<QWidget*>(detailName_), static_cast<QWidget*>(detailCode_),
                          static_cast<QWidget*>(preview_), static_cast<QWidget*>(detailNote_)})
        part->setVisible(glyph != nullptr);
    if (glyph) {
        detailName_->setText(wordCapitalised(entry->name));
        detailCode_->setText(QString::fromStdString(entry->unicode));
        preview_->setPaths(sourcePolylines(*glyph));
        preview_->setAccessibleName("Embroidery source geometry for " + QString::fromStdString(entry->character));
    }
    length_->setText(QString::fromStdString(model_->lengthText()));
    const auto refusal = model_->refusal();
    refusal_->setText(QString::fromStdString(refusal.value_or("")));
    refusal_->setVisible(refusal.has_value());
    status_->setText(QString::fromStdString(model_->status().value_or("")));
    status_->setVisible(model_->status().has_value());
    add_->setEnabled(model_->canAdd());
    refreshing_ = false;
    // Comes last, because the texts and the visibility set above can change the height the sheet
    // needs.
    sheetKit::fit(this);
}

} // namespace qm
