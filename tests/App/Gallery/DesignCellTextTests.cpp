/*
 * Checks the texts and states a gallery cell derives from a design record: shortened stitch
 * counts, badges, the one-line summary, stars, colour label and thumbnail state. The functions are
 * static and get everything as arguments, so the tests need no library and can run in any order.
 */
#include <gtest/gtest.h>

#include "App/Gallery/DesignCellText.h"
#include "GalleryTestSupport.h"

namespace qm {
namespace {

using Badge = DesignCellText::Badge;

TEST(DesignCellText, StitchText)
{
    // From 1000 on, counts are shown in thousands with one decimal, and a zero decimal is dropped:
    // 1049 gives 1.0, so "1k", while 12345 gives "12.3k". There is no larger unit, so 999999
    // rounds up to "1000k".
    const std::vector<std::pair<std::int64_t, const char*>> cases = {
        {0, "0"}, {999, "999"}, {1000, "1k"}, {1049, "1k"}, {1500, "1.5k"}, {1540, "1.5k"},
        {12000, "12k"}, {12345, "12.3k"}, {20000, "20k"}, {999999, "1000k"},
    };
    for (auto [count, text] : cases)
        EXPECT_EQ(DesignCellText::stitchText(count), QString::fromUtf8(text)) << count;
}

TEST(DesignCellText, BadgesAndSummary)
{
    // Sizes round to whole millimetres, 98.4 to 98 and 101.6 to 102. The badge shortens the stitch
    // count, while the summary spells out 12345.
    auto pes = test::design(1, "rose.pes", "pes", 12345, 6, 98.4, 101.6);
    EXPECT_EQ(DesignCellText::badges(pes),
              (std::vector<Badge>{{"PES", "", Badge::Tint::accent},
                                  {"6", "paintpalette", Badge::Tint::secondary},
                                  {"12.3k", "scribble", Badge::Tint::secondary},
                                  {QStringLiteral("98×102mm"), "", Badge::Tint::secondary}}));
    EXPECT_EQ(DesignCellText::summary(pes), QStringLiteral("PES, 6 colors, 12345 stitches, 98×102mm"));
    EXPECT_TRUE(DesignCellText::summary(test::design(3, "dot.pes", "pes", 1, 1))
                    .startsWith(QStringLiteral("PES, 1 color, 1 stitch, ")));

    // For this format "Preview only" takes the place of both the stitch and the size badge.
    auto emb = test::design(2, "logo.emb", "emb", 0, 4);
    EXPECT_EQ(DesignCellText::badges(emb), (std::vector<Badge>{{"EMB", "", Badge::Tint::accent},
                                                               {"4", "paintpalette", Badge::Tint::secondary},
                                                               {"Preview only", "eye", Badge::Tint::secondary}}));
    EXPECT_EQ(DesignCellText::summary(emb), QStringLiteral("EMB, 4 colors, preview only"));

    // A colour count of 0 drops the colour badge and its part of the summary, rather than showing
    // "0 colors".
    auto jan = test::design(3, "x.jan", "jan", 0, 0);
    EXPECT_EQ(DesignCellText::badges(jan), (std::vector<Badge>{{"JAN", "", Badge::Tint::accent},
                                                               {"Preview only", "eye", Badge::Tint::secondary}}));
    EXPECT_EQ(DesignCellText::summary(jan), QStringLiteral("JAN, preview only"));
}

TEST(DesignCellText, StarsLabelsAndThumbnailStates)
{
    EXPECT_EQ(DesignCellText::stars(0), QString());
    EXPECT_EQ(DesignCellText::stars(3), QStringLiteral("★★★"));
    auto record = test::design(1, "a.pes");
    EXPECT_EQ(DesignCellText::label(record), std::nullopt);
    record.colorLabel = "blue";
    EXPECT_EQ(DesignCellText::label(record), ColorLabel::blue);
    record.colorLabel = "Blue"; // names no label
    EXPECT_EQ(DesignCellText::label(record), std::nullopt);

    using T = DesignCellText::Thumbnail;
    // A missing file wins over an absent or failed thumbnail. For a present file the optional has
    // three meanings: nullopt is still loading, false is loaded without an image, true is an
    // image.
    auto missing = record;
    missing.isMissing = true;
    EXPECT_EQ(DesignCellText::thumbnailState(record, std::nullopt), T::loading);
    EXPECT_EQ(DesignCellText::thumbnailState(missing, std::nullopt), T::missing);
    EXPECT_EQ(DesignCellText::thumbnailState(missing, false), T::missing);
    EXPECT_EQ(DesignCellText::thumbnailState(record, false), T::noThumbnail);
    EXPECT_EQ(DesignCellText::thumbnailState(record, true), T::image);
    EXPECT_EQ(DesignCellText::thumbnailSymbol(T::noThumbnail), QStringLiteral("questionmark.square.dashed"));
}

} // namespace
} // namespace qm
