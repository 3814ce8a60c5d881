#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Error.h"

namespace qm {

// Read-only reader of OLE2 compound documents (major versions 3 and 4) held in memory.
// Construction checks the header, assembles the FAT, reads the directory and the mini FAT
// and locates the mini stream; afterwards the streams that lie directly in the root storage
// can be read by name. Every chain is followed with its own visited set and is bounded by
// the number of sectors in the file, so damaged input ends in an error, never in a loop.
class CompoundFile {
public:
    class Error : public qm::Error {
    public:
        enum class Case { unsupportedVersion, corrupt, streamNotFound, notCompoundFile, tooLarge };

        static Error unsupportedVersion(std::int64_t majorVersion);
        static Error corrupt(std::string text);
        static Error streamNotFound(std::string name);
        static Error notCompoundFile();
        static Error tooLarge();

        Case kind() const { return case_; }
        // unsupportedVersion: the major version read.
        std::int64_t version() const { return version_; }
        // corrupt: the description; streamNotFound: the name asked for.
        const std::string& text() const { return text_; }

        bool operator==(const Error& other) const
        {
            return case_ == other.case_ && version_ == other.version_ && text_ == other.text_;
        }
        std::string caseText() const override;

    private:
        explicit Error(Case c) : case_(c) {}
        Case case_;
        std::int64_t version_ = 0;
        std::string text_;
    };

    // One 128-byte directory record.
    struct Entry {
        std::string name;
        std::uint8_t type = 0; // 0 unused, 1 storage, 2 stream, 5 root storage
        std::uint32_t left = 0xFFFFFFFF;
        std::uint32_t right = 0xFFFFFFFF;
        std::uint32_t child = 0xFFFFFFFF;
        std::uint32_t start = 0;
        std::int64_t size = 0;

        bool operator==(const Entry&) const = default;
    };

    // Largest input accepted: 256 MiB.
    static constexpr std::size_t maxInputSize = 268435456;

    // Parses the whole file; throws CompoundFile::Error.
    explicit CompoundFile(ByteView data);

    // The bytes of the stream of that name directly inside the root storage (names compare
    // case-insensitively). Throws streamNotFound or corrupt; the reader stays usable.
    Bytes stream(const std::string& name) const;
    // Names of the streams directly inside the root storage, in directory order.
    std::vector<std::string> streamNames() const;

    const Bytes& bytes() const { return bytes_; }
    std::int64_t sectorSize() const { return sectorSize_; }
    std::int64_t miniSectorSize() const { return 64; }
    std::int64_t miniCutoff() const { return miniCutoff_; }
    const std::vector<std::uint32_t>& fat() const { return fat_; }
    const std::vector<std::uint32_t>& miniFAT() const { return miniFAT_; }
    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<std::uint32_t>& miniStreamSectors() const { return miniStreamSectors_; }

    bool operator==(const CompoundFile&) const = default;

private:
    std::vector<std::uint32_t> readSectorNumbers(std::uint32_t sector) const;
    std::vector<std::uint32_t> chain(std::uint32_t start, const std::vector<std::uint32_t>& table) const;
    // Indices of the root storage's direct members, in order of the sibling-tree walk.
    std::vector<std::size_t> walkRoot() const;

    Bytes bytes_;
    std::int64_t sectorSize_ = 512;
    std::int64_t miniCutoff_ = 4096;
    std::int64_t sectorCount_ = 0;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFAT_;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> miniStreamSectors_;
};

} // namespace qm
