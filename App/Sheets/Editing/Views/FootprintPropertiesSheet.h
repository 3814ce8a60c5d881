#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "App/Kit/Executor.h"
#include "App/Sheets/Kit/Views/SheetKit.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Model/FootprintObject.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace qm {

class DesignEditorModel;
class FootprintPropertiesModel;
class RegionPreview;

// "Knockdown / Border": sources, build, mode, thread, offset and the mode's stitch settings,
// the offset preview; Create, or Apply and the conversion of a saved footprint.
class FootprintPropertiesSheet final : public ModelSheet {
    Q_OBJECT
public:
    FootprintPropertiesSheet(FootprintPropertiesModel* model, QWidget* parent = nullptr);
    // Create mode from the editor's selection.
    static FootprintPropertiesSheet* makeCreating(DesignEditorModel& editor, QWidget* parent);
    // Edit mode on the selected footprint, or nullptr when it is not one.
    static FootprintPropertiesSheet* makeEditing(DesignEditorModel& editor, QWidget* parent);
    FootprintPropertiesModel& model() { return *model_; }

private:
    void refresh();

    FootprintPropertiesModel* model_;
    std::vector<std::pair<Uuid, QCheckBox*>> ticks_;
    QPushButton* build_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* border_ = nullptr;
    QWidget* knockdown_ = nullptr;
    QLabel* passes_ = nullptr;
    RegionPreview* preview_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* warning_ = nullptr;
    QPushButton* convert_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* apply_ = nullptr;
};

} // namespace qm
