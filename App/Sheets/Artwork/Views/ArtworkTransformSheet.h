#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>

#include "App/Sheets/Artwork/ArtworkPlacementDraft.h"

class QLabel;
class QLineEdit;
class QCheckBox;
class QPushButton;

namespace qm {

class DesignEditorModel;
struct Design;

// "Artwork Size & Rotation": the width, height and clockwise rotation of one artwork layer as
// typed numbers with a proportions link, quarter turns and a preview at the proposed placement;
// Apply replaces the layer about its centre as one step "Size & Rotate Artwork".
class ArtworkTransformSheet final : public QDialog {
public:
    ArtworkTransformSheet(DesignEditorModel& editor, const ArtworkLayer& layer, QImage image, QWidget* parent);

    const ArtworkPlacementDraft& draft() const { return draft_; }
    // The design no longer holds the layer as it was when the sheet opened.
    static bool isStale(const Design& design, const ArtworkLayer& original);
    bool canApply() const;
    bool apply();

private:
    void refresh();

    QPointer<DesignEditorModel> editor_;
    ArtworkLayer original_;
    QImage image_;
    ArtworkPlacementDraft draft_;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QLineEdit* angle_ = nullptr;
    QCheckBox* linked_ = nullptr;
    QWidget* preview_ = nullptr;
    QLabel* previewNote_ = nullptr;
    QLabel* proposalLine_ = nullptr;
    QLabel* staleLine_ = nullptr;
    QLabel* errorLine_ = nullptr;
    QPushButton* apply_ = nullptr;
};

} // namespace qm
