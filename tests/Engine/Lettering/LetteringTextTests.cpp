/*
 * Pins how lettering text is split into user-visible characters, which of them count as blank, and
 * how accents compose and decompose.
 */
#include <gtest/gtest.h>

#include "Engine/Lettering/LetteringText.h"

namespace qm {
namespace {

TEST(LetteringText, CharactersAfterLineBreaksBecomeLF)
{
    struct Case {
        const char* text;
        std::vector<std::string> characters;
    };
    // A combining accent stays with its base, so e, U+0301, x gives two characters, and \r\n gives
    // a single \n; empty text gives none.
    for (const auto& c : std::vector<Case>{{"A B", {"A", " ", "B"}},
                                           {"e\u0301x", {"e\u0301", "x"}},
                                           {"A\r\nB", {"A", "\n", "B"}},
                                           {"\n\n", {"\n", "\n"}},
                                           {"", {}}})
        EXPECT_EQ(letteringCharacters(c.text), c.characters) << c.text;
    EXPECT_TRUE(isBlankCharacter(" "));
    EXPECT_TRUE(isBlankCharacter("\n"));
    EXPECT_TRUE(isBlankCharacter("\u00A0"));
    EXPECT_FALSE(isBlankCharacter("A"));
    EXPECT_EQ(normalizedNFC("e\u0301"), "é");
    EXPECT_EQ(normalizedNFD("é"), "e\u0301");
}

} // namespace
} // namespace qm
