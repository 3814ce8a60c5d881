#pragma once

// Files through directory handles: every name is resolved against an open folder, never
// by re-resolving a path, symbolic links are never followed, new files are created
// exclusively, and what is written is flushed to the device before it counts as written.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <filesystem>

#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Error.h"

namespace qm {

// A failed system call: the operation, the name it worked on and the system's description.
class FileSystemError : public Error {
public:
    FileSystemError(std::string operation, std::string name, int code);
    int code() const { return code_; }
    std::optional<std::string> errorDescription() const override;
    std::string caseText() const override;

private:
    std::string operation_;
    std::string name_;
    int code_;
};

enum class ItemType { missing, regularFile, directory, symbolicLink, other };

class DirectoryHandle {
public:
    DirectoryHandle() = default;
    ~DirectoryHandle();
    DirectoryHandle(DirectoryHandle&& other) noexcept;
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;

    // Opens a folder by path; the last component must not be a symbolic link (the folders
    // above it may be). Fails with FileSystemError (ELOOP for a link, ENOTDIR for a file).
    static DirectoryHandle open(const std::filesystem::path& path, bool followLastLink = false);

    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }

    // What the name is inside this folder, without following a link.
    ItemType itemType(const std::string& name) const;
    // Opens a sub-folder without following links; creates it first when asked and missing.
    DirectoryHandle openSubdirectory(const std::string& name, bool create) const;

    // Creates the file, refusing an existing name (EEXIST), writes the bytes and flushes
    // them to the device.
    void writeNewFile(const std::string& name, ByteView data) const;
    // Moves `from` to `to` inside this folder, failing with EEXIST when `to` exists. Uses
    // renameat2(RENAME_NOREPLACE); where the file system refuses it, a hard link and unlink,
    // and where links are refused too, an existence test followed by a plain rename.
    void renameNoReplace(const std::string& from, const std::string& to) const;
    // Makes `to` a second name of `from`; false where the file system has no hard links.
    bool link(const std::string& from, const std::string& to) const;
    // Moves `from` to `to`, replacing a file at `to`.
    void renameReplace(const std::string& from, const std::string& to) const;
    // Removes a file; a missing file is not an error.
    void removeFile(const std::string& name) const noexcept;
    // Flushes the folder's entries to the device.
    void sync() const;
    // Reads a regular file whole, not following a link, past the page cache where the
    // system allows (the cached pages of the flushed file are dropped first).
    Bytes readFile(const std::string& name, bool uncached = false) const;

private:
    explicit DirectoryHandle(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Faults injected by tests at the points where real devices fail. Not for production use.
struct FileFaults {
    // Called before each file's data is written; a nonzero errno fails the write with it.
    std::function<int(const std::string& name)> writeError;
    // Makes renameat2(RENAME_NOREPLACE) fail as on a file system without it.
    bool noReplaceUnsupported = false;
    // Makes hard links fail as on FAT.
    bool linksUnsupported = false;
    // Called just before a rename without replacing; a test may create the target here.
    std::function<void(const DirectoryHandle& folder, const std::string& to)> beforeRename;
    // May change the bytes a read returns, as a device that alters content would.
    std::function<void(const std::string& name, Bytes& data)> alterRead;
    // Counts of calls, for tests that need to see the flushes happen.
    std::int64_t fileSyncs = 0;
    std::int64_t folderSyncs = 0;
    std::int64_t cacheDrops = 0;
};

// The installed faults (none by default). Tests install and remove them around a case.
FileFaults* fileFaults();
void setFileFaults(FileFaults* faults);

} // namespace qm
