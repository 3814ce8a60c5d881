#pragma once

#include <QDialog>

#include "App/Sheets/Kit/Views/SheetKit.h"

class QComboBox;
class QLabel;
class QWidget;

namespace qm {

class DesignEditorModel;
class MachineProfileModel;

// "Machine Profile": the suggestion from the document's format, the machine picker, the chosen
// profile's details and "Apply to Design".
class MachineProfileSheet final : public ModelSheet {
    Q_OBJECT
public:
    MachineProfileSheet(MachineProfileModel* model, QWidget* parent = nullptr);
    static MachineProfileSheet* make(DesignEditorModel& editor, QWidget* parent);
    MachineProfileModel& model() { return *model_; }

private:
    void refresh();

    MachineProfileModel* model_;
    QWidget* suggestion_ = nullptr;
    QLabel* suggestionText_ = nullptr;
    QComboBox* picker_ = nullptr;
    QLabel* explanation_ = nullptr;
    QLabel* hoops_ = nullptr;
    QLabel* details_ = nullptr;
    QLabel* none_ = nullptr;
};

} // namespace qm
