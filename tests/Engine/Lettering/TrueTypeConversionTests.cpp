#include <gtest/gtest.h>

#include <algorithm>

#include "Engine/Foundation/Text.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/OutlineSatinConversion.h"
#include "Engine/Lettering/TrueTypeConversion.h"
#include "Engine/Model/DesignObject.h"
#include "tests/Engine/Lettering/LetteringTestSupport.h"

namespace qm {
namespace {

using namespace letteringtest;

TEST(OutlineSatinConversion, OptionChecks)
{
    const std::string message = "Use a positive satin width range and a weight within ±5 mm.";
    const std::vector<PolygonGeometry::Region> square{{{{{0, 0}, {5, 0}, {5, 5}, {0, 5}}, true}, {}}};
    struct Case {
        double maxWidth, minWidth, weight;
        bool accepted;
    };
    for (const auto& c : std::vector<Case>{{7, 0.6, 0, true},
                                           {7, 7, 0, false},
                                           {7, 0, 0, true},
                                           {7, -0.1, 0, false},
                                           {kInf, 0.6, 0, false},
                                           {7, 0.6, 5, true},
                                           {7, 0.6, -5, true},
                                           {7, 0.6, 5.0001, false},
                                           {7, 0.6, kNaN, false}}) {
        OutlineSatinConversion::Options options;
        options.maxSatinWidthMM = c.maxWidth;
        options.minSatinWidthMM = c.minWidth;
        options.weightMM = c.weight;
        EXPECT_EQ(failureText([&] { OutlineSatinConversion::convert(square, options, "x"); }), c.accepted ? "" : message)
            << c.maxWidth << " " << c.minWidth << " " << c.weight;
    }
    const auto result = OutlineSatinConversion::convert(square, {}, "x");
    ASSERT_EQ(result.objects.size(), 1u);
    EXPECT_EQ(result.objects[0].base().name, "x");
    EXPECT_EQ(result.fallbacks.size(), 1u);
}

TEST(TrueTypeConversion, DefaultsAndRefusals)
{
    const TrueTypeConversion::Options defaults;
    EXPECT_EQ(graphemeCount(defaults.characters), 69u);
    EXPECT_EQ(defaults.outline.fill.patternID, "tatami-standard");

    auto options = defaults;
    options.characters = std::string(513, 'A');
    EXPECT_EQ(failureText([&] { TrueTypeConversion::convert("DejaVuSans", options); }),
              "Convert at most 512 characters (8 KB) at a time.");
    options = defaults;
    options.capHeightMM = 4.9;
    EXPECT_EQ(failureText([&] { TrueTypeConversion::convert("DejaVuSans", options); }),
              "Use a conversion height of 5–200 mm and at least one character.");
    options = defaults;
    options.characters = "";
    EXPECT_EQ(failureText([&] { TrueTypeConversion::convert("DejaVuSans", options); }),
              "Use a conversion height of 5–200 mm and at least one character.");
    EXPECT_EQ(failureText([&] { TrueTypeConversion::convert("NoSuchFont-Regular", defaults); }),
              "The font “NoSuchFont-Regular” is not installed.");
}

TEST(TrueTypeConversion, ConvertsAnInstalledFont)
{
    const auto names = TrueTypeConversion::installedFontNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    if (std::find(names.begin(), names.end(), "DejaVuSans") == names.end())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    TrueTypeConversion::Options options;
    options.characters = "AVÉ e\u0301A€";
    options.capHeightMM = 20;
    const auto output = TrueTypeConversion::convert("DejaVuSans", options);
    EXPECT_EQ(output.font.id, "converted-DejaVuSans-20mm");
    EXPECT_EQ(output.font.name, "DejaVu Sans (satin, 20 mm)");
    ASSERT_EQ(output.reports.size(), 5u); // A V É é €, repeats and the space dropped
    EXPECT_EQ(output.reports[2].character, "É");
    EXPECT_TRUE(output.font.glyphs.contains(" "));
    EXPECT_GE(output.font.glyphs.at(" ").advance, 6.0);
    EXPECT_NO_THROW(validateFont(output.font));
    // "AV" kerns tighter in DejaVu Sans.
    const auto pair = std::find_if(output.font.kerning.begin(), output.font.kerning.end(),
                                   [](const auto& k) { return k.left == "A" && k.right == "V"; });
    ASSERT_NE(pair, output.font.kerning.end());
    EXPECT_LT(pair->adjustment, 0);
    // The cap height of "A" is about the conversion height.
    const auto bounds = LetteringLayout::bounds(lettering("A", output.font, 20));
    ASSERT_TRUE(bounds);
    EXPECT_NEAR(bounds->height(), 20, 0.6);
}

} // namespace
} // namespace qm
