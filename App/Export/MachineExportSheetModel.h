#pragma once

// The "Export Machine File" sheet without its widgets: the format, PES version, Bernina set
// and hoop choices, the background preparation keyed by the choices and the whole design, the
// report lines, the status line, the enabling rule, the write of exactly the reviewed bytes,
// the hand-over to Send to Machine and the automation runner's scripted export.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>

#include "App/Export/ExportReport.h"
#include "App/Export/ExportServices.h"
#include "Engine/Formats/MachineFormat.h"
#include "Engine/Production/Export/MachineExport.h"

namespace qm {

class DesignEditorModel;
class EditorScreenModel;
class LatestJobs;

class MachineExportSheetModel final : public QObject {
    Q_OBJECT
public:
    // Where the sheet stands, for views and tests.
    enum class State { preparing, ready, acknowledged, writing, written, failed };

    static constexpr const char* berninaKey = "export.berninaUSBSet";
    static constexpr const char* reviewStatus =
        "Review the warnings above and select the review checkbox to enable export or transfer.";
    static constexpr const char* waitingStatus =
        "Export becomes available when the current compatibility report is ready.";
    static constexpr const char* failedStatus =
        "Resolve the report error or choose another supported format before exporting.";
    static constexpr const char* unacknowledgedScript =
        "The report has warnings that require review; the script did not acknowledge them.";

    MachineExportSheetModel(DesignEditorModel& editor, ExportServices services, QObject* parent = nullptr);
    ~MachineExportSheetModel() override;

    DesignEditorModel& editor() const { return *editor_; }
    const ExportServices& services() const { return services_; }

    // The sheet was shown: prepares and takes a pending scripted export.
    void start();
    // Cancel: stops the preparation, writes nothing and lets the sheet go.
    void cancel();
    // The sheet closed some other way: stops the preparation only.
    void stopPreparation();

    // ---- Choices ---------------------------------------------------------------------
    const std::string& formatID() const { return formatID_; }
    void setFormatID(std::string id);
    int pesVersion() const { return pesVersion_; }
    void setPESVersion(int version);
    bool berninaUSBSet() const;
    void setBerninaUSBSet(bool on);
    int hoopChoice() const { return hoopChoice_; }
    void setHoopChoice(int choice);
    bool acknowledged() const { return acknowledged_; }
    void setAcknowledged(bool value);

    const std::vector<MachineFormat>& formats() const { return formats_; }
    // Format entries: (id, "Name (.ext)").
    std::vector<std::pair<std::string, std::string>> formatEntries() const;
    // Hoop entries: (choice, label), "Document hoop: …" or "No hoop selected" first.
    std::vector<std::pair<int, std::string>> hoopEntries() const;
    bool showsPESVersion() const { return formatID_ == "pes"; }
    bool showsBerninaToggle() const { return formatID_ == "exp"; }

    // ---- Preparation -----------------------------------------------------------------
    bool preparing() const { return preparing_; }
    const std::optional<MachineExport>& preview() const { return preview_; }
    const std::optional<std::string>& failure() const { return failure_; }
    const std::optional<std::string>& preparedRequestID() const { return preparedRequestID_; }
    std::string requestKey() const;
    void prepareReport();

    // ---- What the sheet shows ----------------------------------------------------------
    State state() const;
    // The design's file name, or the editor's source name without a file.
    std::string fileName() const;
    // "Starting defaults from …" when the design names a known machine profile.
    std::optional<std::string> profileNote() const;
    std::vector<ReportLine> reportLines() const;
    std::optional<std::string> statusLine() const;
    bool canExport() const;

    // ---- Actions -----------------------------------------------------------------------
    // Export…: a save panel (or the scripted destination), then the editor's write.
    void saveExport();
    // A design check's one-click fix, through the editor's edit path.
    void applyFix(const QualityFix& fix);
    // Send to Machine…: hands the reviewed export to the send sheet.
    void sendToMachine();
    bool showTransfer() const { return showTransfer_; }
    void setShowTransfer(bool value);
    const std::optional<MachineExport>& transferExport() const { return transferExport_; }

    void takeScriptedExport();
    void completeScriptedExport();

signals:
    void changed();
    // A sentence for assistive technologies (report ready, error).
    void announced(const QString& text);
    // The sheet should close (after a written export).
    void closeRequested();

private:
    void choicesChanged(const std::string& keyBefore);
    void designChanged();
    void applyResult(const std::string& key, std::uint64_t revision, MachineExport result);
    void applyFailure(const std::string& key, std::string message);
    void finishWrite(bool scripted, const std::optional<std::string>& failure,
                     const std::filesystem::path& destination);
    std::optional<Hoop> chosenHoop() const;
    // Ends the script's export request as failed for `reason`.
    void failScriptedExport(const std::string& reason);

    QPointer<DesignEditorModel> editor_;
    // The editor's screen state (sheet flags, the script's export request); it goes with the
    // editor, so it is held as weakly as the editor.
    QPointer<EditorScreenModel> screen_;
    ExportServices services_;
    std::unique_ptr<LatestJobs> jobs_;

    std::vector<MachineFormat> formats_;
    std::string formatID_ = "pes";
    int pesVersion_ = 6;
    int hoopChoice_ = 0;
    std::optional<MachineExport> preview_;
    std::optional<std::string> failure_;
    bool acknowledged_ = false;
    bool preparing_ = true;
    std::optional<std::string> preparedRequestID_;
    std::optional<std::string> runningKey_;
    bool writing_ = false;
    bool written_ = false;
    bool showTransfer_ = false;
    std::optional<MachineExport> transferExport_;
    bool local_bernina_ = true; // used without a settings store
    // The editor's revision the current request is for, and the one the shown preview was
    // prepared at.
    std::uint64_t designRevision_ = 0;
    std::uint64_t preparedRevision_ = 0;
};

} // namespace qm
