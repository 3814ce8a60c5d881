#pragma once

#include <vector>

#include "App/Sheets/Production/ProductionOrderModel.h"
#include "App/Sheets/Kit/Views/SheetKit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace qm {

class DesignEditorModel;
class ShellLibrary;

// The "Production Order" sheet: the job cost inputs and their estimate, saving them in the
// template, and the batch of personalised copies.
class ProductionOrderSheet final : public ModelSheet {
public:
    ProductionOrderSheet(ProductionOrderModel* model, QWidget* parent);
    // The copies open through the library's sessions; without a library the batch reports
    // that it cannot open them.
    static ProductionOrderSheet* make(DesignEditorModel& editor, ShellLibrary* library, QWidget* parent);

    ProductionOrderModel* model() const { return model_; }

private:
    void refresh();

    ProductionOrderModel* model_;
    QLineEdit* currency_ = nullptr;
    std::vector<std::pair<std::string, QLineEdit*>> numbers_;
    QComboBox* speed_ = nullptr;
    QWidget* calculating_ = nullptr;
    std::vector<QWidget*> resultCells_;
    QLabel* amounts_[6] = {};
    QPushButton* save_ = nullptr;
    QComboBox* lettering_ = nullptr;
    QPlainTextEdit* names_ = nullptr;
    QLabel* namesCaption_ = nullptr;
    QPushButton* create_ = nullptr;
    QLabel* notice_ = nullptr;
    QLabel* invalid_ = nullptr;
    QLabel* failure_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* done_ = nullptr;
};

} // namespace qm
