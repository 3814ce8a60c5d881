/*
 * Tests three read-only codecs on bytes built in memory. TAP and EXY are held to the result of
 * DSTCodec::decodeRecords for the same records, EXY after a header of 256 bytes, while EMD has its
 * own control codes after a header of 48 bytes. dstBody() and emdFile() supply the input, and
 * expected failures are compared as CodecError values.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/Codecs/EMDCodec.h"
#include "Engine/Formats/Codecs/EXYCodec.h"
#include "Engine/Formats/Codecs/TAPCodec.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = Stitch::Kind;

namespace {

Bytes emdFile(std::initializer_list<std::uint8_t> body)
{
    // 0x80 also opens an EMD control record, so a reader that started inside the header would
    // produce different records.
    Bytes out(48, 0x80); // the header is skipped whatever it holds
    out.insert(out.end(), body);
    return out;
}

// The records of a DST file written from a small design with two colours.
Bytes dstBody()
{
    StitchSequence s;
    s.colors = {namedColor(1, 2, 3), namedColor(4, 5, 6)};
    s.blocks.push_back(makeBlock(0, {S(10, 20), S(30, -40), Stitch::colorChange}));
    // From (30, -40) this jump covers 140 units in y, more than the 12.1 mm step that TAP and EXY
    // state, so the body may hold it as several records.
    s.blocks.push_back(makeBlock(1, {J(100, 100), S(110, 90)}));
    const Bytes file = DSTCodec().write(s).data;
    // Drops the 512 bytes of the DST header, leaving the bare records that TAP reads from its
    // first byte.
    return Bytes(file.begin() + 512, file.end());
}

} // namespace

TEST(TAPFamily, FormatsCapabilitiesAndRegistry)
{
    using K = MachineFormat::Kind;
    struct Row {
        std::shared_ptr<const FormatCodec> codec;
        MachineFormat format;
        double delta;
        bool stop;
    };
    const std::vector<Row> rows = {
        {std::make_shared<EMDCodec>(), MachineFormat("emd", "Elna EMD", "Elna", {"emd"}, K::stitch), 12.7, false},
        {std::make_shared<TAPCodec>(), MachineFormat("tap", "Happy TAP", "Happy", {"tap"}, K::stitch), 12.1, true},
        {std::make_shared<EXYCodec>(), MachineFormat("exy", "Eltac EXY", "Eltac", {"exy"}, K::stitch), 12.1, true},
    };
    const auto registry = CodecRegistry::standard();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format.id);
        EXPECT_EQ(row.codec->format(), row.format);
        const auto& caps = row.codec->capabilities();
        EXPECT_TRUE(caps.read && caps.supportsTrim);
        // An optional limit counts as false when it is unset, so this checks the flags and the
        // absence of limits together.
        EXPECT_FALSE(caps.write || caps.storesColorTable || caps.maxStitches || caps.maxColors || caps.maxDesignSizeMM);
        EXPECT_EQ(caps.maxStitchDeltaMM, row.delta);
        EXPECT_EQ(caps.supportsStop, row.stop);
        // 600 bytes is longer than either the EMD or the EXY header, so the refusal does not come
        // from missing length.
        EXPECT_FALSE(row.codec->sniff(Bytes(600, 0)));
        EXPECT_EQ(codecError([&] { row.codec->write(StitchSequence{}); }), CodecError::writeUnsupported());
        EXPECT_EQ(registry.codecForExtension("." + row.format.id)->format(), row.format);
    }
}

TEST(TAPFamily, TAPAndEXYReadDSTRecords)
{
    const Bytes body = dstBody();
    const StitchSequence expected = DSTCodec::decodeRecords(body, 0, {});
    // Makes sure the reference really holds stitches in two blocks; otherwise the comparisons
    // below could pass on empty results.
    ASSERT_EQ(stitchPointsByBlock(expected).size(), 2u);

    const StitchSequence tap = TAPCodec().read(body);
    EXPECT_EQ(tap, expected);
    EXPECT_TRUE(tap.colors.empty());
    // Literal points tie the result to the design in dstBody(), independently of the decoder that
    // made the reference. The jump to (100, 100) is not a penetration and drops out.
    EXPECT_EQ(stitchPoints(tap), (std::vector<Point>{{10, 20}, {30, -40}, {110, 90}}));

    Bytes exy(256, 0xAA); // whatever the header holds
    exy.insert(exy.end(), body.begin(), body.end());
    EXPECT_EQ(EXYCodec().read(exy), expected);
    EXPECT_EQ(codecError([] { EXYCodec().read(Bytes(255, 0)); }), CodecError::truncated(256, 255));

    // The DST decoder's own failures pass through.
    Bytes cut(body.begin(), body.begin() + 4);
    EXPECT_EQ(codecError([&] { TAPCodec().read(cut); }).kind(), CodecError::Case::truncated);
}

TEST(EMDCodec, ReadsRecords)
{
    struct Case {
        std::string name;
        Bytes data;
        std::vector<Stitch> expected;
    };
    // Moves are signed byte pairs with y up: 0x05 0xFB is (5, -5) in the file and (5, 5) in the
    // model. 0x80 starts a control: 0x80 makes the next pair a jump, 0x90 and 0xAD trim, 0x7D does
    // nothing and 0xFD ends the design. The 0x80 0x41 after the end would be an error if it were
    // read, which shows that reading stops there.
    const std::vector<Case> cases = {
        {"header only", emdFile({}), {at(Kind::end, 0, 0)}},
        {"stitch, y up", emdFile({0x05, 0xFB}), {at(Kind::stitch, 5, 5), at(Kind::end, 5, 5)}},
        {"jump", emdFile({0x80, 0x80, 0x05, 0x05}), {at(Kind::jump, 5, -5), at(Kind::end, 5, -5)}},
        {"ignored control", emdFile({0x80, 0x7D, 0x01, 0x01}), {at(Kind::stitch, 1, -1), at(Kind::end, 1, -1)}},
        {"trims",
         emdFile({0x80, 0x90, 0x02, 0x02, 0x80, 0xAD}),
         {at(Kind::trim, 0, 0), at(Kind::stitch, 2, -2), at(Kind::trim, 2, -2), at(Kind::end, 2, -2)}},
        {"data after the end is ignored", emdFile({0x01, 0x00, 0x80, 0xFD, 0x80, 0x41}),
         {at(Kind::stitch, 1, 0), at(Kind::end, 1, 0)}},
        {"single trailing byte", emdFile({0x01, 0x00, 0x07}), {at(Kind::stitch, 1, 0), at(Kind::end, 1, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StitchSequence s = EMDCodec().read(c.data);
        EXPECT_TRUE(s.colors.empty());
        EXPECT_EQ(recordsOf(s), c.expected);
    }
}

TEST(EMDCodec, ColourChangesOpenBlocksOnlyAfterStitches)
{
    // The first 0x80 0x2A comes before any stitch and the third comes right after a change, so
    // neither opens a block; only the second does. The needle position carries over, which puts
    // the stitch in block 1 at (2, -2).
    const StitchSequence s = EMDCodec().read(emdFile({0x80, 0x2A, 0x01, 0x01, 0x80, 0x2A, 0x80, 0x2A, 0x01, 0x01}));
    ASSERT_EQ(s.blocks.size(), 2u);
    EXPECT_EQ(s.blocks[0].stitches(), (std::vector<Stitch>{at(Kind::stitch, 1, -1), at(Kind::colorChange, 1, -1)}));
    EXPECT_EQ(s.blocks[1].colorIndex, 1);
    EXPECT_EQ(s.blocks[1].stitches(), (std::vector<Stitch>{at(Kind::stitch, 2, -2), at(Kind::end, 2, -2)}));
}

TEST(EMDCodec, RefusesBadFiles)
{
    EXPECT_EQ(codecError([] { EMDCodec().read(Bytes(47, 0)); }), CodecError::truncated(48, 47));
    // A jump control must be followed by two bytes, and the error states how many were there. A
    // lone byte where a new record would start is ignored instead.
    EXPECT_EQ(codecError([] { EMDCodec().read(emdFile({0x80, 0x80})); }), CodecError::truncated(2, 0));
    EXPECT_EQ(codecError([] { EMDCodec().read(emdFile({0x80, 0x80, 0x01})); }), CodecError::truncated(2, 1));
    EXPECT_EQ(codecError([] { EMDCodec().read(emdFile({0x80, 0x41})); }), CodecError::corrupt("unknown EMD control 80 41"));
    EXPECT_EQ(codecError([] { EMDCodec().read(emdFile({0x80, 0xEF})); }), CodecError::corrupt("unknown EMD control 80 EF"));
}
