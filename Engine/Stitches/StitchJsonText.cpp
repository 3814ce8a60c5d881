// Direct text coding of stitch blocks and sequences.
//
// A JSON tree of a large design costs several small allocations per stitch record; these
// functions write and read the same text without one. The writer produces exactly the text
// that dumping the tree produces (compact, or pretty with two-space indentation, keys
// sorted). The reader handles the plain shape that writer produces, with any whitespace and
// key order; anything else (an unknown key, an escaped string, a fraction, a duplicate key,
// a malformed or out-of-range value) hands the whole text to the tree decoder, so results
// and errors are always those of fromJson(parseJson(text)).

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Engine/Stitches/StitchBlock.h"
#include "Engine/Stitches/StitchRecordsText.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

namespace {

// ---- Writing ----

// Bytes of one record in the compact form, a little generously; only for reserving.
constexpr std::size_t approximateRecordBytes = 48;

// Bytes of the records in the compact form, separators not counted.
std::int64_t compactBytes(const Stitch* record, const Stitch* end);

// Runs write(0) … write(parts - 1), all but the first on threads of their own (or here when
// no thread can be had), and passes on the first failure once all are done.
template <class Write>
void inParts(std::size_t parts, Write& write)
{
    std::vector<std::exception_ptr> failures(parts);
    auto guarded = [&](std::size_t part) {
        try {
            write(part);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t part = 1; part < parts; ++part) {
        try {
            pool.emplace_back(guarded, part);
        } catch (const std::system_error&) {
            guarded(part); // no thread to spare
        }
    }
    guarded(0);
    for (auto& thread : pool)
        thread.join();
    for (const auto& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

class TextWriter {
public:
    explicit TextWriter(bool pretty) : pretty_(pretty), out_(own_) {}
    // Appends to `out` instead of text of its own.
    TextWriter(bool pretty, std::string& out) : pretty_(pretty), out_(out) {}

    std::string take() { return std::move(out_); }
    void reserve(std::size_t bytes) { out_.reserve(bytes); }

    void raw(std::string_view text) { out_.append(text); }
    void integer(std::int64_t value)
    {
        char buffer[24];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, result.ptr);
    }
    // Line break and indentation before an element or key at `level` (pretty only).
    void newline(int level)
    {
        if (!pretty_)
            return;
        out_.push_back('\n');
        out_.append(static_cast<std::size_t>(level) * 2, ' ');
    }
    // `"name":` with the space the pretty form puts after the colon.
    void key(std::string_view quotedName)
    {
        out_.append(quotedName);
        out_.append(pretty_ ? ": " : ":");
    }
    void comma() { out_.push_back(','); }

    void stitch(const Stitch& record, int level)
    {
        raw("{");
        newline(level + 1);
        key("\"kind\"");
        raw("\"");
        raw(enumText(record.kind));
        raw("\"");
        comma();
        newline(level + 1);
        key("\"point\"");
        raw("{");
        newline(level + 2);
        key("\"x\"");
        integer(record.point.x);
        comma();
        newline(level + 2);
        key("\"y\"");
        integer(record.point.y);
        newline(level + 1);
        raw("}");
        newline(level);
        raw("}");
    }

    void block(const StitchBlock& block, int level)
    {
        raw("{");
        newline(level + 1);
        key("\"colorIndex\"");
        integer(block.colorIndex);
        comma();
        newline(level + 1);
        key("\"stitches\"");
        const auto& records = block.stitches();
        if (records.empty()) {
            raw("[]");
        } else {
            raw("[");
            this->records(records, level + 2);
            newline(level + 1);
            raw("]");
        }
        newline(level);
        raw("}");
    }

    // A value dumped by the tree writer, placed at `level`.
    void embedded(const Json& value, int level)
    {
        if (!pretty_) {
            raw(dumpJson(value));
            return;
        }
        const std::string text = dumpJsonPretty(value);
        const std::string indent(static_cast<std::size_t>(level) * 2, ' ');
        // Strings in JSON text hold no raw line breaks, so every break is between tokens.
        for (char c : text) {
            out_.push_back(c);
            if (c == '\n')
                out_.append(indent);
        }
    }

    // The records of a block in this writer's form (pretty: each at `level` and after a line
    // break): the fixed parts are laid out once and the records pass through a local buffer,
    // since blocks hold millions of them.
    void records(const std::vector<Stitch>& records, int level)
    {
        constexpr std::size_t recordsPerThread = 1 << 17;
        const std::size_t threads =
            std::min<std::size_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u), records.size() / recordsPerThread);
        if (threads < 2) {
            range(records, 0, records.size(), level);
            return;
        }
        if (!pretty_) {
            compactInPlace(records, threads);
            return;
        }
        // Large blocks are written in ranges on several threads and joined in order.
        std::vector<std::string> parts(threads);
        auto write = [&](std::size_t part) {
            const std::size_t begin = records.size() * part / threads;
            const std::size_t end = records.size() * (part + 1) / threads;
            parts[part].reserve((end - begin) * (3 * approximateRecordBytes + 8 * static_cast<std::size_t>(level)));
            TextWriter writer(pretty_, parts[part]);
            writer.range(records, begin, end, level);
        };
        inParts(threads, write);
        std::size_t total = 0;
        for (const auto& part : parts)
            total += part.size();
        out_.reserve(out_.size() + total);
        for (auto& part : parts) {
            out_.append(part);
            std::string().swap(part);
        }
    }

    // Compact records on several threads, each range written straight into its place in the
    // text: the size of the compact text is known without writing it.
    void compactInPlace(const std::vector<Stitch>& records, std::size_t threads)
    {
        std::vector<std::size_t> offsets(threads + 1);
        offsets[0] = out_.size();
        for (std::size_t part = 0; part < threads; ++part) {
            const std::size_t begin = records.size() * part / threads;
            const std::size_t end = records.size() * (part + 1) / threads;
            const std::size_t separators = part == 0 ? end - begin - 1 : end - begin;
            offsets[part + 1] = offsets[part] + separators +
                                static_cast<std::size_t>(compactBytes(records.data() + begin, records.data() + end));
        }
        out_.resize(offsets[threads]);
        std::array<std::string_view, Stitch::allKinds.size()> kinds;
        for (const auto kind : Stitch::allKinds)
            kinds[static_cast<std::size_t>(kind)] = enumText(kind);
        auto write = [&](std::size_t part) {
            const std::size_t begin = records.size() * part / threads;
            const std::size_t end = records.size() * (part + 1) / threads;
            char* const last = out_.data() + offsets[part + 1];
            char* at = out_.data() + offsets[part];
            constexpr std::string_view open = "{\"kind\":\"", toX = "\",\"point\":{\"x\":", toY = ",\"y\":";
            for (std::size_t i = begin; i < end; ++i) {
                const Stitch& record = records[i];
                const std::string_view kind = kinds[static_cast<std::size_t>(record.kind)];
                // Every record fits its counted place; anything else is a fault of the count.
                if (static_cast<std::size_t>(last - at) < 1 + open.size() + kind.size() + toX.size() + toY.size() + 2)
                    throw std::logic_error("Stitch record text outgrew its count");
                if (i > 0)
                    *at++ = ',';
                at = std::copy(open.begin(), open.end(), at);
                at = std::copy(kind.begin(), kind.end(), at);
                at = std::copy(toX.begin(), toX.end(), at);
                auto x = std::to_chars(at, last, record.point.x);
                if (x.ec != std::errc())
                    throw std::logic_error("Stitch record text outgrew its count");
                at = std::copy(toY.begin(), toY.end(), x.ptr);
                auto y = std::to_chars(at, last, record.point.y);
                if (y.ec != std::errc() || last - y.ptr < 2)
                    throw std::logic_error("Stitch record text outgrew its count");
                at = y.ptr;
                *at++ = '}';
                *at++ = '}';
            }
            if (at != last)
                throw std::logic_error("Stitch record text fell short of its count");
        };
        inParts(threads, write);
    }

    // The records from `begin` to `end`, each after its separator.
    void range(const std::vector<Stitch>& records, std::size_t begin, std::size_t end, int level)
    {
        // Line breaks, indentation and the space after a colon only in the pretty form.
        const std::string outer = pretty_ ? "\n" + std::string(static_cast<std::size_t>(level) * 2, ' ') : "";
        const std::string inner = pretty_ ? outer + "  " : "";
        const std::string innermost = pretty_ ? inner + "  " : "";
        const std::string colon = pretty_ ? ": " : ":";
        const std::string first = outer;
        const std::string next = "," + outer;
        const std::string open = "{" + inner + "\"kind\"" + colon + "\"";
        const std::string toX = "\"," + inner + "\"point\"" + colon + "{" + innermost + "\"x\"" + colon;
        const std::string toY = "," + innermost + "\"y\"" + colon;
        const std::string close = inner + "}" + outer + "}";
        std::array<std::string_view, Stitch::allKinds.size()> kinds;
        std::size_t longestKind = 0;
        for (const auto kind : Stitch::allKinds) {
            kinds[static_cast<std::size_t>(kind)] = enumText(kind);
            longestKind = std::max(longestKind, kinds[static_cast<std::size_t>(kind)].size());
        }
        constexpr std::size_t integerBytes = 11; // "-2147483648"
        const std::size_t recordBytes =
            next.size() + open.size() + longestKind + toX.size() + toY.size() + close.size() + 2 * integerBytes;
        std::array<char, 1 << 16> buffer;
        if (recordBytes > buffer.size() / 4) {
            // Deep enough to make no difference: the plain path.
            for (std::size_t i = begin; i < end; ++i) {
                if (i > 0)
                    comma();
                newline(level);
                stitch(records[i], level);
            }
            return;
        }
        char* const start = buffer.data();
        char* const limit = start + buffer.size() - recordBytes;
        char* at = start;
        auto put = [&at](std::string_view text) {
            std::memcpy(at, text.data(), text.size());
            at += text.size();
        };
        for (std::size_t i = begin; i < end; ++i) {
            const Stitch& record = records[i];
            put(i == 0 ? first : next);
            put(open);
            put(kinds[static_cast<std::size_t>(record.kind)]);
            put(toX);
            at = std::to_chars(at, at + integerBytes, record.point.x).ptr;
            put(toY);
            at = std::to_chars(at, at + integerBytes, record.point.y).ptr;
            put(close);
            if (at >= limit) {
                out_.append(start, at);
                at = start;
            }
        }
        out_.append(start, at);
    }

private:
    bool pretty_;
    std::string own_;
    std::string& out_;
};


// ---- Reading ----

class FastReader {
public:
    explicit FastReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool atEnd()
    {
        skipSpace();
        return p_ == end_;
    }

    bool literal(char c)
    {
        skipSpace();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    // A string without escapes, control characters or non-ASCII bytes.
    bool plainString(std::string_view& out)
    {
        skipSpace();
        if (p_ == end_ || *p_ != '"')
            return false;
        const char* start = ++p_;
        while (p_ < end_ && *p_ != '"') {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '\\' || c < 0x20 || c >= 0x80)
                return false;
            ++p_;
        }
        if (p_ == end_)
            return false;
        out = std::string_view(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return true;
    }

    // A JSON integer (no fraction or exponent) that fits Int64.
    bool integer(std::int64_t& out)
    {
        skipSpace();
        const char* start = p_;
        const char* q = p_;
        if (q < end_ && *q == '-')
            ++q;
        if (q == end_ || *q < '0' || *q > '9')
            return false;
        if (*q == '0') {
            ++q;
        } else {
            while (q < end_ && *q >= '0' && *q <= '9')
                ++q;
        }
        if (q < end_ && (*q == '.' || *q == 'e' || *q == 'E' || (*q >= '0' && *q <= '9')))
            return false;
        auto result = std::from_chars(start, q, out);
        if (result.ec != std::errc() || result.ptr != q)
            return false;
        p_ = q;
        return true;
    }

    bool int32(std::int32_t& out)
    {
        std::int64_t wide = 0;
        if (!integer(wide) || wide < INT32_MIN || wide > INT32_MAX)
            return false;
        out = static_cast<std::int32_t>(wide);
        return true;
    }

    // The text of one array or object value, found by matching brackets outside strings;
    // the tree parser checks it.
    bool compoundExtent(std::string_view& out)
    {
        skipSpace();
        if (p_ == end_ || (*p_ != '[' && *p_ != '{'))
            return false;
        const char* start = p_;
        std::size_t depth = 0;
        while (p_ < end_) {
            const char c = *p_++;
            if (c == '"') {
                while (p_ < end_ && *p_ != '"') {
                    if (*p_ == '\\' && end_ - p_ < 2)
                        return false;
                    p_ += *p_ == '\\' ? 2 : 1;
                }
                if (p_ == end_)
                    return false;
                ++p_;
            } else if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                if (--depth == 0) {
                    out = std::string_view(start, static_cast<std::size_t>(p_ - start));
                    return true;
                }
            }
        }
        return false;
    }

    // Reads `{ key: value, … }`, calling member(key) for each key; member reads the value
    // and returns false to give up.
    template <class Member>
    bool object(Member&& member)
    {
        if (!literal('{'))
            return false;
        if (literal('}'))
            return true;
        for (;;) {
            std::string_view key;
            if (!plainString(key) || !literal(':') || !member(key))
                return false;
            if (literal(','))
                continue;
            return literal('}');
        }
    }

    template <class Element>
    bool array(Element&& element)
    {
        if (!literal('['))
            return false;
        if (literal(']'))
            return true;
        for (;;) {
            if (!element())
                return false;
            if (literal(','))
                continue;
            return literal(']');
        }
    }

    bool point(Point& out)
    {
        bool haveX = false;
        bool haveY = false;
        bool ok = object([&](std::string_view key) {
            if (key == "x" && !haveX)
                return haveX = int32(out.x);
            if (key == "y" && !haveY)
                return haveY = int32(out.y);
            return false;
        });
        return ok && haveX && haveY;
    }

    bool stitch(Stitch& out)
    {
        bool haveKind = false;
        bool havePoint = false;
        bool ok = object([&](std::string_view key) {
            if (key == "kind" && !haveKind) {
                std::string_view text;
                if (!plainString(text))
                    return false;
                auto kind = enumFromText<Stitch::Kind>(text);
                if (!kind)
                    return false;
                out.kind = *kind;
                return haveKind = true;
            }
            if (key == "point" && !havePoint)
                return havePoint = point(out.point);
            return false;
        });
        return ok && haveKind && havePoint;
    }

    std::optional<StitchBlock> block()
    {
        std::int64_t colorIndex = 0;
        std::vector<Stitch> records;
        bool haveColor = false;
        bool haveStitches = false;
        bool ok = object([&](std::string_view key) {
            if (key == "colorIndex" && !haveColor)
                return haveColor = integer(colorIndex);
            if (key == "stitches" && !haveStitches) {
                haveStitches = true;
                return array([&] {
                    Stitch record;
                    if (!stitch(record))
                        return false;
                    records.push_back(record);
                    return true;
                });
            }
            return false;
        });
        if (!ok || !haveColor || !haveStitches)
            return std::nullopt;
        return StitchBlock(colorIndex, std::move(records));
    }

    std::optional<StitchSequence> sequence()
    {
        StitchSequence result;
        bool haveColors = false;
        bool haveBlocks = false;
        bool ok = object([&](std::string_view key) {
            if (key == "blocks" && !haveBlocks) {
                haveBlocks = true;
                return array([&] {
                    auto decoded = block();
                    if (!decoded)
                        return false;
                    result.blocks.push_back(std::move(*decoded));
                    return true;
                });
            }
            if (key == "colors" && !haveColors) {
                haveColors = true;
                std::string_view text;
                if (!compoundExtent(text))
                    return false;
                try {
                    result.colors = qm::fromJson<std::vector<ColorStop>>(parseJson(text));
                } catch (const Error&) {
                    return false; // the tree decoder reports it, with its coding path
                }
                return true;
            }
            return false;
        });
        if (!ok || !haveColors || !haveBlocks)
            return std::nullopt;
        return result;
    }

private:
    void skipSpace()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }

    const char* p_;
    const char* end_;
};

} // namespace

std::string StitchBlock::jsonText(bool pretty) const
{
    TextWriter writer(pretty);
    writer.reserve(stitches().size() * (pretty ? 3 : 1) * approximateRecordBytes + 64);
    writer.block(*this, 0);
    return writer.take();
}

void appendCompactRecordsText(const StitchBlock& block, std::string& out)
{
    TextWriter(false, out).records(block.stitches(), 0);
}

std::int64_t StitchBlock::compactRecordsTextSize() const
{
    const std::vector<Stitch>& records = stitches();
    const std::int64_t separators = records.empty() ? 0 : static_cast<std::int64_t>(records.size()) - 1;
    return separators + compactBytes(records.data(), records.data() + records.size());
}

namespace {

std::int64_t compactBytes(const Stitch* record, const Stitch* const end)
{
    // {"kind":"<kind>","point":{"x":<x>,"y":<y>}} and a comma between records.
    constexpr std::int64_t fixed = std::char_traits<char>::length(R"({"kind":"","point":{"x":,"y":}})");
    std::int64_t kindBytes[6];
    for (int k = 0; k < 6; ++k)
        kindBytes[k] = fixed + static_cast<std::int64_t>(enumText(static_cast<Stitch::Kind>(k)).size());
    // Characters of a written integer: comparisons instead of divisions, since this runs for
    // every coordinate of blocks of millions of records.
    auto digits = [](std::int32_t value) -> std::int64_t {
        const std::uint32_t m = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
        const std::int64_t sign = value < 0 ? 1 : 0;
        if (m < 10000u)
            return sign + (m < 10u ? 1 : m < 100u ? 2 : m < 1000u ? 3 : 4);
        if (m < 100000000u)
            return sign + (m < 100000u ? 5 : m < 1000000u ? 6 : m < 10000000u ? 7 : 8);
        return sign + (m < 1000000000u ? 9 : 10);
    };
    std::int64_t total = 0;
#if defined(__SSE2__)
    // Two records at a time as one vector (x0, y0, x1, y1): each lane counts its sign and one
    // digit for every power of ten its magnitude reaches, by comparisons without branches
    // (random coordinates defeat branch prediction). Magnitudes are compared unsigned, so
    // that the magnitude of INT32_MIN counts right. The lanes are summed into `total` at
    // least every 2^24 pairs, before a lane could overflow.
    static_assert(sizeof(Point) == 2 * sizeof(std::int32_t), "a point is loaded as (x, y)");
    const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
    static constexpr std::uint32_t powers[9] = {10u,      100u,      1000u,      10000u,     100000u,
                                                1000000u, 10000000u, 100000000u, 1000000000u};
    __m128i limits[9];
    for (int i = 0; i < 9; ++i)
        limits[i] = _mm_set1_epi32(static_cast<int>((powers[i] - 1u) ^ 0x80000000u));
    auto flush = [&](__m128i lanes) {
        alignas(16) std::uint32_t sum[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(sum), lanes);
        total += std::int64_t(sum[0]) + sum[1] + sum[2] + sum[3];
    };
    while (end - record >= 2) {
        const std::ptrdiff_t pairs = std::min<std::ptrdiff_t>((end - record) / 2, std::ptrdiff_t(1) << 24);
        __m128i lanes = _mm_setzero_si128();
        for (std::ptrdiff_t i = 0; i < pairs; ++i, record += 2) {
            total += kindBytes[static_cast<int>(record[0].kind)] + kindBytes[static_cast<int>(record[1].kind)];
            const __m128i xy = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&record[0].point)),
                                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&record[1].point)));
            const __m128i sign = _mm_srai_epi32(xy, 31);
            const __m128i magnitude = _mm_xor_si128(_mm_sub_epi32(_mm_xor_si128(xy, sign), sign), bias);
            // One digit always, one for a minus sign (sign lanes are -1).
            lanes = _mm_sub_epi32(lanes, _mm_sub_epi32(sign, _mm_set1_epi32(1)));
            lanes = _mm_sub_epi32(lanes, _mm_cmpgt_epi32(magnitude, limits[0]));
            lanes = _mm_sub_epi32(lanes, _mm_cmpgt_epi32(magnitude, limits[1]));
            lanes = _mm_sub_epi32(lanes, _mm_cmpgt_epi32(magnitude, limits[2]));
            // Coordinates of five digits or more (half a metre in tenths of a millimetre) are
            // rare, so the higher powers are compared only when a lane reaches them.
            const __m128i fiveDigits = _mm_cmpgt_epi32(magnitude, limits[3]);
            if (_mm_movemask_epi8(fiveDigits) != 0) {
                lanes = _mm_sub_epi32(lanes, fiveDigits);
                for (int k = 4; k < 9; ++k)
                    lanes = _mm_sub_epi32(lanes, _mm_cmpgt_epi32(magnitude, limits[k]));
            }
        }
        flush(lanes);
    }
#endif
    for (; record != end; ++record)
        total += kindBytes[static_cast<int>(record->kind)] + digits(record->point.x) + digits(record->point.y);
    return total;
}

} // namespace

StitchBlock StitchBlock::fromJsonText(std::string_view text)
{
    FastReader reader(text);
    if (auto block = reader.block(); block && reader.atEnd())
        return std::move(*block);
    return fromJson(parseJson(text));
}

std::string StitchSequence::jsonText(bool pretty) const
{
    std::size_t records = 0;
    for (const auto& block : blocks)
        records += block.stitches().size();
    TextWriter writer(pretty);
    writer.reserve(records * (pretty ? 3 : 1) * approximateRecordBytes + colors.size() * 128 + 64);
    writer.raw("{");
    writer.newline(1);
    writer.key("\"blocks\"");
    if (blocks.empty()) {
        writer.raw("[]");
    } else {
        writer.raw("[");
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (i > 0)
                writer.comma();
            writer.newline(2);
            writer.block(blocks[i], 2);
        }
        writer.newline(1);
        writer.raw("]");
    }
    writer.comma();
    writer.newline(1);
    writer.key("\"colors\"");
    writer.embedded(qm::toJson(colors), 1);
    writer.newline(0);
    writer.raw("}");
    return writer.take();
}

StitchSequence StitchSequence::fromJsonText(std::string_view text)
{
    FastReader reader(text);
    if (auto sequence = reader.sequence(); sequence && reader.atEnd())
        return std::move(*sequence);
    return fromJson(parseJson(text));
}

} // namespace qm
