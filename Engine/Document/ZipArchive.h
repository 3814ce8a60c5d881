#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Error.h"

struct zip;
struct zip_source;

namespace qm {

// A failure of the ZIP layer itself. Callers that have their own error for an entry wrap
// it; the entry utilities pass it on as it is.
class ZipArchiveError : public Error {
public:
    enum class Case {
        // The bytes are not a ZIP archive the reader can open.
        notAnArchive,
        // An entry cannot be extracted: data error, CRC-32 mismatch, unsupported method,
        // encryption, or more or fewer bytes than its declared size.
        corruptEntry,
        // The archive cannot be built.
        writeFailed,
    };

    ZipArchiveError(Case errorCase, std::string message) : case_(errorCase), message_(std::move(message)) {}

    Case errorCase() const { return case_; }
    const std::string& message() const { return message_; }

    bool operator==(const ZipArchiveError& other) const
    {
        return case_ == other.case_ && message_ == other.message_;
    }

    // The message, e.g. "CRC error".
    std::optional<std::string> errorDescription() const override { return message_; }
    std::string caseText() const override;

private:
    Case case_;
    std::string message_;
};

// One entry of an archive's central directory.
struct ZipEntryInfo {
    enum class Type { file, directory, symbolicLink };

    std::string path;
    Type type = Type::file;
    // The uncompressed size the directory declares.
    std::uint64_t declaredSize = 0;
    // Whether the name as stored in the central directory holds a control character
    // (below 0x20, or 0x7F). The ZIP library shows a NUL as a space and maps other low
    // bytes of legacy names to printable characters, so `path` alone cannot tell.
    bool storedNameHasControl = false;

    bool operator==(const ZipEntryInfo&) const = default;
};

// Reads a ZIP archive held in memory. The bytes are not copied: they must outlive the reader.
// Not copyable; one reader is used by one thread at a time.
class ZipReader {
public:
    // Fails with notAnArchive.
    explicit ZipReader(ByteView data);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // In directory order.
    const std::vector<ZipEntryInfo>& entries() const { return entries_; }
    // The first entry with exactly this path.
    std::optional<std::size_t> find(std::string_view path) const;

    // The entry's bytes, read in 16 KiB chunks with CRC-32 checking. Reading stops at the
    // declared size: data that runs past it, or ends before it, is a corrupt entry. Fails
    // with corruptEntry.
    Bytes extract(std::size_t index) const;

private:
    ByteView data_;
    zip* archive_ = nullptr;
    std::vector<ZipEntryInfo> entries_;
    std::unordered_map<std::string, std::size_t> firstByPath_;
};

// Builds a ZIP archive in memory. Entries are written in the order they are added; the
// bytes handed to add() are not copied and must stay alive until finish() returns.
class ZipWriter {
public:
    // Fails with writeFailed.
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds a regular file (permissions 0644) with the given modification time, stored or
    // deflated at deflateLevel. Fails with writeFailed.
    void add(const std::string& path, ByteView data, bool deflate, std::time_t modified);

    // The deflate level of every deflated entry. Saving 500 objects with a 1,000,000-stitch
    // cache takes about 0.5 s at level 1, 2 s at level 6 and 10 s at the library's default 9,
    // for a package only 7 % (4 %) larger; recovery copies are written every few seconds.
    static constexpr std::uint32_t deflateLevel = 1;
    // Deflated entries from this size on are compressed in slices on several threads (each
    // slice primed with the 32 KiB before it, so the ratio stays that of one stream) and
    // handed to the archive already compressed.
    static constexpr std::size_t sliceBytes = std::size_t{1} << 22;
    // Writes the central directory and returns the archive bytes. Fails with writeFailed.
    Bytes finish();

    // Compressed bytes of an entry deflated here, with what the archive records of it.
    struct Deflated {
        Bytes data;
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
    };
    // Adds a regular file as add() does, from bytes deflated already (by deflateInSlices),
    // so that callers can compress while they do other work. Fails with writeFailed.
    void addDeflated(const std::string& path, Deflated deflated, std::time_t modified);
    // The threads slices are compressed on.
    static unsigned compressionThreads();

private:
    struct RawSource;

    // `deflate` absent: the source is compressed already.
    void addSource(const std::string& path, zip_source* source, std::optional<bool> deflate, std::time_t modified);

    zip_source* target_ = nullptr;
    zip* archive_ = nullptr;
    std::vector<std::unique_ptr<RawSource>> raw_;
};

// The raw deflate stream (no header) of the bytes at `level`, made slice by slice on up to
// `threads` threads, and their CRC-32. Inflates to exactly the bytes. Fails with writeFailed.
ZipWriter::Deflated deflateInSlices(ByteView data, int level, std::size_t sliceBytes, unsigned threads);

// The chunk size of every entry transfer.
inline constexpr std::size_t zipTransferChunk = 16384;

} // namespace qm
