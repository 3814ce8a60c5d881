/*
 * Checks that the affine map computes the right point, refuses results outside its coordinate
 * range or not finite, and survives a trip through JSON. The range cases also pin the error case,
 * not just the fact that something was thrown.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Engine/Foundation/Json.h"
#include "Engine/Foundation/ObjectTransformError.h"
#include "Engine/Geometry/AffineTransformMM.h"

using namespace qm;

TEST(AffineTransformMM, MapsPointsWithinTheMachineRange)
{
    const AffineTransformMM t{2, 1, -1, 3, 10, -5};
    // x is a·x + c·y + tx = 2 - 2 + 10 = 10, and y is b·x + d·y + ty = 1 + 6 - 5 = 2. As b and c
    // differ, swapping them would give x = 14.
    EXPECT_EQ(t.applying(FPoint{1, 2}), (FPoint{2 * 1 - 1 * 2 + 10, 1 * 1 + 3 * 2 - 5}));
    EXPECT_EQ(AffineTransformMM{}.applying(FPoint{1.5, -2}), (FPoint{1.5, -2}));

    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        AffineTransformMM transform;
        FPoint point;
        bool valid;
    };
    // The limit falls between 214748364.5 and 214748364.6 in either direction.
    const Case cases[] = {
        {"just inside", {1, 0, 0, 1, 0, 0}, {214748364.5, -214748364.5}, true},
        {"x at the limit", {1, 0, 0, 1, 0, 0}, {214748364.6, 0}, false},
        {"y at the negative limit", {1, 0, 0, 1, 0, 0}, {0, -214748364.6}, false},
        {"translation overflows", {1, 0, 0, 1, 1e300, 0}, {0, 0}, false},
        {"infinite field", {inf, 0, 0, 1, 0, 0}, {1, 0}, false},
        {"NaN from 0 · ∞", {1, 0, 0, 1, 0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.valid) {
            EXPECT_NO_THROW(c.transform.applying(c.point));
        } else {
            try {
                c.transform.applying(c.point);
                // Without this line a call that doesn't throw would pass unnoticed.
                ADD_FAILURE() << "mapped";
            } catch (const ObjectTransformError& error) {
                EXPECT_EQ(error.errorCase(), ObjectTransformError::Case::invalidTransform);
            }
        }
    }
}

TEST(AffineTransformMM, JsonHasExactlySixRequiredKeys)
{
    const AffineTransformMM t{1, 0.5, -0.25, 2, 10, -3};
    const Json json = toJson(t);
    // The exact text pins key order and the trailing .0 on whole numbers.
    EXPECT_EQ(dumpJson(json), R"({"a":1.0,"b":0.5,"c":-0.25,"d":2.0,"tx":10.0,"ty":-3.0})");
    EXPECT_EQ(fromJson<AffineTransformMM>(json), t);
    for (const char* key : {"a", "b", "c", "d", "tx", "ty"}) {
        SCOPED_TRACE(key);
        // A new copy for each key, so exactly one is missing at a time.
        Json missing = json;
        missing.erase(key);
        EXPECT_THROW(fromJson<AffineTransformMM>(missing), JsonDecodeError);
    }
    EXPECT_EQ(std::hash<AffineTransformMM>()(t), std::hash<AffineTransformMM>()(fromJson<AffineTransformMM>(json)));
}
