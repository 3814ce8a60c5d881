/*
 * Reads artwork files into memory under a byte limit and hands the bytes to a decoder. Both
 * loaders go through readArtworkFile and turn its empty result into their own size error. System
 * failures become a filesystem_error built from errno, so fail has to run before another call can
 * change errno.
 */
#include "Engine/Artwork/ArtworkFileLoading.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Vector/DXFVectorReader.h"

namespace qm {

namespace {

// Closes the descriptor on every way out of the reader, including the exceptions thrown by fail.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

[[noreturn]] void fail(const std::filesystem::path& path, const char* what)
{
    throw std::filesystem::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// Folds ASCII letters only, so ".DXF" matches ".dxf" whatever the locale.
std::string lowercaseExtension(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

} // namespace

std::optional<Bytes> readArtworkFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    // Non-blocking, so that opening a pipe without a writer cannot hang before it is refused.
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0)
        fail(path, "cannot open artwork file");
    struct stat status {};
    // Asking the open descriptor rather than the path describes the very file that is read, even
    // if the path is replaced meanwhile.
    if (::fstat(file.fd, &status) != 0)
        fail(path, "cannot read artwork file");
    // Pipes, devices and sockets are no artwork files: their size is unbounded or unknown.
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        fail(path, "artwork is not a regular file");
    }
    Bytes bytes;
    // One extra byte tells a full file from an oversized one: with a limit of 100, reaching 101 is
    // a refusal, while 100 followed by end of file is accepted.
    const std::size_t cap = maxBytes + 1;
    // The buffer starts at 64 KiB or less and doubles as data arrives, so the memory follows what
    // was read, not a stated size.
    bytes.resize(std::min<std::size_t>(cap, 1 << 16));
    std::size_t used = 0;
    while (used < cap) {
        if (used == bytes.size())
            bytes.resize(std::min(cap, bytes.size() * 2));
        const ssize_t n = ::read(file.fd, bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            // A signal interrupted the call before it read anything, so the same offset is tried
            // again.
            if (errno == EINTR)
                continue;
            fail(path, "cannot read artwork file");
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    if (used > maxBytes)
        return std::nullopt;
    bytes.resize(used);
    return bytes;
}

VectorDocument loadVectorArtwork(const std::filesystem::path& path)
{
    const bool dxf = lowercaseExtension(path) == ".dxf";
    const std::size_t limit = dxf ? DXFVectorReader::maximumBytes : 2'000'000;
    auto bytes = readArtworkFile(path, limit);
    if (!bytes)
        throw VectorDocument::Failure::invalid(dxf ? "File exceeds 20 MB" : "File exceeds 2 MB",
                                               dxf ? VectorDocument::Format::dxf : VectorDocument::Format::svg);
    return dxf ? DXFVectorReader::read(*bytes) : VectorDocument::read(*bytes);
}

RasterDigitizingImage loadDigitizingImage(const std::filesystem::path& path)
{
    auto bytes = readArtworkFile(path, RasterArtwork::maxBytes);
    if (!bytes)
        throw RasterArtwork::Error::tooLarge();
    return RasterDigitizingImage(*bytes);
}

} // namespace qm
