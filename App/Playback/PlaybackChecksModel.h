#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "App/Kit/LatestJobs.h"
#include "App/Kit/LatestRequest.h"
#include "Engine/Model/Design.h"
#include "Engine/Production/Checks/QualityIssue.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

class DesignEditorModel;
class PlaybackModel;

// The design checks of the editor's current scene, grouped by object, and which of them
// belong to the object the playback has reached. The checks run in the background, latest
// request only: a newer analysis cancels the running one and its outcome is never shown.
// Main thread only; every field notifies only when it changes.
class PlaybackChecksModel final : public QObject {
    Q_OBJECT
public:
    enum class Field { issues, sceneID, isAnalyzing, generation, byObject };
    using Checks = std::function<std::vector<QualityIssue>(const Design&)>;

    // `checks` defaults to the cancellable design checks.
    explicit PlaybackChecksModel(std::shared_ptr<Executor> executor = poolExecutor(), Checks checks = {},
                                 QObject* parent = nullptr);
    ~PlaybackChecksModel() override;

    const std::vector<QualityIssue>& issues() const { return issues_; }
    const std::optional<Uuid>& sceneID() const { return sceneID_; }
    bool isAnalyzing() const { return isAnalyzing_; }
    std::uint64_t generation() const { return generation_.current(); }
    const std::map<Uuid, std::vector<QualityIssue>>& byObject() const { return byObject_; }

    // Clears the results and checks the design in the background; the results belong to
    // `scene` once they arrive.
    void analyze(const Design& design, const StitchScene& scene);
    // Stops the running analysis (its host went away or moved on); no results are kept.
    void cancel();

    // The issues of the object whose stitches the last drawn segment belongs to; nothing for
    // stale results or position 0.
    std::vector<QualityIssue> activeIssues(const StitchScene& scene, std::int64_t position) const;
    // Pauses, selects the issue's object and shows the design up to its first stitch. False
    // (doing nothing) for stale results, an issue no longer listed or an object that is gone.
    bool select(const QualityIssue& issue, DesignEditorModel& editor, PlaybackModel& playback) const;

    // The results belong to this scene.
    bool isCurrent(const StitchScene& scene) const { return sceneID_ && *sceneID_ == scene.id(); }

signals:
    void changed(qm::PlaybackChecksModel::Field field);

private:
    void setResults(std::vector<QualityIssue> issues, std::optional<Uuid> sceneID);
    void setAnalyzing(bool value);

    Checks checks_;
    std::vector<QualityIssue> issues_;
    std::optional<Uuid> sceneID_;
    bool isAnalyzing_ = false;
    LatestRequest generation_;
    std::map<Uuid, std::vector<QualityIssue>> byObject_;
    LatestJobs jobs_;
};

// The panel's texts.
namespace PlaybackChecksTexts {
inline constexpr const char* title = "Playback Checks";
inline constexpr const char* explanation = "Checks cover each object's full stitch range, not the exact location of a "
                                           "risk. Select a check to pause and inspect its object.";
inline constexpr const char* checking = "Checking design…";
inline constexpr const char* noIssues = "No issues found by these checks.";
inline constexpr const char* note = "Fabric recommendations are starting points for a test sew. Underlay proximity "
                                    "checks compare separate objects; they do not predict physical needle contact.";
inline constexpr const char* currentObject = "Current object";
inline constexpr const char* rowHint = "Pause playback and select the affected object";
// "1 check for the current object", "%lld checks for the current object".
QString activeBadge(std::int64_t count);
} // namespace PlaybackChecksTexts

} // namespace qm
