#pragma once

// The "Send to Machine" sheet without its widgets: copies a reviewed machine export and its
// companions onto a detected removable or network volume or a chosen folder, under a relative
// machine folder, after a replace confirmation, and reads every file back. The destination is
// remembered per machine profile. Main thread; only the write runs in the background.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "App/Export/ExportServices.h"
#include "App/Export/MachineDestinationPreferences.h"
#include "App/Export/MachineVolumes.h"
#include "Engine/Production/Export/MachineExport.h"

namespace qm {

class LatestJobs;

class MachineTransferSheetModel final : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        MachineExport exported;
        std::string sourceName;
        std::optional<std::string> machineProfileID;
        std::function<void()> onSuccess;
        // The volumes mounted now; mountedMachineVolumes() in the application.
        std::function<std::vector<DetectedVolume>()> volumeSource = mountedMachineVolumes;
        // The bytes free for this user on the drive holding a folder, when it can be told.
        std::function<std::optional<std::int64_t>(const std::filesystem::path&)> freeSpace = availableBytes;
    };
    static std::optional<std::int64_t> availableBytes(const std::filesystem::path& folder);
    // "The drive has only 12 KB free, but the files need 40 KB. …"
    static std::string notEnoughSpace(std::int64_t available, std::int64_t needed);

    static constexpr const char* noVolumes = "No removable or network volumes detected. Connect a drive, mount a "
                                             "network share, or choose a destination.";
    static constexpr const char* forgetFailed = "Could not forget this destination.";
    // Said under a failed write, after the destination has been read again through the folder
    // that was written (still the removed drive's, where a drive went away part-way): it holds
    // its earlier files, every file of this export, or something else.
    static constexpr const char* keptEarlierFiles =
        "The destination still holds the files it had before; none of this export was left there.";
    static constexpr const char* holdsNewFiles =
        "The destination holds every file of this export, but the copy did not finish cleanly. Check the "
        "files before using them.";
    static constexpr const char* holdsUnknownFiles =
        "The destination could not be read again or holds only part of this export. Connect the drive "
        "again and send the design once more.";

    // Copies the set; MachineTransfer::write by default. Tests wrap it to fail part-way.
    using Transfer = std::function<std::filesystem::path(const MachineExport& exported, const std::filesystem::path& root,
                                                         const std::string& folder, const std::string& filename,
                                                         bool overwrite)>;

    MachineTransferSheetModel(Inputs inputs, MachineDestinationPreferences destinations, ExportServices services,
                              QObject* parent = nullptr);
    ~MachineTransferSheetModel() override;

    const MachineExport& exported() const { return inputs_.exported; }

    // ---- State ---------------------------------------------------------------------------
    const std::vector<std::uint8_t>& bookmark() const { return bookmark_; }
    const std::string& folder() const { return folder_; }
    // Edits the relative folder: clears the lines and saves the destination at once.
    void setFolder(std::string folder);
    const std::optional<std::filesystem::path>& root() const { return root_; }
    const std::vector<DetectedVolume>& volumes() const { return volumes_; }
    const std::string& filename() const { return filename_; }
    void setFilename(std::string name);
    const std::optional<std::string>& failure() const { return failure_; }
    // The second sentence under a failed write.
    const std::optional<std::string>& failureNote() const { return failureNote_; }
    const std::optional<std::string>& success() const { return success_; }
    bool busy() const { return busy_; }
    const std::vector<std::string>& existingNames() const { return existingNames_; }

    // ---- What the sheet shows --------------------------------------------------------------
    // The root's path with the home folder as "~", or "No destination selected".
    std::string rootText() const;
    // "Destination for: <profile>" or "… Unassigned machine".
    std::string profileLine() const;
    // "Destination: <path>" when the current values make a valid destination.
    std::optional<std::string> destinationLine() const;
    // "1,234 bytes · Brother PES. The file will be read back …"
    std::string summary() const;
    bool canWrite() const;
    bool canForget() const;
    std::string replaceTitle() const;
    std::string replaceMessage() const;

    // ---- Actions ---------------------------------------------------------------------------
    // The sheet was shown: file name, remembered destination, volumes.
    void restoreDestination();
    void refreshVolumes();
    // The folder panel, starting at `start`; the destination comes from the panel.
    void chooseDestination(const std::optional<std::filesystem::path>& start);
    void forgetDestination();
    // Write and Verify: existing files are confirmed before they are replaced.
    void checkDestination();
    void write(bool overwrite);
    void setTransfer(Transfer transfer) { transfer_ = std::move(transfer); }

signals:
    void changed();
    void announced(const QString& text);

private:
    void rememberDestination();
    void setFailure(std::optional<std::string> failure, std::optional<std::string> note = std::nullopt);
    void clearLines();

    Inputs inputs_;
    MachineDestinationPreferences destinations_;
    ExportServices services_;
    std::unique_ptr<LatestJobs> jobs_;
    Transfer transfer_;

    std::vector<std::uint8_t> bookmark_;
    std::string folder_;
    std::optional<std::filesystem::path> root_;
    std::vector<DetectedVolume> volumes_;
    std::string filename_;
    std::optional<std::string> failure_;
    std::optional<std::string> failureNote_;
    std::optional<std::string> success_;
    bool busy_ = false;
    std::vector<std::string> existingNames_;
};

// A path with the user's home folder written as "~".
std::string abbreviatedPath(const std::filesystem::path& path);

} // namespace qm
