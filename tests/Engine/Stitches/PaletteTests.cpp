/*
 * Checks the thread colour types: RGB parsed from and written as hex text, and ColorStop with its
 * optional name and ThreadRef coded as JSON. Text and JSON are each taken both ways, so a value
 * must survive being written and read back. The tables of bad input fix what is refused: hex
 * parsing answers with an empty optional, while JSON decoding throws JsonDecodeError. Equality and
 * hashing are checked last, because a missing name or thread must stay distinct from an empty one.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Engine/Stitches/ColorStop.h"

using namespace qm;

TEST(RGB, HexParsing)
{
    struct Case {
        const char* text;
        std::optional<RGB> rgb;
    };
    const Case cases[] = {
        {"#1a2B3c", RGB(26, 43, 60)},
        {"1A2B3C", RGB(26, 43, 60)},
        {"#ABCDEF", RGB(171, 205, 239)},
        {"#000000", RGB(0, 0, 0)},
        {"ffffff", RGB(255, 255, 255)},
        {"+12345", RGB(1, 35, 69)}, // a leading sign among the six digits
        {"#FFF", std::nullopt},
        {"#1234567", std::nullopt},
        {"##123456", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
        {" 12345", std::nullopt},
        {"123456 ", std::nullopt},
        {"12345G", std::nullopt},
        {"-12345", std::nullopt},
        {"#+-1234", std::nullopt},
        {"++1234", std::nullopt},
        {"0x1234", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RGB::fromHex(c.text), c.rgb);
    }
}

TEST(RGB, HexFormattingRoundTrips)
{
    EXPECT_EQ(RGB(0, 0, 0).hex(), "#000000");
    EXPECT_EQ(RGB(171, 205, 239).hex(), "#ABCDEF");
    for (int v = 0; v < 256; ++v) {
        // The cast keeps v * 7 modulo 256, so blue wraps while red rises and green falls: v = 40
        // gives 40, 215 and 280 - 256 = 24.
        RGB c(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v * 7));
        EXPECT_EQ(RGB::fromHex(c.hex()), c);
    }
}

TEST(Palette, JsonCoding)
{
    // Keys come out in alphabetical order, and a missing name or thread is left out instead of
    // being written as null.
    EXPECT_EQ(dumpJson(ColorStop{RGB(1, 2, 3)}.toJson()), R"({"rgb":{"b":3,"g":2,"r":1}})");
    ColorStop full{RGB(9, 8, 7), "Sky", ThreadRef{"", "1001"}};
    EXPECT_EQ(dumpJson(full.toJson()), R"({"name":"Sky","rgb":{"b":7,"g":8,"r":9},"thread":{"brand":"","code":"1001"}})");
    EXPECT_EQ(ColorStop::fromJson(full.toJson()), full);

    auto bare = ColorStop::fromJson(parseJson(R"({"rgb": {"r": 1, "g": 2, "b": 3}})"));
    EXPECT_FALSE(bare.name.has_value());
    EXPECT_FALSE(bare.thread.has_value());
    auto nulls = ColorStop::fromJson(parseJson(R"({"rgb": {"r": 1, "g": 2, "b": 3}, "name": null, "thread": null})"));
    EXPECT_EQ(nulls, bare);

    // Each text breaks one rule: rgb must be an object with three channels from 0 to 255, a name
    // must be text, and a thread needs both brand and code as text.
    const char* bad[] = {
        R"({"name": "x"})",
        R"({"rgb": {"r": 256, "g": 0, "b": 0}})",
        R"({"rgb": {"r": -1, "g": 0, "b": 0}})",
        R"({"rgb": {"r": 0, "g": 0}})",
        R"({"rgb": {"r": 0, "g": 0, "b": 0}, "name": 5})",
        R"({"rgb": {"r": 0, "g": 0, "b": 0}, "thread": {"brand": "A"}})",
        R"({"rgb": {"r": 0, "g": 0, "b": 0}, "thread": {"brand": "A", "code": 7}})",
        R"({"rgb": "#000000"})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ColorStop::fromJson(parseJson(text)), JsonDecodeError);
    }
}

TEST(Palette, EqualityDistinguishesAbsentFromEmpty)
{
    const ColorStop plain{RGB(1, 1, 1)};
    const ColorStop emptyName{RGB(1, 1, 1), ""};
    const ColorStop emptyThread{RGB(1, 1, 1), std::nullopt, ThreadRef{}};
    EXPECT_NE(plain, emptyName);
    EXPECT_NE(plain, emptyThread);
    EXPECT_NE(emptyName, emptyThread);
    // The fourth element equals the first, so four insertions leave three members.
    std::unordered_set<ColorStop> set{plain, emptyName, emptyThread, ColorStop{RGB(1, 1, 1)}};
    EXPECT_EQ(set.size(), 3u);
    // Both pairs join to the text "ab", so comparing or hashing the joined text would confuse
    // them.
    EXPECT_NE(ThreadRef({"a", "b"}), ThreadRef({"ab", ""}));
    EXPECT_NE(std::hash<ThreadRef>()(ThreadRef{"a", "b"}), std::hash<ThreadRef>()(ThreadRef{"ab", ""}));
}
