// Janome SEW and Pfaff PCS / PCM: fixed headers with a colour table, read and written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Formats/Codecs/PCMCodec.h"
#include "Engine/Formats/Codecs/PCSCodec.h"
#include "Engine/Formats/Codecs/SEWCodec.h"
#include "Engine/Formats/Color/MachinePalettes.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = Stitch::Kind;
using LossKind = CompatibilityReport::LossKind;

namespace {

// Stitch records start at this offset whatever the number of colours, and a file one byte shorter
// is refused.
constexpr std::size_t sewHeader = 7544;

// Lays out a two-byte little-endian colour count, then one two-byte index per colour from byte 2
// on, with zeros up to the records. At most 3771 indices fit, since 2 + 2 * 3771 = 7544; more
// would write past the header.
Bytes sewFile(const std::vector<std::uint16_t>& indices, const Bytes& records)
{
    Bytes data(sewHeader, 0);
    data[0] = std::uint8_t(indices.size() & 0xFF);
    data[1] = std::uint8_t(indices.size() >> 8);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        data[2 + 2 * i] = std::uint8_t(indices[i] & 0xFF);
        data[3 + 2 * i] = std::uint8_t(indices[i] >> 8);
    }
    data.insert(data.end(), records.begin(), records.end());
    return data;
}

// A PCS file: colour entries, a record count and 9-byte records of file units.
struct PCSRecord {
    // Absolute position in file units with y pointing up; only the low 24 bits are stored.
    std::int32_t x, y;
    // In the reading test below, 0x00 is a stitch, 0x04 a jump, 0x05 a colour change and 0x02 the
    // end.
    std::uint8_t flags;
};
Bytes pcsFile(std::size_t colors, const std::vector<PCSRecord>& records, bool bigEndian = false)
{
    Bytes data{0x32, 0x03, std::uint8_t(colors), 0};
    if (bigEndian)
        std::swap(data[2], data[3]);
    // A colour entry takes four bytes in PCS and two in PCM; the filler value plays no part in the
    // checks.
    data.insert(data.end(), (bigEndian ? 2 : 4) * colors, 0x01);
    data.insert(data.end(), {std::uint8_t(records.size()), 0});
    auto put24 = [&](std::int32_t v) {
        // Shifting the unsigned form keeps the two's complement bytes: -3 becomes FD FF FF in PCS
        // order and FF FF FD in PCM order.
        const auto u = static_cast<std::uint32_t>(v);
        if (bigEndian)
            data.insert(data.end(), {std::uint8_t(u >> 16), std::uint8_t(u >> 8), std::uint8_t(u)});
        else
            data.insert(data.end(), {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16)});
    };
    for (const PCSRecord& r : records) {
        // The spare zero byte follows each number in PCM and precedes it in PCS. Either way a
        // record has 9 bytes with the flags last.
        if (bigEndian) {
            put24(r.x);
            data.push_back(0);
            put24(r.y);
            data.push_back(0);
        } else {
            data.push_back(0);
            put24(r.x);
            data.push_back(0);
            put24(r.y);
        }
        data.push_back(r.flags);
    }
    return data;
}

} // namespace

TEST(SEWCodec, HeaderAndColourTable)
{
    const StitchSequence empty = SEWCodec().read(sewFile({}, {}));
    EXPECT_TRUE(empty.colors.empty());
    EXPECT_EQ(recordsOf(empty), std::vector<Stitch>{at(Kind::end, 0, 0)});
    EXPECT_EQ(codecError([] { SEWCodec().read(Bytes(sewHeader - 1, 0)); }), CodecError::truncated(7544, 7543));

    Bytes most(sewHeader, 0);
    // 3771 is the largest count whose indices still fit in the header. One more would need 7546
    // bytes, so it is refused as corrupt. The two counts share their high byte, so changing the
    // low byte is enough.
    most[0] = 3771 & 0xFF;
    most[1] = 3771 >> 8;
    EXPECT_EQ(SEWCodec().read(most).colors.size(), 3771u);
    most[0] = 3772 & 0xFF;
    EXPECT_EQ(codecError([&] { SEWCodec().read(most); }), CodecError::corrupt("SEW color count 3772 implausible"));

    // Indices wrap at 79, so 79 reads as 0 and 80 as 1 instead of failing.
    const StitchSequence wrapped = SEWCodec().read(sewFile({79, 80, 0, 1}, {}));
    ASSERT_EQ(wrapped.colors.size(), 4u);
    EXPECT_EQ(wrapped.colors[0], wrapped.colors[2]);
    EXPECT_EQ(wrapped.colors[1], wrapped.colors[3]);
}

TEST(SEWCodec, RecordsReadAsTheirCodes)
{
    struct Case {
        std::string name;
        Bytes records;
        std::vector<Stitch> expected;
    };
    // Each record is a signed dx and dy with y pointing up, so 0A 05 moves to (10, -5). The byte
    // 0x80 introduces a control code that is followed by its own movement: 80 04 02 FE jumps to
    // (2, 2), and 80 10 01 01 then stitches at (3, 1). A control pair with no movement after it
    // adds nothing.
    const std::vector<Case> cases = {
        {"stitch, y up in the file", {0x0A, 0x05}, {at(Kind::stitch, 10, -5), at(Kind::end, 10, -5)}},
        {"jump and control stitch", {0x80, 0x04, 0x02, 0xFE, 0x80, 0x10, 0x01, 0x01},
         {at(Kind::jump, 2, 2), at(Kind::stitch, 3, 1), at(Kind::end, 3, 1)}},
        {"control pair at the very end", {0x01, 0x01, 0x80, 0x01}, {at(Kind::stitch, 1, -1), at(Kind::end, 1, -1)}},
        {"code 0x06 ends", {0x01, 0x01, 0x80, 0x06, 0x00, 0x00, 0x01, 0x01},
         {at(Kind::stitch, 1, -1), at(Kind::end, 1, -1)}},
        {"colour change before any stitch opens no block", {0x80, 0x01, 0x00, 0x00, 0x01, 0x01},
         {at(Kind::stitch, 1, -1), at(Kind::end, 1, -1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StitchSequence s = SEWCodec().read(sewFile({1}, c.records));
        EXPECT_EQ(s.blocks.size(), 1u);
        EXPECT_EQ(recordsOf(s), c.expected);
    }
}

TEST(SEWCodec, WritesOneIndexPerBlockKeepingNeighboursApart)
{
    const RGB exact = JanomeSEWPalette::entry(5).value().rgb;
    // Flipping the lowest bit of red gives a colour that is not equal to entry 5 but still nearest
    // to it, without leaving the range of a byte.
    const RGB near(exact.r ^ 1, exact.g, exact.b);
    StitchSequence s;
    s.colors = {namedColor(exact.r, exact.g, exact.b), namedColor(near.r, near.g, near.b)};
    s.blocks.push_back(makeBlock(0, {S(0, 0), S(10, 0)}));
    s.blocks.push_back(makeBlock(0, {S(20, 0), J(20, 0), S(30, 0)}));
    s.blocks.push_back(makeBlock(1, {S(40, 0)}));
    const WriteResult w = SEWCodec().write(s);
    const Bytes& d = w.data;
    ASSERT_GE(d.size(), sewHeader);
    EXPECT_EQ(d[0], 3);
    EXPECT_EQ(d[2], 5);
    // If blocks 1 and 2 also shared an index, two different colours would look like one after
    // reading.
    EXPECT_EQ(d[4], 5);  // same colour as its neighbour: same index
    EXPECT_NE(d[6], 5);  // a different colour nearest to the same entry: another index
    const auto loss = w.report.loss(LossKind::precisionRounded);
    ASSERT_TRUE(loss);
    // Only the second colour counts as snapped, because the first matches its entry exactly.
    EXPECT_EQ(loss->count, 1);
    EXPECT_EQ(loss->detail, "1 color snapped to the nearest Janome palette entry");
    // The jump to the pen's own position writes nothing; the data ends 0x80 0x10.
    EXPECT_EQ(Bytes(d.begin() + sewHeader, d.end()),
              (Bytes{0x00, 0x00, 0x0A, 0x00, 0x80, 0x01, 0x00, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x80, 0x01, 0x00, 0x00,
                     0x0A, 0x00, 0x80, 0x10}));

    const WriteResult none = SEWCodec().write(StitchSequence{});
    // An empty design is still a full header plus the two-byte end mark.
    EXPECT_EQ(none.data.size(), 7546u);
    EXPECT_EQ(none.report.stitchesWritten, 1);
}

TEST(PCSCodec, ReadsUnitsFlagsAndLengths)
{
    EXPECT_EQ(codecError([] { PCSCodec().read(Bytes(5, 0)); }), CodecError::truncated(6, 5));
    // Two colours need 4 + 2 * 4 + 2 = 14 bytes before the first record, so cutting off the last
    // byte of the record count must fail.
    Bytes twoColours = pcsFile(2, {});
    twoColours.resize(13);
    EXPECT_EQ(codecError([&] { PCSCodec().read(twoColours); }), CodecError::truncated(14, 13));
    const StitchSequence empty = PCSCodec().read(pcsFile(0, {}));
    EXPECT_TRUE(empty.colors.empty());
    EXPECT_EQ(recordsOf(empty), std::vector<Stitch>{at(Kind::end, 0, 0)});

    const StitchSequence s = PCSCodec().read(
        pcsFile(1, {{3, 3, 0x00}, {-3, 0, 0x04}, {0, 0, 0x05}, {6, -6, 0x00}, {9, 9, 0x02}, {12, 12, 0x00}}));
    // Three file units make five of ours and y changes sign, so (3, 3) becomes (5, -5) and (6, -6)
    // becomes (10, 10). The colour change ignores its own (0, 0) and stays at (-5, 0). The end
    // record does the same at (10, 10), and the record after it is not read.
    EXPECT_EQ(recordsOf(s), (std::vector<Stitch>{at(Kind::stitch, 5, -5), at(Kind::jump, -5, 0),
                                                  at(Kind::colorChange, -5, 0), at(Kind::stitch, 10, 10),
                                                  at(Kind::end, 10, 10)}));
    // PCM keeps its numbers big-endian: the same bytes read as PCS land elsewhere.
    const Bytes pcm = pcsFile(1, {{3, 3, 0x00}}, true);
    EXPECT_EQ(recordsOf(PCMCodec().read(pcm)).front(), at(Kind::stitch, 5, -5));
    Bytes asPCS = pcsFile(1, {});
    asPCS.insert(asPCS.end(), pcm.end() - 9, pcm.end());
    EXPECT_NE(recordsOf(PCSCodec().read(asPCS)).front(), at(Kind::stitch, 5, -5));
    // PCM can be read but not written, and even an empty design is refused.
    EXPECT_EQ(codecError([] { PCMCodec().write(StitchSequence{}); }), CodecError::writeUnsupported());
}
