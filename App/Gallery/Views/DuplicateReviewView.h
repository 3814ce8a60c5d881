#pragma once

#include <QDialog>
#include <QPointer>

#include <map>

#include "App/Gallery/DuplicateReviewModel.h"

class QLabel;
#include <QMessageBox>
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace qm {

// The duplicates sheet: identical files and look-alike designs, with Reveal, Trash and Not
// Duplicates, over DuplicateReviewModel.
class DuplicateReviewView : public QDialog {
    Q_OBJECT
public:
    explicit DuplicateReviewView(GalleryLibrary* library, QWidget* parent = nullptr);
    ~DuplicateReviewView() override;
    DuplicateReviewModel* model() const { return model_; }
    // The Trash confirmation while one is asked.
    QMessageBox* confirmation() const { return confirmation_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshHeader();
    void rebuildBody();
    void showConfirmation();
    QWidget* thumb(const DesignRecord& record, QWidget* parent);
    void showThumbnail(QLabel* tile, const DesignRecord& record);

    QPointer<GalleryLibrary> library_;
    DuplicateReviewModel* model_;
    QProgressBar* progress_;
    QLabel* progressText_;
    QPushButton* scanAgain_;
    QStackedWidget* body_;
    QScrollArea* list_;
    QWidget* empty_;
    QPointer<QMessageBox> confirmation_;
    std::vector<DesignRecord> asked_;
    // The tiles on show by content hash, filled in as their thumbnails arrive.
    std::map<std::string, std::vector<std::pair<QPointer<QLabel>, DesignRecord>>> tiles_;
    bool appeared_ = false;
};

} // namespace qm
