#include "Engine/Document/PackageReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <new>
#include <set>
#include <system_error>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Document/DesignJsonPreservation.h"
#include "Engine/Document/StitchCacheCodec.h"
#include "Engine/Document/ZipArchive.h"
#include "Engine/Foundation/Cancellation.h"
#include "Platform/Files/BoundedFileRead.h"

namespace qm {

namespace {

using PackageError = QMDesignDocument::Error;
using Warning = QMDesignDocument::Warning;

std::string_view textOf(const Bytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::unique_ptr<ZipReader> openArchive(ByteView data)
{
    // An empty file has no directory at all; libzip would take it for an empty archive.
    if (data.empty())
        throw PackageError::notAnArchive();
    try {
        return std::make_unique<ZipReader>(data);
    } catch (const ZipArchiveError&) {
        throw PackageError::notAnArchive();
    }
}

// What the entry check leaves for later: the declared sizes of the two optional entries,
// which are not part of the design, and the total of all the others.
struct EntrySizes {
    std::uint64_t total = 0;
    std::optional<std::uint64_t> history;
    std::optional<std::uint64_t> cache;
};

// Paths, links, duplicates and declared sizes of every entry, before anything is extracted.
// The undo history and the "stitches.bin" entry are set aside: one over the limits is left
// out (resolveOptionalEntries) rather than refusing the package.
EntrySizes checkEntries(const ZipReader& archive)
{
    std::set<std::string_view> seen;
    EntrySizes sizes;
    for (const auto& entry : archive.entries()) {
        std::string_view path = entry.path;
        if (entry.type == ZipEntryInfo::Type::directory && !path.empty() && path.back() == '/')
            path.remove_suffix(1);
        if (entry.storedNameHasControl || !RasterArtwork::safeRelativePath(path))
            throw PackageError::corruptEntry(entry.path);
        if (entry.type == ZipEntryInfo::Type::symbolicLink || !seen.insert(entry.path).second)
            throw PackageError::corruptEntry(entry.path);
        const std::uint64_t limit = entry.path.rfind("assets/", 0) == 0 ? QMDesignDocument::maxAssetEntryBytes
                                                                       : QMDesignDocument::maxEntryBytes;
        if (entry.type == ZipEntryInfo::Type::file && entry.path == QMDesignDocument::historyEntry) {
            sizes.history = entry.declaredSize;
            continue;
        }
        if (entry.type == ZipEntryInfo::Type::file && entry.path == QMDesignDocument::stitchCacheEntry) {
            sizes.cache = entry.declaredSize;
            continue;
        }
        if (entry.declaredSize > limit) {
            if (limit == QMDesignDocument::maxAssetEntryBytes)
                throw RasterArtwork::Error::tooLarge();
            throw PackageError::tooLarge(entry.path);
        }
        sizes.total += entry.declaredSize; // each term is at most 256 MiB: no overflow
        if (sizes.total > QMDesignDocument::maxTotalBytes)
            throw PackageError::tooLarge();
    }
    return sizes;
}

struct OptionalEntries {
    bool historyFits = true;
    bool cacheFits = true;
};

// Once the meta record tells what "stitches.bin" is: the stitch cache, or (with no cache
// record) an entry that is never read; only where the record names the cache elsewhere is
// it an extra entry, held to the limits of any other. The history comes
// first, as it cannot be made again; the cache takes what room is left, and one that does
// not fit is left out and the stitches generated from the design.
OptionalEntries resolveOptionalEntries(const EntrySizes& sizes, bool cacheIsOptional)
{
    std::uint64_t total = sizes.total;
    if (sizes.cache && !cacheIsOptional) {
        if (*sizes.cache > QMDesignDocument::maxEntryBytes)
            throw PackageError::tooLarge(std::string(QMDesignDocument::stitchCacheEntry));
        total += *sizes.cache;
        if (total > QMDesignDocument::maxTotalBytes)
            throw PackageError::tooLarge();
    }
    OptionalEntries fits;
    fits.historyFits = !sizes.history || QMDesignDocument::optionalEntryFits(*sizes.history, total);
    if (fits.historyFits && sizes.history)
        total += *sizes.history;
    fits.cacheFits = !sizes.cache || !cacheIsOptional || QMDesignDocument::optionalEntryFits(*sizes.cache, total);
    return fits;
}

Bytes extractOrCorrupt(const ZipReader& archive, std::size_t index, const std::string& name)
{
    try {
        return archive.extract(index);
    } catch (const ZipArchiveError&) {
        throw PackageError::corruptEntry(name);
    }
}

// A named entry: missingEntry when absent, corruptEntry when it does not extract.
Bytes readNamed(const ZipReader& archive, std::string_view name)
{
    auto index = archive.find(name);
    if (!index)
        throw PackageError::missingEntry(std::string(name));
    return extractOrCorrupt(archive, *index, std::string(name));
}

QMDesignMeta decodeMeta(const Bytes& bytes)
{
    try {
        return QMDesignMeta::fromJson(DesignJsonPreservation::parse(textOf(bytes)));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        throw PackageError::corruptEntry(std::string(QMDesignDocument::metaEntry));
    }
}

// Loads the stitch cache when it was made from this design JSON. A cache that is stale,
// damaged or of another version is dropped (the design itself is intact) and, where the
// document can be edited, regenerated through the installed stitch generation.
void loadStitchCache(const ZipReader& archive, const Bytes& designBytes, bool fits, QMDesignDocument& document)
{
    const auto& cache = *document.meta.stitchCache;
    auto index = archive.find(cache.path);
    if (!index)
        return;
    bool dropped = false;
    if (!fits) {
        document.warnings.insert(Warning::oversizedStitchCache());
        dropped = true;
    } else if (QMDesignDocument::designHash(ByteView(designBytes)) != cache.designHash) {
        document.warnings.insert(Warning::staleStitchCache());
        dropped = true;
    } else {
        try {
            Bytes bytes = archive.extract(*index);
            document.cachedStitches = StitchCacheCodec::decode(bytes, document.design.colors);
        } catch (const StitchCacheCodec::Error& error) {
            document.warnings.insert(error.kind() == StitchCacheCodec::Error::Case::unsupportedVersion
                                         ? Warning::unsupportedCacheVersion()
                                         : Warning::staleStitchCache());
            dropped = true;
        } catch (const ZipArchiveError&) {
            document.warnings.insert(Warning::staleStitchCache());
            dropped = true;
        }
    }
    if (dropped && !document.isReadOnly && document.foreignObjects.empty())
        document.cachedStitches = QMDesignDocument::generateStitches(document.design);
}

} // namespace

Bytes PackageReader::readFile(const std::filesystem::path& file)
{
    // One descriptor for the size and the bytes: a save that renames a new file into place
    // meanwhile leaves this read on the old file, whole, rather than mixing the two.
    // Without O_NONBLOCK, opening a named pipe would wait for a writer forever; a regular
    // file reads the same either way.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw std::filesystem::filesystem_error("Cannot open the file", file,
                                                std::error_code(errno, std::system_category()));
    struct FileCloser {
        int fd;
        ~FileCloser() { ::close(fd); } // a failure to close a file only read from changes nothing
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        throw std::filesystem::filesystem_error("Cannot read the file", file,
                                                std::error_code(errno, std::system_category()));
    if (!S_ISREG(status.st_mode))
        throw FileReadError::notRegularFile(file.string());
    const auto size = static_cast<std::uintmax_t>(status.st_size);
    if (size > maxFileBytes)
        throw FileReadError::tooLarge(file.string(), size, maxFileBytes);

    // Read to the end, whatever the size said: a file that grew is read whole up to the limit.
    Bytes bytes(static_cast<std::size_t>(size) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (bytes.size() > maxFileBytes)
                throw FileReadError::tooLarge(file.string(), bytes.size(), maxFileBytes);
            bytes.resize(std::min<std::size_t>(bytes.size() * 2, static_cast<std::size_t>(maxFileBytes) + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::filesystem::filesystem_error("Cannot read the file", file,
                                                    std::error_code(errno, std::system_category()));
        }
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    if (have > maxFileBytes)
        throw FileReadError::tooLarge(file.string(), have, maxFileBytes);
    bytes.resize(have);
    return bytes;
}

namespace {

// A package file's bytes. A file that cannot be opened or read fails with the system's error,
// one that is not a regular file or too large with FileReadError: each names its own cause.
Bytes packageBytes(const std::filesystem::path& file)
{
    return PackageReader::readFile(file);
}

// The same for the entry utilities, to which a file that cannot be read is not an archive.
Bytes archiveBytes(const std::filesystem::path& file)
{
    try {
        return PackageReader::readFile(file);
    } catch (const std::filesystem::filesystem_error&) {
        throw PackageError::notAnArchive();
    }
}

} // namespace

QMDesignDocument PackageReader::read(const std::filesystem::path& file)
{
    const Bytes data = packageBytes(file);
    return read(ByteView(data));
}

QMDesignDocument PackageReader::readDesign(const std::filesystem::path& file)
{
    const Bytes data = packageBytes(file);
    return readPackage(ByteView(data), true);
}

QMDesignDocument PackageReader::read(ByteView package)
{
    return readPackage(package, false);
}

QMDesignDocument PackageReader::readPackage(ByteView package, bool designOnly)
{
    auto archive = openArchive(package);
    const EntrySizes sizes = checkEntries(*archive);

    auto mimetypeIndex = archive->find(QMDesignDocument::mimetypeEntry);
    if (!mimetypeIndex)
        throw PackageError::wrongMimeType();
    const Bytes mimetype = extractOrCorrupt(*archive, *mimetypeIndex, std::string(QMDesignDocument::mimetypeEntry));
    if (textOf(mimetype) != QMDesignDocument::mimeType)
        throw PackageError::wrongMimeType();

    QMDesignMeta meta = decodeMeta(readNamed(*archive, QMDesignDocument::metaEntry));
    const OptionalEntries fits =
        resolveOptionalEntries(sizes, !meta.stitchCache || meta.stitchCache->path == QMDesignDocument::stitchCacheEntry);
    Bytes designBytes = readNamed(*archive, QMDesignDocument::designEntry);
    auto decoded = DesignJsonPreservation::decodeDesignJSON(textOf(designBytes));

    QMDesignDocument document(std::move(decoded.design));
    document.meta = std::move(meta);
    document.foreignObjects = std::move(decoded.foreignObjects);

    if (!document.foreignObjects.empty())
        document.warnings.insert(Warning::foreignObjects(static_cast<std::int64_t>(document.foreignObjects.size())));
    if (document.meta.formatVersion > QMDesignDocument::formatVersion) {
        document.isReadOnly = true;
        document.warnings.insert(Warning::newerFormat(document.meta.formatVersion));
    }
    if (!QMDesignDocument::versionAtMost(document.meta.minReaderVersion, QMDesignDocument::readerVersion)) {
        document.isReadOnly = true;
        document.warnings.insert(Warning::unsupportedReader(document.meta.minReaderVersion));
    }

    // Commands address objects by id: with an id repeated, an edit could be undone onto the
    // wrong object, so such a design is shown but not edited.
    std::int64_t repeated = 0;
    for (const auto& issue : document.design.validationIssues())
        if (issue.issueCase == Design::ValidationIssue::Case::duplicateObjectID)
            ++repeated;
    if (repeated > 0) {
        document.isReadOnly = true;
        document.warnings.insert(Warning::duplicateObjectIDs(repeated));
    }

    if (designOnly)
        return document;

    if (document.meta.stitchCache)
        loadStitchCache(*archive, designBytes, fits.cacheFits, document);

    if (auto index = archive->find(QMDesignDocument::thumbnailEntry)) {
        try {
            document.thumbnailPNG = archive->extract(*index);
        } catch (const ZipArchiveError&) {
            // A damaged thumbnail is left out; the application draws a new one.
        }
    }

    if (archive->find(QMDesignDocument::historyEntry)) {
        if (fits.historyFits)
            document.history = readNamed(*archive, QMDesignDocument::historyEntry);
        else
            document.warnings.insert(Warning::discardedHistory());
    }

    const std::string cachePath =
        document.meta.stitchCache ? document.meta.stitchCache->path : std::string(QMDesignDocument::stitchCacheEntry);
    const std::set<std::string_view> knownNames = {
        QMDesignDocument::mimetypeEntry, QMDesignDocument::metaEntry,    QMDesignDocument::designEntry,
        QMDesignDocument::thumbnailEntry, QMDesignDocument::historyEntry, cachePath};
    const auto& entries = archive->entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].type != ZipEntryInfo::Type::file || knownNames.count(entries[i].path) != 0)
            continue;
        checkCancellation();
        document.extraEntries.emplace(entries[i].path, extractOrCorrupt(*archive, i, entries[i].path));
    }

    document.originalDesignJSON.emplace(std::move(designBytes), std::move(decoded.outline));
    document.validateArtwork();
    return document;
}

std::optional<std::string> PackageReader::stitchCacheNotice(const QMDesignDocument& document)
{
    if (document.warnings.contains(Warning::oversizedStitchCache()))
        return std::string("The saved stitches were too large to open and were left out; they were made again from "
                           "the design.");
    return std::nullopt;
}

std::vector<std::string> PackageReader::entryNames(const std::filesystem::path& file)
{
    const Bytes data = archiveBytes(file);
    auto archive = openArchive(data);
    std::vector<std::string> names;
    names.reserve(archive->entries().size());
    for (const auto& entry : archive->entries())
        names.push_back(entry.path);
    return names;
}

Bytes PackageReader::entryData(const std::filesystem::path& file, std::string_view name)
{
    const Bytes data = archiveBytes(file);
    auto archive = openArchive(data);
    auto index = archive->find(name);
    if (!index)
        throw PackageError::missingEntry(std::string(name));
    return archive->extract(*index);
}

} // namespace qm
