/*
 * Tests the Tajima DST codec from single three-byte records up to whole files. A file is a
 * 512-byte text header followed by movement records, and the helpers build such files by hand so
 * that reading is tested apart from writing. Records hold relative moves with y pointing up,
 * whereas sequences hold absolute points with y pointing down, so signs flip between the two.
 * Trims, stops and block changes have no records of their own: they are written as jump runs or
 * colour changes, and the read-back expectations follow from that. The last tests run shared
 * synthetic sequences through both directions and read headers whose counts are false.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/Formats/Codecs/DSTCodec.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = CompatibilityReport::LossKind;
using RC = DSTCodec::RecordClass;

namespace {

// The 0x1A mark follows the text directly and spaces fill the rest. The default text is eight
// characters long, so its mark is at index 8, which other tests rely on. Text of 512 characters or
// more would lose the mark to the resize.
Bytes headerOnly(const std::string& lines = "LA:Test\r")
{
    Bytes data(lines.begin(), lines.end());
    data.push_back(0x1A);
    data.resize(512, ' ');
    return data;
}

// Takes a relative move in tenths of a millimetre, up being positive. It returns void because
// ASSERT_TRUE needs that, so a move that cannot be encoded adds nothing and ends only this helper,
// not the calling test.
void addRecord(Bytes& data, std::int32_t dx, std::int32_t dyUp, RC kind)
{
    auto bytes = DSTCodec::encodeRecord(dx, dyUp, kind);
    ASSERT_TRUE(bytes.has_value());
    data.insert(data.end(), bytes->begin(), bytes->end());
}

void addEnd(Bytes& data)
{
    data.insert(data.end(), {0x00, 0x00, 0xF3});
}

// The data must hold at least 512 bytes, since the range is not checked.
std::string headerText(const Bytes& data)
{
    return std::string(data.begin(), data.begin() + 512);
}

CodecError readError(const Bytes& data)
{
    try {
        DSTCodec().read(data);
    } catch (const CodecError& e) {
        return e;
    }
    // ADD_FAILURE records the failure without leaving the function, so a value must still be
    // returned.
    ADD_FAILURE() << "read did not fail";
    return CodecError::unrecognized();
}

CodecError writeError(const StitchSequence& s, const WriteOptions& o = {}, std::string_view name = "Untitled")
{
    try {
        DSTCodec().write(s, o, name);
    } catch (const CodecError& e) {
        return e;
    }
    ADD_FAILURE() << "write did not fail";
    return CodecError::unrecognized();
}

std::vector<Stitch::Kind> kindsOf(const StitchBlock& block)
{
    std::vector<Stitch::Kind> kinds;
    for (const auto& r : block.stitches())
        kinds.push_back(r.kind);
    return kinds;
}

} // namespace

TEST(DSTCodec, FormatAndCapabilities)
{
    const auto& f = DSTCodec::staticFormat();
    EXPECT_EQ(f, MachineFormat("dst", "Tajima DST", "Tajima", {"dst"}, MachineFormat::Kind::stitch));
    const auto& c = DSTCodec::staticCapabilities();
    // Trim counts as supported although it has no record of its own, because a run of three jumps
    // stands for it and reads back as a trim.
    EXPECT_TRUE(c.read && c.write && c.supportsTrim && c.supportsStop);
    EXPECT_FALSE(c.storesColorTable);
    // The longest move per axis is 121 tenths of a millimetre, the same bound the next test uses.
    EXPECT_EQ(c.maxStitchDeltaMM, 12.1);
    EXPECT_EQ(c.maxStitches, std::nullopt);
    EXPECT_EQ(&DSTCodec().format(), &f);
}

TEST(DSTCodec, EveryMovementRoundTripsThroughTheRecordCode)
{
    // Each axis is a sum of 1, 3, 9, 27 and 81, each added, subtracted or left out. That gives
    // every whole number from -121 to 121, and 122 cannot be formed.
    for (int dx = -121; dx <= 121; ++dx)
        for (int dy = -121; dy <= 121; ++dy) {
            auto bytes = DSTCodec::encodeRecord(dx, dy, RC::jump);
            ASSERT_TRUE(bytes);
            auto record = DSTCodec::decodeRecord((*bytes)[0], (*bytes)[1], (*bytes)[2]);
            ASSERT_EQ(record, (DSTCodec::Record{dx, dy, RC::jump})) << dx << "," << dy;
        }
    EXPECT_FALSE(DSTCodec::encodeRecord(122, 0, RC::stitch));
    EXPECT_FALSE(DSTCodec::encodeRecord(0, -122, RC::stitch));
}

TEST(DSTCodec, RecordBitsFollowTheTable)
{
    // Encoded records have the two low bits of the last byte set. For 121 the bytes are 1 and 9 in
    // the first, 3 and 27 in the second, and 81 (0x04) with the jump flag (0x80) and the low bits
    // in the third, giving 0x87.
    EXPECT_EQ(*DSTCodec::encodeRecord(1, 0, RC::stitch), (std::array<std::uint8_t, 3>{0x01, 0x00, 0x03}));
    EXPECT_EQ(*DSTCodec::encodeRecord(0, 1, RC::stitch), (std::array<std::uint8_t, 3>{0x80, 0x00, 0x03}));
    EXPECT_EQ(*DSTCodec::encodeRecord(121, 0, RC::jump), (std::array<std::uint8_t, 3>{0x05, 0x05, 0x87}));
    EXPECT_EQ(*DSTCodec::encodeRecord(-81, 0, RC::stitch), (std::array<std::uint8_t, 3>{0x00, 0x00, 0x0B}));
    EXPECT_EQ(DSTCodec::decodeRecord(0, 0, 0xF3).kind, RC::end);
    EXPECT_EQ(DSTCodec::decodeRecord(0, 0, 0xC3).kind, RC::colorChange);
    EXPECT_EQ(DSTCodec::decodeRecord(0, 0, 0x83).kind, RC::jump);
    EXPECT_EQ(DSTCodec::decodeRecord(0, 0, 0x03).kind, RC::stitch);
    // The decoder accepts a last byte without the two low bits that the encoder sets, and reads it
    // as a stitch.
    EXPECT_EQ(DSTCodec::decodeRecord(0, 0, 0x00).kind, RC::stitch);
}

TEST(DSTCodec, Sniff)
{
    EXPECT_TRUE(DSTCodec().sniff(headerOnly()));
    Bytes noMark = headerOnly();
    // Index 8 is where the helper put the 0x1A mark for the default text.
    noMark[8] = ' ';
    EXPECT_FALSE(DSTCodec().sniff(noMark));
    Bytes noLabel = headerOnly("XX:Test\r");
    EXPECT_FALSE(DSTCodec().sniff(noLabel));
    Bytes shortFile = headerOnly();
    shortFile.resize(511);
    EXPECT_FALSE(DSTCodec().sniff(shortFile));
}

TEST(DSTCodec, HeaderOnlyReadsAsOneEndRecordAtOrigin)
{
    auto s = DSTCodec().read(headerOnly());
    ASSERT_EQ(s.blocks.size(), 1u);
    EXPECT_EQ(s.blocks[0], makeBlock(0, {Stitch::end}));
    EXPECT_TRUE(s.colors.empty());
    // With no record bytes the result is the same for either second argument: one block holding an
    // end record.
    EXPECT_EQ(DSTCodec::decodeRecords({}, 0, {}), s);
    EXPECT_EQ(DSTCodec::decodeRecords({}, 99, {}), s);
}

TEST(DSTCodec, ReadFailures)
{
    EXPECT_EQ(readError(Bytes(100, ' ')), CodecError::truncated(512, 100));
    Bytes ragged = headerOnly();
    addRecord(ragged, 1, 1, RC::stitch);
    // After the complete record two bytes are left, so the error says that 3 were needed and 2
    // were there.
    ragged.push_back(0);
    ragged.push_back(0);
    EXPECT_EQ(readError(ragged), CodecError::truncated(3, 2));
}

TEST(DSTCodec, BytesAfterTheEndRecordAreIgnored)
{
    Bytes data = headerOnly();
    addRecord(data, 5, 5, RC::stitch);
    addEnd(data);
    // One stray byte would count as a truncated record if reading went on past the end record.
    data.push_back(0x42);
    auto s = DSTCodec().read(data);
    EXPECT_EQ(stitchPoints(s), (std::vector<Point>{{5, -5}}));
}

TEST(DSTCodec, JumpRunsOfThreeOrMoreReadAsTrim)
{
    // A run of two stays as plain jumps; the third jump is what turns a run into a trim.
    Bytes two = headerOnly();
    addRecord(two, 10, 0, RC::jump);
    addRecord(two, 10, 0, RC::jump);
    addRecord(two, 1, 0, RC::stitch);
    addEnd(two);
    EXPECT_EQ(kindsOf(DSTCodec().read(two).blocks[0]),
              (std::vector<Stitch::Kind>{Stitch::Kind::jump, Stitch::Kind::jump, Stitch::Kind::stitch, Stitch::Kind::end}));

    Bytes three = headerOnly();
    addRecord(three, 10, 0, RC::jump);
    addRecord(three, 10, 0, RC::jump);
    addRecord(three, 10, 10, RC::jump);
    addRecord(three, 1, 0, RC::stitch);
    addEnd(three);
    auto block = DSTCodec().read(three).blocks[0];
    // The run folds into a trim where it began, at the origin, and one jump to where it stopped: x
    // is 10 + 10 + 10 = 30, and 10 up becomes y -10. The end record takes the position of the last
    // stitch.
    EXPECT_EQ(block.stitches(), (std::vector<Stitch>{Stitch::trim, J(30, -10), S(31, -10), Stitch(Stitch::Kind::end, {31, -10})}));
}

TEST(DSTCodec, LeadingAndTrailingColourChanges)
{
    Bytes leading = headerOnly();
    leading.insert(leading.end(), {0x00, 0x00, 0xC3});
    addRecord(leading, 3, 3, RC::stitch);
    addEnd(leading);
    auto s = DSTCodec().read(leading);
    ASSERT_EQ(s.blocks.size(), 2u);
    // The change closes the first block although nothing was sewn in it, which keeps the following
    // stitches on colour 1.
    EXPECT_EQ(kindsOf(s.blocks[0]), std::vector<Stitch::Kind>{Stitch::Kind::colorChange});
    EXPECT_EQ(s.blocks[1].colorIndex, 1);
    EXPECT_EQ(s.blocks[1].stitchCount(), 1);

    Bytes trailing = headerOnly();
    addRecord(trailing, 3, 3, RC::stitch);
    trailing.insert(trailing.end(), {0x00, 0x00, 0xC3});
    addEnd(trailing);
    auto t = DSTCodec().read(trailing);
    // A change followed only by the end record opens no further block, so both stay in the block
    // before it.
    ASSERT_EQ(t.blocks.size(), 1u);
    EXPECT_EQ(t.blocks[0].stitches(), (std::vector<Stitch>{S(3, -3), Stitch(Stitch::Kind::colorChange, {3, -3}),
                                                           Stitch(Stitch::Kind::end, {3, -3})}));
}

TEST(DSTCodec, WrittenHeaderArithmetic)
{
    StitchSequence s;
    s.blocks.push_back(makeBlock(0, {S(10, 10), S(20, -5)}));
    auto result = DSTCodec().write(s, WriteOptions(), "Untitled");
    ASSERT_EQ(result.data.size(), 512u + 9u);
    // ST is 3 because the end record counts along with the two stitches. Y is flipped, so 10
    // becomes 10 down and -5 becomes 5 up. The extents include the origin, which is why -X is 0,
    // and AX and AY give the final position.
    const std::string expected = "LA:Untitled        \r"
                                 "ST:      3\r"
                                 "CO:  0\r"
                                 "+X:   20\r"
                                 "-X:    0\r"
                                 "+Y:    5\r"
                                 "-Y:   10\r"
                                 "AX:+   20\r"
                                 "AY:+    5\r"
                                 "MX:+    0\r"
                                 "MY:+    0\r"
                                 "PD:******\r"
                                 "\x1A";
    std::string header = headerText(result.data);
    EXPECT_EQ(header.substr(0, expected.size()), expected);
    EXPECT_EQ(header.find_first_not_of(' ', 125), std::string::npos);
    // The fixed offsets of the fields.
    const std::pair<std::size_t, const char*> offsets[] = {{0, "LA:"},  {20, "ST:"}, {31, "CO:"}, {38, "+X:"},
                                                           {47, "-X:"}, {56, "+Y:"}, {65, "-Y:"}, {74, "AX:"},
                                                           {84, "AY:"}, {94, "MX:"}, {104, "MY:"}, {114, "PD:"}};
    for (const auto& [offset, key] : offsets)
        EXPECT_EQ(header.substr(offset, 3), key);
    EXPECT_EQ(result.data[124], 0x1A);
    EXPECT_TRUE(result.report.isLossless());
    EXPECT_EQ(result.report.stitchesWritten, 3);
    // Leaving out the options and the name must give the same bytes as passing the defaults
    // explicitly.
    EXPECT_EQ(DSTCodec().write(s).data, result.data);
}

TEST(DSTCodec, NegativeFinalPositionIsSigned)
{
    StitchSequence s;
    s.blocks.push_back(makeBlock(0, {S(-30, 40)}));
    std::string header = headerText(DSTCodec().write(s).data);
    // AX and AY carry a sign and then the magnitude, while the extent fields below hold plain
    // magnitudes, with the direction given by their key.
    EXPECT_EQ(header.substr(74, 10), "AX:-   30\r");
    EXPECT_EQ(header.substr(84, 10), "AY:-   40\r");
    EXPECT_EQ(header.substr(47, 9), "-X:   30\r");
    EXPECT_EQ(header.substr(65, 9), "-Y:   40\r");
}

TEST(DSTCodec, LabelKeepsEveryFieldAtItsOffset)
{
    struct Case {
        std::string name;
        std::string label;
    };
    // The label has 16 bytes, not 16 characters, and cutting must not split a character. A
    // carriage return becomes a space; kept, it would end the label early and let the rest of the
    // name pass for an ST line.
    const Case cases[] = {
        {"", std::string(16, ' ')},
        {"A rather long design name", "A rather long de"},
        {"Ünïcödé Rose!", "Ünïcödé Rose"}, // 13 characters, cut to the 12 that fit 16 bytes
        {"ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ", "ÄÄÄÄÄÄÄÄ"},   // whole characters within 16 bytes
        {"Line\rST:9999999", "Line ST:9999999 "},
        {"e\u0301e\u0301e\u0301", "e\u0301e\u0301e\u0301"},
    };
    for (const auto& c : cases) {
        StitchSequence s;
        s.blocks.push_back(makeBlock(0, {S(1, 1)}));
        Bytes data = DSTCodec().write(s, WriteOptions(), c.name).data;
        std::string header = headerText(data);
        std::string expectedLabel = c.label + std::string(16 - c.label.size(), ' ');
        EXPECT_EQ(header.substr(3, 16), expectedLabel) << c.name;
        EXPECT_EQ(header.substr(19, 4), "\rST:") << c.name;
        EXPECT_EQ(data[124], 0x1A) << c.name;
        // The real count is 2, one stitch and the end record, even when the design name contains
        // its own "ST:".
        EXPECT_EQ(DSTCodec::parseHeader(ByteView(data).first(512)).at("ST"), "2") << c.name;
    }
}

TEST(DSTCodec, TrimIsThreeJumpsAndLongJumpRunsAreReported)
{
    StitchSequence trimmed;
    trimmed.blocks.push_back(makeBlock(0, {S(10, 10), Stitch::trim, S(20, 20)}));
    auto result = DSTCodec().write(trimmed);
    EXPECT_TRUE(result.report.isLossless());
    Bytes body(result.data.begin() + 512, result.data.end());
    // One stitch, three jumps for the trim, the second stitch and the end record make six.
    ASSERT_EQ(body.size(), 6u * 3u);
    std::vector<DSTCodec::Record> records;
    for (std::size_t i = 0; i < body.size(); i += 3)
        records.push_back(DSTCodec::decodeRecord(body[i], body[i + 1], body[i + 2]));
    // The three moves add up to zero on both axes, 2 - 4 + 2 and -2 + 4 - 2, so the needle ends
    // where it started and the next stitch needs no correction.
    EXPECT_EQ(records[1], (DSTCodec::Record{2, -2, RC::jump}));
    EXPECT_EQ(records[2], (DSTCodec::Record{-4, 4, RC::jump}));
    EXPECT_EQ(records[3], (DSTCodec::Record{2, -2, RC::jump}));
    auto back = DSTCodec().read(result.data);
    EXPECT_EQ(back.blocks[0].stitches()[1], Stitch(Stitch::Kind::trim, {10, 10}));
    // The jump that closes a run is kept even when it goes nowhere, so a trim reads back as two
    // records.
    EXPECT_EQ(back.blocks[0].stitches()[2], J(10, 10));

    StitchSequence jumps;
    jumps.blocks.push_back(makeBlock(0, {S(10, 10), J(20, 20), J(30, 30), J(40, 40), J(50, 50), S(60, 60)}));
    auto lossy = DSTCodec().write(jumps);
    ASSERT_TRUE(lossy.report.loss(Kind::jumpsImplyTrim));
    // The count is of runs, not jumps: four in a row are one loss. The trim above was asked for,
    // so its three jumps are not reported.
    EXPECT_EQ(lossy.report.loss(Kind::jumpsImplyTrim)->count, 1);
    EXPECT_EQ(lossy.report.loss(Kind::jumpsImplyTrim)->detail, std::nullopt);
    // A run at the end of a block is checked too.
    StitchSequence tail;
    tail.blocks.push_back(makeBlock(0, {S(1, 1), J(2, 2), J(3, 3), J(4, 4)}));
    EXPECT_EQ(DSTCodec().write(tail).report.loss(Kind::jumpsImplyTrim)->count, 1);
}

TEST(DSTCodec, ColourChangesBetweenBlocks)
{
    StitchSequence s;
    s.blocks.push_back(makeBlock(0, {S(1, 1), Stitch::colorChange}));
    s.blocks.push_back(StitchBlock(1));
    s.blocks.push_back(makeBlock(2, {S(2, 2), Stitch::stop, S(3, 3)}));
    auto result = DSTCodec().write(s);
    // stitch, C3 (own), C3 (empty block), stitch, C3 (stop), stitch, end
    EXPECT_EQ(result.report.stitchesWritten, 7);
    std::string header = headerText(result.data);
    // CO counts the two changes between blocks. The stop is written with the same record but is
    // not included.
    EXPECT_EQ(header.substr(31, 7), "CO:  2\r");
    auto back = DSTCodec().read(result.data);
    // The stop reads back as a colour change, so it opens a fourth block. The point lists below
    // have three entries because the empty block contributes none.
    ASSERT_EQ(back.blocks.size(), 4u);
    EXPECT_EQ(stitchPointsByBlock(back), (std::vector<std::vector<Point>>{{{1, 1}}, {{2, 2}}, {{3, 3}}}));
}

TEST(DSTCodec, ColourTableLinesFitUpToTheHeaderSize)
{
    WriteOptions o;
    o.dstExtendedHeader = true;
    StitchSequence s;
    s.blocks.push_back(makeBlock(0, {S(1, 1)}));
    // Each line here takes 13 bytes and the fields before them 124. With the 0x1A mark, 29 lines
    // need 124 + 377 + 1 = 502 bytes, while 30 need 515 and exceed the 512 available.
    s.colors.assign(29, namedColor(0x12, 0xAB, 0x0F));
    auto ok = DSTCodec().write(s, o);
    EXPECT_TRUE(ok.report.isLossless());
    EXPECT_EQ(headerText(ok.data).substr(124, 13), "TC:#12AB0F,,\r");
    s.colors.push_back(namedColor(0, 0, 0));
    EXPECT_EQ(writeError(s, o), CodecError::corrupt("DST header overflow (515 bytes); fewer TC lines needed"));
    // Without the option the palette is not written and reported lost.
    auto plain = DSTCodec().write(s);
    EXPECT_EQ(plain.report.losses.front().kind, Kind::colorTableNotStored);
}

TEST(DSTCodec, ColourTableRoundTripWithoutBrands)
{
    WriteOptions o;
    o.dstExtendedHeader = true;
    StitchSequence s;
    ColorStop red = namedColor(255, 0, 0, "Red, dark");
    red.thread = ThreadRef{"Acme", "11,47"};
    ColorStop plain = namedColor(1, 2, 3);
    ColorStop controls = namedColor(4, 5, 6, "Two\rlines");
    s.colors = {red, plain, controls};
    s.blocks.push_back(makeBlock(0, {S(1, 1)}));
    auto data = DSTCodec().write(s, o).data;
    // Commas separate the fields of a TC line, so a comma inside a name or number becomes a space;
    // "Red, dark" ends up with two. The brand is not stored and comes back as an empty string.
    EXPECT_NE(headerText(data).find("TC:#FF0000,Red  dark,11 47\r"), std::string::npos);
    auto back = DSTCodec().read(data);
    ASSERT_EQ(back.colors.size(), 3u);
    EXPECT_EQ(back.colors[0].name, "Red  dark");
    EXPECT_EQ(back.colors[0].thread, (ThreadRef{"", "11 47"}));
    EXPECT_EQ(back.colors[1], plain);
    EXPECT_EQ(back.colors[2].name, "Two lines");
}

TEST(DSTCodec, HeaderParsing)
{
    // TC lines may repeat, so each gets a numbered key. The unreadable second line still uses up
    // number 1, leaving TC#2 for the third, but gives no colour. Values are trimmed, a line feed
    // also ends a line, and the hash before the digits is optional.
    Bytes data = headerOnly("LA:Rose\rTC:#FF0000, Red ,1147\rTC:#zz0000,Bad,1\rTC: 00ff00 \nST:  5\r");
    auto header = DSTCodec::parseHeader(ByteView(data).first(512));
    EXPECT_EQ(header.at("LA"), "Rose");
    EXPECT_EQ(header.at("ST"), "5");
    EXPECT_EQ(header.at("TC#0"), "#FF0000, Red ,1147");
    EXPECT_EQ(header.at("TC#2"), "00ff00");
    auto s = DSTCodec().read(data);
    ASSERT_EQ(s.colors.size(), 2u);
    ColorStop red = namedColor(255, 0, 0, "Red");
    red.thread = ThreadRef{"", "1147"};
    EXPECT_EQ(s.colors[0], red);
    EXPECT_EQ(s.colors[1], namedColor(0, 255, 0));
    // Lines after 0x1A are not read; Latin-1 text is accepted.
    Bytes latin = headerOnly("LA:Ros\xE9\r");
    latin[20] = 'T';
    // The single byte E9 is not valid UTF-8 here, so it is taken as Latin-1 and converted to the
    // two-byte form.
    EXPECT_EQ(DSTCodec::parseHeader(ByteView(latin).first(512)).at("LA"), "Ros\u00E9");
    EXPECT_EQ(DSTCodec::parseHeader(ByteView(latin).first(512)).count("TC"), 0u);
}

TEST(DSTCodec, CountFieldsThatWouldOverflowAreRefused)
{
    StitchSequence many;
    // CO has three digits. 1001 blocks need 1000 changes, one too many, and removing a block
    // leaves 999, which still fits.
    for (int i = 0; i < 1001; ++i)
        many.blocks.push_back(makeBlock(i, {S(i % 50, 0)}));
    EXPECT_EQ(writeError(many), CodecError::limitExceeded(CodecError::Limit::maxColors, 999, 1000));
    many.blocks.pop_back();
    EXPECT_NO_THROW(DSTCodec().write(many));

    StitchSequence wide;
    // The extent fields hold five digits, so 100000 would push every later field off its fixed
    // offset, while 99999 fits in both directions.
    wide.blocks.push_back(makeBlock(0, {J(100000, 0), S(100000, 10)}));
    EXPECT_EQ(writeError(wide), CodecError::corrupt("design extent exceeds the DST header fields"));
    StitchSequence fits;
    fits.blocks.push_back(makeBlock(0, {J(99999, 0), S(99999, -99999)}));
    EXPECT_NO_THROW(DSTCodec().write(fits));
}

TEST(DSTCodec, SyntheticSequencesRoundTrip)
{
    for (const auto& c : syntheticSequences()) {
        SCOPED_TRACE(c.name);
        WriteOptions o;
        // At most 29 colour lines fit the header.
        o.dstExtendedHeader = c.sequence.colors.size() <= 29;
        auto result = DSTCodec().write(c.sequence, o);
        auto back = DSTCodec().read(result.data);
        // Stitches come back exactly, long ones split as the report says.
        auto expected = stitchPoints(c.sequence);
        auto got = stitchPoints(back);
        // Splitting a long stitch adds points in between, so then only the number and the last
        // point can be compared.
        if (result.report.loss(Kind::longStitchesSplit)) {
            EXPECT_GT(got.size(), expected.size());
            EXPECT_EQ(got.back(), expected.back());
        } else {
            EXPECT_EQ(got, expected);
        }
        // Colours come back without brands.
        EXPECT_EQ(back.colors.size(), o.dstExtendedHeader ? c.sequence.colors.size() : 0u);
        EXPECT_EQ(result.report.loss(Kind::colorTableNotStored).has_value(), !o.dstExtendedHeader);
        for (std::size_t i = 0; i < back.colors.size(); ++i)
            EXPECT_EQ(back.colors[i].rgb, c.sequence.colors[i].rgb);
        // Every colour segment and stop opens a block; trims survive.
        std::int64_t segments = std::max<std::int64_t>(1, static_cast<std::int64_t>(c.sequence.blocks.size())) +
                                countOf(c.sequence, Stitch::Kind::stop);
        EXPECT_EQ(static_cast<std::int64_t>(back.blocks.size()), segments);
        // The count may grow, because a run of three or more plain jumps also reads back as a
        // trim.
        EXPECT_GE(countOf(back, Stitch::Kind::trim), countOf(c.sequence, Stitch::Kind::trim));
        // Four jumps in a row, and a long jump split into many, make the machine trim.
        EXPECT_EQ(result.report.loss(Kind::jumpsImplyTrim).has_value(), c.name == "jumpRun" || c.name == "longStitches");
        EXPECT_EQ(finalNeedle(back), finalNeedle(c.sequence));
        EXPECT_EQ(back.blocks.back().stitches().back().kind, Stitch::Kind::end);
    }
}

TEST(DSTCodec, HeaderCountsAndExtentsAreNotTrusted)
{
    Bytes data = headerOnly("LA:Liar\rST:9999999\rCO:999\r+X:99999\r-X:99999\r");
    addRecord(data, 7, 7, RC::stitch);
    addEnd(data);
    auto s = DSTCodec().read(data);
    // The header claims 9999999 stitches and 999 colour changes, but the result follows the
    // records alone: one stitch in one block.
    EXPECT_EQ(s.totalStitchCount(), 1);
    EXPECT_EQ(s.blocks.size(), 1u);
    // A body without an end record ends at the end of the data.
    Bytes open = headerOnly();
    addRecord(open, 7, 7, RC::stitch);
    EXPECT_EQ(DSTCodec().read(open).blocks[0].stitches().back(), Stitch(Stitch::Kind::end, {7, -7}));
}
