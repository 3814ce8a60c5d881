/*
 * Checks how design metadata is written as JSON and read back. Two builders supply values with the
 * optional parts present and absent, and most tests alter the JSON made from one of them before
 * decoding it again. Failures are compared as text through one helper, so a test can name an error
 * case without taking the exception apart. The remaining tests cover numbers that JSON cannot hold
 * and the parsing and ordering of three-part version texts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "Engine/Document/QMDesignMeta.h"

using namespace qm;

namespace {

// Fills in the optional parts as well, so a test can remove or damage any of them. The expected
// texts below depend on these exact values, the two dates and the UUID above all.
QMDesignMeta fullMeta()
{
    QMDesignMeta m;
    m.formatVersion = 1;
    m.generator = {"Quillmarsh", "1.2.0", "0.1.0", "42"};
    m.minReaderVersion = "0.2.2";
    // Dates count milliseconds since 1970 in UTC. The 789 at the end must come back as ".789" in
    // the text, while the modified date ends in 000 and shows that the fraction is written even
    // when it is zero.
    m.created = Date{1714566896789};
    m.modified = Date{1714570000000};
    m.designID = Uuid::fromString("0F8FAD5B-D9CB-469F-A165-70867728950E");
    m.name = "Rose / leaf";
    m.summary.objectCount = 3;
    m.summary.colorCount = 4;
    m.summary.colorChangeCount = 2;
    m.summary.stitchCount = 1234;
    m.summary.boundsMM = FBounds{-10.5, -20, 30.25, 40};
    m.summary.hoop = Hoop("100 × 100", 100, 100);
    m.summary.threadLengthMM = 5678.5;
    m.thumbnail = QMDesignMeta::Thumbnail{"thumbnail.png", 1, 1};
    m.stitchCache = QMDesignMeta::StitchCache{"stitches.bin", "sha256:" + std::string(64, 'a')};
    m.tags = std::vector<std::string>{"flower", "spring"};
    return m;
}

// Starts from the full value and resets the optionals, so what is left in both is identical and a
// difference can come only from the optional parts.
QMDesignMeta minimalMeta()
{
    QMDesignMeta m = fullMeta();
    m.summary.stitchCount.reset();
    m.summary.boundsMM.reset();
    m.summary.hoop.reset();
    m.summary.threadLengthMM.reset();
    m.thumbnail.reset();
    m.stitchCache.reset();
    m.tags.reset();
    return m;
}

// Takes text rather than a Json value, so parsing is part of what is tested. An exception of
// another type is not caught here and fails the calling test. The "decoded" result matches none of
// the expected failures, so input that is wrongly accepted also fails.
std::string decodeFailure(const std::string& text)
{
    try {
        QMDesignMeta::fromJson(parseJson(text));
    } catch (const JsonDecodeError& e) {
        return e.caseText();
    }
    return "decoded";
}

} // namespace

TEST(QMDesignMeta, RoundTripsThroughThePackageEncoder)
{
    // The minimal value matters here because an optional that came back as a default value instead
    // of absent would break the equality.
    for (const QMDesignMeta& meta : {fullMeta(), minimalMeta()}) {
        std::string text = QMDesignMeta::makeEncoder().encode(meta);
        EXPECT_EQ(QMDesignMeta::fromJson(parseJson(text)), meta);
    }
}

TEST(QMDesignMeta, WritesSortedPrettyKeysAndMillisecondDates)
{
    std::string text = QMDesignMeta::makeEncoder().encode(fullMeta());
    const char* keys[] = {"\"created\"", "\"designID\"", "\"formatVersion\"", "\"generator\"", "\"minReaderVersion\"",
                          "\"modified\"", "\"name\"", "\"stitchCache\"", "\"summary\"", "\"tags\"", "\"thumbnail\""};
    std::size_t last = 0;
    for (const char* key : keys) {
        // The line break and exactly two spaces restrict the match to top-level keys, since nested
        // keys are indented by four. Without that prefix, a nested key of the same name could be
        // found first.
        std::size_t at = text.find(std::string("\n  ") + key);
        ASSERT_NE(at, std::string::npos) << key;
        // Each key must start after the one before it, which proves the sorted order. The first
        // key is found just after the opening brace, so its position is already above the initial
        // 0.
        EXPECT_GT(at, last) << key;
        last = at;
    }
    EXPECT_NE(text.find("\"created\": \"2024-05-01T12:34:56.789Z\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"modified\": \"2024-05-01T13:26:40.000Z\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"designID\": \"0F8FAD5B-D9CB-469F-A165-70867728950E\""), std::string::npos);
    EXPECT_NE(text.find("\n    \"objectCount\": 3"), std::string::npos) << text; // nested values indented
}

TEST(QMDesignMeta, AbsentOptionalsAreLeftOutNotNull)
{
    Json json = toJson(minimalMeta());
    for (const char* key : {"thumbnail", "stitchCache", "tags"})
        EXPECT_FALSE(json.contains(key)) << key;
    for (const char* key : {"stitchCount", "boundsMM", "hoop", "threadLengthMM"})
        EXPECT_FALSE(json["summary"].contains(key)) << key;
    // Searching the whole text also catches a null in a nested object. It works because no string
    // in the sample contains the word.
    EXPECT_EQ(QMDesignMeta::makeEncoder().encode(minimalMeta()).find("null"), std::string::npos);

    // Null reads as absent.
    json["tags"] = nullptr;
    json["summary"]["hoop"] = nullptr;
    EXPECT_EQ(QMDesignMeta::fromJson(json), minimalMeta());
}

TEST(QMDesignMeta, UnknownKeysAreIgnoredAndNotKept)
{
    Json json = toJson(fullMeta());
    json["futureKey"] = {{"a", 1}};
    // An unknown key is tried at the top level and inside a nested object, as the two are decoded
    // separately. Both names contain "future", so one search of the rewritten text covers them.
    json["summary"]["futureCount"] = 7;
    QMDesignMeta decoded = QMDesignMeta::fromJson(json);
    EXPECT_EQ(decoded, fullMeta());
    std::string rewritten = QMDesignMeta::makeEncoder().encode(decoded);
    EXPECT_EQ(rewritten.find("future"), std::string::npos);
}

TEST(QMDesignMeta, DateTexts)
{
    Json json = toJson(minimalMeta());
    // The fraction is optional when reading: without it the date is the whole second,
    // 1714566896000, and with ".789" it is 789 ms later.
    json["created"] = "2024-05-01T12:34:56Z";
    EXPECT_EQ(QMDesignMeta::fromJson(json).created, Date{1714566896000});
    json["created"] = "2024-05-01T12:34:56.789Z";
    EXPECT_EQ(QMDesignMeta::fromJson(json).created, Date{1714566896789});

    // A space in place of the T and no zone letter. The failure text must give both the key and
    // the rejected value.
    json["created"] = "2024-05-01 12:34:56";
    EXPECT_EQ(decodeFailure(json.dump()), "dataCorrupted(created: Bad RFC 3339 date: 2024-05-01 12:34:56)");
    json["created"] = 1714566896;
    EXPECT_NE(decodeFailure(json.dump()).find("typeMismatch"), std::string::npos);
}

// Each case breaks one thing in an otherwise complete value, so the failure can have no other
// cause.
TEST(QMDesignMeta, MissingOrMistypedKeysFail)
{
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        const char* failure;
    };
    // A wrong JSON type is a typeMismatch, while a value of the right type with unusable content
    // is dataCorrupted. That is why 1.5 as a stitch count falls in the second group: it is a
    // number, but not a whole one. Optional objects may be absent, but once present they need
    // their own keys, as the thumbnail, stitch cache and hoop cases show.
    const std::vector<Case> cases = {
        {"no formatVersion", [](Json& j) { j.erase("formatVersion"); }, "keyNotFound"},
        {"no generator build", [](Json& j) { j["generator"].erase("build"); }, "keyNotFound"},
        {"thumbnail without widthPx", [](Json& j) { j["thumbnail"].erase("widthPx"); }, "keyNotFound"},
        {"stitch cache without hash", [](Json& j) { j["stitchCache"].erase("designHash"); }, "keyNotFound"},
        {"summary without colorCount", [](Json& j) { j["summary"].erase("colorCount"); }, "keyNotFound"},
        {"name is a number", [](Json& j) { j["name"] = 5; }, "typeMismatch"},
        {"tags not a list", [](Json& j) { j["tags"] = "flower"; }, "typeMismatch"},
        {"stitch count fractional", [](Json& j) { j["summary"]["stitchCount"] = 1.5; }, "dataCorrupted"},
        {"bad design id", [](Json& j) { j["designID"] = "not-a-uuid"; }, "dataCorrupted"},
        {"hoop without height", [](Json& j) { j["summary"]["hoop"].erase("heightMM"); }, "keyNotFound"},
    };
    for (const auto& c : cases) {
        Json json = toJson(fullMeta());
        c.change(json);
        // Searching backwards from position 0 can match only at the start, so this compares the
        // case name and leaves the details after it open.
        EXPECT_EQ(decodeFailure(json.dump()).rfind(c.failure, 0), 0u) << c.what << ": " << decodeFailure(json.dump());
    }
}

// JSON has no notation for infinity or NaN, so encoding must throw rather than write something a
// reader would refuse or misread.
TEST(QMDesignMeta, NonFiniteNumbersCannotBeEncoded)
{
    QMDesignMeta m = fullMeta();
    m.summary.threadLengthMM = std::numeric_limits<double>::infinity();
    EXPECT_THROW(QMDesignMeta::makeEncoder().encode(m), JsonEncodeError);
    // Starts again from a full value, otherwise the infinity set above would still be there and
    // would hide whether the NaN is caught.
    m = fullMeta();
    m.summary.boundsMM->maxX = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(QMDesignMeta::makeEncoder().encode(m), JsonEncodeError);
}

TEST(QMDesignMeta, VersionTexts)
{
    using V = QMDesignMeta::Version;
    struct Case {
        const char* text;
        std::optional<V> version;
    };
    // A version is exactly three decimal numbers without sign, leading zero, suffix or blank. Each
    // part must fit a signed 64-bit integer: 9223372036854775807 is the largest accepted and one
    // more gives no version instead of wrapping around.
    const std::vector<Case> cases = {
        {"0.2.2", V{0, 2, 2}},
        {"0.2.10", V{0, 2, 10}},
        {"10.0.0", V{10, 0, 0}},
        {"9223372036854775807.0.1", V{9223372036854775807LL, 0, 1}},
        {"9223372036854775808.0.1", std::nullopt},
        {"0.2", std::nullopt},
        {"0.2.2.0", std::nullopt},
        {"0.02.2", std::nullopt},
        {"", std::nullopt},
        {"0.2.2-beta", std::nullopt},
        {"0..2", std::nullopt},
        {"0.2.", std::nullopt},
        {".0.2", std::nullopt},
        {"+1.2.3", std::nullopt},
        {"1.2.3 ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QMDesignMeta::parseVersion(c.text), c.version) << c.text;

    // Dereferences the result without a check, so it may be used only with texts that are known to
    // parse.
    auto v = [](const char* t) { return *QMDesignMeta::parseVersion(t); };
    // Parts compare as numbers, from the first to the last. As plain text "0.2.10" would sort
    // before "0.2.2".
    EXPECT_GT(v("0.2.10"), v("0.2.2"));
    EXPECT_LT(v("0.1.9"), v("0.2.2"));
    EXPECT_EQ(v("0.2.2"), v("0.2.2"));
    EXPECT_LT(v("0.2.2"), v("1.0.0"));
}
