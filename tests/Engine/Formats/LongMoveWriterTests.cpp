// DST, EXP, JEF, U01, CSD, XXX and 10o split moves beyond their reach while they encode: the bytes and
// the report are those of writing the same design with every long move already split.

#include <gtest/gtest.h>

#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/Codecs/CSDCodec.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/Codecs/EXPCodec.h"
#include "Engine/Formats/Codecs/JEFCodec.h"
#include "Engine/Formats/Codecs/TenOCodec.h"
#include "Engine/Formats/Codecs/U01Codec.h"
#include "Engine/Formats/Codecs/XXXCodec.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;

namespace {

StitchSequence withLongMoves()
{
    StitchSequence s;
    s.colors = {namedColor(200, 30, 30, "Red"), namedColor(30, 30, 200, "Blue")};
    s.blocks.push_back(makeBlock(0, {S(0, 0), S(10, 10), J(500, -300), J(-700, 0), S(-690, 5), S(-400, 5),
                                     Stitch(Stitch::Kind::trim, Point()), J(121, 0), S(243, 0)}));
    s.blocks.push_back(makeBlock(1, {J(1000, 1000), S(1005, 1000), S(-1005, -1000)}));
    s.blocks.push_back(makeBlock(0, {S(-1005, -990)}));
    return s;
}

// The design with every long move split up front, as the format's preflight would.
template <class Codec>
StitchSequence splitUpFront(const StitchSequence& s)
{
    return CodecPreflight::prepare<Codec>(s, WriteOptions{}, CodecPreflight::LongMoves::split).sequence;
}

template <class Codec>
void expectSameAsSplitUpFront(std::int64_t splitStitches)
{
    const StitchSequence s = withLongMoves();
    const WriteResult direct = Codec().write(s);
    const WriteResult presplit = Codec().write(splitUpFront<Codec>(s));
    EXPECT_EQ(direct.data, presplit.data);
    EXPECT_EQ(direct.report.stitchesWritten, presplit.report.stitchesWritten);
    const auto split = direct.report.loss(CompatibilityReport::LossKind::longStitchesSplit);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->count, splitStitches);
    const StitchSequence back = Codec().read(direct.data);
    const auto records = recordsOf(back);
    ASSERT_FALSE(records.empty());
}

} // namespace

TEST(LongMoveWriting, DSTSplitsWhileEncodingAsThePreflightWould)
{
    // (-690, 5) to (-400, 5), (121, 0) to (243, 0) beyond 12.1 mm, and (1005, 1000) to (-1005, -1000).
    expectSameAsSplitUpFront<DSTCodec>(3);
}

TEST(LongMoveWriting, EXPSplitsWhileEncodingAsThePreflightWould)
{
    // The same but (121, 0) to (243, 0), within 12.7 mm.
    expectSameAsSplitUpFront<EXPCodec>(2);
}

TEST(LongMoveWriting, OtherWritersSplitWhileEncodingAsThePreflightWould)
{
    // A reach of 12.7 mm, as EXP's.
    expectSameAsSplitUpFront<JEFCodec>(2);
    expectSameAsSplitUpFront<U01Codec>(2);
    expectSameAsSplitUpFront<CSDCodec>(2);
    // 12.3 mm: (121, 0) to (243, 0) still fits.
    expectSameAsSplitUpFront<XXXCodec>(2);
    // 25.5 mm: (-690, 5) to (-400, 5) and the long diagonal.
    expectSameAsSplitUpFront<TenOCodec>(2);
}

TEST(LongMoveWriting, PiecesStayWithinReachAndEndOnTheTarget)
{
    struct Case {
        Point from, to;
        std::int64_t reach, pieces;
    } const cases[] = {
        {{0, 0}, {121, 0}, 121, 1},   {{0, 0}, {122, 0}, 121, 2},   {{0, 0}, {-1000, 1000}, 127, 8},
        {{5, 5}, {5, 5}, 121, 1},     {{-300, 7}, {300, -7}, 121, 5},
    };
    for (const auto& c : cases) {
        const std::int64_t n =
            CodecPreflight::pieceCount(std::int64_t(c.to.x) - c.from.x, std::int64_t(c.to.y) - c.from.y, c.reach);
        EXPECT_EQ(n, c.pieces);
        Point at = c.from;
        std::int64_t emitted = 0;
        CodecPreflight::splitMove(c.from, c.to, n, [&](Point p) {
            EXPECT_LE(std::abs(p.x - at.x), c.reach);
            EXPECT_LE(std::abs(p.y - at.y), c.reach);
            at = p;
            ++emitted;
        });
        EXPECT_EQ(emitted, n);
        EXPECT_EQ(at, c.to);
    }
}
