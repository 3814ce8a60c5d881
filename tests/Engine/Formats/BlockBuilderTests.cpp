/*
 * Tests how decoders collect stitch records into blocks. BlockBuilder splits records at colour
 * changes and closes the design with an end record; DecodedBlock gathers the records of one block
 * in a buffer and turns them into a StitchBlock when taken. The reference for DecodedBlock is a
 * StitchBlock filled by append, with which it must agree in content and statistics. The last test
 * covers the integer readers and their bounds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Formats/BlockBuilder.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;

TEST(BlockBuilder, NewBuilderFinishesAsOneEndRecordAtOrigin)
{
    StitchSequence s = BlockBuilder().finish();
    ASSERT_EQ(s.blocks.size(), 1u);
    EXPECT_EQ(s.blocks[0], makeBlock(0, {Stitch::end}));
    EXPECT_TRUE(s.colors.empty());
}

// The first change comes when the block has a jump but no stitch, so it neither records anything
// nor advances the colour. The second closes the block with a record at the needle position (6,
// 6).
TEST(BlockBuilder, ColourChangeBeforeAnyStitchIsAbsorbed)
{
    BlockBuilder b;
    b.block.append(J(5, 5));
    b.colorChange();
    b.block.append(S(6, 6));
    b.colorChange();
    b.colorChange(); // a second change in a row opens nothing
    b.block.append(S(7, 7));
    // finish is called on an rvalue, so the builder must be moved from and not used afterwards.
    // The palette is taken as given: one colour stays one, although there are two blocks.
    StitchSequence s = std::move(b).finish({namedColor(1, 2, 3)});
    ASSERT_EQ(s.blocks.size(), 2u);
    EXPECT_EQ(s.blocks[0].stitches(), (std::vector<Stitch>{J(5, 5), S(6, 6), Stitch(Stitch::Kind::colorChange, {6, 6})}));
    EXPECT_EQ(s.blocks[1].colorIndex, 1);
    EXPECT_EQ(s.colors.size(), 1u);
}

TEST(BlockBuilder, TrailingColourChangeLeavesNoEmptyBlock)
{
    BlockBuilder b;
    b.block.append(S(1, 1));
    b.colorChange();
    b.block.append(S(2, 2));
    b.colorChange();
    // Two stitches and two colour changes. On finish the empty block after the last change is
    // dropped, and the end record goes to the block before it, behind its colour change and at the
    // same needle position (2, 2).
    EXPECT_EQ(b.recordCount(), 4);
    StitchSequence s = std::move(b).finish();
    ASSERT_EQ(s.blocks.size(), 2u);
    EXPECT_EQ(s.blocks[1].stitches().back(), Stitch(Stitch::Kind::end, {2, 2}));
    EXPECT_EQ(s.blocks[1].stitches()[1].kind, Stitch::Kind::colorChange);
}

TEST(BlockBuilder, RecordCountCountsEveryKind)
{
    BlockBuilder b;
    b.block.append(J(1, 1));
    b.block.append(Stitch::trim);
    b.block.append(Stitch::stop);
    EXPECT_EQ(b.recordCount(), 3);
}

// A decoded block takes its statistics in one pass when taken: the same block, statistics
// and normalised points as appending record by record, whether the buffer moves into the
// block, is copied out of a reused buffer, or was written through room() and commit().
TEST(DecodedBlock, TakesTheBlockThatAppendingGives)
{
    // The records without movement carry the point (0, 0) on purpose: taking the block has to give
    // them the same points that append would.
    const std::vector<Stitch> small{Stitch(Stitch::Kind::trim, {0, 0}), J(5, -5), S(8, -1), S(8, -1),
                                    Stitch(Stitch::Kind::stop, {0, 0}), S(-3, 4), Stitch(Stitch::Kind::colorChange, {0, 0})};
    std::vector<Stitch> large;
    // The trim test comes first: k = 10 gives a trim because 10 mod 7 = 3, although it is also a
    // multiple of 5.
    for (int k = 0; k < 1000; ++k)
        large.push_back(k % 7 == 3 ? Stitch(Stitch::Kind::trim, {0, 0}) : k % 5 == 0 ? J(k, -k) : S(k % 97, k / 3));
    const std::vector<Stitch> noStitch{Stitch(Stitch::Kind::trim, {0, 0}), J(2, 2), J(-4, 1)};
    enum class Taking { moving, keepingBuffer, throughRoom };
    // One object serves all 15 rounds, so records or statistics left over from a block would show
    // in the next. Short blocks follow long ones for that reason.
    DecodedBlock decoded(4);
    decoded.reserve(5000);
    const std::vector<const std::vector<Stitch>*> blocks{&large, &small, &noStitch, &large, &small};
    for (const Taking taking : {Taking::moving, Taking::keepingBuffer, Taking::throughRoom}) {
        for (const auto* records : blocks) {
            StitchBlock appended(decoded.colorIndex);
            for (const Stitch& record : *records)
                appended.append(record);
            if (taking == Taking::throughRoom) {
                // Room for more than is written; what lies past the committed end is dropped.
                Stitch* out = decoded.room(records->size() / 2 + 3);
                std::size_t k = 0;
                for (; k < records->size() / 2; ++k)
                    *out++ = (*records)[k];
                decoded.commit(out);
                out = decoded.room(records->size() - k + 5);
                for (; k < records->size(); ++k)
                    *out++ = (*records)[k];
                decoded.commit(out);
            } else {
                for (const Stitch& record : *records)
                    decoded.append(record);
            }
            EXPECT_EQ(decoded.holdsStitch(), appended.stitchCount() > 0);
            // Read before taking, because take moves the object on to the colour passed to it.
            const std::int64_t color = decoded.colorIndex;
            const StitchBlock taken =
                taking == Taking::moving ? decoded.take(color + 1) : decoded.takeKeepingBuffer(color + 1);
            EXPECT_EQ(taken, appended);
            EXPECT_EQ(taken.bounds(), appended.bounds());
            EXPECT_EQ(taken.sewnBounds(), appended.sewnBounds());
            EXPECT_EQ(taken.stitchCount(), appended.stitchCount());
            EXPECT_EQ(taken.jumpCount(), appended.jumpCount());
            EXPECT_EQ(taken.trimCount(), appended.trimCount());
            EXPECT_EQ(taken.threadLength(), appended.threadLength());
            EXPECT_EQ(taken.lastPosition(), appended.lastPosition());
            if (taking != Taking::moving) {
                EXPECT_EQ(taken.stitches().capacity(), taken.stitches().size()) << "a copied block holds no spare room";
            }
            EXPECT_TRUE(decoded.isEmpty());
            EXPECT_FALSE(decoded.holdsStitch());
            EXPECT_EQ(decoded.colorIndex, color + 1);
        }
    }
}

TEST(IntegerReaders, ByteOrders)
{
    const std::uint8_t bytes[] = {1, 2, 3};
    // Bytes 1 and 2 give 1 × 256 + 2 = 258 in big-endian order and 2 × 256 + 1 = 513 in
    // little-endian order.
    EXPECT_EQ(readUInt16BE(bytes, 0), 258u);
    EXPECT_EQ(readUInt16LE(bytes, 0), 513u);
    EXPECT_EQ(readUInt24BE(bytes, 0), 66051u);
    EXPECT_EQ(readUInt24LE(bytes, 0), 197121u);
    // Outside the buffer nothing is read.
    EXPECT_EQ(readUInt16BE(bytes, 2), 0u);
    EXPECT_EQ(readUInt24LE(bytes, 1), 0u);
    // The offset is the largest size_t value. Adding 2 to it wraps round to 1, so a bounds check
    // written as offset + 2 <= size would let it through.
    EXPECT_EQ(readUInt16LE(bytes, static_cast<std::size_t>(-1)), 0u);
}
