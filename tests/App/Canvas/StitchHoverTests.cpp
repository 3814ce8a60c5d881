/*
 * Checks how a pointer position becomes a hovered stitch. hoverStitchAt looks around the position
 * in the inspector's index and leaves the result in hover(). The index belongs to one scene and is
 * built on an executor, so hovering finds nothing until that work has run.
 */
#include <gtest/gtest.h>

#include "App/Canvas/CanvasPointerInput.h"
#include "App/Playback/StitchInspector.h"
#include "Engine/Editing/DesignCommand.h"
#include "tests/App/Canvas/CanvasTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm {
namespace {

TEST(StitchInspector, TheSearchRadiusIsTheToleranceOverTheScaleAndReachesFurtherWhenTilted)
{
    test::CanvasFixture f(test::design({test::run(1)}));
    auto& inspector = f.model->inspector();
    ASSERT_TRUE(inspector.hasHitTester());
    const float tolerance = 24;
    const float s = f.canvas().viewport().scale;
    // The offset is in millimetres, so tolerance / s is the search radius on the design. At a
    // scale of 4 the radius would be 6 mm: 5.4 mm hits and 6.6 mm misses. Tilted it would be 7.5
    // mm, between the 7.2 and 7.8 mm tried below.
    auto hoversAt = [&](float offsetMM) {
        hoverStitchAt(inspector, f.pixel(10, offsetMM), f.canvas(), std::nullopt, tolerance);
        return inspector.hover().has_value();
    };
    EXPECT_TRUE(hoversAt(0.9f * tolerance / s));
    EXPECT_FALSE(hoversAt(1.1f * tolerance / s));
    f.canvas().setTilt(30);
    EXPECT_TRUE(hoversAt(1.2f * tolerance / s)) << "a tilted view searches 1.25 times as far";
    EXPECT_FALSE(hoversAt(1.3f * tolerance / s));
}

TEST(StitchInspector, OnlyTheLatestSceneGetsItsIndexAndNothingIsHoveredMeanwhile)
{
    test::CanvasFixture f(test::design({test::run(1)}));
    // This executor holds its work until runAll, which lets the test look at the inspector before
    // the index exists.
    auto queued = std::make_shared<test::ManualExecutor>();
    StitchInspector inspector(queued);
    const auto first = f.editor->scene();
    inspector.setScene(first);
    EXPECT_FALSE(inspector.hasHitTester());
    hoverStitchAt(inspector, f.pixel(10, 0), f.canvas(), std::nullopt, 24);
    EXPECT_FALSE(inspector.hover()) << "no hover while the index is built";

    // A newer scene arrives while the first one's index is still being built.
    f.editor->perform(DesignCommand::Insert{test::run(2, 0, 5), 1}, "Add");
    const auto second = f.editor->scene();
    ASSERT_NE(first->id(), second->id());
    inspector.setScene(second);
    // Both builds may run now, but the first one's result must not replace the newer scene.
    queued->runAll();
    ASSERT_TRUE(inspector.hasHitTester());
    EXPECT_EQ(inspector.scene()->id(), second->id());

    // During playback only the drawn segments count.
    hoverStitchAt(inspector, f.pixel(10, 5), f.canvas(), std::nullopt, 24);
    ASSERT_TRUE(inspector.hover());
    const auto index = inspector.hover()->info.index;
    // A limit of 1 admits index 0 alone, so the hover is either empty or on that segment.
    hoverStitchAt(inspector, f.pixel(10, 5), f.canvas(), std::int64_t{1}, 24);
    ASSERT_TRUE(!inspector.hover() || inspector.hover()->info.index < 1);

    // Moving along one segment only moves the pointer of the hover.
    hoverStitchAt(inspector, f.pixel(10, 5), f.canvas(), std::nullopt, 24);
    // A copy, because the next call updates the hover it is compared with.
    const auto info = inspector.hover()->info;
    hoverStitchAt(inspector, f.pixel(10.05f, 5), f.canvas(), std::nullopt, 24);
    ASSERT_TRUE(inspector.hover());
    EXPECT_EQ(inspector.hover()->info.index, index);
    EXPECT_EQ(inspector.hover()->info, info);
    hoverStitchAt(inspector, std::nullopt, f.canvas(), std::nullopt, 24);
    EXPECT_FALSE(inspector.hover());
}

} // namespace
} // namespace qm
