/*
 * Puts image bytes, made in memory or read from fixtures, through probeRasterImage and
 * decodeRasterImage, then compares type, size, image count, status and a few pixels. The probe
 * succeeds on a bare header; decoding adds the limits and yields RGBA pixels. Colours of the
 * shared pattern are checked in loose bands because some encoders are lossy, while GIF and PNG
 * results are compared exactly. The boolean argument asks for the stored orientation to be
 * applied, and the last one caps the number of images.
 */
#include "Platform/Image/RasterDecoder.h"

#include <gtest/gtest.h>

#include "tests/Platform/RasterTestImages.h"

namespace qm {
namespace {

using namespace testimages;

// In order: file bytes (16 MiB), longest side and total pixels, all far above what the small
// images here need.
constexpr RasterDecodeLimits roomy{1 << 24, 8192, 16'000'000};

// Rows are packed without padding, so pixel (6, 1) of a 12-wide image starts at byte (1 × 12 + 6)
// × 4 = 72. Nothing checks the bounds, so callers first assert that decoding succeeded.
std::array<std::uint8_t, 4> pixel(const RasterImage& image, std::int64_t x, std::int64_t y)
{
    const auto* p = image.rgba.data() + (y * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Lossy encoders shift colours a little; a channel counts as on above 160 and off below 96.
bool near(std::array<std::uint8_t, 4> p, int r, int g, int b)
{
    // The target only matters as zero or not. Values from 96 to 160 match neither, so a washed-out
    // channel fails either way.
    auto close = [](int value, int target) { return target ? value > 160 : value < 96; };
    return close(p[0], r) && close(p[1], g) && close(p[2], b) && p[3] == 255;
}

struct TypeCase {
    const char* name;
    ByteVector data;
    RasterImageType type;
    std::string_view identifier;
};

TEST(RasterDecoder, DecodesEveryTypeWithItsSize)
{
    std::vector<TypeCase> cases = {
        {"png", encoded(12, 8, "png"), RasterImageType::png, "public.png"},
        {"jpeg", encoded(12, 8, "jpeg"), RasterImageType::jpeg, "public.jpeg"},
        {"tiff", encoded(12, 8, "tiff"), RasterImageType::tiff, "public.tiff"},
        {"bmp", encoded(12, 8, "bmp"), RasterImageType::bmp, "com.microsoft.bmp"},
        {"webp", encoded(12, 8, "webp"), RasterImageType::webp, "org.webmproject.webp"},
        {"heic", fixture("artwork/pattern-12x8.heic"), RasterImageType::heic, "public.heic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An encoder that cannot write the format gives an empty vector, as does an absent
        // fixture; stopping here keeps that apart from a decoding error.
        ASSERT_FALSE(c.data.empty());
        auto probe = probeRasterImage(c.data);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->type, c.type);
        EXPECT_EQ(rasterTypeIdentifier(probe->type), c.identifier);
        EXPECT_EQ(probe->imageCount, 1);
        EXPECT_EQ(probe->width, 12);
        EXPECT_EQ(probe->height, 8);

        auto result = decodeRasterImage(c.data, roomy, false, 1);
        ASSERT_EQ(result.status, RasterDecodeStatus::ok);
        EXPECT_EQ(result.image.width, 12);
        EXPECT_EQ(result.image.height, 8);
        ASSERT_EQ(result.image.rgba.size(), 12u * 8 * 4);
        // The pattern's green part covers the columns below (12 + 3) / 4 = 3, so column 6 is clear
        // of it; row 1 is in the red top half and row 6 in the blue bottom half.
        EXPECT_TRUE(near(pixel(result.image, 6, 1), 255, 0, 0));
        EXPECT_TRUE(near(pixel(result.image, 6, 6), 0, 0, 255));
    }
}

TEST(RasterDecoder, SizeLimitsAreCheckedAtTheirBoundaries)
{
    // At most 4096 bytes, 8 pixels a side and 40 pixels in all. 8 × 5 = 40 meets both size limits
    // exactly, 8 × 6 = 48 breaks only the pixel count, and 9 × 1 breaks only the side.
    const RasterDecodeLimits small{4096, 8, 40};
    struct Case {
        int width, height;
        RasterDecodeStatus status;
    } cases[] = {
        {8, 5, RasterDecodeStatus::ok},       {5, 8, RasterDecodeStatus::ok},
        {8, 6, RasterDecodeStatus::tooLarge}, {9, 1, RasterDecodeStatus::tooLarge},
        {1, 9, RasterDecodeStatus::tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        auto data = encoded(c.width, c.height, "png");
        EXPECT_EQ(decodeRasterImage(data, small, false).status, c.status);
    }
    auto data = encoded(4, 4, "png");
    EXPECT_EQ(decodeRasterImage(data, RasterDecodeLimits{data.size(), 8, 40}, false).status, RasterDecodeStatus::ok);
    EXPECT_EQ(decodeRasterImage(data, RasterDecodeLimits{data.size() - 1, 8, 40}, false).status,
              RasterDecodeStatus::tooLarge);
}

TEST(RasterDecoder, HugeStatedSizeIsRefusedBeforeDecoding)
{
    // 100,000 × 100,000 pixels would need 40 GB; the header alone decides.
    auto data = pngHeaderOnly(100'000, 100'000);
    auto probe = probeRasterImage(data);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->width, 100'000);
    EXPECT_EQ(decodeRasterImage(data, roomy, false).status, RasterDecodeStatus::tooLarge);
    // Within the limits but without pixels: unreadable, not a crash.
    EXPECT_EQ(decodeRasterImage(pngHeaderOnly(4, 4), roomy, false).status, RasterDecodeStatus::unreadable);
}

TEST(RasterDecoder, ImageCountLimit)
{
    auto tiff = multiPageTiff(2);
    auto probe = probeRasterImage(tiff);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->type, RasterImageType::tiff);
    EXPECT_EQ(probe->imageCount, 2);
    // Too many images counts as unreadable, not as too large, even though each page is a single
    // pixel. A limit equal to the count passes.
    EXPECT_EQ(decodeRasterImage(tiff, roomy, false, 1).status, RasterDecodeStatus::unreadable);
    EXPECT_EQ(decodeRasterImage(tiff, roomy, false, 2).status, RasterDecodeStatus::ok);
    EXPECT_EQ(decodeRasterImage(multiPageTiff(1), roomy, false, 1).status, RasterDecodeStatus::ok);
}

TEST(RasterDecoder, GifGivesItsFirstFrame)
{
    auto gif = twoFrameGif();
    auto probe = probeRasterImage(gif);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->type, RasterImageType::gif);
    EXPECT_EQ(rasterTypeIdentifier(probe->type), "com.compuserve.gif");
    EXPECT_EQ(probe->imageCount, 2);
    auto result = decodeRasterImage(gif, roomy, true);
    ASSERT_EQ(result.status, RasterDecodeStatus::ok);
    // GIF colours come from a palette without loss, so the comparison is exact; blue here would
    // mean the second frame was taken.
    EXPECT_EQ(pixel(result.image, 0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

TEST(RasterDecoder, HeifOrientationIsAppliedOnlyWhenAsked)
{
    auto data = fixture("artwork/turned-16x8.heic");
    ASSERT_FALSE(data.empty());
    auto asStored = decodeRasterImage(data, roomy, false);
    ASSERT_EQ(asStored.status, RasterDecodeStatus::ok);
    EXPECT_EQ(asStored.image.width, 16);
    EXPECT_EQ(asStored.image.height, 8);
    auto turned = decodeRasterImage(data, roomy, true);
    ASSERT_EQ(turned.status, RasterDecodeStatus::ok);
    EXPECT_EQ(turned.image.width, 8);
    EXPECT_EQ(turned.image.height, 16);
    // The green left quarter becomes a band across one end.
    bool topGreen = near(pixel(turned.image, 4, 1), 0, 255, 0);
    bool bottomGreen = near(pixel(turned.image, 4, 14), 0, 255, 0);
    // Green at exactly one end shows a quarter turn, whichever way. An image merely resized to 8 ×
    // 16 would have no green in column 4 at either end.
    EXPECT_NE(topGreen, bottomGreen);
    EXPECT_TRUE(near(pixel(asStored.image, 1, 4), 0, 255, 0));
}

TEST(RasterDecoder, DamagedOrForeignBytesAreUnreadable)
{
    auto png = encoded(32, 32, "png");
    ByteVector truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    auto jpeg = encoded(64, 64, "jpeg");
    ByteVector truncatedJpeg(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 2 / 3));
    ByteVector heicData = fixture("artwork/pattern-12x8.heic");
    ByteVector heicTruncated(heicData.begin(), heicData.begin() + static_cast<std::ptrdiff_t>(heicData.size() / 2));
    // The bare signature names a type but carries no header. The RIFF case opens like a WebP file,
    // which uses the same container, and is told apart by the form name at bytes 8 to 11.
    std::vector<std::pair<const char*, ByteVector>> cases = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}},
        {"png signature only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}},
        {"truncated png", truncated},
        {"truncated heic", heicTruncated},
        {"truncated jpeg", truncatedJpeg},
        {"riff without webp", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decodeRasterImage(data, roomy, false).status, RasterDecodeStatus::unreadable);
    }
}

TEST(RasterDecoder, JpegThatDoesNotDecodeCompletelyIsRefused)
{
    const ByteVector jpeg = encoded(512, 384, "jpeg");
    ASSERT_GT(jpeg.size(), 1000u);
    const auto cut = [&](std::size_t size) { return ByteVector(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(size)); };
    ByteVector trailing = jpeg;
    trailing.insert(trailing.end(), {'x', 'y', 'z'});
    struct Case {
        const char* name;
        ByteVector data;
        RasterDecodeStatus status;
    };
    // The end marker is the last two bytes, FF D9, so the final case loses no picture data and
    // must still be refused. Extra bytes after the marker do no harm.
    const std::vector<Case> cases = {
        {"whole", jpeg, RasterDecodeStatus::ok},
        {"bytes after the end marker", trailing, RasterDecodeStatus::ok},
        {"half", cut(jpeg.size() / 2), RasterDecodeStatus::unreadable},
        {"nine tenths", cut(jpeg.size() * 9 / 10), RasterDecodeStatus::unreadable},
        {"without the end marker", cut(jpeg.size() - 2), RasterDecodeStatus::unreadable},
    };
    for (const auto& c : cases) {
        const auto result = decodeRasterImage(c.data, roomy, false);
        EXPECT_EQ(result.status, c.status) << c.name;
        if (c.status != RasterDecodeStatus::ok) {
            // A refused file hands out no partly decoded pixels.
            EXPECT_TRUE(result.image.rgba.empty()) << c.name;
        }
    }
}

TEST(RasterDecoder, PngEncodingRoundTrips)
{
    RasterImage image{3, 2, {}};
    // Red rises from 0 to 200 and alpha falls from 255 to 250, so each pixel is unique and a
    // swapped pixel or lost alpha breaks the comparison.
    for (int i = 0; i < 6; ++i)
        image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(i * 40), 7, 200, static_cast<std::uint8_t>(255 - i)});
    auto png = encodePNG(image);
    ASSERT_TRUE(png);
    auto back = decodeRasterImage(*png, roomy, false);
    ASSERT_EQ(back.status, RasterDecodeStatus::ok);
    EXPECT_EQ(back.probe.type, RasterImageType::png);
    EXPECT_EQ(back.image, image);
    // Three bytes cannot fill 2 × 2 pixels, which need 16, so encoding gives an empty result.
    EXPECT_FALSE(encodePNG(RasterImage{2, 2, {1, 2, 3}}));
}

} // namespace
} // namespace qm
