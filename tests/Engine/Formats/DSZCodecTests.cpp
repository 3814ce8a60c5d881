/*
 * Runs four read-only stitch codecs on files built in memory, then compares one sample file with
 * its DST twin. A test puts 3-byte records after a zero-filled header, passes the bytes to a
 * codec's read and compares the blocks that come back. The first record byte moves y and is
 * negated, the second moves x, and the third holds sign bits and a function code, so {5, 10, 0}
 * from the origin lands on (10, -5). Expected stitches carry absolute positions, so a wrong step
 * in one record also shows in those after it.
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
#include "Engine/Formats/Codecs/DSZCodec.h"
#include "Engine/Formats/Codecs/FXYCodec.h"
#include "Engine/Formats/Codecs/GTCodec.h"
#include "Engine/Formats/Codecs/KSMCodec.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = Stitch::Kind;

namespace {

// A file of `header` zero bytes and the given 3-byte records.
Bytes recordFile(std::size_t header, const std::vector<Bytes>& records)
{
    // Parentheses are needed: with braces this would ask for a list of two bytes, not for header
    // zeros.
    Bytes out(header, 0);
    for (const auto& r : records)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

// One codec with the header length its reader requires and the exact format value it must report.
struct Family {
    std::shared_ptr<const FormatCodec> codec;
    std::size_t header;
    MachineFormat format;
};

// KSM is not in this list because its trim codes also turn the records after them into jumps,
// which the shared record table does not expect.
std::vector<Family> sharedDecoderCodecs()
{
    using K = MachineFormat::Kind;
    return {
        {std::make_shared<DSZCodec>(), 512, MachineFormat("dsz", "ZSK DSZ", "ZSK", {"dsz"}, K::stitch)},
        {std::make_shared<GTCodec>(), 512, MachineFormat("gt", "Gold Thread GT", "Gold Thread", {"gt"}, K::stitch)},
        {std::make_shared<FXYCodec>(), 256, MachineFormat("fxy", "Fortron FXY", "Fortron", {"fxy"}, K::stitch)},
    };
}

} // namespace

TEST(DSZFamily, FormatsCapabilitiesAndRegistry)
{
    auto families = sharedDecoderCodecs();
    families.push_back({std::make_shared<KSMCodec>(), 512,
                        MachineFormat("ksm", "Pfaff KSM", "Pfaff", {"ksm"}, MachineFormat::Kind::stitch)});
    const auto registry = CodecRegistry::standard();
    for (const Family& f : families) {
        SCOPED_TRACE(f.format.id);
        EXPECT_EQ(f.codec->format(), f.format);
        const auto& caps = f.codec->capabilities();
        EXPECT_TRUE(caps.read && caps.supportsTrim && caps.supportsStop);
        // maxStitches and maxColors are optionals, so their truth value asks whether a limit
        // exists, not whether it is zero.
        EXPECT_FALSE(caps.write || caps.storesColorTable || caps.maxStitches || caps.maxColors);
        // 25.5 mm is 255 steps of 0.1 mm, the largest value of one movement byte; the direction
        // comes from the control byte.
        EXPECT_EQ(caps.maxStitchDeltaMM, 25.5);
        EXPECT_FALSE(f.codec->sniff(recordFile(f.header, {{1, 1, 0}})));
        EXPECT_EQ(codecError([&] { f.codec->write(StitchSequence{}); }), CodecError::writeUnsupported());
        // The id can stand in for the extension because each of these formats lists exactly one,
        // spelled the same.
        EXPECT_EQ(registry.codecForExtension(f.format.id)->format(), f.format);
        // Exactly the header: one block holding only the end record; one byte less is refused.
        const StitchSequence empty = f.codec->read(Bytes(f.header, 0xEE));
        // The 0xEE filler shows that the header's contents add no stitches and no colours to the
        // design.
        ASSERT_EQ(empty.blocks.size(), 1u);
        EXPECT_EQ(kinds(empty), std::vector<Kind>{Kind::end});
        EXPECT_EQ(codecError([&] { f.codec->read(Bytes(f.header - 1, 0)); }),
                  CodecError::truncated(std::int64_t(f.header), std::int64_t(f.header - 1)));
    }
}

// 0x00 sews to (10, -5), 0x60 flips both signs and sews back to (0, 0), and 0x01 jumps to (10, -5)
// again. 0x9B, 0x82 and 0x90 then give trim, stop and colour change at that point; the movement
// bytes 0x33 and 0x44 of the first two are ignored. 0x90 also opens block 1, where x continues
// from 10 to 13.
TEST(DSZFamily, SharedDecoderRecords)
{
    for (const Family& f : sharedDecoderCodecs()) {
        SCOPED_TRACE(f.format.id);
        const StitchSequence s = f.codec->read(recordFile(
            f.header, {{0x05, 0x0A, 0x00}, {0x05, 0x0A, 0x60}, {0x05, 0x0A, 0x01}, {0x33, 0x44, 0x9B}, {0x33, 0x44, 0x82},
                       {0x00, 0x00, 0x90}, {0x00, 0x03, 0x00}, {0x00, 0x00, 0x9C}, {0x00, 0x05, 0x00}}));
        EXPECT_TRUE(s.colors.empty());
        // Must be fatal, since the checks below index both blocks.
        ASSERT_EQ(s.blocks.size(), 2u);
        EXPECT_EQ(s.blocks[0].stitches(),
                  (std::vector<Stitch>{at(Kind::stitch, 10, -5), at(Kind::stitch, 0, 0), at(Kind::jump, 10, -5),
                                       at(Kind::trim, 10, -5), at(Kind::stop, 10, -5), at(Kind::colorChange, 10, -5)}));
        EXPECT_EQ(s.blocks[1].colorIndex, 1);
        // 0x9C ends the design: the last record is not read.
        EXPECT_EQ(s.blocks[1].stitches(), (std::vector<Stitch>{at(Kind::stitch, 13, -5), at(Kind::end, 13, -5)}));
    }
}

TEST(DSZFamily, TrailingPartialRecordIsIgnored)
{
    // Two bytes left after the last whole record still give a normal design, unlike a short
    // header, which is an error.
    Bytes data = recordFile(512, {{1, 2, 0}});
    data.insert(data.end(), {9, 9});
    EXPECT_EQ(kinds(DSZCodec().read(data)), (std::vector<Kind>{Kind::stitch, Kind::end}));
}

// In these cases the low five bits of the control byte select a function, while 0x20 flips y and
// 0x40 flips x. So 0x21 is function 1 with y reversed, and (1, -1) plus 4 gives (1, 3). 0x07, 0x13
// and 0x1D begin a run of jumps; 0x17 and 0x1B end it. Movement is placed before the function
// takes effect, so {1, 1, 0x17} is still a jump and sewing resumes with the next record.
TEST(KSMCodec, JumpModeFollowsTheFunctionCodes)
{
    struct Case {
        std::string name;
        std::vector<Bytes> records;
        std::vector<Stitch> expected;
    };
    // Where no record ends the design, the reader still appends an end at the last position.
    const std::vector<Case> cases = {
        {"trim code before any stitch adds no trim and switches to jumps",
         {{0, 0, 0x07}, {2, 3, 0x00}, {1, 1, 0x17}, {1, 1, 0x00}},
         {at(Kind::jump, 3, -2), at(Kind::jump, 4, -3), at(Kind::stitch, 5, -4), at(Kind::end, 5, -4)}},
        {"stitch with a trim code trims after it",
         {{1, 1, 0x00}, {1, 1, 0x13}, {1, 1, 0x00}, {0, 0, 0x1B}, {1, 1, 0x00}},
         {at(Kind::stitch, 1, -1), at(Kind::stitch, 2, -2), at(Kind::trim, 2, -2), at(Kind::jump, 3, -3),
          at(Kind::stitch, 4, -4), at(Kind::end, 4, -4)}},
        {"stitch with function 26 ends the design", {{1, 1, 0x00}, {2, 2, 0x1A}, {1, 1, 0x00}},
         {at(Kind::stitch, 1, -1), at(Kind::stitch, 3, -3), at(Kind::end, 3, -3)}},
        {"stitch with function 5 stops", {{1, 1, 0x05}, {0, 0, 0x05}},
         {at(Kind::stitch, 1, -1), at(Kind::stop, 1, -1), at(Kind::stop, 1, -1), at(Kind::end, 1, -1)}},
        {"stitch with an end code keeps its stitch", {{1, 1, 0x00}, {4, 0, 0x21}, {1, 1, 0x00}},
         {at(Kind::stitch, 1, -1), at(Kind::stitch, 1, 3), at(Kind::end, 1, 3)}},
        {"signs", {{1, 2, 0x60}}, {at(Kind::stitch, -2, 1), at(Kind::end, -2, 1)}},
        {"unknown code without movement ends", {{0, 0, 0x01}, {1, 1, 0x00}}, {at(Kind::end, 0, 0)}},
        {"trim code while sewn but not moving", {{1, 1, 0x00}, {0, 0, 0x1D}, {1, 1, 0x00}},
         {at(Kind::stitch, 1, -1), at(Kind::trim, 1, -1), at(Kind::jump, 2, -2), at(Kind::end, 2, -2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recordsOf(KSMCodec().read(recordFile(512, c.records))), c.expected);
    }
}

// 0x0D comes with movement, so its stitch at (2, -2) is placed before the colour change and both
// stay in block 0. The new block starts in jump mode: {2, 2, 0x00} moves to (4, -4) without
// sewing, until 0x18 switches back.
TEST(KSMCodec, ColourChangeAfterAStitchOpensABlockOfJumps)
{
    const StitchSequence s =
        KSMCodec().read(recordFile(512, {{1, 1, 0x00}, {1, 1, 0x0D}, {2, 2, 0x00}, {0, 0, 0x18}, {1, 1, 0x00}}));
    EXPECT_TRUE(s.colors.empty());
    ASSERT_EQ(s.blocks.size(), 2u);
    EXPECT_EQ(s.blocks[0].stitches(),
              (std::vector<Stitch>{at(Kind::stitch, 1, -1), at(Kind::stitch, 2, -2), at(Kind::colorChange, 2, -2)}));
    EXPECT_EQ(s.blocks[1].colorIndex, 1);
    EXPECT_EQ(s.blocks[1].stitches(),
              (std::vector<Stitch>{at(Kind::jump, 4, -4), at(Kind::stitch, 5, -5), at(Kind::end, 5, -5)}));
}

// The real file: the same design as the DST sample, record for record.
TEST(DSZCodec, ReadsTheRealFileAsTheDSTDesign)
{
    QM_SKIP_WITHOUT(samplePath("Embroidermodder.DSZ"));
    QM_SKIP_WITHOUT(samplePath("Embroidermodder.DST"));
    const auto registry = CodecRegistry::standard();
    const Bytes data = readSample("Embroidermodder.DSZ");
    // The upper-case extension in the file name must lead to the same codec as the lower-case id.
    EXPECT_EQ(registry.codecForFileNamed("Embroidermodder.DSZ"), registry.codecForFormatID("dsz"));
    const StitchSequence dsz = DSZCodec().read(data);
    const StitchSequence dst = DSTCodec().read(readSample("Embroidermodder.DST"));
    EXPECT_EQ(dsz.sewnBounds(), dst.sewnBounds());
    // Agreement between two decoders could hide an error common to both, so the size is also
    // pinned in millimetres.
    EXPECT_NEAR(dsz.sewnBounds().widthMM(), 222.5, 0.2);
    EXPECT_NEAR(dsz.sewnBounds().heightMM(), 51.4, 0.2);
    EXPECT_EQ(stitchPoints(dsz), stitchPoints(dst));
    EXPECT_TRUE(dsz.colors.empty());
    EXPECT_EQ(stitchPointsByBlock(dsz).size(), 1u);
}
