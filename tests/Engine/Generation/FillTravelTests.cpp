#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Model/FillObject.h"
#include "PipelineTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

constexpr double pi = std::numbers::pi;

// A circle of `count` points (clockwise when asked, as holes are often drawn).
Polyline circle(double radius, int count, bool clockwise = false)
{
    std::vector<FPoint> points;
    for (int i = 0; i < count; ++i) {
        const double a = 2 * pi * i / count * (clockwise ? -1 : 1);
        points.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return ring(points);
}

// A gear: `teeth` teeth between the root and the tip radius.
Polyline gear(double tipRadius, int teeth)
{
    const double root = tipRadius * 0.8;
    std::vector<FPoint> points;
    for (int t = 0; t < teeth; ++t) {
        const double a = 2 * pi * t / teeth;
        const double step = 2 * pi / teeth;
        for (auto [offset, radius] : {std::pair{0.0, root}, std::pair{0.2, tipRadius}, std::pair{0.5, tipRadius},
                                      std::pair{0.7, root}}) {
            points.push_back({radius * std::cos(a + offset * step), radius * std::sin(a + offset * step)});
        }
    }
    return ring(points);
}

// Distance from the origin to the segment a–b (mm).
double distanceToCentre(FPoint a, FPoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = dx * dx + dy * dy;
    const double t = length > 0 ? std::clamp(-(a.x * dx + a.y * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(a.x + t * dx, a.y + t * dy);
}

// Travel, jumps and stitches of a fill never pass over its round centre hole unless the
// thread was cut first.
TEST(FillTravel, StaysOutOfTheCentreHoleAtEverySize)
{
    struct Shape {
        const char* name;
        Polyline (*outline)(double);
        double holeShare;
    };
    const std::vector<Shape> shapes = {
        {"ring", [](double d) { return circle(d / 2, 96); }, 0.5},
        {"gear", [](double d) { return gear(d / 2, 12); }, 0.3},
    };
    for (const auto& shape : shapes) {
        for (double size : {5.0, 8.0, 12.0, 16.0, 20.0, 30.0, 40.0, 60.0, 100.0}) {
            SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(size) + " mm");
            const double holeRadius = size / 2 * shape.holeShare;
            FillObject fill(makeBase(1), shape.outline(size), {circle(holeRadius, 64, true)}, FillParameters{});
            const StitchBlock block = DesignObject(fill).generateStitches(GenerationContext::defaultContext());
            ASSERT_FALSE(block.isEmpty());
            std::optional<FPoint> previous;
            bool trimmed = false;
            double worst = holeRadius;
            for (const auto& record : block.stitches()) {
                if (record.kind == Stitch::Kind::trim) {
                    trimmed = true;
                    continue;
                }
                if (record.kind != Stitch::Kind::stitch && record.kind != Stitch::Kind::jump)
                    continue;
                const FPoint here{record.point.x / 10.0, record.point.y / 10.0};
                if (previous && !trimmed)
                    worst = std::min(worst, distanceToCentre(*previous, here));
                if (record.kind == Stitch::Kind::stitch)
                    trimmed = false;
                previous = here;
            }
            // Row ends reach a little past the hole's edge (pull compensation, polygon chords).
            EXPECT_GE(worst, holeRadius - 0.45);
        }
    }
}

} // namespace
