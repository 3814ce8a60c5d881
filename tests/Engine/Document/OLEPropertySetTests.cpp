/*
 * Assembles OLE property-set streams byte by byte and checks what OLEPropertySet reads from them:
 * typed values, strings under different code pages, the property limit and the exact error for
 * damaged data. The helpers build on each other: integers become little-endian bytes, typed()
 * wraps a payload as one value, and propertySet() puts a header and a table of pairs before the
 * values. The byte counts in the expected errors follow from that layout, so changing it changes
 * them too. The last test reads committed fixtures instead and compares them with a manifest.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "Engine/Document/CompoundFile.h"
#include "Engine/Document/OLEPropertySet.h"
#include "Engine/Formats/CodecError.h"
#include "Engine/Foundation/Json.h"
#include "tests/Engine/Document/OLETestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

using Value = OLEPropertySet::Value;

Bytes le16(std::uint16_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

Bytes le32(std::uint32_t v)
{
    Bytes b(4);
    putU32(b, 0, v);
    return b;
}

Bytes le64(std::uint64_t v)
{
    Bytes b(8);
    putU64(b, 0, v);
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Copies by length, so a zero byte inside the string is kept; the test of strings cut at a zero
// needs this.
Bytes text(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

// A typed value: type code, two bytes of padding, payload, padded to four bytes.
Bytes typed(std::uint16_t type, const Bytes& payload)
{
    Bytes out = cat({le16(type), le16(0), payload});
    // Rounds up to a multiple of four: a 16-bit value takes 2 + 2 + 2 = 6 bytes and becomes 8. An
    // empty payload stays at 4.
    out.resize((out.size() + 3) / 4 * 4, 0);
    return out;
}

// A property-set stream with one section holding the given (identifier, value) pairs.
Bytes propertySet(const std::vector<std::pair<std::uint32_t, Bytes>>& props, std::uint32_t sectionCount = 1)
{
    // The header is 2 + 2 + 4 + 16 + 4 + 16 + 4 = 48 bytes, with the section count at byte 24 and
    // the section offset at byte 44. Just one section entry is written, whatever sectionCount
    // says.
    Bytes header = cat({le16(0xFFFE), le16(0), le32(0x00020006), Bytes(16, 0), le32(sectionCount), Bytes(16, 0xAB),
                        le32(48)});
    Bytes pairs;
    Bytes values;
    // Value offsets count from the start of the section: 8 bytes for size and count, then 8 for
    // each pair. With one property its value starts at 16, or byte 64 of the stream.
    std::uint32_t offset = 8 + 8 * static_cast<std::uint32_t>(props.size());
    for (const auto& [id, value] : props) {
        // values has not grown yet, so its size is the place where this value will begin.
        pairs = cat({pairs, le32(id), le32(offset + static_cast<std::uint32_t>(values.size()))});
        values = cat({values, value});
    }
    Bytes section = cat({le32(static_cast<std::uint32_t>(8 + pairs.size() + values.size())),
                         le32(static_cast<std::uint32_t>(props.size())), pairs, values});
    return cat({header, section});
}

Bytes lpstr(std::string_view s)
{
    // The count covers just the given characters. Zeros added by typed() lie outside it, so a
    // string can be stored without a terminator.
    return typed(30, cat({le32(static_cast<std::uint32_t>(s.size())), text(s)}));
}

Bytes codePage(std::uint16_t cp)
{
    // Type 2 is a signed 16-bit integer, so 65001 is stored with its top bit set; codePage() is
    // still expected to report 65001.
    return typed(2, le16(cp));
}

CodecError errorOf(const Bytes& data)
{
    try {
        OLEPropertySet set(data);
    } catch (const CodecError& e) {
        return e;
    }
    // Marks the test as failed but goes on, so a value must be returned; the failure stands even
    // if a case expects unrecognized().
    ADD_FAILURE() << "no CodecError thrown";
    return CodecError::unrecognized();
}

} // namespace

TEST(OLEPropertySet, DecodesEveryMappedType)
{
    // Copies the bit pattern of the double, as a cast to an integer would convert its value.
    auto r8 = [](double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return le64(bits);
    };
    struct Case {
        const char* what;
        Bytes stored;
        Value expected;
    };
    // Unsigned 64-bit values above the signed maximum are clamped. A FILETIME counts 100 ns steps
    // from 1601: 132223104000000000 / 10000 - 11644473600000 = 1577836800000 ms since 1970. The
    // count of a wide string is in 16-bit units, and an unpaired surrogate becomes U+FFFD. Types
    // without a mapping are kept as unsupported with their type code.
    const std::vector<Case> cases = {
        {"VT_I2", typed(2, le16(0xFFFE)), Value::integer(-2)},
        {"VT_I4", typed(3, le32(0xFFFFFFF9)), Value::integer(-7)},
        {"VT_INT", typed(22, le32(0x80000000)), Value::integer(-2147483648LL)},
        {"VT_UI2", typed(18, le16(0xFFFF)), Value::integer(65535)},
        {"VT_UI4", typed(19, le32(0xFFFFFFFF)), Value::integer(4294967295LL)},
        {"VT_UINT", typed(23, le32(7)), Value::integer(7)},
        {"VT_I8", typed(20, le64(0xFFFFFFFFFFFFFFFEull)), Value::integer(-2)},
        {"VT_UI8 clamped", typed(21, le64(0xFFFFFFFFFFFFFFFFull)),
         Value::integer(std::numeric_limits<std::int64_t>::max())},
        {"VT_UI8", typed(21, le64(0x0000000100000002ull)), Value::integer(4294967298LL)},
        {"VT_R8", typed(5, r8(-1.25)), Value::real(-1.25)},
        {"VT_BOOL false", typed(11, le16(0)), Value::boolean(false)},
        {"VT_BOOL true", typed(11, le16(0xFFFF)), Value::boolean(true)},
        {"VT_LPSTR up to zero", lpstr(std::string("abc\0def", 7)), Value::string("abc")},
        {"VT_LPSTR without zero", lpstr("abcd"), Value::string("abcd")},
        {"VT_LPWSTR", typed(31, cat({le32(4), le16(0x5A), le16(0x03A9), le16(0), le16(0x41)})),
         Value::string("Z\xCE\xA9")},
        {"VT_LPWSTR unpaired surrogate", typed(31, cat({le32(2), le16(0xDC00), le16(0x41)})),
         Value::string("\xEF\xBF\xBD" "A")},
        {"VT_FILETIME", typed(64, le64(132223104000000000ull)), Value::date(Date{1577836800000})},
        {"VT_FILETIME before 1970", typed(64, le64(1)), Value::date(Date{-11644473600000})},
        {"VT_BLOB", typed(65, cat({le32(3), Bytes{1, 2, 3}})), Value::blob(Bytes{1, 2, 3})},
        {"VT_BLOB_OBJECT", typed(70, cat({le32(0)})), Value::blob(Bytes{})},
        {"VT_CLSID", typed(72, Bytes(16, 0x11)), Value::unsupported(72)},
        {"VT_EMPTY", typed(0, {}), Value::unsupported(0)},
    };
    for (const auto& c : cases) {
        // Identifier 5 keeps clear of 0 and 1, which the reader treats as dictionary and code
        // page.
        OLEPropertySet set(propertySet({{5, c.stored}}));
        ASSERT_EQ(set.values().size(), 1u) << c.what;
        EXPECT_EQ(set.values().at(5), c.expected) << c.what;
    }
}

TEST(OLEPropertySet, AccessorsReturnOnlyTheirOwnKind)
{
    OLEPropertySet set(propertySet({
        {2, lpstr("Title")},
        {3, typed(3, le32(12))},
        {4, typed(5, le64(0x3FF0000000000000ull))},
        {5, typed(72, Bytes(16, 0))},
        {6, typed(64, le64(0))},
    }));
    EXPECT_EQ(set.string(2), "Title");
    EXPECT_EQ(set.integer(2), std::nullopt);
    EXPECT_EQ(set.integer(3), 12);
    EXPECT_EQ(set.string(3), std::nullopt);
    EXPECT_EQ(set.integer(4), std::nullopt); // no conversion from a double
    EXPECT_EQ(set.integer(5), std::nullopt);
    // A FILETIME of 0 stores nothing.
    EXPECT_EQ(set.values().count(6), 0u);
    EXPECT_EQ(set.integer(6), std::nullopt);
    EXPECT_EQ(set.string(6), std::nullopt);
    EXPECT_EQ(set.integer(99), std::nullopt);
    EXPECT_EQ(set.codePage(), std::nullopt);
}

TEST(OLEPropertySet, LaterPairWinsAndDictionaryIsSkipped)
{
    // The dictionary entry has type 0x1234, which would appear as a second, unsupported value if
    // identifier 0 were decoded like the others.
    OLEPropertySet set(propertySet({{2, lpstr("first")}, {0, typed(0x1234, {})}, {2, lpstr("second")}}));
    EXPECT_EQ(set.values().size(), 1u);
    EXPECT_EQ(set.string(2), "second");
}

TEST(OLEPropertySet, CodePageChoosesTheStringDecoding)
{
    // reported is what codePage() returns, which can differ from the decoding used: 437 is
    // reported as stored although the string is read as Windows-1252.
    struct Case {
        const char* what;
        std::optional<std::uint16_t> codePage;
        std::string stored;
        std::string expected;
        std::optional<std::int64_t> reported;
    };
    // Byte 0x81 has no character in Windows-1252, so that string is read as UTF-8, where a lone
    // 0x81 is invalid too and becomes U+FFFD. The literals are split before "b" because a hex
    // escape would otherwise take it in as another digit.
    const std::vector<Case> cases = {
        {"no property 1 means Windows-1252", std::nullopt, "caf\xE9", "caf\xC3\xA9", std::nullopt},
        {"1252", 1252, "\x93Hi\x94", "\xE2\x80\x9CHi\xE2\x80\x9D", 1252},
        {"unknown page falls back to 1252", 437, "\xE9", "\xC3\xA9", 437},
        {"65001", 65001, "Zo\xC3\xAB", "Zo\xC3\xAB", 65001},
        {"1251", 1251, "\xC0\xE1", "\xD0\x90\xD0\xB1", 1251},
        {"1250", 1250, "\x8A", "\xC5\xA0", 1250},
        {"932", 932, "\x82\xA0", "\xE3\x81\x82", 932},
        {"invalid in 1252 falls back to UTF-8", 1252, "a\x81" "b", "a\xEF\xBF\xBD" "b", 1252},
        {"invalid UTF-8 is replaced", 65001, "\xC3(", "\xEF\xBF\xBD(", 65001},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::uint32_t, Bytes>> props;
        if (c.codePage)
            props.push_back({1, codePage(*c.codePage)});
        props.push_back({2, lpstr(c.stored)});
        OLEPropertySet set(propertySet(props));
        EXPECT_EQ(set.string(2), c.expected) << c.what;
        EXPECT_EQ(set.codePage(), c.reported) << c.what;
    }
    // A code page stored as a 32-bit value does not choose the decoding.
    OLEPropertySet wide(propertySet({{1, typed(3, le32(65001))}, {2, lpstr("\xC3\xA9")}}));
    // Read as Windows-1252, the bytes C3 A9 are two characters and give four bytes of UTF-8; under
    // 65001 they would be a single character. The accessor still reports the stored number.
    EXPECT_EQ(wide.string(2), "\xC3\x83\xC2\xA9");
    EXPECT_EQ(wide.codePage(), 65001);
}

TEST(OLEPropertySet, ReadsUpTo4096Properties)
{
    std::vector<std::pair<std::uint32_t, Bytes>> props;
    // Identifiers run from 2 to 4097, past the special 0 and 1, so the last one holds 4095.
    for (std::uint32_t i = 0; i < 4096; ++i)
        props.push_back({i + 2, typed(3, le32(i))});
    OLEPropertySet set(propertySet(props));
    EXPECT_EQ(set.values().size(), 4096u);
    EXPECT_EQ(set.integer(4097), 4095);
    // This is pair 4097, one above the limit, and the whole stream is refused rather than cut off
    // at 4096.
    props.push_back({9999, typed(3, le32(0))});
    EXPECT_EQ(errorOf(propertySet(props)), CodecError::corrupt("too many properties"));
}

TEST(OLEPropertySet, OnlyTheFirstSectionIsRead)
{
    // The header claims two sections but has an entry for just one, so a reader that went on would
    // take section bytes for the second entry.
    Bytes data = propertySet({{2, lpstr("x")}}, 2);
    OLEPropertySet set(data);
    EXPECT_EQ(set.string(2), "x");
}

TEST(OLEPropertySet, RefusesDamagedStreams)
{
    // The stream is 48 + 8 + 8 + 8 = 72 bytes long, which is the available size in many of the
    // errors below.
    Bytes valid = propertySet({{3, typed(3, le32(1))}});
    auto cut = [&](std::size_t n) { return Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n)); };
    auto withCount = [&](std::uint32_t sections) {
        Bytes b = valid;
        putU32(b, 24, sections);
        return b;
    };
    auto withSectionOffset = [&](std::uint32_t offset) {
        Bytes b = valid;
        putU32(b, 44, offset);
        return b;
    };
    // Section at 48: size, count, pair (id 3, offset 16), value at 64: type, pad, i32.
    struct Case {
        const char* what;
        Bytes data;
        CodecError expected;
    };
    // truncated() takes the size needed, then the size present. The string case needs 64 + 4 + 4 +
    // 1000 = 1072 bytes, the wide one 72 + 2 * 1000 = 2072. The blob needs 72 + 4294967295, more
    // than 32 bits can hold, so the sum must be formed in a wider type or it would wrap to a
    // small, valid-looking size.
    const std::vector<Case> cases = {
        {"empty", {}, CodecError::truncated(2, 0)},
        {"one byte", {0xFE}, CodecError::truncated(2, 1)},
        {"swapped byte order mark", {0xFF, 0xFE, 0, 0}, CodecError::unrecognized()},
        {"no section count", cut(26), CodecError::truncated(28, 26)},
        {"no section offset", cut(46), CodecError::truncated(48, 46)},
        {"no sections", withCount(0), CodecError::corrupt("no property sets")},
        {"section offset beyond the end", withSectionOffset(0xFFFFFFF0), CodecError::truncated(0xFFFFFFF8, 72)},
        {"no property count", cut(54), CodecError::truncated(56, 54)},
        {"pair cut short", cut(62), CodecError::truncated(64, 62)},
        {"type code missing", cut(64), CodecError::truncated(66, 64)},
        {"value cut short", cut(70), CodecError::truncated(72, 70)},
        {"string longer than the stream", propertySet({{2, typed(30, le32(1000))}}), CodecError::truncated(1072, 72)},
        {"wide string longer than the stream", propertySet({{2, typed(31, le32(1000))}}),
         CodecError::truncated(2072, 72)},
        {"blob count beyond the stream", propertySet({{2, typed(65, le32(0xFFFFFFFF))}}),
         CodecError::truncated(4294967367LL, 72)},
        {"double cut short", propertySet({{2, typed(5, le32(0))}}), CodecError::truncated(76, 72)},
        {"property offset beyond the end", [&] {
             Bytes b = valid;
             // Byte 60 is the offset in the only pair: section at 48, 8 bytes of size and count, 4
             // of identifier.
             putU32(b, 60, 0xFFFFFFFF);
             return b;
         }(),
         CodecError::truncated(48 + 0xFFFFFFFFLL + 2, 72)},
        {"code page beyond the end", propertySet({{1, typed(2, {})}}), CodecError::truncated(70, 68)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.data), c.expected) << c.what << ": " << errorOf(c.data).caseText();
}

TEST(OLEPropertySet, AgreesWithOlefileOnFixtureSummaries)
{
    Bytes manifestBytes = documentFixture("ole_fixtures.json");
    // Keys are fixture file names; each summary maps a property identifier, written as text, to
    // its expected string or integer.
    Json manifest = parseJson(std::string(manifestBytes.begin(), manifestBytes.end()));
    int checked = 0;
    for (const auto& [fixture, expected] : manifest.items()) {
        if (expected["summary"].empty())
            continue;
        CompoundFile file(documentFixture(fixture));
        // The stream name starts with the byte 0x05; the escape ends before "S", which is not a
        // hex digit.
        OLEPropertySet set(file.stream("\x05SummaryInformation"));
        for (const auto& [key, value] : expected["summary"].items()) {
            auto id = static_cast<std::uint32_t>(std::stoul(key));
            if (value.is_string())
                EXPECT_EQ(set.string(id), value.get<std::string>()) << fixture << " " << key;
            else
                EXPECT_EQ(set.integer(id), value.get<std::int64_t>()) << fixture << " " << key;
            ++checked;
        }
    }
    // Without this check the test would pass on a manifest whose summaries are all empty.
    EXPECT_GE(checked, 8);

    OLEPropertySet v3(CompoundFile(documentFixture("ole_v3.cfb")).stream("\x05SummaryInformation"));
    EXPECT_EQ(v3.codePage(), 1252);
    EXPECT_EQ(v3.values().at(12), Value::date(Date{1577836800000}));
    OLEPropertySet v4(CompoundFile(documentFixture("ole_v4.cfb")).stream("\x05SummaryInformation"));
    EXPECT_EQ(v4.codePage(), 65001);
}
