/*
 * Runs the design checks for a scene and answers which findings belong to the object playback has
 * reached. analyze() clears the old results, starts a background job and stores its findings
 * together with the scene's id. activeIssues() and select() then compare that id with the scene
 * they are given and refuse results of another scene. A generation number ties each outcome to the
 * analyze() call that started it, and cancel() makes the running one outdated.
 */
#include "App/Playback/PlaybackChecksModel.h"

#include <algorithm>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Observable.h"
#include "App/Playback/PlaybackModel.h"
#include "Engine/Production/Checks/QualityLint.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

namespace {
// start(), isBusy() and cancel() must all use this one key, or a new analysis would not replace
// the running one.
constexpr const char* jobKey = "checks";
}

PlaybackChecksModel::PlaybackChecksModel(std::shared_ptr<Executor> executor, Checks checks, QObject* parent)
    : QObject(parent), checks_(checks ? std::move(checks) : Checks(&QualityLint::inspectCancellable)),
      jobs_(this, std::move(executor))
{
}

PlaybackChecksModel::~PlaybackChecksModel() = default;

void PlaybackChecksModel::setAnalyzing(bool value)
{
    if (assignIfChanged(isAnalyzing_, value))
        emit changed(Field::isAnalyzing);
}

void PlaybackChecksModel::setResults(std::vector<QualityIssue> issues, std::optional<Uuid> sceneID)
{
    std::map<Uuid, std::vector<QualityIssue>> grouped;
    // Grouping has to come first, because the list is moved into issues_ right after. Each group
    // keeps the order of the full list.
    for (const auto& issue : issues)
        grouped[issue.objectID].push_back(issue);
    if (assignIfChanged(issues_, std::move(issues)))
        emit changed(Field::issues);
    if (assignIfChanged(byObject_, std::move(grouped)))
        emit changed(Field::byObject);
    if (assignIfChanged(sceneID_, sceneID))
        emit changed(Field::sceneID);
}

void PlaybackChecksModel::analyze(const Design& design, const StitchScene& scene)
{
    const auto generation = generation_.next();
    emit changed(Field::generation);
    // This also empties sceneID_, so isCurrent() is false until new results arrive.
    setResults({}, std::nullopt);
    setAnalyzing(true);
    const Uuid sceneID = scene.id();
    auto done = [this, generation](std::optional<std::vector<QualityIssue>> result, std::optional<Uuid> id) {
        // A newer analysis owns the state; this outcome is dropped untouched.
        if (!generation_.isCurrent(generation))
            return;
        setAnalyzing(false);
        if (result)
            setResults(std::move(*result), id);
    };
    // Starting a job of the same key cancels the running one (its checks stop at their next
    // cancellation test) and drops its outcome.
    jobs_.start(
        jobKey, [checks = checks_, design] { return checks(design); },
        [done, sceneID](std::vector<QualityIssue> issues) { done(std::move(issues), sceneID); },
        [done](const std::exception&) { done(std::nullopt, std::nullopt); });
}

void PlaybackChecksModel::cancel()
{
    // Without running work nothing changes, so finished results survive a call to cancel().
    if (!jobs_.isBusy(jobKey) && !isAnalyzing_)
        return;
    jobs_.cancel(jobKey);
    // An outcome that still arrives now fails the generation test in analyze().
    generation_.invalidate();
    emit changed(Field::generation);
    setAnalyzing(false);
}

std::vector<QualityIssue> PlaybackChecksModel::activeIssues(const StitchScene& scene, std::int64_t position) const
{
    if (!isCurrent(scene) || position < 1)
        return {};
    // The position counts shown segments, so the last one drawn has index position - 1: at
    // position 5 that is segment 4.
    const auto* range = scene.objectAtSegment(position - 1);
    if (!range)
        return {};
    const auto found = byObject_.find(range->objectID);
    return found == byObject_.end() ? std::vector<QualityIssue>{} : found->second;
}

bool PlaybackChecksModel::select(const QualityIssue& issue, DesignEditorModel& editor, PlaybackModel& playback) const
{
    const auto& scene = *editor.scene();
    if (!isCurrent(scene))
        return false;
    // The caller may hold an issue from an earlier run, so it has to equal one in the present
    // list.
    if (std::find(issues_.begin(), issues_.end(), issue) == issues_.end())
        return false;
    if (!editor.design().object(issue.objectID))
        return false;
    // seek() does not stop the clock, so without this playback would run on past the selected
    // object.
    playback.pause();
    editor.setSelectedObjectID(issue.objectID);
    editor.setSelectedStitchIndex(std::nullopt);
    for (const auto& range : scene.objectRanges()) {
        if (range.objectID != issue.objectID)
            continue;
        const auto& segments = range.segments;
        // One past the lower bound makes the object's first segment the last one drawn. For a
        // range starting at 10 the position becomes 11, and activeIssues() then looks up segment
        // 10, which is in this object.
        playback.seek(segments.isEmpty() ? segments.lowerBound : segments.lowerBound + 1);
        break;
    }
    return true;
}

QString PlaybackChecksTexts::activeBadge(std::int64_t count)
{
    if (count == 1)
        return QStringLiteral("1 check for the current object");
    return QStringLiteral("%1 checks for the current object").arg(count);
}

} // namespace qm

#include "moc_PlaybackChecksModel.cpp"
