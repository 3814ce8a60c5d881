/*
 * Does file work relative to an open folder descriptor, so renaming or swapping the folder's path
 * after opening can't redirect later calls. DirectoryHandle owns that descriptor; its methods pass
 * names to the *at system calls and turn errors into FileSystemError through fail. writeNewFile
 * flushes the file's data, but the new folder entry, like one made by a rename or link, needs a
 * later sync to be flushed. Test hooks from fileFaults are consulted along the way and are skipped
 * when none are installed.
 */
#include "Platform/Files/DirectoryHandle.h"

#include <cerrno>
#include <cstring>
#include <atomic>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

// Holds a borrowed pointer: whoever installs the faults keeps them alive and resets this to null
// before they go. Only the pointer is atomic; the counters behind it are plain integers.
std::atomic<FileFaults*> installedFaults{nullptr};

[[noreturn]] void fail(const char* operation, const std::string& name, int code)
{
    throw FileSystemError(operation, name, code);
}

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// Closes a descriptor at the end of a scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() { closeQuietly(fd); }
};

} // namespace

FileFaults* fileFaults()
{
    return installedFaults.load();
}

void setFileFaults(FileFaults* faults)
{
    installedFaults.store(faults);
}

FileSystemError::FileSystemError(std::string operation, std::string name, int code)
    : operation_(std::move(operation)), name_(std::move(name)), code_(code)
{
}

std::optional<std::string> FileSystemError::errorDescription() const
{
    return "Couldn't " + operation_ + " “" + name_ + "”: " + std::strerror(code_) + ".";
}

std::string FileSystemError::caseText() const
{
    return caseWithPayload("fileSystem", operation_ + ", " + name_ + ", " + std::to_string(code_));
}

DirectoryHandle::~DirectoryHandle()
{
    closeQuietly(fd_);
}

DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept : fd_(other.fd_)
{
    other.fd_ = -1;
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept
{
    if (this != &other) {
        closeQuietly(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

DirectoryHandle DirectoryHandle::open(const std::filesystem::path& path, bool followLastLink)
{
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLastLink ? 0 : O_NOFOLLOW);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        fail("open the folder", path.string(), errno);
    return DirectoryHandle(fd);
}

ItemType DirectoryHandle::itemType(const std::string& name) const
{
    struct stat info {};
    if (::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return ItemType::missing;
    if (S_ISREG(info.st_mode))
        return ItemType::regularFile;
    if (S_ISDIR(info.st_mode))
        return ItemType::directory;
    if (S_ISLNK(info.st_mode))
        return ItemType::symbolicLink;
    return ItemType::other;
}

DirectoryHandle DirectoryHandle::openSubdirectory(const std::string& name, bool create) const
{
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::openat(fd_, name.c_str(), flags);
    if (fd < 0 && errno == ENOENT && create) {
        // EEXIST means another process made the folder first. That is accepted, and the second
        // open still refuses the name if it is a link or a file.
        if (::mkdirat(fd_, name.c_str(), 0777) != 0 && errno != EEXIST)
            fail("create the folder", name, errno);
        ::fsync(fd_);
        fd = ::openat(fd_, name.c_str(), flags);
    }
    if (fd < 0)
        fail("open the folder", name, errno);
    return DirectoryHandle(fd);
}

void DirectoryHandle::writeNewFile(const std::string& name, ByteView data) const
{
    // O_EXCL makes the existence test and the creation one step. From here on a throw leaves the
    // new file in place, perhaps half written, and removing it is up to the caller.
    Descriptor file{::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
    if (file.fd < 0)
        fail("create", name, errno);
    FileFaults* faults = fileFaults();
    if (faults && faults->writeError)
        if (int code = faults->writeError(name); code != 0)
            fail("write", name, code);
    std::size_t done = 0;
    // write may take less than it is offered: if 4 of 10 bytes are taken, done becomes 4 and the
    // next call offers the other 6.
    while (done < data.size()) {
        ssize_t written = ::write(file.fd, data.data() + done, data.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("write", name, errno);
        }
        done += static_cast<std::size_t>(written);
    }
    if (::fsync(file.fd) != 0)
        fail("flush", name, errno);
    if (faults)
        ++faults->fileSyncs;
    // The guard gives up the descriptor before close, because the number may be reused at once and
    // a second close could then hit an unrelated file.
    int descriptor = file.fd;
    file.fd = -1;
    if (::close(descriptor) != 0)
        fail("close", name, errno);
}

void DirectoryHandle::renameNoReplace(const std::string& from, const std::string& to) const
{
    FileFaults* faults = fileFaults();
    if (faults && faults->beforeRename)
        faults->beforeRename(*this, to);
    int code = 0;
    // EINVAL is among the codes accepted below, so the test flag leads into the real fallback
    // path.
    if (faults && faults->noReplaceUnsupported)
        code = EINVAL;
    else if (::renameat2(fd_, from.c_str(), fd_, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    else
        code = errno;
    // These codes mean the exclusive rename isn't available. Others, EEXIST above all, are real
    // failures and must not reach the fallbacks.
    if (code != EINVAL && code != ENOSYS && code != ENOTSUP)
        fail("move into place", to, code);
    // The file system has no exclusive rename: a hard link refuses an existing target.
    bool linksRefused = faults && faults->linksUnsupported;
    if (!linksRefused) {
        // For a moment both names lead to the same file. The result of the unlink is ignored, as
        // the target is already in place; if it fails, `from` remains as a second name.
        if (::linkat(fd_, from.c_str(), fd_, to.c_str(), 0) == 0) {
            ::unlinkat(fd_, from.c_str(), 0);
            return;
        }
        code = errno;
        if (code == EEXIST)
            fail("move into place", to, code);
        linksRefused = code == EPERM || code == EOPNOTSUPP || code == ENOTSUP || code == EMLINK;
        if (!linksRefused)
            fail("move into place", to, code);
    }
    // Neither (FAT): test, then rename. A writer racing in between is the one gap left.
    if (itemType(to) != ItemType::missing)
        fail("move into place", to, EEXIST);
    if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0)
        fail("move into place", to, errno);
}

bool DirectoryHandle::link(const std::string& from, const std::string& to) const
{
    FileFaults* faults = fileFaults();
    if (faults && faults->linksUnsupported)
        return false;
    if (::linkat(fd_, from.c_str(), fd_, to.c_str(), 0) == 0)
        return true;
    int code = errno;
    // The same codes as in renameNoReplace count as having no hard links; others, EEXIST included,
    // throw.
    if (code == EPERM || code == EOPNOTSUPP || code == ENOTSUP || code == EMLINK)
        return false;
    fail("link", to, code);
}

void DirectoryHandle::renameReplace(const std::string& from, const std::string& to) const
{
    if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0)
        fail("move into place", to, errno);
}

void DirectoryHandle::removeFile(const std::string& name) const noexcept
{
    ::unlinkat(fd_, name.c_str(), 0);
}

void DirectoryHandle::sync() const
{
    // EINVAL comes from file systems that can't flush a folder and is let pass; such a call counts
    // in folderSyncs too.
    if (::fsync(fd_) != 0 && errno != EINVAL)
        fail("flush the folder", ".", errno);
    if (FileFaults* faults = fileFaults())
        ++faults->folderSyncs;
}

Bytes DirectoryHandle::readFile(const std::string& name, bool uncached) const
{
    Descriptor file{::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (file.fd < 0)
        fail("read", name, errno);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        fail("read", name, errno);
    if (!S_ISREG(info.st_mode))
        fail("read", name, EINVAL);
    FileFaults* faults = fileFaults();
    if (uncached) {
        // The file was flushed before, so its cached pages are clean and can be dropped:
        // the read below then comes from the device, not from what was just written.
        ::fdatasync(file.fd);
        ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_DONTNEED);
        if (faults)
            ++faults->cacheDrops;
    }
    Bytes data;
    // The size is just a hint for the reservation. Reading goes on to the end of the file, so one
    // that grew or shrank since fstat comes back at its actual length.
    data.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail("read", name, errno);
        }
        if (got == 0)
            break;
        data.insert(data.end(), buffer, buffer + got);
    }
    // Runs once the whole file is read, so a test can change the length as well as single bytes.
    if (faults && faults->alterRead)
        faults->alterRead(name, data);
    return data;
}

} // namespace qm
