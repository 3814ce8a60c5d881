/*
 * Draws a design's sewn lines into a 100 × 100 canvas, stores it as a 32-bit BMP, and reads such a
 * file back into pixels. bmp() first collects line segments, then fits their bounding box to the
 * canvas, paints them in sewing order and writes the header and rows. bmp() and pixels() share one
 * layout, with the pixel data at offset 54 and the rows bottom-up, so a change to either needs the
 * same change in the other.
 */
#include "Engine/Formats/Codecs/BerninaIcon.h"

#include <algorithm>
#include <cmath>

#include "Engine/Formats/IntegerReaders.h"
#include "Engine/Formats/IntegerWriters.h"

namespace qm {

namespace {

constexpr std::size_t pixelCount = 100 * 100;
// 14 bytes of file header, 40 of info header and 4 per pixel: 54 + 40,000 = 40,054.
constexpr std::size_t fileSize = 54 + pixelCount * 4;

// One sewn line in design coordinates. Where lines cross, the later one in the list covers the
// earlier.
struct Segment {
    Point from;
    Point to;
    RGB color;
};

} // namespace

Bytes BerninaIcon::bmp(const StitchSequence& sequence)
{
    // Stored row by row from the top, with a pixel at column + 100 * row.
    std::vector<RGB> canvas(pixelCount, RGB(255, 255, 255));

    std::vector<Segment> segments;
    // Empty until the first stitch or jump, so an opening stitch with no known start draws
    // nothing. It carries over between blocks.
    std::optional<Point> pen;
    for (const auto& block : sequence.blocks) {
        RGB color(0, 0, 0);
        if (block.colorIndex >= 0 && static_cast<std::uint64_t>(block.colorIndex) < sequence.colors.size())
            color = sequence.colors[static_cast<std::size_t>(block.colorIndex)].rgb;
        for (const auto& record : block.stitches()) {
            if (record.kind == Stitch::Kind::jump) {
                pen = record.point;
            } else if (record.kind == Stitch::Kind::stitch) {
                if (pen)
                    segments.push_back(Segment{*pen, record.point, color});
                pen = record.point;
            }
        }
    }

    // Without segments the box limits would keep their starting values, so an empty design stays a
    // plain white icon.
    if (!segments.empty()) {
        std::int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
        for (const auto& s : segments)
            for (const Point& p : {s.from, s.to}) {
                minX = std::min(minX, p.x);
                minY = std::min(minY, p.y);
                maxX = std::max(maxX, p.x);
                maxY = std::max(maxY, p.y);
            }
        // Spans are measured in 64 bits: a design may reach across the whole Int32 range.
        const double w = static_cast<double>(static_cast<std::int64_t>(maxX) - minX);
        const double h = static_cast<double>(static_cast<std::int64_t>(maxY) - minY);
        const double extent = std::max(w, h);
        // A 1000 × 500 design gets scale 0.091: 91 pixels wide and 45.5 high, with offsets 4 and
        // 26.75. The lower bound of 1 prevents division by zero when all points coincide; they
        // then land on pixel 50, 50.
        const double scale = 91.0 / (extent > 1 ? extent : 1.0);
        const double ox = (99.0 - scale * w) * 0.5;
        const double oy = (99.0 - scale * h) * 0.5;
        auto mapX = [&](std::int32_t x) { return ox + scale * static_cast<double>(static_cast<std::int64_t>(x) - minX); };
        auto mapY = [&](std::int32_t y) { return oy + scale * static_cast<double>(static_cast<std::int64_t>(y) - minY); };
        for (const auto& s : segments) {
            const double x0 = mapX(s.from.x), y0 = mapY(s.from.y);
            const double dx = mapX(s.to.x) - x0, dy = mapY(s.to.y) - y0;
            // Samples lie at most one pixel apart along the longer axis, so lines have no gaps:
            // 10.2 by 3 pixels takes 11 steps. At least one step is needed because the loop
            // divides by steps.
            const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(dx), std::fabs(dy)))));
            for (int k = 0; k <= steps; ++k) {
                const double px = std::round(x0 + dx * k / steps);
                const double py = std::round(y0 + dy * k / steps);
                if (px >= 0 && px <= 99 && py >= 0 && py <= 99)
                    canvas[static_cast<std::size_t>(px) + 100 * static_cast<std::size_t>(py)] = s.color;
            }
        }
    }

    Bytes out;
    out.reserve(fileSize);
    out.push_back('B');
    out.push_back('M');
    appendUInt32LE(out, static_cast<std::uint32_t>(fileSize));
    appendUInt32LE(out, 0);
    appendUInt32LE(out, 54);
    appendUInt32LE(out, 40);
    appendUInt32LE(out, side);
    // A positive height tells BMP readers that the bottom row comes first, matching the loop
    // below.
    appendUInt32LE(out, side);
    appendUInt16LE(out, 1);
    appendUInt16LE(out, 32);
    appendUInt32LE(out, 0);
    appendUInt32LE(out, 0);
    appendUInt32LE(out, 3780);
    appendUInt32LE(out, 3780);
    appendUInt32LE(out, 0);
    appendUInt32LE(out, 0);
    for (int row = 99; row >= 0; --row)
        for (int column = 0; column < 100; ++column) {
            const RGB& c = canvas[static_cast<std::size_t>(column + 100 * row)];
            // BMP stores blue before green and red. Rows of 400 bytes are already a multiple of
            // four and need no padding.
            out.insert(out.end(), {c.b, c.g, c.r, 0x00});
        }
    return out;
}

std::optional<std::vector<RGB>> BerninaIcon::pixels(ByteView bmp)
{
    // The size is compared first, so the fixed offsets read after it are within the data.
    if (bmp.size() != fileSize || bmp[0] != 'B' || bmp[1] != 'M' || readUInt32LE(bmp, 10) != 54 ||
        readUInt32LE(bmp, 18) != 100 || readUInt32LE(bmp, 22) != 100 || bmp[28] != 32)
        return std::nullopt;
    std::vector<RGB> result(pixelCount);
    for (std::size_t i = 0; i < 100; ++i)
        for (std::size_t j = 0; j < 100; ++j) {
            const std::size_t at = 54 + 4 * (100 * i + j);
            // Undoes the bottom-up order: file row 0 becomes image row 99.
            result[j + 100 * (99 - i)] = RGB(bmp[at + 2], bmp[at + 1], bmp[at]);
        }
    return result;
}

} // namespace qm
