#pragma once

#include <QDialog>
#include <QPointer>

#include "App/Export/ExportServices.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace qm {

class DesignEditorModel;
class MachineExportSheetModel;
class SheetRouter;

// The "Export Machine File" sheet: format, PES version, Bernina set and hoop; the compatibility
// report; Export… and Send to Machine… once the report for the present choices is reviewed.
class MachineExportSheet final : public QDialog {
    Q_OBJECT
public:
    MachineExportSheet(DesignEditorModel& editor, ExportServices services, QWidget* parent = nullptr);
    ~MachineExportSheet() override;

    MachineExportSheetModel& model() const { return *model_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshReport();
    void presentTransfer();

    MachineExportSheetModel* model_;
    ExportServices services_;
    bool started_ = false;
    QLabel* fileName_ = nullptr;
    QLabel* profileNote_ = nullptr;
    QComboBox* format_ = nullptr;
    QComboBox* pesVersion_ = nullptr;
    QLabel* pesLabel_ = nullptr;
    QCheckBox* bernina_ = nullptr;
    QComboBox* hoop_ = nullptr;
    QWidget* reportContent_ = nullptr;
    QScrollArea* reportScroll_ = nullptr;
    QVBoxLayout* reportLayout_ = nullptr;
    QCheckBox* reviewed_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* export_ = nullptr;
    QPointer<QDialog> transfer_;
};

// Presents the export sheet over the editor's window while its "showExport" flag is raised.
// A separate step so the editor screen's router can take it as it is.
void addMachineExportRoute(SheetRouter& router, DesignEditorModel& editor, ExportServices services);

} // namespace qm
