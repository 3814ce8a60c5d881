// Import and auto-digitizing speed: a 5 MB DXF to objects (aim < 200 ms), a 2,000 × 2,000
// logo prepared and converted to fills (aim < 1 s), photo stitch of a 1,000 × 1,000 photo
// (aim < 2 s); a drawing of 2,000 placed copies of a hatched tile (block references
// expanded, hatches filled) to objects.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Engine/Artwork/PhotoStitch.h"
#include "Engine/Artwork/RasterDigitizingImage.h"
#include "Engine/Artwork/RasterFillConversion.h"
#include "Engine/Artwork/VectorShapeObjects.h"
#include "Engine/Vector/DXFVectorReader.h"
#include "Platform/Image/RasterDecoder.h"

using namespace qm;

namespace {

// About 5 MB of closed bulged polylines and circles on a few layers.
std::vector<std::uint8_t> largeDXF()
{
    // DXF is pairs of lines, a group code and then its value, so every piece added below must keep
    // an even number of lines. $INSUNITS 4 declares millimetres.
    std::string text = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    int shape = 0;
    // The size limit ends the loop: a vertex takes at least 32 characters, so 48 of them make
    // 1,536 and 5,000,000 is passed before 3,300 shapes. The count of 4,000 is only a second
    // bound.
    while (text.size() < 5'000'000 && shape < 4000) {
        // Sixty shapes to a row, 12 apart: shape 61 is centred on (12, 12). Vertices lie at most 5
        // from the centre, so neighbours stay clear of each other.
        const double cx = (shape % 60) * 12.0, cy = (shape / 60) * 12.0;
        // Code 90 announces the vertex count and must agree with the loop below; code 70 with 1
        // closes the outline.
        text += "0\nLWPOLYLINE\n8\nLayer" + std::to_string(shape % 5) + "\n90\n48\n70\n1\n";
        for (int i = 0; i < 48; ++i) {
            const double a = i * 2 * 3.141592653589793 / 48;
            // The radius alternates between 4 and 5, giving a toothed ring. The bulge of 0.05
            // after each vertex is the tangent of a quarter of the arc's angle, so each edge bends
            // through about 11 degrees.
            const double r = 4 + (i % 2);
            text += "10\n" + std::to_string(cx + r * std::cos(a)) + "\n20\n" + std::to_string(cy + r * std::sin(a)) +
                    "\n42\n0.05\n";
        }
        ++shape;
    }
    text += "0\nENDSEC\n0\nEOF\n";
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// One block of a hatched, bulged 48-gon and its outline, placed 2,000 times rotated and
// scaled: 4,000 shapes from a small file.
std::vector<std::uint8_t> tiledDXF()
{
    // The ring is centred on the origin because each INSERT moves, turns and scales it. The hatch
    // boundary and the outline share this text.
    std::string ring;
    for (int i = 0; i < 48; ++i) {
        const double a = i * 2 * 3.141592653589793 / 48;
        const double r = 4 + (i % 2);
        ring += "10\n" + std::to_string(r * std::cos(a)) + "\n20\n" + std::to_string(r * std::sin(a)) + "\n42\n0.05\n";
    }
    // The counts after codes 93 and 90 must both match the 48 vertices in ring. The block's
    // entities are on layer 0, which in DXF means that they take the layer of the INSERT placing
    // them.
    std::string text = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n"
                       "0\nBLOCK\n8\n0\n2\nTile\n70\n0\n10\n0\n20\n0\n"
                       "0\nHATCH\n8\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n3\n72\n1\n73\n1\n93\n48\n" +
                       ring + "97\n0\n75\n0\n76\n1\n98\n0\n0\nLWPOLYLINE\n8\n0\n90\n48\n70\n1\n" + ring +
                       "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    // Copy 51 goes to (12, 12), turned by 51 degrees. At a scale of 0.9 the vertices reach 4.5
    // from the centre, within the pitch of 12.
    for (int k = 0; k < 2000; ++k)
        text += "0\nINSERT\n8\nLayer" + std::to_string(k % 5) + "\n2\nTile\n10\n" + std::to_string((k % 50) * 12.0) +
                "\n20\n" + std::to_string((k / 50) * 12.0) + "\n41\n0.9\n42\n0.9\n50\n" + std::to_string(k % 360) + "\n";
    text += "0\nENDSEC\n0\nEOF\n";
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Draws a square test picture and encodes it as PNG, so that callers can time the decoding too.
// With photo set it is opaque and smoothly shaded; otherwise it is a logo of flat colours on a
// transparent ground.
std::vector<std::uint8_t> picturePNG(int size, bool photo)
{
    RasterImage image;
    image.width = size;
    image.height = size;
    image.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            auto* p = &image.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            // Positions are fractions of the side, from 0 to just under 1, so the picture looks
            // the same at any size.
            const double u = static_cast<double>(x) / size, v = static_cast<double>(y) / size;
            if (photo) {
                // The channels stay within a byte before the cast: red between 28 and 228, green
                // between 38 and 218, blue below 255.
                p[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(u * 9 + v * 3));
                p[1] = static_cast<std::uint8_t>(128 + 90 * std::cos(v * 7));
                p[2] = static_cast<std::uint8_t>(255 * u * v);
                p[3] = 255;
            } else {
                const double d = std::hypot(u - 0.4, v - 0.5);
                // The ring lies inside the disc, so it is tested first for colour and needs no
                // test of its own for alpha. The disc ends at u = 0.7, short of the bar. At size
                // 2000, pixel (800, 1000) has d = 0 and is disc red, while (1000, 1000) has d =
                // 0.1 and is ring white.
                const bool disc = d < 0.3, ring = d < 0.15 && d > 0.08, bar = u > 0.75 && u < 0.85;
                p[0] = ring ? 255 : disc ? 220 : bar ? 30 : 0;
                p[1] = ring ? 255 : disc ? 30 : bar ? 60 : 0;
                p[2] = ring ? 255 : disc ? 40 : bar ? 200 : 0;
                p[3] = (disc || bar) ? 255 : 0;
            }
        }
    return *encodePNG(image);
}

void DXFToObjects(benchmark::State& state)
{
    // The text is built once, outside the timed loop.
    const auto bytes = largeDXF();
    for (auto _ : state) {
        const auto document = DXFVectorReader::read(bytes);
        std::size_t objects = 0;
        for (const auto& shape : document.shapes)
            objects += shape.objects(shape.defaultMapping(), 0.25, 0).size();
        // Using the total keeps the compiler from dropping the conversion as unused work.
        benchmark::DoNotOptimize(objects);
    }
    // Bytes over all passes, from which the library reports a rate per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(DXFToObjects)->Unit(benchmark::kMillisecond);

void DXFBlocksAndHatchesToObjects(benchmark::State& state)
{
    const auto bytes = tiledDXF();
    for (auto _ : state) {
        // Block expansion is paid for on every pass, since the document is read anew each time.
        const auto document = DXFVectorReader::read(bytes);
        std::size_t objects = 0;
        for (const auto& shape : document.shapes)
            objects += shape.objects(shape.defaultMapping(), 0.25, 0).size();
        benchmark::DoNotOptimize(objects);
    }
}
BENCHMARK(DXFBlocksAndHatchesToObjects)->Unit(benchmark::kMillisecond);

void LogoToFills(benchmark::State& state)
{
    const auto png = picturePNG(2000, false);
    RasterPreprocessor::Settings settings;
    // The logo has three opaque colours, fewer than the six asked for here.
    settings.colorCount = 6;
    settings.minimumRegionPixels = 12;
    settings.maximumHolePixels = 6;
    settings.mergeSimilarDeltaE = 8;
    settings.foldEdgeShadesAbove = 0.7;
    RasterFillConversion::Options options;
    options.smoothingPixels = 1;
    options.automaticAngle = true;
    for (auto _ : state) {
        // Constructed inside the loop from the PNG bytes, so this step counts in the time along
        // with preparing and converting.
        const RasterDigitizingImage image(png);
        const auto prepared = RasterPreprocessor::process(image.width, image.height, image.pixels, settings, std::nullopt);
        benchmark::DoNotOptimize(RasterFillConversion::objects(prepared, 100, FillParameters(), options));
    }
}
BENCHMARK(LogoToFills)->Unit(benchmark::kMillisecond);

void PhotoToStitchPlan(benchmark::State& state)
{
    // A million opaque pixels, so no part of the picture drops out as transparent.
    const auto png = picturePNG(1000, true);
    PhotoStitch::Options options;
    for (auto _ : state) {
        const RasterDigitizingImage image(png);
        benchmark::DoNotOptimize(PhotoStitch::convert(image.width, image.height, image.pixels, options));
    }
}
BENCHMARK(PhotoToStitchPlan)->Unit(benchmark::kMillisecond);

} // namespace
