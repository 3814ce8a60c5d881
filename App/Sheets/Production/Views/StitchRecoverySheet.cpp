/*
 * Lets the user compare an imported block with the editable object recovered from it, then accept
 * the recovery or go back to the original. The constructor builds every widget once; after that,
 * user input goes only to the model, and the model's changed signal runs refresh, which writes the
 * whole sheet anew from the model. With a recovery at hand the review part and the action button
 * show, otherwise just a message does. Within the review, a whole block has a reason and a fit
 * line, while a split one has a list of pieces.
 */
#include "App/Sheets/Production/Views/StitchRecoverySheet.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"
#include "App/Kit/Icons.h"
#include "App/Kit/Views/PanelFonts.h"
#include "App/Sheets/Production/Views/ThreadSheets.h"

namespace qm {

namespace {

// The piece list grows with its rows up to about six of them, then scrolls.
constexpr int maximumPieceListHeight = 150;

// Adds a title and an image label to the column, returning the image and handing the title back
// through the reference. The fixed height is what showImage later reads as the room for the
// picture.
QLabel* recoveryPreviewPanel(QVBoxLayout* into, QLabel*& title)
{
    title = new QLabel;
    title->setAlignment(Qt::AlignCenter);
    title->setFont(scaledFont(title->font(), 1.0, true));
    into->addWidget(title);
    auto* image = new QLabel;
    image->setAlignment(Qt::AlignCenter);
    image->setWordWrap(true);
    image->setFixedHeight(270);
    // A label showing a pixmap otherwise asks for at least the pixmap's width, which would keep
    // the two panels from sharing the row equally.
    image->setMinimumWidth(1);
    into->addWidget(image);
    return image;
}

} // namespace

StitchRecoverySheet::StitchRecoverySheet(StitchRecoveryModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("StitchRecoverySheet");
    // The width of 760 and the spacing of 16 between the previews below are part of the sum behind
    // the fixed 348 in showImage, so a change to either has to be carried over there.
    auto* column =
        sheetKit::frame(this, StitchRecoveryModel::title, HelpTopic::recovery, 760, 16);
    auto* m = model_;

    picker_ = new QComboBox;
    picker_->setObjectName("importedBlock");
    picker_->setAccessibleName("Imported block");
    pickerRow_ = new QWidget;
    auto* pickerRow = new QHBoxLayout(pickerRow_);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->addWidget(new QLabel("Imported block"));
    pickerRow->addWidget(picker_, 1);
    column->addWidget(pickerRow_);
    // A row of the picker stands for the source at the same position in the model, as refresh adds
    // them in that order. While refresh refills the picker, updating_ keeps the signals from
    // changing the selection in the model; an index of -1 means that no row is current.
    connect(picker_, &QComboBox::currentIndexChanged, this, [this](int at) {
        if (updating_ || at < 0 || at >= static_cast<int>(model_->sources().size()))
            return;
        model_->setSelectedID(model_->sources()[static_cast<std::size_t>(at)].base.id);
    });

    message_ = new QLabel;
    message_->setObjectName("recoveryMessage");
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setMinimumHeight(120);
    column->addWidget(message_);

    review_ = new QWidget;
    auto* review = threadSheets::partColumn(review_, 16);
    auto* summary = new QVBoxLayout;
    summary->setSpacing(6);
    headline_ = new QLabel;
    headline_->setObjectName("recoveryHeadline");
    headline_->setFont(scaledFont(headline_->font(), 1.0, true));
    summary->addWidget(headline_);
    reason_ = new QLabel;
    reason_->setWordWrap(true);
    summary->addWidget(reason_);
    fit_ = sheetKit::note("", false);
    fit_->setObjectName("fitLine");
    summary->addWidget(fit_);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("recoveryPieces");
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* pieceList = new QWidget;
    pieceRows_ = new QVBoxLayout(pieceList);
    pieceRows_->setContentsMargins(6, 4, 6, 4);
    pieceRows_->setSpacing(4);
    scroll->setWidget(pieceList);
    // Kept as a plain QWidget pointer; refresh casts it back to QScrollArea, so it must go on
    // pointing to one.
    pieces_ = scroll;
    summary->addWidget(pieces_);
    splitNote_ = sheetKit::note(StitchRecoveryModel::splitNote);
    summary->addWidget(splitNote_);
    review->addLayout(summary);

    auto* previews = new QHBoxLayout;
    previews->setSpacing(16);
    auto* left = new QVBoxLayout;
    originalImage_ = recoveryPreviewPanel(left, originalTitle_);
    originalImage_->setObjectName("originalPreview");
    auto* right = new QVBoxLayout;
    recoveredImage_ = recoveryPreviewPanel(right, recoveredTitle_);
    recoveredImage_->setObjectName("recoveredPreview");
    previews->addLayout(left, 1);
    previews->addLayout(right, 1);
    review->addLayout(previews);
    review->addWidget(sheetKit::note(StitchRecoveryModel::scaleNote));
    acknowledge_ = sheetKit::toggle(StitchRecoveryModel::acknowledgement, [m] { return m->acknowledged(); },
                                    [m](bool on) { m->setAcknowledged(on); });
    acknowledge_->setObjectName("reviewAcknowledged");
    review->addWidget(acknowledge_);
    auto* acceptNote = new QLabel(StitchRecoveryModel::acceptNote);
    acceptNote->setWordWrap(true);
    acceptNote->setFont(scaledFont(acceptNote->font(), 0.85));
    review->addWidget(acceptNote);
    column->addWidget(review_);

    actionError_ = sheetKit::failureLine();
    column->addWidget(actionError_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* done = new QPushButton("Done");
    done->setObjectName("recoveryDone");
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(done);
    action_ = new QPushButton;
    action_->setObjectName("recoveryAction");
    // One button serves both actions. The state is read at the click, by the same isAccepted test
    // that refresh uses to choose the button's text.
    connect(action_, &QPushButton::clicked, this, [m] {
        if (m->isAccepted())
            m->restore();
        else
            m->accept();
    });
    buttons->addWidget(action_);
    column->addLayout(buttons);

    connect(model_, &StitchRecoveryModel::changed, this, &StitchRecoverySheet::refresh);
    refresh();
}

StitchRecoverySheet* StitchRecoverySheet::make(DesignEditorModel& editor, std::shared_ptr<Executor> executor,
                                               QWidget* parent)
{
    return new StitchRecoverySheet(new StitchRecoveryModel(&editor, std::move(executor)), parent);
}

// Scales the picture into the panel with its proportions kept, enlarging a small one: 1000 × 500
// becomes 348 × 174, and 500 × 500 becomes 270 × 270. Both panels offer the same room, so two
// pictures of equal size also end up at the same scale. A null picture is replaced by a text.
void StitchRecoverySheet::showImage(QLabel* panel, const QImage& image)
{
    if (image.isNull()) {
        panel->setPixmap(QPixmap());
        panel->setText(StitchRecoveryModel::previewUnavailable);
        return;
    }
    // Each panel takes half the row: (760 − 2 × 24 − 16) ÷ 2 points wide.
    const QSize room(348, panel->height());
    panel->setPixmap(QPixmap::fromImage(image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// updating_ stays set from the first change to the last, because clearing and filling the picker
// emits index changes that would otherwise reach the model as choices of the user.
void StitchRecoverySheet::refresh()
{
    updating_ = true;
    pickerRow_->setVisible(!model_->sources().empty());
    picker_->clear();
    // The first item added to an empty combo box becomes current by itself; the row with the
    // selected ID then takes its place.
    for (std::size_t i = 0; i < model_->sources().size(); ++i) {
        picker_->addItem(model_->sourceTitle(i));
        if (model_->selectedID() == model_->sources()[i].base.id)
            picker_->setCurrentIndex(static_cast<int>(i));
    }
    const bool reviewing = model_->recovery().has_value();
    review_->setVisible(reviewing);
    message_->setVisible(!reviewing);
    message_->setText(model_->message());
    // Without a recovery these widgets keep their old contents, which is harmless as review_ hides
    // them all.
    if (reviewing) {
        const bool whole = model_->isWholeBlock();
        headline_->setText(model_->headline());
        reason_->setVisible(whole);
        reason_->setText(model_->reason());
        fit_->setVisible(whole);
        fit_->setText(model_->fitLine());
        pieces_->setVisible(!whole);
        splitNote_->setVisible(!whole);
        // takeAt hands over the layout item, which has to be deleted here, but not the widget in
        // it, which is deleted separately. The stretch at the end of the list is an item without a
        // widget, hence the test.
        while (auto* item = pieceRows_->takeAt(0)) {
            if (auto* widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        if (!whole) {
            const QColor green(40, 160, 70);
            for (const auto& piece : model_->pieceRows()) {
                auto* row = new QWidget;
                auto* layout = new QHBoxLayout(row);
                layout->setContentsMargins(0, 0, 0, 0);
                auto* icon = new QLabel;
                icon->setPixmap(symbolIcon(piece.recovered ? "checkmark.circle" : "circle.dashed",
                                           piece.recovered ? green : palette().color(QPalette::PlaceholderText))
                                    .pixmap(14, 14));
                layout->addWidget(icon);
                auto* text = new QLabel(piece.text);
                if (!piece.recovered)
                    text->setForegroundRole(QPalette::PlaceholderText);
                layout->addWidget(text, 1);
                row->setToolTip(piece.reason);
                pieceRows_->addWidget(row);
                row->show(); // counted by the layout now, not after the queued show
            }
            // Takes up any spare height, so that the rows stay together at the top.
            pieceRows_->addStretch(1);
            // As tall as its rows, up to the limit, so that no row shows cut in half while
            // there is room for it; more rows scroll.
            auto* scroll = static_cast<QScrollArea*>(pieces_);
            // Discards the cached size, so that the hint counts the rows just added. A hint of 100
            // with a frame of 1 gives a height of 102; a hint of 200 gives 202, which is cut to
            // 150.
            pieceRows_->invalidate();
            const int rows = pieceRows_->sizeHint().height() + 2 * scroll->frameWidth();
            scroll->setFixedHeight(std::min(maximumPieceListHeight, rows));
        }
        originalTitle_->setText(model_->originalTitle());
        recoveredTitle_->setText(model_->recoveredTitle());
        showImage(originalImage_, model_->originalImage());
        showImage(recoveredImage_, model_->recoveredImage());
        // The box matters only before accepting; afterwards the button is enabled without it.
        acknowledge_->setVisible(!model_->isAccepted());
    }
    sheetKit::refreshFields(this);
    sheetKit::showFailure(actionError_, model_->actionError()
                                            ? std::optional(QString::fromStdString(*model_->actionError()))
                                            : std::nullopt);
    action_->setVisible(reviewing);
    action_->setText(model_->isAccepted() ? "Restore Original" : "Accept Recovery");
    // Accepting needs the tick in the review box, while restoring the original does not.
    action_->setEnabled(model_->isAccepted() || model_->acknowledged());
    // Only accepting is offered as the dialog's default button; the flag is taken off once the
    // button reads Restore Original.
    action_->setDefault(!model_->isAccepted());
    updating_ = false;
    // The refresh at the end of the constructor runs before the dialog is on screen. Later ones
    // may show or hide whole sections, so the dialog is fitted again.
    if (isVisible())
        sheetKit::fit(this);
}

} // namespace qm

#include "moc_StitchRecoverySheet.cpp"
