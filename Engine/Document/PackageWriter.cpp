/*
 * Turns a document in memory into a zip package and puts it on disk so that a failed save leaves
 * the former file in place. archiveBytes builds the whole package in memory, preparing the design
 * text on another thread while the stitches are generated, and holds sizes to the limits
 * PackageReader applies. write refuses a read-only document and hands those bytes to replaceFile,
 * which fills a temporary file beside the destination and renames it over. replaceEntry ends with
 * the same step after rebuilding an existing package with one entry transformed.
 */
#include "Engine/Document/PackageWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <future>
#include <system_error>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Document/DesignJsonPreservation.h"
#include "Engine/Document/PackageReader.h"
#include "Engine/Document/StitchCacheCodec.h"
#include "Engine/Document/ZipArchive.h"
#include "Engine/Model/DesignJson.h"

namespace qm {

namespace {

namespace fs = std::filesystem;
using PackageError = QMDesignDocument::Error;

constexpr std::string_view placeholderBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

// Each character adds six bits at the low end of the buffer, and a byte is taken off the top of
// the pending bits once eight are there. For "TWFu" (values 19, 22, 5, 46) the pending counts are
// 6, 12, 10 and 8, which gives three bytes.
Bytes decodeBase64(std::string_view text)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    Bytes out;
    std::uint32_t buffer = 0;
    int bits = 0;
    // The first character outside the alphabet ends the decoding. "QQ==" yields one byte from its
    // first 12 bits, and the 4 bits left over are dropped.
    for (char c : text) {
        const int v = value(c);
        if (v < 0)
            break; // padding
        // Bits already written out stay above the pending ones until the unsigned shift pushes
        // them off the end; the 0xFF mask below keeps them out of the next byte.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFFu));
        }
    }
    return out;
}

// Borrows the text without copying it, so the string must outlive the view and each compression
// that reads through it.
ByteView viewOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The permission bits a new file gets: 0666 less the process's file-creation mask, read
// without changing it.
mode_t defaultFileMode()
{
    // Used when the status file cannot be opened, has no mask line or holds one that does not
    // parse; the result is then 0644.
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                // Base 8, as the kernel prints the mask in octal; stoul skips the tab before the
                // digits. A mask of 0027 gives 0666 & ~0027 = 0640.
                mask = static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
            } catch (const std::exception&) {
            }
            break;
        }
    }
    return static_cast<mode_t>(0666 & ~mask);
}

std::string systemMessage(int error)
{
    return std::generic_category().message(error);
}

// Writes the bytes to a file that must not exist yet, readable only by the owner; the file
// gets `mode` once complete. Throws writeFailed; a partial file is removed.
void writeNewFile(const fs::path& file, ByteView bytes, mode_t mode)
{
    // O_EXCL makes an existing file an error instead of overwriting it, and 0600 keeps the
    // unfinished content from other users until the mode is set below.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw PackageError::writeFailed(systemMessage(errno));
    // Takes the error number as an argument because close and unlink may change errno. It always
    // throws, so the code after a call to it runs only on success.
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(file.c_str());
        throw PackageError::writeFailed(systemMessage(error));
    };
    std::size_t written = 0;
    // write may take fewer bytes than asked: if it takes 4 of 10, the next round offers the
    // remaining 6 from offset 4.
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        written += static_cast<std::size_t>(count);
    }
    // The content reaches the disk before replaceFile renames the file, so the final name does not
    // come to stand for data that was never stored.
    if (::fsync(fd) != 0)
        fail(errno);
    if (::fchmod(fd, mode) != 0)
        fail(errno);
    // close can still report a failed write. The descriptor must not be closed a second time, so
    // this path only unlinks instead of calling fail.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(file.c_str());
        throw PackageError::writeFailed(systemMessage(error));
    }
}

// The destination with symbolic links followed, so a link keeps pointing at the document.
fs::path resolvedDestination(const fs::path& destination)
{
    std::error_code error;
    // A rename onto a link would replace the link itself. If the link cannot be resolved, the path
    // is returned unchanged and that is what happens.
    if (fs::is_symlink(fs::symlink_status(destination, error))) {
        fs::path resolved = fs::weakly_canonical(destination, error);
        if (!error)
            return resolved;
    }
    return destination;
}

// Flushes the folder's own entry, so that a completed rename outlasts a crash. Errors are ignored,
// since the new file is already in place by then.
void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The same choice checkEntries makes in the reader. rfind with position 0 tests the start only:
// "assets/a.png" gets the asset limit, "my/assets/a.png" does not.
std::int64_t sizeLimit(const std::string& path)
{
    return path.rfind("assets/", 0) == 0 ? static_cast<std::int64_t>(QMDesignDocument::maxAssetEntryBytes)
                                         : static_cast<std::int64_t>(QMDesignDocument::maxEntryBytes);
}

// The design.json text; with the stored keys this version does not know and the objects of
// kinds it does not know put back for a document read from a file.
std::string designText(const QMDesignDocument& document)
{
    // With no stored text and no foreign objects there is nothing to merge, so the design is
    // written directly.
    if (!document.originalDesignJSON && document.foreignObjects.empty())
        return designJsonText(document.design);
    return DesignJsonPreservation::mergeDesignJSON(
        document.design, document.originalDesignJSON ? &*document.originalDesignJSON : nullptr, document.foreignObjects);
}

// Starts compressing an entry of at least a slice in slices on threads of its own; nothing for
// a smaller one, or when no thread can be had (the archive compresses it as it is added).
std::future<ZipWriter::Deflated> compressAhead(ByteView data)
{
    if (data.size() < ZipWriter::sliceBytes)
        return {};
    try {
        // Only the view is captured, so the bytes must stay unchanged and alive until the future
        // is waited for or destroyed; the destructor of a future from std::async waits for its
        // thread.
        return std::async(std::launch::async, [data] {
            return deflateInSlices(data, ZipWriter::deflateLevel, ZipWriter::sliceBytes, ZipWriter::compressionThreads());
        });
    } catch (const std::system_error&) {
        return {};
    }
}

// Adds an entry compressed ahead, or compresses it now when it was not.
void addCompressed(const std::string& name, ByteView data, std::future<ZipWriter::Deflated>& ahead, ZipWriter& archive)
{
    if (!ahead.valid()) {
        PackageWriter::addPackageEntry(name, data, true, archive);
        return;
    }
    // get rethrows what the compression thread threw, so a ZipArchiveError from there is reported
    // here under the entry's name. It also empties the future, which can be used only once.
    try {
        archive.addDeflated(name, ahead.get(), std::time(nullptr));
    } catch (const ZipArchiveError& error) {
        throw PackageError::writeFailed(name + ": " + error.message());
    }
}

} // namespace

// A random part for each call keeps simultaneous saves into one folder from using the same
// temporary file.
std::string PackageWriter::temporaryName()
{
    return ".quillmarsh-" + Uuid::random().string() + ".tmp";
}

// Refuses, before any file is touched, a document that the reader's size limits would not let open
// again. The sizes are uncompressed, and allBytes comes without the history, which is fitted in
// afterwards.
void PackageWriter::checkReadable(std::uint64_t designBytes, std::uint64_t allBytes)
{
    constexpr std::uint64_t megabyte = 1'000'000;
    // Rounds to the nearest million bytes: 1,499,999 gives "1 MB" and 1,500,000 gives "2 MB".
    const auto mb = [](std::uint64_t bytes) { return std::to_string((bytes + megabyte / 2) / megabyte) + " MB"; };
    if (designBytes > QMDesignDocument::maxEntryBytes)
        throw PackageError::writeFailed(std::string(QMDesignDocument::designEntry) + ": the design's text is " +
                                        mb(designBytes) + ", more than the " + mb(QMDesignDocument::maxEntryBytes) +
                                        " a document can hold");
    if (allBytes > QMDesignDocument::maxTotalBytes)
        throw PackageError::writeFailed("the document is " + mb(allBytes) + ", more than the " +
                                        mb(QMDesignDocument::maxTotalBytes) + " a document can hold");
}

// Decoded once, on first use; the initialization of a local static is thread-safe, and the
// reference stays valid until the program ends.
const Bytes& PackageWriter::placeholderThumbnailPNG()
{
    static const Bytes placeholder = decodeBase64(placeholderBase64);
    return placeholder;
}

// Rounds to whole milliseconds, the precision dates are held in: 1.23456 becomes 1234.56, then
// 1235, then 1.235.
double PackageWriter::fileResolution(double secondsSince1970)
{
    return std::round(secondsSince1970 * 1000.0) / 1000.0;
}

Date PackageWriter::fileResolution(Date date)
{
    // Dates are held in whole milliseconds already.
    return date;
}

bool PackageWriter::stitchCacheFits(std::uint64_t cacheBytes, std::uint64_t otherBytes, std::uint64_t entryLimit,
                                    std::uint64_t totalLimit)
{
    return QMDesignDocument::optionalEntryFits(cacheBytes, otherBytes, entryLimit, totalLimit);
}

// Turns an archive error into writeFailed with the entry's name in front, so the message tells
// which entry could not be added.
void PackageWriter::addPackageEntry(const std::string& name, ByteView data, bool deflate, ZipWriter& archive)
{
    try {
        archive.add(name, data, deflate, std::time(nullptr));
    } catch (const ZipArchiveError& error) {
        throw PackageError::writeFailed(name + ": " + error.message());
    }
}

Bytes PackageWriter::archiveBytes(const QMDesignDocument& document, const HistoryEntry& historyEntry)
{
    // Comes first, so that bad artwork fails the save before a thread is started or stitches are
    // generated.
    document.validateArtwork();

    // The text of a large design takes as long as its stitches: it is written, handed to
    // compression and hashed (once, for the cache and the history) on a thread of its own
    // meanwhile; the generation stays on this one, which carries its cancellation.
    std::string designJSON;
    struct DesignEntry {
        std::future<ZipWriter::Deflated> compression;
        std::string hash;
    };
    // Fills the designJSON outside it, because the compression it starts and the later archive
    // step both view that string. Compression and hashing only read it, so they can overlap.
    auto makeDesignEntry = [&document, &designJSON] {
        designJSON = designText(document);
        DesignEntry made;
        made.compression = compressAhead(viewOf(designJSON));
        made.hash = QMDesignDocument::designHash(std::string_view(designJSON));
        return made;
    };
    // Declared after designJSON and therefore destroyed before it: if the generation below throws,
    // this future's destructor waits for the thread that still uses the string.
    std::future<DesignEntry> writing;
    try {
        writing = std::async(std::launch::async, makeDesignEntry);
    } catch (const std::system_error&) {
        // No thread to spare: written below.
    }
    std::optional<StitchSequence> stitches;
    std::optional<Bytes> cache;
    std::future<ZipWriter::Deflated> cacheCompression;
    // Foreign objects are not part of document.design, so stitches generated from it would be
    // incomplete; such a document gets no cache and no stitch figures in its summary.
    if (document.foreignObjects.empty()) {
        stitches = QMDesignDocument::generateStitches(document.design);
        if (stitches) {
            cache = StitchCacheCodec::encode(*stitches);
            // A first test of the cache on its own, which saves compressing one that could not fit
            // even in an otherwise empty package. The test against the other entries follows once
            // their sizes are known.
            if (stitchCacheFits(cache->size(), 0))
                cacheCompression = compressAhead(*cache);
            else
                cache.reset();
        }
    }
    // Waits for the thread and rethrows its error, if any. From here on designJSON no longer
    // changes, so its size and views can be used.
    DesignEntry designEntry = writing.valid() ? writing.get() : makeDesignEntry();
    const std::string& designHash = designEntry.hash;

    QMDesignMeta meta = document.meta;
    const std::string reader(QMDesignDocument::readerVersion);
    // Raises an older minimum to this version and leaves a higher one as it is.
    if (QMDesignDocument::versionAtMost(meta.minReaderVersion, reader))
        meta.minReaderVersion = reader;
    meta.formatVersion = QMDesignDocument::formatVersion;
    meta.modified = Date::now();
    meta.designID = document.design.id;
    meta.name = document.design.name;
    meta.generator = QMDesignDocument::currentGenerator();
    auto& summary = meta.summary;
    summary.objectCount = static_cast<std::int64_t>(document.design.objects.size() + document.foreignObjects.size());
    summary.colorCount = static_cast<std::int64_t>(document.design.colors.size());
    summary.colorChangeCount = document.design.colorChangeCount();
    summary.hoop = document.design.hoop;
    // Cleared first, so that figures carried over from the loaded meta record do not remain when
    // no stitches were generated.
    summary.stitchCount.reset();
    summary.boundsMM.reset();
    summary.threadLengthMM.reset();
    if (stitches) {
        std::int64_t count = 0;
        double length = 0;
        for (const auto& block : stitches->blocks) {
            count += block.stitchCount();
            // Divided by 10 to get millimetres, as for the bounds below: a length of 250 adds 25
            // mm.
            length += block.threadLength() / 10.0;
        }
        summary.stitchCount = count;
        summary.threadLengthMM = length;
        const Bounds sewn = stitches->sewnBounds();
        // Bounds whose minimum exceeds the maximum enclose nothing, so the summary then has none.
        if (sewn.minX <= sewn.maxX && sewn.minY <= sewn.maxY)
            summary.boundsMM = FBounds{sewn.minX / 10.0, sewn.minY / 10.0, sewn.maxX / 10.0, sewn.maxY / 10.0};
    }
    const bool hasThumbnail = document.thumbnailPNG.has_value();
    meta.thumbnail = QMDesignMeta::Thumbnail{std::string(QMDesignDocument::thumbnailEntry), hasThumbnail ? 0 : 1,
                                             hasThumbnail ? 0 : 1};
    // Run again whenever the cache is dropped, so that the record names a cache exactly when one
    // is written. The design hash in it is what the reader compares to detect a stale cache.
    auto metaText = [&] {
        if (cache)
            meta.stitchCache = QMDesignMeta::StitchCache{std::string(QMDesignDocument::stitchCacheEntry), designHash};
        else
            meta.stitchCache.reset();
        return QMDesignMeta::makeEncoder().encode(meta);
    };
    std::string metaJSON = metaText();
    // Adds uncompressed sizes, as the limits apply to what entries unpack to. The meta text is
    // added later, since its length depends on whether the cache stays.
    std::uint64_t others = QMDesignDocument::mimeType.size() + designJSON.size() +
                           (hasThumbnail ? document.thumbnailPNG->size() : placeholderThumbnailPNG().size());
    for (const auto& [path, bytes] : document.extraEntries)
        others += bytes.size();
    // The cache only saves regenerating the stitches: one the reader would refuse for its
    // size is left out (the meta record then names none) rather than written.
    if (cache && !stitchCacheFits(cache->size(), others + metaJSON.size())) {
        // The compression reads the cache's bytes: it finishes before they go.
        if (cacheCompression.valid())
            cacheCompression.wait();
        cacheCompression = {};
        cache.reset();
        metaJSON = metaText();
    }
    others += metaJSON.size() + (cache ? cache->size() : 0);

    std::unique_ptr<ZipWriter> archive;
    try {
        archive = std::make_unique<ZipWriter>();
    } catch (const ZipArchiveError& error) {
        throw PackageError::writeFailed(error.message());
    }
    // The history takes what the reader's entry and package limits leave; one that does not
    // fit is trimmed by its maker or left out, never written where it would stop a reopen.
    checkReadable(designJSON.size(), others);
    // The first case keeps the unsigned subtraction from wrapping. With a total limit of 100, an
    // entry limit of 40 and 75 used, the room is 25; with 30 used it is 40.
    const std::uint64_t room =
        others >= QMDesignDocument::maxTotalBytes
            ? 0
            : std::min<std::uint64_t>(QMDesignDocument::maxEntryBytes, QMDesignDocument::maxTotalBytes - others);
    std::optional<Bytes> made;
    const Bytes* history = document.history ? &*document.history : nullptr;
    // A given maker replaces the document's stored history altogether: when it returns nothing, no
    // history is written.
    if (historyEntry) {
        made = historyEntry(room, designHash);
        history = made ? &*made : nullptr;
    }
    // Applies to the stored history and to a maker's result alike, so a maker that ignores the
    // room cannot push the package over its limits.
    if (history && history->size() > room)
        history = nullptr;

    // The type goes in first and uncompressed, so it can be recognized near the start of the file
    // without unpacking. The thumbnail is not deflated either, as PNG data is already compressed.
    addPackageEntry(std::string(QMDesignDocument::mimetypeEntry), viewOf(QMDesignDocument::mimeType), false, *archive);
    addPackageEntry(std::string(QMDesignDocument::metaEntry), viewOf(metaJSON), true, *archive);
    addCompressed(std::string(QMDesignDocument::designEntry), viewOf(designJSON), designEntry.compression, *archive);
    addPackageEntry(std::string(QMDesignDocument::thumbnailEntry),
                    hasThumbnail ? ByteView(*document.thumbnailPNG) : ByteView(placeholderThumbnailPNG()), false,
                    *archive);
    if (cache)
        addCompressed(std::string(QMDesignDocument::stitchCacheEntry), *cache, cacheCompression, *archive);
    if (history)
        addPackageEntry(std::string(QMDesignDocument::historyEntry), *history, true, *archive);
    // std::map orders by bytes, which for UTF-8 is the order of Unicode scalar values.
    for (const auto& [path, bytes] : document.extraEntries)
        addPackageEntry(path, bytes, true, *archive);
    try {
        return archive->finish();
    } catch (const ZipArchiveError& error) {
        throw PackageError::writeFailed(error.message());
    }
}

// The file must not exist yet, because writeNewFile opens it exclusively; replaceFile is the way
// to overwrite.
void PackageWriter::writeArchive(const QMDesignDocument& document, const fs::path& file)
{
    const Bytes bytes = archiveBytes(document);
    writeNewFile(file, bytes, defaultFileMode());
}

void PackageWriter::replaceFile(const fs::path& destination, ByteView bytes)
{
    const fs::path target = resolvedDestination(destination);
    // A bare file name has an empty parent path, which stands for the current folder. The
    // temporary file has to be in the target's own folder, as rename works only within one file
    // system.
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const fs::path temporary = folder / temporaryName();

    // A failure in here removes the partial file itself; discard covers the steps after it.
    writeNewFile(temporary, bytes, 0600);
    auto discard = [&] {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    };

    // An existing file passes its permission bits on to its replacement, so saving does not change
    // who can open it. A target that cannot be examined, such as a new one, gets the default mode.
    struct stat existing {};
    mode_t mode = defaultFileMode();
    if (::stat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            discard();
            throw PackageError::writeFailed("The destination is a folder.");
        }
        mode = existing.st_mode & 07777;
    }
    if (::chmod(temporary.c_str(), mode) != 0) {
        // Saved before discard, whose file removal may overwrite errno.
        const int error = errno;
        discard();
        throw fs::filesystem_error("Cannot set the permissions of the new file", temporary,
                                   std::error_code(error, std::generic_category()));
    }
    // Replaces the target in one step: another process opening the path gets either the old file
    // or the new one, whole.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        discard();
        throw fs::filesystem_error("Cannot move the new file into place", temporary, target,
                                   std::error_code(error, std::generic_category()));
    }
    syncFolder(folder);
}

void PackageWriter::write(const QMDesignDocument& document, const fs::path& destination,
                          const HistoryEntry& historyEntry)
{
    // Checked before any work, since writing would store this version's format number over a newer
    // document's.
    if (document.isReadOnly)
        throw PackageError::readOnly();
    const Bytes bytes = archiveBytes(document, historyEntry);
    replaceFile(destination, bytes);
}

// Rebuilds the package with the named entry's bytes passed through transform and the others in
// their old order. If no entry has that name, transform is not called and the package is still
// rewritten.
void PackageWriter::replaceEntry(const fs::path& file, std::string_view name,
                                 const std::function<Bytes(const Bytes&)>& transform)
{
    Bytes data;
    try {
        data = PackageReader::readFile(file);
    } catch (const fs::filesystem_error&) {
        throw PackageError::notAnArchive();
    }
    std::unique_ptr<ZipReader> reader;
    try {
        reader = std::make_unique<ZipReader>(ByteView(data));
    } catch (const ZipArchiveError&) {
        throw PackageError::notAnArchive();
    }

    // Declared sizes bound what the rewrite holds in memory, as for a read.
    std::int64_t total = 0;
    // Only files are counted and kept; directory entries and links do not reach the rebuilt
    // package.
    for (const auto& entry : reader->entries()) {
        if (entry.type != ZipEntryInfo::Type::file)
            continue;
        if (entry.declaredSize > static_cast<std::uint64_t>(sizeLimit(entry.path)))
            throw RasterArtwork::Error::tooLarge();
        total += static_cast<std::int64_t>(entry.declaredSize);
        if (total > static_cast<std::int64_t>(QMDesignDocument::maxTotalBytes))
            throw RasterArtwork::Error::tooLarge();
    }

    struct Kept {
        std::string path;
        Bytes bytes;
        bool deflate = true;
    };
    std::vector<Kept> kept;
    const auto& entries = reader->entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].type != ZipEntryInfo::Type::file)
            continue;
        Bytes bytes = reader->extract(i);
        if (entries[i].path == name) {
            // The new entry meets the limits the reader applies, like every other.
            total -= static_cast<std::int64_t>(bytes.size());
            // The old size leaves the total before the new one enters: with 100 in all, turning 30
            // bytes into 50 gives 120.
            bytes = transform(bytes);
            total += static_cast<std::int64_t>(bytes.size());
            if (bytes.size() > static_cast<std::uint64_t>(sizeLimit(entries[i].path)) ||
                total > static_cast<std::int64_t>(QMDesignDocument::maxTotalBytes))
                throw RasterArtwork::Error::tooLarge();
        }
        // The two entries archiveBytes adds without compression stay uncompressed here too.
        const bool stored =
            entries[i].path == QMDesignDocument::mimetypeEntry || entries[i].path == QMDesignDocument::thumbnailEntry;
        kept.push_back({entries[i].path, std::move(bytes), !stored});
    }
    // The extracted bytes now belong to kept, so the reader can go before the new archive takes up
    // memory. The entries reference above points into it and must not be used after this.
    reader.reset();

    std::unique_ptr<ZipWriter> writer;
    try {
        writer = std::make_unique<ZipWriter>();
    } catch (const ZipArchiveError&) {
        throw PackageError::notAnArchive();
    }
    for (const auto& entry : kept)
        writer->add(entry.path, entry.bytes, entry.deflate, std::time(nullptr));
    // The file on disk is first touched after the whole archive has been built, so an error up to
    // here leaves it as it was.
    const Bytes rebuilt = writer->finish();
    replaceFile(file, rebuilt);
}

} // namespace qm
