/*
 * Tests a reader of OLE compound files, first on sound fixtures and then on copies damaged in one
 * chosen place. Layout follows the container's own tables to the bytes of a FAT entry or directory
 * record, the test overwrites them, and CompoundFile reads the result. Damage to the header, the
 * FAT, the directory or the mini stream's chain has to be refused by the constructor. Damage to a
 * single stream has to show when that stream is read, and must leave the others readable. Offsets
 * must be looked up while the bytes are still intact, since some Layout helpers open the file with
 * CompoundFile or follow chains to their end.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <functional>

#include "Engine/Document/CompoundFile.h"
#include "Engine/Foundation/Json.h"
#include "Platform/Crypto/Sha256.h"
#include "tests/Engine/Document/OLETestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// In the FAT and mini FAT this value stands in place of a next sector number and marks the last
// sector of a chain.
constexpr std::uint32_t endOfChain = 0xFFFFFFFE;
// Marks a sector that belongs to no chain. The same bit pattern in a directory record's left or
// right link means that there is no sibling.
constexpr std::uint32_t freeSector = 0xFFFFFFFF;

// Finds things inside a fixture's bytes so that a test can damage exactly one of them.
// Only the header's DIFAT entries are used to find FAT sectors.
struct Layout {
    Bytes bytes;
    std::size_t ss;

    // Byte 26 is the low byte of the major version. ss is computed from the member because b has
    // been moved from by then, which relies on bytes being declared before ss. It is worked out
    // once, so later damage to the version does not shift the offsets.
    explicit Layout(Bytes b) : bytes(std::move(b)), ss(bytes.at(26) == 3 ? 512 : 4096) {}

    // The header takes up the space of one sector, hence the + 1: with 512-byte sectors, sector 33
    // starts at 34 × 512 = 17408.
    std::size_t sectorOffset(std::uint32_t s) const { return (s + 1) * ss; }
    // The header's list of FAT sectors starts at byte 76. With 512-byte sectors each FAT sector
    // holds 128 entries, so sector 200 is entry 72 of the FAT sector listed at byte 80. The sector
    // itself need not exist in the file, and some tests rely on that.
    std::size_t fatEntry(std::uint32_t sector) const
    {
        std::size_t per = ss / 4;
        std::uint32_t fatSector = getU32(bytes, 76 + 4 * (sector / per));
        return sectorOffset(fatSector) + 4 * (sector % per);
    }
    std::uint32_t fat(std::uint32_t sector) const { return getU32(bytes, fatEntry(sector)); }
    void setFat(std::uint32_t sector, std::uint32_t next) { putU32(bytes, fatEntry(sector), next); }
    // Byte offset of directory record `index`.
    std::size_t record(std::size_t index) const
    {
        // Byte 48 holds the first directory sector. Records are 128 bytes, four to a 512-byte
        // sector, so record 6 is one link along the chain and 256 bytes in. The index must lie
        // inside the directory, as the end of the chain is not checked.
        std::uint32_t s = getU32(bytes, 48);
        for (std::size_t k = 0; k < index / (ss / 128); ++k)
            s = fat(s);
        return sectorOffset(s) + 128 * (index % (ss / 128));
    }
    // Uses the reader itself to turn a name into a record index, so call it before doing damage
    // that the constructor refuses. The match is exact, unlike the lookup in stream, and the first
    // hit wins.
    std::size_t recordNamed(const std::string& name) const
    {
        CompoundFile file(bytes);
        for (std::size_t i = 0; i < file.entries().size(); ++i)
            if (file.entries()[i].name == name)
                return record(i);
        throw std::runtime_error("no entry " + name);
    }
    // For a stream below the cutoff this is a mini sector number, to be used with miniFatEntry and
    // not with fat.
    std::uint32_t startOf(const std::string& name) const { return getU32(bytes, recordNamed(name) + 116); }
    // The last sector of a stream's regular chain.
    std::uint32_t lastSectorOf(const std::string& name) const
    {
        // Loops for ever on a chain that has no end, so it has to run before a chain is damaged.
        std::uint32_t s = startOf(name);
        while (fat(s) != endOfChain)
            s = fat(s);
        return s;
    }
    std::size_t miniFatEntry(std::uint32_t miniSector) const
    {
        return sectorOffset(getU32(bytes, 60)) + 4 * miniSector; // fixtures have one mini FAT sector
    }
};

// Returns the error that action throws. If nothing is thrown, ADD_FAILURE has already failed the
// test, and tooLarge is just a value to return.
CompoundFile::Error errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CompoundFile::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no CompoundFile::Error thrown";
    return CompoundFile::Error::tooLarge();
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(CompoundFile, AgreesWithOlefileOnEveryFixture)
{
    Bytes manifestBytes = documentFixture("ole_fixtures.json");
    Json manifest = parseJson(std::string(manifestBytes.begin(), manifestBytes.end()));
    // A manifest with no entries would skip the loop and pass, so the count is fixed first.
    ASSERT_EQ(manifest.size(), 5u);
    for (const auto& [fixture, expected] : manifest.items()) {
        SCOPED_TRACE(fixture);
        CompoundFile file(documentFixture(fixture));
        std::vector<std::string> names;
        for (const auto& [name, info] : expected["streams"].items()) {
            names.push_back(name);
            Bytes data = file.stream(name);
            EXPECT_EQ(static_cast<std::int64_t>(data.size()), info["size"].get<std::int64_t>()) << name;
            EXPECT_EQ(sha256Hex(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())),
                      info["sha256"].get<std::string>())
                << name;
        }
        // The reader lists names in tree order and the manifest in its own, so both are sorted.
        // Comparing whole lists also catches streams that the manifest does not know.
        EXPECT_EQ(sorted(file.streamNames()), sorted(names));
    }
}

TEST(CompoundFile, ReadsVersion3AndVersion4Geometry)
{
    CompoundFile v3(documentFixture("ole_v3.cfb"));
    EXPECT_EQ(v3.sectorSize(), 512);
    EXPECT_EQ(v3.miniSectorSize(), 64);
    EXPECT_EQ(v3.miniCutoff(), 4096);
    // Type 5 is the root storage, which has to be the first record.
    EXPECT_EQ(v3.entries().at(0).type, 5);
    EXPECT_EQ(v3.entries().size() % 4, 0u); // unused records of the last directory sector are kept
    // In-order walk of the sibling tree: by name length, then by upper-cased name.
    EXPECT_EQ(v3.streamNames(), (std::vector<std::string>{"Big", "Below", "Empty", "Exact", "Données", "DESIGN_ICON",
                                                           "\x05SummaryInformation",
                                                           "\x05WilcomDesignInformationDDD"}));
    EXPECT_TRUE(v3.stream("Empty").empty());

    CompoundFile v4(documentFixture("ole_v4.cfb"));
    EXPECT_EQ(v4.sectorSize(), 4096);
    // A 4096-byte directory sector holds 32 records of 128 bytes.
    EXPECT_EQ(v4.entries().size() % 32, 0u);
    EXPECT_EQ(v4.stream("Stitches").size(), 10000u);
    EXPECT_FALSE(v4.miniStreamSectors().empty());

    CompoundFile difat(documentFixture("ole_difat.cfb"));
    // The header has room for 109 FAT sectors, so the 110th can only be found through a separate
    // DIFAT sector.
    EXPECT_EQ(difat.fat().size(), 110u * 128u);
}

TEST(CompoundFile, FindsRootStreamsIgnoringCaseOnly)
{
    CompoundFile file(documentFixture("ole_v3.cfb"));
    Bytes icon = file.stream("DESIGN_ICON");
    EXPECT_EQ(file.stream("design_icon"), icon);
    // Case folding has to work beyond ASCII, here for É and é.
    EXPECT_EQ(file.stream("DONNÉES"), file.stream("Données"));
    for (const char* absent : {"Inner", "Sub", "Folder", "Deeper", "Missing", "Root Entry"})
        EXPECT_EQ(errorOf([&] { file.stream(absent); }), CompoundFile::Error::streamNotFound(absent)) << absent;
}

TEST(CompoundFile, InputSizeLimit)
{
    // Untouched anonymous pages: the size is checked before more than the signature is read.
    std::size_t length = CompoundFile::maxInputSize + 1;
    // Filling a vector of this size would really use the memory, while pages that are not touched
    // cost next to nothing.
    void* pages = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    auto* data = static_cast<const std::uint8_t*>(pages);
    // The pages read as zeros, so the signature is wrong. Getting notCompoundFile at exactly
    // maxInputSize shows that this length passed the size check, and tooLarge at one byte more
    // shows that the size is checked first.
    EXPECT_EQ(errorOf([&] { CompoundFile{ByteView(data, length - 1)}; }), CompoundFile::Error::notCompoundFile());
    EXPECT_EQ(errorOf([&] { CompoundFile{ByteView(data, length)}; }), CompoundFile::Error::tooLarge());
    munmap(pages, length);
}

TEST(CompoundFile, RefusesDamagedFiles)
{
    struct Case {
        const char* what;
        const char* fixture;
        std::function<void(Layout&)> damage;
        CompoundFile::Error expected;
    };
    using E = CompoundFile::Error;
    const std::vector<Case> cases = {
        {"511 bytes", "ole_v3.cfb", [](Layout& l) { l.bytes.resize(511); }, E::notCompoundFile()},
        {"empty", "ole_v3.cfb", [](Layout& l) { l.bytes.clear(); }, E::notCompoundFile()},
        {"signature", "ole_v3.cfb", [](Layout& l) { l.bytes[7] = 0xE0; }, E::notCompoundFile()},
        {"version 5", "ole_v3.cfb", [](Layout& l) { putU16(l.bytes, 26, 5); }, E::unsupportedVersion(5)},
        {"byte order before sector size", "ole_v3.cfb",
         [](Layout& l) {
             // Both the byte order mark and the sector shift are wrong here, so the expected error
             // fixes which one is checked first.
             putU16(l.bytes, 28, 0xFEFF);
             putU16(l.bytes, 30, 12);
         },
         E::corrupt("byte order mark")},
        {"v3 with shift 12", "ole_v3.cfb", [](Layout& l) { putU16(l.bytes, 30, 12); }, E::corrupt("sector size")},
        {"v4 with shift 9", "ole_v3.cfb", [](Layout& l) { putU16(l.bytes, 26, 4); }, E::corrupt("sector size")},
        {"mini shift 7", "ole_v3.cfb", [](Layout& l) { putU16(l.bytes, 32, 7); }, E::corrupt("sector size")},
        {"FAT sector count", "ole_v3.cfb", [](Layout& l) { putU32(l.bytes, 44, 35); }, E::corrupt("FAT sector count")},
        {"FAT sector out of range", "ole_v3.cfb", [](Layout& l) { putU32(l.bytes, 76, 100000); },
         E::corrupt("sector 100000 out of range")},
        {"FAT sector cut short", "ole_v3.cfb",
         [](Layout& l) {
             // Points the FAT at the sector that holds the last remaining byte. It begins inside
             // the file but is not whole, which is a different error from a sector out of range.
             l.bytes.resize(l.bytes.size() - 100);
             putU32(l.bytes, 76, static_cast<std::uint32_t>((l.bytes.size() - 1) / 512 - 1));
         },
         E::corrupt("truncated sector 33")},
        {"DIFAT loop", "ole_difat.cfb",
         [](Layout& l) {
             putU32(l.bytes, 44, 111); // one FAT sector more than the DIFAT sector lists
             // The last four bytes of a DIFAT sector link to the next one, and here sector 110
             // names itself. Without the raised count the reader could have all its FAT sectors
             // before it follows the link.
             putU32(l.bytes, l.sectorOffset(110) + 508, 110);
         },
         E::corrupt("DIFAT loop")},
        {"DIFAT chain missing", "ole_difat.cfb", [](Layout& l) { putU32(l.bytes, 68, endOfChain); },
         E::corrupt("missing FAT sectors")},
        {"DIFAT sector out of range", "ole_difat.cfb", [](Layout& l) { putU32(l.bytes, 68, 5000); },
         E::corrupt("sector 5000 out of range")},
        {"directory sector out of range", "ole_v3.cfb",
         [](Layout& l) {
             putU32(l.bytes, 48, 100);
             // Ends the chain properly, so that following it succeeds and the missing sector
             // itself is what gets reported.
             l.setFat(100, endOfChain);
         },
         E::corrupt("sector 100 out of range")},
        {"directory cut short", "ole_v3.cfb",
         [](Layout& l) {
             // Found before the file is cut and the directory moved, because the name lookup needs
             // both intact. The FAT already ends the chain at this sector, so the directory
             // becomes one sector with 100 bytes left.
             std::uint32_t last = l.lastSectorOf("Big");
             l.bytes.resize(l.sectorOffset(last) + 100);
             putU32(l.bytes, 48, last);
         },
         E::corrupt("truncated directory")},
        {"directory chain loop", "ole_v3.cfb",
         [](Layout& l) {
             std::uint32_t first = getU32(l.bytes, 48);
             // The second directory sector leads back to the first, a loop of two sectors.
             l.setFat(l.fat(first), first);
         },
         E::corrupt("sector chain")},
        {"directory chain into free sector", "ole_v3.cfb",
         [](Layout& l) { l.setFat(getU32(l.bytes, 48), freeSector); }, E::corrupt("sector chain")},
        {"no directory", "ole_v3.cfb", [](Layout& l) { putU32(l.bytes, 48, endOfChain); },
         E::corrupt("missing root entry")},
        {"root is a storage", "ole_v3.cfb", [](Layout& l) { l.bytes[l.record(0) + 66] = 1; },
         E::corrupt("missing root entry")},
        {"mini FAT chain loop", "ole_v3.cfb",
         [](Layout& l) {
             std::uint32_t s = getU32(l.bytes, 60);
             l.setFat(s, s);
         },
         E::corrupt("sector chain")},
        {"mini stream chain loop", "ole_v3.cfb",
         [](Layout& l) {
             // In the root record, the start field at byte 116 gives the first sector of the mini
             // stream.
             std::uint32_t s = getU32(l.bytes, l.record(0) + 116);
             l.setFat(l.fat(s), s);
         },
         E::corrupt("sector chain")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Loaded again for each row, so damage does not add up.
        Layout layout(documentFixture(c.fixture));
        c.damage(layout);
        EXPECT_EQ(errorOf([&] { CompoundFile{layout.bytes}; }), c.expected) << c.what;
    }
}

TEST(CompoundFile, RefusesDamagedStreamsAndStaysUsable)
{
    struct Case {
        const char* what;
        std::function<void(Layout&)> damage;
        const char* stream;
        CompoundFile::Error expected;
    };
    using E = CompoundFile::Error;
    // The first row asks for "big" and expects that spelling in the message, not the stored "Big".
    // Mini sector 127 is the last that a 128-entry mini FAT sector can describe, and its data
    // would start at 127 × 64 = 8128 in the mini stream.
    const std::vector<Case> cases = {
        {"size beyond the file", [](Layout& l) { putU32(l.bytes, l.recordNamed("Big") + 120, 20000); }, "big",
         E::corrupt("stream big larger than file")},
        {"regular chain loop",
         [](Layout& l) {
             std::uint32_t s = l.startOf("Big");
             l.setFat(s, s);
         },
         "Big", E::corrupt("chain for Big")},
        {"regular chain ends early", [](Layout& l) { l.setFat(l.startOf("Exact"), endOfChain); }, "Exact",
         E::corrupt("chain for Exact")},
        {"regular sector past the end",
         [](Layout& l) {
             putU32(l.bytes, l.recordNamed("Big") + 116, 120);
             // One sector is also too short for the 5000 bytes of Big, yet the sector past the end
             // is what must be reported.
             l.setFat(120, endOfChain);
         },
         "Big", E::corrupt("truncated sector")},
        {"mini chain ends early", [](Layout& l) { putU32(l.bytes, l.miniFatEntry(l.startOf("Below")), endOfChain); },
         "Below", E::corrupt("mini chain for Below")},
        {"mini chain loop",
         [](Layout& l) {
             std::uint32_t m = l.startOf("Below");
             // Below is under the cutoff, so its links are in the mini FAT and setFat would change
             // the wrong table.
             putU32(l.bytes, l.miniFatEntry(m), m);
         },
         "Below", E::corrupt("mini chain for Below")},
        {"mini sector beyond the mini stream", [](Layout& l) { putU32(l.bytes, l.recordNamed("Below") + 116, 127); },
         "Below", E::corrupt("mini stream offset for Below")},
        {"mini stream sector past the end",
         [](Layout& l) {
             putU32(l.bytes, l.record(0) + 116, 120);
             // The constructor accepts this start sector because its chain ends properly. The
             // missing data shows once a small stream is read.
             l.setFat(120, endOfChain);
         },
         "Below", E::corrupt("truncated mini sector")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Layout layout(documentFixture("ole_v3.cfb"));
        Bytes empty = CompoundFile(layout.bytes).stream("Empty");
        c.damage(layout);
        // Must not throw: a fault inside one stream may not stop the file from opening.
        CompoundFile file(layout.bytes);
        EXPECT_EQ(errorOf([&] { file.stream(c.stream); }), c.expected);
        EXPECT_EQ(file.stream("Empty"), empty); // a failed read leaves the reader usable
        EXPECT_EQ(errorOf([&] { file.stream("Nope"); }), E::streamNotFound("Nope"));
    }
}

TEST(CompoundFile, SkipsFreeHeaderDifatEntries)
{
    Layout layout(documentFixture("ole_v3.cfb"));
    std::uint32_t fatSector = getU32(layout.bytes, 76);
    putU32(layout.bytes, 76, freeSector);
    putU32(layout.bytes, 80, freeSector);
    // The FAT sector moves to the third slot behind two free ones, which must be skipped and not
    // counted as blocks of entries. Layout's own FAT lookups no longer work after this, as they
    // read the first slot.
    putU32(layout.bytes, 84, fatSector);
    CompoundFile file(layout.bytes);
    EXPECT_EQ(file.stream("Big"), CompoundFile(documentFixture("ole_v3.cfb")).stream("Big"));
}

TEST(CompoundFile, DecodesNameLengths)
{
    struct Case {
        std::uint16_t length;
        std::string name;
    };
    // The record's name field holds "DESIGN_ICON" and then zeros.
    const std::vector<Case> cases = {
        {0, ""}, {1, ""}, {2, ""}, {3, ""}, {4, "D"}, {7, "DE"}, {24, "DESIGN_ICON"}, {100, std::string("DESIGN_ICON") + std::string(21, '\0')},
    };
    // The length is in bytes and includes a two-byte terminator: 24 gives (24 - 2) / 2 = 11
    // characters, and the odd 7 rounds down to 2. For 100 the result stops at the 32 characters of
    // the 64-byte field, with the zeros kept.
    for (const auto& c : cases) {
        Layout layout(documentFixture("ole_v3.cfb"));
        std::size_t at = layout.recordNamed("DESIGN_ICON");
        putU16(layout.bytes, at + 64, c.length);
        CompoundFile file(layout.bytes);
        std::size_t index = 0;
        // The name has changed, so the record is found by its start and size. Start alone could be
        // ambiguous, since regular and mini sectors are numbered separately.
        for (; index < file.entries().size(); ++index)
            if (file.entries()[index].start == getU32(layout.bytes, at + 116) && file.entries()[index].size == 46)
                break;
        ASSERT_LT(index, file.entries().size());
        EXPECT_EQ(file.entries()[index].name, c.name) << c.length;
    }
}

TEST(CompoundFile, InvalidUTF16NamesAreReplaced)
{
    Layout layout(documentFixture("ole_v3.cfb"));
    std::size_t at = layout.recordNamed("Big");
    putU16(layout.bytes, at, 0xD800); // an unpaired high surrogate
    CompoundFile file(layout.bytes);
    // The lone surrogate becomes U+FFFD, which is EF BF BD in UTF-8, and the stream can be found
    // under that name. The length of 5000 shows that it is still Big.
    EXPECT_EQ(file.stream("\xEF\xBF\xBD" "ig").size(), 5000u);
}

TEST(CompoundFile, SizeFieldRules)
{
    // Version 3 reads only the low half of the size.
    Layout v3(documentFixture("ole_v3.cfb"));
    putU32(v3.bytes, v3.recordNamed("Big") + 124, 0x12345678);
    EXPECT_EQ(CompoundFile(v3.bytes).stream("Big").size(), 5000u);

    // A size that reads as negative yields no bytes.
    Layout v4(documentFixture("ole_v4.cfb"));
    // As a signed 64-bit number this is -16.
    putU64(v4.bytes, v4.recordNamed("Stitches") + 120, 0xFFFFFFFFFFFFFFF0ull);
    EXPECT_TRUE(CompoundFile(v4.bytes).stream("Stitches").empty());

    // A stream exactly as long as the cutoff is read from regular sectors.
    Layout cutoff(documentFixture("ole_v3.cfb"));
    Bytes big = CompoundFile(cutoff.bytes).stream("Big");
    // Byte 56 of the header holds the cutoff. Big is 5000 bytes long, so a stream goes to the mini
    // stream only when it is shorter than the cutoff, not when it is equal.
    putU32(cutoff.bytes, 56, 5000);
    EXPECT_EQ(CompoundFile(cutoff.bytes).miniCutoff(), 5000);
    EXPECT_EQ(CompoundFile(cutoff.bytes).stream("Big"), big);
    // One byte above: the regular start sector is taken as a mini sector.
    putU32(cutoff.bytes, 56, 5001);
    // Either result is accepted, because it depends on whether that number happens to fall inside
    // the mini stream: wrong bytes if it does, a corrupt error if not.
    try {
        EXPECT_NE(CompoundFile(cutoff.bytes).stream("Big"), big);
    } catch (const CompoundFile::Error& e) {
        EXPECT_EQ(e.kind(), CompoundFile::Error::Case::corrupt);
    }
}

TEST(CompoundFile, SiblingLinkBackUpTheTreeEndsTheBranch)
{
    Layout layout(documentFixture("ole_v3.cfb"));
    CompoundFile intact(layout.bytes);
    std::uint32_t top = intact.entries()[0].child;
    // Every leaf's left and right links point back at the top of the tree, and the top
    // one's right link at itself.
    for (std::size_t i = 1; i < intact.entries().size(); ++i) {
        const auto& e = intact.entries()[i];
        if (e.type != 0 && e.left == 0xFFFFFFFF && e.right == 0xFFFFFFFF) {
            putU32(layout.bytes, layout.record(i) + 68, top);
            putU32(layout.bytes, layout.record(i) + 72, top);
        }
    }
    // Cuts off whatever hung to the right of the top record, so the full list of names can no
    // longer be expected. The test asks for some names, without repeats, and for the walk to end.
    putU32(layout.bytes, layout.record(top) + 72, top);
    CompoundFile damaged(layout.bytes);
    auto names = damaged.streamNames();
    auto unique = names;
    std::sort(unique.begin(), unique.end());
    // std::unique finds only neighbouring repeats, hence the sort. It returns the end when there
    // was nothing to remove.
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
    EXPECT_FALSE(names.empty());
}
