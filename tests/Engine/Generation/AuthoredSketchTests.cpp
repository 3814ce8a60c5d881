/*
 * Checks that AuthoredSketch::path turns raw pointer samples into a simplified polyline, or throws
 * a GenerationError with a fixed message. One table compares exact output points, another goes
 * through failureText to compare messages, and a long spiral checks properties of the result where
 * listing the points would be impractical.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Generation/AuthoredSketch.h"
#include "Engine/Generation/GenerationError.h"

using namespace qm;

namespace {

const std::string kSmoothing = "Use positive finite smoothing and at most 10,000 pointer samples.";
const std::string kDistinct = "Draw a path with distinct points.";
const std::string kTooSmall =
    "The gesture is too small or flat for this shape. Draw a larger shape or reduce smoothing.";
const std::string kGeometry = "Non-finite or out-of-range geometry";

// Returns the message of the GenerationError, or an empty string when the path is accepted, so an
// unexpected success shows up as a mismatch. Other exception types pass through and fail the test.
std::string failureText(const std::vector<FPoint>& points, bool closed, double tolerance)
{
    try {
        AuthoredSketch::path(points, closed, tolerance);
    } catch (const GenerationError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(AuthoredSketch, Simplifies)
{
    // Distances are measured from the line between kept points. With ends (0,0) and (10,0), the
    // sample (5,1) is exactly 1 away and goes at tolerance 1, while (5,1.0001) stays. Closed
    // results never repeat the start, and the closing edge is simplified too: (0,5) disappears
    // between (0,10) and (0,0).
    const struct {
        const char* name;
        std::vector<FPoint> points;
        bool closed;
        double tolerance;
        std::vector<FPoint> expected;
    } cases[] = {
        {"straight line keeps its ends", {{0, 0}, {1, 0.01}, {2, -0.01}, {3, 0}}, false, 0.1, {{0, 0}, {3, 0}}},
        {"corner kept", {{0, 0}, {5, 0.01}, {10, 0}, {10, 5}, {10, 10}}, false, 0.1, {{0, 0}, {10, 0}, {10, 10}}},
        {"distance equal to the tolerance is dropped", {{0, 0}, {5, 1}, {10, 0}}, false, 1, {{0, 0}, {10, 0}}},
        {"just above the tolerance is kept", {{0, 0}, {5, 1.0001}, {10, 0}}, false, 1, {{0, 0}, {5, 1.0001}, {10, 0}}},
        // Ties: the first farthest point stays.
        {"first of equal distances", {{0, 0}, {3, 2}, {7, 2}, {10, 0}}, false, 0.5, {{0, 0}, {3, 2}, {7, 2}, {10, 0}}},
        {"repeated samples dropped", {{0, 0}, {0, 0}, {5, 5}, {5, 5}, {10, 0}}, false, 0.01, {{0, 0}, {5, 5}, {10, 0}}},
        {"closed square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 0.1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"closed with the start repeated", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true, 0.1,
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"closed dense square", {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}}, true, 0.1,
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"open two points", {{0, 0}, {1, 1}}, false, 5, {{0, 0}, {1, 1}}},
    };
    for (const auto& c : cases) {
        Polyline path = AuthoredSketch::path(c.points, c.closed, c.tolerance);
        EXPECT_EQ(path.points, c.expected) << c.name;
        EXPECT_EQ(path.closed, c.closed) << c.name;
    }
}

TEST(AuthoredSketch, Failures)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<FPoint> line{{0, 0}, {10, 0}};
    // The two rows of equal samples fix the order of the checks: 10,001 samples fail on the count
    // even though they are also all the same point, and 10,000 pass the count and fail as not
    // distinct. A closed shape that simplifies to fewer than three points is too small: (5,0.01)
    // is only 0.01 off the line, within the tolerance of 0.1.
    const struct {
        const char* name;
        std::vector<FPoint> points;
        bool closed;
        double tolerance;
        std::string text;
    } cases[] = {
        {"zero tolerance", line, false, 0, kSmoothing},
        {"negative tolerance", line, false, -1, kSmoothing},
        {"NaN tolerance", line, false, nan, kSmoothing},
        {"infinite tolerance", line, false, inf, kSmoothing},
        {"10,001 samples", std::vector<FPoint>(10001, FPoint{1, 1}), false, 1, kSmoothing},
        {"10,000 equal samples", std::vector<FPoint>(10000, FPoint{1, 1}), false, 1, kDistinct},
        {"bad coordinate", {{0, 0}, {nan, 1}}, false, 1, kGeometry},
        {"out of range", {{0, 0}, {0, 214748364.6}}, false, 1, kGeometry},
        {"one point", {{3, 3}}, false, 1, kDistinct},
        {"no points", {}, true, 1, kDistinct},
        {"closed flat", {{0, 0}, {5, 0.01}, {10, 0}}, true, 0.1, kTooSmall},
        {"closed two points", {{0, 0}, {10, 0}}, true, 0.1, kTooSmall},
        {"closed small", {{0, 0}, {0.1, 0}, {0.1, 0.1}}, true, 1, kTooSmall},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureText(c.points, c.closed, c.tolerance), c.text) << c.name;
}

TEST(AuthoredSketch, LongGestureKeepsOrder)
{
    // A 10,000-sample spiral: the simplified path keeps the ends and stays in input order.
    std::vector<FPoint> spiral;
    // 10,000 is the largest count accepted. The radius equals t and grows from 0 to 99.99.
    for (int i = 0; i < 10000; ++i) {
        const double t = i * 0.01;
        spiral.push_back({t * std::cos(t), t * std::sin(t)});
    }
    Polyline path = AuthoredSketch::path(spiral, false, 0.05);
    ASSERT_GE(path.points.size(), 3u);
    EXPECT_EQ(path.points.front(), spiral.front());
    EXPECT_EQ(path.points.back(), spiral.back());
    // Walks both lists once. Since next moves past each match, every kept point must equal a
    // sample later than the one before it; a point that was invented or moved out of order drives
    // next to the end and stops the test.
    std::size_t next = 0;
    for (const auto& p : path.points) {
        while (next < spiral.size() && !(spiral[next] == p))
            ++next;
        ASSERT_LT(next, spiral.size());
        ++next;
    }
}
