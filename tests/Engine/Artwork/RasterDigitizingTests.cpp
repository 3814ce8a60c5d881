/*
 * Checks the way from image bytes to stitchable objects: RasterDigitizingImage decodes and shrinks
 * a picture, RasterPreprocessor::process turns its pixels into a palette, labels and regions, and
 * RasterFillConversion::objects turns that result into fills or satin columns in millimetres.
 * Small cases are drawn as text with art() and read back with labelsText(), while larger ones load
 * pictures from the test data folder. Refusals are compared by their exact text through message().
 * Where stitches are generated, designOf needs the palette of the same process() result, because
 * the objects' colour indexes point into it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Engine/Artwork/RasterDigitizingImage.h"
#include "Engine/Artwork/RasterFillConversion.h"
#include "Engine/Artwork/RasterPreprocessor.h"
#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "tests/Engine/Artwork/ArtworkTestSupport.h"
#include "tests/Engine/Vector/DXFSupport.h"

using namespace qm;
using namespace qm::test;
using Pixel = RasterPreprocessor::Pixel;

namespace {

std::string dataPath(const std::string& name) { return std::string(QM_TEST_DATA_DIR) + "/artwork/" + name; }

RasterDigitizingImage picture(const std::string& name) { return RasterDigitizingImage(readBytes(dataPath(name))); }

// The sheet's preparation settings.
RasterPreprocessor::Settings sheetSettings()
{
    RasterPreprocessor::Settings s;
    s.colorCount = 6;
    // Large enough to drop the one-pixel speck that the logo contains.
    s.minimumRegionPixels = 12;
    // Below the 9 at which the hole in the logo's bar closes, so tests using these settings
    // unchanged see the bar with its hole open.
    s.maximumHolePixels = 6;
    s.mergeSimilarDeltaE = 8.0;
    s.foldEdgeShadesAbove = 0.7;
    return s;
}

// Returns the text of a thrown GenerationError, or an empty string when the action completes, so
// one string comparison covers both refusal and acceptance. Any other exception type passes
// through and fails the test.
std::string message(const std::function<void()>& action)
{
    try {
        action();
    } catch (const GenerationError& error) {
        return error.message();
    }
    return "";
}

// An image from rows of characters: '.' is transparent, other letters look up `colors`.
struct Art {
    std::int64_t width = 0, height = 0;
    std::vector<Pixel> pixels;
};

// The width comes from the first row alone, so there must be at least one row and all rows must be
// equally long; otherwise the pixel count no longer equals width times height. A letter without an
// entry in `colors` throws from at().
Art art(const std::vector<std::string>& rows, const std::map<char, RGB>& colors)
{
    Art out;
    out.height = static_cast<std::int64_t>(rows.size());
    out.width = static_cast<std::int64_t>(rows[0].size());
    for (const auto& row : rows)
        for (char c : row)
            out.pixels.push_back(c == '.' ? Pixel{RGB(0, 0, 0), 0} : Pixel{colors.at(c), 255});
    return out;
}

// The labels as text, numbered by first appearance so the palette order does not matter.
std::string labelsText(const RasterPreprocessor::Result& result)
{
    std::map<std::int64_t, char> names;
    std::string out;
    for (std::int64_t y = 0; y < result.height; ++y) {
        for (std::int64_t x = 0; x < result.width; ++x) {
            const auto l = result.labels[static_cast<std::size_t>(y * result.width + x)];
            // Negative labels are pixels without a region and never enter the map. Since C++17 the
            // right side of an assignment is evaluated first, so size() is read before names[l]
            // inserts its key: the first label met becomes '0' and the second '1', whatever their
            // palette indexes are.
            if (l >= 0 && !names.count(l))
                names[l] = static_cast<char>('0' + names.size());
            out += l < 0 ? '.' : names[l];
        }
        out += '\n';
    }
    return out;
}

// Shoelace formula. The modulo closes the ring, so the first point need not be repeated at the
// end, and the absolute value makes the result independent of the turning direction. A rectangle
// of 2 by 3 sums to 12 and gives 6; an empty ring gives 0.
double area(const Polyline& ring)
{
    double twice = 0;
    for (std::size_t i = 0; i < ring.points.size(); ++i) {
        const auto& a = ring.points[i];
        const auto& b = ring.points[(i + 1) % ring.points.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2;
}

// Holes can be subtracted whichever way they turn, because area() is unsigned.
double fillArea(const FillObject& fill)
{
    double total = area(fill.outline);
    for (const auto& hole : fill.holes)
        total -= area(hole);
    return total;
}

const std::map<char, RGB> abc{{'a', RGB(200, 0, 0)}, {'b', RGB(0, 0, 200)}, {'c', RGB(0, 160, 0)}};

} // namespace

TEST(RasterDigitizingImage, SamplingSizesAndUnpremultiply)
{
    struct Size {
        std::int64_t w, h, outW, outH;
    };
    // The longer side is limited to 256 and the other follows in proportion, rounded: 10 * 256 /
    // 300 = 8.53 gives 9. A side never falls below one pixel (8192x1 would give 0.03), and images
    // within the limit keep their size rather than being enlarged.
    for (const Size& s : std::vector<Size>{{300, 10, 256, 9}, {10, 300, 9, 256}, {100, 50, 100, 50}, {8192, 1, 256, 1},
                                           {1, 1, 1, 1}}) {
        const std::vector<std::uint8_t> rgba(static_cast<std::size_t>(s.w * s.h * 4), 255);
        const auto image = RasterDigitizingImage::sampled(s.w, s.h, rgba);
        EXPECT_EQ(image.width, s.outW) << s.w << "x" << s.h;
        EXPECT_EQ(image.height, s.outH) << s.w << "x" << s.h;
        EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(s.outW * s.outH));
    }
    // One pixel through premultiplied 8-bit storage and back.
    struct Channel {
        std::uint8_t value, alpha, expected;
    };
    // Colour is stored multiplied by alpha and rounded, so low alpha loses precision. 200 at alpha
    // 128 is stored as 100 and returns as 199; 3 is stored as 2 and returns as 4; 200 at alpha 1
    // is stored as 1 and returns as 255. At alpha 0 nothing can be recovered, and the result is 0.
    for (const Channel& c : std::vector<Channel>{{200, 0, 0}, {200, 1, 255}, {200, 128, 199}, {200, 255, 200},
                                                 {3, 128, 4}, {255, 128, 255}}) {
        const auto image = RasterDigitizingImage::sampled(1, 1, {c.value, c.value, c.value, c.alpha});
        EXPECT_EQ(image.pixels[0].color.r, c.expected) << int(c.value) << "/" << int(c.alpha);
        EXPECT_EQ(image.pixels[0].alpha, c.alpha);
    }
    // Bytes that form no image are reported by the constructor with the artwork's own error type,
    // which message() would not catch.
    EXPECT_THROW(RasterDigitizingImage(std::vector<std::uint8_t>{1, 2, 3}), RasterArtwork::Error);
}

// Regions of the flat logo agree with skimage's 4-connected labelling (make_raster_oracle.py).
TEST(RasterPreprocessor, LogoRegionsAgreeWithSkimage)
{
    std::ifstream in(dataPath("raster_oracle.json"));
    const auto oracle = nlohmann::json::parse(in);
    const auto image = picture("logo.png");
    // Both sides are under 256, so no resampling takes place and the region sizes can be compared
    // with the oracle pixel for pixel.
    ASSERT_EQ(image.width, 120);
    ASSERT_EQ(image.height, 90);
    // Groups region sizes by colour and sorts them, so neither the order of the regions nor that
    // of the palette affects the comparison.
    auto areasByColor = [](const RasterPreprocessor::Result& result) {
        std::map<std::string, std::vector<std::int64_t>> out;
        for (const auto& region : result.regions)
            out[result.palette[static_cast<std::size_t>(region.colorIndex)].rgb.hex()].push_back(
                static_cast<std::int64_t>(region.pixels.size()));
        for (auto& [key, areas] : out)
            std::sort(areas.begin(), areas.end());
        return out;
    };
    // Default settings must not clean anything up: the result is compared with the unfiltered
    // labelling.
    RasterPreprocessor::Settings plain;
    const auto all = RasterPreprocessor::process(image.width, image.height, image.pixels, plain, std::nullopt);
    EXPECT_EQ(areasByColor(all), (oracle["all"].get<std::map<std::string, std::vector<std::int64_t>>>()));
    EXPECT_EQ(all.palette.size(), 4u);
    EXPECT_EQ(all.palette[0].name, "Artwork color 1");

    RasterPreprocessor::Settings cleanup;
    cleanup.minimumRegionPixels = 12;
    const auto cleaned = RasterPreprocessor::process(image.width, image.height, image.pixels, cleanup, std::nullopt);
    EXPECT_EQ(areasByColor(cleaned), (oracle["atLeast12"].get<std::map<std::string, std::vector<std::int64_t>>>()));
    // Counts only pixels that became transparent. A speck that takes on the colour around it is
    // not counted, as the first of the CleanupCases shows.
    EXPECT_EQ(cleaned.removedPixels, 1);

    // The limit is inclusive, and the minimum of 12 set above still applies. With its hole closed,
    // the bar is a full rectangle of 13 by 70, which is the 910 pixels expected below.
    cleanup.maximumHolePixels = 9;
    const auto filled = RasterPreprocessor::process(image.width, image.height, image.pixels, cleanup, std::nullopt);
    EXPECT_EQ(filled.filledPixels, 9);
    EXPECT_EQ(areasByColor(filled).at("#1E3CC8"), std::vector<std::int64_t>{910});
}

TEST(RasterPreprocessor, CleanupCases)
{
    struct Case {
        std::string name;
        std::vector<std::string> rows;
        RasterPreprocessor::Settings settings;
        std::string expected;
        std::int64_t removed, filled;
    };
    RasterPreprocessor::Settings specks;
    specks.minimumRegionPixels = 3;
    RasterPreprocessor::Settings holes;
    holes.maximumHolePixels = 4;
    // A region under the minimum takes the colour it touches, which leaves the removed count at 0,
    // and is dropped only when it stands alone. A hole is filled only if it is within the limit,
    // does not reach the image border and is surrounded by a single colour; with two colours
    // around it there is no single one to fill it with.
    const std::vector<Case> cases{
        {"speck joins its surroundings", {"aaaa", "abaa", "aaaa"}, specks, "0000\n0000\n0000\n", 0, 0},
        {"lone speck is dropped", {"aaa..", "aaa.b", "aaa.."}, specks, "000..\n000..\n000..\n", 1, 0},
        {"enclosed hole is filled", {"aaaa", "a..a", "aaaa"}, holes, "0000\n0000\n0000\n", 0, 2},
        {"hole at the border stays", {"a..a", "aaaa", "aaaa"}, holes, "0..0\n0000\n0000\n", 0, 0},
        {"hole between two colours stays", {"aaabbb", "aa..bb", "aaabbb"}, holes, "000111\n00..11\n000111\n", 0, 0},
    };
    for (const auto& c : cases) {
        const Art a = art(c.rows, abc);
        const auto result = RasterPreprocessor::process(a.width, a.height, a.pixels, c.settings, std::nullopt);
        EXPECT_EQ(labelsText(result), c.expected) << c.name;
        EXPECT_EQ(result.removedPixels, c.removed) << c.name;
        EXPECT_EQ(result.filledPixels, c.filled) << c.name;
    }
}

TEST(RasterPreprocessor, LockedPaletteKeepsNamesAndUsedEntries)
{
    const Art a = art({"aab", "aab"}, {{'a', RGB(250, 10, 10)}, {'b', RGB(10, 10, 240)}});
    const std::vector<ColorStop> lock{ColorStop{RGB(0, 255, 0), std::string("Green")},
                                      ColorStop{RGB(255, 0, 0), std::string("Red")},
                                      ColorStop{RGB(0, 0, 255), std::string("Blue")}};
    // Each pixel takes the closest locked colour, so (250, 10, 10) becomes Red. No pixel takes
    // Green, so it leaves the palette and the remaining entries move up in their locked order: Red
    // is index 0 here, although it is index 1 in `lock`.
    const auto result = RasterPreprocessor::process(a.width, a.height, a.pixels, {}, lock);
    ASSERT_EQ(result.palette.size(), 2u);
    EXPECT_EQ(result.palette[0].name, "Red");
    EXPECT_EQ(result.palette[1].name, "Blue");
    EXPECT_EQ(labelsText(result), "001\n001\n");
}

TEST(RasterPreprocessor, MergesLookAlikesAndFoldsEdgeShades)
{
    // Two reds 2 ΔE apart become one thread with merging on.
    const Art near = art({"ab", "ab"}, {{'a', RGB(200, 0, 0)}, {'b', RGB(204, 2, 0)}});
    RasterPreprocessor::Settings merge;
    merge.mergeSimilarDeltaE = 8;
    EXPECT_EQ(RasterPreprocessor::process(near.width, near.height, near.pixels, merge, std::nullopt).palette.size(), 1u);
    // The default settings keep both reds, so merging has to be asked for.
    EXPECT_EQ(RasterPreprocessor::process(near.width, near.height, near.pixels, {}, std::nullopt).palette.size(), 2u);
    // A one-pixel-wide shade between two solid colours folds into them.
    const Art shade = art({"aaaacbbbb", "aaaacbbbb", "aaaacbbbb", "aaaacbbbb"}, abc);
    // The stripe's green is no mixture of the red and blue beside it, yet it has to fold, leaving
    // two of the three colours.
    RasterPreprocessor::Settings fold;
    fold.foldEdgeShadesAbove = 0.7;
    const auto folded = RasterPreprocessor::process(shade.width, shade.height, shade.pixels, fold, std::nullopt);
    EXPECT_EQ(folded.palette.size(), 2u);
}

TEST(RasterPreprocessor, Limits)
{
    const std::string limits = "Use at most 65,536 pixels, 1\u201316 colors and valid pixel cleanup limits.";
    const std::vector<Pixel> one(1);
    // An empty result means the input was accepted. A lock of nullopt means no lock at all, which
    // differs from an empty list: that one is refused below.
    auto run = [&](std::int64_t w, std::int64_t h, const std::vector<Pixel>& pixels, RasterPreprocessor::Settings s,
                   std::optional<std::vector<ColorStop>> lock = std::nullopt) {
        return message([&] { RasterPreprocessor::process(w, h, pixels, s, lock); });
    };
    RasterPreprocessor::Settings s;
    EXPECT_EQ(run(0, 1, {}, s), limits);
    // The buffer must hold exactly width times height pixels; here one is given for two.
    EXPECT_EQ(run(1, 2, one, s), limits);
    EXPECT_EQ(run(65'537, 1, std::vector<Pixel>(65'537), s), limits);
    // The pixel limit is inclusive: 65,536 passes and one more is refused.
    EXPECT_EQ(run(65'536, 1, std::vector<Pixel>(65'536), s), "");
    // Changes one setting from its default on a valid one-pixel image, so a refusal can only come
    // from that setting.
    auto with = [&](auto change) {
        RasterPreprocessor::Settings t;
        change(t);
        return run(1, 1, one, t);
    };
    EXPECT_EQ(with([](auto& t) { t.colorCount = 0; }), limits);
    EXPECT_EQ(with([](auto& t) { t.colorCount = 17; }), limits);
    EXPECT_EQ(with([](auto& t) { t.colorCount = 16; }), "");
    EXPECT_EQ(with([](auto& t) { t.minimumRegionPixels = 0; }), limits);
    EXPECT_EQ(with([](auto& t) { t.maximumHolePixels = -1; }), limits);
    EXPECT_EQ(with([](auto& t) { t.maximumHolePixels = 65'537; }), limits);
    EXPECT_EQ(with([](auto& t) { t.alphaThreshold = 0; }), limits);
    // NaN compares false with everything, so a plain "less than zero" check would let it through.
    EXPECT_EQ(with([](auto& t) { t.mergeSimilarDeltaE = NAN; }), limits);
    EXPECT_EQ(with([](auto& t) { t.foldEdgeShadesAbove = -0.1; }), limits);
    EXPECT_EQ(with([](auto& t) { t.foldEdgeShadesAbove = INFINITY; }), limits);
    // A lock may hold up to 32 colours, twice the limit of colorCount, and has its own message.
    // Repeated entries are allowed: the 32 accepted below are all equal.
    EXPECT_EQ(run(1, 1, one, s, std::vector<ColorStop>{}), "Lock to 1\u201332 thread colors.");
    EXPECT_EQ(run(1, 1, one, s, std::vector<ColorStop>(33)), "Lock to 1\u201332 thread colors.");
    EXPECT_EQ(run(1, 1, one, s, std::vector<ColorStop>(32)), "");
}

// The union of fills given as outlines with oppositely turning holes (nonzero rule).
struct UnionMeasure {
    double area = 0;
    std::size_t holes = 0;
};

// An outline and its hole add winding of opposite sign, so the hole sums to zero and stays open;
// if both turned the same way it would be counted as filled. Where two fills overlap the winding
// is 2, which still counts once. Every object must be a fill, since the cast is dereferenced
// unchecked.
UnionMeasure unionOf(const std::vector<DesignObject>& objects)
{
    std::vector<Polyline> rings;
    for (const auto& object : objects) {
        const auto& fill = *object.as<FillObject>();
        rings.push_back(fill.outline);
        for (const auto& hole : fill.holes)
            rings.push_back(hole);
    }
    UnionMeasure out;
    for (const auto& region : PolygonGeometry::execute(PolygonGeometry::Operation::union_, rings, {}, 0,
                                                       PolygonGeometry::Join::miter, PolygonGeometry::Winding::nonZero)) {
        out.area += area(region.outline);
        for (const auto& hole : region.holes)
            out.area -= area(hole);
        out.holes += region.holes.size();
    }
    return out;
}

// Fills of the logo: together they cover exactly the coloured pixels (no gap), each
// reaches a little under its neighbours (overlap), smoothing keeps that, and the bar's
// rows follow its long axis.
TEST(RasterFillConversion, LogoFillsShareBorders)
{
    const auto image = picture("logo.png");
    const auto prepared = RasterPreprocessor::process(image.width, image.height, image.pixels, sheetSettings(), std::nullopt);
    // The logo is 120 pixels wide, so one pixel is 1 mm and areas in square millimetres equal
    // pixel counts.
    const double widthMM = 120, pitch = widthMM / 120;
    double pixelArea = 0;
    for (const auto& region : prepared.regions)
        pixelArea += static_cast<double>(region.pixels.size()) * pitch * pitch;

    for (double smoothing : {0.0, 1.5}) {
        SCOPED_TRACE(smoothing);
        RasterFillConversion::Options options;
        options.smoothingPixels = smoothing;
        options.automaticAngle = true;
        const auto objects = RasterFillConversion::objects(prepared, widthMM, FillParameters(), options);
        // Adds every fill separately, so area shared by two fills counts twice here but once in
        // the union. The difference between the two is the overlap checked at the end.
        double sum = 0;
        for (const auto& object : objects) {
            const auto& fill = *object.as<FillObject>();
            EXPECT_EQ(fill.base.provenance, Provenance::autoDigitized);
            sum += fillArea(fill);
            // The blue bar is tall and narrow: rows at 90°.
            if (prepared.palette[static_cast<std::size_t>(fill.base.colorIndex)].rgb == RGB(0x1E, 0x3C, 0xC8)) {
                EXPECT_EQ(fill.parameters.angle, 90.0);
            }
        }
        const auto together = unionOf(objects);
        // Without smoothing the outlines must cover the pixels' area almost exactly; smoothed
        // edges may shift it by up to 2 percent.
        if (smoothing == 0)
            EXPECT_NEAR(together.area, pixelArea, 1e-3);
        else
            EXPECT_NEAR(together.area, pixelArea, pixelArea * 0.02);
        // Only the bar's enclosed hole is left open.
        EXPECT_EQ(together.holes, 1u);
        // The overlaps: more than nothing, less than a thin band along the borders.
        EXPECT_GT(sum - together.area, 5.0);
        EXPECT_LT(sum - together.area, 0.05 * pixelArea);
        if (smoothing > 0) {
            const auto sequence = stitched(designOf(prepared.palette, objects), "raster-logo");
            EXPECT_GT(sequence.totalStitchCount(), 1000);
        }
    }
}

TEST(RasterFillConversion, GradientBandsStitch)
{
    const auto image = picture("gradient.png");
    const auto prepared = RasterPreprocessor::process(image.width, image.height, image.pixels, sheetSettings(), std::nullopt);
    // Merging and edge folding are both on in these settings, and the neighbouring bands must
    // still not collapse into one or two colours.
    EXPECT_GE(prepared.palette.size(), 3u);
    RasterFillConversion::Options options;
    options.smoothingPixels = 1;
    options.automaticAngle = true;
    const auto objects = RasterFillConversion::objects(prepared, 90, FillParameters(), options);
    // One object for each region: the conversion neither drops nor splits a band.
    EXPECT_EQ(objects.size(), prepared.regions.size());
    const auto sequence = stitched(designOf(prepared.palette, objects), "raster-gradient");
    EXPECT_GT(sequence.totalStitchCount(), 1000);
}

TEST(RasterFillConversion, Refusals)
{
    const Art a = art({"aa", "aa"}, abc);
    const auto prepared = RasterPreprocessor::process(a.width, a.height, a.pixels, {}, std::nullopt);
    auto run = [&](const RasterPreprocessor::Result& r, double width, RasterFillConversion::Options o) {
        return message([&] { RasterFillConversion::objects(r, width, FillParameters(), o); });
    };
    const std::string size = "Use a size up to 1000 mm and at most 512 regions. Increase minimum-region cleanup if needed.";
    RasterFillConversion::Options ok;
    RasterFillConversion::Options smoothing;
    // Just past the inclusive limit of 4.
    smoothing.smoothingPixels = 4.01;
    RasterFillConversion::Options smoothingNaN;
    smoothingNaN.smoothingPixels = NAN;
    RasterFillConversion::Options satin;
    satin.satinUpToWidthMM = 15.5;
    EXPECT_EQ(run(prepared, 10, smoothing), "Edge smoothing must be between 0 and 4 pixels.");
    EXPECT_EQ(run(prepared, 10, smoothingNaN), "Edge smoothing must be between 0 and 4 pixels.");
    EXPECT_EQ(run(prepared, 10, satin), "Satin width limit must be between 0 and 15 mm.");
    // The width limit is inclusive too: 1000 is accepted below, while zero and NaN are refused
    // with the same message as an oversized width.
    EXPECT_EQ(run(prepared, 1000.5, ok), size);
    EXPECT_EQ(run(prepared, 0, ok), size);
    EXPECT_EQ(run(prepared, NAN, ok), size);
    EXPECT_EQ(run(prepared, 1000, ok), "");
    RasterPreprocessor::Result empty = prepared;
    empty.regions.clear();
    // The labels are cleared along with the regions so the two stay consistent; -1 marks a pixel
    // that belongs to no region.
    std::fill(empty.labels.begin(), empty.labels.end(), -1);
    EXPECT_EQ(run(empty, 10, ok), "No colored regions remain. Adjust cleanup or choose another image.");
    RasterPreprocessor::Result many = prepared;
    // The one real region is padded with 512 default ones that no label refers to, so the refusal
    // has to come from the count, one above the limit.
    many.regions.resize(513);
    EXPECT_EQ(run(many, 10, ok), size);
}

// A single thin strip under the satin limit becomes a satin column with rails along its
// length; wider than the limit, holed or round regions stay fills.
TEST(RasterFillConversion, ThinStripBecomesSatin)
{
    const auto image = picture("logo.png");
    auto settings = sheetSettings();
    // With the sheet's limit of 6 the hole would stay open and keep the bar a fill at any satin
    // limit.
    settings.maximumHolePixels = 9; // the bar's hole closes
    const auto prepared = RasterPreprocessor::process(image.width, image.height, image.pixels, settings, std::nullopt);
    RasterFillConversion::Options options;
    options.smoothingPixels = 1;
    options.automaticAngle = true;
    // The two limits lie on either side of the bar's 13 mm: 15, the highest value allowed, turns
    // it into satin, and 12 leaves it a fill.
    for (double limit : {15.0, 12.0}) {
        options.satinUpToWidthMM = limit;
        const auto objects = RasterFillConversion::objects(prepared, 120, FillParameters(), options);
        std::size_t satins = 0;
        for (const auto& object : objects)
            if (const auto* satin = object.as<SatinObject>()) {
                ++satins;
                EXPECT_EQ(prepared.palette[static_cast<std::size_t>(satin->base.colorIndex)].rgb, RGB(0x1E, 0x3C, 0xC8));
                // Both rails run the bar's length (70 mm), top to bottom.
                const auto left = satin->rails.left.bounds(), right = satin->rails.right.bounds();
                // The 5 mm below the full length leave room for smoothing at the ends.
                EXPECT_GT(left->height(), 65);
                EXPECT_GT(right->height(), 65);
                // Both rails must start at the same end of the bar. If one ran the other way,
                // their first points would lie about 70 mm apart and the column would cross over
                // itself.
                EXPECT_NEAR(satin->rails.left.points.front().y, satin->rails.right.points.front().y, 2);
            }
        // The bar is 13 mm wide.
        EXPECT_EQ(satins, limit >= 13 ? 1u : 0u) << limit;
        if (limit == 15.0) {
            const auto sequence = stitched(designOf(prepared.palette, objects), "raster-logo-satin");
            EXPECT_GT(sequence.totalStitchCount(), 1000);
        }
    }
}
