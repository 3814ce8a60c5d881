/*
 * Reads a regular file into memory under a byte limit and words the errors for it. readFileBounded
 * opens first and then asks fstat about the open descriptor, so the type and size it tests belong
 * to the very file it reads. It then fills a buffer of that size and looks for bytes added since.
 */
#include "Platform/Files/BoundedFileRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Engine/Foundation/Text.h"

namespace qm {

std::optional<std::string> FileReadError::errorDescription() const
{
    switch (case_) {
    case Case::notFound:
        return "The file “" + path_ + "” could not be found.";
    case Case::notRegularFile:
        return "“" + path_ + "” is not a file.";
    case Case::tooLarge:
        return "The file “" + path_ + "” is too large to be a design file.";
    case Case::readFailed:
        return "The file “" + path_ + "” could not be read.";
    }
    return std::nullopt;
}

std::string FileReadError::caseText() const
{
    switch (case_) {
    case Case::notFound:
        return caseWithPayload("notFound", path_);
    case Case::notRegularFile:
        return caseWithPayload("notRegularFile", path_);
    case Case::tooLarge:
        return "tooLarge(" + path_ + ", size: " + formatInteger(static_cast<std::int64_t>(size_)) +
               ", limit: " + formatInteger(static_cast<std::int64_t>(limit_)) + ")";
    case Case::readFailed:
        return "readFailed(" + path_ + ", " + reason_ + ")";
    }
    return "readFailed";
}

namespace {

// Closes the descriptor on each way out, thrown errors included; -1 means nothing was opened.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::vector<std::uint8_t> readFileBounded(const std::filesystem::path& path, std::uint64_t maxBytes)
{
    const std::string name = path.string();
    FileDescriptor file;
    do {
        // O_NONBLOCK keeps the open of a FIFO with no writer from waiting, so S_ISREG below can
        // refuse it. O_NOCTTY keeps a terminal from becoming the controlling one.
        file.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw FileReadError::notFound(name);
        throw FileReadError::readFailed(name, std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        throw FileReadError::readFailed(name, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        throw FileReadError::notRegularFile(name);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > maxBytes)
        throw FileReadError::tooLarge(name, size, maxBytes);

    // Retries reads broken off by a signal; a result of 0 means end of file, and real failures
    // throw.
    auto readSome = [&](std::uint8_t* into, std::size_t count) {
        ssize_t got = 0;
        do {
            got = ::read(file.fd, into, count);
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            throw FileReadError::readFailed(name, std::strerror(errno));
        return static_cast<std::size_t>(got);
    };

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const std::size_t got = readSome(bytes.data() + filled, bytes.size() - filled);
        if (got == 0)
            break; // truncated meanwhile: keep what was there
        filled += got;
    }
    // A short first pass has already met the end of the file, so this part is skipped then.
    if (filled == bytes.size()) {
        // The file may have grown since fstat: take the rest, within the limit.
        std::uint8_t chunk[65536];
        for (;;) {
            const std::size_t got = readSome(chunk, sizeof chunk);
            if (got == 0)
                break;
            // Tested before the bytes are added: with 10 read and a limit of 12, a chunk of 3
            // gives 13 and throws. The size reported is what was read so far, not the file's full
            // length.
            if (filled + got > maxBytes)
                throw FileReadError::tooLarge(name, filled + got, maxBytes);
            bytes.insert(bytes.end(), chunk, chunk + got);
            filled += got;
        }
    }
    bytes.resize(filled);
    return bytes;
}

} // namespace qm
