#include <gtest/gtest.h>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Model/Design.h"
#include "Engine/Stitches/StitchBlock.h"
#include "Engine/Stitches/StitchSequence.h"
#include "tests/Engine/Lettering/LetteringTestSupport.h"

namespace qm {
namespace {

using namespace letteringtest;

// A font whose "A" and "B" are 4 × 10 satin columns, side by side when set.
EmbroideryFont satinFont()
{
    auto satin = [](double x) {
        return SatinObject(ObjectBase(Uuid::random(), "s", 0, Provenance::authored, true, false),
                           SatinRails({{{x, 0}, {x, -10}}, false}, {{{x + 4, 0}, {x + 4, -10}}, false}),
                           SatinParameters());
    };
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs["A"] = EmbroideryFont::Glyph(4, {satin(0)});
    glyphs["B"] = EmbroideryFont::Glyph(4, {satin(0)});
    return EmbroideryFont("satin", "Satin", "Test font licence.", 10, std::move(glyphs), {});
}

TEST(LetteringGeneration, OnlyLineBreaksGiveAnEmptyBlockInTheLetteringColour)
{
    auto object = lettering("\n\n", tinyFont());
    object.base.colorIndex = 2;
    const auto block = LetteringLayout::generate(object, GenerationContext{});
    EXPECT_TRUE(block.isEmpty());
    EXPECT_EQ(block.colorIndex, 2);
}

TEST(LetteringGeneration, JumpTravelBetweenLettersAndTrimWhenAsked)
{
    auto font = tinyFont();
    const auto object = lettering("AB", font);
    const auto laidOut = LetteringLayout::objects(object, false);
    const auto first = generateStitches(laidOut[0], GenerationContext{});
    const auto second = generateStitches(laidOut[1], GenerationContext{});
    const auto block = LetteringLayout::generate(object, GenerationContext{});
    ASSERT_EQ(block.stitches().size(), first.stitches().size() + 1 + second.stitches().size());
    EXPECT_EQ(block.stitches()[first.stitches().size()], Stitch::jumpTo(second.stitches().front().point));

    std::get<RunObject>(font.glyphs["B"].components[0].value).base.trimBefore = true;
    const auto trimmed = LetteringLayout::generate(lettering("AB", font), GenerationContext{});
    EXPECT_EQ(trimmed.stitches()[first.stitches().size()].kind, Stitch::Kind::trim);
    EXPECT_EQ(trimmed.stitches()[first.stitches().size() + 1].kind, Stitch::Kind::jump);
}

TEST(LetteringGeneration, HiddenTravelRoutesInsideTheCoverage)
{
    const auto font = satinFont();
    auto object = lettering("AB", font);
    GenerationContext hidden;
    hidden.hideLetteringTravel = true;
    const auto laidOut = LetteringLayout::objects(object, true);
    const auto first = generateStitches(laidOut[0], hidden);
    const auto block = LetteringLayout::generate(object, hidden);
    // After the first letter the travel is sewn: stitches, no jump, up to the second letter.
    const auto second = generateStitches(laidOut[1], hidden);
    ASSERT_GT(block.stitches().size(), first.stitches().size());
    EXPECT_EQ(block.stitches()[first.stitches().size()].kind, Stitch::Kind::stitch);
    EXPECT_EQ(block.jumpCount(), first.jumpCount() + second.jumpCount() -
                                     (second.stitches().front().kind == Stitch::Kind::jump ? 1 : 0));

    // The second letter's own jump forces jump travel.
    auto jumping = font;
    std::get<SatinObject>(jumping.glyphs["B"].components[0].value).base.jumpBefore = true;
    const auto jumped = LetteringLayout::generate(lettering("AB", jumping), hidden);
    EXPECT_EQ(jumped.stitches()[first.stitches().size()].kind, Stitch::Kind::jump);

    // Letters far apart (no covered route): jump travel.
    auto apart = lettering("AB", font);
    apart.parameters.letterSpacing = 2;
    const auto far = LetteringLayout::generate(apart, hidden);
    EXPECT_EQ(far.stitches()[first.stitches().size()].kind, Stitch::Kind::jump);
}

TEST(LetteringGeneration, IsTheLetteringEntryPointOfDesignGeneration)
{
    registerLetteringGeneration();
    Design design;
    design.colors = {ColorStop{RGB{0, 0, 0}}};
    design.objects.emplace_back(lettering("AB", tinyFont()));
    const auto sequence = generateSequence(design, GenerationContext{});
    EXPECT_GT(sequence.totalStitchCount(), 10);
}

} // namespace
} // namespace qm
