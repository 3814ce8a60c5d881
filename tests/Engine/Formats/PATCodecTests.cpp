#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/Codecs/PATCodec.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = Stitch::Kind;

namespace {

struct Command {
    std::uint8_t code;
    int dx;
    int dy; // file orientation: y up
};

constexpr std::uint8_t move = 0;
constexpr std::uint8_t sew = 1;
constexpr std::uint8_t endCode = 127;
constexpr std::uint8_t changeCode = 254;

Bytes patFile(const std::vector<Command>& commands)
{
    Bytes out = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const Command& c : commands) {
        out.push_back(c.code);
        out.push_back(std::uint8_t(std::uint16_t(c.dx) >> 8));
        out.push_back(std::uint8_t(c.dx));
        out.push_back(std::uint8_t(std::uint16_t(c.dy) >> 8));
        out.push_back(std::uint8_t(c.dy));
    }
    return out;
}

} // namespace

TEST(PATCodec, FormatAndContentTest)
{
    EXPECT_EQ(PATCodec::staticFormat(), MachineFormat("pat", "Janome PAT", "Janome", {"pat"}, MachineFormat::Kind::stitch));
    const auto& caps = PATCodec::staticCapabilities();
    EXPECT_TRUE(caps.read && caps.supportsTrim);
    EXPECT_FALSE(caps.write || caps.storesColorTable || caps.supportsStop);
    EXPECT_FALSE(caps.maxStitchDeltaMM);
    const Bytes one = patFile({{sew, 1, 1}});
    EXPECT_TRUE(PATCodec().sniff(one));
    EXPECT_FALSE(PATCodec().sniff(Bytes(one.begin(), one.end() - 1)));
    Bytes longer = one;
    longer.push_back(0);
    EXPECT_FALSE(PATCodec().sniff(longer));
    EXPECT_EQ(CodecRegistry::standard().codecForFileNamed("a/b.PAT")->format().id, "pat");
    EXPECT_EQ(codecError([] { PATCodec().write(StitchSequence{}); }), CodecError::writeUnsupported());
}

TEST(PATCodec, RefusesShortHeaderlessAndStitchlessFiles)
{
    const Bytes one = patFile({{sew, 1, 1}});
    Bytes noHeader = one;
    noHeader[1] = 0xFE;
    EXPECT_EQ(codecError([&] { PATCodec().read(Bytes(one.begin(), one.begin() + 14)); }), CodecError::truncated(15, 14));
    EXPECT_EQ(codecError([&] { PATCodec().read(noHeader); }), CodecError::corrupt("PAT header is missing"));
    EXPECT_EQ(codecError([&] { PATCodec().read(patFile({{move, 5, 5}, {move, 40, 0}, {changeCode, 0, 0}})); }),
              CodecError::corrupt("PAT contains no stitches"));
}

TEST(PATCodec, SingleStitchAndTrailingBytes)
{
    Bytes data = patFile({{sew, 7, 3}});
    data.insert(data.end(), {sew, 0, 9, 0});
    const StitchSequence s = PATCodec().read(data);
    EXPECT_TRUE(s.colors.empty());
    ASSERT_EQ(s.blocks.size(), 1u);
    EXPECT_EQ(s.blocks[0].stitches(), (std::vector<Stitch>{at(Kind::stitch, 7, -3), at(Kind::end, 7, -3)}));
}

TEST(PATCodec, PendingMovesBecomeTrimsOrJumps)
{
    struct Case {
        std::string name;
        std::vector<Command> moves;
        std::vector<Stitch> expected; // the records before the final stitch
    };
    const std::vector<Case> cases = {
        {"tiny moves that cancel", {{move, 2, 0}, {move, -2, 0}, {move, 0, 0}}, {at(Kind::trim, 10, -10)}},
        {"only two tiny moves", {{move, 1, 0}, {move, -1, 0}}, {at(Kind::jump, 11, -10), at(Kind::jump, 10, -10)}},
        {"cancel then a long move",
         {{move, 1, 0}, {move, -1, 0}, {move, 0, 0}, {move, 40, 0}},
         {at(Kind::trim, 10, -10), at(Kind::jump, 50, -10)}},
        {"tiny moves that do not cancel",
         {{move, 1, 0}, {move, 1, 0}, {move, 1, 0}},
         {at(Kind::jump, 11, -10), at(Kind::jump, 12, -10), at(Kind::jump, 13, -10)}},
        {"long move first", {{move, 30, 0}, {move, 1, 0}, {move, -1, 0}, {move, 0, 0}},
         {at(Kind::jump, 40, -10), at(Kind::jump, 41, -10), at(Kind::jump, 40, -10), at(Kind::jump, 40, -10)}},
        {"y points up", {{move, 0, 4}}, {at(Kind::jump, 10, -14)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Command> commands = {{sew, 10, 10}};
        commands.insert(commands.end(), c.moves.begin(), c.moves.end());
        commands.push_back({sew, 0, 0});
        const auto got = recordsOf(PATCodec().read(patFile(commands)));
        ASSERT_EQ(got.size(), c.expected.size() + 3);
        EXPECT_EQ(std::vector<Stitch>(got.begin() + 1, got.end() - 2), c.expected);
    }
}

TEST(PATCodec, EndAndColourChangeCommands)
{
    // An end before the first stitch is skipped; one after it ends the design.
    StitchSequence s = PATCodec().read(patFile({{endCode, 0, 0}, {sew, 1, 0}, {endCode, 0, 0}, {sew, 5, 0}}));
    EXPECT_EQ(stitchPoints(s), (std::vector<Point>{{1, 0}}));

    // A colour change before any stitch opens no block but settles the moves before it.
    s = PATCodec().read(patFile({{move, 20, 0}, {changeCode, 0, 0}, {sew, 1, 0}, {changeCode, 0, 0}, {changeCode, 0, 0},
                                 {sew, 1, 0}, {move, 2, 0}, {move, -2, 0}, {move, 0, 0}}));
    ASSERT_EQ(s.blocks.size(), 2u);
    EXPECT_EQ(s.blocks[0].stitches(), (std::vector<Stitch>{at(Kind::jump, 20, 0), at(Kind::stitch, 21, 0),
                                                           at(Kind::colorChange, 21, 0)}));
    EXPECT_EQ(s.blocks[1].colorIndex, 1);
    // Moves pending at the end of the file are kept, here as a trim.
    EXPECT_EQ(s.blocks[1].stitches(),
              (std::vector<Stitch>{at(Kind::stitch, 22, 0), at(Kind::trim, 22, 0), at(Kind::end, 22, 0)}));
}

TEST(PATCodec, RefusesCoordinatesBeyondTheModelRange)
{
    // 70,000 moves of 32,767 units carry x past the signed 32-bit range.
    std::vector<Command> commands(70000, Command{sew, 32767, 0});
    EXPECT_EQ(codecError([&] { PATCodec().read(patFile(commands)); }), CodecError::corrupt("PAT coordinates out of range"));
}

// The real file: the same design as the DST sample, digitised by another program.
TEST(PATCodec, ReadsTheRealFileAsTheDSTDesign)
{
    QM_SKIP_WITHOUT(samplePath("Embroidermodder.PAT"));
    QM_SKIP_WITHOUT(samplePath("Embroidermodder.DST"));
    const Bytes data = readSample("Embroidermodder.PAT");
    const auto registry = CodecRegistry::standard();
    EXPECT_EQ(registry.sniff(data), registry.codecForFormatID("pat"));
    const StitchSequence pat = PATCodec().read(data);
    const StitchSequence dst = DSTCodec().read(readSample("Embroidermodder.DST"));
    const Bounds a = pat.sewnBounds();
    const Bounds b = dst.sewnBounds();
    EXPECT_NEAR(a.minX, b.minX, 5);
    EXPECT_NEAR(a.maxX, b.maxX, 5);
    EXPECT_NEAR(a.minY, b.minY, 5);
    EXPECT_NEAR(a.maxY, b.maxY, 5);
    EXPECT_NEAR(a.widthMM(), 222.5, 0.5);
    EXPECT_NEAR(a.heightMM(), 51.4, 0.8);
    // The PAT holds a few zero-length tie stitches more than the DST.
    EXPECT_NEAR(pat.totalStitchCount(), dst.totalStitchCount(), 40);
    EXPECT_EQ(pat.blocks.size(), 1u);
    EXPECT_TRUE(pat.colors.empty());
}
