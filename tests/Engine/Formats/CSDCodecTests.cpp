/*
 * Tests reading and writing of CSD files, most of them built byte by byte. A file has an 8-byte
 * signature, a thread table, a colour order and, from byte 72, records of 3 bytes; everything
 * after the signature is scrambled depending on its offset. csdFile assembles such a file from
 * plain values and unscrambled undoes a written one, so tests can state the bytes in readable
 * form. The reader's colours go from a colour change to an entry of the colour order and from
 * there to the thread table. Round trips are compared with the sequence that CodecPreflight
 * prepares, not with the raw input.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Codecs/CSDCodec.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = Stitch::Kind;

namespace {

using Record = std::array<std::uint8_t, 3>;

// Control records: the first byte says what happens, and the two move bytes stay zero.
constexpr Record start{0x8A, 0, 0};
constexpr Record change{0x85, 0, 0};
constexpr Record finish{0x87, 0, 0};

// A stitch (or jump) record moving by (dx, dy) in model orientation.
Record step(int dx, int dy, bool jump = false)
{
    // The control byte carries the signs, and the sizes follow with y before x. A jump by (-40,
    // 25) gives 0x90 | 0x20 | 0x40 = 0xF0, then 25 and 40. The sizes are cast to one byte, so dx
    // and dy must stay within ±255.
    std::uint8_t c = jump ? 0x90 : 0x80;
    if (dx < 0)
        c |= 0x20;
    if (dy > 0)
        c |= 0x40;
    return {c, std::uint8_t(std::abs(dy)), std::uint8_t(std::abs(dx))};
}

// A CSD file from plain header values and records, scrambled as the machines store it.
Bytes csdFile(const std::vector<Record>& records, const std::vector<RGB>& threads = {},
              std::array<std::uint8_t, 14> order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})
{
    // The signature is stored as it is; the loops that scramble and unscramble start behind it, at
    // byte 8.
    Bytes plain = {0x7C, 0x4B, 0xC3, 0x74, 0xE1, 0xC8, 0x53, 0xA4};
    plain.resize(72, 0);
    for (std::size_t i = 0; i < threads.size(); ++i) {
        // The table starts at byte 8 with 3 bytes per thread and ends before byte 56, so at most
        // 16 threads may be passed. Unset threads stay black.
        plain[8 + 3 * i] = threads[i].r;
        plain[9 + 3 * i] = threads[i].g;
        plain[10 + 3 * i] = threads[i].b;
    }
    plain[56] = plain[57] = 0x7F;
    // Bytes 58 to 71 hold the 14 entries of the colour order, each an index into the thread table.
    std::copy(order.begin(), order.end(), plain.begin() + 58);
    for (const Record& r : records)
        plain.insert(plain.end(), r.begin(), r.end());
    // Runs last, when every byte is in its final place, because the result depends on the offset p
    // in the whole file.
    for (std::size_t p = 8; p < plain.size(); ++p)
        plain[p] = CSDCodec::scramble(plain[p], p);
    return plain;
}

// The plain bytes of a written file.
Bytes unscrambled(const Bytes& file)
{
    // Works on a copy and passes the same absolute offsets that were used for scrambling. An
    // offset counted from byte 8 or 72 would give wrong bytes.
    Bytes plain = file;
    for (std::size_t p = 8; p < plain.size(); ++p)
        plain[p] = CSDCodec::unscramble(plain[p], p);
    return plain;
}

// Collects the targets of all records that move the needle, jumps as well as stitches, so that a
// lost or altered jump shows up in a comparison.
std::vector<Point> needlePoints(const StitchSequence& s)
{
    std::vector<Point> out;
    for (const auto& block : s.blocks)
        for (const auto& r : block.stitches())
            if (r.movesNeedle())
                out.push_back(r.point);
    return out;
}

const RGB red(200, 0, 0), green(0, 200, 0), blue(0, 0, 200);

} // namespace

TEST(CSDCodec, FormatRecordAndRegistration)
{
    EXPECT_EQ(CSDCodec::staticFormat(),
              MachineFormat("csd", "Singer / Poem CSD", "Singer / Poem / Huskygram", {"csd"}, MachineFormat::Kind::stitch));
    const auto& caps = CSDCodec::staticCapabilities();
    EXPECT_TRUE(caps.read && caps.write && caps.storesColorTable);
    EXPECT_EQ(caps.maxStitches, 1000000);
    EXPECT_EQ(caps.maxColors, 12);
    EXPECT_EQ(caps.maxStitchDeltaMM, 12.7);
    EXPECT_FALSE(caps.supportsTrim || caps.supportsStop);
    const auto registry = CodecRegistry::standard();
    EXPECT_EQ(registry.codecForExtension("CSD")->format().id, "csd");
    // The sniffed file is a minimal one: start, one stitch and end.
    EXPECT_EQ(registry.sniff(csdFile({start, step(1, 1), finish}))->format().id, "csd");
}

TEST(CSDCodec, ScrambleIsInvertibleAtEveryTablePhase)
{
    // The offsets cover the first scrambled byte, both sides of 479 and of 501, and a place beyond
    // 479 × 501 = 239979. All 256 byte values are tried at each.
    for (std::size_t offset : {8u, 478u, 479u, 500u, 501u, 12345u, 479u * 501u + 3}) {
        for (int v = 0; v < 256; ++v) {
            const auto plain = std::uint8_t(v);
            EXPECT_EQ(CSDCodec::unscramble(CSDCodec::scramble(plain, offset), offset), plain);
        }
    }
    // The same plain byte is stored differently at different offsets.
    EXPECT_NE(CSDCodec::scramble(0, 72), CSDCodec::scramble(0, 75));
}

// The real file: the same design as the DST sample, colour table and all.
TEST(CSDCodec, ReadsTheRealFileAsTheDSTDesign)
{
    QM_SKIP_WITHOUT(samplePath("Embroidermodder.CSD"));
    QM_SKIP_WITHOUT(samplePath("Embroidermodder.DST"));
    const Bytes data = readSample("Embroidermodder.CSD");
    const auto registry = CodecRegistry::standard();
    // Compares codec pointers: sniffing must return the very codec that is registered under the
    // id.
    EXPECT_EQ(registry.sniff(data), registry.codecForFormatID("csd"));
    const StitchSequence csd = CSDCodec().read(data);
    const StitchSequence dst = DSTCodec().read(readSample("Embroidermodder.DST"));

    EXPECT_NEAR(csd.sewnBounds().widthMM(), 222.5, 0.2);
    EXPECT_NEAR(csd.sewnBounds().heightMM(), 51.4, 0.2);
    // The stitches have to cover exactly the same area as in the DST file, without a tolerance,
    // unlike the sizes in millimetres above.
    EXPECT_EQ(csd.sewnBounds(), dst.sewnBounds());
    // The CSD file makes its last move, back to where the DST ends, a stitch rather than a
    // jump: one penetration more, at the DST's final needle position.
    std::vector<Point> expected = stitchPoints(dst);
    expected.push_back(finalNeedle(dst));
    EXPECT_EQ(stitchPoints(csd), expected);
    EXPECT_EQ(finalNeedle(csd), finalNeedle(dst));
    ASSERT_EQ(csd.blocks.size(), 1u);
    ASSERT_EQ(csd.colors.size(), 1u);
    // Colour order entry 0 names thread-table entry 0.
    EXPECT_EQ(csd.colors[0].rgb, RGB(24, 8, 148));
    EXPECT_FALSE(csd.colors[0].name);
    EXPECT_EQ(csd.blocks[0].stitches().back().kind, Kind::end);
}

TEST(CSDCodec, RefusesBadFiles)
{
    struct Case {
        std::string name;
        Bytes data;
        CodecError expected;
    };
    Bytes good = csdFile({start, step(3, 4), finish});
    // Bytes 0 and 2 are both looked at. If one of them is wrong, the file is not taken for CSD; if
    // both are wrong, it is reported as a variant that is not supported.
    Bytes firstOnly = good;
    firstOnly[2] = 0x00;
    Bytes thirdOnly = good;
    thirdOnly[0] = 0x00;
    Bytes neither = good;
    neither[0] = neither[2] = 0x00;
    // The thread table has the indexes 0 to 15, so 16 is one past its end. It stands in the last
    // entry, which this one-colour file does not use, and the file is refused all the same.
    std::array<std::uint8_t, 14> badOrder{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16};
    // The start record opens the first colour and 14 changes make it 15, one more than the colour
    // order has entries.
    std::vector<Record> manyChanges{start, step(1, 1)};
    for (int i = 0; i < 14; ++i) {
        manyChanges.push_back(change);
        manyChanges.push_back(step(1, 1));
    }
    manyChanges.push_back(finish);
    Bytes endless = csdFile({start, step(1, 1), step(2, 2)});
    // The file shrinks from 81 to 80 bytes. Two bytes of the end record remain, but an incomplete
    // record does not count as an end.
    Bytes cutEnd = good;
    cutEnd.pop_back(); // the end record loses its last byte

    // 75 bytes are the least a file can have: 72 for the header and 3 for one record.
    const std::vector<Case> cases = {
        {"74 bytes", Bytes(good.begin(), good.begin() + 74), CodecError::truncated(75, 74)},
        {"first marker only", firstOnly, CodecError::unrecognized()},
        {"third marker only", thirdOnly, CodecError::unrecognized()},
        {"neither marker", neither, CodecError::corrupt("This CSD variant is not supported")},
        {"unused colour order entry 16", csdFile({start, step(1, 1), finish}, {}, badOrder),
         CodecError::corrupt("CSD colour order points outside its thread table")},
        {"unknown control", csdFile({start, {0x81, 0, 0}, finish}), CodecError::corrupt("CSD contains an unsupported record")},
        {"no end record", endless, CodecError::corrupt("CSD is missing its end record")},
        {"end record cut short", cutEnd, CodecError::corrupt("CSD is missing its end record")},
        {"only an end record", csdFile({finish}), CodecError::corrupt("CSD contains no stitches")},
        {"start and end only", csdFile({start, finish}), CodecError::corrupt("CSD contains no stitches")},
        {"15 colours", csdFile(manyChanges), CodecError::corrupt("CSD has more colour changes than its colour order")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codecError([&] { CSDCodec().read(c.data); }), c.expected);
    }
    EXPECT_FALSE(CSDCodec().sniff(Bytes(good.begin(), good.begin() + 74)));
    EXPECT_FALSE(CSDCodec().sniff(firstOnly));
    EXPECT_TRUE(CSDCodec().sniff(good));
}

TEST(CSDCodec, ReadsBlocksAndColoursThroughTheColourOrder)
{
    // The first colour takes thread 2, blue, and the second takes thread 0, red. Reading the
    // thread table directly would give red and green.
    std::array<std::uint8_t, 14> order{2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes data = csdFile({start, step(10, 0), step(0, 10), step(-5, -20), change, step(10, 10, true), step(20, 0),
                          step(0, -30), finish},
                         {red, green, blue}, order);
    data.insert(data.end(), {0x12, 0x34}); // stray bytes after the end record
    StitchSequence s = CSDCodec().read(data);
    ASSERT_EQ(s.colors.size(), 2u);
    EXPECT_EQ(s.colors[0].rgb, blue);
    EXPECT_EQ(s.colors[1].rgb, red);
    ASSERT_EQ(s.blocks.size(), 2u);
    EXPECT_EQ(kinds(s.blocks[0]), (std::vector<Kind>{Kind::stitch, Kind::stitch, Kind::stitch, Kind::colorChange}));
    EXPECT_EQ(kinds(s.blocks[1]), (std::vector<Kind>{Kind::jump, Kind::stitch, Kind::stitch, Kind::end}));
    // The position carries over between blocks: the first ends at (5, -10), the jump by (10, 10)
    // leads to (15, 0), and the next stitch by (20, 0) lands on (35, 0).
    EXPECT_EQ(stitchPoints(s), (std::vector<Point>{{10, 0}, {10, 10}, {5, -10}, {35, 0}, {35, -30}}));
    EXPECT_EQ(s.blocks[1].stitches()[0].point, Point(15, 0));
    EXPECT_EQ(s.blocks[1].colorIndex, 1);
}

TEST(CSDCodec, ColourChangesCountColoursEvenWithoutStitchesBetween)
{
    std::array<std::uint8_t, 14> order{0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Start, stitch, two colour changes in a row, stitch: three colours, two blocks.
    StitchSequence s = CSDCodec().read(csdFile({start, step(1, 1), change, change, step(2, 2), finish}, {red, green, blue}, order));
    ASSERT_EQ(s.blocks.size(), 2u);
    ASSERT_EQ(s.colors.size(), 3u);
    // The stitches after both changes sew the third colour.
    EXPECT_EQ(s.blocks[1].colorIndex, 2);
    EXPECT_EQ(s.colors[2].rgb, blue);
    // Without a start record a leading colour change counts as the first colour.
    StitchSequence t = CSDCodec().read(csdFile({change, step(1, 1), change, step(2, 2), finish}, {red, green, blue}, order));
    EXPECT_EQ(t.blocks.size(), 2u);
    EXPECT_EQ(t.colors.size(), 2u);
    // And with neither, the one colour is colour-order entry 0.
    StitchSequence u = CSDCodec().read(csdFile({step(1, 1), finish}, {red, green, blue}, order));
    ASSERT_EQ(u.colors.size(), 1u);
    EXPECT_EQ(u.colors[0].rgb, red);
}

// Writes each shared case, reads it back and compares it with the prepared sequence, since
// preparation may already have altered what the format cannot hold. Cases with more than 12 blocks
// must be refused with their block count.
TEST(CSDCodec, RoundTripsSyntheticSequences)
{
    for (const SyntheticCase& c : syntheticSequences()) {
        SCOPED_TRACE(c.name);
        const WriteOptions options = WriteOptions::defaults();
        auto prepared = CodecPreflight::prepare<CSDCodec>(c.sequence, options);
        std::size_t runs = c.sequence.blocks.size();
        if (runs > 12) {
            EXPECT_EQ(codecError([&] { CSDCodec().write(c.sequence, options); }),
                      CodecError::limitExceeded(CodecError::Limit::maxColors, 12, std::int64_t(runs)));
            continue;
        }
        const WriteResult written = CSDCodec().write(c.sequence, options);
        // The report must equal the one from the preparation except for stitchesWritten, which the
        // writer fills in and which is therefore copied before comparing.
        EXPECT_EQ(written.report, [&] {
            auto report = prepared.report;
            report.stitchesWritten = written.report.stitchesWritten;
            return report;
        }());
        // stitchesWritten counts records of every kind, start and end included, so it fixes the
        // file size: 72 header bytes and 3 per record.
        EXPECT_EQ(std::int64_t(written.data.size()), 72 + 3 * written.report.stitchesWritten);
        // An empty design is written as start and end alone, which the reader refuses, so this
        // case has no round trip.
        if (c.sequence.blocks.empty()) {
            EXPECT_EQ(written.report.stitchesWritten, 2);
            EXPECT_EQ(codecError([&] { CSDCodec().read(written.data); }),
                      CodecError::corrupt("CSD contains no stitches"));
            continue;
        }
        const StitchSequence back = CSDCodec().read(written.data);
        EXPECT_EQ(stitchPoints(back), stitchPoints(prepared.sequence));
        EXPECT_EQ(needlePoints(back), needlePoints(prepared.sequence));
        EXPECT_EQ(countOf(back, Kind::trim) + countOf(back, Kind::stop), 0);
        // Each block with stitches comes back in its colour.
        const auto original = stitchPointsByBlock(prepared.sequence);
        ASSERT_EQ(stitchPointsByBlock(back).size(), original.size());
        // sewn walks through the blocks read back. Blocks without stitches are skipped on both
        // sides, because they need not come back as blocks of their own.
        std::size_t sewn = 0;
        for (const auto& block : prepared.sequence.blocks) {
            if (block.stitchCount() == 0)
                continue;
            while (back.blocks[sewn].stitchCount() == 0)
                ++sewn;
            // A colour index beyond the palette is written as black.
            const RGB expected = block.colorIndex < std::int64_t(c.sequence.colors.size())
                                     ? c.sequence.colors[std::size_t(block.colorIndex)].rgb
                                     : RGB(0, 0, 0);
            EXPECT_EQ(back.colors.at(std::size_t(back.blocks[sewn].colorIndex)).rgb, expected);
            ++sewn;
        }
    }
}

TEST(CSDCodec, WritesTheDocumentedLayout)
{
    StitchSequence s;
    s.colors = {ColorStop{red, std::nullopt, std::nullopt}, ColorStop{green, std::nullopt, std::nullopt}};
    // The first block uses palette colour 1, so the thread table must start with green: it lists
    // colours in sewing order, not in palette order.
    s.blocks.push_back(makeBlock(1, {S(10, -20), Stitch::trim, J(-30, 5), Stitch::colorChange}));
    s.blocks.push_back(makeBlock(0, {S(-20, 5)}));
    const WriteResult written = CSDCodec().write(s);
    const Bytes plain = unscrambled(written.data);
    const Bytes signature = {0x7C, 0x4B, 0xC3, 0x74, 0xE1, 0xC8, 0x53, 0xA4};
    EXPECT_EQ(Bytes(written.data.begin(), written.data.begin() + 8), signature);
    EXPECT_EQ(Bytes(plain.begin() + 8, plain.begin() + 14), (Bytes{0, 200, 0, 200, 0, 0}));
    EXPECT_EQ(plain[56], 0x7F);
    EXPECT_EQ(plain[57], 0x7F);
    // The table is already in sewing order, so the colour order just counts from 0 to 13.
    for (std::size_t k = 0; k < 14; ++k)
        EXPECT_EQ(plain[58 + k], k);
    // Start, stitch (+10, −20), jump (−40, +25), colour change, stitch (+10, 0), end; the trim is
    // dropped and reported.
    EXPECT_EQ(Bytes(plain.begin() + 72, plain.end()),
              (Bytes{0x8A, 0, 0, 0x80, 20, 10, 0xF0, 25, 40, 0x85, 0, 0, 0x80, 0, 10, 0x87, 0, 0}));
    // Start, stitch, jump, colour change, stitch and end: control records count as well.
    EXPECT_EQ(written.report.stitchesWritten, 6);
    EXPECT_FALSE(written.report.isLossless());
}

TEST(CSDCodec, DropsTrailingColourChangesAndWritesEmptyBlocksAsColours)
{
    StitchSequence s;
    s.colors = {ColorStop{red, std::nullopt, std::nullopt}, ColorStop{green, std::nullopt, std::nullopt},
                ColorStop{blue, std::nullopt, std::nullopt}};
    s.blocks.push_back(makeBlock(0, {S(1, 1)}));
    // A block without stitches still needs its colour change, or the colours of later blocks would
    // move up by one.
    s.blocks.push_back(makeBlock(2, {}));
    s.blocks.push_back(makeBlock(1, {S(2, 2), Stitch::colorChange}));
    const WriteResult written = CSDCodec().write(s);
    const Bytes plain = unscrambled(written.data);
    // Stitch, colour change (block 0 to the empty block), colour change (empty block to block 2),
    // stitch, end; the last block's own colour change is dropped.
    EXPECT_EQ(Bytes(plain.begin() + 72, plain.end()),
              (Bytes{0x8A, 0, 0, 0xC0, 1, 1, 0x85, 0, 0, 0x85, 0, 0, 0xC0, 1, 1, 0x87, 0, 0}));
    // The empty block still names its colour.
    EXPECT_EQ(Bytes(plain.begin() + 8, plain.begin() + 17), (Bytes{200, 0, 0, 0, 0, 200, 0, 200, 0}));
    const StitchSequence back = CSDCodec().read(written.data);
    ASSERT_EQ(back.colors.size(), 3u);
    // The last block has colour index 2 after reading, and that entry must be its own green, not
    // the blue of the empty block.
    EXPECT_EQ(back.colors[back.blocks.back().colorIndex].rgb, green);
}

// Each block takes a thread entry of its own, and 12 is the most the writer accepts. The colour
// change that ends the last block must not open a thirteenth colour.
TEST(CSDCodec, WritesTwelveColoursAndRefusesThirteen)
{
    for (int runs : {12, 13}) {
        StitchSequence s;
        for (int i = 0; i < runs; ++i) {
            s.colors.push_back(ColorStop{RGB(std::uint8_t(i * 10), 0, 0), std::nullopt, std::nullopt});
            s.blocks.push_back(makeBlock(i, {S(i, i), Stitch::colorChange}));
        }
        if (runs == 12) {
            const StitchSequence back = CSDCodec().read(CSDCodec().write(s).data);
            ASSERT_EQ(back.colors.size(), 12u);
            // The last colour was written with a red value of 11 × 10 = 110.
            EXPECT_EQ(back.colors[11].rgb, RGB(110, 0, 0));
        } else {
            EXPECT_EQ(codecError([&] { CSDCodec().write(s); }),
                      CodecError::limitExceeded(CodecError::Limit::maxColors, 12, 13));
        }
    }
}

// The file is 72 + 2 × 3 = 78 bytes long, header, start and end. With no block to name a colour,
// the first thread comes from the start of the palette, or is black if that is empty.
TEST(CSDCodec, EmptyDesignWritesTheFirstPaletteColourOrBlack)
{
    StitchSequence s;
    const WriteResult black = CSDCodec().write(s);
    EXPECT_EQ(black.data.size(), 78u);
    const Bytes blackPlain = unscrambled(black.data);
    EXPECT_EQ(Bytes(blackPlain.begin() + 8, blackPlain.begin() + 11), (Bytes{0, 0, 0}));
    s.colors = {ColorStop{blue, std::nullopt, std::nullopt}};
    const Bytes plain = unscrambled(CSDCodec().write(s).data);
    EXPECT_EQ(Bytes(plain.begin() + 8, plain.begin() + 11), (Bytes{0, 0, 200}));
    EXPECT_EQ(Bytes(plain.begin() + 72, plain.end()), (Bytes{0x8A, 0, 0, 0x87, 0, 0}));
}

// The design is one stitch over the limit of 1000000. Without the option it is refused; with it,
// the stitches are cut to the limit.
TEST(CSDCodec, StitchLimitFollowsThePreflight)
{
    StitchSequence s = largeSequence(1000001, 1, 20);
    WriteOptions options = WriteOptions::defaults();
    EXPECT_EQ(codecError([&] { CSDCodec().write(s, options); }).kind(), CodecError::Case::limitExceeded);
    options.truncateToStitchLimit = true;
    const WriteResult written = CSDCodec().write(s, options);
    // 1000000 stitches plus the start and end records, which the stitch limit does not count.
    EXPECT_EQ(written.report.stitchesWritten, 1000002);
}
