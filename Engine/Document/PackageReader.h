#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Formats/Bytes.h"

namespace qm {

// Reads a ".qmdesign" package into a QMDesignDocument. Every entry path and declared size is
// checked before anything is extracted; the design, the meta record, the stitch cache (only
// when it was made from this design JSON), thumbnail, history and every other file are taken
// in, and the artwork is validated. Stateless; safe from any thread, several reads at once.
struct PackageReader {
    PackageReader() = delete;

    // Files larger than this cannot be packages within the entry limits.
    static constexpr std::uintmax_t maxFileBytes = 1'073'741'824;

    // The whole read: a complete document, or one error and no partial result. Throws
    // QMDesignDocument::Error, RasterArtwork::Error (the artwork checks), the
    // JSON parser's error for a "design.json" that is not JSON, the SVG reader's error of an
    // artwork vector source, and readFile's errors.
    static QMDesignDocument read(const std::filesystem::path& file);
    // The same over package bytes in memory.
    static QMDesignDocument read(ByteView package);
    // The design, its meta record, foreign objects, read-only state and warnings, for a reader
    // that never writes the document back (exporting it): the stitch cache, thumbnail, undo
    // history, artwork and other entries are not extracted, only their declared sizes checked.
    static QMDesignDocument readDesign(const std::filesystem::path& file);

    // The paths of all entries in directory order, directories included, unchecked. Throws
    // notAnArchive.
    static std::vector<std::string> entryNames(const std::filesystem::path& file);
    // The bytes of the entry with exactly this path, unchecked. Throws notAnArchive,
    // missingEntry, or the archive reader's own ZipArchiveError.
    static Bytes entryData(const std::filesystem::path& file, std::string_view name);

    // The whole file in memory. Fails with FileReadError's notRegularFile for a folder, pipe
    // or device (never waiting on a pipe) and tooLarge for files over maxFileBytes, and with
    // std::filesystem::filesystem_error when the file cannot be opened or read.
    static Bytes readFile(const std::filesystem::path& file);

    // The user's sentence when the read left the stitch cache out for its size and the
    // stitches were made again from the design; nothing otherwise.
    static std::optional<std::string> stitchCacheNotice(const QMDesignDocument& document);

private:
    static QMDesignDocument readPackage(ByteView package, bool designOnly);
};

} // namespace qm
