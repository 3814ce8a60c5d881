/*
 * Checks that a scaled stitch block gets new stitches at about the original spacing instead of
 * stretched or squeezed ones. Points are in tenths of a millimetre while the runs given to
 * resampleRun are in millimetres, so 3 mm appears as 30 in the expected records. The tests go from
 * straight runs to corners, then to records that are not stitches, and last to the limits on
 * record count and coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Editing/BlockResampling.h"
#include "Engine/Editing/ResizeError.h"
#include "Engine/Foundation/ObjectTransformError.h"

namespace qm {
namespace {

AffineTransformMM scale(double s)
{
    return AffineTransformMM{s, 0, 0, s, 0, 0};
}

// A jump at the origin and `count` stitches along x, 3 mm apart.
StitchBlock straightBlock(int count)
{
    StitchBlock block(1);
    block.append(Stitch::jumpTo(Point{0, 0}));
    for (int i = 1; i <= count; ++i)
        block.append(Stitch::stitchTo(Point{30 * i, 0}));
    return block;
}

TEST(BlockResampling, KeepsStitchLength)
{
    // The 30 mm run becomes 60 mm, which at 3 mm takes 20 stitches plus the jump: 21 records.
    // Halved, it is 15 mm long and takes 5 stitches plus the jump.
    StitchBlock doubled = resampledBlock(straightBlock(10), scale(2), 400000);
    ASSERT_EQ(doubled.stitches().size(), 21u);
    EXPECT_EQ(doubled.colorIndex, 1);
    EXPECT_EQ(doubled.stitches()[0], Stitch::jumpTo(Point{0, 0}));
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(doubled.stitches()[i], Stitch::stitchTo(Point{30 * i, 0})) << i;
    StitchBlock halved = resampledBlock(straightBlock(10), scale(0.5), 400000);
    ASSERT_EQ(halved.stitches().size(), 6u);
    EXPECT_EQ(halved.stitches().back().point, (Point{150, 0}));
}

TEST(BlockResampling, CornersStayOnScaledPoints)
{
    StitchBlock block(0);
    block.append(Stitch::jumpTo(Point{0, 0}));
    for (int i = 1; i <= 5; ++i)
        block.append(Stitch::stitchTo(Point{30 * i, 0}));
    for (int i = 1; i <= 5; ++i)
        block.append(Stitch::stitchTo(Point{150, 30 * i}));
    // The corner moves from 150 to 195. Even 3 mm steps along the whole 39 mm path would fall at
    // 18 and 21 mm and cut the corner, so it appears in the output only if it is pinned.
    StitchBlock out = resampledBlock(block, scale(1.3), 400000);
    bool corner = false;
    for (const auto& s : out.stitches())
        corner = corner || s.point == Point{195, 0};
    EXPECT_TRUE(corner);

    // A gentle 19° bend is resampled through: no point is pinned at the bend.
    const double angle = 19.0 * std::acos(-1.0) / 180.0;
    std::vector<FPoint> bent{{0, 0}, {3, 0}, {6, 0}, {9, 0}, {9 + 3 * std::cos(angle), 3 * std::sin(angle)}};
    // Four steps of 3 mm scale to 18 mm, which gives six new steps. The bend lies 13.5 mm along,
    // between the points at 12 and 15 mm.
    auto points = resampleRun(bent, scale(1.5), 1000, 1000);
    EXPECT_EQ(points.size(), 6u);
    for (const auto& p : points)
        EXPECT_NE(p, (Point{135, 0}));
}

TEST(BlockResampling, PassThroughStartAndZeroSteps)
{
    StitchBlock block(0);
    block.append(Stitch::stitchTo(Point{10, 0}));
    block.append(Stitch::stitchTo(Point{40, 0}));
    block.append(Stitch::stitchTo(Point{40, 0}));
    block.append(Stitch::trim);
    block.append(Stitch::colorChange);
    block.append(Stitch::jumpTo(Point{100, 0}));
    block.append(Stitch::stitchTo(Point{130, 0}));
    StitchBlock out = resampledBlock(block, scale(2), 1000);
    std::vector<Stitch::Kind> kinds;
    for (const auto& s : out.stitches())
        kinds.push_back(s.kind);
    using K = Stitch::Kind;
    // The 3 mm stitch from 10 to 40 scales to 6 mm and becomes two, at 50 and 80. The repeated
    // point stays as one stitch of no length, and the trim and colour change pass through. After
    // the jump to 200 the last stitch is again split in two.
    EXPECT_EQ(kinds, (std::vector<K>{K::stitch, K::stitch, K::stitch, K::stitch, K::trim, K::colorChange, K::jump,
                                      K::stitch, K::stitch}));
    EXPECT_EQ(out.stitches()[0].point, (Point{20, 0}));
    EXPECT_EQ(out.stitches()[2].point, (Point{80, 0}));
    EXPECT_EQ(out.stitches()[3].point, (Point{80, 0}));
}

TEST(BlockResampling, Limits)
{
    // Ten stitches and the jump make 11 records even at scale 1, one more than the limit.
    try {
        (void)resampledBlock(straightBlock(10), scale(1), 10);
        FAIL();
    } catch (const ResizeError& e) {
        EXPECT_EQ(e, ResizeError::recordLimit(10));
        EXPECT_EQ(e.errorDescription(), "Keeping the original stitch spacing at this size needs more than 10 records "
                                        "in one block. Resize in smaller steps, or keep the stitch count instead.");
    }
    // The run would also need far more than 1000 records here, so this error type shows that
    // coordinates out of range are refused before the count is.
    EXPECT_THROW((void)resampledBlock(straightBlock(3), scale(1e9), 1000), ObjectTransformError);
}

} // namespace
} // namespace qm
