/*
 * Draws stitch blocks into an in-memory RGB image and encodes it as PNG bytes without an image or
 * compression library. Both public overloads end in render(), which scales the blocks' united
 * bounds to the requested size and walks the records three times onto a Canvas, later passes
 * painting over earlier ones. encodePng() then turns the pixels into rows, wraps them in stored
 * deflate blocks and frames them as checksummed chunks.
 */
#include "StitchPng.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace qm::test {

namespace {

struct Pixel {
    std::uint8_t r, g, b;
};

constexpr Pixel background{250, 248, 242};
constexpr Pixel jumpGrey{170, 170, 170};
constexpr Pixel dotColour{40, 40, 40};
constexpr Pixel startMark{0, 170, 0};
constexpr Pixel endMark{220, 0, 0};
constexpr Pixel trimMark{230, 120, 0};
constexpr Pixel looseTravel{245, 130, 0};
constexpr Pixel trimCross{0, 80, 230};

class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height, background)
    {
    }

    // Points outside the image are dropped, so lines, squares and crosses near an edge are clipped
    // here and callers need no range checks of their own.
    void set(int x, int y, Pixel p)
    {
        if (x >= 0 && y >= 0 && x < width_ && y < height_)
            pixels_[std::size_t(y) * width_ + x] = p;
    }

    // A one-pixel line (Bresenham); `dashed` leaves every other run of three pixels out.
    void line(int x0, int y0, int x1, int y1, Pixel p, bool dashed = false)
    {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        // step counts pixels from the start of each line, so a dashed line draws 0 to 2, skips 3
        // to 5 and draws again from 6. The end test follows the drawing, so a solid line includes
        // both end points and equal end points still give one pixel.
        for (int step = 0;; ++step) {
            if (!dashed || (step / 3) % 2 == 0)
                set(x0, y0, p);
            if (x0 == x1 && y0 == y1)
                break;
            // Taken once before either axis moves, so both tests see the same error and a diagonal
            // step can advance x and y together.
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }

    void square(int cx, int cy, int half, Pixel p)
    {
        for (int y = cy - half; y <= cy + half; ++y)
            for (int x = cx - half; x <= cx + half; ++x)
                set(x, y, p);
    }

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<Pixel>& pixels() const { return pixels_; }

private:
    int width_;
    int height_;
    std::vector<Pixel> pixels_;
};

// Passing the result of one call as crc continues over the next bytes, because the inversion on
// entry undoes the one on return.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v >> 24));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    putU32(out, std::uint32_t(data.size()));
    // The checksum covers the four type bytes and the data but not the length, so its start is
    // remembered after the length is written.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putU32(out, crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored (uncompressed) deflate blocks: no compression library needed.
std::vector<std::uint8_t> zlibStored(const std::vector<std::uint8_t>& raw)
{
    std::vector<std::uint8_t> out{0x78, 0x01};
    std::size_t offset = 0;
    // The body runs at least once, so empty input still gets the final block a stream needs. The
    // 16-bit length field caps a block at 65535 bytes: 70000 bytes become a block of 65535 with
    // flag 0 and one of 4465 with flag 1.
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - offset);
        const bool last = offset + n == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(std::uint8_t(n));
        out.push_back(std::uint8_t(n >> 8));
        out.push_back(std::uint8_t(~n));
        out.push_back(std::uint8_t(~n >> 8));
        out.insert(out.end(), raw.begin() + std::ptrdiff_t(offset), raw.begin() + std::ptrdiff_t(offset + n));
        offset += n;
    } while (offset < raw.size());
    // Adler-32 over the uncompressed bytes, not the block headers. Reducing after every byte keeps
    // both sums below 65521, so they fit the two 16-bit halves of the trailer.
    std::uint32_t a = 1, b = 0;
    for (auto byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putU32(out, (b << 16) | a);
    return out;
}

std::vector<std::uint8_t> encodePng(const Canvas& canvas)
{
    std::vector<std::uint8_t> raw;
    raw.reserve(std::size_t(canvas.height()) * (1 + 3 * std::size_t(canvas.width())));
    for (int y = 0; y < canvas.height(); ++y) {
        // Filter type 0: the bytes of this row are stored unchanged.
        raw.push_back(0);
        for (int x = 0; x < canvas.width(); ++x) {
            const Pixel p = canvas.pixels()[std::size_t(y) * canvas.width() + x];
            raw.insert(raw.end(), {p.r, p.g, p.b});
        }
    }
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    putU32(header, std::uint32_t(canvas.width()));
    putU32(header, std::uint32_t(canvas.height()));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlibStored(raw));
    chunk(png, "IEND", {});
    return png;
}

// An index outside the list gives magenta, which also covers an empty list. A light thread such as
// (240, 240, 240) sums to 720 and becomes (180, 180, 180); (220, 220, 220) sums to exactly 660 and
// stays.
Pixel threadPixel(std::int64_t colorIndex, const std::vector<ColorStop>& colors)
{
    if (colorIndex < 0 || colorIndex >= std::int64_t(colors.size()))
        return Pixel{255, 0, 255};
    const RGB rgb = colors[std::size_t(colorIndex)].rgb;
    // Very light threads would vanish on the background; darken them a little.
    if (int(rgb.r) + rgb.g + rgb.b > 660)
        return Pixel{std::uint8_t(rgb.r * 3 / 4), std::uint8_t(rgb.g * 3 / 4), std::uint8_t(rgb.b * 3 / 4)};
    return Pixel{rgb.r, rgb.g, rgb.b};
}

std::vector<std::uint8_t> render(const std::vector<StitchBlock>& blocks, const std::vector<ColorStop>& colors,
                                 const StitchPngOptions& options)
{
    Bounds bounds;
    for (const auto& block : blocks)
        bounds = bounds.united(block.bounds());
    if (bounds.isEmpty())
        bounds = Bounds(0, 0, 0, 0);

    // A span of at least 1 avoids a division by zero for a single point or an empty design.
    const double spanX = std::max(1.0, double(bounds.maxX) - bounds.minX);
    const double spanY = std::max(1.0, double(bounds.maxY) - bounds.minY);
    const int size = std::max(16, options.sizePixels);
    // The longer span sets one scale for both axes, so proportions hold: 100 by 200 units at size
    // 100 give 0.5 and a drawing 50 by 100 pixels.
    const double scale = size / std::max(spanX, spanY);
    const int margin = std::max(0, options.marginPixels);
    // One extra pixel, because offsets run from 0 to the scaled span inclusive.
    const int width = int(std::ceil(spanX * scale)) + 2 * margin + 1;
    const int height = int(std::ceil(spanY * scale)) + 2 * margin + 1;
    Canvas canvas(width, height);

    auto px = [&](Point p) { return int(std::lround((double(p.x) - bounds.minX) * scale)) + margin; };
    auto py = [&](Point p) { return int(std::lround((double(p.y) - bounds.minY) * scale)) + margin; };

    // Jumps first so that thread lies over them; then stitches; then dots and marks.
    for (int pass = 0; pass < 3; ++pass) {
        // Reset for each pass but kept across blocks, so the travel from one block's end to the
        // next block's start is drawn too.
        std::optional<Point> needle;
        // Whether the travel a jump belongs to holds a trim (marked travel only); the trim that
        // ends a block before a colour change counts for the next block's first travel.
        bool travelTrimmed = false;
        for (const auto& block : blocks) {
            const Pixel thread = threadPixel(block.colorIndex, colors);
            std::optional<Point> first, last;
            const auto& records = block.stitches();
            for (std::size_t i = 0; i < records.size(); ++i) {
                const Stitch& record = records[i];
                // A trim is marked where the needle last stood; one that comes before any needle
                // movement gets no mark.
                if (record.kind == Stitch::Kind::trim && pass == 2 && needle) {
                    const int x = px(*needle), y = py(*needle);
                    if (options.travelMarks) {
                        canvas.line(x - 4, y - 4, x + 4, y + 4, trimCross);
                        canvas.line(x - 4, y + 4, x + 4, y - 4, trimCross);
                    } else {
                        canvas.square(x, y, 3, trimMark);
                    }
                }
                // A stitch ends the travel. A jump looks ahead to the next stitch in this block,
                // so in jump, jump, trim the first jump already counts as trimmed and is not drawn
                // as a loose thread.
                if (record.kind == Stitch::Kind::stitch)
                    travelTrimmed = false;
                else if (record.kind == Stitch::Kind::trim)
                    travelTrimmed = true;
                else if (record.kind == Stitch::Kind::jump && options.travelMarks && !travelTrimmed)
                    for (std::size_t k = i + 1; k < records.size() && records[k].kind != Stitch::Kind::stitch; ++k)
                        travelTrimmed = travelTrimmed || records[k].kind == Stitch::Kind::trim;
                if (!record.movesNeedle())
                    continue;
                const Point to = record.point;
                const bool sewn = record.kind == Stitch::Kind::stitch;
                if (pass == 0 && !sewn && needle) {
                    if (options.travelMarks && !travelTrimmed)
                        canvas.line(px(*needle), py(*needle), px(to), py(to), looseTravel);
                    else
                        canvas.line(px(*needle), py(*needle), px(to), py(to), jumpGrey, true);
                }
                if (pass == 1 && sewn && needle)
                    canvas.line(px(*needle), py(*needle), px(to), py(to), thread);
                if (pass == 2 && sewn && options.penetrations)
                    canvas.set(px(to), py(to), dotColour);
                // Jumps count as well as stitches, so a block that opens with a jump has its start
                // mark at the jump's target.
                if (!first)
                    first = to;
                last = to;
                needle = to;
            }
            // last is set whenever first is. Where the two points coincide, the red square covers
            // the green one.
            if (pass == 2 && options.blockMarks && first) {
                canvas.square(px(*first), py(*first), 2, startMark);
                canvas.square(px(*last), py(*last), 2, endMark);
            }
        }
    }
    return encodePng(canvas);
}

} // namespace

std::vector<std::uint8_t> renderStitchPng(const StitchSequence& sequence, const StitchPngOptions& options)
{
    return render(sequence.blocks, sequence.colors, options);
}

std::vector<std::uint8_t> renderStitchPng(const StitchBlock& block, const std::vector<ColorStop>& colors,
                                          const StitchPngOptions& options)
{
    return render({block}, colors, options);
}

std::string writeRenderIfRequested(const std::string& name, const StitchSequence& sequence,
                                   const StitchPngOptions& options)
{
    const char* folder = std::getenv("QM_RENDER_DIR");
    if (folder == nullptr || *folder == '\0')
        return "";
    std::filesystem::create_directories(folder);
    const auto path = std::filesystem::path(folder) / (name + ".png");
    const auto png = renderStitchPng(sequence, options);
    // Binary mode keeps newline bytes inside the PNG data from being translated on platforms that
    // do so.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return out ? path.string() : "";
}

} // namespace qm::test
