// Every built-in font judged as a production strike-off: the program's own quality check
// passes a line of it laid out into objects, letters sew without a cut inside them, and the
// capitals stand at the asked height on the baseline.

#include <gtest/gtest.h>

#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "tests/Engine/Production/FontSurvey.h"

namespace qm {
namespace {

using namespace fontsurvey;

// A 38-character line in each font, laid out into its objects as the conversion makes
// them, at the smallest starting size, a common size and a large one: no finding (overlaps
// of one letter's strokes aside). They were narrow satins at every pointed stroke end,
// satins jumping back over their whole length, untrimmed travel and short stitches.
TEST(LetteringFontQuality, EveryFontPassesTheQualityCheckAtEverySize)
{
    registerLetteringGeneration();
    for (const auto& font : BuiltInFonts::all())
        for (const double height : {5.0, 10.0, 25.0}) {
            std::vector<std::string> messages;
            const auto findings = checkFindings(letteringOf(checkLineFor(font), font, height), &messages);
            EXPECT_EQ(findingCount(findings), 0) << font.id << " at " << height << " mm: "
                                                 << (messages.empty() ? std::string() : messages.front());
        }
}

// A letter drawn in one piece sews without a cut: its satins return to their start under
// the column, its strokes join under their stitching, and a run letter backtracks along its
// strokes. Before, the satin fonts cut three to six times a letter and the run Sans inside
// every letter of two strokes.
TEST(LetteringFontQuality, OnePieceLettersSewWithoutACut)
{
    registerLetteringGeneration();
    for (const auto& font : BuiltInFonts::all())
        for (const double height : {10.0, 25.0})
            for (const auto& c : letteringCharacters(kOnePieceLetters)) {
                if (!findGlyph(font, c))
                    continue;
                const auto counts =
                    countsOf(LetteringLayout::generate(letteringOf(c, font, height), GenerationContext{}));
                EXPECT_EQ(counts.trims, 0) << font.id << " ‘" << c << "’ at " << height << " mm";
            }
}

// The flat capitals (the digits of Technical Digits) sew from the baseline to the asked
// height: their tops within 0.25 mm of it (a crossbar's pull compensation may add 0.2 mm
// above and below) and their feet on the baseline. The Sans fonts stopped 0.8 mm short of
// both lines.
TEST(LetteringFontQuality, CapitalsStandOnTheBaselineAtTheAskedHeight)
{
    registerLetteringGeneration();
    for (const auto& font : BuiltInFonts::all())
        for (const double height : {10.0, 25.0}) {
            const std::string letters = findGlyph(font, "H") ? kFlatCapitals : "147";
            const auto h = capitalHeights(font, height, letters);
            ASSERT_TRUE(h.measured) << font.id;
            const std::string where = font.id + " at " + std::to_string(int(height)) + " mm";
            EXPECT_GE(h.lowestCap, height - 0.25) << where;
            EXPECT_LE(h.highestCap, height + 0.25) << where;
            EXPECT_GE(h.highestFoot, -0.25) << where;
            EXPECT_LE(h.lowestFoot, 0.25) << where;
        }
}

} // namespace
} // namespace qm
