/*
 * Checks how a colour gets a name people can read. The vocabulary comes from the leading rows of
 * the Brother PEC palette, the descriptive name looks an RGB value up in it, and naming a colour
 * stop applies that lookup when the stop has neither a thread nor a usable name. Whether a name is
 * usable depends on the hex test, which has its own table of edge cases. The last test calls the
 * lookup from eight threads at once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Engine/Formats/Color/ColorNaming.h"
#include "Engine/Formats/Color/MachinePalettes.h"

using namespace qm;

TEST(ColorNaming, VocabularyIsBrotherRowsOneToSixtyOne)
{
    const auto& vocabulary = ColorNaming::vocabulary();
    ASSERT_EQ(vocabulary.size(), 61u);
    const auto& rows = BrotherPECPalette::entries();
    for (std::size_t i = 0; i < vocabulary.size(); ++i) {
        EXPECT_EQ(vocabulary[i].rgb, rows[i].rgb);
        EXPECT_EQ(vocabulary[i].name, rows[i].name);
        // Thread numbers count from one, so entry 0 carries "1" and entry 60 carries "61".
        EXPECT_EQ(vocabulary[i].thread, (ThreadRef{"vocabulary", std::to_string(i + 1)}));
    }
    // Comparing addresses rather than contents shows that both calls return the same object, so
    // references into it can be shared.
    EXPECT_EQ(&ColorNaming::vocabulary(), &vocabulary);
}

TEST(ColorNaming, DescriptiveNamesTable)
{
    struct Case {
        const char* hex;
        const char* name;
    };
    const Case cases[] = {
        {"#FF0000", "Red"},   {"#0000FF", "Ultramarine"}, {"#FFFFFF", "White"},
        {"#000000", "Black"}, {"#808080", "Pewter"},      {"#FFA500", "Tangerine"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorNaming::descriptiveName(*RGB::fromHex(c.hex)), c.name) << c.hex;
}

TEST(ColorNaming, AppliqueRowsAreNeverNamed)
{
    // Asking with the exact colours of rows 62 to 64 still gives a vocabulary name.
    for (const auto& row : BrotherPECPalette::entries()) {
        const std::string name = ColorNaming::descriptiveName(row.rgb);
        EXPECT_EQ(name.find("Applique"), std::string::npos) << row.index;
        // Rows from 62 on need only pass the check above, because their own names are outside the
        // 61-entry vocabulary.
        if (row.index < 62) {
            // An exact vocabulary colour is named after itself unless an earlier row shares it.
            bool earlierTwin = false;
            for (const auto& other : BrotherPECPalette::entries())
                if (other.index < row.index && other.rgb == row.rgb)
                    earlierTwin = true;
            if (!earlierTwin) {
                EXPECT_EQ(name, row.name) << row.index;
            }
        }
    }
}

TEST(ColorNaming, NamedTable)
{
    const RGB red{255, 0, 0};
    const ThreadRef madeira{"Madeira", "1747"};
    struct Case {
        const char* label;
        ColorStop in;
        ColorStop out;
    };
    // A thread reference protects the stop, even when its name is empty or hex. Without one, an
    // absent, empty or hex-like name is replaced, while two blanks or a wrong digit count pass as
    // a real name.
    const Case cases[] = {
        {"thread with empty name", {red, "", madeira}, {red, "", madeira}},
        {"thread with hex name", {red, "#ff0000", madeira}, {red, "#ff0000", madeira}},
        {"hash and six digits", {red, "#ff0000", std::nullopt}, {red, "Red", std::nullopt}},
        {"six digits", {red, "FF0000", std::nullopt}, {red, "Red", std::nullopt}},
        {"eight digits", {red, "ff0000cc", std::nullopt}, {red, "Red", std::nullopt}},
        {"absent name", {red, std::nullopt, std::nullopt}, {red, "Red", std::nullopt}},
        {"empty name", {RGB{0, 0, 255}, "", std::nullopt}, {RGB{0, 0, 255}, "Ultramarine", std::nullopt}},
        {"two blanks", {red, "  ", std::nullopt}, {red, "  ", std::nullopt}},
        {"real name", {red, "Cherry", std::nullopt}, {red, "Cherry", std::nullopt}},
        {"five digits", {red, "#ff000", std::nullopt}, {red, "#ff000", std::nullopt}},
        {"seven digits", {red, "#ff0000c", std::nullopt}, {red, "#ff0000c", std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorNaming::named(c.in), c.out) << c.label;
}

TEST(ColorNaming, LooksLikeHexTable)
{
    struct Case {
        const char* text;
        bool hex;
    };
    // The rule is one optional hash, then exactly six or eight hex digits, counted as characters:
    // the full-width row is ten bytes but six digits. Its literal is split in two because a \x
    // escape would otherwise swallow the digits after it.
    const Case cases[] = {
        {"", false},
        {"#", false},
        {"##123456", false},
        {"12345g", false},
        {"123456", true},
        {"#ABCDEF", true},
        {"abcdef12", true},
        {"#1234567", false},
        {"123456789", false},
        {"12 456", false},
        {"\xEF\xBC\xA1\xEF\xBC\xA2" "1234", true}, // full-width A and B
        {"12345\xC3\xA9", false},                  // é is not a digit
        {"1234567\xCC\x81", false},               // combining accent on the last digit
        {"\xFF\xFE" "1234", false},               // not UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorNaming::looksLikeHex(c.text), c.hex) << c.text;
}

TEST(ColorNaming, FirstUseFromSeveralThreads)
{
    std::vector<std::thread> threads;
    // The vector has its final size before a thread starts, and each thread writes its own
    // element, so no lock is needed.
    std::vector<std::string> names(8);
    for (std::size_t i = 0; i < names.size(); ++i)
        threads.emplace_back([&names, i] { names[i] = ColorNaming::descriptiveName(RGB{255, 0, 0}); });
    // Joining must come before the names are read, and destroying a thread that is still joinable
    // would end the program.
    for (auto& t : threads)
        t.join();
    for (const auto& name : names)
        EXPECT_EQ(name, "Red");
}
