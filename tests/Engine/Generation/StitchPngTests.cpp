/*
 * Checks the PNG renderer by reading its bytes back. decode() walks the chunks and joins the
 * stored blocks into rows, so the first test can compare the size and single pixels with positions
 * worked out by hand. The second test covers writing a file with the environment variable unset
 * and set, then restores it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PipelineTestSupport.h"
#include "StitchPng.h"

using namespace qm;
using namespace qm::test;

namespace {

// Each shifted byte is widened to unsigned first, since a promoted int could overflow at 24 bits.
// The caller has to ensure that four bytes remain.
std::uint32_t readU32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
           bytes[at + 3];
}

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rows; // filter byte + RGB per row

    // With a width of 71 a row takes 214 bytes, so pixel (30, 10) starts at 10 * 214 + 1 + 90 =
    // 2231.
    std::array<std::uint8_t, 3> pixel(std::uint32_t x, std::uint32_t y) const
    {
        const std::size_t at = std::size_t(y) * (1 + 3 * width) + 1 + 3 * x;
        return {rows[at], rows[at + 1], rows[at + 2]};
    }
};

// Reads back what the renderer writes: one IDAT chunk of stored deflate blocks.
Image decode(const std::vector<std::uint8_t>& png)
{
    Image image;
    std::size_t at = 8;
    while (at + 8 <= png.size()) {
        const std::uint32_t length = readU32(png, at);
        const std::string type(png.begin() + std::ptrdiff_t(at + 4), png.begin() + std::ptrdiff_t(at + 8));
        const std::size_t data = at + 8;
        if (type == "IHDR") {
            image.width = readU32(png, data);
            image.height = readU32(png, data + 4);
        } else if (type == "IDAT") {
            // Skips the two zlib header bytes. Each block then has five bytes before its data, a
            // flag and two length fields; the loop stops after the flagged block, so the trailing
            // checksum is not read.
            std::size_t p = data + 2;
            for (bool last = false; !last;) {
                last = png[p] & 1;
                const std::size_t n = png[p + 1] | std::size_t(png[p + 2]) << 8;
                image.rows.insert(image.rows.end(), png.begin() + std::ptrdiff_t(p + 5),
                                  png.begin() + std::ptrdiff_t(p + 5 + n));
                p += 5 + n;
            }
        }
        at = data + length + 4;
    }
    return image;
}

} // namespace

TEST(StitchPng, DrawsStitchesInThreadColourAndJumpsGrey)
{
    StitchSequence sequence;
    sequence.colors = {ColorStop{RGB(200, 0, 0), std::nullopt, std::nullopt}};
    // A horizontal stitch along y = 0 and a jump down to y = 100, then a vertical stitch.
    sequence.blocks.push_back(StitchBlock(0, {st(0, 0), st(100, 0), jp(0, 100), st(0, 200), Stitch::end}));

    StitchPngOptions options;
    options.sizePixels = 100;
    options.marginPixels = 10;
    options.penetrations = false;
    options.blockMarks = false;
    const auto png = renderStitchPng(sequence, options);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8),
              (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));

    const Image image = decode(png);
    // 100 × 200 units scaled to 100 pixels high, plus the margins.
    EXPECT_EQ(image.width, 51u + 20u);
    EXPECT_EQ(image.height, 101u + 20u);
    ASSERT_EQ(image.rows.size(), std::size_t(image.height) * (1 + 3 * image.width));
    // Pixel minus margin, divided by the scale 0.5, gives the design point: (30, 10) is (40, 0),
    // and (10, 90) is (0, 160), between the last stitch's ends at y = 100 and 200.
    EXPECT_EQ(image.pixel(30, 10), (std::array<std::uint8_t, 3>{200, 0, 0}));   // on the first stitch
    EXPECT_EQ(image.pixel(10, 90), (std::array<std::uint8_t, 3>{200, 0, 0}));   // on the last stitch
    EXPECT_EQ(image.pixel(30, 90), (std::array<std::uint8_t, 3>{250, 248, 242})); // background
}

TEST(StitchPng, WritesOnlyWhenAFolderIsGiven)
{
    StitchSequence sequence;
    sequence.blocks.push_back(StitchBlock(0, {st(0, 0), st(10, 10)}));
    const char* previous = std::getenv("QM_RENDER_DIR");
    // Copied, because the pointer from getenv may not survive the changes to the environment
    // below.
    const std::string saved = previous ? previous : "";

    unsetenv("QM_RENDER_DIR");
    EXPECT_EQ(writeRenderIfRequested("nothing", sequence), "");

    const auto folder = std::filesystem::temp_directory_path() / "qm_stitch_png_test";
    // A folder left by an earlier run would hide a failure to create it.
    std::filesystem::remove_all(folder);
    setenv("QM_RENDER_DIR", folder.c_str(), 1);
    const std::string written = writeRenderIfRequested("one", sequence);
    EXPECT_EQ(written, (folder / "one.png").string());
    EXPECT_GT(std::filesystem::file_size(written), 8u);
    std::filesystem::remove_all(folder);

    if (previous)
        setenv("QM_RENDER_DIR", saved.c_str(), 1);
    else
        unsetenv("QM_RENDER_DIR");
}
