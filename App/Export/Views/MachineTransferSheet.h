#pragma once

#include <QDialog>

#include "App/Export/MachineTransferSheetModel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QProgressBar;

namespace qm {

class MachineVolumeMonitor;

// The "Send to Machine" sheet over the export sheet: detected volumes, the chosen folder, the
// relative machine folder and file name, Write and Verify.
class MachineTransferSheet final : public QDialog {
    Q_OBJECT
public:
    MachineTransferSheet(MachineTransferSheetModel::Inputs inputs, MachineDestinationPreferences destinations,
                         ExportServices services, QWidget* parent = nullptr);
    ~MachineTransferSheet() override;

    MachineTransferSheetModel& model() const { return *model_; }
    // Refused while the files are being written.
    void done(int result) override;

private:
    void refresh();

    MachineTransferSheetModel* model_;
    MachineVolumeMonitor* monitor_ = nullptr;
    QToolButton* volumes_ = nullptr;
    QLabel* noVolumes_ = nullptr;
    QLabel* root_ = nullptr;
    QPushButton* choose_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* forget_ = nullptr;
    QLabel* profile_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QLineEdit* filename_ = nullptr;
    QLabel* destination_ = nullptr;
    QLabel* summary_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* failure_ = nullptr;
    QLabel* failureNote_ = nullptr;
    QLabel* success_ = nullptr;
    QPushButton* done_ = nullptr;
    QPushButton* write_ = nullptr;
};

} // namespace qm
