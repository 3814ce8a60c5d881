/*
 * Estimates how long the editor's design takes to sew under a working speed profile. Opening, a
 * design change and a profile change all lead to restart(), which clears the old result, copies
 * the design and the profile and hands them to the paused background work. Its callbacks store
 * either a breakdown or a failure and signal the change. Picking and saving also write to the
 * settings store, while setProfile() changes just the working copy.
 */
#include "App/Sheets/Production/SewTimeSheetModel.h"

#include <cmath>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/SettingsStore.h"
#include "App/Kit/SewSpeedProfileStore.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"

namespace qm {

SewTimeSheetModel::SewTimeSheetModel(DesignEditorModel* editor, SettingsStore* store, std::chrono::milliseconds pause,
                                     std::shared_ptr<Executor> executor, QObject* parent)
    : QObject(parent), editor_(editor), store_(store), work_(this, pause, std::move(executor))
{
    // On opening: the profile in force becomes the working profile and is stored as the
    // selection, even when it did not change.
    profile_ = SewSpeedProfileStore::currentProfile(store_.data());
    if (store_)
        store_->setValue(QLatin1String(SewSpeedProfileStore::selectedKey), QString::fromStdString(profile_.id));
    if (editor_)
        connect(editor_, &DesignEditorModel::changed, this, [this](EditorField field) {
            // Other editor fields do not enter the estimate, so they do not restart it.
            if (field == EditorField::design)
                restart();
        });
    SewSpeedProfileStore::observe(store_, this, [this] { emit changed(); });
    restart();
}

SewTimeSheetModel::~SewTimeSheetModel()
{
    work_.cancel();
}

QString SewTimeSheetModel::durationText(double seconds)
{
    if (seconds == 0)
        return QStringLiteral("0 s");
    // Written as a negation so that NaN, for which every comparison is false, also ends here, as
    // do negative values.
    if (!(seconds >= 1))
        return QStringLiteral("<1 s");
    if (seconds < 60)
        return QString::number(seconds, 'f', 0) + QStringLiteral(" s");
    // Minutes start at 60 seconds: 756 seconds are 12.6 and give "12.6 min".
    return QString::number(seconds / 60, 'f', 1) + QStringLiteral(" min");
}

QString SewTimeSheetModel::countsText(const SewTimeBreakdown& b, const QLocale& locale)
{
    return locale.toString(static_cast<qlonglong>(b.stitchCount)) + QStringLiteral(" needle cycles · ") +
           QString::number(b.colorChanges) + QStringLiteral(" color changes · ") + QString::number(b.trims) +
           QStringLiteral(" trims · ") + QString::number(b.stops) + QStringLiteral(" stops");
}

// Without a store the built-in starting profiles stand in, so the picker still has entries.
std::vector<SewSpeedProfile> SewTimeSheetModel::profiles() const
{
    if (!store_)
        return SewTimeEstimator::startingProfiles();
    return SewSpeedProfileStore::profiles(*store_, SewSpeedProfileStore::profilesData(*store_));
}

std::string SewTimeSheetModel::selectedID() const
{
    return store_ ? SewSpeedProfileStore::selectedID(*store_) : SewSpeedProfile::standard().id;
}

void SewTimeSheetModel::setProfile(const SewSpeedProfile& profile)
{
    // An unchanged profile keeps the finished estimate and sends no signal.
    if (profile == profile_)
        return;
    profile_ = profile;
    restart();
}

void SewTimeSheetModel::pick(const std::string& id)
{
    if (store_)
        store_->setValue(QLatin1String(SewSpeedProfileStore::selectedKey), QString::fromStdString(id));
    // An id that matches no profile leaves the working profile as it is.
    for (const auto& profile : profiles())
        if (profile.id == id) {
            savedMessage_.reset();
            setProfile(profile);
            // setProfile() is silent when the picked profile equals the working one, but the saved
            // message has just been cleared, so the signal is repeated here.
            emit changed();
            return;
        }
}

// Validation reports a bad profile by throwing; here that is turned into a plain answer and the
// reason is dropped.
bool SewTimeSheetModel::canSave() const
{
    try {
        SewTimeEstimator::validate(profile_);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void SewTimeSheetModel::save()
{
    const std::string data = store_ ? SewSpeedProfileStore::profilesData(*store_) : std::string();
    try {
        // Works on the stored data read above and returns both the new data and the profile as
        // saved. If it throws, neither store key has been written and the working profile is
        // unchanged.
        auto saved = SewSpeedProfileStore::save(profile_, data);
        if (store_) {
            store_->setValue(QLatin1String(SewSpeedProfileStore::profilesKey),
                             QByteArray::fromStdString(saved.profilesData));
            store_->setValue(QLatin1String(SewSpeedProfileStore::selectedKey),
                             QString::fromStdString(saved.profile.id));
        }
        savedMessage_ = savedText;
        // A new id is a new request, whose start clears an earlier failure.
        setProfile(saved.profile);
    } catch (const std::exception& error) {
        failure_ = userFacingMessage(error);
    }
    emit changed();
}

void SewTimeSheetModel::close()
{
    // The work is cancelled before the editor is dropped; a later restart() finds no editor and
    // starts nothing.
    work_.cancel();
    editor_ = nullptr;
}

void SewTimeSheetModel::restart()
{
    // The old result is cleared and announced before the pause begins, so no figure is shown for a
    // design or profile it does not belong to.
    calculating_ = true;
    estimate_.reset();
    failure_.reset();
    emit changed();
    if (!editor_) {
        work_.cancel();
        return;
    }
    // Both inputs are copied here, so edits made while the job runs cannot reach it.
    Design design = editor_->design();
    SewSpeedProfile profile = profile_;
    // The callbacks carry no request number: they rely on work_ to hold back the result of a run
    // that has been replaced.
    work_.restart(
        [design = std::move(design), profile = std::move(profile)] {
            return SewTimeEstimator::estimate(
                generateDetailedSequence(design, GenerationContext::defaultContext()).sequence, profile);
        },
        [this](SewTimeBreakdown breakdown) {
            estimate_ = breakdown;
            calculating_ = false;
            emit changed();
        },
        [this](const std::exception& error) {
            failure_ = userFacingMessage(error);
            calculating_ = false;
            emit changed();
        });
}

} // namespace qm

#include "moc_SewTimeSheetModel.cpp"
