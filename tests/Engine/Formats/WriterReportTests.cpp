// What writers promise about their limits and reports: PCS truncation yields a file within
// the 16-bit record count, PEC/PES report every colour change that reads back as a stop,
// and the native document has its format record beside the codecs.

#include <gtest/gtest.h>

#include <vector>

#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Codecs/PCSCodec.h"
#include "Engine/Formats/Codecs/PECCodec.h"
#include "Engine/Formats/Codecs/PESCodec.h"
#include "Engine/Formats/MachineFormat.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = Stitch::Kind;
using LossKind = CompatibilityReport::LossKind;

namespace {

// `blocks` blocks of `perBlock` stitch records each, colours 0, 1, 2 ...
StitchSequence stitchBlocks(int blocks, int perBlock)
{
    StitchSequence s;
    for (int b = 0; b < blocks; ++b) {
        s.colors.push_back(ColorStop{RGB{std::uint8_t(40 * b), 20, 200}, std::nullopt, std::nullopt});
        StitchBlock block(b);
        block.reserve(std::size_t(perBlock));
        for (int i = 0; i < perBlock; ++i)
            block.append(S(i % 50, b));
        s.blocks.push_back(std::move(block));
    }
    return s;
}

std::int64_t pcsRecordCount(const Bytes& file)
{
    const std::size_t colours = u16LEAt(file, 2);
    return std::int64_t(u16LEAt(file, 4 + 4 * colours));
}

} // namespace

TEST(PCSCodec, RecordLimitCountsTheColourChangesItAdds)
{
    // 65,535 stitches in three blocks: within the limit for the preflight, but the writer
    // adds two colour changes.
    const StitchSequence s = stitchBlocks(3, 21845);
    WriteOptions options;
    EXPECT_EQ(codecError([&] { PCSCodec().write(s, options); }),
              CodecError::limitExceeded(CodecError::Limit::maxStitches, 65535, 65537));

    options.truncateToStitchLimit = true;
    const auto written = PCSCodec().write(s, options);
    const std::size_t colours = u16LEAt(written.data, 2);
    const std::size_t records = (written.data.size() - 6 - 4 * colours) / 9;
    EXPECT_EQ(records, 65535u);
    EXPECT_EQ(pcsRecordCount(written.data), 65535);
    EXPECT_EQ(written.report.stitchesWritten, 65535);
    ASSERT_TRUE(written.report.loss(LossKind::stitchesTruncated));
    EXPECT_EQ(written.report.loss(LossKind::stitchesTruncated)->count, 2);
    const auto back = PCSCodec().read(written.data);
    EXPECT_EQ(back.blocks.size(), 3u);

    // Exactly at the limit once the colour changes are counted: written whole.
    const auto fits = PCSCodec().write(stitchBlocks(3, 21844), WriteOptions());
    EXPECT_EQ(pcsRecordCount(fits.data), 3 * 21844 + 2);
    EXPECT_FALSE(fits.report.loss(LossKind::stitchesTruncated));
}

TEST(PECCodec, NeighbouringBlocksOnOnePaletteEntryAreReported)
{
    const struct {
        const char* name;
        std::vector<ColorStop> colors;
        std::int64_t merged;
    } cases[] = {
        {"no colours at all", {}, 1},
        {"the same colour twice", {ColorStop{RGB{0, 0, 0}, std::nullopt, std::nullopt},
                                   ColorStop{RGB{0, 0, 0}, std::nullopt, std::nullopt}}, 1},
        {"two colours, two entries", {ColorStop{RGB{0, 0, 0}, std::nullopt, std::nullopt},
                                      ColorStop{RGB{255, 255, 255}, std::nullopt, std::nullopt}}, 0},
    };
    for (const auto& c : cases) {
        StitchSequence s;
        s.colors = c.colors;
        s.blocks.push_back(makeBlock(0, {S(0, 0), S(10, 0), Stitch::colorChange}));
        s.blocks.push_back(makeBlock(1, {S(20, 0), S(30, 0)}));
        for (const bool pes : {false, true}) {
            const auto written = pes ? PESCodec().write(s, WriteOptions()) : PECCodec().write(s, WriteOptions());
            const auto loss = written.report.loss(LossKind::colorsMerged);
            EXPECT_EQ(loss ? loss->count : 0, c.merged) << c.name << (pes ? " (PES)" : " (PEC)");
            if (c.merged > 0) {
                EXPECT_FALSE(written.report.isLossless()) << c.name;
            }
            if (!pes) {
                // What the report says is what reading back shows.
                const auto back = PECCodec().read(written.data);
                EXPECT_EQ(back.blocks.size(), c.merged > 0 ? 1u : 2u) << c.name;
            }
        }
    }
}

TEST(MachineFormat, NativeDocumentRecord)
{
    const MachineFormat& native = MachineFormat::native();
    EXPECT_EQ(native, MachineFormat("qmdesign", "Quillmarsh Design", "Quillmarsh", {"qmdesign"},
                                    MachineFormat::Kind::object));
    EXPECT_EQ(&native, &MachineFormat::native());
    // No codec reads or writes it.
    EXPECT_EQ(CodecRegistry::standard().codecForExtension("qmdesign"), nullptr);
}
