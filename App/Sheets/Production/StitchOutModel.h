#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include "App/Sheets/Kit/PausedWork.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/SewSpeedProfile.h"

namespace qm {

class DesignEditorModel;
class DialogService;
class SettingsStore;

// The "Stitch-Out Sheet" without a display: the thread length multiplier and tail allowance,
// and the worksheet PDF of the editor's design under them and the sew-speed profile in force,
// prepared in the background after a short pause (every change of the design, a field or the
// stored profiles stops the run in flight). Only a PDF of the values on screen is offered
// for preview, saving and printing. The sheet changes nothing in the design and never writes
// the stored profiles. Main thread only.
class StitchOutModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Stitch-Out Sheet";

    // What one worksheet is made from.
    struct Request {
        Design design;
        double multiplier = 1.5;
        double tail = 0.1;
        SewSpeedProfile profile;
        bool operator==(const Request&) const = default;
    };

    StitchOutModel(DesignEditorModel* editor, SettingsStore* store, std::shared_ptr<DialogService> dialogs,
                   std::chrono::milliseconds pause = PausedWork::standardPause,
                   std::shared_ptr<Executor> executor = poolExecutor(), QObject* parent = nullptr);
    ~StitchOutModel() override;

    // The worksheet's bytes: the stitch-out report drawn by the engine. Throws the report's
    // and the drawing's errors, and CancellationError when stopped.
    static QByteArray worksheet(const Request& request);
    // The base name of the file (or of the source name) without its extension, then
    // "-stitch-out.pdf".
    static std::string suggestedFileName(const std::optional<std::filesystem::path>& filePath,
                                         const std::string& sourceName);

    double multiplier() const { return multiplier_; }
    double tailMeters() const { return tailMeters_; }
    void setMultiplier(double value);
    void setTailMeters(double value);

    bool preparing() const { return preparing_; }
    const std::optional<std::string>& failure() const { return failure_; }
    // The PDF of the values on screen; none while it is being prepared or failed.
    std::optional<QByteArray> currentPDF() const;
    std::uint64_t startedRuns() const { return work_.starts(); }

    // Asks for a destination and writes the PDF there atomically; a failed write shows the
    // system's description. True when written.
    bool savePDF();
    // Writes the PDF to `destination` atomically; a failure goes to the failure line.
    bool writePDF(const std::filesystem::path& destination);

    void close();

signals:
    void changed();

private:
    Request currentRequest() const;
    void restart();

    QPointer<DesignEditorModel> editor_;
    QPointer<SettingsStore> store_;
    std::shared_ptr<DialogService> dialogs_;
    double multiplier_ = 1.5;
    double tailMeters_ = 0.1;
    std::optional<QByteArray> pdfData_;
    bool preparing_ = true;
    std::optional<std::string> failure_;
    PausedWork work_;
};

} // namespace qm
