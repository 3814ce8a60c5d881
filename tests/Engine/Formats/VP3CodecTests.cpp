/*
 * Tests the VP3 writer and reader from two sides: exact bytes at known file offsets, and sequences
 * that are written and then read back. The byte checks decode big-endian fields with the helpers
 * below and skip the variable-length thread texts to reach the stitch records, so they depend on
 * the header keeping its size. The read-back checks compare against the preflighted sequence or
 * hand-built expectations. Further tests push values past the width of their fields, or shorten
 * and alter written files, and expect a specific codec error or a tolerant read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/Codecs/VP3Codec.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = Stitch::Kind;
using LossKind = CompatibilityReport::LossKind;

namespace {

// Big-endian and without a bounds check, so the caller must know that at + 3 lies inside the data.
// Each high byte is widened before its shift, which keeps 0x80 << 24 out of signed arithmetic. The
// bytes 00 00 75 30 give 30000.
std::uint32_t u32At(const Bytes& d, std::size_t at)
{
    return std::uint32_t(d[at]) << 24 | std::uint32_t(d[at + 1]) << 16 | std::uint32_t(d[at + 2]) << 8 | d[at + 3];
}

// Reinterprets the same four bytes as two's complement: FF FF D8 F0 gives -10000.
std::int32_t i32At(const Bytes& d, std::size_t at)
{
    return static_cast<std::int32_t>(u32At(d, at));
}

// The stitch records of the first colour section of a written file.
Bytes firstSectionRecords(const Bytes& d)
{
    // The section starts at 226, right after the section count. Three bytes lead to its length at
    // 229, four more to the start position at 233, and 8 + 10 more to the first text at 251.
    std::size_t p = 226 + 3 + 4 + 8 + 10;
    // Three texts follow, each with a 16-bit big-endian length in front, so the offset of the
    // records moves with the thread's name and has to be walked.
    for (int i = 0; i < 3; ++i)
        p += 2 + (std::size_t(d[p]) << 8 | d[p + 1]);
    p += 8 + 3;
    const std::uint32_t count = u32At(d, p);
    // The count covers three bytes that precede the records as well as the records themselves: a
    // count of 5 leaves 2 record bytes.
    return Bytes(d.begin() + std::ptrdiff_t(p + 4 + 3), d.begin() + std::ptrdiff_t(p + 4 + count));
}

// One colour and one block give a file with a single section, so firstSectionRecords returns the
// records of the whole design.
StitchSequence oneBlock(std::initializer_list<Stitch> records)
{
    StitchSequence s;
    s.colors = {namedColor(10, 20, 30, "Ink")};
    s.blocks.push_back(makeBlock(0, records));
    return s;
}

} // namespace

TEST(VP3Codec, FormatRecordAndSniff)
{
    EXPECT_EQ(VP3Codec::staticFormat().name, "Husqvarna Viking / Pfaff VP3");
    EXPECT_EQ(VP3Codec::staticCapabilities().maxStitchDeltaMM, 3200.0);
    EXPECT_FALSE(VP3Codec::staticCapabilities().supportsStop);
    VP3Codec codec;
    // The signature is six bytes including the closing zero; the five visible characters alone, or
    // a different sixth byte, are not enough.
    EXPECT_TRUE(codec.sniff(Bytes{'%', 'v', 's', 'm', '%', 0}));
    EXPECT_FALSE(codec.sniff(Bytes{'%', 'v', 's', 'm', '%', 1}));
    EXPECT_FALSE(codec.sniff(Bytes{'%', 'v', 's', 'm', '%'}));
    // Input shorter than the signature is reported as unrecognized, not as truncated.
    EXPECT_EQ(codecError([&] { codec.read(Bytes{'%', 'v', 's', 'm'}); }), CodecError::unrecognized());
}

TEST(VP3Codec, HeaderLayout)
{
    StitchSequence s = oneBlock({S(-100, -50), S(300, 150)});
    auto written = VP3Codec().write(s, WriteOptions());
    const Bytes& d = written.data;
    // A length field counts the bytes after itself up to the end of the file: 67 + 4 = 71 here,
    // 101 + 4 = 105 below.
    EXPECT_EQ(u32At(d, 67), d.size() - 71);
    EXPECT_EQ(u32At(d, 101), d.size() - 105);
    // Bounds (-100, -50)…(300, 150): width 400, height 200, centre (100, 50).
    EXPECT_EQ(i32At(d, 73), 30000);  // right
    // Coordinates are stored times 100 with y flipped, so the smallest y, -50, becomes the top
    // edge at 5000.
    EXPECT_EQ(i32At(d, 77), 5000);   // top: minY × −100
    EXPECT_EQ(i32At(d, 81), -10000); // left
    EXPECT_EQ(i32At(d, 85), -15000); // bottom: maxY × −100
    EXPECT_EQ(i32At(d, 89), 2);      // stitches
    EXPECT_EQ((Bytes(d.begin() + 93, d.begin() + 101)), (Bytes{0, 1, 0x0C, 0, 1, 0, 3, 0}));
    // The centre (100, 50) is stored as (10000, -5000). The extents after it are relative to that
    // centre: half the width, 200, gives -20000 and 20000, and the full size 400 by 200 follows as
    // 40000 and 20000.
    EXPECT_EQ(i32At(d, 105), 10000);
    EXPECT_EQ(i32At(d, 109), -5000);
    EXPECT_EQ(i32At(d, 116), -20000);
    EXPECT_EQ(i32At(d, 120), 20000);
    EXPECT_EQ(i32At(d, 124), -10000);
    EXPECT_EQ(i32At(d, 128), 10000);
    EXPECT_EQ(i32At(d, 132), 40000);
    EXPECT_EQ(i32At(d, 136), 20000);
    EXPECT_EQ(std::string(d.begin() + 142, d.begin() + 144), "dd");
    EXPECT_EQ(std::string(d.begin() + 160, d.begin() + 164), "xxPP");
    EXPECT_EQ(d[6], 0);
    EXPECT_EQ(d[7], 56);
    EXPECT_EQ(d[9], 'P');
    EXPECT_EQ(d[225], 1); // section count
    // Section: the first block starts at the origin, relative to the centre.
    EXPECT_EQ(i32At(d, 233), -10000);
    // The start is (0, 0), not the first stitch at (-100, -50): (0 - 100) × 100 = -10000 and (0 -
    // 50) × -100 = 5000. The first stitch is then a delta from there.
    EXPECT_EQ(i32At(d, 237), 5000);
    EXPECT_EQ(u32At(d, 229), d.size() - 233);
    EXPECT_EQ(written.report.stitchesWritten, 2);
}

TEST(VP3Codec, StitchRecordForms)
{
    struct Case {
        std::int32_t dx, dy;
        Bytes expected;
    };
    // The short form holds one signed byte per axis, but 0x80 introduces the long form, so -128
    // cannot be a short delta and the short range ends at -127. If either axis falls outside it,
    // both are written as 16-bit values between 80 01 and 80 02.
    const Case cases[] = {
        {127, -127, {0x7F, 0x81}},
        {-128, 0, {0x80, 0x01, 0xFF, 0x80, 0x00, 0x00, 0x80, 0x02}},
        {0, 128, {0x80, 0x01, 0x00, 0x00, 0x00, 0x80, 0x80, 0x02}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstSectionRecords(VP3Codec().write(oneBlock({S(c.dx, c.dy)}), WriteOptions()).data), c.expected)
            << c.dx << "," << c.dy;

    // Jumps write nothing: the stitch after them is measured from the last stitch, so a gap
    // of 32767 still fits and 32768 does not.
    auto fits = VP3Codec().write(oneBlock({S(0, 0), J(20000, 0), S(32767, 0)}), WriteOptions());
    EXPECT_EQ(firstSectionRecords(fits.data), (Bytes{0x00, 0x00, 0x80, 0x01, 0x7F, 0xFF, 0x00, 0x00, 0x80, 0x02}));
    EXPECT_EQ(codecError([&] { VP3Codec().write(oneBlock({S(0, 0), J(20000, 0), S(32768, 0)}), WriteOptions()); }),
              CodecError::corrupt("delta exceeds VP3 int16 range"));
}

TEST(VP3Codec, ColourSectionsReadBack)
{
    StitchSequence s;
    s.colors = {ColorStop{RGB{0x12, 0xAB, 0x0F}, std::nullopt, std::nullopt},
                ColorStop{RGB{1, 2, 3}, "Named", ThreadRef{"", "1234"}},
                ColorStop{RGB{4, 5, 6}, "Brandless", ThreadRef{"Brand", ""}}};
    s.blocks.push_back(makeBlock(0, {S(10, 10), S(20, 20)}));
    s.blocks.push_back(makeBlock(1, {S(30, 30)}));
    s.blocks.push_back(makeBlock(2, {S(40, 40)}));
    // Index 7 still gets a section of its own and reads back as colour 3, because the reader
    // numbers colours by section and not by the original index.
    s.blocks.push_back(makeBlock(7, {S(50, 50)})); // outside the palette: black, no name
    auto written = VP3Codec().write(s, WriteOptions());
    StitchSequence back = VP3Codec().read(written.data);
    ASSERT_EQ(back.colors.size(), 4u);
    EXPECT_EQ(back.colors[0], (ColorStop{RGB{0x12, 0xAB, 0x0F}, "#12AB0F", std::nullopt}));
    EXPECT_EQ(back.colors[1], s.colors[1]);
    EXPECT_EQ(back.colors[2], (ColorStop{RGB{4, 5, 6}, "Brandless", std::nullopt}));
    EXPECT_EQ(back.colors[3], (ColorStop{RGB{0, 0, 0}, "#000000", std::nullopt}));

    ASSERT_EQ(back.blocks.size(), 4u);
    // The first block has no jump before it; later ones start with a jump to their start,
    // whose first stitch lies right there.
    EXPECT_EQ(kinds(back.blocks[0]), (std::vector<Kind>{Kind::stitch, Kind::stitch, Kind::colorChange}));
    EXPECT_EQ(kinds(back.blocks[1]), (std::vector<Kind>{Kind::jump, Kind::stitch, Kind::colorChange}));
    EXPECT_EQ(back.blocks[1].stitches()[0].point, Point(30, 30));
    EXPECT_EQ(kinds(back.blocks[3]), (std::vector<Kind>{Kind::jump, Kind::stitch, Kind::end}));
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(back.blocks[k].colorIndex, std::int64_t(k));
}

TEST(VP3Codec, TrailingJumpBecomesAStitchAndIsReported)
{
    // Expected deltas of the first block: 10 is 0A, then 70 - 10 = 60 is 3C, and the closing jump
    // from (70, 0) to (400, 40) is 330 and 40, or 01 4A and 00 28 in the long form.
    StitchSequence s;
    s.colors = {namedColor(0, 0, 0, "A"), namedColor(255, 255, 255, "B")};
    s.blocks.push_back(makeBlock(0, {S(0, 0), S(10, 0), J(60, 0), S(70, 0), J(400, 40), Stitch::colorChange}));
    s.blocks.push_back(makeBlock(1, {S(400, 40), S(410, 40), Stitch::trim, J(500, 500)}));
    auto written = VP3Codec().write(s, WriteOptions());
    // The inner jump vanishes into the stitch after it, which now sews across it; each block's
    // closing jump is written as a stitch. All three are reported.
    EXPECT_EQ(firstSectionRecords(written.data),
              (Bytes{0x00, 0x00, 0x0A, 0x00, 0x3C, 0x00, 0x80, 0x01, 0x01, 0x4A, 0x00, 0x28, 0x80, 0x02}));
    auto loss = written.report.loss(LossKind::precisionRounded);
    ASSERT_TRUE(loss);
    EXPECT_EQ(loss->count, 3);
    EXPECT_EQ(loss->detail, "3 jumps sewn as stitches");

    StitchSequence back = VP3Codec().read(written.data);
    EXPECT_EQ(back.blocks[0].stitches()[3], Stitch::stitchTo(Point(400, 40)));
    // The end record takes the position of the closing jump, which shows that the jump's target
    // was kept as the last sewn point.
    EXPECT_EQ(back.blocks[1].stitches().back(), Stitch(Kind::end, Point(500, 500)));

    struct Case {
        std::string name;
        StitchSequence sequence;
        std::int64_t sewn; // jumps the machine now sews across
    };
    // A gap counts once, however many jumps make it up, and only if thread would really be laid
    // across it. A trim on either side of the jump, a return to the last stitch, or having no
    // earlier stitch in the block brings the count to 0.
    const std::vector<Case> cases = {
        {"untrimmed jump inside the block", oneBlock({S(0, 0), J(50, 0), S(60, 0)}), 1},
        {"trim before the jump", oneBlock({S(0, 0), Stitch::trim, J(50, 0), S(60, 0)}), 0},
        {"trim after the jump", oneBlock({S(0, 0), J(50, 0), Stitch::trim, S(60, 0)}), 0},
        {"jumps back to the last stitch", oneBlock({S(0, 0), J(50, 0), J(0, 0), S(10, 0)}), 0},
        {"jump before the first stitch", oneBlock({J(50, 0), S(60, 0), S(70, 0)}), 0},
        {"closing jump", oneBlock({S(0, 0), J(50, 0)}), 1},
        {"run of jumps is one stitch", oneBlock({S(0, 0), J(50, 0), J(90, 0), S(100, 0), S(110, 0)}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = VP3Codec().write(c.sequence, WriteOptions()).report;
        const auto sewn = report.loss(LossKind::precisionRounded);
        // The report has no entry at all when nothing was sewn across, which is taken as a count
        // of 0.
        EXPECT_EQ(sewn ? sewn->count : 0, c.sewn);
        if (c.sewn == 1) {
            EXPECT_EQ(sewn->detail, "1 jump sewn as a stitch");
        }
    }
}

TEST(VP3Codec, SectionCountSaturatesInTheHeader)
{
    StitchSequence s;
    for (int i = 0; i < 300; ++i)
        s.blocks.push_back(makeBlock(0, {S(i, 0)}));
    Bytes d = VP3Codec().write(s, WriteOptions()).data;
    // The count at 94 is a single byte and stays at 255. The 16-bit count at 224 holds the true
    // 300, and reading back all 300 blocks shows that the reader is not bound by the smaller one.
    EXPECT_EQ(d[94], 255);
    EXPECT_EQ(d[224] << 8 | d[225], 300);
    EXPECT_EQ(VP3Codec().read(d).blocks.size(), 300u);
}

TEST(VP3Codec, ValuesBeyondTheFieldsAreRefused)
{
    // Each step of 25000 fits a 16-bit delta, so only the absolute position is out of range. The
    // last point is 50000 + 25000 × 900 = 22550000, and times 100 that is 2255000000, above the
    // int32 maximum of 2147483647.
    StitchSequence far = oneBlock({S(0, 0), S(25000, 0), S(50000, 0)});
    for (int i = 0; i < 900; ++i)
        far.blocks[0].append(S(50000 + 25000 * (i + 1), 0));
    EXPECT_EQ(codecError([&] { VP3Codec().write(far, WriteOptions()); }),
              CodecError::corrupt("coordinates exceed VP3 int32 range"));

    // The section count has 16 bits, so 65536 blocks are one too many. The error names the colour
    // limit because each block needs its own section, even when all share colour 0.
    StitchSequence many;
    for (int i = 0; i < 65536; ++i)
        many.blocks.push_back(makeBlock(0, {S(0, 0)}));
    EXPECT_EQ(codecError([&] { VP3Codec().write(many, WriteOptions()); }),
              CodecError::limitExceeded(CodecError::Limit::maxColors, 65535, 65536));

    StitchSequence longName = oneBlock({S(0, 0)});
    // Thread texts carry a 16-bit length, so 70000 bytes cannot be described.
    longName.colors[0].name = std::string(70000, 'x');
    EXPECT_EQ(codecError([&] { VP3Codec().write(longName, WriteOptions()); }),
              CodecError::corrupt("VP3 thread text exceeds 65535 bytes"));
}

TEST(VP3Codec, ReaderEdgeCases)
{
    // No sections: no palette, one block holding only an end record.
    Bytes empty = VP3Codec().write(StitchSequence{}, WriteOptions()).data;
    StitchSequence s = VP3Codec().read(empty);
    EXPECT_TRUE(s.colors.empty());
    ASSERT_EQ(s.blocks.size(), 1u);
    EXPECT_EQ(s.blocks[0].stitches(), (std::vector<Stitch>{Stitch::end}));

    Bytes one = VP3Codec().write(oneBlock({S(0, 0), S(200, 0)}), WriteOptions()).data;
    // A long form cut by the end of its section.
    Bytes cut(one.begin(), one.end() - 5); // drops 0x80 0x02, two delta bytes and the final 0
    EXPECT_EQ(codecError([&] { VP3Codec().read(cut); }), CodecError::truncated(4, 2));
    // A header cut short.
    Bytes header(one.begin(), one.begin() + 100);
    // The reader asks for 32 bytes at offset 73, and a 100-byte file has 27 left there.
    EXPECT_EQ(codecError([&] { VP3Codec().read(header); }), CodecError::truncated(32, 27));
    // A section byte count past the end of the data is accepted for the last section.
    Bytes lying = one;
    // Overwrites the top byte of the section length at 229, turning it into a number far larger
    // than the file.
    lying[229] = 0x7F;
    EXPECT_EQ(VP3Codec().read(lying).totalStitchCount(), 2);
}

TEST(VP3Codec, RoundTripsSyntheticSequences)
{
    for (const SyntheticCase& c : syntheticSequences()) {
        SCOPED_TRACE(c.name);
        // The writer's result is compared with the preflighted sequence, since the preflight may
        // change what is written; the raw case would be the wrong yardstick.
        auto prepared = CodecPreflight::prepare<VP3Codec>(c.sequence, WriteOptions());
        auto written = VP3Codec().write(c.sequence, WriteOptions());
        StitchSequence back = VP3Codec().read(written.data);
        EXPECT_EQ(written.report.stitchesWritten, prepared.sequence.totalStitchCount());
        // Exact equality also rules out jumps sewn as additional stitches in these cases.
        EXPECT_EQ(stitchPoints(back), stitchPoints(prepared.sequence));
        EXPECT_EQ(countOf(back, Kind::trim), countOf(prepared.sequence, Kind::trim));
        // An empty design reads back as one block that holds only the end record, so at least one
        // block is expected.
        const std::size_t blocks = std::max<std::size_t>(1, prepared.sequence.blocks.size());
        ASSERT_EQ(back.blocks.size(), blocks);
        EXPECT_EQ(countOf(back, Kind::colorChange), std::int64_t(blocks) - 1);
        EXPECT_EQ(countOf(back, Kind::end), 1);
        for (std::size_t k = 0; k < prepared.sequence.blocks.size(); ++k) {
            const auto& block = prepared.sequence.blocks[k];
            // A block outside the palette is expected in the default colour, and a colour without
            // a name comes back named by its hex value, because the file always carries a name
            // text.
            ColorStop expected = block.colorIndex < std::int64_t(prepared.sequence.colors.size())
                                     ? prepared.sequence.colors[std::size_t(block.colorIndex)]
                                     : ColorStop{};
            if (!expected.name)
                expected.name = expected.rgb.hex();
            EXPECT_EQ(back.colors.at(k), expected) << k;
        }
    }
}

// Starts from complete written files, one for each synthetic case, so the damage is applied to
// data with valid structure.
TEST(VP3Codec, DamagedInputOnlyThrowsCodecErrors)
{
    for (const SyntheticCase& c : syntheticSequences())
        expectOnlyCodecErrors<VP3Codec>(VP3Codec().write(c.sequence, WriteOptions()).data);
}
