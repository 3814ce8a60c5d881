#include "Platform/Image/RasterDecoder.h"

#include <gtest/gtest.h>

#include "tests/Platform/RasterTestImages.h"

namespace qm {
namespace {

using namespace testimages;

// A HEIC grid image whose headers state 8 × 16 pixels while its grid data asks for a canvas of
// 4137 × 2048 (the tile data is zeroed, so no tile decodes). The canvas size is only known
// to libheif, so the decoder must hold libheif to the side limit: otherwise the canvas is
// allocated (hundreds of megabytes for a 678-byte file) and the broken tiles make the file
// merely unreadable.
TEST(RasterDecoderHeif, GridCanvasOverTheSideLimitIsTooLargeBeforeTilesAreDecoded)
{
    const ByteVector data = fixture("platform/grid-canvas-4137x2048.heic");
    ASSERT_FALSE(data.empty());
    auto probe = probeRasterImage(data);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->type, RasterImageType::heic);
    EXPECT_EQ(probe->width, 8);
    EXPECT_EQ(probe->height, 16);

    struct Case {
        RasterDecodeLimits limits;
        bool applyOrientation;
    };
    const Case cases[] = {
        {{1 << 20, 512, 512 * 256}, false},
        {{1 << 20, 512, 512 * 256}, true},
        {{1 << 20, 4000, 16'000'000}, false},
        {{1 << 20, 2048, 16'000'000}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.limits.maxSide << (c.applyOrientation ? " oriented" : ""));
        const RasterDecodeResult result = decodeRasterImage(data, c.limits, c.applyOrientation);
        EXPECT_EQ(result.status, RasterDecodeStatus::tooLarge);
        EXPECT_TRUE(result.image.rgba.empty());
    }
}

TEST(RasterDecoderHeif, SideLimitLeavesOrdinaryHeicAlone)
{
    // Limits exactly at the stated size still decode, with and without orientation.
    const ByteVector plain = fixture("artwork/pattern-12x8.heic");
    const RasterDecodeResult atLimit = decodeRasterImage(plain, {1 << 20, 12, 96}, false);
    ASSERT_EQ(atLimit.status, RasterDecodeStatus::ok);
    EXPECT_EQ(atLimit.image.width, 12);
    EXPECT_EQ(atLimit.image.height, 8);
    EXPECT_EQ(decodeRasterImage(plain, {1 << 20, 11, 96}, false).status, RasterDecodeStatus::tooLarge);

    const ByteVector turned = fixture("artwork/turned-16x8.heic");
    ASSERT_TRUE(probeRasterImage(turned));
    const auto side = std::max(probeRasterImage(turned)->width, probeRasterImage(turned)->height);
    for (bool oriented : {false, true}) {
        SCOPED_TRACE(oriented);
        EXPECT_EQ(decodeRasterImage(turned, {1 << 20, side, side * side}, oriented).status, RasterDecodeStatus::ok);
    }
}

} // namespace
} // namespace qm
