#pragma once

#include <vector>

#include "App/Sheets/Artwork/VectorImportReviewModel.h"
#include "App/Sheets/Kit/Views/SheetKit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qm {

class DesignEditorModel;

// "Import SVG Vectors" (or DXF, PDF): the review of waiting vector artwork before its shapes
// become objects, over a VectorImportReviewModel. Closing it any way but Import drops the
// waiting artwork.
class VectorImportSheet final : public ModelSheet {
    Q_OBJECT
public:
    explicit VectorImportSheet(VectorImportReviewModel* model, QWidget* parent = nullptr);
    // The sheet of the editor's waiting import; nullptr when nothing waits.
    static VectorImportSheet* make(DesignEditorModel& editor, QWidget* parent);

    VectorImportReviewModel& model() { return *model_; }

private:
    void refresh();
    void buildShapes();
    void buildLayers();

    VectorImportReviewModel* model_;
    QLabel* title_ = nullptr;
    QLabel* intro_ = nullptr;
    QLabel* skipCount_ = nullptr;
    QComboBox* unit_ = nullptr;
    QLabel* unitNotice_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* skipped_ = nullptr;
    QWidget* layersBox_ = nullptr;
    QVBoxLayout* layers_ = nullptr;
    QVBoxLayout* shapes_ = nullptr;
    QLabel* changed_ = nullptr;
    QLabel* checking_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* import_ = nullptr;
    std::vector<QCheckBox*> layerSwitches_;
    std::vector<QLabel*> layerLines_;
    std::vector<QLabel*> sizeLines_;
    std::vector<QComboBox*> mappingPickers_;
    std::vector<QCheckBox*> includeBoxes_;
    std::vector<QLabel*> problemLines_;
};

} // namespace qm
