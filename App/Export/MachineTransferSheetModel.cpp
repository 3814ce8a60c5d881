/*
 * Drives one transfer of an export onto a chosen folder. State starts from restoreDestination(),
 * is edited by the setters and chooseDestination(), and reaches disk through checkDestination(),
 * which hands over to write(). The copy runs as a background job on its own copies of the values,
 * and its outcome returns to handlers that set the success or failure line. The busy flag spans
 * that job and holds off a second write, a new folder choice and forgetting. Changes to what the
 * sheet shows are followed by changed(), and a failure or success line is also sent through
 * announced().
 */
#include "App/Export/MachineTransferSheetModel.h"

#include <fcntl.h>
#include <algorithm>
#include <cstdint>
#include <sys/stat.h>

#include <QLocale>

#include "App/Export/ExportTexts.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/Formatting.h"
#include "App/Kit/LatestJobs.h"
#include "Engine/Production/Export/MachineProfile.h"
#include "Engine/Production/Export/MachineTransfer.h"
#include "Library/LibraryFileRef.h"
#include "Engine/Foundation/Cancellation.h"
#include "Platform/Files/DirectoryHandle.h"

namespace qm {

std::string abbreviatedPath(const std::filesystem::path& path)
{
    return homeAbbreviatedPath(QString::fromStdString(path.string())).toStdString();
}

// The executor is read from the member, not the parameter, which has been moved from by then. This
// relies on services_ being declared before jobs_ in the class.
MachineTransferSheetModel::MachineTransferSheetModel(Inputs inputs, MachineDestinationPreferences destinations,
                                                     ExportServices services, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), destinations_(std::move(destinations)),
      services_(std::move(services)), jobs_(std::make_unique<LatestJobs>(this, services_.executor)),
      transfer_(MachineTransfer::write)
{
}

// Defined here because LatestJobs is only forward declared in the header, and unique_ptr needs the
// complete type to delete it.
MachineTransferSheetModel::~MachineTransferSheetModel() = default;

std::optional<std::int64_t> MachineTransferSheetModel::availableBytes(const std::filesystem::path& folder)
{
    std::error_code error;
    const auto space = std::filesystem::space(folder, error);
    // std::filesystem::space reports a value it can't determine as all bits set, so that counts as
    // unknown, not as a huge drive.
    if (error || space.available == static_cast<std::uintmax_t>(-1))
        return std::nullopt;
    // The cap keeps a count above INT64_MAX from turning negative, which would read as a full
    // drive.
    return static_cast<std::int64_t>(std::min<std::uintmax_t>(space.available, INT64_MAX));
}

std::string MachineTransferSheetModel::notEnoughSpace(std::int64_t available, std::int64_t needed)
{
    return "The drive has only " + formatByteCount(available).toStdString() + " free, but the files need " +
           formatByteCount(needed).toStdString() + ". Make room on the drive, then send the design again.";
}

// A note is kept only together with a failure, so passing no failure clears both lines.
void MachineTransferSheetModel::setFailure(std::optional<std::string> failure, std::optional<std::string> note)
{
    failure_ = std::move(failure);
    failureNote_ = failure_ ? std::move(note) : std::nullopt;
    if (failure_)
        emit announced(QString::fromStdString("Error: " + *failure_));
}

void MachineTransferSheetModel::clearLines()
{
    success_.reset();
    failure_.reset();
    failureNote_.reset();
}

// An unchanged folder returns early and keeps the lines shown. Clearing comes before saving
// because rememberDestination() may set a failure of its own, which the other order would wipe
// out.
void MachineTransferSheetModel::setFolder(std::string folder)
{
    if (folder_ == folder)
        return;
    folder_ = std::move(folder);
    clearLines();
    rememberDestination();
    emit changed();
}

// Unlike the folder, the file name is not saved; restoreDestination() derives it again from the
// source name.
void MachineTransferSheetModel::setFilename(std::string name)
{
    if (filename_ == name)
        return;
    filename_ = std::move(name);
    clearLines();
    emit changed();
}

std::string MachineTransferSheetModel::rootText() const
{
    return root_ ? abbreviatedPath(*root_) : std::string("No destination selected");
}

std::string MachineTransferSheetModel::profileLine() const
{
    const auto profile = MachineProfile::named(inputs_.machineProfileID);
    return "Destination for: " + (profile ? profile->name : std::string("Unassigned machine"));
}

// MachineTransfer::destination throws for values it does not accept. While the user is typing that
// only hides the line; checkDestination() reports the same error as a failure.
std::optional<std::string> MachineTransferSheetModel::destinationLine() const
{
    if (!root_)
        return std::nullopt;
    try {
        return "Destination: " + abbreviatedPath(MachineTransfer::destination(*root_, folder_, filename_));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string MachineTransferSheetModel::summary() const
{
    // The byte count covers the main file alone; companions are mentioned by their extensions
    // without adding their sizes.
    const auto& exported = inputs_.exported;
    std::string text = formatInteger(static_cast<std::int64_t>(exported.data.size())).toStdString() + " bytes · " +
                       exported.format().name;
    if (exported.companions.empty())
        return text + ". The file will be read back and compared with the reviewed export.";
    return text + " with " + companionExtensionList(exported.companions) +
           " companions of the same name. Every file will be read back and compared with the reviewed export.";
}

// A finished transfer blocks another until clearLines() drops the success line, which a changed
// folder or file name does.
bool MachineTransferSheetModel::canWrite() const { return root_ && !filename_.empty() && !success_ && !busy_; }

// The root is not required, so a remembered destination whose drive is absent can still be
// forgotten.
bool MachineTransferSheetModel::canForget() const { return !busy_ && (!bookmark_.empty() || !folder_.empty()); }

std::string MachineTransferSheetModel::replaceTitle() const
{
    return existingNames_.size() < 2 ? "Replace existing machine file?" : "Replace existing machine files?";
}

std::string MachineTransferSheetModel::replaceMessage() const
{
    return localeAndList(existingNames_) + " already " + (existingNames_.size() < 2 ? "exists" : "exist") +
           " in the selected machine folder.";
}

// ---- Actions -------------------------------------------------------------------------------

void MachineTransferSheetModel::restoreDestination()
{
    const auto& extensions = inputs_.exported.format().extensions;
    // The first listed extension of the format is the one used; a format without extensions passes
    // an empty one.
    filename_ = replacingExtension(inputs_.sourceName, extensions.empty() ? std::string() : extensions.front());
    const auto remembered = destinations_.destination(inputs_.machineProfileID);
    bookmark_ = remembered.bookmark;
    folder_ = remembered.folder;
    clearLines();
    // Runs before the bookmark is resolved, so a root left from an earlier showing is dropped if
    // its folder is gone, and the bookmark may then supply one.
    refreshVolumes();
    if (!bookmark_.empty()) {
        try {
            const auto resolved = LibraryFileRef::resolve(bookmark_);
            std::error_code error;
            // With an error code, exists() returns false instead of throwing, so an unreadable
            // path leaves the root as it was.
            if (std::filesystem::exists(resolved.url, error)) {
                root_ = resolved.url;
                if (resolved.bookmarkWasStale) {
                    // A stale bookmark still resolved, so it is renewed while the folder is at
                    // hand. If that fails the old bytes stay in place and are saved again.
                    try {
                        bookmark_ = LibraryFileRef::bookmark(resolved.url);
                    } catch (const std::exception&) {
                    }
                    rememberDestination();
                }
            }
        } catch (const std::exception&) {
            // A remembered folder that is gone reads as no destination, without a message.
        }
    }
    emit changed();
}

void MachineTransferSheetModel::refreshVolumes()
{
    volumes_ = inputs_.volumeSource ? inputs_.volumeSource() : std::vector<DetectedVolume>{};
    std::error_code error;
    // Only the root and the success line go when the folder disappears. The bookmark and relative
    // folder stay, so restoreDestination() can find the drive once it is back.
    if (root_ && !std::filesystem::exists(*root_, error)) {
        root_.reset();
        success_.reset();
    }
    emit changed();
}

void MachineTransferSheetModel::chooseDestination(const std::optional<std::filesystem::path>& start)
{
    if (busy_ || !services_.dialogs)
        return;
    FolderPanelRequest panel;
    panel.title = "Choose Machine Volume or Folder";
    panel.directory = start;
    const auto chosen = services_.dialogs->chooseFolder(panel);
    if (!chosen)
        return;
    try {
        // The bookmark is made first because it may throw; the previous bookmark and root then
        // both stay in use beside the failure line.
        bookmark_ = LibraryFileRef::bookmark(*chosen);
        root_ = *chosen;
        clearLines();
        rememberDestination();
    } catch (const std::exception& error) {
        setFailure(userFacingMessage(error));
    }
    emit changed();
}

// A failed save is shown as a failure, but the values in memory stay and can still be used for a
// transfer.
void MachineTransferSheetModel::rememberDestination()
{
    try {
        destinations_.save(bookmark_, folder_, inputs_.machineProfileID);
    } catch (const std::exception& error) {
        setFailure(userFacingMessage(error));
    }
}

void MachineTransferSheetModel::forgetDestination()
{
    if (busy_)
        return;
    try {
        // The saved entry is removed before the fields are cleared, so a failure leaves the sheet
        // showing what is still remembered.
        destinations_.forget(inputs_.machineProfileID);
    } catch (const std::exception&) {
        setFailure(std::string(forgetFailed));
        emit changed();
        return;
    }
    bookmark_.clear();
    folder_.clear();
    root_.reset();
    clearLines();
    emit changed();
}

// Checks in order: the path is valid, the drive has room, no file of the set is there yet. The
// first two stop with a failure; existing files lead to the replace question, and with none the
// write starts at once.
void MachineTransferSheetModel::checkDestination()
{
    if (!root_ || busy_)
        return;
    try {
        // Called only for the exception it throws on unusable values; the returned path is not
        // needed here.
        MachineTransfer::destination(*root_, folder_, filename_);
    } catch (const std::exception& error) {
        setFailure(userFacingMessage(error));
        emit changed();
        return;
    }
    // Every file is written in full before any name changes: a drive with less room than the
    // whole set is told so now, before anything is written.
    std::int64_t needed = static_cast<std::int64_t>(inputs_.exported.data.size());
    // Companions count towards the need: a 30 KB design with a 10 KB companion needs 40 KB, so 12
    // KB free stops here. Files about to be replaced give no credit.
    for (const auto& companion : inputs_.exported.companions)
        needed += static_cast<std::int64_t>(companion.data.size());
    // Without a freeSpace function, or when it can't tell, the check is skipped and the transfer
    // goes on. Exactly enough room passes.
    if (inputs_.freeSpace)
        if (const auto available = inputs_.freeSpace(*root_); available && *available < needed) {
            setFailure(notEnoughSpace(*available, needed), std::string(keptEarlierFiles));
            emit changed();
            return;
        }
    existingNames_ = MachineTransfer::existingFiles(inputs_.exported, *root_, folder_, filename_);
    if (existingNames_.empty()) {
        write(false);
        return;
    }
    // Without a dialog service the method ends here with existingNames_ filled, so a caller can
    // ask the question itself and then call write(true).
    emit changed();
    if (!services_.dialogs)
        return;
    AlertRequest alert;
    alert.title = replaceTitle();
    alert.message = replaceMessage();
    alert.buttons = {{"Cancel", AlertButton::Role::cancel}, {"Replace", AlertButton::Role::destructive}};
    // Replace is entry 1 of the buttons, counted from 0; any other answer writes nothing.
    if (services_.dialogs->alert(alert) == 1)
        write(true);
}

namespace {

// What the names of a transfer hold in one folder: each file's bytes, or none where missing.
// Read through a folder handle opened before the copy, so that a drive pulled part-way is
// still the one looked at; a file that cannot be read, or is too large to be a machine file,
// makes the whole state unknown.
struct FolderState {
    std::vector<std::optional<Bytes>> files;
    bool known = false;
    bool operator==(const FolderState&) const = default;
};

// 64 MiB, or 67,108,864 bytes; a file of exactly this size is still read.
constexpr std::int64_t largestComparedFile = 64 * 1024 * 1024;

// Walks the relative folder from the root handle, then reads the names in the order given, so that
// two states can be compared entry by entry. Each early return without known set means the state
// can't be told.
FolderState readState(const std::optional<DirectoryHandle>& root, const std::string& folder,
                      const std::vector<std::string>& names)
{
    FolderState state;
    if (!root)
        return state;
    try {
        std::optional<DirectoryHandle> current;
        std::size_t start = 0;
        // For "A/BC" the first pass takes "A" and moves start to 2, the second takes "BC" and
        // moves start to 5, past the end. An empty folder skips the loop and reads in the root
        // itself.
        while (start < folder.size()) {
            const auto end = std::min(folder.find('/', start), folder.size());
            const auto part = folder.substr(start, end - start);
            start = end + 1;
            const auto& parent = current ? *current : *root;
            const auto type = parent.itemType(part);
            // If a parent folder is missing, none of the files can exist, which is a known state
            // and not a failed read.
            if (type == ItemType::missing) {
                state.files.assign(names.size(), std::nullopt);
                state.known = true;
                return state;
            }
            if (type != ItemType::directory)
                return state;
            current = parent.openSubdirectory(part, false);
        }
        const auto& target = current ? *current : *root;
        for (const auto& name : names) {
            const auto type = target.itemType(name);
            if (type == ItemType::missing) {
                state.files.emplace_back();
                continue;
            }
            // The size is checked before reading so that a huge file is not loaded into memory.
            // Symbolic links are not followed.
            struct stat info {};
            if (type != ItemType::regularFile || ::fstatat(target.descriptor(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                info.st_size > largestComparedFile)
                return state;
            state.files.emplace_back(target.readFile(name));
        }
        // Set only after every name was looked at, so a partly filled list never counts as known.
        state.known = true;
    } catch (const std::exception&) {
        state.files.clear();
    }
    return state;
}

// Either written holds the path of the copied file, or failure and note hold the two sentences to
// show.
struct TransferOutcome {
    std::optional<std::filesystem::path> written;
    std::string failure;
    std::string note;
};

} // namespace

void MachineTransferSheetModel::write(bool overwrite)
{
    if (!root_ || busy_)
        return;
    busy_ = true;
    clearLines();
    emit changed();
    // Everything is captured by value and the model itself is not, so edits on the main thread
    // don't affect a running transfer.
    auto work = [transfer = transfer_, exported = inputs_.exported, root = *root_, folder = folder_,
                 filename = filename_, overwrite]() -> TransferOutcome {
        // The names of the set and what they hold now, to tell after a failure what is left.
        std::vector<std::string> names{filename};
        for (const auto& companion : exported.companions)
            names.push_back(MachineExport::companionURL(filename, companion).filename().string());
        // Built in the same order as names, main file first and then companions, because the
        // comparison goes by position.
        FolderState newSet{{}, true};
        newSet.files.emplace_back(exported.data);
        for (const auto& companion : exported.companions)
            newSet.files.emplace_back(companion.data);
        std::optional<DirectoryHandle> rootHandle;
        try {
            rootHandle = DirectoryHandle::open(root, true);
        } catch (const std::exception&) {
        }
        // Taken before the transfer starts; if the root could not be opened it is unknown, and a
        // failure then gets the "could not be read" note.
        const auto before = readState(rootHandle, folder, names);
        try {
            return {transfer(exported, root, folder, filename, overwrite), {}, {}};
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            const auto after = readState(rootHandle, folder, names);
            const char* note = holdsUnknownFiles;
            // Two unknown states could compare equal, so both must be known. This is tested first:
            // if the folder already held identical files, both tests match and the unchanged note
            // wins. A half-replaced set matches neither and keeps the unknown note.
            if (after.known && before.known && after == before)
                note = keptEarlierFiles;
            else if (after == newSet)
                note = holdsNewFiles;
            return {std::nullopt, userFacingMessage(error), note};
        }
    };
    // A root such as "/" has no last component, so its whole path is shown instead.
    const auto rootName = root_->filename().empty() ? root_->string() : root_->filename().string();
    jobs_->start(
        "write", std::move(work),
        [this, rootName](TransferOutcome outcome) {
            if (outcome.written) {
                success_ = "Verified " + outcome.written->filename().string() + " in " + rootName + ".";
                emit announced(QString::fromStdString(*success_));
                // Runs while busy_ is still set; the flag is released just before changed(), so
                // listeners then see the final state.
                if (inputs_.onSuccess)
                    inputs_.onSuccess();
            } else {
                setFailure(outcome.failure, outcome.note);
            }
            busy_ = false;
            emit changed();
        },
        [this](const std::exception& error) {
            // An exception that left the work brings no comparison of the folder with it, so the
            // note makes no claim about what is there.
            setFailure(userFacingMessage(error), std::string(holdsUnknownFiles));
            busy_ = false;
            emit changed();
        });
}

} // namespace qm

#include "moc_MachineTransferSheetModel.cpp"
