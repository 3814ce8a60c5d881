/*
 * Turns the text of the mount table into the list of volumes offered for a transfer, and signals
 * when that list may be out of date. mountedMachineVolumes() reads the table, parseMountTable()
 * splits it into entries, and offeredVolumes() filters and classifies them. The latter two work on
 * their arguments alone, with the gvfs listing passed in as a function. The monitor keeps its own
 * descriptor and only emits changed(); a listener has to fetch the volumes again.
 */
#include "App/Export/MachineVolumes.h"

#include <fcntl.h>
#include <unistd.h>

#include <set>
#include <system_error>

#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QStandardPaths>

namespace qm {

namespace {

std::string decodeEscapes(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto digit = [&](std::size_t k) { return field[k] >= '0' && field[k] <= '7'; };
        // Needs three octal digits after the backslash; the length test comes first so digit()
        // never reads past the end. Other backslashes are copied as they are.
        if (field[i] == '\\' && i + 3 < field.size() && digit(i + 1) && digit(i + 2) && digit(i + 3)) {
            // For \040 this gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.push_back(field[i]);
    }
    return out;
}

// Runs of blanks and tabs count as one separator. The results point into the line, so its text
// must outlive them.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const auto start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The folder itself does not count, and the slash test rejects lookalikes: "/media/usb" is under
// "/media", "/mediafoo/x" is not.
bool isUnder(const std::string& path, std::string_view folder)
{
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool isNetworkType(const std::string& type)
{
    static const std::set<std::string> types{"nfs",  "nfs4",       "cifs",       "smb3",        "smbfs",
                                             "afs",  "ceph",       "glusterfs",  "9p",          "davfs",
                                             "ncpfs", "fuse.sshfs", "fuse.davfs2", "fuse.rclone", "sshfs"};
    return types.count(type) > 0;
}

// Bounds the memory for the table at 4 MiB.
constexpr std::size_t mountTableLimit = 4 * 1024 * 1024;

} // namespace

std::string DetectedVolume::title() const
{
    std::string name = url.filename().string();
    // A path such as "/" has no last component, so the whole path becomes the title.
    if (name.empty())
        name = url.string();
    return kind == Kind::network ? name + " (network)" : name;
}

std::vector<MountEntry> parseMountTable(std::string_view text)
{
    std::vector<MountEntry> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const auto parts = fields(text.substr(start, end - start));
        start = end + 1;
        if (parts.size() < 4)
            continue;
        // Escapes are decoded after the split; decoded earlier, a blank in a mount point would
        // break it into two fields.
        MountEntry entry{decodeEscapes(parts[0]), decodeEscapes(parts[1]), std::string(parts[2]), {}};
        std::string_view options = parts[3];
        std::size_t from = 0;
        // "rw,nosuid" gives "rw" with from moving to 3, then "nosuid" with from moving to 10, past
        // the size of 9, which ends the loop.
        while (from <= options.size()) {
            auto comma = options.find(',', from);
            if (comma == std::string_view::npos)
                comma = options.size();
            entry.options.emplace_back(options.substr(from, comma - from));
            from = comma + 1;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

std::vector<DetectedVolume>
offeredVolumes(const std::vector<MountEntry>& mounts,
               const std::function<std::vector<std::filesystem::path>(const std::filesystem::path&)>& gvfsShares)
{
    std::vector<DetectedVolume> out;
    for (const auto& mount : mounts) {
        // Compares whole options, so "errors=remount-ro" does not make a mount read-only.
        const bool readOnly = std::find(mount.options.begin(), mount.options.end(), "ro") != mount.options.end();
        if (readOnly)
            continue;
        // The gvfs mount is one entry for many shares, so the shares below it are offered in its
        // place.
        if (mount.type == "fuse.gvfsd-fuse") {
            if (gvfsShares)
                for (const auto& share : gvfsShares(mount.mountPoint))
                    out.push_back({share, DetectedVolume::Kind::network});
        } else if (isNetworkType(mount.type)) {
            // Tested before the location, so an nfs mount under /mnt is listed as network, not
            // removable.
            out.push_back({mount.mountPoint, DetectedVolume::Kind::network});
        } else if (isUnder(mount.mountPoint, "/media") || isUnder(mount.mountPoint, "/run/media") ||
                   isUnder(mount.mountPoint, "/mnt")) {
            out.push_back({mount.mountPoint, DetectedVolume::Kind::removable});
        }
    }
    return out;
}

std::vector<DetectedVolume> mountedMachineVolumes()
{
    std::string text;
    const int fd = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[65536];
    for (;;) {
        const auto n = ::read(fd, buffer, sizeof buffer);
        // Ends at the end of the table, on a read error, or before a block that would pass the
        // limit; the text gathered so far is still parsed.
        if (n <= 0 || text.size() + std::size_t(n) > mountTableLimit)
            break;
        text.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return offeredVolumes(parseMountTable(text), [](const std::filesystem::path& folder) {
        std::vector<std::filesystem::path> shares;
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            shares.push_back(it->path());
        // Directory order is unspecified; sorting keeps the shares in a steady order between
        // calls.
        std::sort(shares.begin(), shares.end());
        return shares;
    });
}

MachineVolumeMonitor::MachineVolumeMonitor(QObject* parent) : QObject(parent)
{
    // The kernel marks /proc/self/mounts exceptional (POLLPRI) whenever the table changes.
    mountsFile_ = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    if (mountsFile_ >= 0) {
        notifier_ = new QSocketNotifier(mountsFile_, QSocketNotifier::Exception, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            // Rewind so the next change raises the notification again.
            ::lseek(mountsFile_, 0, SEEK_SET);
            char buffer[4096];
            // The bytes are dropped, since listeners read the table through a descriptor of their
            // own.
            while (::read(mountsFile_, buffer, sizeof buffer) > 0) {
            }
            emit changed();
        });
    }
    const auto runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder no watcher is made, and only the mount table is followed.
    if (!runtime.isEmpty()) {
        watcher_ = new QFileSystemWatcher(this);
        watcher_->addPath(runtime + "/gvfs");
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &MachineVolumeMonitor::changed);
    }
}

MachineVolumeMonitor::~MachineVolumeMonitor()
{
    // Deleted by hand because child objects would otherwise go only in the QObject destructor,
    // after the descriptor is closed, leaving the notifier on a closed descriptor.
    delete notifier_;
    if (mountsFile_ >= 0)
        ::close(mountsFile_);
}

} // namespace qm

#include "moc_MachineVolumes.cpp"
