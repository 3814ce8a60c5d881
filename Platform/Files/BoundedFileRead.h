#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Foundation/Error.h"

namespace qm {

// Why a file could not be read whole.
class FileReadError : public Error {
public:
    enum class Case { notFound, notRegularFile, tooLarge, readFailed };

    static FileReadError notFound(std::string path) { return FileReadError(Case::notFound, std::move(path)); }
    static FileReadError notRegularFile(std::string path) { return FileReadError(Case::notRegularFile, std::move(path)); }
    static FileReadError tooLarge(std::string path, std::uint64_t size, std::uint64_t limit)
    {
        FileReadError error(Case::tooLarge, std::move(path));
        error.size_ = size;
        error.limit_ = limit;
        return error;
    }
    static FileReadError readFailed(std::string path, std::string reason)
    {
        FileReadError error(Case::readFailed, std::move(path));
        error.reason_ = std::move(reason);
        return error;
    }

    Case errorCase() const { return case_; }
    const std::string& path() const { return path_; }
    bool operator==(const FileReadError& other) const
    {
        return case_ == other.case_ && path_ == other.path_ && reason_ == other.reason_ && size_ == other.size_ &&
               limit_ == other.limit_;
    }

    std::optional<std::string> errorDescription() const override;
    std::string caseText() const override;

private:
    FileReadError(Case c, std::string path) : case_(c), path_(std::move(path)) {}
    Case case_;
    std::string path_;
    std::string reason_;
    std::uint64_t size_ = 0;
    std::uint64_t limit_ = 0;
};

// Reads a regular file whole with read(2), never through a memory map, so a writer that
// truncates the file meanwhile gives a short read rather than a crash. The size is checked
// against `maxBytes` before any buffer is made, and reading stops with tooLarge when the file
// grows past the limit while it is read.
std::vector<std::uint8_t> readFileBounded(const std::filesystem::path& path, std::uint64_t maxBytes);

} // namespace qm

namespace qm {

// The largest design file the readers take in, by lower-cased extension: a native package
// (".qmdesign") up to 1 GiB, like the package reader; every other design file (machine formats
// and the compound files of preview-only vendor files) up to 256 MiB, like the compound-file
// reader.
constexpr std::uint64_t maxPackageFileBytes = 1'073'741'824;
constexpr std::uint64_t maxOtherDesignFileBytes = 268'435'456;
inline std::uint64_t designFileByteLimit(std::string_view lowerExtension)
{
    return lowerExtension == "qmdesign" ? maxPackageFileBytes : maxOtherDesignFileBytes;
}

} // namespace qm
