#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>

#include "App/Kit/LatestJobs.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Model/SewSpeedProfile.h"
#include "Engine/Production/Sewing/SewTimeEstimator.h"

namespace qm {

class DesignEditorModel;
class SettingsStore;

// The stored profiles' bytes (a JSON array of profiles) and the selected id to the profile to
// estimate with: the stored profile of that id, else the standard one. Never fails.
SewSpeedProfile resolvedSewSpeedProfile(const std::string& selectedID, const std::string& profilesData);

// The stitch count and sewing-time readout of the status bar. The estimate of the displayed
// design runs in the background for the scene on show and the selected speed profile; a
// newer scene or profile cancels the run in flight (latest only), so a stale figure is never
// shown. Main thread only.
class SewTimeStatusModel final : public QObject {
    Q_OBJECT
public:
    static constexpr char profilesKey[] = "sewSpeedProfiles";
    static constexpr char selectedKey[] = "selectedSewSpeedProfile";

    SewTimeStatusModel(DesignEditorModel* editor, SettingsStore* settings,
                       std::shared_ptr<Executor> executor = poolExecutor(), QObject* parent = nullptr);
    ~SewTimeStatusModel() override;

    // The scene on show; a new id restarts the estimate.
    void setSceneID(const Uuid& sceneID);
    const Uuid& sceneID() const { return sceneID_; }

    SewSpeedProfile resolvedProfile() const;
    // Scene id, "-", and a hash of every field of the resolved profile.
    std::string requestKey() const;
    // "12,345 stitches · ≈42.5 min", "Estimate unavailable" or "Estimating…".
    QString label(const QLocale& locale = QLocale()) const;
    // The same without the stitch count, where the whole label does not fit: "≈42.5 min".
    QString shortLabel(const QLocale& locale = QLocale()) const;
    QString helpText() const;
    // True when a click has a sheet to open: the readout is a button only then.
    bool canConfigure() const;
    // Opens the sew-time sheet.
    void click();

    const std::optional<SewTimeBreakdown>& estimate() const { return estimate_; }
    const std::optional<std::string>& failure() const { return failure_; }
    // Starts a run when the request key changed since the last start.
    void restartIfNeeded();
    // True while a run is in flight.
    bool isRunning() const;

signals:
    void changed();

private:
    void start();

    QPointer<DesignEditorModel> editor_;
    QPointer<SettingsStore> settings_;
    Uuid sceneID_;
    std::optional<SewTimeBreakdown> estimate_;
    std::optional<std::string> completedRequest_;
    std::optional<std::string> failure_;
    std::optional<std::string> startedRequest_;
    LatestJobs jobs_;
};

} // namespace qm
