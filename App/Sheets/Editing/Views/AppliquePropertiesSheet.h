#pragma once

#include <memory>
#include <vector>

#include "App/Sheets/Kit/Views/SheetKit.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace qm {

class AppliquePropertiesModel;
class RegionPreview;
class DesignEditorModel;
class DialogService;

// "Appliqué Properties": name, thread, outline and holes as text, sewing and cutting settings,
// the cutter preview and the SVG and DXF cutter files.
class AppliquePropertiesSheet final : public ModelSheet {
    Q_OBJECT
public:
    AppliquePropertiesSheet(AppliquePropertiesModel* model, std::shared_ptr<DialogService> dialogs,
                            QWidget* parent = nullptr);
    // The sheet of the editor's selected appliqué, or nullptr when it is not one.
    static AppliquePropertiesSheet* make(DesignEditorModel& editor, std::shared_ptr<DialogService> dialogs,
                                         QWidget* parent);
    AppliquePropertiesModel& model() { return *model_; }
    // "Export Cutter SVG…" (true) or "…DXF…": the file, the save panel, the atomic write.
    void exportCutterFile(bool svg);

private:
    void refresh();

    AppliquePropertiesModel* model_;
    std::shared_ptr<DialogService> dialogs_;
    RegionPreview* preview_ = nullptr;
    QLabel* sectionNote_ = nullptr;
    QLabel* derivedNote_ = nullptr;
    QWidget* exports_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* apply_ = nullptr;
};

} // namespace qm
