#pragma once

// The removable and network volumes a machine file can be sent to: mount points under /media,
// /run/media and /mnt, network file systems, and the desktop's network shares mounted by gvfs
// under the user's runtime folder. Read-only mounts are never offered. The monitor tells when
// the mount table (or the gvfs folder) changes.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

class QFileSystemWatcher;
class QSocketNotifier;

namespace qm {

struct DetectedVolume {
    enum class Kind { removable, network };
    std::filesystem::path url;
    Kind kind = Kind::removable;
    bool operator==(const DetectedVolume&) const = default;

    // The menu title: the mount point's last component, " (network)" after a network share.
    std::string title() const;
};

// One line of /proc/self/mounts, its octal escapes (\040 for a blank) decoded.
struct MountEntry {
    std::string device;
    std::string mountPoint;
    std::string type;
    std::vector<std::string> options;
    bool operator==(const MountEntry&) const = default;
};

// The entries of a mount table text; malformed lines are skipped.
std::vector<MountEntry> parseMountTable(std::string_view text);

// The volumes to offer, in mount table order. `gvfsShares` lists the shares below a gvfs
// mount point (the folder's entries); it is called only for such a mount.
std::vector<DetectedVolume>
offeredVolumes(const std::vector<MountEntry>& mounts,
               const std::function<std::vector<std::filesystem::path>(const std::filesystem::path&)>& gvfsShares);

// The volumes mounted now (reads /proc/self/mounts, bounded).
std::vector<DetectedVolume> mountedMachineVolumes();

// Emits changed() when the mount table or the gvfs share folder changes. Main thread.
class MachineVolumeMonitor : public QObject {
    Q_OBJECT
public:
    explicit MachineVolumeMonitor(QObject* parent = nullptr);
    ~MachineVolumeMonitor() override;

signals:
    void changed();

private:
    int mountsFile_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QFileSystemWatcher* watcher_ = nullptr;
};

} // namespace qm
