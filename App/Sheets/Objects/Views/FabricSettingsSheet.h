#pragma once

#include <QDialog>

#include "App/Sheets/Kit/Views/SheetKit.h"

class QComboBox;
class QLabel;

namespace qm {

class DesignEditorModel;
class FabricSettingsModel;

// "Fabric Settings": a fabric preset, its explanation and starting values, and "Apply to Design".
class FabricSettingsSheet final : public ModelSheet {
    Q_OBJECT
public:
    FabricSettingsSheet(FabricSettingsModel* model, QWidget* parent = nullptr);
    static FabricSettingsSheet* make(DesignEditorModel& editor, QWidget* parent);
    FabricSettingsModel& model() { return *model_; }

private:
    void refresh();

    FabricSettingsModel* model_;
    QComboBox* picker_ = nullptr;
    QLabel* explanation_ = nullptr;
    QLabel* spacing_ = nullptr;
};

} // namespace qm
