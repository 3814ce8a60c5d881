/*
 * Checks three linked parts of the lettering engine: adding text to a design, the run-outline and
 * starting-size alternatives for existing text, and the scale assessment that reads an object's
 * transform. Each test builds small objects with shared helpers, calls the engine directly and
 * compares exact results. Rejected input is checked by its exact message, so rewording an engine
 * error also means changing the text here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Lettering/LetteringAlternatives.h"
#include "Engine/Lettering/LetteringSizeAssessment.h"
#include "Engine/Model/Design.h"
#include "tests/Engine/Lettering/LetteringTestSupport.h"

namespace qm {
namespace {

using namespace letteringtest;

TEST(AddingLettering, EmptyDesignGetsNavyAndTheOrigin)
{
    Design design;
    const Uuid id = addingLettering(design, "AB", tinyFont(), 10);
    // The size assertions are fatal, so a failed add stops the test before the element reads below
    // can run out of bounds.
    ASSERT_EQ(design.colors.size(), 1u);
    EXPECT_EQ(design.colors[0].rgb, (RGB{30, 58, 138}));
    EXPECT_EQ(design.colors[0].name, "Navy");
    ASSERT_EQ(design.objects.size(), 1u);
    const auto* object = design.objects[0].as<LetteringObject>();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->base.id, id);
    EXPECT_EQ(object->base.name, "Lettering");
    EXPECT_EQ(object->parameters.origin, (FPoint{0, 0}));
    EXPECT_EQ(object->fontID, "tiny");
    EXPECT_EQ(object->parameters.satin, SatinParameters());
}

TEST(AddingLettering, PlacedBelowVisibleContentAndAllOrNothing)
{
    Design design;
    design.colors = {ColorStop{RGB{1, 2, 3}}, ColorStop{RGB{4, 5, 6}}, ColorStop{RGB{7, 8, 9}}};
    design.objects.emplace_back(runComponent({{{0, 0}, {10, 25}}, false}));
    // The hidden object reaches y = 80, far below the visible run, so counting it would move the
    // expected origin.
    auto hidden = runComponent({{{0, 0}, {10, 80}}, false});
    hidden.base.visible = false;
    design.objects.emplace_back(hidden);
    const Design before = design;

    // The palette has indices 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(failureText([&] { addingLettering(design, "AB", tinyFont(), 10, 3); }),
              "Color index is out of range for this design's palette.");
    EXPECT_EQ(failureText([&] { addingLettering(design, "A C", tinyFont(), 10); }), "Font has no glyph for ‘ ’.");
    EXPECT_EQ(failureText([&] { addingLettering(design, "", tinyFont(), 10); }), "Enter text to add.");
    // Comparing whole designs shows that none of the three failures left a partial change behind.
    EXPECT_EQ(design, before);

    addingLettering(design, "AB", tinyFont(), 10, 2);
    const auto* object = design.objects.back().as<LetteringObject>();
    // Visible content ends at y = 25 and the new origin is 35, a gap of 10; the hidden run plays
    // no part.
    EXPECT_EQ(object->parameters.origin, (FPoint{0, 35}));
    EXPECT_EQ(object->base.colorIndex, 2);
}

TEST(LetteringAlternatives, RunOutlineChoices)
{
    const auto choices = LetteringAlternatives::runOutlineChoices("A B\r\nC");
    ASSERT_TRUE(choices);
    EXPECT_EQ(choices->sourceText, "A B\r\nC");
    ASSERT_EQ(choices->items.size(), 3u);
    // Blanks use up an index but get no item: A is 0, the space 1, B 2, the line break 3 and C 4.
    EXPECT_EQ(choices->items[0].characterIndex, 0);
    EXPECT_EQ(choices->items[1].characterIndex, 2);
    EXPECT_EQ(choices->items[2].characterIndex, 4); // CR LF counts once
    EXPECT_EQ(choices->items[2].widthMM, 1.0);
    EXPECT_EQ(choices->items[2].style, LetteringOverrides::Style::runOutline);
    // This text passes the length check but has nothing to outline, hence a different message from
    // the empty string.
    EXPECT_EQ(failureText([] { LetteringAlternatives::runOutlineChoices("  \n "); }),
              "Enter at least one nonblank character before previewing run outlines.");
    EXPECT_EQ(failureText([] { LetteringAlternatives::runOutlineChoices(""); }),
              "Use 1–512 characters for the run-outline preview.");
    EXPECT_EQ(failureText([] { LetteringAlternatives::runOutlineChoices(std::string(513, 'a')); }),
              "Use 1–512 characters for the run-outline preview.");

    const auto outlined = LetteringAlternatives::runOutlines(lettering("AB", tinyFont()));
    EXPECT_EQ(outlined.parameters.letterOverrides, LetteringAlternatives::runOutlineChoices("AB"));
}

TEST(LetteringAlternatives, StartingSizes)
{
    const auto font = tinyFont();
    EXPECT_EQ(LetteringAlternatives::startingSize(lettering("AB", font, 4), 6).parameters.heightMM, 6);
    // A height already above the minimum is kept, so a starting size never shrinks this lettering.
    EXPECT_EQ(LetteringAlternatives::startingSize(lettering("AB", font, 8), 6).parameters.heightMM, 8);
    auto halved = lettering("AB", font, 4);
    halved.transform = AffineTransformMM{0.5, 0, 0, 0.5, 0, 0};
    // The transform halves the text, so the stored height must be 6 / 0.5 = 12 to reach 6 mm after
    // scaling.
    EXPECT_EQ(LetteringAlternatives::startingSize(halved, 6).parameters.heightMM, 12);

    auto arc = lettering("AB", font, 100);
    arc.parameters.baseline = Baseline::arc(300);
    const auto doubled = LetteringAlternatives::startingSize(arc, 200);
    EXPECT_EQ(doubled.parameters.heightMM, 200);
    // The radius grows with the height to keep the arc's proportions: 200 / 100 doubles 300 to
    // 600. The 6000 radius below would become 12,000 and is refused.
    EXPECT_EQ(doubled.parameters.baseline, Baseline::arc(600));
    arc.parameters.baseline = Baseline::arc(6000);
    EXPECT_EQ(failureText([&] { LetteringAlternatives::startingSize(arc, 200); }),
              "The starting size would exceed the 10,000 mm baseline radius limit. Reduce Arrange compression or "
              "choose a straight baseline.");

    for (double minimum : {0.0, -1.0, kInf, kNaN})
        EXPECT_EQ(failureText([&] { LetteringAlternatives::startingSize(lettering("AB", font, 4), minimum); }),
                  "Use a finite positive text height before requesting a starting size.")
            << minimum;
    EXPECT_EQ(failureText([&] { LetteringAlternatives::startingSize(lettering("AB", font, 4), 501); }),
              "Reset or reduce Arrange compression before requesting a starting size.");
    auto squashed = lettering("AB", font, 4);
    // Vertical scale 0.01 would need a height of 6 / 0.01 = 600 mm, which is refused like the
    // direct request for 501.
    squashed.transform = AffineTransformMM{1, 0, 0, 0.01, 0, 0};
    EXPECT_EQ(failureText([&] { LetteringAlternatives::startingSize(squashed, 6); }),
              "Reset or reduce Arrange compression before requesting a starting size.");
}

TEST(LetteringSizeAssessment, SmallestScaleOfTheTransform)
{
    auto object = lettering("AB", tinyFont(), 10);
    const LetteringSizeAssessment plain(object, 5);
    EXPECT_EQ(plain.minimumScale, 1);
    EXPECT_EQ(plain.conservativeHeightMM, 10);
    // Unlike a starting size, the recommendation may be lower than the current height of 10.
    EXPECT_EQ(plain.recommendedHeightMM, 5);

    object.transform = AffineTransformMM{2, 0, 0, 0.5, 0, 0};
    EXPECT_NEAR(LetteringSizeAssessment(object, 5).minimumScale, 0.5, 1e-12);
    const double c = std::cos(0.3), s = std::sin(0.3);
    // A rotation combined with a uniform 0.5 scale. The diagonal entries are about 0.478, so the
    // scale can't be read straight from them.
    object.transform = AffineTransformMM{0.5 * c, 0.5 * s, -0.5 * s, 0.5 * c, 0, 0};
    EXPECT_NEAR(LetteringSizeAssessment(object, 5).minimumScale, 0.5, 1e-12);
    // A non-finite transform yields zero scale and height and no recommendation, rather than
    // letting NaN spread into the results.
    object.transform = AffineTransformMM{1, 0, kNaN, 1, 0, 0};
    const LetteringSizeAssessment broken(object, 5);
    EXPECT_EQ(broken.minimumScale, 0);
    EXPECT_EQ(broken.conservativeHeightMM, 0);
    EXPECT_FALSE(broken.recommendedHeightMM);
}

} // namespace
} // namespace qm
