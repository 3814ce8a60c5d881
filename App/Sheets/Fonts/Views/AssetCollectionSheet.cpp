/*
 * Shows the built-in assets as a scrolling grid of cards, plus a second dialog with their licence
 * notices. User input goes to the model, whose changed signal leads to refresh; that rebuilds the
 * grid only when the list of cards differs. The grid first gets empty frames, and fillVisibleCards
 * gives content to those near the scroll position after a rebuild, a scroll or a resize. Each
 * filled card starts a background read of its preview, which is delivered back on the main thread.
 * shown_ and the grid's items share one order, so an index into one is an index into the other.
 */
#include "App/Sheets/Fonts/Views/AssetCollectionSheet.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "App/Kit/Executor.h"
#include "App/Kit/Views/LiteralText.h"
#include "App/Kit/Views/PanelFonts.h"
#include "App/Sheets/Kit/Views/SheetKit.h"

namespace qm {

namespace {

constexpr int minimumCardWidth = 220;
constexpr int cardSpacing = 14;

// The white preview box of a card: the preview image fitted, or "Preview unavailable" until
// it has one.
class PreviewBox final : public QWidget {
public:
    PreviewBox()
    {
        setObjectName("cardPreview");
        setFixedHeight(150);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setImage(QImage image)
    {
        // A null image, as from a file that could not be read, is accepted and leaves the "Preview
        // unavailable" text in place.
        image_ = std::move(image);
        // Read by the checks that every card shows a preview.
        setProperty("hasPreview", !image_.isNull());
        update();
    }
    bool hasImage() const { return !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(box, Qt::white);
        if (image_.isNull()) {
            painter.setPen(QColor(120, 120, 120));
            painter.drawText(rect(), Qt::AlignCenter, "Preview unavailable");
            return;
        }
        // The image is scaled up or down to leave at least 4 pixels on each side, then centred. In
        // a 300 x 150 box the room is 292 x 142, so a 400 x 400 image is drawn at 142 x 142 from x
        // = 79, y = 4.
        const QSize fitted = image_.size().scaled(size() - QSize(8, 8), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, image_);
    }

private:
    QImage image_;
};

// A card's rounded background in a faint fill.
class CardFrame final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::PlaceholderText);
        // This replaces the palette colour's own alpha; the product is 0.1225, about 12 percent
        // opaque.
        fill.setAlphaF(0.35f * 0.35f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, fill);
    }
};

// Reads the card's preview file off the main thread; the box shows it when it is still there.
void loadPreview(PreviewBox* box, const std::string& id, Executor& executor)
{
    const QString file = QString::fromStdString(BundledAssetCatalog::resource("previews/" + id + ".png").string());
    // A rebuild of the grid may delete the box while its file is being read. The guarded pointer
    // then turns null, where a plain pointer would dangle.
    QPointer<PreviewBox> target(box);
    executor.run([target, file] {
        QImage image = QImageReader(file).read();
        // Widgets may only be touched on the main thread, so the image goes there through a queued
        // call on the application object. The test of the pointer runs there too, so the box
        // cannot be deleted between the test and its use.
        QMetaObject::invokeMethod(
            qApp, [target, image = std::move(image)]() mutable {
                if (target)
                    target->setImage(std::move(image));
            },
            Qt::QueuedConnection);
    });
}

// The height a row of cards takes before its cards are made: their least height.
constexpr int cardHeight = 305;

QLabel* redLine()
{
    auto* line = sheetKit::failureLine();
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return line;
}

} // namespace

// Keeps a reference to the model, which therefore has to outlive this dialog. The collection sheet
// passes its own model and makes itself the parent.
AssetNoticesSheet::AssetNoticesSheet(AssetCollectionModel& model, QWidget* parent) : QDialog(parent), model_(model)
{
    setObjectName("assetNoticesSheet");
    setWindowTitle(AssetCollectionModel::noticesTitle);
    setAccessibleName(AssetCollectionModel::noticesTitle);
    setWindowModality(Qt::WindowModal);
    setFixedSize(700, 560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(12);
    auto* title = new QLabel(AssetCollectionModel::noticesTitle);
    title->setFont(scaledFont(title->font(), 1.4, true));
    column->addWidget(title);
    auto* text = new QPlainTextEdit(QString::fromStdString(model_.notices().value_or("")));
    text->setObjectName("noticesText");
    text->setReadOnly(true);
    text->setTabChangesFocus(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(text->font().pointSizeF() * 0.85);
    text->setFont(mono);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton("Save Notices…");
    save->setObjectName("saveNotices");
    // Leaves Done as the dialog's only auto-default button, so that Return does not start a save.
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, [this] { model_.saveNotices(); });
    buttons->addWidget(save);
    buttons->addStretch(1);
    auto* done = new QPushButton("Done");
    done->setObjectName("doneNotices");
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(done);
    column->addLayout(buttons);
    // However it closes, the notices are cleared and the collection sheet shows again.
    connect(this, &QDialog::finished, this, [this] { model_.closeNotices(); });
}

// The model is made a child of the sheet, so it lives as long as the sheet does. The controls are
// connected to it as they are built; its changed signal is connected last, once every widget that
// refresh touches exists.
AssetCollectionSheet::AssetCollectionSheet(AssetCollectionModel::OpenAsNewDesign open, std::shared_ptr<DialogService> dialogs,
                                           QWidget* parent)
    : QDialog(parent), model_(new AssetCollectionModel(std::move(open), std::move(dialogs), this))
{
    setObjectName("assetCollectionSheet");
    setWindowTitle(AssetCollectionModel::title);
    setAccessibleName(AssetCollectionModel::title);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(790, 610);
    setMaximumWidth(1100);
    resize(840, 710);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = new QLabel(AssetCollectionModel::title);
    title->setObjectName("sheetTitle");
    title->setFont(scaledFont(title->font(), 1.4, true));
    titles->addWidget(title);
    auto* subtitle = new QLabel(AssetCollectionModel::subtitle);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    auto* done = new QPushButton("Done");
    done->setObjectName("doneCollection");
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(done);
    column->addLayout(header);

    auto* controls = new QHBoxLayout;
    auto* segments = new QWidget;
    segments->setAccessibleName("Asset type");
    segments->setMaximumWidth(310);
    auto* segmentLayout = new QHBoxLayout(segments);
    segmentLayout->setContentsMargins(0, 0, 0, 0);
    segmentLayout->setSpacing(0);
    mode_ = new QButtonGroup(this);
    mode_->setExclusive(true);
    int index = 0;
    for (const char* label : {"Designs & Templates", "Fonts"}) {
        // A button takes "&" in its text as the mark of a shortcut key, hence literalText for
        // labels that contain one.
        auto* button = new QPushButton(literalText(label));
        button->setObjectName(index == 0 ? "designsMode" : "fontsMode");
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setChecked(index == 0);
        // The index becomes the button's id: 0 for designs and templates, 1 for fonts. The
        // idClicked handler below compares against 1, so the order of the labels matters.
        mode_->addButton(button, index++);
        segmentLayout->addWidget(button);
    }
    connect(mode_, &QButtonGroup::idClicked, this, [this](int id) { model_->setShowsFonts(id == 1); });
    controls->addWidget(segments);
    search_ = new QLineEdit;
    search_->setObjectName("collectionSearch");
    search_->setPlaceholderText("Search collection");
    search_->setAccessibleName("Search collection");
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_->setSearch(text.toStdString()); });
    controls->addWidget(search_, 1);
    column->addLayout(controls);

    auto* countRow = new QHBoxLayout;
    count_ = captionLabel("");
    count_->setObjectName("collectionCount");
    countRow->addWidget(count_);
    countRow->addStretch(1);
    auto* licenses = new QPushButton(literalText("Licenses & Credits"));
    licenses->setObjectName("licensesAndCredits");
    licenses->setAutoDefault(false);
    connect(licenses, &QPushButton::clicked, this, [this] {
        // When the notices cannot be loaded, no dialog opens.
        if (!model_->loadNotices())
            return;
        notices_ = new AssetNoticesSheet(*model_, this);
        notices_->setAttribute(Qt::WA_DeleteOnClose);
        // The notices dialog deletes itself on closing; without this reset noticesSheet() would
        // return a dangling pointer.
        connect(notices_, &QObject::destroyed, this, [this] { notices_ = nullptr; });
        notices_->show();
    });
    countRow->addWidget(licenses);
    column->addLayout(countRow);

    failure_ = redLine();
    failure_->setObjectName("collectionFailure");
    column->addWidget(failure_);
    fontFailure_ = sheetKit::colouredLabel(new QLabel, sheetKit::warningColour);
    fontFailure_->setWordWrap(true);
    column->addWidget(fontFailure_);

    scroll_ = new QScrollArea;
    scroll_->setObjectName("assetGrid");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // A bar that came and went with the length of the list would change the viewport's width, and
    // with it the number of columns.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(2, 2, 2, 2);
    grid_ = new QWidget;
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setHorizontalSpacing(cardSpacing);
    gridLayout_->setVerticalSpacing(cardSpacing);
    contentLayout->addWidget(grid_);
    empty_ = new QLabel(AssetCollectionModel::emptyList);
    empty_->setObjectName("collectionEmpty");
    empty_->setForegroundRole(QPalette::PlaceholderText);
    empty_->setContentsMargins(30, 30, 30, 30);
    contentLayout->addWidget(empty_);
    // Takes up the spare height, so that a few cards stay at the top instead of being spread down
    // the view.
    contentLayout->addStretch(1);
    scroll_->setWidget(content);
    // The number of columns follows the width the grid gets.
    scroll_->viewport()->installEventFilter(this);
    column->addWidget(scroll_, 1);
    column->addWidget(captionLabel(AssetCollectionModel::footer));

    // Cards are made as they scroll into view.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fillVisibleCards(); });

    connect(model_, &AssetCollectionModel::changed, this, &AssetCollectionSheet::refresh);
    // Sets the first state, since no change has been signalled yet. The columns are counted from
    // the width the viewport has before the sheet is laid out; eventFilter counts them again when
    // the real size arrives.
    refresh();
}

// The caller must not delete the returned sheet or keep a plain pointer to it past its closing,
// because it deletes itself then.
AssetCollectionSheet* AssetCollectionSheet::open(AssetCollectionModel::OpenAsNewDesign open,
                                                 std::shared_ptr<DialogService> dialogs, QWidget* parent)
{
    auto* sheet = new AssetCollectionSheet(std::move(open), std::move(dialogs), parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    return sheet;
}

// The frame is made without a layout on purpose: fillVisibleCards takes a missing layout to mean
// that the card has not been filled.
QWidget* AssetCollectionSheet::cardView(const AssetCollectionModel::Card& card)
{
    // An empty frame holds the card's place until it scrolls into view.
    auto* frame = new CardFrame;
    frame->setObjectName(QString::fromStdString("card-" + card.id));
    frame->setMinimumHeight(cardHeight);
    frame->setMinimumWidth(minimumCardWidth);
    return frame;
}

// Must run only once per frame, because a widget can't be given a second layout. Setting the
// layout is also what marks the frame as filled.
void AssetCollectionSheet::fillCard(QWidget* frame, const AssetCollectionModel::Card& card)
{
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto* preview = new PreviewBox;
    loadPreview(preview, card.id, *previews_);
    preview->setAccessibleName("Stitch preview of " + QString::fromStdString(card.name));
    layout->addWidget(preview);
    auto* name = new QLabel(QString::fromStdString(card.name));
    name->setFont(scaledFont(name->font(), 1.0, true));
    name->setWordWrap(true);
    layout->addWidget(name);
    if (!card.category.empty())
        layout->addWidget(captionLabel(QString::fromStdString(card.category)));
    layout->addWidget(captionLabel(QString::fromStdString(card.summary)));
    layout->addStretch(1);
    auto* use = new QPushButton(literalText("Use " + card.name));
    use->setAccessibleName("Use " + QString::fromStdString(card.name));
    use->setObjectName(QString::fromStdString("use-" + card.id));
    use->setAutoDefault(false);
    use->setToolTip("Opens a new unsaved design");
    use->setAccessibleDescription("Opens a new unsaved design");
    // The card is captured by value, because refresh may replace shown_ while the button still
    // exists. The sheet closes only if the model reports success.
    connect(use, &QPushButton::clicked, this, [this, card] {
        if (model_->use(card))
            accept();
    });
    layout->addWidget(use, 0, Qt::AlignLeft);
}

void AssetCollectionSheet::fillVisibleCards()
{
    // No grid has been built yet, and the row number below is a division by columns_.
    if (columns_ <= 0)
        return;
    // Rows from the scroll position down to one screen below it, counted at the cards' least
    // height (a row is never lower), so nothing in view stays empty.
    const int top = scroll_->verticalScrollBar()->value();
    // With the view at the top and 500 pixels high, bottom is 1000. Rows are counted 319 apart, so
    // those at 0, 319, 638 and 957 are filled and the one at 1276 ends the loop. A viewport lower
    // than one card counts as one card high.
    const int bottom = top + 2 * std::max(scroll_->viewport()->height(), cardHeight);
    const int rowPitch = cardHeight + cardSpacing;
    for (int i = 0; i < gridLayout_->count() && i < int(shown_.size()); ++i) {
        const int row = i / columns_;
        auto* frame = gridLayout_->itemAt(i)->widget();
        // A card the grid has laid out and shown has its place; a new one is counted.
        const int rowTop = frame->isVisible() ? frame->y() : row * rowPitch;
        // The items run row by row, so the cards after this one lie no higher and can be left out
        // too.
        if (rowTop > bottom)
            break;
        // Skips rows that ended above the view and cards already filled. Rows passed over by a
        // jump down the list are filled when the user scrolls back, since each scroll checks from
        // the first card again.
        if (rowTop + cardHeight < top || frame->layout())
            continue;
        fillCard(frame, shown_[static_cast<std::size_t>(i)]);
    }
}

// Throws away every frame, including filled ones, and makes empty ones for shown_. Previews are
// read again as the new cards are filled.
void AssetCollectionSheet::rebuildGrid()
{
    while (auto* item = gridLayout_->takeAt(0)) {
        // Taking an item out of a layout deletes neither the item nor its widget, so both are
        // deleted here.
        delete item->widget();
        delete item;
    }
    const int available = scroll_->viewport()->width() - 4;
    // The 4 taken off above are the content's side margins. One spacing is added because n cards
    // have only n - 1 gaps: with 746 available, 760 / 234 gives 3 columns, which need 688. A very
    // narrow view still gets one column. eventFilter repeats this formula, and the two must agree
    // or a resize would rebuild the grid needlessly.
    const int columns = std::max(1, (available + cardSpacing) / (minimumCardWidth + cardSpacing));
    columns_ = columns;
    // Columns no longer in use get stretch 0, or they would keep taking width after the sheet is
    // narrowed. Four is enough: five columns need 1156 pixels, and the sheet is at most 1100 wide.
    for (int c = 0; c < 4; ++c)
        gridLayout_->setColumnStretch(c, c < columns ? 1 : 0);
    int i = 0;
    for (const auto& card : shown_) {
        gridLayout_->addWidget(cardView(card), i / columns, i % columns);
        ++i;
    }
    fillVisibleCards();
}

// Brings every output of the sheet in line with the model. When the cards are the same, as when
// only a failure text changed, the grid, its loaded previews and the scroll position are kept.
void AssetCollectionSheet::refresh()
{
    const auto cards = model_->cards();
    if (cards != shown_) {
        shown_ = cards;
        rebuildGrid();
        // The rebuild filled cards around the old scroll position. If that was not the top, this
        // move emits valueChanged, which fills the first rows.
        scroll_->verticalScrollBar()->setValue(0);
    }
    empty_->setVisible(cards.empty());
    count_->setText(QString::fromStdString(model_->countText()));
    const auto failure = model_->failure();
    sheetKit::showFailure(failure_, failure ? std::optional(QString::fromStdString(*failure)) : std::nullopt);
    const auto fontFailure = model_->fontLoadFailure();
    fontFailure_->setText(QString::fromStdString(fontFailure.value_or("")));
    // Hidden when there is no text, so that the empty label takes no space or spacing in the
    // column.
    fontFailure_->setVisible(fontFailure.has_value());
}

// Follows the viewport's width. A different column count needs a new grid; with the same count the
// cards stay, but a taller view may reveal unfilled ones. The event is passed on, so the scroll
// area still handles its own resize.
bool AssetCollectionSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        const int available = static_cast<QResizeEvent*>(event)->size().width() - 4;
        const int columns = std::max(1, (available + cardSpacing) / (minimumCardWidth + cardSpacing));
        if (columns != columns_)
            rebuildGrid();
        else
            fillVisibleCards();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qm
