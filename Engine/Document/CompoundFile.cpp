/*
 * Reads an OLE compound file from memory and returns the contents of its streams by name. The
 * constructor does all the parsing, in an order that matters: header, FAT, directory, then mini
 * FAT and mini stream, since each later part is found through the FAT. After that the object is
 * only read: lookups walk the directory tree and then follow a sector chain through the copied
 * bytes. Sector numbers come from the file, so they are checked against the tables and the buffer
 * before use, and a chain that loops raises a corrupt error.
 */
#include "Engine/Document/CompoundFile.h"

#include <algorithm>
#include <cstring>

#include "Engine/Document/CompoundFileText.h"
#include "Engine/Formats/FormatText.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

constexpr std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint32_t firstSpecial = 0xFFFFFFFA; // values from here up are never sectors
constexpr std::uint32_t endOfChain = 0xFFFFFFFE;
constexpr std::uint32_t noStream = 0xFFFFFFFF;

// Little-endian, like the two readers below. None of them checks bounds, so the caller must have
// made sure that all the bytes exist.
std::uint16_t u16(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t u32(const Bytes& b, std::size_t at)
{
    // Each byte is widened before its shift; as a plain int, a high byte shifted by 24 could reach
    // the sign bit. The bytes FE FF FF FF give 0xFFFFFFFE, the end-of-chain mark.
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint64_t u64(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint64_t>(u32(b, at)) | static_cast<std::uint64_t>(u32(b, at + 4)) << 32;
}

} // namespace

// MARK: Error

CompoundFile::Error CompoundFile::Error::unsupportedVersion(std::int64_t majorVersion)
{
    Error e(Case::unsupportedVersion);
    e.version_ = majorVersion;
    return e;
}

CompoundFile::Error CompoundFile::Error::corrupt(std::string text)
{
    Error e(Case::corrupt);
    e.text_ = std::move(text);
    return e;
}

CompoundFile::Error CompoundFile::Error::streamNotFound(std::string name)
{
    Error e(Case::streamNotFound);
    e.text_ = std::move(name);
    return e;
}

CompoundFile::Error CompoundFile::Error::notCompoundFile()
{
    return Error(Case::notCompoundFile);
}

CompoundFile::Error CompoundFile::Error::tooLarge()
{
    return Error(Case::tooLarge);
}

std::string CompoundFile::Error::caseText() const
{
    // version_ and text_ carry a value only for the cases whose factory sets them, so each is read
    // only there.
    switch (case_) {
    case Case::unsupportedVersion: return caseWithPayload("unsupportedVersion", formatInteger(version_));
    case Case::corrupt: return caseWithPayload("corrupt", formats::quoted(text_));
    case Case::streamNotFound: return caseWithPayload("streamNotFound", formats::quoted(text_));
    case Case::notCompoundFile: return "notCompoundFile";
    case Case::tooLarge: return "tooLarge";
    }
    return {};
}

// MARK: Construction

CompoundFile::CompoundFile(ByteView data)
{
    if (data.size() > maxInputSize)
        throw Error::tooLarge();
    // The signature is checked before the copy so that large non-OLE input is not copied.
    if (data.size() < 512 || std::memcmp(data.data(), signature, sizeof signature) != 0)
        throw Error::notCompoundFile();
    // With at least 512 bytes present, the fixed header offsets below need no further checks. The
    // furthest is the last DIFAT entry, at 76 + 4 × 108 = 508, which ends at 512.
    bytes_.assign(data.begin(), data.end());

    std::uint16_t major = u16(bytes_, 26);
    if (major != 3 && major != 4)
        throw Error::unsupportedVersion(major);
    if (u16(bytes_, 28) != 0xFFFE)
        throw Error::corrupt("byte order mark");

    std::uint16_t sectorShift = u16(bytes_, 30);
    std::uint16_t miniShift = u16(bytes_, 32);
    // Version 3 uses 512-byte sectors (1 << 9) and version 4 uses 4,096 (1 << 12). The mini shift
    // of 6 is fixed, and stream() relies on it with its literal 64.
    if (sectorShift != (major == 3 ? 9 : 12) || miniShift != 6)
        throw Error::corrupt("sector size");
    sectorSize_ = std::int64_t{1} << sectorShift;
    miniCutoff_ = u32(bytes_, 56);

    // The header takes the place of one sector, and a partial last sector is counted: with
    // 512-byte sectors, 1,024 bytes give 1 and 1,025 give 2. A number below this count can thus
    // still name a cut-off sector, which is why readers also compare the end offset with the
    // buffer size.
    sectorCount_ = static_cast<std::int64_t>(bytes_.size() - 1) / sectorSize_;
    std::uint32_t fatSectorCount = u32(bytes_, 44);
    // Bounds the reservations below, whose size would otherwise depend on an unchecked number from
    // the file.
    if (fatSectorCount > sectorCount_)
        throw Error::corrupt("FAT sector count");

    // The FAT sectors: first the header's DIFAT entries (free values are skipped, not taken
    // as the end), then the DIFAT chain until enough sectors are known.
    std::vector<std::uint32_t> fatSectors;
    fatSectors.reserve(fatSectorCount);
    for (std::size_t i = 0; i < 109; ++i) {
        std::uint32_t s = u32(bytes_, 76 + 4 * i);
        if (s < firstSpecial)
            fatSectors.push_back(s);
    }
    std::vector<bool> difatVisited(static_cast<std::size_t>(sectorCount_));
    std::uint32_t difat = u32(bytes_, 68);
    while (difat < firstSpecial && fatSectors.size() < fatSectorCount) {
        // An in-range sector is marked; an out-of-range one fails in the read below.
        if (difat < sectorCount_) {
            if (difatVisited[difat])
                throw Error::corrupt("DIFAT loop");
            difatVisited[difat] = true;
        }
        auto numbers = readSectorNumbers(difat);
        // The last number in a DIFAT sector links to the next one, so it is left out here. A
        // 512-byte sector holds 127 entries and the link.
        for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
            if (numbers[i] < firstSpecial)
                fatSectors.push_back(numbers[i]);
        difat = numbers.back();
    }
    if (fatSectors.size() < fatSectorCount)
        throw Error::corrupt("missing FAT sectors");
    fat_.reserve(static_cast<std::size_t>(fatSectorCount) * static_cast<std::size_t>(sectorSize_ / 4));
    // List order must be kept, because a position in fat_ is itself a sector number. Entries
    // beyond the declared count are ignored.
    for (std::size_t i = 0; i < fatSectorCount; ++i) {
        auto numbers = readSectorNumbers(fatSectors[i]);
        fat_.insert(fat_.end(), numbers.begin(), numbers.end());
    }

    // The directory.
    bool version3 = major == 3;
    for (std::uint32_t s : chain(u32(bytes_, 48), fat_)) {
        if (s >= sectorCount_)
            throw Error::corrupt("sector " + formatInteger(s) + " out of range");
        // One sector is added for the header and one to reach the end: sector 0 with 512 bytes
        // ends at 1,024. The 64-bit arithmetic keeps large sector numbers from wrapping.
        auto end = (static_cast<std::uint64_t>(s) + 2) * static_cast<std::uint64_t>(sectorSize_);
        if (end > bytes_.size())
            throw Error::corrupt("truncated directory");
        std::size_t base = (static_cast<std::size_t>(s) + 1) * static_cast<std::size_t>(sectorSize_);
        // Records are 128 bytes, so a 512-byte sector holds four. Unused records are kept too,
        // since the left, right and child links are indexes into entries_.
        for (std::size_t r = 0; r < static_cast<std::size_t>(sectorSize_) / 128; ++r) {
            std::size_t at = base + r * 128;
            Entry entry;
            // The length field counts bytes including the two-byte terminator, so "Root" is stored
            // as 10 and gives 8. Clamping to 0 through 64 keeps a wrong length inside the name
            // field.
            std::size_t nameBytes = std::min<std::size_t>(std::max<int>(u16(bytes_, at + 64) - 2, 0), 64);
            std::vector<std::uint16_t> units;
            units.reserve(nameBytes / 2);
            for (std::size_t i = 0; i + 1 < nameBytes; i += 2)
                units.push_back(u16(bytes_, at + i));
            entry.name = oletext::utf16ToUTF8(units);
            entry.type = bytes_[at + 66];
            entry.left = u32(bytes_, at + 68);
            entry.right = u32(bytes_, at + 72);
            entry.child = u32(bytes_, at + 76);
            entry.start = u32(bytes_, at + 116);
            // In version 3 files the upper half of the size field may hold garbage, so only the
            // lower 32 bits are used.
            entry.size = version3 ? static_cast<std::int64_t>(u32(bytes_, at + 120))
                                  : static_cast<std::int64_t>(u64(bytes_, at + 120));
            entries_.push_back(std::move(entry));
        }
    }
    // walkRoot() and the mini stream both take entry 0 as the root without checking again.
    if (entries_.empty() || entries_[0].type != 5)
        throw Error::corrupt("missing root entry");

    // The mini FAT and the sectors of the mini stream.
    for (std::uint32_t s : chain(u32(bytes_, 60), fat_)) {
        auto numbers = readSectorNumbers(s);
        miniFAT_.insert(miniFAT_.end(), numbers.begin(), numbers.end());
    }
    // The root entry's own chain holds the mini stream. With a size of zero its start value is not
    // followed, as it need not be a valid sector.
    if (entries_[0].size != 0)
        miniStreamSectors_ = chain(entries_[0].start, fat_);
}

std::vector<std::uint32_t> CompoundFile::readSectorNumbers(std::uint32_t sector) const
{
    if (sector >= sectorCount_)
        throw Error::corrupt("sector " + formatInteger(sector) + " out of range");
    auto end = (static_cast<std::uint64_t>(sector) + 2) * static_cast<std::uint64_t>(sectorSize_);
    if (end > bytes_.size())
        throw Error::corrupt("truncated sector " + formatInteger(sector));
    std::size_t base = (static_cast<std::size_t>(sector) + 1) * static_cast<std::size_t>(sectorSize_);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(sectorSize_) / 4);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = u32(bytes_, base + 4 * i);
    return out;
}

// Lists the sectors from start up to the end mark. With table[5] = 2 and table[2] = endOfChain,
// starting at 5 gives 5, 2. Numbers are checked against the table, not the file: a FAT can have
// more entries than the file has sectors, so users of the result must check the position in the
// file.
std::vector<std::uint32_t> CompoundFile::chain(std::uint32_t start, const std::vector<std::uint32_t>& table) const
{
    std::vector<std::uint32_t> out;
    if (start == endOfChain)
        return out;
    std::vector<bool> visited(table.size());
    std::uint32_t current = start;
    while (true) {
        // Other special values, such as the free mark, are far above the table size and fail here
        // as well. The visited marks catch loops.
        if (current >= table.size() || visited[current] || static_cast<std::int64_t>(out.size()) >= sectorCount_)
            throw Error::corrupt("sector chain");
        visited[current] = true;
        out.push_back(current);
        current = table[current];
        if (current == endOfChain)
            return out;
    }
}

// MARK: Streams

std::vector<std::size_t> CompoundFile::walkRoot() const
{
    // In-order walk of the root's sibling tree with an explicit stack. A link that is absent,
    // out of range or already visited ends its branch without complaint.
    std::vector<std::size_t> order;
    std::vector<bool> visited(entries_.size());
    std::vector<std::size_t> stack;
    std::uint32_t current = entries_[0].child;
    while (true) {
        // Goes left as far as possible, stacking entries on the way; each is output when popped,
        // before its right subtree. An entry 3 with left 1 and right 4 comes out as 1, 3, 4.
        while (current != noStream && current < entries_.size() && !visited[current]) {
            visited[current] = true;
            stack.push_back(current);
            current = entries_[current].left;
        }
        if (stack.empty())
            break;
        std::size_t id = stack.back();
        stack.pop_back();
        order.push_back(id);
        current = entries_[id].right;
    }
    return order;
}

std::vector<std::string> CompoundFile::streamNames() const
{
    std::vector<std::string> names;
    // Only the root's direct children are visited, so streams nested inside storages are not
    // listed.
    for (std::size_t id : walkRoot())
        if (entries_[id].type == 2)
            names.push_back(entries_[id].name);
    return names;
}

Bytes CompoundFile::stream(const std::string& name) const
{
    const Entry* found = nullptr;
    for (std::size_t id : walkRoot()) {
        // Case is ignored, and if several names match, the first in walk order wins.
        if (entries_[id].type == 2 && oletext::equalIgnoringCase(entries_[id].name, name)) {
            found = &entries_[id];
            break;
        }
    }
    if (found == nullptr)
        throw Error::streamNotFound(name);
    const Entry& entry = *found;
    // Checked before the reservation, so a false size cannot request more memory than the file
    // itself occupies.
    if (entry.size > static_cast<std::int64_t>(bytes_.size()))
        throw Error::corrupt("stream " + name + " larger than file");
    if (entry.size <= 0)
        return {};

    Bytes out;
    out.reserve(static_cast<std::size_t>(entry.size));
    std::uint64_t remaining = static_cast<std::uint64_t>(entry.size);
    const auto sectorSize = static_cast<std::uint64_t>(sectorSize_);

    // Streams below the cutoff are kept in 64-byte units inside the mini stream and are linked
    // through the mini FAT instead of the FAT.
    if (entry.size < miniCutoff_) {
        std::vector<bool> visited(miniFAT_.size());
        std::uint32_t m = entry.start;
        while (remaining > 0) {
            if (m >= miniFAT_.size() || visited[m])
                throw Error::corrupt("mini chain for " + name);
            visited[m] = true;
            // Two steps lead to the bytes: the offset in the mini stream, then the sector holding
            // it. With 512-byte sectors, unit 9 starts at 576, which is index 1 in
            // miniStreamSectors_ and 64 bytes into that sector.
            std::uint64_t miniOffset = static_cast<std::uint64_t>(m) * 64;
            std::uint64_t index = miniOffset / sectorSize;
            if (index >= miniStreamSectors_.size())
                throw Error::corrupt("mini stream offset for " + name);
            std::uint64_t at = (static_cast<std::uint64_t>(miniStreamSectors_[index]) + 1) * sectorSize +
                               miniOffset % sectorSize;
            std::uint64_t take = std::min<std::uint64_t>(64, remaining);
            // Comparing at with the size first keeps the subtraction from wrapping below zero.
            if (at > bytes_.size() || bytes_.size() - at < take)
                throw Error::corrupt("truncated mini sector");
            out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes_.begin() + static_cast<std::ptrdiff_t>(at + take));
            remaining -= take;
            m = miniFAT_[m];
        }
        return out;
    }

    // The declared size ends this loop, not the end mark; a chain that stops earlier fails the
    // range test on the next pass.
    std::vector<bool> visited(fat_.size());
    std::uint32_t s = entry.start;
    while (remaining > 0) {
        if (s >= fat_.size() || visited[s])
            throw Error::corrupt("chain for " + name);
        visited[s] = true;
        std::uint64_t at = (static_cast<std::uint64_t>(s) + 1) * sectorSize;
        // The last sector is taken only in part: 5,000 bytes in 512-byte sectors are nine full
        // ones and 392 bytes. A file that ends right after those bytes can still be read.
        std::uint64_t take = std::min<std::uint64_t>(sectorSize, remaining);
        if (at > bytes_.size() || bytes_.size() - at < take)
            throw Error::corrupt("truncated sector");
        out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(at + take));
        remaining -= take;
        s = fat_[s];
    }
    return out;
}

} // namespace qm
