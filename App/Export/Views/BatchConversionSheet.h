#pragma once

#include <QDialog>
#include <QPointer>

#include "App/Export/BatchConversionModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qm {

// The "Convert Selected Designs" sheet: one view of a BatchConversionModel. The library window
// creates the model from its selection (BatchConversionModel::sourcesFromFiles, or one Source
// per record) and presents the sheet; Cancel or Done resets the model and closes the sheet.
class BatchConversionSheet final : public QDialog {
    Q_OBJECT
public:
    BatchConversionSheet(BatchConversionModel& model, ExportServices services, QWidget* parent = nullptr);
    ~BatchConversionSheet() override;

    BatchConversionModel& model() const { return *model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void refresh();
    void refreshRows();
    void prepareIfChanged();

    QPointer<BatchConversionModel> model_;
    ExportServices services_;
    std::string preparedID_;
    std::size_t shownRows_ = 0;
    QComboBox* format_ = nullptr;
    QLabel* pesLabel_ = nullptr;
    QComboBox* pesVersion_ = nullptr;
    QComboBox* hoop_ = nullptr;
    QLabel* folder_ = nullptr;
    QPushButton* chooseFolder_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QWidget* rowsContent_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* completed_ = nullptr;
    QCheckBox* acknowledge_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* export_ = nullptr;
};

} // namespace qm
