#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>

#include "App/Sheets/Kit/PausedWork.h"
#include "Engine/Model/SewSpeedProfile.h"
#include "Engine/Production/Sewing/SewTimeEstimator.h"

namespace qm {

class DesignEditorModel;
class SettingsStore;

// The "Sew-Time Estimate" sheet without a display: a working copy of a speed profile, the
// estimate of the editor's design under it (in the background, after a short pause, the run
// in flight stopped by every change of the design or the profile), and saving the profile as
// a machine profile in the settings store. The sheet never changes the design. Main thread
// only.
class SewTimeSheetModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Sew-Time Estimate";
    static constexpr const char* savedText = "Saved for future estimates.";

    SewTimeSheetModel(DesignEditorModel* editor, SettingsStore* store,
                      std::chrono::milliseconds pause = PausedWork::standardPause,
                      std::shared_ptr<Executor> executor = poolExecutor(), QObject* parent = nullptr);
    ~SewTimeSheetModel() override;

    // "0 s", "<1 s", "42 s", "12.6 min": a full stop, no grouping, whatever the locale.
    static QString durationText(double seconds);
    // "12,345 needle cycles · 3 color changes · 2 trims · 1 stops"; only the stitch count is
    // grouped by the locale.
    static QString countsText(const SewTimeBreakdown& breakdown, const QLocale& locale = QLocale());

    // The profiles of the picker and the stored selection it shows.
    std::vector<SewSpeedProfile> profiles() const;
    std::string selectedID() const;

    const SewSpeedProfile& profile() const { return profile_; }
    // An edit of the working profile: nothing is stored; the estimate starts again.
    void setProfile(const SewSpeedProfile& profile);
    // Stores the pick as the selection and takes its profile, dropping unsaved edits.
    void pick(const std::string& id);
    bool canSave() const;
    // Saves the working profile and selects it; a failure goes to the failure line.
    void save();

    bool calculating() const { return calculating_; }
    const std::optional<SewTimeBreakdown>& estimate() const { return estimate_; }
    const std::optional<std::string>& failure() const { return failure_; }
    const std::optional<std::string>& savedMessage() const { return savedMessage_; }
    // How many estimates have been started (a pause that is cut short starts none).
    std::uint64_t startedRuns() const { return work_.starts(); }

    // Stops the estimate; the sheet is closing.
    void close();

signals:
    void changed();

private:
    void restart();

    QPointer<DesignEditorModel> editor_;
    QPointer<SettingsStore> store_;
    SewSpeedProfile profile_ = SewSpeedProfile::standard();
    std::optional<SewTimeBreakdown> estimate_;
    std::optional<std::string> failure_;
    std::optional<std::string> savedMessage_;
    bool calculating_ = true;
    PausedWork work_;
};

} // namespace qm
