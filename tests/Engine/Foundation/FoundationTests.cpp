/*
 * Checks the foundation helpers on fixed inputs: JSON records, UUID and RFC 3339 text, graphemes
 * and number formatting, overflow-checked arithmetic, scoped cancellation and user-facing
 * messages. The JSON tests send Sample through the generic toJson and fromJson, which rely on its
 * own members and on the text table for Shade. Tests that inspect an exception put ADD_FAILURE
 * right after the throwing call, so a call that returns normally fails the test instead of passing
 * unnoticed.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Checked.h"
#include "Engine/Foundation/Date.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Foundation/Uuid.h"

using namespace qm;

namespace {

enum class Shade { light, dark };

// Has a required string, a required number, an optional and a value with a default, so each kind
// of reader call gets a field. The defaulted equality lets a decoded record be compared whole.
struct Sample {
    std::string name;
    double widthMM = 0;
    std::optional<int> count;
    Shade shade = Shade::light;

    Json toJson() const
    {
        return JsonWriter().set("name", name).set("widthMM", widthMM).setOptional("count", count).set("shade", shade).take();
    }
    static Sample fromJson(const Json& json)
    {
        JsonReader r(json);
        return Sample{r.required<std::string>("name"), r.required<double>("widthMM"), r.optional<int>("count"),
                      r.value<Shade>("shade", Shade::light)};
    }
    bool operator==(const Sample&) const = default;
};

} // namespace

// Gives each enumerator its JSON text. It sits outside the unnamed namespace because a
// specialization must be declared in a namespace that encloses qm.
template <>
struct qm::EnumTexts<Shade> {
    static constexpr std::pair<Shade, std::string_view> entries[] = {{Shade::light, "light"}, {Shade::dark, "dark"}};
};

TEST(Json, RecordRoundTripsWithSortedKeys)
{
    Sample s{"a", 1.5, 3, Shade::dark};
    Json j = toJson(s);
    EXPECT_EQ(dumpJson(j), R"({"count":3,"name":"a","shade":"dark","widthMM":1.5})");
    EXPECT_EQ(fromJson<Sample>(j), s);
    Sample noCount{"b", 2, std::nullopt, Shade::light};
    EXPECT_FALSE(toJson(noCount).contains("count"));
}

TEST(Json, DecodeFailuresTable)
{
    struct Case {
        const char* text;
        JsonDecodeError::Kind kind;
        const char* path;
    };
    // A missing key is reported at the enclosing object, hence the empty path, while a null or
    // wrong value is reported at its own key. A number with a fraction for an int, or a string
    // that names no shade, has the right JSON type and so counts as dataCorrupted, not
    // typeMismatch.
    const Case cases[] = {
        {R"({"widthMM":1})", JsonDecodeError::Kind::keyNotFound, ""},
        {R"({"name":null,"widthMM":1})", JsonDecodeError::Kind::valueNotFound, "name"},
        {R"({"name":5,"widthMM":1})", JsonDecodeError::Kind::typeMismatch, "name"},
        {R"({"name":"x","widthMM":"1"})", JsonDecodeError::Kind::typeMismatch, "widthMM"},
        {R"({"name":"x","widthMM":1,"count":1.5})", JsonDecodeError::Kind::dataCorrupted, "count"},
        {R"({"name":"x","widthMM":1,"shade":"grey"})", JsonDecodeError::Kind::dataCorrupted, "shade"},
        {R"([1])", JsonDecodeError::Kind::typeMismatch, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            fromJson<Sample>(parseJson(c.text));
            ADD_FAILURE() << "decoded";
        } catch (const JsonDecodeError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.codingPath(), c.path);
        }
    }
}

TEST(Json, NullOptionalsUnknownKeysAndWholeFloatIntegers)
{
    auto s = fromJson<Sample>(parseJson(R"({"name":"x","widthMM":2,"count":null,"extra":[1]})"));
    EXPECT_FALSE(s.count);
    // 4.0 has no fraction and so decodes as the int 4, unlike the 1.5 rejected above.
    EXPECT_EQ(fromJson<Sample>(parseJson(R"({"name":"x","widthMM":2,"count":4.0})")).count, 4);
    // 300 is above the int8_t maximum of 127; a plain narrowing would yield 44.
    EXPECT_THROW(fromJson<std::int8_t>(Json(300)), JsonDecodeError);
    EXPECT_THROW(fromJson<std::uint32_t>(Json(-1)), JsonDecodeError);
}

TEST(Json, NonFiniteNumbersFailEncodingWithPath)
{
    Sample s{"a", std::nan(""), std::nullopt, Shade::light};
    try {
        toJson(std::vector<Sample>{s});
        ADD_FAILURE();
    } catch (const JsonEncodeError& e) {
        EXPECT_EQ(e.codingPath(), "[0].widthMM");
    }
}

TEST(Json, MalformedTextIsDataCorrupted)
{
    EXPECT_THROW(parseJson("{"), JsonDecodeError);
}

TEST(Uuid, UpperCaseTextAndEitherCaseParsing)
{
    auto u = Uuid::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    EXPECT_EQ(u.string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(Uuid::parse(u.string()), u);
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    EXPECT_NE(Uuid::random(), Uuid::random());
    EXPECT_EQ(toJson(u), Json("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
}

TEST(Date, RFC3339FormattingAndParsing)
{
    Date d{1'797'488'625'123};
    EXPECT_EQ(formatRFC3339(d), "2026-12-17T06:23:45.123Z");
    EXPECT_EQ(parseRFC3339("2026-12-17T06:23:45.123Z"), d);
    EXPECT_EQ(parseRFC3339("2026-12-17T06:23:45Z"), Date{1'797'488'625'000});
    // 08:23 at two hours ahead of UTC is 06:23 UTC, the same instant as d.
    EXPECT_EQ(parseRFC3339("2026-12-17T08:23:45.123+02:00"), d);
    // One millisecond before the epoch belongs to the previous second with 999 ms, so the split
    // must round down, not toward zero.
    EXPECT_EQ(formatRFC3339(Date{-1}), "1969-12-31T23:59:59.999Z");
    for (const char* bad : {"", "2026-12-17", "2026-13-01T00:00:00Z", "2026-02-30T00:00:00Z", "2026-12-17T06:23:45",
                            "2026-12-17T06:23:45.Z", "2026-12-17T06:23:45Zjunk"})
        EXPECT_FALSE(parseRFC3339(bad)) << bad;
    try {
        fromJson<Date>(Json("yesterday"));
        ADD_FAILURE();
    } catch (const JsonDecodeError& e) {
        EXPECT_EQ(e.detail(), "Bad RFC 3339 date: yesterday");
    }
}

TEST(Text, GraphemesAndNumbers)
{
    EXPECT_EQ(graphemeCount(""), 0u);
    EXPECT_EQ(graphemeCount("abc"), 3u);
    EXPECT_EQ(graphemeCount("e\xCC\x81"), 1u);                         // e + combining acute
    EXPECT_EQ(graphemeCount("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), 1u); // flag DE
    EXPECT_TRUE(isValidUTF8("h\xC3\xA9"));
    EXPECT_FALSE(isValidUTF8("\xC3"));
    EXPECT_FALSE(isValidUTF8("\xED\xA0\x80")); // surrogate
    EXPECT_EQ(formatNumber(1), "1.0");
    EXPECT_EQ(formatNumber(0.1), "0.1");
    EXPECT_EQ(formatNumber(-2.5), "-2.5");
    EXPECT_EQ(formatFixed(2.345, 1), "2.3");
    // 0.25 is exact in binary, so this is a true tie: halves go away from zero, where ties to even
    // would give 0.2.
    EXPECT_EQ(formatFixed(0.25, 1), "0.3");
    // Rounds to zero, which is printed without the minus sign.
    EXPECT_EQ(formatFixed(-0.04, 1), "0.0");
}

TEST(Checked, OverflowGivesNoResult)
{
    EXPECT_FALSE(checkedAdd<std::int32_t>(2147483647, 1));
    EXPECT_EQ(checkedAdd<std::int32_t>(1, 2), 3);
    // The product is 2^32, which would wrap to 0 in 32 bits.
    EXPECT_FALSE(checkedMul<std::int32_t>(65536, 65536));
    // Rounding gives 2147483648, one past the int32 maximum, although the truncated value would
    // fit.
    EXPECT_FALSE(roundedInt32(2147483647.6));
    EXPECT_EQ(roundedInt32(-2.5), -3);
}

TEST(Cancellation, OnlyInsideAScopeWhoseTokenStopped)
{
    EXPECT_NO_THROW(checkCancellation());
    std::stop_source source;
    {
        CancellationScope scope(source.get_token());
        EXPECT_NO_THROW(checkCancellation());
        source.request_stop();
        EXPECT_THROW(checkCancellation(), CancellationError);
    }
    // The source is still stopped here; the check passes because leaving the block ended the
    // scope.
    EXPECT_NO_THROW(checkCancellation());
}

TEST(Error, UserFacingMessage)
{
    EXPECT_EQ(userFacingMessage(JsonDecodeError(JsonDecodeError::Kind::keyNotFound, "x")),
              "The data couldn’t be read because it is missing.");
    EXPECT_EQ(userFacingMessage(CancellationError()), "CancellationError()");
    EXPECT_EQ(userFacingMessage(std::runtime_error("boom")), "boom");
}
