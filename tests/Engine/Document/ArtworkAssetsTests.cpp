/*
 * Exercises the rules for artwork in a design: path syntax, layer numbers, image types, byte and
 * pixel limits, whole-document checks and file import. Most tests start from data that passes,
 * change one thing and compare the case caught by artworkError with an expected one, where nullopt
 * stands for no error. goodLayer and entriesFor supply the passing layer and its stored bytes, and
 * the testimages helpers supply the pictures. Some rows break two rules at once, which fixes the
 * order in which the checks run. The import tests work on real files in a temporary folder of
 * their own.
 */
#include "Engine/Document/ArtworkAssets.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "Engine/Model/Design.h"
#include "Engine/Vector/VectorDocument.h"
#include "tests/Platform/RasterTestImages.h"

namespace qm {
namespace {

using namespace testimages;
using Case = RasterArtwork::Error::Case;

// Turns a thrown RasterArtwork::Error into its case and a normal return into nullopt, so one
// EXPECT_EQ covers both outcomes. Other exception types are not caught here and fail the test that
// meets them.
template <typename F>
std::optional<Case> artworkError(F&& f)
{
    try {
        f();
    } catch (const RasterArtwork::Error& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

// A string_view made from a literal stops before the terminating zero, so that zero is not part of
// the bytes.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Passes validate unchanged, which the "good" row of LayerValidation confirms. The id and the file
// name are random, so two of these layers share neither id nor asset, as the document tests need.
ArtworkLayer goodLayer()
{
    ArtworkLayer layer(Uuid::random(), "assets/artwork/" + Uuid::random().string() + ".raster", "photo.png", 100, 50);
    return layer;
}

TEST(RasterArtwork, ErrorsCarryTheirSentences)
{
    EXPECT_EQ(userFacingMessage(RasterArtwork::Error::invalidImage()),
              "This file could not be read as an image. Choose a PNG, JPEG, TIFF or BMP file.");
    EXPECT_EQ(userFacingMessage(RasterArtwork::Error::tooLarge()),
              "This artwork is too large. Choose a smaller image and try again.");
    EXPECT_EQ(userFacingMessage(RasterArtwork::Error::unsafePath()),
              "This artwork has an invalid file path. Import the original image again.");
    EXPECT_EQ(userFacingMessage(RasterArtwork::Error::invalidLayer()),
              "This artwork layer has invalid settings. Import the original image again.");
    EXPECT_EQ(userFacingMessage(RasterArtwork::Error::missingAsset()),
              "The artwork image is missing. Import the original image again.");
    EXPECT_EQ(RasterArtwork::Error::tooLarge(), RasterArtwork::Error::tooLarge());
    EXPECT_NE(RasterArtwork::Error::tooLarge(), RasterArtwork::Error::unsafePath());
    EXPECT_EQ(RasterArtwork::Error::unsafePath().caseText(), "unsafePath");
    // A hash may give two different values the same result, so this asks for more than std::hash
    // promises: these two cases must be told apart.
    std::hash<RasterArtwork::Error> hash;
    EXPECT_NE(hash(RasterArtwork::Error::tooLarge()), hash(RasterArtwork::Error::invalidImage()));
}

TEST(RasterArtwork, SafeRelativePaths)
{
    // None of these files is created, so the answer has to come from the text alone. A trailing or
    // doubled slash is refused because it leaves an empty segment. The literal with \x7f is split
    // because b is a hexadecimal digit and would be read as part of the escape.
    struct {
        // A std::string because one row has a zero byte inside. Its length of 10 counts
        // "assets/a", the zero and "b"; taken from a plain pointer, the path would end before the
        // zero.
        std::string path;
        bool safe;
    } cases[] = {
        {"assets/artwork/a.raster", true},
        {"extensions/vector-artwork/x.svg", true},
        {"a", true},
        {"", false},
        {"/assets/a", false},
        {"assets//a", false},
        {"assets/./a", false},
        {"assets/../a", false},
        {"..", false},
        {"assets/", false},
        {"a:b", false},
        {"a%20b", false},
        {"assets\\a", false},
        {"assets/a\tb", false},
        {std::string("assets/a\0b", 10), false},
        {"assets/a\x7f" "b", true}, // only characters below U+0020 are control characters here
    };
    for (const auto& c : cases)
        EXPECT_EQ(RasterArtwork::safeRelativePath(c.path), c.safe) << c.path;
}

// The bounds themselves are accepted: opacity 0 and 1, offsets 100000 and -100000. In the tiny
// determinant row a × d is 0.000001, so comparing the determinant with exactly zero would not be
// enough to refuse it.
TEST(RasterArtwork, LayerValidation)
{
    // Comparisons with NaN are false, so a check written as "below 0 or above 1" would let it
    // through. The NaN rows catch that.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so nan and inf are passed
        // in as arguments.
        void (*change)(ArtworkLayer&, double, double);
        std::optional<Case> expected;
    } cases[] = {
        {"good", [](ArtworkLayer&, double, double) {}, std::nullopt},
        {"a = d = 0", [](ArtworkLayer& l, double, double) { l.a = l.d = 0; }, Case::invalidLayer},
        {"tiny determinant", [](ArtworkLayer& l, double, double) { l.a = 0.001; l.d = 0.001; }, Case::invalidLayer},
        {"sheared but invertible", [](ArtworkLayer& l, double, double) { l.b = 3; l.c = -2; }, std::nullopt},
        {"opacity 1", [](ArtworkLayer& l, double, double) { l.opacity = 1; }, std::nullopt},
        {"opacity 0", [](ArtworkLayer& l, double, double) { l.opacity = 0; }, std::nullopt},
        {"opacity above 1", [](ArtworkLayer& l, double, double) { l.opacity = 1.0000001; }, Case::invalidLayer},
        {"opacity below 0", [](ArtworkLayer& l, double, double) { l.opacity = -0.1; }, Case::invalidLayer},
        {"opacity NaN", [](ArtworkLayer& l, double n, double) { l.opacity = n; }, Case::invalidLayer},
        {"tx 100000", [](ArtworkLayer& l, double, double) { l.tx = 100'000; }, std::nullopt},
        {"ty -100000", [](ArtworkLayer& l, double, double) { l.ty = -100'000; }, std::nullopt},
        {"tx 100000.5", [](ArtworkLayer& l, double, double) { l.tx = 100'000.5; }, Case::invalidLayer},
        {"c infinite", [](ArtworkLayer& l, double, double i) { l.c = i; }, Case::invalidLayer},
        {"a NaN", [](ArtworkLayer& l, double n, double) { l.a = n; }, Case::invalidLayer},
        {"outside artwork folder", [](ArtworkLayer& l, double, double) { l.assetPath = "assets/other/a.raster"; },
         Case::unsafePath},
        {"climbs out", [](ArtworkLayer& l, double, double) { l.assetPath = "assets/artwork/../../etc/passwd"; },
         Case::unsafePath},
        {"absolute", [](ArtworkLayer& l, double, double) { l.assetPath = "/assets/artwork/a.raster"; }, Case::unsafePath},
        {"folder itself", [](ArtworkLayer& l, double, double) { l.assetPath = "assets/artwork/"; }, Case::unsafePath},
        // A bad path is reported before bad numbers.
        {"both wrong", [](ArtworkLayer& l, double n, double) { l.assetPath = "x"; l.a = n; }, Case::unsafePath},
    };
    for (const auto& c : cases) {
        ArtworkLayer layer = goodLayer();
        c.change(layer, nan, inf);
        EXPECT_EQ(artworkError([&] { RasterArtwork::validate(layer); }), c.expected) << c.name;
    }
}

TEST(RasterArtwork, ImageAcceptsTheFourStoredTypes)
{
    for (const char* format : {"png", "jpeg", "tiff", "bmp"}) {
        auto decoded = RasterArtwork::image(encoded(10, 4, format));
        EXPECT_EQ(decoded.width, 10) << format;
        EXPECT_EQ(decoded.height, 4) << format;
    }
    // WebP, GIF and HEIC are refused here although embeddedData accepts them: image takes bytes in
    // a stored type and does not convert. The two-page TIFF is refused by both.
    struct {
        const char* name;
        ByteVector data;
    } refused[] = {
        {"webp", encoded(10, 4, "webp")}, {"gif", twoFrameGif()}, {"heic", fixture("artwork/pattern-12x8.heic")},
        {"two-page tiff", multiPageTiff(2)}, {"empty", {}},     {"garbage", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const auto& c : refused)
        EXPECT_EQ(artworkError([&] { RasterArtwork::image(c.data); }), Case::invalidImage) << c.name;
}

TEST(RasterArtwork, ImageByteLimit)
{
    // Bytes after a PNG's end chunk are ignored by its decoder, so padding reaches any size.
    ByteVector data = encoded(4, 4, "png");
    // Exactly maxBytes is still accepted; the single byte pushed afterwards makes the difference.
    data.resize(RasterArtwork::maxBytes, 0);
    EXPECT_EQ(RasterArtwork::image(data).width, 4);
    data.push_back(0);
    EXPECT_EQ(artworkError([&] { RasterArtwork::image(data); }), Case::tooLarge);
    EXPECT_EQ(artworkError([&] { RasterArtwork::embeddedData(data); }), Case::tooLarge);
}

TEST(RasterArtwork, PixelLimitsComeFromTheHeader)
{
    // Header-only files: a refusal here proves nothing was decoded.
    EXPECT_EQ(artworkError([] { RasterArtwork::image(pngHeaderOnly(8192, 1954)); }), Case::tooLarge);
    // 8193 × 1 is a tiny number of pixels, so this refusal comes from a limit on each side,
    // separate from the limit on the product that stops 8192 × 1954 = 16,007,168 pixels.
    EXPECT_EQ(artworkError([] { RasterArtwork::image(pngHeaderOnly(8193, 1)); }), Case::tooLarge);
    EXPECT_EQ(artworkError([] { RasterArtwork::image(pngHeaderOnly(1, 8193)); }), Case::tooLarge);
    // 3,600,000,000 pixels do not fit a signed 32-bit int. A product wrapped to -694,967,296 would
    // slip under an upper limit.
    EXPECT_EQ(artworkError([] { RasterArtwork::image(pngHeaderOnly(60'000, 60'000)); }), Case::tooLarge);
    // Within the limits the missing pixels make it unreadable.
    EXPECT_EQ(artworkError([] { RasterArtwork::image(pngHeaderOnly(8192, 1953)); }), Case::invalidImage);
}

// Grayscale8 needs one byte a pixel, about 16 MB for 8192 × 1953 instead of 64 MB in a four-byte
// format, and a single flat value compresses to a small PNG.
ByteVector largeGrayPNG(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(128);
    return qtEncoded(image, "png");
}

TEST(RasterArtwork, EmbeddedDataKeepsStoredTypesAndConvertsTheOthers)
{
    auto jpeg = encoded(12, 8, "jpeg");
    // Equal bytes, not just equal pixels: a JPEG that was decoded and encoded again would lose
    // quality.
    EXPECT_EQ(RasterArtwork::embeddedData(jpeg), jpeg);
    auto tiff = encoded(12, 8, "tiff");
    EXPECT_EQ(RasterArtwork::embeddedData(tiff), tiff);
    // Several pages in a TIFF are an error, while a GIF with two frames is accepted below and
    // reduced to its first.
    EXPECT_EQ(artworkError([] { RasterArtwork::embeddedData(multiPageTiff(2)); }), Case::invalidImage);

    // Decoding through image also proves that the converted bytes pass the stricter function used
    // for stored assets. EXPECT_TRUE is used because ASSERT_TRUE contains a bare return, which a
    // lambda returning a value cannot have.
    auto asPNG = [](const ByteVector& stored) {
        auto probe = probeRasterImage(stored);
        EXPECT_TRUE(probe && probe->type == RasterImageType::png);
        return RasterArtwork::image(stored);
    };
    auto webp = asPNG(RasterArtwork::embeddedData(encoded(12, 8, "webp")));
    EXPECT_EQ(webp.width, 12);
    EXPECT_EQ(webp.height, 8);

    auto gif = asPNG(RasterArtwork::embeddedData(twoFrameGif()));
    ASSERT_EQ(gif.width, 1);
    // Four bytes are one RGBA pixel, so with a width of 1 this also fixes the height at 1.
    EXPECT_EQ(gif.rgba, (std::vector<std::uint8_t>{255, 0, 0, 255})); // the first frame

    auto heicData = fixture("artwork/turned-16x8.heic");
    // Stops here if the fixture yields no bytes, so that this is not mistaken for a HEIC decoding
    // failure.
    ASSERT_FALSE(heicData.empty());
    auto turned = asPNG(RasterArtwork::embeddedData(heicData));
    EXPECT_EQ(turned.width, 8); // orientation applied
    EXPECT_EQ(turned.height, 16);

    const Bytes text = bytesOf("not an image");
    EXPECT_EQ(artworkError([&] { RasterArtwork::embeddedData(text); }), Case::invalidImage);
}

// Builds the map from path to bytes that validateDocument takes, with the same image under each
// layer's assetPath. A vectorSourcePath gets no entry, so a test that sets one must add the bytes
// itself or expect missingAsset.
std::map<std::string, Bytes> entriesFor(const Design& design, const Bytes& image)
{
    std::map<std::string, Bytes> entries;
    for (const auto& layer : design.artwork)
        entries[layer.assetPath] = image;
    return entries;
}

// Holds one visible rectangle, because a drawing without geometry is refused.
const char* const svgSource =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10mm" height="10mm"><rect width="5" height="5"/></svg>)";


TEST(RasterArtwork, DocumentValidation)
{
    const Bytes png = encoded(4, 2, "png");
    // Entries that no layer names are checked too: a stray file under assets/artwork/ must be a
    // readable image, and a reserved or unsafe path is refused. Other entries may hold arbitrary
    // bytes but count towards the total size.
    struct {
        const char* name;
        void (*change)(Design&, std::map<std::string, Bytes>&);
        std::optional<Case> expected;
    } cases[] = {
        {"valid", [](Design&, std::map<std::string, Bytes>&) {}, std::nullopt},
        {"no artwork", [](Design& d, std::map<std::string, Bytes>& e) { d.artwork.clear(); e.clear(); }, std::nullopt},
        {"65 layers, no assets at all",
         [](Design& d, std::map<std::string, Bytes>& e) {
             // With the assets gone, missingAsset would also apply. Expecting invalidLayer fixes
             // that the number of layers is checked before the assets are looked up.
             e.clear();
             while (d.artwork.size() < 65)
                 d.artwork.push_back(goodLayer());
         },
         Case::invalidLayer},
        {"shared id, assets missing",
         [](Design& d, std::map<std::string, Bytes>& e) {
             // Same idea for ids: the duplicate must be reported ahead of the missing assets.
             e.clear();
             d.artwork[1].id = d.artwork[0].id;
         },
         Case::invalidLayer},
        {"missing asset", [](Design& d, std::map<std::string, Bytes>& e) { e.erase(d.artwork[1].assetPath); },
         Case::missingAsset},
        {"bad layer values", [](Design& d, std::map<std::string, Bytes>&) { d.artwork[0].opacity = 2; },
         Case::invalidLayer},
        {"vector source not svg",
         [](Design& d, std::map<std::string, Bytes>& e) {
             // The entry exists and holds valid SVG, so the file extension alone is what gets
             // refused.
             d.artwork[0].vectorSourcePath = "extensions/vector-artwork/x.pdf";
             e["extensions/vector-artwork/x.pdf"] = bytesOf(svgSource);
         },
         Case::unsafePath},
        {"vector source outside its folder",
         [](Design& d, std::map<std::string, Bytes>& e) {
             // The path resolves to extensions/x.svg, which is present, so the refusal is about
             // the ".." and not about a missing entry.
             d.artwork[0].vectorSourcePath = "extensions/vector-artwork/../x.svg";
             e["extensions/x.svg"] = bytesOf(svgSource);
         },
         Case::unsafePath},
        {"vector source missing",
         [](Design& d, std::map<std::string, Bytes>&) { d.artwork[0].vectorSourcePath = "extensions/vector-artwork/x.svg"; },
         Case::missingAsset},
        {"vector source present",
         [](Design& d, std::map<std::string, Bytes>& e) {
             d.artwork[0].vectorSourcePath = "extensions/vector-artwork/x.svg";
             e["extensions/vector-artwork/x.svg"] = bytesOf(svgSource);
         },
         std::nullopt},
        {"reserved extra entry", [](Design&, std::map<std::string, Bytes>& e) { e["history.json"] = {}; },
         Case::unsafePath},
        {"unsafe extra entry", [](Design&, std::map<std::string, Bytes>& e) { e["assets/../../x"] = {}; },
         Case::unsafePath},
        {"undecodable asset without layer",
         [](Design&, std::map<std::string, Bytes>& e) { e["assets/artwork/stray.raster"] = {1, 2, 3}; },
         Case::invalidImage},
        {"other extra entries are kept as they are",
         [](Design&, std::map<std::string, Bytes>& e) { e["extensions/other/data.bin"] = {1, 2, 3}; }, std::nullopt},
        {"stored bytes over 128 MiB",
         [](Design&, std::map<std::string, Bytes>& e) {
             // Two halves add up to exactly the limit, and the two PNG assets already in the map
             // carry the sum over it. The limit is therefore on all entries together.
             e["extensions/a.bin"] = Bytes(RasterArtwork::maxStoredBytes / 2, 0);
             e["extensions/b.bin"] = Bytes(RasterArtwork::maxStoredBytes / 2, 0);
         },
         Case::tooLarge},
    };
    for (const auto& c : cases) {
        Design design;
        design.artwork = {goodLayer(), goodLayer()};
        // Built before the change, so layers that a row adds have no stored bytes.
        auto entries = entriesFor(design, png);
        c.change(design, entries);
        EXPECT_EQ(artworkError([&] { RasterArtwork::validateDocument(design, entries); }), c.expected) << c.name;
    }
}

TEST(RasterArtwork, DocumentValidationPassesSVGFailuresThrough)
{
    Design design;
    design.artwork = {goodLayer()};
    design.artwork[0].vectorSourcePath = "extensions/vector-artwork/a.svg";
    auto entries = entriesFor(design, encoded(4, 2, "png"));
    entries["extensions/vector-artwork/a.svg"] = bytesOf("<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>");
    try {
        RasterArtwork::validateDocument(design, entries);
        // Without this, a validateDocument that threw nothing would let the test pass. An error
        // rewrapped as RasterArtwork::Error would miss the catch below and fail the test as well.
        FAIL() << "an empty drawing was accepted";
    } catch (const VectorDocument::Failure& failure) {
        EXPECT_EQ(failure.message(), "No supported visible vector geometry, or malformed XML.");
    }
}

TEST(RasterArtwork, DocumentPixelTotal)
{
    // 8,192 × 1,953 is the widest accepted shape; two of them stay within 32,000,000 pixels.
    const Bytes large = largeGrayPNG(8192, 1953);
    ASSERT_FALSE(large.empty());
    Design design;
    design.artwork = {goodLayer(), goodLayer()};
    auto entries = entriesFor(design, large);
    EXPECT_NO_THROW(RasterArtwork::validateDocument(design, entries));
    // 31,997,952 pixels so far; 50 × 50 more pass the limit.
    entries["assets/artwork/third.raster"] = encoded(50, 50, "png");
    // No layer names the third image, so the total runs over stored images, not layers: 31,997,952
    // + 2,500 = 32,000,452.
    EXPECT_EQ(artworkError([&] { RasterArtwork::validateDocument(design, entries); }), Case::tooLarge);
}

// The random folder name keeps test processes that run at the same time apart. TearDown runs after
// a failed ASSERT too, so the files are removed either way.
class ArtworkImport : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() / ("qm-artwork-" + Uuid::random().string());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path write(const std::string& name, const ByteVector& data)
    {
        auto path = folder_ / name;
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before importFile opens it. Binary mode keeps newline bytes unchanged.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                    static_cast<std::streamsize>(data.size()));
        return path;
    }

    std::filesystem::path folder_;
};

TEST_F(ArtworkImport, BuildsTheLayerAndStoredBytes)
{
    auto jpeg = encoded(40, 30, "jpeg");
    auto first = RasterArtwork::importFile(write("Photo 1.jpg", jpeg));
    EXPECT_EQ(first.data, jpeg);
    const ArtworkLayer& layer = first.layer;
    EXPECT_EQ(layer.name, "Photo 1.jpg");
    EXPECT_TRUE(layer.assetPath.starts_with("assets/artwork/"));
    EXPECT_TRUE(layer.assetPath.ends_with(".raster"));
    // "assets/artwork/" is 15 characters, the id 36 and ".raster" 7, which makes 58 in all.
    EXPECT_TRUE(Uuid::parse(layer.assetPath.substr(15, 36)));
    EXPECT_EQ(layer.assetPath.size(), 15u + 36 + 7);
    EXPECT_NE(layer.assetPath.substr(15, 36), layer.id.string());
    EXPECT_FALSE(layer.vectorSourcePath);
    // The width becomes 100 and the height keeps the picture's proportions: 100 × 30 / 40 = 75 in
    // d. The one-pixel GIF below is square, so its d is 100.
    EXPECT_EQ(layer.a, 100);
    EXPECT_EQ(layer.b, 0);
    EXPECT_EQ(layer.c, 0);
    EXPECT_EQ(layer.d, 75);
    EXPECT_EQ(layer.tx, 0);
    EXPECT_EQ(layer.ty, 0);
    EXPECT_EQ(layer.opacity, 0.5);
    EXPECT_TRUE(layer.visible);
    EXPECT_FALSE(layer.locked);
    EXPECT_NO_THROW(RasterArtwork::validate(layer));

    // The same name and bytes imported again must give a new id and path: validateDocument refuses
    // two layers with one id.
    auto second = RasterArtwork::importFile(write("Photo 1.jpg", jpeg));
    EXPECT_NE(second.layer.id, layer.id);
    EXPECT_NE(second.layer.assetPath, layer.assetPath);

    auto gif = RasterArtwork::importFile(write("anim.gif", twoFrameGif()));
    EXPECT_EQ(probeRasterImage(gif.data)->type, RasterImageType::png);
    EXPECT_EQ(gif.layer.d, 100);
}

TEST_F(ArtworkImport, Refusals)
{
    EXPECT_EQ(artworkError([&] { RasterArtwork::importFile(write("empty.png", {})); }), Case::invalidImage);
    // The .png ending does not help; the contents decide.
    EXPECT_EQ(artworkError([&] { RasterArtwork::importFile(write("notes.png", {'h', 'i'})); }), Case::invalidImage);
    // A file longer than the limit is recognised from the first limit + 1 bytes.
    auto big = folder_ / "big.png";
    {
        // The inner block closes the stream, so the PNG is on disk before the file is lengthened.
        // Because it starts as a valid PNG, its length is the only thing wrong with it.
        auto png = encoded(4, 4, "png");
        std::ofstream out(big, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    std::filesystem::resize_file(big, 200'000'000);
    EXPECT_EQ(artworkError([&] { RasterArtwork::importFile(big); }), Case::tooLarge);
    // A file that cannot be opened is reported by a different exception type, so callers of
    // importFile have two kinds to handle.
    EXPECT_THROW(RasterArtwork::importFile(folder_ / "missing.png"), std::filesystem::filesystem_error);
}

} // namespace
} // namespace qm
