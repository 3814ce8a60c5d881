#include "Engine/Formats/Codecs/PECCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/Color/MachinePalettes.h"
#include "Engine/Formats/IntegerWriters.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

constexpr char magic[] = "#PEC0001";
constexpr std::size_t magicSize = 8;
constexpr std::size_t thumbnailRowBytes = 6;
constexpr std::size_t thumbnailRows = 38;
constexpr std::int64_t longFieldMin = -2048;
constexpr std::int64_t longFieldMax = 2047;
constexpr std::uint8_t trimFlag = 0x20;
constexpr std::uint8_t jumpFlag = 0x10;

using Kind = Stitch::Kind;

// UTF-8 text from bytes, each invalid sequence replaced by U+FFFD.
std::string decodeUTF8Replacing(ByteView bytes)
{
    std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (isValidUTF8(raw))
        return std::string(raw);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(raw.data(), std::int32_t(raw.size())));
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Removes space separators and tabs from both ends; other characters (NUL among them) stay.
std::string trimmedLabel(const std::string& text)
{
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), std::int32_t(text.size())));
    auto isBlank = [](UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; };
    std::int32_t start = 0;
    std::int32_t end = u.length();
    while (start < end && isBlank(u.char32At(start)))
        start = u.moveIndex32(start, 1);
    while (end > start) {
        std::int32_t previous = u.moveIndex32(end, -1);
        if (!isBlank(u.char32At(previous)))
            break;
        end = previous;
    }
    std::string out;
    u.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

// The name as the 16-byte label: whole characters up to 16 bytes, padded with spaces.
std::string labelField(const std::string& name)
{
    std::size_t cut = std::min<std::size_t>(name.size(), 16);
    // Never split a multi-byte character: back up over continuation bytes.
    if (cut < name.size())
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
    std::string label = name.substr(0, cut);
    label.resize(16, ' ');
    return label;
}

bool fitsCoordinate(std::int64_t value)
{
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// One movement field at `p`; advances `p` and collects the long form's flags.
std::int64_t readField(ByteView data, std::size_t& p, std::uint8_t& flags)
{
    if (p >= data.size())
        throw CodecError::truncated(1, 0);
    std::uint8_t first = data[p];
    if (first & 0x80) {
        if (p + 1 >= data.size())
            throw CodecError::truncated(2, 1);
        std::int64_t value = std::int64_t(first & 0x0F) << 8 | data[p + 1];
        if (value & 0x800)
            value -= 0x1000;
        flags |= first & (trimFlag | jumpFlag);
        p += 2;
        return value;
    }
    std::int64_t value = first & 0x7F;
    if (value & 0x40)
        value -= 0x80;
    p += 1;
    return value;
}

// One field at `at` with two bytes readable there, as readField decodes it: both forms are
// decoded and one is chosen by mask, since short and long fields alternate unpredictably in
// real designs. Returns the value; `size` gets the field's length, `flags` the long form's.
inline std::int32_t field(const std::uint8_t* at, std::uint32_t& size, std::uint32_t& flags)
{
    const std::uint32_t first = at[0];
    const std::uint32_t isLong = first >> 7;
    const std::uint32_t mask = 0u - isLong;
    const auto shortValue = static_cast<std::uint32_t>(static_cast<std::int32_t>(first << 25) >> 25);
    const auto longValue = static_cast<std::uint32_t>(static_cast<std::int32_t>((first << 8 | at[1]) << 20) >> 20);
    size = 1 + isLong;
    flags = first & (trimFlag | jumpFlag) & mask;
    return static_cast<std::int32_t>((longValue & mask) | (shortValue & ~mask));
}

inline void requireLongField(std::int64_t dx, std::int64_t dy)
{
    if (dx < longFieldMin || dx > longFieldMax || dy < longFieldMin || dy > longFieldMax) [[unlikely]]
        throw CodecError::corrupt("delta exceeds 204.7 mm after preflight");
}

using Bitmap = std::array<std::uint8_t, thumbnailRowBytes * thumbnailRows>;

// The fixed frame every 48 × 38 monochrome thumbnail is drawn in.
Bitmap thumbnailFrame()
{
    Bitmap bitmap{};
    auto set = [&bitmap](int x, int row) {
        bitmap[std::size_t(row) * thumbnailRowBytes + std::size_t(x / 8)] |= std::uint8_t(1u << (x % 8));
    };
    for (int x = 4; x <= 43; ++x) {
        set(x, 1);
        set(x, 36);
    }
    for (int row = 5; row <= 32; ++row) {
        set(1, row);
        set(46, row);
    }
    const int corners[][2] = {{2, 2},   {3, 2},   {2, 3},   {2, 4},   {45, 2},  {44, 2},  {45, 3},  {45, 4},
                              {2, 35},  {3, 35},  {2, 34},  {2, 33},  {45, 35}, {44, 35}, {45, 34}, {45, 33}};
    for (const auto& c : corners)
        set(c[0], c[1]);
    return bitmap;
}

// Where stitch points fall in a thumbnail: the design's sewn bounds scaled into the frame.
// Every stitch point lies inside those bounds, so the column of each x and the row of each y
// are looked up in tables made with the same arithmetic (up to a size; beyond it, computed).
class ThumbnailScale {
public:
    explicit ThumbnailScale(const Bounds& bounds) : empty_(bounds.isEmpty()), minX_(bounds.minX), minY_(bounds.minY)
    {
        if (empty_)
            return;
        const std::int64_t w = std::int64_t(bounds.maxX) - bounds.minX;
        const std::int64_t h = std::int64_t(bounds.maxY) - bounds.minY;
        double width = double(w);
        double height = double(h);
        scale_ = std::min(40.0 / std::max(width, 1.0), 30.0 / std::max(height, 1.0));
        centerX_ = double(std::int64_t(bounds.minX) + bounds.maxX) / 2.0;
        centerY_ = double(std::int64_t(bounds.minY) + bounds.maxY) / 2.0;
        if (w < maxTable && h < maxTable) {
            columns_.resize(std::size_t(w) + 1);
            for (std::int64_t i = 0; i <= w; ++i)
                columns_[std::size_t(i)] = cell(scale_ * (double(bounds.minX + i) - centerX_) + 24.0, 48);
            rows_.resize(std::size_t(h) + 1);
            for (std::int64_t i = 0; i <= h; ++i)
                rows_[std::size_t(i)] = cell(scale_ * (double(bounds.minY + i) - centerY_) + 19.0, 38);
        }
    }

    // The column of each x from the bounds' minX on, the row of each y from minY on (-1
    // outside the frame); nothing when they are computed instead.
    const std::int8_t* columns() const { return columns_.empty() ? nullptr : columns_.data(); }
    const std::int8_t* rows() const { return rows_.empty() ? nullptr : rows_.data(); }

    // Sets the pixel of a stitch point.
    void draw(Bitmap& bitmap, const Point& p) const
    {
        if (empty_)
            return;
        int x, row;
        if (!columns_.empty()) {
            x = columns_[std::size_t(std::int64_t(p.x) - minX_)];
            row = rows_[std::size_t(std::int64_t(p.y) - minY_)];
        } else {
            x = cell(scale_ * (double(p.x) - centerX_) + 24.0, 48);
            row = cell(scale_ * (double(p.y) - centerY_) + 19.0, 38);
        }
        if (x >= 0 && row >= 0)
            bitmap[std::size_t(row) * thumbnailRowBytes + std::size_t(x / 8)] |= std::uint8_t(1u << (x % 8));
    }

private:
    static constexpr std::int64_t maxTable = 1 << 16;

    // floor(t) when it lies in 0 … size - 1, else -1 (floor(t) lies there exactly when t
    // lies in [0, size), and then the cast floors).
    static std::int8_t cell(double t, int size) { return t >= 0.0 && t < double(size) ? std::int8_t(int(t)) : std::int8_t(-1); }

    bool empty_;
    std::int64_t minX_;
    std::int64_t minY_;
    double scale_ = 0;
    double centerX_ = 0;
    double centerY_ = 0;
    std::vector<std::int8_t> columns_;
    std::vector<std::int8_t> rows_;
};

RGB blockColor(const StitchSequence& sequence, const StitchBlock& block)
{
    if (block.colorIndex >= 0 && block.colorIndex < std::int64_t(sequence.colors.size()))
        return sequence.colors[std::size_t(block.colorIndex)].rgb;
    return RGB{0, 0, 0};
}

} // namespace

const MachineFormat& PECCodec::staticFormat()
{
    static const MachineFormat format("pec", "Brother PEC", "Brother", {"pec"}, MachineFormat::Kind::stitch);
    return format;
}

const FormatCapabilities& PECCodec::staticCapabilities()
{
    static const FormatCapabilities capabilities{
        .read = true,
        .write = true,
        .maxStitches = std::nullopt,
        .maxColors = 255,
        .storesColorTable = true,
        .supportsTrim = true,
        .supportsStop = true,
        .maxStitchDeltaMM = 204.7,
        .maxDesignSizeMM = std::nullopt,
    };
    return capabilities;
}

bool PECCodec::sniff(ByteView data) const
{
    return data.size() >= magicSize && std::equal(magic, magic + magicSize, data.begin());
}

StitchSequence PECCodec::read(ByteView data) const
{
    if (!sniff(data))
        throw CodecError::unrecognized();
    return readSection(data, magicSize).sequence;
}

WriteResult PECCodec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    return write(sequence, options, "Untitled");
}

WriteResult PECCodec::write(const StitchSequence& sequence, const WriteOptions& options, const std::string& name) const
{
    CodecPreflight::Prepared prepared = CodecPreflight::prepare(sequence, staticFormat(), staticCapabilities(), options);
    const std::vector<std::int64_t> indices = paletteIndices(prepared.sequence, prepared.report);
    Bytes data(magic, magic + magicSize);
    appendSection(data, prepared.sequence, name, indices);
    prepared.report.stitchesWritten = prepared.sequence.totalStitchCount();
    return WriteResult{std::move(data), std::move(prepared.report)};
}

PECCodec::ReadResult PECCodec::readSection(ByteView data, std::size_t at,
                                           const std::optional<std::vector<ColorStop>>& colorsOverride)
{
    const std::size_t size = data.size();
    if (at > size || size - at < sectionHeaderSize)
        throw CodecError::truncated(std::int64_t(at) + std::int64_t(sectionHeaderSize), std::int64_t(size));
    const std::size_t s = at;
    if (data[s] != 'L' || data[s + 1] != 'A' || data[s + 2] != ':')
        throw CodecError::corrupt("PEC section lacks LA: label");

    ReadResult result;
    result.label = trimmedLabel(decodeUTF8Replacing(data.subspan(s + 3, 16)));
    const std::size_t rowLength = data[s + 34];
    const std::size_t rows = data[s + 35];

    // Palette-index list: consecutive repeats mark stops, every other entry a colour slot.
    const std::uint8_t countByte = data[s + 48];
    const std::size_t entryCount = countByte == 0xFF ? 0 : std::size_t(countByte) + 1;
    std::vector<bool> isStop(entryCount, false);
    StitchSequence& sequence = result.sequence;
    for (std::size_t k = 0; k < entryCount; ++k) {
        const std::int64_t index = data[s + 49 + k];
        result.paletteIndices.push_back(index);
        if (k > 0 && index == result.paletteIndices[k - 1]) {
            isStop[k] = true;
            continue;
        }
        if (colorsOverride && colorsOverride->size() > sequence.colors.size())
            sequence.colors.push_back((*colorsOverride)[sequence.colors.size()]);
        else if (auto entry = BrotherPECPalette::entry(index))
            sequence.colors.push_back(entry->colorStop());
        else
            sequence.colors.push_back(ColorStop{RGB{0, 0, 0}, "Unknown " + formatInteger(index), std::nullopt});
    }

    const std::size_t graphicsOffset = std::size_t(data[s + 514]) | std::size_t(data[s + 515]) << 8 |
                                       std::size_t(data[s + 516]) << 16;

    // Stitch stream. Records go straight into room taken from the open block in chunks;
    // one step writes at most two records.
    constexpr std::size_t roomChunk = 4096;
    std::vector<StitchBlock> closed;
    DecodedBlock open(0);
    Stitch* out = open.room(roomChunk);
    Stitch* outEnd = out + roomChunk;
    const std::uint8_t* const bytes = data.data();
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::size_t changes = 0;
    std::size_t p = s + sectionHeaderSize;
    for (;;) {
        if (outEnd - out < 2) {
            open.commit(out);
            out = open.room(roomChunk);
            outEnd = out + roomChunk;
        }
        if (p >= size)
            throw CodecError::truncated(1, 0);
        const std::uint8_t b = bytes[p];
        // 0xFF ends the stream and 0xFE 0xB0 changes colour; every other byte starts a move.
        if (b >= 0xFE) {
            if (b == 0xFF) {
                *out++ = Stitch(Kind::end, Point::zero);
                open.commit(out);
                closed.push_back(open.take(0));
                break;
            }
            if (b == 0xFE && p + 1 < size && bytes[p + 1] == 0xB0) {
                ++changes;
                if (changes < entryCount && isStop[changes]) {
                    *out++ = Stitch(Kind::stop, Point::zero);
                } else {
                    *out++ = Stitch(Kind::colorChange, Point::zero);
                    open.commit(out);
                    closed.push_back(open.takeKeepingBuffer(std::int64_t(closed.size()) + 1));
                    out = open.room(roomChunk);
                    outEnd = out + roomChunk;
                }
                p += 3;
                continue;
            }
        }
        std::uint32_t flags = 0;
        std::int64_t dx;
        std::int64_t dy;
        if (size - p >= 4) {
            // Both fields lie inside the data: decoded without bounds checks or branches.
            std::uint32_t xSize = 0, ySize = 0, xFlags = 0, yFlags = 0;
            dx = field(bytes + p, xSize, xFlags);
            dy = field(bytes + p + xSize, ySize, yFlags);
            p += xSize + ySize;
            flags = xFlags | yFlags;
        } else {
            std::size_t q = p;
            std::uint8_t f = 0;
            dx = readField(data, q, f);
            dy = readField(data, q, f);
            p = q;
            flags = f;
        }
        x += dx;
        y += dy;
        if (!fitsCoordinate(x) || !fitsCoordinate(y))
            throw CodecError::corrupt("PEC coordinates out of range");
        // A trim is followed by the jump it makes; either flag makes the move a jump.
        if (flags & trimFlag)
            *out++ = Stitch(Kind::trim, Point::zero);
        *out++ = Stitch(flags != 0 ? Kind::jump : Kind::stitch,
                        Point(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)));
    }

    // A colour change right before the end leaves no empty last block.
    if (closed.size() > 1 && std::all_of(closed.back().stitches().begin(), closed.back().stitches().end(),
                                         [](const Stitch& st) { return st.kind == Kind::end; })) {
        closed.pop_back();
        closed.back().append(Stitch(Kind::end, Point::zero));
    }
    sequence.blocks = std::move(closed);

    // Thumbnails: as many whole bitmaps as the data holds.
    const std::size_t bitmapSize = rowLength * rows;
    const std::size_t start = s + 512 + graphicsOffset;
    for (std::size_t i = 0; i < entryCount + 1 && start <= size; ++i) {
        const std::size_t from = start + i * bitmapSize;
        if (from > size || size - from < bitmapSize)
            break;
        result.thumbnails.emplace_back(data.begin() + std::ptrdiff_t(from),
                                       data.begin() + std::ptrdiff_t(from + bitmapSize));
    }
    return result;
}

PECCodec::SectionResult PECCodec::writeSection(const StitchSequence& prepared, const std::string& name,
                                               CompatibilityReport& report)
{
    SectionResult result;
    result.paletteIndices = paletteIndices(prepared, report);
    appendSection(result.data, prepared, name, result.paletteIndices);
    return result;
}

std::vector<std::int64_t> PECCodec::paletteIndices(const StitchSequence& prepared, CompatibilityReport& report,
                                                   std::vector<std::int64_t>* stopsPerBlock)
{
    // One entry per block, repeated once per stop in it.
    std::vector<std::int64_t> stops;
    stops.reserve(prepared.blocks.size());
    std::int64_t entriesNeeded = 0;
    for (const StitchBlock& block : prepared.blocks) {
        stops.push_back(block.stopCount());
        entriesNeeded += 1 + stops.back();
    }
    requireCountFits(entriesNeeded, maxPaletteEntries, CodecError::Limit::maxColors);

    std::vector<std::int64_t> indices;
    indices.reserve(std::size_t(entriesNeeded));
    std::int64_t snapped = 0;
    std::int64_t merged = 0;
    for (std::size_t k = 0; k < prepared.blocks.size(); ++k) {
        const StitchBlock& block = prepared.blocks[k];
        const RGB color = blockColor(prepared, block);
        const std::int64_t index = BrotherPECPalette::nearestIndex(color);
        if (BrotherPECPalette::entry(index)->rgb != color)
            ++snapped;
        // Neighbouring blocks on one palette entry read back as one block with a stop,
        // whether or not their own colours differ.
        if (k > 0 && index == indices.back())
            ++merged;
        for (std::int64_t i = 0, n = 1 + stops[k]; i < n; ++i)
            indices.push_back(index);
    }
    if (snapped > 0)
        report.add(CompatibilityReport::LossKind::precisionRounded, snapped,
                   formatInteger(snapped) + " color" + (snapped == 1 ? "" : "s") +
                       " snapped to the nearest Brother palette entry");
    if (merged > 0)
        report.add(CompatibilityReport::LossKind::colorsMerged, merged);
    if (stopsPerBlock)
        *stopsPerBlock = std::move(stops);
    return indices;
}

std::size_t PECCodec::sectionSizeBound(const StitchSequence& prepared, std::size_t paletteEntries)
{
    std::size_t records = 0;
    for (const StitchBlock& block : prepared.blocks)
        records += block.stitches().size();
    return sectionHeaderSize + streamSizeBound(records, prepared.blocks.size()) +
           thumbnailRowBytes * thumbnailRows * (paletteEntries + 1);
}

std::size_t PECCodec::streamSizeBound(std::size_t records, std::size_t blocks)
{
    // At most 4 bytes per record (a trim's 4 bytes go out before the record after it), 3 per
    // block for the colour change after it, and the end byte.
    return 4 * records + 3 * blocks + 1;
}

void PECCodec::appendSection(Bytes& out, const StitchSequence& prepared, const std::string& name,
                             const std::vector<std::int64_t>& indices)
{
    std::size_t records = 0;
    for (const StitchBlock& block : prepared.blocks)
        records += block.stitches().size();
    const std::size_t streamBound = streamSizeBound(records, prepared.blocks.size());

    // Fixed first 512 bytes.
    const std::size_t section = out.size();
    out.reserve(section + sectionSizeBound(prepared, indices.size()));
    const std::string label = labelField(name);
    out.insert(out.end(), {'L', 'A', ':'});
    out.insert(out.end(), label.begin(), label.end());
    out.push_back(0x0D);
    out.insert(out.end(), 11, 0x20);
    out.insert(out.end(), {0xFF, 0x00, 0xFF});
    out.push_back(std::uint8_t(thumbnailRowBytes));
    out.push_back(std::uint8_t(thumbnailRows));
    out.insert(out.end(), 12, 0x20);
    out.push_back(indices.empty() ? 0xFF : std::uint8_t(indices.size() - 1));
    for (std::int64_t index : indices)
        out.push_back(std::uint8_t(index));
    out.resize(section + 512, 0x20);

    // Graphics header; the offset of the thumbnails (16 + stream length after section offset
    // 512) is filled in once the stream is written.
    const Bounds sewn = prepared.sewnBounds();
    const std::int64_t width = sewn.isEmpty() ? 0 : std::int64_t(sewn.maxX) - sewn.minX;
    const std::int64_t height = sewn.isEmpty() ? 0 : std::int64_t(sewn.maxY) - sewn.minY;
    const std::size_t graphicsHeader = out.size();
    out.insert(out.end(), {0x00, 0x00, 0x00, 0x00, 0x00});
    out.insert(out.end(), {0x31, 0xFF, 0xF0});
    appendInt16LEClamped(out, width);
    appendInt16LEClamped(out, height);
    appendUInt16LE(out, 480);
    appendUInt16LE(out, 432);

    // Stitch stream, written in place through a pointer into room for its longest form.
    const std::size_t streamStart = out.size();
    out.resize(streamStart + streamBound);
    std::uint8_t* at = out.data() + streamStart;
    std::int64_t px = 0;
    std::int64_t py = 0;
    bool trimPending = false;
    std::uint8_t toggle = 2;
    auto putLong = [&at](std::int64_t value, std::uint8_t flags) __attribute__((always_inline)) {
        const auto bits = static_cast<std::uint32_t>(value) & 0xFFF;
        at[0] = std::uint8_t(0x80 | flags | bits >> 8);
        at[1] = std::uint8_t(bits & 0xFF);
        at += 2;
    };
    // A stitch field: one byte when the value fits -64…62, else the long form. Both bytes
    // of the long form are stored either way (no branch on the value); a short field's
    // second byte is overwritten by what follows, and room holds 4 bytes per stitch.
    auto putStitch = [&at](std::int64_t value) __attribute__((always_inline)) {
        const auto bits = static_cast<std::uint32_t>(value);
        const auto isShort = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value + 64) <= 126);
        const std::uint32_t mask = 0u - isShort;
        at[0] = std::uint8_t(((bits & 0x7F) & mask) | ((0x80 | (bits & 0xFFF) >> 8) & ~mask));
        at[1] = std::uint8_t(bits & 0xFF);
        at += 2 - isShort;
    };
    auto flushTrim = [&] {
        if (trimPending) {
            at[0] = 0xA0;
            at[1] = 0x00;
            at[2] = 0xA0;
            at[3] = 0x00;
            at += 4;
            trimPending = false;
        }
    };
    auto colorChange = [&] {
        flushTrim();
        at[0] = 0xFE;
        at[1] = 0xB0;
        at[2] = toggle;
        at += 3;
        toggle = toggle == 2 ? 1 : 2;
    };
    // Thumbnails, drawn as the stream goes: each block's stitches in the frame.
    const Bitmap frame = thumbnailFrame();
    std::vector<Bitmap> pictures(prepared.blocks.size(), frame);
    const ThumbnailScale picture(sewn);
    const std::int8_t* const columns = picture.columns();
    const std::int8_t* const rows = picture.rows();
    const std::int64_t tableMinX = sewn.minX, tableMinY = sewn.minY;
    // A block's stitch pixels one byte each while its stitches are coded: a plain store per
    // stitch, where setting a bit would wait on the byte the stitch before set.
    constexpr std::size_t thumbnailWidth = 8 * thumbnailRowBytes;
    std::array<std::uint8_t, thumbnailWidth * thumbnailRows> pixels{};
    std::vector<std::int64_t> stops(prepared.blocks.size(), 0);
    for (std::size_t k = 0; k < prepared.blocks.size(); ++k) {
        const auto& blockRecords = prepared.blocks[k].stitches();
        Bitmap& bitmap = pictures[k];
        const Stitch* record = blockRecords.data();
        const Stitch* const recordsEnd = record + blockRecords.size();
        while (record != recordsEnd) {
            if (record->kind == Kind::stitch) {
                flushTrim();
                // A run of stitches in a loop of its own, the thumbnail tables in locals.
                do {
                    const Point p = record->point;
                    if (columns) [[likely]] {
                        const int x = columns[std::int64_t(p.x) - tableMinX];
                        const int row = rows[std::int64_t(p.y) - tableMinY];
                        if ((x | row) >= 0)
                            pixels[std::size_t(row) * thumbnailWidth + std::size_t(x)] = 1;
                    } else {
                        picture.draw(bitmap, p);
                    }
                    const std::int64_t dx = std::int64_t(p.x) - px;
                    const std::int64_t dy = std::int64_t(p.y) - py;
                    requireLongField(dx, dy);
                    putStitch(dx);
                    putStitch(dy);
                    px = p.x;
                    py = p.y;
                    ++record;
                } while (record != recordsEnd && record->kind == Kind::stitch);
                continue;
            }
            const Stitch& s = *record++;
            switch (s.kind) {
            case Kind::stitch:
            case Kind::end:
                break;
            case Kind::trim:
                trimPending = true;
                break;
            case Kind::jump: {
                const std::int64_t dx = std::int64_t(s.point.x) - px;
                const std::int64_t dy = std::int64_t(s.point.y) - py;
                requireLongField(dx, dy);
                const std::uint8_t flag = trimPending ? trimFlag : jumpFlag;
                trimPending = false;
                putLong(dx, flag);
                putLong(dy, flag);
                px = s.point.x;
                py = s.point.y;
                break;
            }
            case Kind::stop:
                ++stops[k];
                colorChange();
                break;
            case Kind::colorChange:
                colorChange();
                break;
            }
        }
        // The block's pixels into its bitmap, eight to a byte, the first in the low bit: the
        // multiply gathers bit 0 of each of eight bytes into the top byte.
        if (columns && prepared.blocks[k].stitchCount() > 0) {
            for (std::size_t i = 0; i < bitmap.size(); ++i) {
                std::uint64_t eight = 0;
                std::memcpy(&eight, pixels.data() + 8 * i, 8);
                if constexpr (std::endian::native == std::endian::little)
                    bitmap[i] |= std::uint8_t((eight * 0x0102040810204080u) >> 56);
                else
                    for (std::size_t b = 0; b < 8; ++b)
                        bitmap[i] |= std::uint8_t(pixels[8 * i + b] << b);
            }
            pixels.fill(0);
        }
        const bool last = k + 1 == prepared.blocks.size();
        if (!last && (blockRecords.empty() || blockRecords.back().kind != Kind::colorChange))
            colorChange();
    }
    *at++ = 0xFF;
    const std::size_t streamSize = std::size_t(at - (out.data() + streamStart));
    out.resize(streamStart + streamSize);

    const std::size_t graphicsOffset = 16 + streamSize;
    if (graphicsOffset > 0xFFFFFF)
        throw CodecError::corrupt("PEC stitch data exceeds its 24-bit offset");
    out[graphicsHeader + 2] = std::uint8_t(graphicsOffset & 0xFF);
    out[graphicsHeader + 3] = std::uint8_t(graphicsOffset >> 8 & 0xFF);
    out[graphicsHeader + 4] = std::uint8_t(graphicsOffset >> 16 & 0xFF);

    // Thumbnails: the whole design (every block's stitches in one frame), then each block
    // once per palette entry it owns.
    Bitmap all = frame;
    for (const Bitmap& bitmap : pictures)
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] |= bitmap[i];
    out.insert(out.end(), all.begin(), all.end());
    for (std::size_t k = 0; k < prepared.blocks.size(); ++k)
        for (std::int64_t i = 0, n = 1 + stops[k]; i < n; ++i)
            out.insert(out.end(), pictures[k].begin(), pictures[k].end());
}

} // namespace qm
