/*
 * Checks the unit conversions, the ruler tick positions and the marquee hit test of the canvas.
 * Ticks are given in millimetres whichever unit is shown, and unusable ranges give an empty list
 * instead of an error. The marquee takes in objects whose bounds overlap or touch it, leaving out
 * those that are locked, hidden or clipped away.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Engine/Editing/MeasurementUnit.h"
#include "EditingTestSupport.h"

namespace qm {
namespace {

TEST(MeasurementUnit, RawTextsAndConversions)
{
    EXPECT_EQ(measurementUnit("mm"), MeasurementUnit::millimetres);
    EXPECT_EQ(measurementUnit("in"), MeasurementUnit::inches);
    EXPECT_EQ(measurementUnit("cm"), std::nullopt);
    EXPECT_EQ(rawText(MeasurementUnit::inches), "in");
    EXPECT_EQ(measurementUnitSetting, "canvas.measurementUnit");
    EXPECT_EQ(distanceInUnit(MeasurementUnit::inches, {0, 0}, {25.4, 0}), 1.0);
    EXPECT_EQ(distanceInUnit(MeasurementUnit::millimetres, {0, 0}, {25.4, 0}), 25.4);
    EXPECT_EQ(millimetresFromUnit(MeasurementUnit::inches, 2), 50.8);
}

TEST(RulerTicks, Table)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double from, to, points;
        MeasurementUnit unit;
        std::vector<double> ticks;
    };
    // Ticks sit on multiples of the step, not on the range's ends: -3 to 17 gives 0 and 10. Inches
    // step by half an inch, 12.7 mm, and stop at 88.9 because 101.6 lies past 100. A reversed
    // range still yields rising values.
    const std::vector<Case> cases = {
        {"mm", 0, 100, 650, MeasurementUnit::millimetres, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {"reversed", 100, 0, 650, MeasurementUnit::millimetres, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {"inches", 0, 100, 650, MeasurementUnit::inches, {0, 12.7, 25.4, 38.1, 50.8, 63.5, 76.2, 88.9}},
        {"two intervals", -3, 17, 130, MeasurementUnit::millimetres, {0, 10}},
        {"one interval", 0, 7, 30, MeasurementUnit::millimetres, {0}},
        {"zero length", 0, 100, 0, MeasurementUnit::millimetres, {}},
        {"equal ends", 5, 5, 650, MeasurementUnit::millimetres, {}},
        {"infinite end", 0, inf, 650, MeasurementUnit::millimetres, {}},
        {"nan length", 0, 10, std::nan(""), MeasurementUnit::millimetres, {}},
    };
    for (const auto& c : cases) {
        auto ticks = RulerTicks::values(c.from, c.to, c.points, c.unit);
        // Stops here on a size mismatch, since the loop below indexes both lists.
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.name;
        for (std::size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9) << c.name << " " << i;
    }
}

TEST(MarqueeHits, BoundsOverlapWithEdges)
{
    Design design = test::makeDesign(4); // run i spans x 12i…12i+10, y 0…5
    design.objects[1].modifyBase([](ObjectBase& b) { b.locked = true; });
    design.objects[2].modifyBase([](ObjectBase& b) { b.visible = false; });
    // The clip lies far from the run, around y = 100, so nothing of the run remains inside it.
    design.objects[3].modifyBase([](ObjectBase& b) {
        b.sewingClip = SewingClip({Polyline{{{0, 100}, {1, 100}, {1, 101}}, true}}, {});
    });
    // The first run ends at (22, 5), so it meets this box in a single corner point, and that
    // counts as a hit. The box also reaches the other three runs, which are left out for their
    // lock, visibility and clip.
    EXPECT_EQ(objectIDsIntersecting(design, FBounds{22, 5, 100, 9}), std::vector<Uuid>{test::numberedID(1)});
    EXPECT_EQ(objectIDsIntersecting(design, FBounds{0, 0, 100, 100}), std::vector<Uuid>{test::numberedID(1)});
    // This box fits in the gap between the first run's end at 22 and the next one's start at 24.
    EXPECT_TRUE(objectIDsIntersecting(design, FBounds{22.1, 0, 23, 1}).empty());
}

} // namespace
} // namespace qm
