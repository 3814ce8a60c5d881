#pragma once

#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Date.h"

namespace qm {

class ZipWriter;

// Saves a QMDesignDocument as a ".qmdesign" package: the stitch cache is regenerated, the
// meta record refreshed, unknown JSON keys and foreign objects merged back, and every extra
// entry written byte for byte. The archive is built in memory, written to a new temporary
// file beside the destination (created exclusively, readable only by the owner while it is
// being written) and renamed into place, so the destination always holds either the old or
// the new document; no temporary file outlives a call.
struct PackageWriter {
    PackageWriter() = delete;

    // Makes the "history.json" entry of a package being written, given the bytes left for it
    // under the reader's entry and package limits and the design hash of the design JSON
    // being written ("sha256:…"). Nothing leaves the history out.
    using HistoryEntry = std::function<std::optional<Bytes>(std::uint64_t room, const std::string& designHash)>;

    // Refuses a read-only document with readOnly before touching any file. Throws
    // QMDesignDocument::Error (writeFailed, readOnly), the artwork errors, JsonEncodeError,
    // the JSON parser's error for stored JSON that does not parse, and
    // std::filesystem::filesystem_error when the final rename fails. The document is not
    // changed: the refreshed meta record exists only in the written file. The history entry
    // comes from `historyEntry` when given, else from the document's history bytes; a
    // history larger than the room left for it is left out, so that the package always
    // reads back.
    static void write(const QMDesignDocument& document, const std::filesystem::path& destination,
                      const HistoryEntry& historyEntry = {});

    // The complete package as bytes (the body of a write).
    static Bytes archiveBytes(const QMDesignDocument& document, const HistoryEntry& historyEntry = {});
    // Writes the package as a new file at the path; an existing file is not replaced.
    static void writeArchive(const QMDesignDocument& document, const std::filesystem::path& file);

    // Adds one file entry with the current time; failures become writeFailed("<name>: …").
    static void addPackageEntry(const std::string& name, ByteView data, bool deflate, ZipWriter& archive);

    // Refuses with writeFailed a package the reader would refuse for its size: design text over
    // the entry limit, or all entries together over the package limit. Nothing is written
    // that cannot be opened again.
    static void checkReadable(std::uint64_t designBytes, std::uint64_t allBytes);

    // Whether a stitch cache of `cacheBytes` is written beside `otherBytes` of the other
    // entries: only within the reader's entry and package limits (given here to test the
    // boundary). One that is not is left out; the reader then generates the stitches.
    static bool stitchCacheFits(std::uint64_t cacheBytes, std::uint64_t otherBytes,
                                std::uint64_t entryLimit = QMDesignDocument::maxEntryBytes,
                                std::uint64_t totalLimit = QMDesignDocument::maxTotalBytes);

    // The 70-byte one-pixel PNG written when a document has no thumbnail.
    static const Bytes& placeholderThumbnailPNG();

    // Seconds since 1970 rounded to whole milliseconds, halves away from zero: the precision
    // of dates in a written package.
    static double fileResolution(double secondsSince1970);
    static Date fileResolution(Date date);

    // Rewrites the package with the bytes of the entry `name` passed through `transform`
    // (other files unchanged, directories and links dropped). Throws notAnArchive when the
    // file cannot be opened or the new archive cannot be made, RasterArtwork's tooLarge for
    // entries over the package limits, the archive layer's own ZipArchiveError, and what
    // `transform` throws. The old package stays in place until the new one is complete.
    static void replaceEntry(const std::filesystem::path& file, std::string_view name,
                             const std::function<Bytes(const Bytes&)>& transform);

    // Writes the bytes to ".quillmarsh-<UUID>.tmp" beside the destination and renames it over
    // the destination (symbolic links followed). A destination that is a folder fails with
    // writeFailed("The destination is a folder."). The new file takes the old file's
    // permissions, or the usual ones for a new file.
    static void replaceFile(const std::filesystem::path& destination, ByteView bytes);

    // The temporary file name used beside a destination.
    static std::string temporaryName();
};

} // namespace qm
