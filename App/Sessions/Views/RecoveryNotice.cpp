/*
 * Shows the store's recovery error and the offer for unusable copies in one row. Both store
 * signals lead to refresh(), which reads the whole state again instead of tracking single changes.
 * The Discard handler only tells the store and touches no widget itself.
 */
#include "App/Sessions/Views/RecoveryNotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "App/Sessions/DocumentSessionStore.h"

namespace qm {

RecoveryNotice::RecoveryNotice(DocumentSessionStore& store, ShowFile showInFileManager, QWidget* parent,
                               bool withMessage)
    : QWidget(parent), store_(&store), showFile_(std::move(showInFileManager)), message_(new QLabel(this)),
      show_(new QPushButton("Show in File Manager", this)), discard_(new QPushButton("Discard", this)),
      withMessage_(withMessage)
{
    setObjectName(withMessage ? "recoveryNotice" : "unusableRecoveryCopies");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    message_->setObjectName("recoveryError");
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette red = message_->palette();
    red.setColor(QPalette::WindowText, QColor(200, 30, 30));
    message_->setPalette(red);
    row->addWidget(message_, 1);
    message_->setVisible(withMessage);
    if (!withMessage)
        row->addStretch(1);
    show_->setObjectName("showRecoveryCopies");
    discard_->setObjectName("discardRecoveryCopies");
    row->addWidget(show_);
    row->addWidget(discard_);
    connect(show_, &QPushButton::clicked, this, [this] {
        if (!store_ || !store_->recoveryDirectory() || !showFile_)
            return;
        const auto& copies = store_->unusableCopies();
        // Points at the first copy, a path relative to the recovery directory, or at the directory
        // itself when the list is empty.
        showFile_(copies.empty() ? *store_->recoveryDirectory() : *store_->recoveryDirectory() / copies.front());
    });
    connect(discard_, &QPushButton::clicked, this, [this] {
        if (store_)
            store_->discardUnusableCopies();
    });
    connect(&store, &DocumentSessionStore::recoveryErrorChanged, this, &RecoveryNotice::refresh);
    connect(&store, &DocumentSessionStore::unusableCopiesChanged, this, &RecoveryNotice::refresh);
    // The signals tell of later changes only, so the state at construction is read here.
    refresh();
}

void RecoveryNotice::refresh()
{
    // The conditional yields a temporary optional, which the reference keeps alive to the end of
    // the method.
    const auto& error = store_ ? store_->recoveryError() : std::nullopt;
    message_->setText(error ? QString::fromStdString(*error) : QString());
    const bool copies = store_ && !store_->unusableCopies().empty();
    show_->setVisible(copies);
    discard_->setVisible(copies);
    // Without the message an error alone keeps the row hidden; copies show it in either mode.
    setVisible((withMessage_ && error.has_value()) || copies);
}

} // namespace qm

#include "moc_RecoveryNotice.cpp"
