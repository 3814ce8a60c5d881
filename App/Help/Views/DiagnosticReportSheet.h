#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QDialog>

#include "App/Help/DiagnosticReportModel.h"
#include "App/Kit/DialogService.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace qm {

// What a diagnostic report sheet works with.
struct DiagnosticSheetServices {
    std::shared_ptr<DialogService> dialogs;
    // Where the crash chooser opens: the program's own crash files.
    std::filesystem::path crashFolder;
    std::string appVersion;
    std::string build;
    // Whether this build sends reports online, and the uploader.
    bool submissionEnabled = false;
    std::shared_ptr<const DiagnosticSubmission> submission;
    // Where crash files are read and reports sent (the pool; inline in model tests).
    std::shared_ptr<Executor> executor;
};

// The sheet in which the user reviews a diagnostic report before anything leaves the
// computer: a manual report or one built from a chosen crash file, a description, the exact
// JSON, consent, export and (when this build allows it) send. Each presentation starts with a
// new model; closing the sheet cancels a running import or send.
class DiagnosticReportSheet : public QDialog {
    Q_OBJECT
public:
    DiagnosticReportSheet(DiagnosticSheetServices services, QWidget* parent = nullptr);
    ~DiagnosticReportSheet() override;

    DiagnosticReportModel& model() { return *model_; }
    const std::optional<std::string>& exportResult() const { return exportResult_; }

    void chooseCrashReport();
    void exportSummary();

protected:
    void done(int result) override;

private:
    void refresh();
    void setExportResult(std::optional<std::string> text);

    DiagnosticSheetServices services_;
    std::unique_ptr<DiagnosticReportModel> model_;
    std::optional<std::string> exportResult_;
    QPushButton* choose_ = nullptr;
    QPushButton* startManual_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QPlainTextEdit* preview_ = nullptr;
    QCheckBox* consent_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QLabel* failure_ = nullptr;
    QLabel* receipt_ = nullptr;
    QLabel* exportLine_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* send_ = nullptr;
    bool refreshing_ = false;
};

// The consent notice and the notice shown when online submission is off.
std::string diagnosticConsentNotice();
std::string diagnosticNotEnabledNotice();

} // namespace qm
