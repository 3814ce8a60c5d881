/*
 * Checks the INF thread list and the BMP icon that are made from a stitch sequence. INF entries
 * have to line up with the segments the EXP writer produces, so one test compares the two. The
 * failure tests build a valid INF file of 42 bytes and damage single fields in it, which ties them
 * to fixed offsets: 16 header bytes, then two records of 13 bytes. The icon tests read the picture
 * back through BerninaIcon::pixels, which gives no result when the layout differs from the
 * expected one.
 */
#include <gtest/gtest.h>

#include "Engine/Formats/CodecError.h"
#include "Engine/Formats/Codecs/BerninaINF.h"
#include "Engine/Formats/Codecs/BerninaIcon.h"
#include "Engine/Formats/Codecs/EXPCodec.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Entry = BerninaINF::Entry;

namespace {

// Without a stop the palette stays empty. A colorIndex outside the palette of at most one colour
// is allowed and is how the fallback to black is tested.
StitchSequence oneBlockWith(std::optional<ColorStop> stop, std::int64_t colorIndex = 0)
{
    StitchSequence s;
    if (stop)
        s.colors.push_back(*stop);
    s.blocks.push_back(makeBlock(colorIndex, {S(1, 1)}));
    return s;
}

// Returns the error of a decode that has to fail. If decode succeeds, the test is marked as failed
// and the returned value is filler.
CodecError decodeError(const Bytes& data)
{
    try {
        BerninaINF::decode(data);
    } catch (const CodecError& e) {
        return e;
    }
    ADD_FAILURE() << "decode did not fail";
    return CodecError::unrecognized();
}

} // namespace

// The text of an entry is the colour's name, else the thread code, else the colour as hex; a
// missing or empty brand becomes "Custom". An empty code is kept as an empty text instead of
// falling back to hex. An index outside the palette, negative ones included, gives black.
TEST(BerninaINF, EntriesNameTheThreadOfEachSegment)
{
    ColorStop navy = namedColor(0, 0, 128, "Navy");
    navy.thread = ThreadRef{"Acme", "1234"};
    ColorStop unnamed = navy;
    unnamed.name.reset();
    ColorStop noBrand = navy;
    noBrand.thread->brand = "";
    ColorStop bare = namedColor(0x1A, 0x2B, 0x3C);
    ColorStop emptyName = unnamed;
    emptyName.name = "";
    emptyName.thread->code = "";

    struct Case {
        const char* what;
        StitchSequence sequence;
        Entry entry;
    };
    const Case cases[] = {
        {"named", oneBlockWith(navy), {RGB(0, 0, 128), 1, "Acme", "Navy"}},
        {"code", oneBlockWith(unnamed), {RGB(0, 0, 128), 1, "Acme", "1234"}},
        {"no brand", oneBlockWith(noBrand), {RGB(0, 0, 128), 1, "Custom", "Navy"}},
        {"bare", oneBlockWith(bare), {RGB(0x1A, 0x2B, 0x3C), 1, "Custom", "#1A2B3C"}},
        {"empty code", oneBlockWith(emptyName), {RGB(0, 0, 128), 1, "Acme", ""}},
        {"outside palette", oneBlockWith(navy, 3), {RGB(0, 0, 0), 1, "Custom", "#000000"}},
        {"negative index", oneBlockWith(navy, -1), {RGB(0, 0, 0), 1, "Custom", "#000000"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BerninaINF::entries(c.sequence), std::vector<Entry>{c.entry}) << c.what;

    // A design without blocks still gets one entry, in black.
    auto empty = BerninaINF::entries(StitchSequence{});
    EXPECT_EQ(empty, (std::vector<Entry>{{RGB(0, 0, 0), 1, "Custom", "#000000"}}));
}

// Writes each design as EXP and reads it back: there must be one entry per block that returns,
// with needles numbered from 1.
TEST(BerninaINF, EntriesFollowTheEXPSegmentsThatTheWriterProduces)
{
    for (const auto& c : syntheticSequences()) {
        auto entries = BerninaINF::entries(c.sequence);
        auto back = EXPCodec().read(EXPCodec().write(c.sequence).data);
        EXPECT_EQ(entries.size(), back.blocks.size()) << c.name;
        for (std::size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i].needle, i + 1);
    }
}

TEST(BerninaINF, EncodesTheWorkedExample)
{
    // The record takes 13 bytes (0x0D): length 2, record number 2, colour 3, needle 2, and "A" and
    // "B" with a zero byte after each. The length field at byte 8 counts what follows the first 8
    // bytes, 8 + 13 = 21 (0x15), so the file has 29 bytes.
    Bytes data = BerninaINF::encode({{RGB(1, 2, 3), 4, "A", "B"}});
    EXPECT_EQ(data, (Bytes{0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 0x15, 0, 0, 0, 1, 0x00, 0x0D, 0x00, 0x01, 1, 2, 3, 0x00, 0x04,
                           0x41, 0x00, 0x42, 0x00}));
    EXPECT_EQ(data.size(), 29u);
    EXPECT_EQ(BerninaINF::encode({}), (Bytes{0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 0}));
}

// A text takes at most 63 bytes of UTF-8, and the cut falls before a character that would not fit
// whole. A zero byte inside a text is dropped, since it would end the string early.
TEST(BerninaINF, LongTextsAreCutAtWholeCharacters)
{
    struct Case {
        std::string name;
        std::string written;
    };
    const Case cases[] = {
        {std::string(70, 'x'), std::string(63, 'x')},
        {std::string(62, 'x') + "é", std::string(62, 'x')}, // é would fill bytes 63 and 64
        {std::string(61, 'x') + "é", std::string(61, 'x') + "é"},
        {std::string("a\0b", 3), "ab"},
        {std::string(61, 'x') + "e\u0301", std::string(61, 'x')}, // the accented e is one character
        {std::string(60, 'x') + "e\u0301e", std::string(60, 'x') + "e\u0301"},
    };
    for (const auto& c : cases) {
        Bytes data = BerninaINF::encode({{RGB(), 1, "", c.name}});
        auto decoded = BerninaINF::decode(data);
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_EQ(decoded[0].name, c.written);
        // The largest record is 9 fixed bytes plus two texts of 63 bytes with their terminators: 9
        // + 64 + 64 = 137.
        EXPECT_LE(data.size() - 16, 137u);
    }
}

TEST(BerninaINF, DecodeRoundTripsAndIgnoresRecordNumbers)
{
    std::vector<Entry> entries = {{RGB(1, 2, 3), 1, "Madeira", "1147"}, {RGB(250, 0, 9), 65535, "", "Ünïcode"}};
    Bytes data = BerninaINF::encode(entries);
    EXPECT_EQ(BerninaINF::decode(data), entries);
    // The first record starts at byte 16 with its two-byte length, so byte 18 is the high byte of
    // its number.
    data[18] = 0x77; // record number
    EXPECT_EQ(BerninaINF::decode(data), entries);
}

TEST(BerninaINF, DecodeFailures)
{
    Bytes good = BerninaINF::encode({{RGB(1, 2, 3), 1, "A", "B"}, {RGB(4, 5, 6), 2, "C", "D"}});

    Bytes appended = good;
    appended.push_back(0);
    EXPECT_EQ(decodeError(appended), CodecError::corrupt("INF length field does not match the file"));
    EXPECT_EQ(decodeError(Bytes{0, 0, 0}), CodecError::truncated(4, 3));
    Bytes wrongMark = good;
    wrongMark[3] = 2;
    EXPECT_EQ(decodeError(wrongMark), CodecError::unrecognized());
    Bytes wrongHeader = good;
    wrongHeader[7] = 9;
    EXPECT_EQ(decodeError(wrongHeader), CodecError::unrecognized());
    // The length field agrees with the 12 bytes present (12 - 8 = 4), so this reaches the check
    // for a whole 16-byte header.
    EXPECT_EQ(decodeError(Bytes{0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 4}), CodecError::truncated(16, 12));

    Bytes shortRecord = good;
    // A record needs at least 11 bytes, 9 fixed ones and two zero bytes, so 10 is refused.
    shortRecord[17] = 10;
    EXPECT_EQ(decodeError(shortRecord), CodecError::corrupt("INF record length 10 is invalid"));
    Bytes longRecord = good;
    // The high byte turns the length 0x000D into 0x100D, which is 4109.
    longRecord[16] = 0x10;
    EXPECT_EQ(decodeError(longRecord), CodecError::corrupt("INF record length 4109 is invalid"));
    Bytes fewer = good;
    fewer[15] = 1;
    EXPECT_EQ(decodeError(fewer), CodecError::corrupt("INF has trailing bytes after 1 records"));
    Bytes more = good;
    // After two records the file is used up, and the third would need 2 more bytes for its length:
    // 44 needed, 42 present.
    more[15] = 3;
    EXPECT_EQ(decodeError(more), CodecError::truncated(good.size() + 2, good.size()));
    Bytes lying = good;
    // A count of 4294967295 must end in a CodecError; another exception, such as a failed
    // allocation, would fail the test.
    lying[12] = lying[13] = lying[14] = lying[15] = 0xFF;
    EXPECT_THROW(BerninaINF::decode(lying), CodecError);

    Bytes unterminated = good;
    unterminated[16 + 12] = 'x'; // the first record's final 0x00
    EXPECT_EQ(decodeError(unterminated), CodecError::corrupt("INF record strings are not terminated"));
}

TEST(BerninaINF, RecordTextPieces)
{
    // Texts 41 00 00: brand A and an empty name; 41 00 alone also ends with 0x00.
    Bytes threePieces = {0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 8 + 12, 0, 0, 0, 1, 0, 12, 0, 1, 9, 8, 7, 0, 2, 0x41, 0, 0};
    EXPECT_EQ(BerninaINF::decode(threePieces), (std::vector<Entry>{{RGB(9, 8, 7), 2, "A", ""}}));
    // The record has the minimum length of 11. The single zero byte ends the brand, and the name
    // is read as empty although it has no terminator of its own.
    Bytes twoPieces = {0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 8 + 11, 0, 0, 0, 1, 0, 11, 0, 1, 9, 8, 7, 0, 2, 0x41, 0};
    EXPECT_EQ(BerninaINF::decode(twoPieces), (std::vector<Entry>{{RGB(9, 8, 7), 2, "A", ""}}));
    // 0xFF cannot occur in UTF-8. It is replaced by U+FFFD and the record is still accepted.
    Bytes invalidUTF8 = {0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 8 + 12, 0, 0, 0, 1, 0, 12, 0, 1, 9, 8, 7, 0, 2, 0xFF, 0, 0};
    EXPECT_EQ(BerninaINF::decode(invalidUTF8)[0].brand, "\uFFFD");
}

TEST(BerninaIcon, EmptySequenceIsAWhiteIcon)
{
    Bytes data = BerninaIcon::bmp(StitchSequence{});
    // 14 + 40 header bytes and 100 × 100 pixels of 4 bytes make 40054, which the header stores as
    // 0x9C76 with the low byte first.
    ASSERT_EQ(data.size(), 40054u);
    const Bytes header = {'B', 'M', 0x76, 0x9C, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0,
                          1,   0,   32,   0,    0, 0, 0, 0, 0, 0, 0,  0, 0xC4, 0x0E, 0, 0, 0xC4, 0x0E, 0, 0};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), data.begin()));
    for (std::size_t i = 54; i < data.size(); i += 4) {
        ASSERT_EQ(data[i], 0xFF);
        ASSERT_EQ(data[i + 3], 0x00);
    }
}

TEST(BerninaIcon, DrawsScaledCentredSegments)
{
    StitchSequence line;
    line.colors = {namedColor(200, 10, 20)};
    line.blocks.push_back(makeBlock(0, {J(0, 0), S(100, 0)}));
    auto pixels = BerninaIcon::pixels(BerninaIcon::bmp(line));
    ASSERT_TRUE(pixels);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // The horizontal line of 100 units is scaled to the 92 pixels from x = 4 to 95, and
            // having no height it is centred on row 50.
            bool drawn = y == 50 && x >= 4 && x <= 95;
            ASSERT_EQ((*pixels)[static_cast<std::size_t>(x + 100 * y)], drawn ? RGB(200, 10, 20) : RGB(255, 255, 255))
                << x << "," << y;
        }

    // One stitch gives the pen a position but no segment, so nothing is drawn.
    StitchSequence single;
    single.blocks.push_back(makeBlock(0, {S(7, 7)}));
    auto blank = BerninaIcon::pixels(BerninaIcon::bmp(single));
    EXPECT_EQ(std::count(blank->begin(), blank->end(), RGB(255, 255, 255)), 10000);

    // Two stitches at the same point form a segment of length zero, which still marks one pixel,
    // at the centre.
    StitchSequence dot;
    dot.blocks.push_back(makeBlock(5, {S(7, 7), S(7, 7)}));
    auto one = BerninaIcon::pixels(BerninaIcon::bmp(dot));
    EXPECT_EQ(std::count(one->begin(), one->end(), RGB(255, 255, 255)), 9999);
    EXPECT_EQ((*one)[50 + 100 * 50], RGB(0, 0, 0)); // colour index outside the palette draws black

    // Far-apart points do not overflow the scale.
    StitchSequence huge;
    huge.blocks.push_back(makeBlock(0, {S(INT32_MIN, INT32_MIN), S(INT32_MAX, INT32_MAX)}));
    EXPECT_TRUE(BerninaIcon::pixels(BerninaIcon::bmp(huge)));
}

TEST(BerninaIcon, PixelsRequireTheExactLayout)
{
    // Depends on the order of the shared cases: case 5 must have a later block in RGB(0, 0, 255),
    // or the count below finds nothing.
    auto sequence = syntheticSequences()[5].sequence;
    Bytes data = BerninaIcon::bmp(sequence);
    auto pixels = BerninaIcon::pixels(data);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->size(), 10000u);
    // The pen carries over from block to block: the later colours draw too.
    EXPECT_GT(std::count(pixels->begin(), pixels->end(), RGB(0, 0, 255)), 0);

    Bytes shorter(data.begin(), data.end() - 1);
    EXPECT_FALSE(BerninaIcon::pixels(shorter));
    Bytes bits24 = data;
    // Byte 28 holds the bits per pixel and byte 18 the low byte of the width, so these copies
    // differ from the valid icon in one header field.
    bits24[28] = 24;
    EXPECT_FALSE(BerninaIcon::pixels(bits24));
    Bytes narrow = data;
    narrow[18] = 99;
    EXPECT_FALSE(BerninaIcon::pixels(narrow));
    Bytes signature = data;
    signature[0] = 'X';
    EXPECT_FALSE(BerninaIcon::pixels(signature));
}
