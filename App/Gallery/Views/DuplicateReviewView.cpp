/*
 * Shows the groups of duplicates in a dialog and passes the user's choices to
 * DuplicateReviewModel. When the model reports a change, the header is refreshed and the whole
 * list is built anew. The Trash buttons just ask: the model then announces a pending request,
 * showConfirmation() puts up a box, and its answer confirms or cancels the request. Thumbnails
 * take a separate path: tiles_ finds the labels now on show by content hash, and asked_ remembers
 * what was requested from the library. tiles_ is emptied at every rebuild, while asked_ lasts as
 * long as the dialog.
 */
#include "App/Gallery/Views/DuplicateReviewView.h"

#include <algorithm>

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "App/Gallery/Views/EmptyStateWidget.h"
#include "App/Kit/Icons.h"

namespace qm {

namespace {

// The side of a thumbnail tile, and the width to which the file names under the cards are cut.
constexpr int thumbSide = 120;

// A path that takes the width it is given and cuts its middle to fit, so a long path never
// pushes the buttons beside it out of the window.
class ElidedPathLabel final : public QLabel {
public:
    ElidedPathLabel(QString full, QWidget* parent) : QLabel(parent), full_(std::move(full))
    {
        // With Ignored the layout does not hold to the width in sizeHint() and gives the label
        // what is left beside the buttons.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(full_);
    }
    // Measured from the full path and not from the text on show, so cutting the text does not
    // change the hint.
    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(full_) + 2, fontMetrics().height()};
    }
    QSize minimumSizeHint() const override { return {60, fontMetrics().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Starts from the full path each time, so text that was cut comes back when the dialog is
        // widened. The text is set only if it differs, as setting it asks for a new layout.
        const QString shown = fontMetrics().elidedText(full_, Qt::ElideMiddle, width());
        if (shown != text())
            setText(shown);
    }

private:
    QString full_;
};

QPushButton* smallButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    QFont font = button->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    button->setFont(font);
    return button;
}

QLabel* failureLabel(const QString& reason, QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("Not moved to the Trash: ") + reason, parent);
    label->setObjectName("trashFailure");
    label->setWordWrap(true);
    label->setStyleSheet("color: #d14;");
    return label;
}

} // namespace

// The library may be null: the dialog then connects to no thumbnails and its tiles keep the
// placeholder. The list is filled here from what the model already has; appear() waits for the
// first showing.
DuplicateReviewView::DuplicateReviewView(GalleryLibrary* library, QWidget* parent)
    : QDialog(parent), library_(library), model_(new DuplicateReviewModel(library, this))
{
    setObjectName("duplicates");
    setWindowTitle("Duplicates");
    setAccessibleName("Duplicates");
    setMinimumSize(680, 440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 14, 14, 14);
    auto* title = new QLabel("Duplicates", this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    progress_ = new QProgressBar(this);
    progress_->setFixedWidth(140);
    progress_->setTextVisible(false);
    header->addWidget(progress_);
    progressText_ = makeSecondaryLabel(QString(), this);
    header->addWidget(progressText_);
    scanAgain_ = new QPushButton("Scan Again", this);
    scanAgain_->setObjectName("scanAgain");
    // A push button in a dialog normally becomes the default while it has the focus, and Enter
    // would then start a scan. With this off, Enter stays with Done.
    scanAgain_->setAutoDefault(false);
    connect(scanAgain_, &QPushButton::clicked, this, [this] { model_->scanAgain(); });
    header->addWidget(scanAgain_);
    auto* done = new QPushButton("Done", this);
    done->setObjectName("done");
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    column->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    body_ = new QStackedWidget(this);
    list_ = new QScrollArea(body_);
    list_->setObjectName("duplicateList");
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    empty_ = makeEmptyState(body_, "noDuplicates", "checkmark.seal", 40, "No Duplicates Found",
                            "No byte-identical copies and no designs whose thumbnails look alike.");
    body_->addWidget(list_);
    body_->addWidget(empty_);
    column->addWidget(body_, 1);

    if (library_) {
        connect(library_, &GalleryLibrary::thumbnailReady, this, [this](const QString& hash) {
            // A hash without a tile in the present list is ignored. One hash can have several
            // tiles, and all of them are updated. The loop walks a list inside tiles_, so
            // showThumbnail() must not change that map.
            auto found = tiles_.find(hash.toStdString());
            if (found == tiles_.end())
                return;
            for (const auto& [tile, record] : found->second)
                if (tile)
                    showThumbnail(tile, record);
        });
    }
    // The model passes on every change of the library's duplicates, its failures brought up to date.
    connect(model_, &DuplicateReviewModel::changed, this, [this] {
        refreshHeader();
        rebuildBody();
    });
    // Sent for a changed request, whether one was made or dropped; showConfirmation() looks at the
    // model to tell which.
    connect(model_, &DuplicateReviewModel::pendingTrashChanged, this, &DuplicateReviewView::showConfirmation);
    refreshHeader();
    rebuildBody();
}

// Cancels each request made by this dialog, with the same pixel size it was made with. Entries are
// not removed from asked_ when their thumbnail arrives, so finished ones are cancelled too.
DuplicateReviewView::~DuplicateReviewView()
{
    if (library_)
        for (const auto& record : asked_)
            library_->cancelThumbnail(record, DuplicateReviewModel::thumbnailPixels);
}

void DuplicateReviewView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, for example after being hidden, but the model is told
    // just the first time. Both parts are then refreshed directly, without relying on a signal
    // from appear().
    if (!appeared_) {
        appeared_ = true;
        model_->appear();
        refreshHeader();
        rebuildBody();
    }
}

// The progress display and the Scan Again button take turns: one is visible while searching, the
// other when not.
void DuplicateReviewView::refreshHeader()
{
    const bool searching = model_->isSearching();
    progress_->setVisible(searching);
    progressText_->setVisible(searching);
    scanAgain_->setVisible(!searching);
    if (searching && library_) {
        // The range is set before the value, because a progress bar ignores a value outside its
        // current range. With a total of 400 and 100 hashed the bar is a quarter full; a total of
        // 0 makes it a busy indicator.
        progress_->setRange(0, static_cast<int>(model_->progressTotal()));
        progress_->setValue(static_cast<int>(library_->hashedCount()));
        progressText_->setText(model_->progressText());
    }
    setAccessibleDescription(model_->accessibilityValue());
}

QWidget* DuplicateReviewView::thumb(const DesignRecord& record, QWidget* parent)
{
    auto* tile = new QLabel(parent);
    tile->setObjectName("duplicateThumb");
    tile->setFixedSize(thumbSide, thumbSide);
    tile->setAlignment(Qt::AlignCenter);
    tile->setAutoFillBackground(true);
    tile->setBackgroundRole(QPalette::AlternateBase);
    // The tile is entered before its thumbnail is looked up, so a thumbnailReady that comes at any
    // time after the request finds it.
    tiles_[record.contentHash].emplace_back(tile, record);
    showThumbnail(tile, record);
    return tile;
}

// Puts the cached picture or a placeholder on a tile, and requests the picture if nothing is known
// about it yet. The outer optional tells whether the cache has an answer, the inner one whether
// that answer is an image.
void DuplicateReviewView::showThumbnail(QLabel* tile, const DesignRecord& record)
{
    std::optional<std::optional<QImage>> cached =
        library_ ? library_->cachedThumbnail(record, DuplicateReviewModel::thumbnailPixels) : std::nullopt;
    if (cached && *cached) {
        // The picture is scaled in device pixels and then marked with the ratio, so it stays sharp
        // and leaves a margin of 4. At ratio 2 the limit is (120 - 8) * 2 = 224: an image of 400
        // by 200 becomes 224 by 112 pixels and is shown as 112 by 56.
        const qreal ratio = devicePixelRatioF();
        QImage image = (*cached)->scaled(QSize(thumbSide - 8, thumbSide - 8) * ratio, Qt::KeepAspectRatio,
                                         Qt::SmoothTransformation);
        image.setDevicePixelRatio(ratio);
        tile->setPixmap(QPixmap::fromImage(image));
        return;
    }
    QColor faint = palette().color(QPalette::WindowText);
    faint.setAlphaF(0.25f);
    tile->setPixmap(symbolIcon("photo", faint).pixmap(22, 22));
    // An answer in the cache at this point means that no image could be made, so the placeholder
    // stays and asking again is pointless.
    if (cached || !library_)
        return;
    // Rebuilds and tiles with the same content come here repeatedly while a picture is still
    // awaited. Comparing hashes keeps it to one request per content for the life of the dialog.
    const bool already = std::any_of(asked_.begin(), asked_.end(),
                                     [&](const DesignRecord& r) { return r.contentHash == record.contentHash; });
    if (!already) {
        // Noted before the request is made, so a call that arrives during it already counts the
        // picture as asked for.
        asked_.push_back(record);
        library_->requestThumbnail(record, DuplicateReviewModel::thumbnailPixels);
    }
}

// Builds a complete new list beside the old one and swaps them at the end, keeping the scroll
// position. The model's groups are read afresh, so nothing in the old widgets needs to be matched
// with the new state.
void DuplicateReviewView::rebuildBody()
{
    const bool list = model_->showsList();
    body_->setCurrentWidget(list ? static_cast<QWidget*>(list_) : empty_);
    // These entries point to labels of the old list, which is deleted below. Clearing comes before
    // the loop because thumb() enters the new labels as it goes.
    tiles_.clear();
    // Has no parent until setWidget() hands it to the scroll area near the end.
    auto* content = new QWidget;
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(14, 8, 14, 14);
    sections->setSpacing(12);
    for (const auto& group : model_->groups()) {
        auto* section = new QFrame(content);
        section->setObjectName(QString::fromStdString(group.id));
        section->setFrameShape(QFrame::StyledPanel);
        auto* box = new QVBoxLayout(section);
        auto* head = new QHBoxLayout;
        auto* heading = new QLabel(DuplicateReviewModel::groupTitle(group), section);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        head->addWidget(heading);
        head->addWidget(makeSecondaryLabel(DuplicateReviewModel::groupCount(group), section));
        head->addStretch(1);
        if (group.kind == DuplicateGroup::Kind::exact) {
            auto* copies = smallButton("Trash Copies…", section);
            copies->setObjectName("trashCopies");
            copies->setToolTip("Keep the first copy and move the others to the Trash");
            // The group is captured by value, so the button acts on the group as it was drawn,
            // whatever the model's list has become by then.
            connect(copies, &QPushButton::clicked, this, [this, group] { model_->askTrashCopies(group); });
            head->addWidget(copies);
        } else {
            auto* ignore = smallButton("Not Duplicates", section);
            ignore->setObjectName("notDuplicates");
            connect(ignore, &QPushButton::clicked, this, [this, group] { model_->notDuplicates(group); });
            head->addWidget(ignore);
        }
        box->addLayout(head);
        // Exact copies look the same, so one thumbnail stands for all and each location gets a
        // line: three copies give one tile and three lines. Other groups hold different designs,
        // so each member gets its own card with a thumbnail.
        if (group.kind == DuplicateGroup::Kind::exact) {
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            // Calling front() on an empty list is undefined. Without members the tile is left out
            // and the locations are still listed.
            if (!group.members.empty())
                row->addWidget(thumb(group.members.front(), section), 0, Qt::AlignTop);
            auto* locations = new QVBoxLayout;
            locations->setSpacing(6);
            for (const auto& location : group.locations) {
                auto* line = new QHBoxLayout;
                auto* doc = new QLabel(section);
                doc->setPixmap(symbolIcon("doc", palette().color(QPalette::PlaceholderText)).pixmap(14, 14));
                line->addWidget(doc);
                auto* path = new ElidedPathLabel(DuplicateReviewModel::abbreviatedPath(location.path), section);
                // The line shows a shortened path, further cut to fit; the tooltip gives it in
                // full.
                path->setToolTip(QString::fromStdString(location.path));
                line->addWidget(path, 1);
                auto* reveal = smallButton("Reveal", section);
                const std::filesystem::path file(location.path);
                connect(reveal, &QPushButton::clicked, this, [this, file] { model_->reveal(file); });
                line->addWidget(reveal);
                auto* trash = smallButton("Trash…", section);
                trash->setAccessibleName(QStringLiteral("Trash ") + QString::fromStdString(file.filename().string()));
                connect(trash, &QPushButton::clicked, this, [this, file] { model_->askTrash(file); });
                line->addWidget(trash);
                locations->addLayout(line);
                // Failures are looked up by path, so the reason appears right below the file it
                // concerns. It shows up through a rebuild, like everything else in the list.
                if (auto failure = model_->trashFailure(location.path))
                    locations->addWidget(failureLabel(*failure, section));
            }
            locations->addStretch(1);
            row->addLayout(locations, 1);
            box->addLayout(row);
        } else {
            // Scrolls sideways only; vertical movement is left to the outer list.
            auto* strip = new QScrollArea(section);
            strip->setFrameShape(QFrame::NoFrame);
            strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            strip->setWidgetResizable(true);
            auto* cards = new QWidget(strip);
            auto* row = new QHBoxLayout(cards);
            row->setContentsMargins(0, 4, 0, 4);
            row->setSpacing(14);
            for (const auto& member : group.members) {
                auto* card = new QVBoxLayout;
                card->setSpacing(4);
                card->addWidget(thumb(member, cards));
                auto* name = new QLabel(cards);
                // The width is fixed, so the name can be cut once here and needs no label that
                // cuts it again on resize.
                name->setFixedWidth(thumbSide);
                name->setText(name->fontMetrics().elidedText(QString::fromStdString(member.fileName), Qt::ElideMiddle,
                                                             thumbSide));
                card->addWidget(name);
                card->addWidget(makeSecondaryLabel(DuplicateReviewModel::memberCaption(member), cards, 0.75));
                auto* buttons = new QHBoxLayout;
                auto* reveal = smallButton("Reveal", cards);
                connect(reveal, &QPushButton::clicked, this, [this, member] { model_->revealMember(member); });
                auto* trash = smallButton("Trash…", cards);
                connect(trash, &QPushButton::clicked, this, [this, member] { model_->askTrashMember(member); });
                buttons->addWidget(reveal);
                buttons->addWidget(trash);
                card->addLayout(buttons);
                // Failures are kept by path but a card has just a record, so the library has to
                // find the file first. Without a library or a known path no reason is shown.
                if (auto file = library_ ? library_->filePath(member) : std::nullopt)
                    if (auto failure = model_->trashFailure(file->string()))
                        card->addWidget(failureLabel(*failure, cards));
                row->addLayout(card);
            }
            row->addStretch(1);
            strip->setWidget(cards);
            // Taken from the finished cards, so this has to follow the loop. The strip has no
            // vertical scroll bar, and a lower one would cut off the buttons or the failure text.
            // A hint of 210 gives 226.
            strip->setMinimumHeight(cards->sizeHint().height() + 16);
            box->addWidget(strip);
        }
        sections->addWidget(section);
    }
    sections->addStretch(1);
    // Read before the old content is taken out, because an empty scroll area loses its range and
    // with it the position.
    const int scroll = list_->verticalScrollBar() ? list_->verticalScrollBar()->value() : 0;
    // takeWidget() gives the old content back to the caller, so it must be deleted here. On the
    // first build there is none, and deleting null does nothing.
    delete list_->takeWidget();
    list_->setWidget(content);
    // The scroll bar limits a value to its range, and the range for the new content is known only
    // after it has been laid out, so the position is restored on the next turn of the event loop.
    // If the list has become shorter, the value is limited to its new end.
    QTimer::singleShot(0, list_, [list = list_, scroll] { list->verticalScrollBar()->setValue(scroll); });
}

// Makes the box on screen match the model's pending request: an old box is removed first, and a
// new one opens if a request is waiting.
void DuplicateReviewView::showConfirmation()
{
    if (confirmation_) {
        // Cut off before closing, because close() would send finished and its handler would cancel
        // the request that has just replaced the old one.
        confirmation_->disconnect(this);
        confirmation_->close();
        confirmation_->deleteLater();
        confirmation_ = nullptr;
    }
    if (!model_->pendingTrash())
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, model_->confirmationTitle(), model_->confirmationTitle(),
                                QMessageBox::NoButton, this);
    box->setObjectName("trashConfirmation");
    box->setInformativeText(model_->confirmationMessage());
    auto* move = box->addButton(model_->confirmationButton(), QMessageBox::DestructiveRole);
    move->setObjectName("moveToTrash");
    box->addButton(QMessageBox::Cancel);
    // Enter answers Cancel, so moving files takes a deliberate press of the other button.
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the box with Escape counts as a refusal, since anything but the move button leads to
    // cancelTrash().
    connect(box, &QMessageBox::finished, this, [this, box, move] {
        const bool confirmed = box->clickedButton() == move;
        // Cleared before the model is called: its answer can bring pendingTrashChanged and so
        // showConfirmation() at once, which would otherwise try to close the box that is just
        // finishing.
        confirmation_ = nullptr;
        if (confirmed)
            model_->confirmTrash();
        else
            model_->cancelTrash();
    });
    confirmation_ = box;
    // open() returns at once and leaves the box modal to this dialog; the answer arrives later
    // through finished.
    box->open();
}

} // namespace qm

#include "moc_DuplicateReviewView.cpp"
