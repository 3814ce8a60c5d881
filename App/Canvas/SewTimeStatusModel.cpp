/*
 * Works out a stitch count and sewing time for the displayed design on an executor and turns the
 * answer into status bar text. A new scene id or a change to either profile setting leads to
 * restartIfNeeded(), which calls start() when requestKey() differs from startedRequest_. start()
 * clears the old result, then gives the job its own design and profile; the callbacks store an
 * estimate or a failure and mark the key in completedRequest_. label() shows a result only while
 * that mark equals the key computed at that moment, so in between it reads "Estimating…".
 */
#include "App/Canvas/SewTimeStatusModel.h"

#include <functional>

#include <QLocale>

#include "App/Editor/DesignEditorModel.h"
#include "App/Sessions/EditorCommands.h"
#include "App/Kit/SettingsStore.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Kit/SewSpeedProfileStore.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"

namespace qm {

namespace {

// start() and isRunning() share this one stream key; a second key would let two estimates run side
// by side.
constexpr char kJob[] = "sewTime";

template <typename T>
void mix(std::size_t& seed, const T& value)
{
    // The shifts bring in the earlier values, so the order of the calls matters. With seed 0 they
    // add nothing, and the first call leaves just the value's hash plus the constant.
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

} // namespace

SewSpeedProfile resolvedSewSpeedProfile(const std::string& selectedID, const std::string& profilesData)
{
    if (!profilesData.empty()) {
        try {
            const Json list = parseJson(profilesData);
            if (list.is_array())
                for (const auto& entry : list) {
                    // The inner try keeps one bad entry from hiding good ones after it. The first
                    // entry that decodes and has the id wins over later duplicates.
                    try {
                        SewSpeedProfile profile = SewSpeedProfile::fromJson(entry);
                        if (profile.id == selectedID)
                            return profile;
                    } catch (const std::exception&) {
                        // An undecodable entry is skipped.
                    }
                }
        } catch (const std::exception&) {
            // Undecodable bytes fall back to the standard profile.
        }
    }
    return SewSpeedProfile::standard();
}

SewTimeStatusModel::SewTimeStatusModel(DesignEditorModel* editor, SettingsStore* settings,
                                       std::shared_ptr<Executor> executor, QObject* parent)
    : QObject(parent), editor_(editor), settings_(settings), jobs_(this, std::move(executor))
{
    if (settings_)
        connect(settings_, &SettingsStore::changed, this, [this](const QString& key) {
            if (key == QLatin1String(profilesKey) || key == QLatin1String(selectedKey)) {
                // Sent even when the key turns out unchanged and no run starts.
                emit changed();
                restartIfNeeded();
            }
        });
}

SewTimeStatusModel::~SewTimeStatusModel()
{
    // The job callbacks capture this, so runs are cancelled before the members go away.
    jobs_.cancelAll();
}

void SewTimeStatusModel::setSceneID(const Uuid& sceneID)
{
    // Without the second test, a first id equal to the initial sceneID_ would never start an
    // estimate.
    if (sceneID_ == sceneID && startedRequest_)
        return;
    sceneID_ = sceneID;
    restartIfNeeded();
}

SewSpeedProfile SewTimeStatusModel::resolvedProfile() const
{
    // The same profile in force as the sew-time and stitch-out sheets resolve.
    return SewSpeedProfileStore::currentProfile(settings_.data());
}

std::string SewTimeStatusModel::requestKey() const
{
    const SewSpeedProfile p = resolvedProfile();
    std::size_t seed = 0;
    mix(seed, p.id);
    mix(seed, p.name);
    mix(seed, p.stitchesPerMinute);
    mix(seed, p.efficiency);
    mix(seed, p.travelMMPerSecond);
    mix(seed, p.trimSeconds);
    mix(seed, p.colorChangeSeconds);
    mix(seed, p.stopSeconds);
    // The design itself is not part of the key: a changed design restarts the estimate only by way
    // of a new scene id.
    return sceneID_.string() + "-" + std::to_string(seed);
}

QString SewTimeStatusModel::label(const QLocale& locale) const
{
    if (completedRequest_ && *completedRequest_ == requestKey()) {
        if (!estimate_)
            return QStringLiteral("Estimate unavailable");
        const auto& e = *estimate_;
        // For example 2400 + 60 + 50 + 30 + 10 seconds make 2550, shown as 42.5 minutes.
        const double minutes =
            (e.needleSeconds + e.travelSeconds + e.trimSeconds + e.colorChangeSeconds + e.stopSeconds) / 60.0;
        return locale.toString(static_cast<qlonglong>(e.stitchCount)) + QStringLiteral(" stitches · ≈") +
               locale.toString(minutes, 'f', 1) + QStringLiteral(" min");
    }
    return QStringLiteral("Estimating…");
}

QString SewTimeStatusModel::shortLabel(const QLocale& locale) const
{
    const QString full = label(locale);
    const auto at = full.indexOf(QStringLiteral(" · "));
    // The separator is three characters long. In "12,345 stitches · ≈42.5 min" it is found at 15,
    // so the text from 18 on is returned; the other two labels lack it and come back whole.
    return at < 0 ? full : full.mid(at + 3);
}

QString SewTimeStatusModel::helpText() const
{
    if (failure_)
        return QString::fromStdString(*failure_);
    const QString basis =
        QStringLiteral("Approximate sew time using ") + QString::fromStdString(resolvedProfile().name) + '.';
    if (!canConfigure())
        return basis;
    return basis + QStringLiteral(" Click to configure machine speed and pause assumptions.");
}

bool SewTimeStatusModel::canConfigure() const
{
    return editor_ && editorSheetAvailable(EditorSheet::sewTime);
}

void SewTimeStatusModel::click()
{
    if (canConfigure())
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::sewTime, true);
}

bool SewTimeStatusModel::isRunning() const
{
    return jobs_.isBusy(kJob);
}

void SewTimeStatusModel::restartIfNeeded()
{
    // Compared with the key last started, not last completed, so a run in flight is left alone and
    // a failed one is not repeated for the same key.
    if (startedRequest_ && *startedRequest_ == requestKey())
        return;
    start();
}

void SewTimeStatusModel::start()
{
    const std::string key = requestKey();
    startedRequest_ = key;
    estimate_.reset();
    failure_.reset();
    completedRequest_.reset();
    emit changed();
    if (!editor_) {
        jobs_.cancel(kJob);
        return;
    }
    // The design is taken here, before the job starts, so the worker does not reach into the
    // editor.
    Design design = editor_->displayedDesign();
    SewSpeedProfile profile = resolvedProfile();
    // Starting a job under the same stream key cancels the run in flight.
    jobs_.start(
        kJob,
        [design = std::move(design), profile = std::move(profile)] {
            const auto generated = generateDetailedSequence(design, GenerationContext::defaultContext());
            return SewTimeEstimator::estimate(generated.sequence, profile);
        },
        [this, key](SewTimeBreakdown breakdown) {
            // The profile or scene may have changed since the start; such an answer is dropped.
            if (requestKey() != key)
                return;
            estimate_ = breakdown;
            completedRequest_ = key;
            emit changed();
        },
        [this, key](const std::exception& error) {
            if (requestKey() != key)
                return;
            failure_ = "Could not estimate this design: " + userFacingMessage(error);
            // Completed with estimate_ still empty: label() then says "Estimate unavailable" and
            // helpText() gives the failure.
            completedRequest_ = key;
            emit changed();
        });
}

} // namespace qm

#include "moc_SewTimeStatusModel.cpp"
