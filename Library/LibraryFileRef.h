#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Foundation/Error.h"

namespace qm {

// Remembers folders and files across launches. A bookmark is the file's canonical absolute
// path with its device and inode numbers, encoded as bytes; resolving it checks the path and
// reports a file replaced at that path (another inode) as stale, and a vanished one as missing.
struct LibraryFileRef {
    LibraryFileRef() = delete;

    class Error : public qm::Error {
    public:
        enum class Case { invalidBookmark, fileNotFound };
        static Error invalidBookmark() { return Error(Case::invalidBookmark, {}); }
        static Error fileNotFound(std::string path) { return Error(Case::fileNotFound, std::move(path)); }
        Case errorCase() const { return case_; }
        bool operator==(const Error& other) const { return case_ == other.case_ && path_ == other.path_; }
        std::string caseText() const override;

    private:
        Error(Case c, std::string path) : case_(c), path_(std::move(path)) {}
        Case case_;
        std::string path_;
    };

    struct Resolved {
        std::filesystem::path url;
        bool bookmarkWasStale = false;
        bool operator==(const Resolved&) const = default;
    };

    // Throws std::filesystem::filesystem_error when the file does not exist.
    static std::vector<std::uint8_t> bookmark(const std::filesystem::path& url);
    // Throws Error for data that is not a bookmark or whose file is gone.
    static Resolved resolve(const std::vector<std::uint8_t>& data);
};

} // namespace qm
