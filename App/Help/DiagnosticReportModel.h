#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include <QObject>

#include "App/Kit/Executor.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Production/Diagnostics/DiagnosticReport.h"
#include "Engine/Production/Diagnostics/DiagnosticSubmission.h"

namespace qm {

// The model behind the diagnostic report sheet: one report (a manual one at first, or one
// built from a crash file the user chooses), the user's description, whether it can be
// previewed, exported and sent, and the send itself, only with consent and only once per
// report. One import or send runs at a time; results that arrive after a newer import started
// or after cancelWork() are dropped. Every failure ends as one sentence in failure(). Main
// thread only; the crash file is read and the report sent on the executor.
class DiagnosticReportModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* limitMessage = "Keep the description within 2,000 characters to preview or export.";
    static constexpr const char* unreadableCrashMessage =
        "Could not read that crash report. Choose one of Quillmarsh's own crash reports.";

    DiagnosticReportModel(DiagnosticReport report, bool submissionEnabled,
                          std::shared_ptr<const DiagnosticSubmission> submission,
                          std::shared_ptr<Executor> executor, QObject* parent = nullptr);
    ~DiagnosticReportModel() override;

    // The manual report of the running program: its version and build, the kernel's version
    // and the processor this program was built for.
    static DiagnosticReport manualReport(const std::string& appVersion, const std::string& build);
    // "x86_64" or "arm64" for the processor of this build.
    static std::string buildArchitecture();

    const DiagnosticReport& report() const { return report_; }
    bool isBusy() const { return busy_; }
    const std::optional<std::string>& failure() const { return failure_; }
    const std::optional<Uuid>& receipt() const { return receipt_; }
    bool consent() const { return consent_; }
    void setConsent(bool consent);
    bool submissionEnabled() const { return submissionEnabled_; }

    // The exact JSON that is exported or sent, or the description-limit message.
    std::string previewText() const;
    bool canExport() const;
    // Whether "Send Reviewed Report" may be pressed.
    bool canSend() const { return submissionEnabled_ && !busy_ && consent_ && !receipt_ && canExport(); }

    void updateNotes(const std::string& notes);
    void startWithoutCrashFile();
    void importCrash(const std::filesystem::path& file);
    void submit();
    // Stops the running import or send: it applies nothing and sets no failure, and the
    // model is no longer busy.
    void cancelWork();

    // Reads and parses a crash file, on any thread: regular files only, at most the import
    // limit and one byte read whatever size the file claims. Throws DiagnosticReport::ReportError
    // (invalidCrash, tooLarge), CancellationError or another error for an unreadable file.
    static DiagnosticReport readCrashReport(const std::filesystem::path& file);

    // The name the export proposes: "Quillmarsh-report-<id>.json".
    std::string proposedExportName() const;
    // Writes the encoded report to `destination` atomically; the outcome sentence.
    std::string exportSummary(const std::filesystem::path& destination) const;

signals:
    void changed();

private:
    void replaceReport(DiagnosticReport report);

    DiagnosticReport report_;
    bool busy_ = false;
    std::optional<std::string> failure_;
    std::optional<Uuid> receipt_;
    bool consent_ = false;
    bool submissionEnabled_;
    std::shared_ptr<const DiagnosticSubmission> submission_;
    std::shared_ptr<Executor> executor_;
    Uuid generation_;
    std::stop_source work_;
    // The running program's version and build, taken from the first (manual) report.
    std::string runningVersion_;
    std::string runningBuild_;
};

} // namespace qm
