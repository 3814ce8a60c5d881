/*
 * Turns the bytes of an OLE property set stream into a map from property id to typed value. The
 * constructor does all the parsing: it checks the header, reads the id and offset table of the
 * first section, finds the code page, and then decodes the values, with Cursor checking each read.
 * The code page has to be known before the first 8-bit string is decoded, hence two passes over
 * the table. The accessors only look into the finished map and return nothing for a missing id or
 * a value of another kind.
 */
#include "Engine/Document/OLEPropertySet.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "Engine/Document/CompoundFileText.h"
#include "Engine/Formats/CodecError.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

// Bounds-checked little-endian reads at absolute offsets of the stream. Offsets are 64-bit
// so that a section offset plus a property offset never wraps.
class Cursor {
public:
    explicit Cursor(ByteView data) : data_(data) {}

    // The end is exclusive, so a read may finish exactly at the last byte. Reads past it throw and
    // end the parse.
    void need(std::uint64_t end) const
    {
        if (end > data_.size())
            throw CodecError::truncated(static_cast<std::int64_t>(end), static_cast<std::int64_t>(data_.size()));
    }
    std::uint16_t u16(std::uint64_t at) const
    {
        need(at + 2);
        return static_cast<std::uint16_t>(data_[at] | data_[at + 1] << 8);
    }
    std::uint32_t u32(std::uint64_t at) const
    {
        need(at + 4);
        // Each byte is widened before its shift; a byte promoted to int and shifted by 24 could
        // overflow the sign bit.
        return static_cast<std::uint32_t>(data_[at]) | static_cast<std::uint32_t>(data_[at + 1]) << 8 |
               static_cast<std::uint32_t>(data_[at + 2]) << 16 | static_cast<std::uint32_t>(data_[at + 3]) << 24;
    }
    std::uint64_t u64(std::uint64_t at) const
    {
        need(at + 8);
        return static_cast<std::uint64_t>(u32(at)) | static_cast<std::uint64_t>(u32(at + 4)) << 32;
    }
    ByteView slice(std::uint64_t at, std::uint64_t count) const
    {
        need(at + count);
        return data_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
    }

private:
    // A view, not a copy: the bytes must outlive the cursor.
    ByteView data_;
};

// Decodes 8-bit text in a code page; nothing when the bytes are not valid in it.
std::optional<std::string> decodeCodePage(std::string_view bytes, const char* encoding)
{
    if (std::string_view(encoding) == "UTF-8") {
        if (!isValidUTF8(bytes))
            return std::nullopt;
        return std::string(bytes);
    }
    iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Four output bytes for each input byte are enough for the encodings used here, where one byte
    // becomes at most three in UTF-8, such as the euro sign in CP1252.
    std::string out(bytes.size() * 4 + 8, '\0');
    // iconv wants a non-const pointer although it does not write to the input.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    bool ok = result != static_cast<std::size_t>(-1) && inLeft == 0;
    // A call without input flushes what the converter still holds back; skipping it could lose the
    // end of the text.
    if (ok)
        ok = iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

const char* encodingForCodePage(std::uint32_t codePage)
{
    switch (codePage) {
    case 932: return "CP932";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 65001: return "UTF-8";
    // Unlisted code pages are read as CP1252, so an unfamiliar number does not make the whole set
    // fail.
    default: return "CP1252";
    }
}

} // namespace

// This and the following factories set the kind together with its one matching field; readers must
// test the kind before using a field.
OLEPropertySet::Value OLEPropertySet::Value::integer(std::int64_t v)
{
    Value out;
    out.kind = Kind::integer;
    out.integerValue = v;
    return out;
}

OLEPropertySet::Value OLEPropertySet::Value::real(double v)
{
    Value out;
    out.kind = Kind::double_;
    out.doubleValue = v;
    return out;
}

OLEPropertySet::Value OLEPropertySet::Value::boolean(bool v)
{
    Value out;
    out.kind = Kind::bool_;
    out.boolValue = v;
    return out;
}

OLEPropertySet::Value OLEPropertySet::Value::string(std::string v)
{
    Value out;
    out.kind = Kind::string;
    out.stringValue = std::move(v);
    return out;
}

OLEPropertySet::Value OLEPropertySet::Value::date(Date v)
{
    Value out;
    out.kind = Kind::date;
    out.dateValue = v;
    return out;
}

OLEPropertySet::Value OLEPropertySet::Value::blob(Bytes v)
{
    Value out;
    out.kind = Kind::blob;
    out.blobValue = std::move(v);
    return out;
}

OLEPropertySet::Value OLEPropertySet::Value::unsupported(std::uint16_t typeCode)
{
    Value out;
    out.kind = Kind::unsupported;
    out.typeCode = typeCode;
    return out;
}

OLEPropertySet::OLEPropertySet(ByteView data)
{
    if (data.size() < 2)
        throw CodecError::truncated(2, static_cast<std::int64_t>(data.size()));
    Cursor c(data);
    // The byte order mark, stored as FE FF and read low byte first.
    if (c.u16(0) != 0xFFFE)
        throw CodecError::unrecognized();
    // The set count follows 24 header bytes. After it come a 16-byte format id and, at 44, the
    // offset of the first set, the only one read.
    if (c.u32(24) == 0)
        throw CodecError::corrupt("no property sets");
    std::uint64_t section = c.u32(44);
    std::uint32_t count = c.u32(section + 4);
    // Checked before the reserve below, so a corrupt count cannot request a huge allocation.
    if (count > maxProperties)
        throw CodecError::corrupt("too many properties");

    struct Pair {
        std::uint32_t id;
        std::uint64_t position;
    };
    std::vector<Pair> pairs;
    pairs.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        // Entries are eight bytes long and follow the section's size and count fields: entry 2 has
        // its id at section + 24 and its offset at section + 28.
        std::uint32_t id = c.u32(section + 8 + 8 * i);
        std::uint32_t offset = c.u32(section + 12 + 8 * i);
        // Stored offsets count from the start of the section; the sum makes them absolute.
        pairs.push_back({id, section + offset});
    }

    const char* encoding = "CP1252";
    for (const auto& pair : pairs) {
        if (pair.id != 1)
            continue;
        // Read unsigned, so UTF-8 arrives as 65001 and not as -535. If the first property 1 has
        // another type, CP1252 stays in force.
        if (c.u16(pair.position) == 2)
            encoding = encodingForCodePage(c.u16(pair.position + 4));
        break;
    }

    std::map<std::uint32_t, Value> values;
    for (const auto& pair : pairs) {
        if (pair.id == 0)
            continue; // the dictionary of property names
        const std::uint64_t p = pair.position;
        // The type takes two bytes and two of padding, which is why values start at p + 4.
        const std::uint16_t type = c.u16(p);
        Value value;
        switch (type) {
        case 2: // VT_I2
            // The cast restores the sign, so 0xFFFF becomes -1; the unsigned types below are
            // widened without it.
            value = Value::integer(static_cast<std::int16_t>(c.u16(p + 4)));
            break;
        case 3:  // VT_I4
        case 22: // VT_INT
            value = Value::integer(static_cast<std::int32_t>(c.u32(p + 4)));
            break;
        case 18: // VT_UI2
            value = Value::integer(c.u16(p + 4));
            break;
        case 19: // VT_UI4
        case 23: // VT_UINT
            value = Value::integer(c.u32(p + 4));
            break;
        case 20: // VT_I8
            value = Value::integer(static_cast<std::int64_t>(c.u64(p + 4)));
            break;
        case 21: { // VT_UI8, clamped to the signed range
            std::uint64_t v = c.u64(p + 4);
            constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            value = Value::integer(static_cast<std::int64_t>(v > max ? max : v));
            break;
        }
        case 5: { // VT_R8
            std::uint64_t bits = c.u64(p + 4);
            double d;
            static_assert(sizeof d == sizeof bits);
            std::memcpy(&d, &bits, sizeof d);
            value = Value::real(d);
            break;
        }
        case 11: // VT_BOOL
            value = Value::boolean(c.u16(p + 4) != 0);
            break;
        case 30: { // VT_LPSTR
            std::uint32_t n = c.u32(p + 4);
            ByteView raw = c.slice(p + 8, n);
            std::string_view text(reinterpret_cast<const char*>(raw.data()), raw.size());
            // The stored length may count a terminator: "abc" with its zero has n = 4 and gives
            // three characters.
            if (auto zero = text.find('\0'); zero != std::string_view::npos)
                text = text.substr(0, zero);
            auto decoded = decodeCodePage(text, encoding);
            // Text that is invalid in its code page is kept in a lossy form instead of failing the
            // parse.
            value = Value::string(decoded ? std::move(*decoded) : oletext::lossyUTF8(text));
            break;
        }
        case 31: { // VT_LPWSTR
            std::uint32_t n = c.u32(p + 4);
            // Here n counts 16-bit units, widened before doubling so that it cannot wrap. The
            // slice also proves that n fits the stream before the reserve.
            ByteView raw = c.slice(p + 8, static_cast<std::uint64_t>(n) * 2);
            std::vector<std::uint16_t> units;
            units.reserve(n);
            for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
                auto unit = static_cast<std::uint16_t>(raw[i] | raw[i + 1] << 8);
                if (unit == 0)
                    break;
                units.push_back(unit);
            }
            value = Value::string(oletext::utf16ToUTF8(units));
            break;
        }
        case 64: { // VT_FILETIME: 100 ns intervals since 1601-01-01 UTC
            std::uint64_t ticks = c.u64(p + 4);
            // Zero ticks mean that no date was set; continue leaves the switch and skips the
            // store, so the id gets no value.
            if (ticks == 0)
                continue;
            constexpr std::int64_t epochDifferenceMS = 11644473600000;
            // Ticks become milliseconds, then shift to the 1970 epoch: 116444736000000000 / 10000
            // - 11644473600000 = 0. Dividing first brings any 64-bit tick count into the signed
            // range.
            value = Value::date(Date{static_cast<std::int64_t>(ticks / 10000) - epochDifferenceMS});
            break;
        }
        case 65: // VT_BLOB
        case 70: { // VT_BLOB_OBJECT
            std::uint32_t n = c.u32(p + 4);
            ByteView raw = c.slice(p + 8, n);
            value = Value::blob(Bytes(raw.begin(), raw.end()));
            break;
        }
        default:
            // Recorded with its type code, so one unknown type does not stop the other properties
            // from being read.
            value = Value::unsupported(type);
            break;
        }
        // When an id occurs twice, the later value replaces the earlier one.
        values.insert_or_assign(pair.id, std::move(value));
    }
    values_ = std::move(values);
}

std::optional<std::int64_t> OLEPropertySet::codePage() const
{
    auto v = integer(1);
    // Undoes the sign given to a 16-bit value by the constructor: -535 + 65536 = 65001. Other
    // values pass through unchanged.
    if (v && *v < 0 && *v >= std::numeric_limits<std::int16_t>::min())
        return *v + 65536; // stored as a 16-bit signed number
    return v;
}

std::optional<std::int64_t> OLEPropertySet::integer(std::uint32_t id) const
{
    auto it = values_.find(id);
    if (it == values_.end() || it->second.kind != Value::Kind::integer)
        return std::nullopt;
    return it->second.integerValue;
}

std::optional<std::string> OLEPropertySet::string(std::uint32_t id) const
{
    auto it = values_.find(id);
    if (it == values_.end() || it->second.kind != Value::Kind::string)
        return std::nullopt;
    return it->second.stringValue;
}

} // namespace qm
