/*
 * Checks the HUS writer and reader against each other and against files built by hand, byte by
 * byte, and checks VIP where both formats share stream and limit rules. Small helpers assemble a
 * file from raw command, x and y streams, or cut a written file back into those streams. Read
 * tests feed built or damaged files to the codec and compare blocks, colours or the exact error.
 * Write tests compare header fields and streams with values worked out by hand or with the
 * prepared sequence. Round trips compare against that prepared sequence, not the input, because
 * preparation splits long moves and drops stops.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/Codecs/HUSCodec.h"
#include "Engine/Formats/Codecs/HUSCompression.h"
#include "Engine/Formats/Codecs/HUSStitchStreams.h"
#include "Engine/Formats/Codecs/VIPCodec.h"
#include "Engine/Formats/Color/MachinePalettes.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = Stitch::Kind;
using LossKind = CompatibilityReport::LossKind;

namespace {

// A HUS file from uncompressed streams; `records` overrides the declared record count.
Bytes husFile(const Bytes& commands, const Bytes& xs, const Bytes& ys, const std::vector<std::uint16_t>& palette = {},
              std::int64_t records = -1, std::uint32_t magic = 0x00C8FC5D)
{
    // The streams are compressed before the header is written because the offsets depend on their
    // packed sizes. They may differ in length, which some read cases use on purpose.
    const Bytes c = HUSCompression::compress(commands), x = HUSCompression::compress(xs),
                y = HUSCompression::compress(ys);
    Bytes out;
    putU32LE(out, magic);
    // A negative `records` means the command count. Another value goes in unchecked, so a test can
    // declare a count that disagrees with the streams.
    putU32LE(out, static_cast<std::uint32_t>(records < 0 ? static_cast<std::int64_t>(commands.size()) : records));
    putU32LE(out, static_cast<std::uint32_t>(palette.size()));
    // The eight bytes at 12 to 19 hold the design extents. They stay zero here even when the
    // stitches move, so the read tests also show that decoding does not depend on them.
    out.insert(out.end(), 8, 0);
    // The fixed header is 42 bytes and each palette entry takes two more, so commands start at 42
    // without colours and at 48 with three.
    const auto commandOffset = static_cast<std::uint32_t>(42 + 2 * palette.size());
    putU32LE(out, commandOffset);
    putU32LE(out, commandOffset + static_cast<std::uint32_t>(c.size()));
    putU32LE(out, commandOffset + static_cast<std::uint32_t>(c.size() + x.size()));
    out.insert(out.end(), 10, 0);
    for (auto index : palette)
        putU16LE(out, index);
    out.insert(out.end(), c.begin(), c.end());
    out.insert(out.end(), x.begin(), x.end());
    out.insert(out.end(), y.begin(), y.end());
    return out;
}

// The three streams of a written HUS file, decompressed.
struct Streams {
    Bytes commands, xs, ys;
};
// Offsets 20, 24 and 28 hold the starts of the command, x and y streams. A stream ends where the
// next one starts and the last ends with the file, so all three must be cut in this order. The
// record count at offset 4 bounds the decompressed size.
Streams streamsOf(const Bytes& file)
{
    const std::int64_t n = u32LEAt(file, 4);
    return {HUSCodec::decompressStream(file, u32LEAt(file, 20), u32LEAt(file, 24), n),
            HUSCodec::decompressStream(file, u32LEAt(file, 24), u32LEAt(file, 28), n),
            HUSCodec::decompressStream(file, u32LEAt(file, 28), file.size(), n)};
}

// The block uses colour index 0, so with the default empty list it points outside the palette. The
// writers must cope with that.
StitchSequence oneBlock(std::initializer_list<Stitch> records, std::vector<ColorStop> colors = {})
{
    StitchSequence s;
    s.colors = std::move(colors);
    s.blocks.push_back(makeBlock(0, records));
    return s;
}

// The first palette row at the least squared RGB distance.
std::int64_t nearestIndex(const RGB& rgb)
{
    const auto& rows = HusqvarnaHUSPalette::entries();
    // The channel differences are signed, and squaring drops the sign. No root is taken, since
    // only the order of the distances matters.
    auto distance = [&](const RGB& v) {
        return (rgb.r - v.r) * (rgb.r - v.r) + (rgb.g - v.g) * (rgb.g - v.g) + (rgb.b - v.b) * (rgb.b - v.b);
    };
    std::size_t best = 0;
    // The strict comparison keeps the earlier row on a tie. Using `<=` would pick the last of
    // several equal rows and disagree with what the writer tests expect.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (distance(rows[i].rgb) < distance(rows[best].rgb))
            best = i;
    return rows[best].index;
}

// Sets the RGB value alone and leaves name and thread at their defaults, so the writer has to
// choose the palette row by colour.
ColorStop colorOf(const RGB& rgb)
{
    ColorStop stop;
    stop.rgb = rgb;
    return stop;
}

} // namespace

TEST(HUSCodec, FormatCapabilitiesAndSniff)
{
    const auto& format = HUSCodec::staticFormat();
    EXPECT_EQ(format.id, "hus");
    EXPECT_EQ(format.name, "Husqvarna Viking HUS");
    EXPECT_EQ(format.vendor, "Husqvarna Viking");
    EXPECT_EQ(format.extensions, std::vector<std::string>{"hus"});
    const auto& caps = HUSCodec::staticCapabilities();
    EXPECT_TRUE(caps.read && caps.write && caps.storesColorTable && caps.supportsTrim);
    EXPECT_FALSE(caps.supportsStop);
    // The same limits return below as error values: 2,000,000 records and 9,999 colours are
    // accepted, one more is refused.
    EXPECT_EQ(caps.maxStitches, 2000000);
    EXPECT_EQ(caps.maxColors, 9999);
    // One stream step holds at most 127 units, which is 12.7 mm at 0.1 mm a unit.
    EXPECT_EQ(caps.maxStitchDeltaMM, 12.7);
    EXPECT_FALSE(caps.maxDesignSizeMM);

    HUSCodec codec;
    // The magic is stored low byte first, so 0x00C8FC5D appears as 5D FC C8 00. The second
    // accepted magic is 0x00C8AF5B, and bytes after the first four do not matter. Three matching
    // bytes are too few to decide.
    EXPECT_TRUE(codec.sniff(Bytes{0x5D, 0xFC, 0xC8, 0x00}));
    EXPECT_TRUE(codec.sniff(Bytes{0x5B, 0xAF, 0xC8, 0x00, 0x01}));
    EXPECT_FALSE(codec.sniff(Bytes{0x5D, 0xFC, 0x90, 0x01}));
    EXPECT_FALSE(codec.sniff(Bytes{0x5D, 0xFC, 0xC8}));
}

TEST(HUSCodec, EmptyStreamsReadAsOneEndRecord)
{
    Bytes file;
    putU32LE(file, 0x00C8FC5D);
    putU32LE(file, 0);
    putU32LE(file, 0);
    file.insert(file.end(), 8, 0);
    // All three offsets equal the file size, so each stream is empty. This is in order and within
    // the file, which makes it valid, and the reader must still supply a block with an end record.
    putU32LE(file, 42);
    putU32LE(file, 42);
    putU32LE(file, 42);
    file.insert(file.end(), 10, 0);
    ASSERT_EQ(file.size(), 42u);
    const StitchSequence s = HUSCodec().read(file);
    EXPECT_TRUE(s.colors.empty());
    ASSERT_EQ(s.blocks.size(), 1u);
    EXPECT_EQ(kinds(s.blocks[0]), std::vector<Kind>{Kind::end});
}

TEST(HUSCodec, HeaderFaultsFailWithTheirErrors)
{
    // The file is 275 bytes long: 42 of header, 2 for the single palette entry and three streams
    // of 77 bytes. The cases below each damage a copy of it.
    const Bytes valid = husFile({0x80, 0x90}, {1, 0}, {1, 0}, {3});
    const HUSCodec codec;
    // 41 bytes is one short of the fixed header. The length is checked before the magic, so an
    // empty file also reports truncation and not an unknown format.
    EXPECT_EQ(codecError([&] { codec.read(Bytes(valid.begin(), valid.begin() + 41)); }), CodecError::truncated(42, 41));
    EXPECT_EQ(codecError([&] { codec.read(Bytes{}); }), CodecError::truncated(42, 0));

    Bytes badMagic = valid;
    badMagic[0] = 0x5C;
    EXPECT_EQ(codecError([&] { codec.read(badMagic); }), CodecError::unrecognized());

    // Returns a changed copy, with the value written low byte first, so that one damaged field
    // cannot leak into the next case.
    auto withU32 = [&](std::size_t at, std::uint32_t value) {
        Bytes d = valid;
        for (int i = 0; i < 4; ++i)
            d[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        return d;
    };
    const CodecError implausible = CodecError::corrupt("HUS counts implausible");
    // The record count is capped at what the writers produce, not at 50 million.
    for (std::uint32_t n : {2000001u, 49999999u, 50000000u, 0xFFFFFFFFu})
        EXPECT_EQ(codecError([&] { codec.read(withU32(4, n)); }), implausible) << n;
    for (std::uint32_t c : {10000u, 0xFFFFFFFFu})
        EXPECT_EQ(codecError([&] { codec.read(withU32(8, c)); }), implausible) << c;

    // 9,999 colours declared, one present: the table runs on through the streams until fewer
    // than two bytes are left.
    EXPECT_EQ(codecError([&] { codec.read(withU32(8, 9999)); }),
              CodecError::truncated(2, static_cast<std::int64_t>((valid.size() - 42) % 2)));

    // The offsets must not decrease and must not pass the end of the file. The first two cases
    // push one offset a single byte beyond its successor, the third puts the y stream one byte
    // past the end, and the last uses the largest 32-bit value, which must not wrap round to a
    // small position.
    const CodecError offsets = CodecError::corrupt("HUS stream offsets out of order or beyond file");
    EXPECT_EQ(codecError([&] { codec.read(withU32(20, u32LEAt(valid, 24) + 1)); }), offsets);
    EXPECT_EQ(codecError([&] { codec.read(withU32(24, u32LEAt(valid, 28) + 1)); }), offsets);
    EXPECT_EQ(codecError([&] { codec.read(withU32(28, static_cast<std::uint32_t>(valid.size() + 1))); }), offsets);
    EXPECT_EQ(codecError([&] { codec.read(withU32(28, 0xFFFFFFFF)); }), offsets);
}

TEST(HUSCodec, UndecodableStreamsNameTheCompressionError)
{
    const Bytes valid = husFile({0x80, 0x90}, {1, 0}, {1, 0});
    // The y stream cut to a few bytes: its header ends early.
    Bytes cut(valid.begin(), valid.begin() + std::ptrdiff_t(u32LEAt(valid, 28) + 5));
    // The remaining y stream has 5 bytes, or 40 bits, while the writer's block header alone takes
    // 589 bits. The offsets still lie inside the file, so the fault shows up in decompression and
    // not in the header checks.
    EXPECT_EQ(codecError([&] { HUSCodec().read(cut); }), CodecError::corrupt("HUS stitch stream undecodable: truncated"));

    // A command stream whose symbol table has a code length of 17.
    Bytes bad = valid;
    const std::size_t at = u32LEAt(valid, 20);
    // Code count 1, length table of one entry of length 7 + 10 = 17 for symbol 0 …
    const Bytes stream{0x00, 0x01, 0x0F, 0xFF, 0xE0, 0x00, 0x00, 0x00, 0x00};
    // The bytes overwrite the start of the command stream in place. File size and offsets stay
    // valid, so the error can only come from decoding the table.
    std::copy(stream.begin(), stream.end(), bad.begin() + std::ptrdiff_t(at));
    EXPECT_EQ(codecError([&] { HUSCodec().read(bad); }), CodecError::corrupt("HUS stitch stream undecodable: badTable"));
}

TEST(HUSCodec, CommandsDecodeAsTheRecordsTheyName)
{
    // `blocks` lists the expected records with absolute positions, while `xs` and `ys` hold the
    // signed byte deltas that lead to them.
    struct Case {
        std::string name;
        Bytes commands, xs, ys;
        std::vector<std::vector<Stitch>> blocks;
    };
    const Stitch cc = Stitch::colorChange, trim = Stitch::trim, end = Stitch::end;
    // Deltas add up from the origin and y is stored with its sign flipped. In the first case y
    // bytes 3 and 0xFF (−1) give −3 and then −2, and x bytes 5 and 0xFE (−2) give 5 and then 3. A
    // colour change or trim that carries a move becomes a separate jump: the colour change closes
    // its block first and the jump opens the next one, while a trim follows its jump. Decoding
    // stops at the end command, at an unknown command or when the shortest stream runs out, and an
    // end is added where none was read.
    const std::vector<Case> cases = {
        {"stitch, jump, end", {0x80, 0x81, 0x90}, {5, 0xFE, 0}, {3, 0xFF, 0}, {{S(5, -3), J(3, -2), end}}},
        {"end stops early", {0x80, 0x90, 0x80, 0x80}, {1, 0, 1, 1}, {0, 0, 0, 0}, {{S(1, 0), end}}},
        {"unknown command stops", {0x80, 0x42, 0x80}, {1, 1, 1}, {0, 0, 0}, {{S(1, 0), end}}},
        {"colour change with a move",
         {0x80, 0x84, 0x80, 0x90},
         {10, 3, 1, 0},
         {0, 2, 0, 0},
         {{S(10, 0), Stitch(Kind::colorChange, Point(10, 0))}, {J(13, -2), S(14, -2), end}}},
        {"moving trim", {0x80, 0x88, 0x90}, {10, 4, 0}, {10, 0xFC, 0}, {{S(10, -10), J(14, -6), Stitch(Kind::trim, Point(14, -6)), Stitch(Kind::end, Point(14, -6))}}},
        {"trailing end-only block folds",
         {0x80, 0x84, 0x90},
         {1, 0, 0},
         {1, 0, 0},
         {{S(1, -1), Stitch(Kind::colorChange, Point(1, -1)), Stitch(Kind::end, Point(1, -1))}}},
        {"streams of unequal length", {0x80, 0x80, 0x80}, {1, 1}, {0, 0, 0}, {{S(1, 0), S(2, 0), Stitch(Kind::end, Point(2, 0))}}},
        {"colour change before any stitch", {0x84, 0x80, 0x90}, {0, 2, 0}, {0, 0, 0}, {{cc}, {S(2, 0), Stitch(Kind::end, Point(2, 0))}}},
        {"trim without a move", {0x80, 0x88, 0x90}, {2, 0, 0}, {0, 0, 0}, {{S(2, 0), Stitch(Kind::trim, Point(2, 0)), Stitch(Kind::end, Point(2, 0))}}},
    };
    (void)trim;
    for (const auto& c : cases) {
        const StitchSequence s = HUSCodec().read(husFile(c.commands, c.xs, c.ys));
        // This has to be an ASSERT, because the loop indexes `s.blocks` by the expected count.
        ASSERT_EQ(s.blocks.size(), c.blocks.size()) << c.name;
        for (std::size_t b = 0; b < c.blocks.size(); ++b) {
            // Colour indices count up with the blocks even though these files declare no palette.
            EXPECT_EQ(s.blocks[b].colorIndex, static_cast<std::int64_t>(b)) << c.name;
            // Trims, colour changes and ends sit at the block's last needle position.
            EXPECT_EQ(s.blocks[b].stitches(), StitchBlock(std::int64_t(b), c.blocks[b]).stitches())
                << c.name << " block " << b;
        }
    }
}

TEST(HUSCodec, PaletteIndicesBecomeHUSThreads)
{
    // Uses the second magic, so the read path is covered for both accepted values.
    const StitchSequence s = HUSCodec().read(husFile({0x80, 0x90}, {1, 0}, {1, 0}, {0, 28, 29}, -1, 0x00C8AF5B));
    ASSERT_EQ(s.colors.size(), 3u);
    EXPECT_EQ(s.colors[0], HusqvarnaHUSPalette::colorStop(0));
    EXPECT_EQ(s.colors[1], HusqvarnaHUSPalette::colorStop(28));
    ASSERT_TRUE(s.colors[0].thread);
    EXPECT_EQ(s.colors[0].thread->brand, "Husqvarna Viking");
    // An index without a palette row still yields a colour stop, black and without a thread.
    // Dropping it would shift the colours of the blocks that follow.
    EXPECT_EQ(s.colors[2].rgb, RGB(0, 0, 0));
    EXPECT_EQ(s.colors[2].name, "Unknown 29");
    EXPECT_FALSE(s.colors[2].thread);
}

TEST(HUSCodec, LyingRecordCountsBoundTheStreams)
{
    // A stream of a few dozen bytes that would expand to megabytes: every stream stops one
    // byte past the declared count.
    // One literal 0x80, then a block of 65,535 matches of 258 bytes that take no bits.
    const Bytes expanding{0x00, 0x01, 0x00, 0x00, 0x08, 0x00, 0x03, 0xFF, 0xFC, 0x00, 0x00, 0x7F, 0xC0, 0x00};
    // After the literal, three matches give 775 bytes and the fourth would reach 1,033, so it is
    // cut inside the match at 1,001. The extra byte shows that the stream holds more than was
    // declared.
    const Bytes streams = HUSCompression::decompress(expanding, 1000);
    EXPECT_EQ(streams.size(), 1001u);
    EXPECT_EQ(streams[0], 0x80);

    Bytes file;
    putU32LE(file, 0x00C8FC5D);
    putU32LE(file, 1000);
    putU32LE(file, 0);
    file.insert(file.end(), 8, 0);
    putU32LE(file, 42);
    // The same 14 bytes serve as all three streams, so they start at 42, 56 and 70.
    putU32LE(file, 42 + static_cast<std::uint32_t>(expanding.size()));
    putU32LE(file, 42 + 2 * static_cast<std::uint32_t>(expanding.size()));
    file.insert(file.end(), 10, 0);
    for (int i = 0; i < 3; ++i)
        file.insert(file.end(), expanding.begin(), expanding.end());
    const StitchSequence s = HUSCodec().read(file);
    EXPECT_EQ(s.totalStitchCount(), 1001);
}

TEST(HUSCodec, WritesTheStreamsAndHeaderOfASimpleDesign)
{
    const StitchSequence s = oneBlock({S(0, 0), S(10, 0), S(10, 20)}, {colorOf(RGB(0, 0, 0))});
    const WriteResult written = HUSCodec().write(s);
    const Bytes& d = written.data;
    EXPECT_EQ(u32LEAt(d, 0), 0x00C8FC5Du);
    // Three stitches plus the end command make four records, and `stitchesWritten` below counts
    // the end too.
    EXPECT_EQ(u32LEAt(d, 4), 4u);
    EXPECT_EQ(u32LEAt(d, 8), 1u);
    // The extents are stored as max x, negated min y, min x and negated max y. With x from 0 to 10
    // and y from 0 to 20 that gives 10, 0, 0 and −20.
    EXPECT_EQ(i16LEAt(d, 12), 10);
    EXPECT_EQ(i16LEAt(d, 14), 0);
    EXPECT_EQ(i16LEAt(d, 16), 0);
    EXPECT_EQ(i16LEAt(d, 18), -20);
    EXPECT_EQ(u32LEAt(d, 20), 44u);
    for (std::size_t i = 32; i < 42; ++i)
        EXPECT_EQ(d[i], 0) << i;
    const Streams streams = streamsOf(d);
    EXPECT_EQ(streams.commands, (Bytes{0x80, 0x80, 0x80, 0x90}));
    // Each byte is the step from the previous record, and the end carries a zero step. The move
    // from y 0 to 20 is stored as −20, which is 0xEC.
    EXPECT_EQ(streams.xs, (Bytes{0x00, 0x0A, 0x00, 0x00}));
    EXPECT_EQ(streams.ys, (Bytes{0x00, 0x00, 0xEC, 0x00}));
    // Four bytes pack into (589 + 9 × 4 + 8 + 7) / 8 = 80 bytes, so the streams start at 44, 124
    // and 204 and the file ends at 284.
    EXPECT_EQ(u32LEAt(d, 24), 44 + HUSCompression::compressedSize(4));
    EXPECT_EQ(u32LEAt(d, 28), 44 + 2 * HUSCompression::compressedSize(4));
    EXPECT_EQ(d.size(), 44 + 3 * HUSCompression::compressedSize(4));
    EXPECT_EQ(written.report.stitchesWritten, 4);

    // The stream builder keeps the bounds in the sequence's own direction, so max y is 20 here.
    // The sign is flipped only for the header.
    const HUSStitchStreams direct(s, HUSCommand::trim);
    EXPECT_EQ(direct.minX, 0);
    EXPECT_EQ(direct.minY, 0);
    EXPECT_EQ(direct.maxX, 10);
    EXPECT_EQ(direct.maxY, 20);
}

TEST(HUSCodec, BlocksAreSeparatedByOneColourChange)
{
    StitchSequence s;
    s.colors = {colorOf(RGB(0, 0, 0)), colorOf(RGB(255, 255, 255))};
    // The middle block already ends in a colour change and the first does not. Both boundaries
    // must yield exactly one 0x84, since a second one would open an extra block on reading.
    s.blocks = {makeBlock(0, {S(1, 1)}), makeBlock(1, {S(2, 2), Stitch::colorChange}), makeBlock(0, {S(3, 3)})};
    const HUSStitchStreams streams(s, HUSCommand::trim);
    EXPECT_EQ(streams.commands, (std::vector<std::uint8_t>{0x80, 0x84, 0x80, 0x84, 0x80, 0x90}));

    // Trims, stops and ends of the prepared sequence.
    const StitchSequence t = oneBlock({S(5, 5), Stitch::trim, Stitch::stop, J(-5, 5), Stitch::end});
    // The stop takes no command, so five records give four. The jump from x 5 to −5 is the step
    // −10, stored as 0xF6, and the first y of 5 is stored as −5, or 0xFB.
    const HUSStitchStreams other(t, 0x88);
    EXPECT_EQ(other.commands, (std::vector<std::uint8_t>{0x80, 0x88, 0x81, 0x90}));
    EXPECT_EQ(other.xs, (std::vector<std::uint8_t>{5, 0, 0xF6, 0}));
    EXPECT_EQ(other.ys, (std::vector<std::uint8_t>{0xFB, 0, 0, 0}));
    EXPECT_EQ(other.minX, -5);
    EXPECT_EQ(other.maxY, 5);

    // The builder does not split moves. It expects a prepared sequence and refuses a step that
    // preparation would have divided.
    EXPECT_EQ(codecError([] { HUSStitchStreams(oneBlock({S(128, 0)}), 0x88); }),
              CodecError::corrupt("HUS/VIP delta exceeds preflight limit"));
    // A signed byte could hold −128, but with y flipped the step becomes 128, which does not fit.
    // The limit is therefore 127 in both directions.
    EXPECT_EQ(codecError([] { HUSStitchStreams(oneBlock({S(0, -128)}), 0x88); }),
              CodecError::corrupt("HUS/VIP delta exceeds preflight limit"));
}

TEST(HUSCodec, CoordinatesMustFitTheSixteenBitHeader)
{
    const CodecError hus = CodecError::corrupt("HUS coordinates exceed the signed 16-bit header range");
    const CodecError vip = CodecError::corrupt("VIP coordinates exceed the signed 16-bit header range");
    // The usable range is −32,767 to 32,767 on both axes. The value −32,768 is refused too,
    // because negating it for the y extents would give 32,768, which no longer fits 16 bits.
    for (const Point& p : {Point(32768, 0), Point(-32768, 0), Point(0, 32768), Point(0, -32768)}) {
        EXPECT_EQ(codecError([&] { HUSCodec().write(oneBlock({S(p.x, p.y)})); }), hus);
        EXPECT_EQ(codecError([&] { VIPCodec().write(oneBlock({J(p.x, p.y)})); }), vip);
    }
    const WriteResult written = HUSCodec().write(oneBlock({S(-32767, 32767), S(32767, -32767)}));
    // All four extents sit at their limit: max x and negated min y are 32,767, min x and negated
    // max y are −32,767.
    EXPECT_EQ(i16LEAt(written.data, 12), 32767);
    EXPECT_EQ(i16LEAt(written.data, 14), 32767);
    EXPECT_EQ(i16LEAt(written.data, 16), -32767);
    EXPECT_EQ(i16LEAt(written.data, 18), -32767);
    const StitchSequence back = HUSCodec().read(written.data);
    const StitchSequence prepared =
        HUSCodec::prepareForWrite(oneBlock({S(-32767, 32767), S(32767, -32767)}), WriteOptions()).sequence;
    // The comparison uses the prepared sequence because the two moves are split into many steps.
    // Checking the last point separately proves that the steps add up to the exact target.
    EXPECT_EQ(stitchPoints(back), stitchPoints(prepared));
    EXPECT_EQ(stitchPoints(back).back(), Point(32767, -32767));
    EXPECT_TRUE(written.report.loss(LossKind::longStitchesSplit));
}

TEST(HUSCodec, ColoursMapToTheNearestPaletteRow)
{
    const auto& rows = HusqvarnaHUSPalette::entries();
    StitchSequence exact;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        exact.colors.push_back(colorOf(rows[i].rgb));
        // Each row gets its own block, because the file holds one palette entry per colour
        // segment. The x positions rise by one, so no move needs splitting.
        exact.blocks.push_back(makeBlock(static_cast<std::int64_t>(i), {S(int(i), 0)}));
    }
    const WriteResult written = HUSCodec().write(exact);
    EXPECT_FALSE(written.report.loss(LossKind::precisionRounded));
    const StitchSequence back = HUSCodec().read(written.data);
    ASSERT_EQ(back.colors.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows with the same colour keep the first index.
        std::size_t first = 0;
        // The loop needs no bounds check, since row i itself matches at the latest.
        while (rows[first].rgb != rows[i].rgb)
            ++first;
        EXPECT_EQ(back.colors[i], HusqvarnaHUSPalette::colorStop(rows[first].index)) << i;
    }

    // Flipping the lowest red bit puts the colour at distance 1 from row 3, so it still maps to a
    // palette row but counts as one rounded colour.
    const WriteResult off = HUSCodec().write(oneBlock({S(1, 1)}, {colorOf(RGB(rows[3].rgb.r ^ 1, rows[3].rgb.g, rows[3].rgb.b))}));
    const auto loss = off.report.loss(LossKind::precisionRounded);
    ASSERT_TRUE(loss);
    EXPECT_EQ(loss->count, 1);
    EXPECT_EQ(loss->detail, "Thread colors mapped to the fixed HUS palette");

    // A colour exactly between two rows takes the lower index.
    for (std::size_t a = 0; a < rows.size(); ++a) {
        for (std::size_t b = a + 1; b < rows.size(); ++b) {
            const RGB& p = rows[a].rgb;
            const RGB& q = rows[b].rgb;
            // Only pairs whose channel sums are all even have a midpoint in whole numbers. An odd
            // sum would round towards one row and there would be no tie, and equal rows leave
            // nothing to choose between.
            if ((p.r + q.r) % 2 || (p.g + q.g) % 2 || (p.b + q.b) % 2 || p == q)
                continue;
            const RGB middle(std::uint8_t((p.r + q.r) / 2), std::uint8_t((p.g + q.g) / 2), std::uint8_t((p.b + q.b) / 2));
            bool nearer = false; // another row strictly nearer makes the case moot
            auto distance = [](const RGB& u, const RGB& v) {
                return (u.r - v.r) * (u.r - v.r) + (u.g - v.g) * (u.g - v.g) + (u.b - v.b) * (u.b - v.b);
            };
            for (const auto& row : rows)
                nearer = nearer || distance(row.rgb, middle) < distance(p, middle);
            if (nearer)
                continue;
            const WriteResult tie = HUSCodec().write(oneBlock({S(1, 1)}, {colorOf(middle)}));
            // The single palette entry lies at bytes 42 and 43, low byte first. The shift binds
            // tighter than the bitwise or, so no parentheses are needed.
            EXPECT_EQ(tie.data[42] | tie.data[43] << 8, rows[a].index) << a << " " << b;
        }
    }
}

TEST(HUSCodec, AnEmptySequenceWritesTheEndCommandAlone)
{
    for (const auto& colors : {std::vector<ColorStop>{}, std::vector<ColorStop>{colorOf(HusqvarnaHUSPalette::entries()[5].rgb)}}) {
        StitchSequence s;
        s.colors = colors;
        const WriteResult written = HUSCodec().write(s);
        const Bytes& d = written.data;
        EXPECT_EQ(u32LEAt(d, 4), 1u);
        // One colour is declared even without stitches or colours, so the palette takes two bytes
        // and the streams start at 44.
        EXPECT_EQ(u32LEAt(d, 8), 1u);
        for (std::size_t at = 12; at < 20; at += 2)
            EXPECT_EQ(i16LEAt(d, at), 0);
        // Colour index 0 outside an empty palette is written as black.
        const RGB rgb = colors.empty() ? RGB(0, 0, 0) : colors[0].rgb;
        // The expected row comes from the local search, which is independent of the writer's own
        // mapping.
        EXPECT_EQ(HUSCodec().read(d).colors, std::vector<ColorStop>{HusqvarnaHUSPalette::colorStop(nearestIndex(rgb))});
        EXPECT_EQ(streamsOf(d).commands, Bytes{0x90});
        EXPECT_EQ(written.report.stitchesWritten, 1);
    }
}

TEST(HUSCodec, WritersRefuseCountsTheirFieldsCannotHold)
{
    // 7,800 moves across the 16-bit range (259 records for the first, 517 for each other):
    // the estimate first passes 2,000,000 after the 3,869th move, at 1 + 259 + 3,868 × 517
    // = 2,000,016 commands, refused before the preflight whatever the options.
    StitchSequence far;
    StitchBlock b(0);
    for (int i = 0; i < 7800; ++i)
        b.append(S(i % 2 ? 32767 : -32767, 0));
    far.blocks.push_back(b);
    WriteOptions truncating;
    truncating.truncateToStitchLimit = true;
    // Truncation must not rescue this design, so both option sets have to give the same limit, the
    // same count and, for VIP, the same error.
    for (const WriteOptions& options : {WriteOptions(), truncating}) {
        const CodecError error = codecError([&] { HUSCodec().write(far, options); });
        EXPECT_EQ(error.kind(), CodecError::Case::limitExceeded);
        EXPECT_EQ(error.limit(), CodecError::Limit::maxStitches);
        EXPECT_EQ(error.limitValue(), 2000000);
        EXPECT_EQ(error.actual(), 2000016);
        EXPECT_EQ(codecError([&] { VIPCodec().write(far, options); }), error);
    }

    // 10,000 colour segments do not fit the colour table.
    StitchSequence many;
    // Only three colour indices occur, yet 10,000 entries are needed, because the table has one
    // entry for each segment and does not merge repeated colours.
    for (int i = 0; i < 10000; ++i)
        many.blocks.push_back(makeBlock(i % 3, {S(i % 50, 0)}));
    EXPECT_EQ(codecError([&] { HUSCodec().write(many); }),
              CodecError::limitExceeded(CodecError::Limit::maxColors, 9999, 10000));
    // Removing one block lands exactly on the limit, which shows that the bound is inclusive.
    many.blocks.resize(9999);
    const WriteResult fits = HUSCodec().write(many);
    EXPECT_EQ(u32LEAt(fits.data, 8), 9999u);
    EXPECT_EQ(HUSCodec().read(fits.data).blocks.size(), 9999u);
}

TEST(HUSCodec, PrepareForWriteSplitsLongMovesAsTheCountExpects)
{
    // 500 units need four steps, as 3 × 127 = 381 falls short and 4 × 127 = 508 covers it. The
    // jump of 254 is exactly two steps. The stop is dropped and reported as a loss.
    const StitchSequence s = oneBlock({S(0, 0), S(500, 0), Stitch::stop, J(500, -254), Stitch::trim});
    const auto prepared = HUSCodec::prepareForWrite(s, WriteOptions());
    EXPECT_TRUE(prepared.report.loss(LossKind::longStitchesSplit));
    EXPECT_TRUE(prepared.report.loss(LossKind::stopsDropped));
    EXPECT_EQ(countOf(prepared.sequence, Kind::stop), 0);
    EXPECT_EQ(countOf(prepared.sequence, Kind::trim), 1);
    const HUSStitchStreams streams(prepared.sequence, HUSCommand::trim);
    // 1 + 4 + 2 + trim + end
    EXPECT_EQ(streams.commands.size(), 9u);
    EXPECT_EQ(prepared.report.format, HUSCodec::staticFormat());
}

TEST(HUSCodec, EverySyntheticSequenceRoundTrips)
{
    for (const auto& c : syntheticSequences()) {
        const WriteResult written = HUSCodec().write(c.sequence);
        const StitchSequence back = HUSCodec().read(written.data);
        const StitchSequence prepared = HUSCodec::prepareForWrite(c.sequence, WriteOptions()).sequence;
        EXPECT_EQ(stitchPointsByBlock(back), stitchPointsByBlock(prepared)) << c.name;
        EXPECT_EQ(finalNeedle(back), finalNeedle(prepared)) << c.name;
        EXPECT_EQ(countOf(back, Kind::trim), countOf(prepared, Kind::trim)) << c.name;
        EXPECT_EQ(countOf(back, Kind::jump), countOf(prepared, Kind::jump)) << c.name;
        EXPECT_EQ(countOf(back, Kind::end), 1) << c.name;
        // The report and the header's record count must agree, and both include the end command.
        EXPECT_EQ(written.report.stitchesWritten, static_cast<std::int64_t>(u32LEAt(written.data, 4))) << c.name;
        // One palette entry per written colour segment.
        EXPECT_EQ(back.colors.size(), u32LEAt(written.data, 8)) << c.name;
        // There can be fewer blocks than colours, because the reader folds a trailing block that
        // holds only the end into the block before it.
        EXPECT_GE(back.colors.size(), back.blocks.size()) << c.name;
    }
}

TEST(HUSCodec, WritersCodeTheStreamsOfThePreparedSequence)
{
    // The writers code each record as they read it, splitting long moves themselves; the file
    // must hold exactly the compressed streams of the sequence the preflight prepares.
    auto straightRun = [](int stitches, int ends) {
        // Steps stay short: x goes up by one or falls back from 99 to 0, and y changes by at most
        // 6. Each stitch thus takes exactly one command, and the block sizes below can be counted
        // by hand.
        StitchBlock b(0);
        for (int i = 0; i < stitches; ++i)
            b.append(S(i % 100, i % 7));
        for (int i = 0; i < ends; ++i)
            b.append(Stitch::end);
        StitchSequence s;
        s.blocks.push_back(std::move(b));
        return s;
    };
    StitchSequence longMoves = largeSequence(3000, 4, 400);
    longMoves.blocks[1].append(Stitch::stop);
    longMoves.blocks[2].append(Stitch::trim);
    WriteOptions truncating;
    truncating.truncateToStitchLimit = true;
    // A compression block holds up to 65,534 bytes. With the end command, 65,533 stitches fill one
    // block exactly and 65,534 spill a single byte into a second. The last case has 1,000,000
    // stitches and 1,000,001 ends, one record over the limit.
    const struct {
        std::string name;
        StitchSequence sequence;
        WriteOptions options;
    } cases[] = {
        {"long moves, a stop and a trim", longMoves, WriteOptions()},
        {"one compression block exactly", straightRun(65533, 0), WriteOptions()},
        {"one command into a second block", straightRun(65534, 0), WriteOptions()},
        // Ends take no command but count toward the record limit: the preflight cuts them.
        {"records cut at the limit", straightRun(1'000'000, 1'000'001), truncating},
    };
    for (const auto& c : cases) {
        const StitchSequence prepared = HUSCodec::prepareForWrite(c.sequence, c.options).sequence;
        const HUSStitchStreams streams(prepared, HUSCommand::trim);
        Bytes expected = HUSCompression::compress(streams.commands);
        for (const auto* stream : {&streams.xs, &streams.ys}) {
            const Bytes packed = HUSCompression::compress(*stream);
            expected.insert(expected.end(), packed.begin(), packed.end());
        }
        // HUS and VIP differ in their headers but must end in the same stream bytes. The
        // comparison therefore works from the end of the file, and offset 20 must point to where
        // that tail starts.
        for (const Bytes& file : {HUSCodec().write(c.sequence, c.options).data, VIPCodec().write(c.sequence, c.options).data}) {
            ASSERT_GE(file.size(), expected.size()) << c.name;
            EXPECT_EQ(u32LEAt(file, 4), streams.commands.size()) << c.name;
            EXPECT_EQ(u32LEAt(file, 20), file.size() - expected.size()) << c.name;
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.end() - static_cast<std::ptrdiff_t>(expected.size())))
                << c.name;
            EXPECT_EQ(i16LEAt(file, 12), streams.maxX) << c.name;
            EXPECT_EQ(i16LEAt(file, 14), -streams.minY) << c.name;
            EXPECT_EQ(i16LEAt(file, 16), streams.minX) << c.name;
            EXPECT_EQ(i16LEAt(file, 18), -streams.maxY) << c.name;
        }
    }
    // The same oversized input without truncation is refused, with the full record count in the
    // error.
    EXPECT_EQ(codecError([&] { HUSCodec().write(straightRun(1'000'000, 1'000'001)); }),
              CodecError::limitExceeded(CodecError::Limit::maxStitches, 2'000'000, 2'000'001));
}

TEST(HUSCodec, TheFirstFaultInRecordOrderIsReported)
{
    // A walk that leaves the 16-bit range at its 329th record, in steps of one record.
    auto walkOut = [](StitchBlock& b) {
        for (int x = 100; x <= 32800; x += 100)
            b.append(S(x, 0));
    };
    auto small = [](StitchBlock& b, int n) {
        // The stitches alternate between x 0 and 1, so each takes one record and stays far inside
        // the coordinate range.
        for (int i = 0; i < n; ++i)
            b.append(S(i % 2, 0));
    };
    const CodecError outOfRange = CodecError::corrupt("HUS coordinates exceed the signed 16-bit header range");
    const CodecError overLimit = CodecError::limitExceeded(CodecError::Limit::maxStitches, 2'000'000, 2'000'001);
    // The last two cases contain both faults, and only their order differs. After 2,000,000 small
    // stitches the first record of the walk is number 2,000,001, so the limit is hit before the
    // walk leaves the range. With the walk first, the range error must win although the count
    // would be exceeded later.
    const struct {
        std::string name;
        std::function<void(StitchBlock&)> fill;
        CodecError expected;
    } cases[] = {
        {"out of range inside a run", [&](StitchBlock& b) { small(b, 500); walkOut(b); small(b, 500); }, outOfRange},
        {"out of range before the limit", [&](StitchBlock& b) { walkOut(b); small(b, 2'000'000); }, outOfRange},
        {"limit before out of range", [&](StitchBlock& b) { small(b, 2'000'000); walkOut(b); }, overLimit},
    };
    for (const auto& c : cases) {
        StitchSequence s;
        s.blocks.emplace_back(0);
        c.fill(s.blocks.back());
        EXPECT_EQ(codecError([&] { HUSCodec().write(s); }), c.expected) << c.name;
    }
}
