#pragma once

#include <filesystem>
#include <functional>

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace qm {

class DocumentSessionStore;

// The session store's recovery problem as a line of red text. While copies that could not be
// restored are reported, it offers "Show in File Manager" (the first of them) and "Discard"
// (removes them, so they are not reported again). Hidden while there is nothing to tell.
class RecoveryNotice : public QWidget {
    Q_OBJECT
public:
    using ShowFile = std::function<void(const std::filesystem::path&)>;

    // Without `withMessage` only the offer for unusable copies shows (the window tells the
    // problem itself).
    RecoveryNotice(DocumentSessionStore& store, ShowFile showInFileManager, QWidget* parent = nullptr,
                   bool withMessage = true);

    QLabel* message() const { return message_; }
    QPushButton* showButton() const { return show_; }
    QPushButton* discardButton() const { return discard_; }

private:
    void refresh();

    QPointer<DocumentSessionStore> store_;
    ShowFile showFile_;
    QLabel* message_;
    QPushButton* show_;
    QPushButton* discard_;
    bool withMessage_;
};

} // namespace qm
