/*
 * Checks a recommendation that switches small satin and fill letters to run outlines, using a
 * hand-built font with a glyph for each case. Each test builds a lettering object with its font
 * embedded, passes it with a minimum height and a fabric name to the strategy, and inspects the
 * returned copy, its counts and its explanation. The cases cover letters that change, sizes that
 * need no change, inputs that are refused, and two built-in fonts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/LetteringStrategy.h"
#include "tests/Engine/Lettering/LetteringTestSupport.h"

namespace qm {
namespace {

using namespace letteringtest;
using Style = LetteringOverrides::Style;

// The height appears with one decimal and the fabric name exactly as the caller passed it, so a
// change to either format breaks this comparison.
const std::string kTowelExplanation =
    "Below 8.0 mm for Toweling / pile, unassigned satin/fill glyphs use boundary runs. Authored runs and all manual "
    "choices are preserved. This provisional choice can change appearance; compare the preview and test sew. "
    "Increasing size preserves the original style.";

ObjectBase componentBase()
{
    return ObjectBase(Uuid::random(), "c", 0, Provenance::authored, true, false);
}

// "S" a satin column, "F" a filled square, "R" a run, "M" a run beside a satin; cap height 10.
EmbroideryFont mixedFont()
{
    // Glyphs stand on the baseline at y = 0 and rise to y = -10, matching the cap height of 10. At
    // 4 mm this column, 3 units wide, is scaled by 0.4 to 1.2 mm.
    const SatinObject satin(componentBase(),
                            SatinRails({{{0, 0}, {0, -10}}, false}, {{{3, 0}, {3, -10}}, false}), SatinParameters());
    const FillObject fill(componentBase(), {{{0, 0}, {6, 0}, {6, -10}, {0, -10}}, true}, {}, FillParameters());
    const RunObject run(componentBase(), {{{0, 0}, {0, -10}}, false}, RunParameters(2.0, 1, false, false, 1.0));
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs["S"] = EmbroideryFont::Glyph(5, {satin});
    glyphs["F"] = EmbroideryFont::Glyph(8, {fill});
    glyphs["R"] = EmbroideryFont::Glyph(3, {run});
    glyphs["M"] = EmbroideryFont::Glyph(5, {run, satin});
    // The blank has an advance but no components, so the font covers it while there is nothing to
    // outline.
    glyphs[" "] = EmbroideryFont::Glyph(4, {});
    return EmbroideryFont("mixed", "Mixed", "Test font licence.", 10, std::move(glyphs), {});
}

// Keeps the stored order, so comparing the result also checks sorting. Missing overrides and an
// empty list both give an empty result.
std::vector<std::int64_t> indexes(const LetteringObject& object)
{
    std::vector<std::int64_t> out;
    if (object.parameters.letterOverrides)
        for (const auto& item : object.parameters.letterOverrides->items)
            out.push_back(item.characterIndex);
    return out;
}

TEST(LetteringStrategy, SmallSatinAndFillLettersGetBoundaryRunsAroundManualChoices)
{
    auto object = lettering("FSR M\r\nS", mixedFont(), 4);
    // The choice sits on the last S, a satin letter that would otherwise be changed, and its style
    // and value differ from the proposed ones, so overwriting it would show.
    object.parameters.letterOverrides = LetteringOverrides{object.text, {{6, Style::fill, 2.0}}};

    const auto r = LetteringStrategy::recommend(object, 8.0, "Toweling / pile");
    EXPECT_EQ(r.changedCharacters, 3);
    EXPECT_EQ(r.preservedManualChoices, 1);
    EXPECT_EQ(r.explanation, kTowelExplanation);
    ASSERT_TRUE(r.object.parameters.letterOverrides);
    EXPECT_EQ(r.object.parameters.letterOverrides->sourceText, object.text);
    // F, S and M get run outlines; R is already a run, the blank and the line break are skipped,
    // and the manual choice at 6 (CR LF is one character) stays as it was, in index order.
    EXPECT_EQ(indexes(r.object), (std::vector<std::int64_t>{0, 1, 4, 6}));
    const auto& items = r.object.parameters.letterOverrides->items;
    EXPECT_EQ(items[0], (LetteringOverrides::Item{0, Style::runOutline, 1.0}));
    EXPECT_EQ(items[3], (LetteringOverrides::Item{6, Style::fill, 2.0}));
    // Everything else is the lettering as it was.
    auto rest = r.object;
    // Putting the original overrides back leaves any other altered field as the only possible
    // cause of a mismatch.
    rest.parameters.letterOverrides = object.parameters.letterOverrides;
    EXPECT_EQ(rest, object);
}

TEST(LetteringStrategy, NothingProposedAtOrAboveTheMinimum)
{
    struct Case {
        const char* what;
        double heightMM;
        std::optional<AffineTransformMM> transform;
        double minimumMM;
    };
    // The limit itself counts as large enough, and a NaN minimum proposes nothing. In the last
    // case the transform doubles 5 mm to 10 mm, which clears 8 mm.
    const Case cases[] = {
        {"taller than the minimum", 10, std::nullopt, 8},
        {"exactly the minimum", 8, std::nullopt, 8},
        {"minimum not a number", 4, std::nullopt, std::nan("")},
        {"enlarged by its transform", 5, AffineTransformMM{2, 0, 0, 2, 0, 0}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto object = lettering("SF", mixedFont(), c.heightMM);
        object.transform = c.transform;
        const auto r = LetteringStrategy::recommend(object, c.minimumMM, "Toweling / pile");
        EXPECT_EQ(r.object, object);
        EXPECT_EQ(r.changedCharacters, 0);
        EXPECT_EQ(r.preservedManualChoices, 0);
        EXPECT_EQ(r.explanation, "");
    }
}

TEST(LetteringStrategy, ATransformThatHalvesTheTextMakesItSmall)
{
    auto object = lettering("S", mixedFont(), 10);
    // Only the vertical scale is halved, giving 10 × 0.5 = 5 mm, below 6. Averaging both axes by
    // area would give about 7.07 mm and no proposal.
    object.transform = AffineTransformMM{1, 0, 0, 0.5, 0, 0};
    const auto r = LetteringStrategy::recommend(object, 6.0, "Cap");
    EXPECT_EQ(r.changedCharacters, 1);
    // The first 20 characters end just after the fabric name.
    EXPECT_EQ(r.explanation.substr(0, 20), "Below 6.0 mm for Cap");
}

// Each object is 4 mm high against a minimum of 8, so none can pass simply by being large enough.
TEST(LetteringStrategy, Refusals)
{
    const auto font = mixedFont();
    auto noFont = lettering("S", font, 4);
    noFont.embeddedFont.reset();
    auto otherID = lettering("S", font, 4);
    otherID.fontID = "another";
    auto badFont = lettering("S", font, 4);
    badFont.embeddedFont->license = " ";
    auto missing = lettering("SQ", font, 4);
    auto staleChoices = lettering("SF", font, 4);
    // Index 1 exists in both "SR" and "SF", so only comparing the stored source text with the
    // current text reveals that the choice is stale.
    staleChoices.parameters.letterOverrides = LetteringOverrides{"SR", {{1, Style::fill, 1.0}}};

    EXPECT_EQ(failureText([&] { LetteringStrategy::recommend(noFont, 8, "x"); }),
              "Choose an embedded embroidery font first.");
    EXPECT_EQ(failureText([&] { LetteringStrategy::recommend(otherID, 8, "x"); }),
              "Choose an embedded embroidery font first.");
    EXPECT_EQ(failureText([&] { LetteringStrategy::recommend(badFont, 8, "x"); }),
              "Invalid font metadata, size or glyph budget.");
    EXPECT_EQ(failureText([&] { LetteringStrategy::recommend(missing, 8, "x"); }), "Font has no glyph for ‘Q’.");
    EXPECT_EQ(failureText([&] { LetteringStrategy::recommend(staleChoices, 8, "x"); }),
              "Text changed or letter overrides repeat. Clear and reapply the letter choices.");
}

TEST(LetteringStrategy, BuiltInSansFonts)
{
    // Every letter of the satin Sans is proposed as a run outline; the run Sans has nothing to change.
    const auto satin = LetteringStrategy::recommend(lettering("Hi there", BuiltInFonts::satinSans(), 4), 8,
                                                    "Toweling / pile");
    // "Hi there" has eight characters, and the space is not counted.
    EXPECT_EQ(satin.changedCharacters, 7);
    const auto run =
        LetteringStrategy::recommend(lettering("Hi there", BuiltInFonts::runSans(), 4), 8, "Toweling / pile");
    EXPECT_EQ(run.changedCharacters, 0);
    // With nothing to change, the overrides stay unset instead of becoming an empty list.
    EXPECT_FALSE(run.object.parameters.letterOverrides);
}

} // namespace
} // namespace qm
