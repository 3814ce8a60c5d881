/*
 * Checks how a thread chart is built, validated and decoded from JSON. Small builders make valid
 * entries, and generationMessage turns a ParameterError into its text, so tests can compare
 * wording as well as the fact of failure. The expected order on reading is size first, then JSON
 * decoding, then the name, and after it the entries; several tests feed input that breaks two
 * rules at once to pin that order. Malformed JSON surfaces as JsonDecodeError and bad entries as
 * ThreadMatcher::ValidationError.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/Formats/Color/ThreadChart.h"
#include "Engine/Formats/Color/ThreadMatcher.h"
#include "Engine/Foundation/ParameterError.h"

using namespace qm;

namespace {

const char* const nameMessage = "Give the chart a name and no more than 10,000 thread entries.";

// Builds a distinct, valid entry for each index up to 65,535: red takes the low byte and green the
// next, so i = 300 gives RGB{44, 1, 7}. The code is the number itself, so it is never blank and
// the thread rule can't fail by accident.
ColorStop entry(int i)
{
    return ColorStop{RGB{std::uint8_t(i % 256), std::uint8_t(i / 256 % 256), 7}, "Thread " + std::to_string(i),
                     ThreadRef{"Brand", std::to_string(i)}};
}

std::vector<ColorStop> entries(int count)
{
    std::vector<ColorStop> out;
    for (int i = 0; i < count; ++i)
        out.push_back(entry(i));
    return out;
}

// Runs f and returns the text of the ParameterError it throws. With no exception the placeholder
// text comes back, which fails the caller's comparison; an exception of another type passes
// through and fails the test.
template <class F>
std::string generationMessage(F&& f)
{
    try {
        f();
    } catch (const ParameterError& e) {
        EXPECT_EQ(e.errorCase(), ParameterError::Case::invalidParameter);
        EXPECT_EQ(e.errorDescription(), e.message());
        return e.message();
    }
    return "<no ParameterError>";
}

// A chart's JSON text padded with trailing spaces to exactly `size` bytes.
std::string padded(std::string text, std::size_t size)
{
    // The size must be at least text.size(): the subtraction is unsigned and would otherwise wrap
    // to a huge count.
    text.append(size - text.size(), ' ');
    return text;
}

} // namespace

TEST(ThreadChart, StoresNameAndEntriesUnchanged)
{
    ThreadChart chart("  My chart \n", entries(3));
    EXPECT_EQ(chart.name(), "  My chart \n");
    EXPECT_EQ(chart.colors(), entries(3));
    EXPECT_EQ(chart, ThreadChart("  My chart \n", entries(3)));
    EXPECT_NE(chart, ThreadChart("My chart", entries(3)));
    EXPECT_EQ(std::hash<ThreadChart>()(chart), std::hash<ThreadChart>()(ThreadChart("  My chart \n", entries(3))));
}

TEST(ThreadChart, EntryLimit)
{
    // The limit is inclusive: 10,000 entries pass and one more is refused, with the same text that
    // a blank name gives.
    EXPECT_NO_THROW(ThreadChart("Big", entries(10'000)));
    EXPECT_EQ(generationMessage([] { ThreadChart("Big", entries(10'001)); }), nameMessage);
}

TEST(ThreadChart, ValidationOrderTable)
{
    struct Case {
        const char* label;
        std::string name;
        std::vector<ColorStop> colors;
        const char* message;                                      // ParameterError text, or null
        // Must be set when message is null, because the loop dereferences it without a check.
        std::optional<ThreadMatcher::ValidationError> matchError; // otherwise this
    };
    // Two entries are bad, index 3 with a blank code and index 4 with no thread, so the expected
    // invalidThread(3) shows that the first one is reported, counted from zero.
    auto withBadFourth = entries(6);
    withBadFourth[3].thread = ThreadRef{"Brand", "  "};
    withBadFourth[4].thread.reset();
    const Case cases[] = {
        {"blank name", " \n\t ", entries(2), nameMessage, std::nullopt},
        {"empty name", "", entries(2), nameMessage, std::nullopt},
        {"blank name wins over empty list", "\n", {}, nameMessage, std::nullopt},
        {"empty list", "Chart", {}, nullptr, ThreadMatcher::ValidationError::emptyChart()},
        {"first bad entry", "Chart", withBadFourth, nullptr, ThreadMatcher::ValidationError::invalidThread(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.message) {
            EXPECT_EQ(generationMessage([&] { ThreadChart(c.name, c.colors); }), c.message);
        } else {
            try {
                ThreadChart(c.name, c.colors);
                ADD_FAILURE() << "accepted";
            } catch (const ThreadMatcher::ValidationError& e) {
                EXPECT_EQ(e, *c.matchError);
            }
        }
    }
}

TEST(ThreadChart, ReadsKeyedJsonAndIgnoresOtherKeys)
{
    const std::string text = R"({
        "version": 3,
        "name": "Madeira Polyneon",
        "colors": [
            {"rgb": {"r": 255, "g": 0, "b": 0}, "name": "Red", "thread": {"brand": "Madeira", "code": "1747"}, "x": 1},
            {"rgb": {"r": 0, "g": 0, "b": 255}, "thread": {"brand": "Madeira", "code": "1842"}}
        ]})";
    ThreadChart chart = ThreadChart::read(text);
    EXPECT_EQ(chart.name(), "Madeira Polyneon");
    ASSERT_EQ(chart.colors().size(), 2u);
    EXPECT_EQ(chart.colors()[0], (ColorStop{{255, 0, 0}, "Red", ThreadRef{"Madeira", "1747"}}));
    EXPECT_EQ(chart.colors()[1], (ColorStop{{0, 0, 255}, std::nullopt, ThreadRef{"Madeira", "1842"}}));
    const Bytes bytes(text.begin(), text.end());
    EXPECT_EQ(ThreadChart::read(ByteView(bytes)), chart);
}

TEST(ThreadChart, JsonRoundTrip)
{
    ThreadChart chart("Chart", entries(4));
    Json json = chart.toJson();
    EXPECT_EQ(json.size(), 2u);
    EXPECT_TRUE(json.contains("name"));
    EXPECT_TRUE(json.contains("colors"));
    EXPECT_EQ(ThreadChart::fromJson(json), chart);
    EXPECT_EQ(ThreadChart::read(dumpJsonPretty(json)), chart);
}

TEST(ThreadChart, ReadFailuresTable)
{
    struct Case {
        const char* label;
        const char* text;
        JsonDecodeError::Kind kind;
    };
    // The rows separate neighbouring kinds: a missing key is keyNotFound, a key holding null is
    // valueNotFound, and a red of 256 is a proper number that doesn't fit 0 to 255, so it is
    // dataCorrupted rather than typeMismatch.
    const Case cases[] = {
        {"not JSON", "{\"name\": ", JsonDecodeError::Kind::dataCorrupted},
        {"not an object", "[1, 2]", JsonDecodeError::Kind::typeMismatch},
        {"no name", R"({"colors": []})", JsonDecodeError::Kind::keyNotFound},
        {"null colors", R"({"name": "n", "colors": null})", JsonDecodeError::Kind::valueNotFound},
        {"name of wrong type", R"({"name": 5, "colors": []})", JsonDecodeError::Kind::typeMismatch},
        {"channel out of range",
         R"({"name": "n", "colors": [{"rgb": {"r": 256, "g": 0, "b": 0}, "thread": {"brand": "B", "code": "1"}}]})",
         JsonDecodeError::Kind::dataCorrupted},
        {"rgb without b", R"({"name": "n", "colors": [{"rgb": {"r": 1, "g": 0}}]})", JsonDecodeError::Kind::keyNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            ThreadChart::read(std::string_view(c.text));
            ADD_FAILURE() << "accepted";
        } catch (const JsonDecodeError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.caseText();
        }
    }
    // A well-formed chart without threads fails the entry rule after decoding.
    EXPECT_THROW(ThreadChart::read(std::string_view(R"({"name": "n", "colors": [{"rgb": {"r": 1, "g": 0, "b": 0}}]})")),
                 ThreadMatcher::ValidationError);
    // The list is empty as well, yet the name's error is the one expected, as with direct
    // construction.
    EXPECT_EQ(generationMessage([] { ThreadChart::read(std::string_view(R"({"name": " ", "colors": []})")); }),
              nameMessage);
}

TEST(ThreadChart, SizeLimitComesBeforeDecoding)
{
    const std::string chart = dumpJson(ThreadChart("Chart", entries(2)).toJson());
    // Spaces after the closing brace are legal JSON, so padding changes the length alone and the
    // limit can be met exactly.
    EXPECT_EQ(ThreadChart::read(padded(chart, ThreadChart::maxBytes)), ThreadChart("Chart", entries(2)));
    EXPECT_EQ(generationMessage([&] { ThreadChart::read(padded(chart, ThreadChart::maxBytes + 1)); }),
              "Thread charts are limited to 2 MB.");
    // Not even valid JSON: the size is still what is reported.
    EXPECT_EQ(generationMessage([] { ThreadChart::read(std::string(ThreadChart::maxBytes + 1, '[')); }),
              "Thread charts are limited to 2 MB.");
}

TEST(ThreadChart, DeeplyNestedIgnoredValueIsHandled)
{
    // Within the size limit, an unread key may still nest deeply; reading must not exhaust the stack.
    std::string text = R"({"name": "n", "colors": [{"rgb": {"r": 1, "g": 0, "b": 0}, "thread": {"brand": "B", "code": "1"}}], "x": )";
    const std::size_t depth = 200'000;
    // The brackets balance, so the text is valid, and 400,000 of them stay below the size limit.
    // Code that used one call frame per level would go 200,000 frames deep.
    text += std::string(depth, '[') + std::string(depth, ']') + "}";
    EXPECT_EQ(ThreadChart::read(text).colors().size(), 1u);
}
