// Every writer of the standard registry against its own reader: the synthetic sequences come
// back with the same stitches and colours, or with exactly the losses the report lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/CodecRegistry.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = Stitch::Kind;

namespace {

// Formats whose colour table keeps the written RGB exactly (the others snap to a fixed palette).
const std::set<std::string> exactColorFormats = {"pes", "vp3", "csd", "vip", "pcs", "xxx", "dst"};

// PCS stores 1/6 mm: a point may come back up to two units off.
int positionTolerance(const std::string& id)
{
    return id == "pcs" ? 2 : 0;
}

bool near(const Point& a, const Point& b, int tolerance)
{
    return std::abs(std::int64_t(a.x) - b.x) <= tolerance && std::abs(std::int64_t(a.y) - b.y) <= tolerance;
}

// The RGB a block carries in its sequence, or nothing when its index lies outside the palette.
std::optional<RGB> rgbOf(const StitchSequence& s, const StitchBlock& block)
{
    if (block.colorIndex < 0 || block.colorIndex >= std::int64_t(s.colors.size()))
        return std::nullopt;
    return s.colors[std::size_t(block.colorIndex)].rgb;
}

// The blocks that hold at least one stitch, in order.
std::vector<const StitchBlock*> sewnBlocks(const StitchSequence& s)
{
    std::vector<const StitchBlock*> out;
    for (const auto& block : s.blocks)
        if (block.stitchCount() > 0)
            out.push_back(&block);
    return out;
}

bool sewsJumps(const CompatibilityReport& report)
{
    const auto loss = report.loss(CompatibilityReport::LossKind::precisionRounded);
    return loss && loss->detail && loss->detail->find("sewn as") != std::string::npos;
}

void expectPointsNear(const std::vector<Point>& back, const std::vector<Point>& expected, int tolerance)
{
    EXPECT_EQ(back.size(), expected.size());
    if (back.size() != expected.size())
        return;
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_TRUE(near(back[i], expected[i], tolerance)) << "point " << i << ": (" << back[i].x << ", " << back[i].y
                                                           << ") for (" << expected[i].x << ", " << expected[i].y << ")";
}

} // namespace

TEST(WriterRoundTrip, EveryWriterReadsBackTheSyntheticSequences)
{
    const auto registry = CodecRegistry::standard();
    const auto writable = registry.writableFormats();
    ASSERT_EQ(writable.size(), 14u);
    for (const auto& format : writable) {
        const auto codec = registry.codecForFormatID(format.id);
        const auto& caps = codec->capabilities();
        for (const auto& c : syntheticSequences()) {
            SCOPED_TRACE(format.id + " / " + c.name);
            WriteResult written;
            try {
                written = codec->write(c.sequence, WriteOptions::defaults());
            } catch (const CodecError& error) {
                // Only a colour table too small for the design may refuse it.
                EXPECT_EQ(error.kind(), CodecError::Case::limitExceeded) << error.what();
                EXPECT_EQ(error.limit(), CodecError::Limit::maxColors) << error.what();
                EXPECT_TRUE(caps.maxColors && std::int64_t(c.sequence.blocks.size()) > *caps.maxColors);
                continue;
            }
            const auto prepared =
                CodecPreflight::prepare(c.sequence, codec->format(), caps, WriteOptions::defaults());
            // Nothing is lost without the report saying so.
            if (written.report.isLossless()) {
                EXPECT_TRUE(prepared.report.isLossless());
            }
            StitchSequence back;
            try {
                back = codec->read(written.data);
            } catch (const CodecError& error) {
                // A file without a single stitch may be refused by its own reader.
                EXPECT_EQ(prepared.sequence.totalStitchCount(), 0) << error.what();
                continue;
            }
            const int tolerance = positionTolerance(format.id);
            if (sewsJumps(written.report)) {
                // Every stitch comes back in order; at most the reported jumps add stitches.
                const auto all = stitchPoints(back), want = stitchPoints(prepared.sequence);
                std::size_t found = 0;
                for (const Point& p : all)
                    found += found < want.size() && p == want[found] ? 1 : 0;
                EXPECT_EQ(found, want.size());
                const auto sewn = written.report.loss(CompatibilityReport::LossKind::precisionRounded);
                EXPECT_LE(std::int64_t(all.size() - want.size()), sewn->count);
            } else
                expectPointsNear(stitchPoints(back), stitchPoints(prepared.sequence), tolerance);

            // Block by block: the same stitches, and the colours as the format keeps them. A
            // stop may be stored as a colour change, and a palette may merge neighbouring
            // blocks that snap to one thread (reported); those change the blocks.
            using LossKind = CompatibilityReport::LossKind;
            if (countOf(prepared.sequence, Kind::stop) > 0 || written.report.loss(LossKind::colorsMerged))
                continue;
            const bool colorsCut = bool(written.report.loss(LossKind::colorsExceedLimit));
            const auto original = sewnBlocks(prepared.sequence);
            const auto readBack = sewnBlocks(back);
            EXPECT_EQ(readBack.size(), original.size());
            if (readBack.size() != original.size())
                continue;
            if (!caps.storesColorTable)
                continue;
            for (std::size_t i = 0; i < original.size(); ++i) {
                const auto want = rgbOf(prepared.sequence, *original[i]);
                const auto got = rgbOf(back, *readBack[i]);
                if (colorsCut && !got)
                    continue;
                if (exactColorFormats.count(format.id) && want) {
                    EXPECT_EQ(got, want) << "block " << i;
                }
                // Blocks of one colour read back in one colour.
                for (std::size_t j = 0; j < i; ++j)
                    if (want && want == rgbOf(prepared.sequence, *original[j])) {
                        EXPECT_EQ(got, rgbOf(back, *readBack[j])) << "blocks " << j << " and " << i;
                    }
            }
        }
    }
}

// Blocks in colours 0, 1, 0: formats that give the k-th block the k-th colour entry must
// write one entry per block, so the third block reads back in its own colour.
TEST(WriterRoundTrip, ReusedColourReadsBackInEveryBlock)
{
    StitchSequence s;
    s.colors = {namedColor(250, 10, 10, "Red"), namedColor(10, 10, 250, "Blue")};
    s.blocks.push_back(makeBlock(0, {S(0, 0), S(20, 0), S(40, 0), Stitch::colorChange}));
    s.blocks.push_back(makeBlock(1, {S(40, 20), S(20, 20), S(0, 20), Stitch::colorChange}));
    s.blocks.push_back(makeBlock(0, {S(0, 40), S(20, 40), S(40, 40)}));
    const auto registry = CodecRegistry::standard();
    for (const auto& format : registry.writableFormats()) {
        const auto codec = registry.codecForFormatID(format.id);
        if (!codec->capabilities().storesColorTable)
            continue;
        SCOPED_TRACE(format.id);
        const StitchSequence back = codec->read(codec->write(s, WriteOptions::defaults()).data);
        const auto blocks = sewnBlocks(back);
        ASSERT_EQ(blocks.size(), 3u);
        const auto first = rgbOf(back, *blocks[0]), second = rgbOf(back, *blocks[1]), third = rgbOf(back, *blocks[2]);
        ASSERT_TRUE(first && second && third);
        EXPECT_EQ(third, first);
        EXPECT_NE(second, first);
        if (exactColorFormats.count(format.id)) {
            EXPECT_EQ(*first, RGB(250, 10, 10));
            EXPECT_EQ(*second, RGB(10, 10, 250));
        }
    }
}
