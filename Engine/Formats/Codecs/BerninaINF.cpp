/*
 * Turns a stitch sequence's colour segments into thread entries, and converts such entries to and
 * from the big-endian INF bytes. entries() builds the list, encode() writes a 16-byte header
 * followed by variable-length records, and decode() checks that structure strictly while reading
 * it back. Text is shortened and stripped of NUL characters on writing, so a round trip may return
 * shorter names than were put in. Malformed structure raises CodecError, whereas invalid UTF-8 in
 * a text is only replaced.
 */
#include "Engine/Formats/Codecs/BerninaINF.h"

#include "Engine/Formats/CodecError.h"
#include "Engine/Formats/Codecs/EXPCodec.h"
#include "Engine/Formats/FormatHash.h"
#include "Engine/Formats/FormatText.h"
#include "Engine/Formats/IntegerWriters.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

// The written bytes of one text field: UTF-8 without NUL characters, whole characters only,
// fewer than 64 bytes, then 0x00.
void appendField(Bytes& out, const std::string& text)
{
    // Neighbouring boundaries delimit one character. The loop tests k + 1 rather than subtracting
    // from the size, so an empty list cannot wrap around.
    const auto bounds = formats::graphemeBoundaries(text);
    std::size_t written = 0;
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        const std::size_t from = bounds[k];
        const std::size_t length = bounds[k + 1] - from;
        // A zero byte inside the text would end the field early, because decode() splits at zeros.
        if (length == 1 && text[from] == '\0')
            continue;
        // With 62 bytes written, a one-byte character still fits (63), but a three-byte one would
        // make 65 and ends the text. Stopping instead of skipping keeps later, shorter characters
        // from closing up over the gap.
        if (written + length >= 64)
            break;
        out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(from),
                   text.begin() + static_cast<std::ptrdiff_t>(from + length));
        written += length;
    }
    out.push_back(0);
}

std::uint64_t readBE(ByteView data, std::size_t offset, std::size_t count)
{
    // Comparing the remaining size with count, after checking offset, avoids a sum that could
    // wrap. decode() relies on this check for its header and record lengths.
    if (offset > data.size() || data.size() - offset < count)
        throw CodecError::truncated(static_cast<std::int64_t>(offset + count), static_cast<std::int64_t>(data.size()));
    std::uint64_t v = 0;
    // The bytes 0x01 0x02 give 0x0102, that is 258.
    for (std::size_t i = 0; i < count; ++i)
        v = v << 8 | data[offset + i];
    return v;
}

// UTF-8 text with every invalid sequence replaced by U+FFFD.
std::string decodeUTF8Lossy(ByteView bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::uint8_t lead = bytes[i];
        // Length 0 marks a byte that cannot start a character: 0x80 to 0xC1 and 0xF5 to 0xFF.
        std::size_t length = 0;
        // The smallest code point allowed for the length, used to reject overlong forms: E0 80 80
        // decodes to 0, below 0x800.
        std::uint32_t min = 0;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, min = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, min = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, min = 0x10000;
        bool ok = length > 0 && i + length <= bytes.size();
        // The lead byte gives the top bits and each continuation byte adds six: C3 A9 starts at 3
        // and becomes 3 << 6 | 0x29 = 0xE9.
        std::uint32_t cp = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        for (std::size_t k = 1; ok && k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = cp << 6 | (bytes[i + k] & 0x3F);
        }
        if (ok && length > 1 && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out += "\xEF\xBF\xBD";
            // Skip the lead byte and any continuation bytes that belong to the broken sequence.
            ++i;
            // E2 82 41 gives one replacement character and then "A": 82 is skipped with its lead
            // byte, while 41 is no continuation byte and is decoded afresh.
            while (i < bytes.size() && (bytes[i] & 0xC0) == 0x80 && length > 1) {
                ++i;
                --length;
                if (length <= 1)
                    break;
            }
            continue;
        }
        out.append(reinterpret_cast<const char*>(bytes.data()) + i, length);
        i += length;
    }
    return out;
}

} // namespace

// The segment list comes from EXPCodec, which keeps the entries in step with the colour segments
// of the EXP file.
std::vector<BerninaINF::Entry> BerninaINF::entries(const StitchSequence& sequence)
{
    std::vector<Entry> result;
    const auto segments = EXPCodec::segmentColorIndices(sequence);
    result.reserve(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::int64_t c = segments[i];
        Entry entry;
        // Numbers start at 1 and stay at 65535 once the 16-bit field is exhausted, rather than
        // wrapping to 0.
        entry.needle = static_cast<std::uint16_t>(std::min<std::size_t>(i + 1, 65535));
        if (c >= 0 && static_cast<std::uint64_t>(c) < sequence.colors.size()) {
            const ColorStop& stop = sequence.colors[static_cast<std::size_t>(c)];
            entry.rgb = stop.rgb;
            // A non-empty stop name comes first, then the thread's code, and the colour's hex text
            // only when there is no thread.
            if (stop.name && !stop.name->empty())
                entry.name = *stop.name;
            else if (stop.thread)
                entry.name = stop.thread->code;
            else
                entry.name = stop.rgb.hex();
            entry.brand = stop.thread && !stop.thread->brand.empty() ? stop.thread->brand : "Custom";
        } else {
            // A segment whose index lies outside the colour list still gets an entry, in black, so
            // later entries keep their positions.
            entry.rgb = RGB(0, 0, 0);
            entry.name = "#000000";
            entry.brand = "Custom";
        }
        result.push_back(std::move(entry));
    }
    return result;
}

Bytes BerninaINF::encode(const std::vector<Entry>& entries)
{
    // Records are built before the header because the header holds their total size.
    Bytes records;
    records.reserve(entries.size() * 32);
    Bytes brand;
    Bytes name;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        brand.clear();
        name.clear();
        appendField(brand, e.brand);
        appendField(name, e.name);
        // The length counts the whole record: 2 bytes length, 2 number, 3 colour, 2 needle, then
        // both texts with their zeros. "Custom" and "#000000" give 9 + 7 + 8 = 24. Each text takes
        // at most 64 bytes, so 137 is the maximum.
        appendUInt16BE(records, static_cast<std::uint32_t>(9 + brand.size() + name.size()));
        // The record number is a running 16-bit label; the reader ignores it.
        appendUInt16BE(records, static_cast<std::uint32_t>((i + 1) & 0xFFFF));
        records.push_back(e.rgb.r);
        records.push_back(e.rgb.g);
        records.push_back(e.rgb.b);
        appendUInt16BE(records, e.needle);
        records.insert(records.end(), brand.begin(), brand.end());
        records.insert(records.end(), name.begin(), name.end());
    }
    Bytes out;
    out.reserve(16 + records.size());
    appendUInt32BE(out, 1);
    appendUInt32BE(out, 8);
    // Counts the bytes from offset 8 to the end, this field included: a single 24-byte record
    // makes a 40-byte file and the value 32.
    appendUInt32BE(out, records.size() + 8);
    appendUInt32BE(out, entries.size());
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

std::vector<BerninaINF::Entry> BerninaINF::decode(ByteView data)
{
    const std::size_t n = data.size();
    if (readBE(data, 0, 4) != 1 || readBE(data, 4, 4) != 8)
        throw CodecError::unrecognized();
    if (readBE(data, 8, 4) + 8 != n)
        throw CodecError::corrupt("INF length field does not match the file");
    // This read also proves that the file has at least 16 bytes, which keeps n - 16 below from
    // wrapping.
    const std::uint64_t count = readBE(data, 12, 4);
    std::size_t d = 16;
    std::vector<Entry> entries;
    // Every record takes at least 11 bytes, so the file bounds what may be reserved.
    entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, (n - 16) / 11 + 1)));
    for (std::uint64_t k = 0; k < count; ++k) {
        const std::size_t length = static_cast<std::size_t>(readBE(data, d, 2));
        // The minimum of 11 is the 9 fixed bytes plus one zero for each text. It also guarantees
        // that the fixed offsets read below lie inside the record.
        if (length < 11 || d + length > n)
            throw CodecError::corrupt("INF record length " + formatInteger(static_cast<std::int64_t>(length)) + " is invalid");
        ByteView record = data.subspan(d, length);
        // Split from offset 9 at 0x00, at most twice.
        std::vector<ByteView> pieces;
        // For "Custom", 0, "#000000", 0 the pieces are the brand, the name and an empty rest.
        std::size_t start = 9;
        for (std::size_t i = 9; i < length && pieces.size() < 2; ++i)
            if (record[i] == 0) {
                pieces.push_back(record.subspan(start, i - start));
                start = i + 1;
            }
        pieces.push_back(record.subspan(start));
        // A lone zero in last place is accepted and means an empty name.
        if (pieces.size() < 2 || record[length - 1] != 0)
            throw CodecError::corrupt("INF record strings are not terminated");
        Entry entry;
        entry.rgb = RGB(record[4], record[5], record[6]);
        entry.needle = static_cast<std::uint16_t>(record[7] << 8 | record[8]);
        entry.brand = decodeUTF8Lossy(pieces[0]);
        entry.name = decodeUTF8Lossy(pieces[1]);
        entries.push_back(std::move(entry));
        d += length;
    }
    // The records must end exactly where the file does, so a count that is too small is an error
    // too.
    if (d != n)
        throw CodecError::corrupt("INF has trailing bytes after " + formatInteger(static_cast<std::int64_t>(count)) +
                                  " records");
    return entries;
}

} // namespace qm

// Covers the same four fields as operator==, so equal entries get equal hashes; a field added to
// Entry belongs here only if equality compares it.
std::size_t std::hash<qm::BerninaINF::Entry>::operator()(const qm::BerninaINF::Entry& e) const noexcept
{
    qm::formats::Hasher h;
    h.addHashed(e.rgb).add(static_cast<std::int64_t>(e.needle)).add(e.brand).add(e.name);
    return h.value;
}
