/*
 * Pins down the content of the generated showcase document and of two generated stitch patterns.
 * The document is built twice to show that only identifiers and the creation date vary, then its
 * colours, objects and shapes are compared with literal values, and finally it is run through
 * stitch generation. The stitch patterns are checked by block sizes, end points and start angles,
 * and by comparing results for equal and different seeds. A deliberate change to any of these
 * designs therefore needs the matching numbers changed here.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "App/Library/ShowcaseDesign.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/LetteringLayout.h"

namespace qm {
namespace {

// The design with its identifiers and creation date cleared, for comparing two builds.
Design withoutIdentity(Design design)
{
    // The parameter is a copy, so the caller's design keeps its identifiers. Any further field
    // that varies between builds would have to be reset here too, or the equality check would
    // fail.
    design.id = Uuid{};
    design.metadata.created = Date{};
    for (auto& object : design.objects)
        object.modifyBase([](ObjectBase& base) { base.id = Uuid{}; });
    return design;
}

TEST(ShowcaseDesign, TwoBuildsDifferOnlyInIdentity)
{
    const Design first = ShowcaseDesign::make();
    const Design second = ShowcaseDesign::make();
    // Identifiers are compared before they are cleared, otherwise two builds sharing the same ones
    // would go unnoticed.
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.objects.front().id(), second.objects.front().id());
    EXPECT_EQ(withoutIdentity(first), withoutIdentity(second));

    EXPECT_EQ(first.name, "Showcase");
    EXPECT_FALSE(first.hoop);
    EXPECT_TRUE(first.artwork.empty());
    EXPECT_EQ(first.metadata.fabricPresetID, "toweling");
    ASSERT_EQ(first.colors.size(), 3u);
    EXPECT_EQ(first.colors[0], (ColorStop{RGB(205, 40, 60), "Carmine"}));
    EXPECT_EQ(first.colors[2], (ColorStop{RGB(255, 200, 210), "Blush"}));
    struct Row {
        std::string name;
        DesignObjectKind kind;
        std::int64_t color;
    };
    // Rows follow the order of the objects in the design. The last value indexes the colour list,
    // so the heart uses entry 0, Carmine, and the highlight entry 2, Blush.
    const std::vector<Row> rows{{"Heart", DesignObjectKind::fill, 0},
                                {"Highlight", DesignObjectKind::fill, 2},
                                {"Name", DesignObjectKind::lettering, 1},
                                {"Underline", DesignObjectKind::satin, 1}};
    // Must be fatal, because the loop below indexes the objects by row number.
    ASSERT_EQ(first.objects.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& object = first.objects[i];
        EXPECT_EQ(object.base().name, rows[i].name);
        EXPECT_EQ(object.kind(), rows[i].kind) << rows[i].name;
        EXPECT_EQ(object.base().colorIndex, rows[i].color) << rows[i].name;
        EXPECT_EQ(object.base().provenance, Provenance::authored);
        EXPECT_TRUE(object.base().visible);
        EXPECT_FALSE(object.base().locked);
    }
    const auto* heart = first.objects[0].as<FillObject>();
    ASSERT_TRUE(heart);
    EXPECT_EQ(heart->outline.points.size(), 96u);
    EXPECT_TRUE(heart->outline.closed);
    EXPECT_EQ(heart->parameters.angle, 60);
    // t = 0: x = −30, y = 8 − 1.25 · (13 − 5 − 2 − 1).
    EXPECT_NEAR(heart->outline.points[0].x, -30, 1e-9);
    // The bracket 13 − 5 − 2 − 1 comes to 5, which puts the first point at y = 8 − 6.25 = 1.75.
    EXPECT_NEAR(heart->outline.points[0].y, 8 - 1.25 * 5, 1e-9);
    const auto* name = first.objects[2].as<LetteringObject>();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text.size(), 4u);
    EXPECT_EQ(name->fontID, BuiltInFonts::satinSans().id);
    EXPECT_EQ(name->parameters.alignment, TextAlignment::center);

    // It sews.
    registerLetteringGeneration();
    // Only a count above zero is asked for, so changes to stitch generation do not break this test
    // as long as something is sewn.
    EXPECT_GT(generateDetailedSequence(first, GenerationContext::defaultContext()).sequence.totalStitchCount(), 0);
}

// Equal seeds must give equal stitches and different seeds different ones. The start angles are
// fixed as literals too, so replacing the random sequence would show up even if it were still
// repeatable.
TEST(SampleStitches, SpiralsAreTheSameForTheSameSeed)
{
    const auto one = SampleStitches::spirals(1);
    EXPECT_EQ(one.blocks.size(), 5u);
    EXPECT_EQ(one.colors.size(), 5u);
    EXPECT_EQ(one.colors[1], (ColorStop{RGB(30, 80, 200), std::nullopt}));
    // Seed 1 gives the start angles 0.3, 3.0, 2.4, 4.2 and 5.1.
    const double angles[] = {0.3, 3.0, 2.4, 4.2, 5.1};
    // Each of the five blocks has its own colour, with the block number equal to the colour index.
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& block = one.blocks[i];
        EXPECT_EQ(block.colorIndex, static_cast<std::int64_t>(i));
        ASSERT_EQ(block.stitches().size(), 600u);
        EXPECT_EQ(block.stitches()[0].kind, Stitch::Kind::jump);
        // One less than the 600 entries above, because the opening jump is not counted as a
        // stitch.
        EXPECT_EQ(block.stitchCount(), 599);
        // A spiral starts at radius 60 in the direction of its angle, rounded to whole units. For
        // 0.3 this is 60 · cos 0.3 = 57.3 and 60 · sin 0.3 = 17.7, giving the 57 and 18 checked
        // below without the formula.
        EXPECT_EQ(block.stitches()[0].point.x, static_cast<std::int32_t>(std::round(60 * std::cos(angles[i]))));
        EXPECT_EQ(block.stitches()[0].point.y, static_cast<std::int32_t>(std::round(60 * std::sin(angles[i]))));
    }
    EXPECT_EQ(one.blocks[0].stitches()[0].point.x, 57);
    EXPECT_EQ(one.blocks[0].stitches()[0].point.y, 18);
    EXPECT_EQ(SampleStitches::spirals(1).blocks[3].stitches(), one.blocks[3].stitches());
    EXPECT_NE(SampleStitches::spirals(2).blocks[0].stitches(), one.blocks[0].stitches());

    const auto satin = SampleStitches::satinColumn();
    ASSERT_EQ(satin.blocks.size(), 2u);
    EXPECT_EQ(satin.blocks[0].stitches().size(), 102u);
    EXPECT_EQ(satin.blocks[1].stitches().size(), 22u);
    EXPECT_EQ(satin.blocks[0].stitches().back().point.x, -60); // i = 99 is odd
    EXPECT_EQ(satin.blocks[0].stitches().back().point.y, 200);
    EXPECT_EQ(satin.colors[1], (ColorStop{RGB(200, 40, 50), std::nullopt}));
}

} // namespace
} // namespace qm
