/*
 * Checks the conversion of photos into stitched layers of thread, from the option limits to the
 * finished stitches. Small pixel grids built in code pin down exact results: blending, grid size,
 * fill angles, refusals and the choice between satin and fill. A real photo is judged by average
 * colour distance between the plan and its source instead. The converted palette and objects then
 * go through designOf and stitched, which generates the sequence. With QM_RENDER_DIR set, the
 * photo and satin tests also write pictures to look at.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Engine/Artwork/PhotoStitch.h"
#include "Engine/Artwork/RasterDigitizingImage.h"
#include "Engine/Formats/Color/LabColor.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Model/SatinObject.h"
#include "Platform/Image/RasterDecoder.h"
#include "tests/Engine/Artwork/ArtworkTestSupport.h"
#include "tests/Engine/Vector/DXFSupport.h"

using namespace qm;
using namespace qm::test;
using Pixel = RasterPreprocessor::Pixel;

namespace {

RasterDigitizingImage photo() { return RasterDigitizingImage(readBytes(std::string(QM_TEST_DATA_DIR) + "/artwork/photo.png")); }

// Returns the message of a refusal, or an empty string when the conversion succeeds. Only
// GenerationError is caught; another exception escapes and fails the calling test.
std::string failureOf(std::int64_t w, std::int64_t h, const std::vector<Pixel>& pixels, const PhotoStitch::Options& o)
{
    try {
        PhotoStitch::convert(w, h, pixels, o);
    } catch (const GenerationError& error) {
        return error.message();
    }
    return "";
}

// Writes the cells as a PNG scaled up by `scale` when QM_RENDER_DIR is set, to look at.
void writeCells(const std::string& name, std::int64_t w, std::int64_t h, const std::vector<std::optional<RGB>>& cells)
{
    const char* dir = std::getenv("QM_RENDER_DIR");
    if (!dir)
        return;
    const int scale = 6;
    RasterImage image;
    image.width = w * scale;
    image.height = h * scale;
    // Filled with zeros, so cells without a colour stay fully transparent.
    image.rgba.assign(static_cast<std::size_t>(image.width * image.height * 4), 0);
    for (std::int64_t y = 0; y < image.height; ++y)
        for (std::int64_t x = 0; x < image.width; ++x) {
            // Integer division maps each block of 6 by 6 pixels back to its cell: pixel x = 13
            // reads column 2.
            const auto& c = cells[static_cast<std::size_t>((y / scale) * w + x / scale)];
            if (!c)
                continue;
            auto* p = &image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)];
            p[0] = c->r;
            p[1] = c->g;
            p[2] = c->b;
            p[3] = 255;
        }
    std::filesystem::create_directories(dir);
    if (auto png = encodePNG(image)) {
        std::ofstream out(std::filesystem::path(dir) / (name + ".png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
}

} // namespace

// The planned appearance is exact: linear-light blending in palette order.
TEST(PhotoStitchAppearance, BlendsInLinearLight)
{
    PhotoStitch::Result result;
    result.palette = {ColorStop{RGB(0, 0, 0)}, ColorStop{RGB(255, 0, 0)}};
    result.width = 4;
    result.height = 1;
    result.source = {RGB(1, 1, 1), RGB(1, 1, 1), RGB(1, 1, 1), std::nullopt};
    // One row per palette entry, one column per cell. The last cell has full coverage but no
    // source colour, and must still come out empty.
    result.coverage = {{0, 0.5, 1, 1}, {0, 0, 0.5, 0}};
    const auto planned = result.plannedAppearance(RGB(255, 255, 255));
    ASSERT_EQ(planned.size(), 4u);
    EXPECT_EQ(planned[0], RGB(255, 255, 255));
    // Half black over white in linear light is 0.5, which encodes as 188.
    EXPECT_EQ(planned[1], RGB(188, 188, 188));
    // Black, then half red: (0.5, 0, 0) → 188, 0, 0.
    EXPECT_EQ(planned[2], RGB(188, 0, 0));
    EXPECT_EQ(planned[3], std::nullopt);
}

// Each refused case moves the defaults just outside one limit, so that a failure points at the
// rule concerned. All of them share one message, which is why the case name is attached to the
// expectation.
TEST(PhotoStitch, OptionLimits)
{
    const std::vector<Pixel> pixels(20 * 10, Pixel{RGB(40, 40, 40), 255});
    const std::string limits = kPhotoOptionsMessage;
    struct Case {
        std::string name;
        void (*change)(PhotoStitch::Options&);
        bool refused;
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Case.
    const std::vector<Case> cases{
        {"defaults", [](PhotoStitch::Options&) {}, false},
        {"1 thread", [](PhotoStitch::Options& o) { o.threadCount = 1; }, true},
        {"9 threads", [](PhotoStitch::Options& o) { o.threadCount = 9; }, true},
        {"7 tones", [](PhotoStitch::Options& o) { o.toneSteps = 7; }, true},
        {"width 9.9", [](PhotoStitch::Options& o) { o.widthMM = 9.9; }, true},
        {"width 400", [](PhotoStitch::Options& o) { o.widthMM = 400; }, false},
        {"solid 0.2", [](PhotoStitch::Options& o) { o.solidSpacingMM = 0.2; }, true},
        {"solid = sparsest", [](PhotoStitch::Options& o) { o.solidSpacingMM = 1; o.sparsestSpacingMM = 1; }, true},
        {"sparsest 5.1", [](PhotoStitch::Options& o) { o.sparsestSpacingMM = 5.1; }, true},
        {"15 cells", [](PhotoStitch::Options& o) { o.resolution = 15; }, true},
        {"257 cells", [](PhotoStitch::Options& o) { o.resolution = 257; }, true},
        {"NaN angle", [](PhotoStitch::Options& o) { o.angle = NAN; }, true},
        {"overlap 6", [](PhotoStitch::Options& o) { o.edgeOverlapMM = 6; }, true},
        {"budget 0.5", [](PhotoStitch::Options& o) { o.layerBudget = 0.5; }, true},
        {"region 0", [](PhotoStitch::Options& o) { o.minimumRegionCells = 0; }, true},
    };
    for (const auto& c : cases) {
        PhotoStitch::Options o;
        c.change(o);
        EXPECT_EQ(failureOf(20, 10, pixels, o), c.refused ? limits : "") << c.name;
    }
    // A locked palette that is present but empty is not the same as no lock: it is refused, with a
    // message of its own.
    PhotoStitch::Options locked;
    locked.lockedPalette = std::vector<ColorStop>{};
    EXPECT_EQ(failureOf(20, 10, pixels, locked), "Lock to 1\u201332 thread colors.");
    EXPECT_EQ(failureOf(0, 0, {}, {}), "The photo has no pixels.");
    // The number of pixels must match the size: 199 pixels cannot fill 20 by 10.
    EXPECT_EQ(failureOf(20, 10, std::vector<Pixel>(199), {}), "The photo has no pixels.");
    EXPECT_EQ(failureOf(20, 10, std::vector<Pixel>(200, Pixel{RGB(0, 0, 0), 0}), {}), "The photo is fully transparent.");
    // These pixels are opaque, so they pass the transparency check and are refused only for being
    // too near the default fabric colour.
    EXPECT_EQ(failureOf(20, 10, std::vector<Pixel>(200, Pixel{RGB(254, 254, 254), 255}), {}),
              "Every color in the photo is close to the fabric; nothing would be sewn.");
}

TEST(PhotoStitch, GridSizesAnglesAndDeterminism)
{
    // A gradient in red and blue, so that several threads and tones are needed. Red ends at 198
    // and blue at 53, so the casts to a byte lose nothing.
    std::vector<Pixel> pixels;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            pixels.push_back(Pixel{RGB(static_cast<std::uint8_t>(x * 2), 60, static_cast<std::uint8_t>(200 - y * 3)), 255});
    PhotoStitch::Options o;
    o.threadCount = 3;
    const auto result = PhotoStitch::convert(100, 50, pixels, o);
    // The longer side is reduced to 96 cells and the shorter follows in proportion, 96 * 50 / 100
    // = 48. Over a width of 100 mm a cell is then about 1.04 mm wide.
    EXPECT_EQ(result.width, 96);
    EXPECT_EQ(result.height, 48);
    EXPECT_DOUBLE_EQ(result.pitchMM, 100.0 / 96);
    // The same input plans the same (object ids are new each time).
    auto again = PhotoStitch::convert(100, 50, pixels, o);
    ASSERT_EQ(again.objects.size(), result.objects.size());
    // Takes over the ids of the first result, so that the comparison below can cover everything
    // else in the two results.
    for (std::size_t i = 0; i < again.objects.size(); ++i)
        again.objects[i].modifyBase([&](ObjectBase& base) { base.id = result.objects[i].id(); });
    EXPECT_EQ(again, result);
    // Collects the distinct fill angles of each palette entry, indexed by colour; three threads
    // are asked for, so eight slots leave room.
    std::set<double> angles[8];
    for (const auto& object : result.objects) {
        const auto* fill = object.as<FillObject>();
        ASSERT_NE(fill, nullptr);
        EXPECT_TRUE(fill->parameters.underlay.kinds.empty());
        EXPECT_EQ(fill->base.toneSpacing, true);
        angles[fill->base.colorIndex].insert(fill->parameters.angle);
    }
    const double n = static_cast<double>(result.palette.size());
    for (std::size_t k = 0; k < result.palette.size(); ++k)
        if (!angles[k].empty()) {
            // The layers are spread evenly over 180 degrees from 45 on, so that they cross rather
            // than lie on each other: three colours give 45, 105 and 165, and a fourth of four
            // wraps from 180 to 0. Expecting a set of one value also demands that all fills of a
            // colour share their angle.
            EXPECT_EQ(angles[k], (std::set<double>{std::fmod(45 + static_cast<double>(k) * 180 / n, 180)})) << k;
        }
    // A picture smaller than the resolution keeps one cell per pixel.
    const auto small = PhotoStitch::convert(20, 10, std::vector<Pixel>(200, Pixel{RGB(30, 30, 90), 255}), o);
    EXPECT_EQ(small.width, 20);
    EXPECT_EQ(small.height, 10);
}

// The photo planned and stitched; set QM_RENDER_DIR to compare photo-planned.png,
// photo-layers.png and photo-continuous.png with the source at arm's length.
TEST(PhotoStitch, PhotoLooksLikeThePhoto)
{
    const auto image = photo();
    PhotoStitch::Options o;
    o.widthMM = 120;
    const auto layered = PhotoStitch::convert(image.width, image.height, image.pixels, o);
    EXPECT_GE(layered.palette.size(), 2u);
    const auto planned = layered.plannedAppearance(o.fabric);
    writeCells("photo-source", layered.width, layered.height, layered.source);
    writeCells("photo-planned", layered.width, layered.height, planned);
    // On average the plan stays near the photo.
    double error = 0;
    int count = 0;
    for (std::size_t i = 0; i < planned.size(); ++i)
        if (planned[i]) {
            // Compares lightness only. Reading the source here relies on a planned colour existing
            // only where the source has one.
            error += std::abs(LabColor(*planned[i]).l - LabColor(*layered.source[i]).l);
            ++count;
        }
    EXPECT_LT(error / count, 12.0);
    // Colour distance (Lab) over the whole photo, and over its small pink nose, which
    // clustering by area alone gives to a brown thread (ΔE 13.9 and 16.4 that way).
    double distance = 0, nose = 0;
    int noseCells = 0;
    for (std::size_t i = 0; i < planned.size(); ++i)
        if (planned[i]) {
            const LabColor a(*layered.source[i]), b(*planned[i]);
            // The plain Euclidean distance in Lab, which counts hue as well as lightness.
            const double d = std::sqrt((a.l - b.l) * (a.l - b.l) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b));
            distance += d;
            // A high a value means strongly red or pink, which is how the nose is found without
            // fixed coordinates. It gets its own average because so few cells would hardly move
            // the one for the whole photo.
            if (a.a > 20) {
                nose += d;
                ++noseCells;
            }
        }
    EXPECT_LT(distance / count, 12.0);
    // Stops the test before the division below if too few cells were picked, as their average
    // would say little.
    ASSERT_GT(noseCells, 50);
    EXPECT_LT(nose / noseCells, 13.0);
    const auto sequence = stitched(designOf(layered.palette, layered.objects), "photo-layers");
    EXPECT_GT(sequence.totalStitchCount(), 2000);

    // Only this switch changes, so both modes are run on the same photo with the same settings.
    o.continuousCoverage = true;
    const auto continuous = PhotoStitch::convert(image.width, image.height, image.pixels, o);
    // The cell limit holds for the coverage fields of all objects together, so their sizes are
    // summed before the comparison.
    std::int64_t fieldCells = 0;
    for (const auto& object : continuous.objects) {
        const auto& fill = *object.as<FillObject>();
        ASSERT_TRUE(fill.coverage.has_value());
        fieldCells += fill.coverage->width * fill.coverage->height;
        EXPECT_LE(fill.coverage->width, continuous.width);
    }
    EXPECT_LE(fieldCells, PhotoStitch::maximumCoverageCells);
    stitched(designOf(continuous.palette, continuous.objects), "photo-continuous");
}

// Narrow tone regions as satins: a 3-cell bar (about 3 mm) becomes a satin column at its
// tone's spacing with rails along its length; an 8-cell bar (over 6 mm), a square and a
// thin bar with a side branch stay fills; continuous mode and the default keep fills only.
TEST(PhotoStitch, PreferSatinTurnsNarrowStripsIntoSatins)
{
    // The picture is as large as the default grid, so one pixel is one cell of about 1.04 mm and
    // the bars below can be read as cell counts.
    const int w = 96, h = 96;
    std::vector<Pixel> pixels(w * h, Pixel{RGB(255, 255, 255), 255});
    // Fills a rectangle whose right and lower edges are exclusive: 10 to 13 is three cells high.
    auto paint = [&](int x0, int y0, int x1, int y1, std::uint8_t grey) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                pixels[static_cast<std::size_t>(y * w + x)] = Pixel{RGB(grey, grey, grey), 255};
    };
    paint(10, 10, 80, 13, 0);  // thin bar
    paint(10, 30, 80, 38, 0);  // wide bar
    paint(10, 50, 40, 80, 0);  // square
    paint(60, 50, 63, 90, 0);  // thin vertical bar…
    // Starts at x = 63, where the vertical bar ends, so the two touch and form one region.
    paint(63, 60, 70, 62, 0);  // …with a branch
    PhotoStitch::Options o;
    // Two is the smallest thread count the options accept.
    o.threadCount = 2;
    o.smoothTones = false;
    o.preferSatin = true;
    const auto result = PhotoStitch::convert(w, h, pixels, o);
    std::vector<const SatinObject*> satins;
    int fills = 0;
    for (const auto& object : result.objects) {
        if (const auto* satin = object.as<SatinObject>())
            satins.push_back(satin);
        else if (object.as<FillObject>())
            ++fills;
    }
    // The four dark regions give one satin and three fills; the white around them adds no object.
    ASSERT_EQ(satins.size(), 1u);
    EXPECT_EQ(fills, 3);
    const auto& satin = *satins[0];
    // Black is sewn at the closest spacing, so the satin's density has to equal the solid spacing.
    EXPECT_NEAR(satin.parameters.density, o.solidSpacingMM, 1e-12);
    EXPECT_TRUE(satin.parameters.underlay.kinds.empty());
    EXPECT_TRUE(satin.base.toneSpacing);
    // Rails run the bar's length (70 cells of 100/96 mm), about 3 mm apart.
    for (const Polyline* rail : {&satin.rails.left, &satin.rails.right}) {
        const auto bounds = *rail->bounds();
        // 70 cells make 72.9 mm. Rails laid across the bar instead of along it would be only about
        // 3 mm wide and fail here.
        EXPECT_NEAR(bounds.width(), 70 * 100.0 / 96, 2.0);
        EXPECT_LT(bounds.height(), 5.0);
    }
    const auto sequence = stitched(designOf(result.palette, result.objects), "photo-prefer-satin");
    EXPECT_GT(sequence.totalStitchCount(), 500);

    // preferSatin is still on here, which shows that continuous coverage overrides it.
    o.continuousCoverage = true;
    for (const auto& object : PhotoStitch::convert(w, h, pixels, o).objects)
        EXPECT_NE(object.as<FillObject>(), nullptr);
    // Switched back, so that the last loop tests preferSatin being off and nothing else.
    o.continuousCoverage = false;
    o.preferSatin = false;
    for (const auto& object : PhotoStitch::convert(w, h, pixels, o).objects)
        EXPECT_NE(object.as<FillObject>(), nullptr);
}
