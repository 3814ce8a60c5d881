/*
 * Turns the choices and the design's revision into a request key, prepares a report for that key
 * in the background, and allows a write only while the finished report's key equals the current
 * one. Setters compare the key before and after a change and restart the preparation when it
 * differs; a result for a superseded key is dropped. The finished report or error feeds the state,
 * the status line and the enabling rule. It also resumes a pending scripted export, which ends in
 * the same saveExport() as the user's own. Call start() once the sheet is shown, since the
 * constructor prepares nothing.
 */
#include "App/Export/MachineExportSheetModel.h"

#include <functional>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/ExportOperations.h"
#include "App/Export/ExportTexts.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/LatestJobs.h"
#include "App/Kit/Observable.h"
#include "App/Kit/SettingsStore.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Production/Export/MachineProfile.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

namespace {

} // namespace

MachineExportSheetModel::MachineExportSheetModel(DesignEditorModel& editor, ExportServices services, QObject* parent)
    : QObject(parent), editor_(&editor), screen_(&EditorScreenModel::of(editor)), services_(std::move(services)),
      jobs_(std::make_unique<LatestJobs>(this, services_.executor)), formats_(writableMachineFormats())
{
    // Part of the request key, so it must be set before the first report is prepared.
    designRevision_ = editor.revision();
    // Starting defaults from the design's machine profile.
    const auto profile = MachineProfile::named(editor.design().metadata.machineProfileID);
    if (profile)
        if (auto format = profile->recommendedExportFormatID())
            formatID_ = *format;
    // A hoop is suggested only for a design that has none; otherwise choice 0 keeps the design's
    // own hoop.
    if (!editor.design().hoop && profile) {
        const auto& bounds = editor.scene()->bounds();
        // An empty scene is recognised by inverted bounds and counts as 0 by 0. Otherwise the
        // extent is divided by ten: bounds from 0 to 1000 give a width of 100.
        const bool empty = bounds.maxX < bounds.minX || bounds.maxY < bounds.minY;
        const double width = empty ? 0 : (double(bounds.maxX) - double(bounds.minX)) / 10.0;
        const double height = empty ? 0 : (double(bounds.maxY) - double(bounds.minY)) / 10.0;
        // The recommendation is used only if an offered hoop has exactly its width and height; if
        // none matches, the choice stays 0.
        if (auto hoop = profile->recommendedExportHoop(width, height))
            for (int k = 1; k <= 3; ++k)
                if (offeredExportHoops()[k - 1].widthMM == hoop->widthMM &&
                    offeredExportHoops()[k - 1].heightMM == hoop->heightMM) {
                    hoopChoice_ = k;
                    break;
                }
    }
    // Undo can bring back another design, so both fields lead to the revision check in
    // designChanged().
    connect(&editor, &DesignEditorModel::changed, this, [this](EditorField field) {
        if (field == EditorField::design || field == EditorField::undo)
            designChanged();
    });
    connect(screen_.data(), &EditorScreenModel::changed, this, [this](EditorScreenField field) {
        if (field == EditorScreenField::scriptedExport)
            takeScriptedExport();
    });
}

MachineExportSheetModel::~MachineExportSheetModel() = default;

// The first preparation starts before a scripted request is looked at. If the request changes a
// choice, a newer preparation supersedes this one; if not, this one serves the script when it
// finishes.
void MachineExportSheetModel::start()
{
    prepareReport();
    takeScriptedExport();
}

void MachineExportSheetModel::stopPreparation()
{
    jobs_->cancelAll();
    // With no running key, a result that still arrives fails the comparison in applyResult() or
    // applyFailure() and is ignored.
    runningKey_.reset();
}

void MachineExportSheetModel::cancel()
{
    stopPreparation();
    if (screen_)
        screen_->setShowing(EditorSheet::exportMachineFile, false);
    emit closeRequested();
}

// ---- Choices ---------------------------------------------------------------------------

void MachineExportSheetModel::setFormatID(std::string id)
{
    // The key has to be read before the assignment, or choicesChanged() would see no difference
    // and keep the old report.
    const auto before = requestKey();
    if (assignIfChanged(formatID_, std::move(id)))
        choicesChanged(before);
}

void MachineExportSheetModel::setPESVersion(int version)
{
    const auto before = requestKey();
    if (assignIfChanged(pesVersion_, version))
        choicesChanged(before);
}

bool MachineExportSheetModel::berninaUSBSet() const
{
    if (!services_.settings)
        return local_bernina_;
    // With a settings store the switch outlives the sheet, and it counts as on until a value has
    // been stored.
    return services_.settings->value(berninaKey, true).toBool();
}

// The switch enters the key only for the "exp" format. With another format the new value is kept
// and listeners are told, but the current report stays valid.
void MachineExportSheetModel::setBerninaUSBSet(bool on)
{
    const auto before = requestKey();
    if (berninaUSBSet() == on)
        return;
    if (services_.settings)
        services_.settings->setValue(berninaKey, on);
    else
        local_bernina_ = on;
    choicesChanged(before);
}

void MachineExportSheetModel::setHoopChoice(int choice)
{
    const auto before = requestKey();
    if (assignIfChanged(hoopChoice_, choice))
        choicesChanged(before);
}

void MachineExportSheetModel::setAcknowledged(bool value)
{
    if (assignIfChanged(acknowledged_, value))
        emit changed();
}

void MachineExportSheetModel::choicesChanged(const std::string& keyBefore)
{
    // A new key makes the shown report stale, and prepareReport() emits changed() itself; the
    // other branch covers changes that leave the key as it was.
    if (requestKey() != keyBefore)
        prepareReport();
    else
        emit changed();
}

void MachineExportSheetModel::designChanged()
{
    if (!editor_)
        return;
    // Taken while designRevision_ still holds the old revision, so a notification without a new
    // revision does not discard the report or the acknowledgement.
    const auto before = requestKey();
    designRevision_ = editor_->revision();
    if (requestKey() != before)
        prepareReport();
}

std::vector<std::pair<std::string, std::string>> MachineExportSheetModel::formatEntries() const
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& format : formats_)
        out.emplace_back(format.id, formatPickerLabel(format));
    return out;
}

std::vector<std::pair<int, std::string>> MachineExportSheetModel::hoopEntries() const
{
    const auto& hoop = editor_->design().hoop;
    std::vector<std::pair<int, std::string>> out{{0, hoop ? "Document hoop: " + hoop->name : "No hoop selected"}};
    for (int k = 1; k <= 3; ++k)
        out.emplace_back(k, offeredExportHoops()[k - 1].name);
    return out;
}

// Choice 0 may yield no hoop at all, and the report is then prepared without one.
std::optional<Hoop> MachineExportSheetModel::chosenHoop() const
{
    if (hoopChoice_ >= 1)
        return offeredExportHoop(hoopChoice_);
    return editor_->design().hoop;
}

// ---- Preparation ---------------------------------------------------------------------------

std::string MachineExportSheetModel::requestKey() const
{
    // With the starting choices and revision 12 the key is "pes-6-false-0-12". The PES version is
    // included for other formats too, so changing it restarts their report as well.
    const bool bernina = formatID_ == "exp" && berninaUSBSet();
    return formatID_ + "-" + std::to_string(pesVersion_) + "-" + (bernina ? "true" : "false") + "-" +
           std::to_string(hoopChoice_) + "-" + std::to_string(designRevision_);
}

// Clears everything that belonged to the previous report before the job starts, including the
// acknowledgement, so a review of one report cannot enable the export of another.
void MachineExportSheetModel::prepareReport()
{
    if (!editor_)
        return;
    const auto key = requestKey();
    runningKey_ = key;
    preparedRequestID_.reset();
    preview_.reset();
    failure_.reset();
    acknowledged_ = false;
    preparing_ = true;
    written_ = false;
    emit changed();

    WriteOptions options = WriteOptions::defaults();
    options.pesVersion = pesVersion_;
    const bool bernina = formatID_ == "exp" && berninaUSBSet();
    // The job gets its own copies of the design and the choices, so editing can go on while it
    // runs without affecting the result.
    auto work = [design = editor_->design(), formatID = formatID_, options, hoop = chosenHoop(), bernina] {
        return MachineExport::prepare(design, formatID, options, hoop, bernina, CodecRegistry::standard());
    };
    // Key and revision travel with the job, because the members may have moved on by the time it
    // finishes.
    jobs_->start(
        "prepare", std::move(work),
        [this, key, revision = designRevision_](MachineExport result) {
            applyResult(key, revision, std::move(result));
        },
        [this, key](const std::exception& error) { applyFailure(key, userFacingMessage(error)); });
}

void MachineExportSheetModel::applyResult(const std::string& key, std::uint64_t revision, MachineExport result)
{
    // The choices or the design changed, or the preparation was stopped, after this job began; its
    // result must not replace the newer state.
    if (runningKey_ != key)
        return;
    runningKey_.reset();
    preview_ = std::move(result);
    preparedRevision_ = revision;
    preparedRequestID_ = key;
    emit announced(QString::fromStdString(compatibilityReportStatus(
        exportWarningCount(*preview_), preview_->hoop.has_value(), preview_->requiresAcknowledgment())));
    preparing_ = false;
    emit changed();
    // Comes last because it returns early while preparing_ is set or the prepared key is missing.
    // It may go straight on to write the file and close the sheet.
    completeScriptedExport();
}

void MachineExportSheetModel::applyFailure(const std::string& key, std::string message)
{
    if (runningKey_ != key)
        return;
    runningKey_.reset();
    failure_ = std::move(message);
    // A failed preparation also counts as answered for its key. Otherwise state() would stay at
    // preparing and a waiting script would not get its reason.
    preparedRequestID_ = key;
    emit announced(QString::fromStdString("Error: " + *failure_));
    preparing_ = false;
    emit changed();
    completeScriptedExport();
}

// ---- What the sheet shows ----------------------------------------------------------------------

MachineExportSheetModel::State MachineExportSheetModel::state() const
{
    // The order of the tests is the priority: a write in progress or completed hides whatever the
    // report says.
    if (writing_)
        return State::writing;
    if (written_)
        return State::written;
    if (preparing_ || !preparedRequestID_ || *preparedRequestID_ != requestKey())
        return State::preparing;
    // A failed write leaves the preview in place but sets failure_, so the sheet shows failed
    // while canExport() still permits another attempt.
    if (!preview_ || failure_)
        return State::failed;
    // Ready is also returned for a report that still awaits acknowledgement, so use canExport() to
    // decide whether a write is allowed.
    if (preview_->requiresAcknowledgment() && acknowledged_)
        return State::acknowledged;
    return State::ready;
}

std::string MachineExportSheetModel::fileName() const
{
    if (editor_->filePath())
        return editor_->filePath()->filename().string();
    return editor_->sourceName();
}

std::optional<std::string> MachineExportSheetModel::profileNote() const
{
    const auto profile = MachineProfile::named(editor_->design().metadata.machineProfileID);
    if (!profile)
        return std::nullopt;
    return "Starting defaults from " + profile->name +
           ". Confirm your exact model, format and hoop; these are family recommendations.";
}

std::vector<ReportLine> MachineExportSheetModel::reportLines() const
{
    return compatibilityReportLines(preparing_, preview_, failure_, editor_->design());
}

std::optional<std::string> MachineExportSheetModel::statusLine() const
{
    // Uses the same staleness test as state() and canExport(), so the waiting text shows exactly
    // when the report does not match the current choices.
    if (preparing_ || !preparedRequestID_ || *preparedRequestID_ != requestKey())
        return std::string(waitingStatus);
    if (preview_ && preview_->requiresAcknowledgment() && !acknowledged_)
        return std::string(reviewStatus);
    if (!preview_)
        return std::string(failedStatus);
    return std::nullopt;
}

// The key comparison ties the bytes to be written to the present choices and revision; a preview
// alone is not enough.
bool MachineExportSheetModel::canExport() const
{
    return !preparing_ && preparedRequestID_ && *preparedRequestID_ == requestKey() && preview_ &&
           (!preview_->requiresAcknowledgment() || acknowledged_) && !writing_;
}

// ---- Actions -----------------------------------------------------------------------------------

void MachineExportSheetModel::saveExport()
{
    if (!editor_ || !canExport())
        return;
    const auto& request = screen_->scriptedExport();
    const bool scripted = request && request->destination;
    std::filesystem::path destination;
    bool replaceCompanions = false;
    if (scripted) {
        // Copied, because finishWrite() clears the request before it reports this path in the
        // outcome. On this path no question is asked and replaceCompanions stays false.
        destination = *request->destination;
    } else {
        if (!services_.dialogs)
            return;
        const auto& format = preview_->format();
        SavePanelRequest panel;
        panel.title = "Export Machine File";
        panel.suggestedName = replacingExtension(fileName(), format.extensions.front());
        panel.filters.push_back(FileFilter{format.name, format.extensions});
        auto chosen = services_.dialogs->saveFile(panel);
        if (!chosen)
            return;
        destination = *chosen;
        // The panel confirmed replacing the machine file; companions of the same name are
        // replaced only when the user says so.
        const auto existing = preview_->existingCompanions(destination);
        if (!existing.empty()) {
            std::vector<std::string> names;
            for (const auto& path : existing)
                names.push_back(path.filename().string());
            AlertRequest alert;
            alert.title = existing.size() < 2 ? "Replace existing companion file?" : "Replace existing companion files?";
            alert.message = localeAndList(names) + (existing.size() < 2 ? " already exists" : " already exist") +
                            " beside the machine file.";
            alert.buttons = {{"Cancel", AlertButton::Role::cancel}, {"Replace", AlertButton::Role::destructive}};
            // The answer is compared with the index of the button: 0 is Cancel, 1 is Replace.
            // Anything but 1 ends the export before a byte is written.
            if (services_.dialogs->alert(alert) != 1)
                return;
            replaceCompanions = true;
        }
    }
    // Listeners are told before the write, which runs right here, and canExport() refuses a second
    // export until the flag is cleared.
    writing_ = true;
    emit changed();
    std::optional<std::string> failure;
    try {
        // Passes the revision the report was prepared at, which need not be the editor's present
        // one.
        exportOperations::writeExport(*editor_, *preview_, destination, preparedRevision_, replaceCompanions);
    } catch (const std::exception& error) {
        failure = "Couldn't export: " + exportFailureMessage(error);
    }
    // Cleared before finishWrite() emits changed(), or listeners would still read the state as
    // writing.
    writing_ = false;
    finishWrite(scripted, failure, destination);
}

void MachineExportSheetModel::finishWrite(bool scripted, const std::optional<std::string>& failure,
                                          const std::filesystem::path& destination)
{
    // After a failure the sheet stays open with its preview and acknowledgement, so the user can
    // try another destination. A script's request is ended instead of being retried.
    if (failure) {
        failure_ = failure;
        if (scripted) {
            failScriptedExport(*failure);
        }
        emit announced(QString::fromStdString("Error: " + *failure));
        emit changed();
        return;
    }
    if (auto session = editor_->lessonSession()) {
        if (services_.noteLessonExport)
            services_.noteLessonExport(session, editor_->design());
        else
            session->exported = true;
        editor_->setLessonSession(session);
    }
    if (scripted) {
        // The request is removed before the outcome is set, so whoever reacts to the outcome finds
        // nothing pending.
        screen_->setScriptedExport(std::nullopt);
        screen_->setScriptedExportOutcome(EditorScreenModel::ScriptedExportOutcome::written(destination));
    }
    written_ = true;
    emit changed();
    // Closes the sheet the same way as Cancel does; written_ is already set, so the last state
    // shown is written.
    cancel();
}

void MachineExportSheetModel::applyFix(const QualityFix& fix)
{
    if (!editor_ || editor_->isReadOnly())
        return;
    const auto& objects = editor_->design().objects;
    // The fix was computed from an earlier copy of the design, so its object is looked up again by
    // id. If it has since been deleted or locked, nothing happens.
    const auto current = std::find_if(objects.begin(), objects.end(),
                                      [&](const DesignObject& object) { return object.id() == fix.object.id(); });
    if (current == objects.end() || current->base().locked)
        return;
    editor_->perform(DesignCommand(DesignCommand::ReplaceObject{fix.object.id(), fix.object}), fix.title);
}

void MachineExportSheetModel::sendToMachine()
{
    if (!canExport())
        return;
    // A copy, so the send sheet keeps the reviewed export even if a later change resets preview_.
    transferExport_ = preview_;
    showTransfer_ = true;
    emit changed();
}

void MachineExportSheetModel::setShowTransfer(bool value)
{
    if (showTransfer_ == value)
        return;
    showTransfer_ = value;
    // Frees the copied export as soon as the send sheet closes.
    if (!value)
        transferExport_.reset();
    emit changed();
}

// ---- Scripted export -----------------------------------------------------------------------------

namespace {

// Why a scripted request cannot be carried out (a hoop the sheet does not offer, a destination
// outside an existing folder), or nothing.
std::optional<std::string> scriptedExportRefusal(const EditorScreenModel::ScriptedExport& request)
{
    if (request.hoopName && std::none_of(offeredExportHoops().begin(), offeredExportHoops().end(),
                                         [&](const Hoop& hoop) { return hoop.name == *request.hoopName; }))
        return "The export sheet offers no hoop named “" + *request.hoopName + "”.";
    if (request.destination) {
        std::error_code error;
        // The error code overload makes an unreadable path count as no folder instead of throwing.
        // A bare "rose.pes" is refused too, because its parent path is empty.
        if (request.destination->empty() || !std::filesystem::is_directory(request.destination->parent_path(), error))
            return "The export destination “" + request.destination->string() + "” is not in an existing folder.";
    }
    return std::nullopt;
}

} // namespace

void MachineExportSheetModel::takeScriptedExport()
{
    if (!editor_)
        return;
    if (const auto& request = screen_->scriptedExport()) {
        // Copied, because ending the request or the signals sent by the setters below may change
        // the one held by the screen.
        const auto wanted = *request;
        // A request the sheet cannot carry out is answered at once, so the script does not
        // wait for its time limit.
        if (const auto refusal = scriptedExportRefusal(wanted)) {
            failScriptedExport(*refusal);
            return;
        }
        // Without a hoop name the script means the design's own hoop, which also overrides a hoop
        // suggested from the machine profile.
        int choice = 0;
        if (wanted.hoopName)
            for (int k = 1; k <= 3; ++k)
                if (offeredExportHoops()[k - 1].name == *wanted.hoopName) {
                    choice = k;
                    break;
                }
        setFormatID(wanted.formatID);
        // Each setter can start a preparation. If both do, the running key belongs to the second,
        // and the first result is dropped.
        setHoopChoice(choice);
    }
    // Needed when the choices already matched and the report is finished, as no further result
    // would arrive to resume the script. While a preparation runs, this call simply returns.
    completeScriptedExport();
}

void MachineExportSheetModel::failScriptedExport(const std::string& reason)
{
    screen_->setScriptedExport(std::nullopt);
    screen_->setScriptedExportOutcome(EditorScreenModel::ScriptedExportOutcome::failed(reason));
}

void MachineExportSheetModel::completeScriptedExport()
{
    if (!editor_)
        return;
    const auto request = screen_->scriptedExport();
    // A request without a destination only sets the choices; the user then exports through the
    // save panel.
    if (!request || !request->destination)
        return;
    // If the format or hoop was changed after the request was taken, it stays pending rather than
    // writing something the script did not ask for.
    if (formatID_ != request->formatID)
        return;
    if (request->hoopName) {
        // The lower bound is tested first, since choice 0 would index the entry before the first
        // hoop.
        if (hoopChoice_ < 1 || offeredExportHoops()[hoopChoice_ - 1].name != *request->hoopName)
            return;
    } else if (hoopChoice_ != 0) {
        return;
    }
    if (preparing_ || !preparedRequestID_ || *preparedRequestID_ != requestKey())
        return;
    // The preparation is finished here, so a missing preview means it failed; the script receives
    // that error as its reason.
    if (!preview_) {
        const std::string reason = failure_ ? *failure_ : std::string("No export report is available.");
        failScriptedExport(reason);
        return;
    }
    if (preview_->requiresAcknowledgment()) {
        if (!request->acknowledgeWarnings) {
            failScriptedExport(unacknowledgedScript);
            return;
        }
        // Stands in for the review checkbox, without which canExport() would make saveExport()
        // return silently.
        setAcknowledged(true);
    }
    saveExport();
}

} // namespace qm

#include "moc_MachineExportSheetModel.cpp"
