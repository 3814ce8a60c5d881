#include <gtest/gtest.h>

#include "Engine/Artwork/PhotoStitch.h"
#include "Engine/Artwork/RasterPreprocessor.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// A 48 × 24 picture: a red square on the left, a blue one on the right, transparent between.
std::vector<RasterPreprocessor::Pixel> twoSquares()
{
    std::vector<RasterPreprocessor::Pixel> pixels(48 * 24, RasterPreprocessor::Pixel{RGB(0, 0, 0), 0});
    for (int y = 2; y < 22; ++y)
        for (int x = 0; x < 48; ++x) {
            if (x >= 2 && x < 20)
                pixels[std::size_t(y * 48 + x)] = {RGB(200, 30, 30), 255};
            if (x >= 28 && x < 46)
                pixels[std::size_t(y * 48 + x)] = {RGB(30, 58, 138), 255};
        }
    return pixels;
}

TEST(RasterFills, RegionsBecomeFillsInAMergedPalette)
{
    const auto raster = RasterPreprocessor::process(48, 24, twoSquares(), {2, false, 12, 6, 128, 8.0, 0.7}, std::nullopt);
    ASSERT_EQ(raster.palette.size(), 2u);
    // The design's one entry has the blue's RGB under another name, so it is no equal entry.
    auto start = design({run(1)}, 1);
    auto editor = test::editor(start);
    ASSERT_TRUE(editor->addRasterFills(raster, 40, 30, 1, false, false, std::nullopt, editor->design()))
        << editor->lastError().value_or("");
    const auto& design = editor->design();
    ASSERT_GE(design.objects.size(), 3u);
    EXPECT_EQ(design.colors.size(), 3u);
    EXPECT_EQ(editor->undoLabel(), "Digitize Artwork");
    EXPECT_EQ(editor->selectedObjectID(), design.objects[1].id());
    for (std::size_t i = 1; i < design.objects.size(); ++i) {
        EXPECT_GE(design.objects[i].base().colorIndex, 1);
        EXPECT_FALSE(design.colors[std::size_t(design.objects[i].base().colorIndex)].name.value_or("Artwork color")
                         .starts_with("Artwork color"));
    }
    editor->undo();
    EXPECT_EQ(editor->design(), start);

    // The same raster again adds no palette entry: equal entries are reused.
    editor->redo();
    const auto colours = editor->design().colors.size();
    ASSERT_TRUE(editor->addRasterFills(raster, 40, 30, 1, true, false, std::nullopt, editor->design()));
    EXPECT_EQ(editor->design().colors.size(), colours);
}

TEST(RasterFills, Refusals)
{
    const auto raster = RasterPreprocessor::process(48, 24, twoSquares(), {2, false, 12, 6, 128, 8.0, 0.7}, std::nullopt);
    const std::string stale = "The design changed or the angle is invalid. Reopen raster preparation.";
    auto editor = test::editor(design({run(1)}));
    EXPECT_FALSE(editor->addRasterFills(raster, 40, 361, 1, false, false, std::nullopt, editor->design()));
    EXPECT_EQ(editor->lastError(), stale);
    EXPECT_FALSE(editor->addRasterFills(raster, 40, 30, 1, false, false, std::nullopt, design({})));
    EXPECT_EQ(editor->lastError(), stale);
    EXPECT_FALSE(editor->addRasterFills(raster, -5, 30, 1, false, false, std::nullopt, editor->design()));
    EXPECT_TRUE(editor->lastError()->starts_with("Could not create raster fills: "));
    EXPECT_EQ(editor->design().objects.size(), 1u);
    auto readOnly = readOnlyEditor(design({run(1)}));
    EXPECT_FALSE(readOnly->addPhotoFills(PhotoStitch::Result{}, readOnly->design()));
    EXPECT_EQ(readOnly->lastError(), "The design changed. Reopen raster preparation.");
}

TEST(PhotoFills, ThreadsMergeAndObjectsFollowTheDesign)
{
    PhotoStitch::Options options;
    options.widthMM = 30;
    options.threadCount = 2;
    options.resolution = 24;
    const auto photo = PhotoStitch::convert(48, 24, twoSquares(), options);
    ASSERT_FALSE(photo.objects.empty());
    auto editor = test::editor(design({run(1)}, 1));
    const Design before = editor->design();
    ASSERT_TRUE(editor->addPhotoFills(photo, before)) << editor->lastError().value_or("");
    EXPECT_EQ(editor->design().objects.size(), 1 + photo.objects.size());
    EXPECT_EQ(editor->design().objects[0], before.objects[0]);
    EXPECT_EQ(editor->undoLabel(), "Photo Fills");
    EXPECT_FALSE(editor->pendingRaster());
    editor->undo();
    EXPECT_EQ(editor->design(), before);
}

} // namespace
} // namespace qm
