#pragma once

#include <chrono>

#include "App/Sheets/Kit/Views/SheetKit.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qm {

class DesignEditorModel;
class SettingsStore;
class SewTimeSheetModel;

// The "Sew-Time Estimate" sheet: the profile picker, the working profile's name and six
// numbers, saving it as a machine profile, and the estimate with its breakdown.
class SewTimeSheet final : public ModelSheet {
public:
    SewTimeSheet(SewTimeSheetModel* model, QWidget* parent);
    static SewTimeSheet* make(DesignEditorModel& editor, SettingsStore* store, QWidget* parent);

    SewTimeSheetModel* model() const { return model_; }

private:
    void refresh();

    SewTimeSheetModel* model_;
    QComboBox* picker_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPushButton* save_ = nullptr;
    QLabel* saved_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* result_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* counts_ = nullptr;
    QLabel* parts_[5] = {};
    QLabel* failure_ = nullptr;
};

} // namespace qm
