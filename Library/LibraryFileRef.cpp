/*
 * Encodes a file's identity as bytes and turns such bytes back into a path. bookmark() writes the
 * magic, device, inode and then the path up to the end of the data; resolve() reads the same
 * layout, so the two must change together. Both numbers are stored lowest byte first, whatever the
 * machine's byte order.
 */
#include "Library/LibraryFileRef.h"

#include <cstring>
#include <string_view>

#include <sys/stat.h>

namespace qm {

namespace {

constexpr std::string_view magic = "QMBK1";

void appendU64(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Starts from the highest byte, at[7], since appendU64 puts the lowest first.
std::uint64_t readU64(const std::uint8_t* at)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

} // namespace

std::string LibraryFileRef::Error::caseText() const
{
    return case_ == Case::invalidBookmark ? "invalidBookmark" : caseWithPayload("fileNotFound", path_);
}

std::vector<std::uint8_t> LibraryFileRef::bookmark(const std::filesystem::path& url)
{
    // Follows symbolic links, so the path and the numbers describe the target and not the link.
    const auto canonical = std::filesystem::canonical(url);
    const std::string path = canonical.string();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw std::filesystem::filesystem_error("Cannot make a bookmark", canonical,
                                                std::error_code(errno, std::generic_category()));
    std::vector<std::uint8_t> data(magic.begin(), magic.end());
    appendU64(data, static_cast<std::uint64_t>(info.st_dev));
    appendU64(data, static_cast<std::uint64_t>(info.st_ino));
    data.insert(data.end(), path.begin(), path.end());
    return data;
}

LibraryFileRef::Resolved LibraryFileRef::resolve(const std::vector<std::uint8_t>& data)
{
    const std::size_t header = magic.size() + 16;
    // The header is 5 + 16 = 21 bytes and at least one path byte must follow; testing the size
    // first keeps the other reads in bounds.
    if (data.size() <= header || std::memcmp(data.data(), magic.data(), magic.size()) != 0 ||
        data[header] != '/')
        throw Error::invalidBookmark();
    const std::uint64_t device = readU64(data.data() + magic.size());
    const std::uint64_t inode = readU64(data.data() + magic.size() + 8);
    const std::string path(data.begin() + static_cast<std::ptrdiff_t>(header), data.end());
    // stat() would stop at an embedded NUL and check a different path from the one returned.
    if (path.find('\0') != std::string::npos)
        throw Error::invalidBookmark();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw Error::fileNotFound(path);
    Resolved resolved;
    resolved.url = path;
    resolved.bookmarkWasStale =
        static_cast<std::uint64_t>(info.st_dev) != device || static_cast<std::uint64_t>(info.st_ino) != inode;
    return resolved;
}

} // namespace qm
