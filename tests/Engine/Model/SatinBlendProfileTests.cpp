/*
 * Checks the start and end weights of a satin blend in two separate stages. Validation rejects
 * unusable weights with one fixed message, while JSON decoding only requires two numbers and
 * leaves their range alone, so a decoded profile still has to be validated before its weights can
 * be relied on.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Engine/Foundation/ParameterError.h"
#include "Engine/Model/SatinBlendProfile.h"
#include "tests/Engine/Model/ModelTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

const std::string kWeights = "Use satin blend weights from 0 to 100 percent with some coverage along the column.";

// An empty result means nothing was thrown, which lets valid and invalid cases share one
// comparison.
template <class F>
std::string failureText(F&& body)
{
    try {
        body();
    } catch (const ParameterError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(SatinBlendProfile, Validate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each weight must lie from 0 to 1 and they may not both be 0. They need not add up to 1, as
    // the pair 1 and 1 passes. NaN has its own row because it compares false with any bound, so a
    // check for values outside the range would let it through.
    const struct {
        double start;
        double end;
        bool valid;
    } cases[] = {
        {1, 0, true}, {0, 1, true}, {0.5, 0.5, true}, {1, 1, true},        {0, 0, false},
        {1.01, 0, false}, {-0.01, 1, false}, {nan, 1, false}, {1, std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureText([&] { SatinBlendProfile{c.start, c.end}.validate(); }), c.valid ? "" : kWeights)
            << c.start << " " << c.end;
}

TEST(SatinBlendProfile, Coding)
{
    SatinBlendProfile profile{0.25, 0.75};
    expectRoundTrip(profile);
    EXPECT_EQ(toJson(profile), parseJson(R"({"startWeight":0.25,"endWeight":0.75})"));
    // Decoding does not check the weights.
    EXPECT_EQ(fromJson<SatinBlendProfile>(parseJson(R"({"startWeight":5,"endWeight":-1})")), (SatinBlendProfile{5, -1}));
    // Neither weight has a fallback, and a number written as text is not converted.
    runDecodeTable<SatinBlendProfile>({
        {"without endWeight", R"({"startWeight":1})", false},
        {"without startWeight", R"({"endWeight":1})", false},
        {"text weight", R"({"startWeight":"1","endWeight":1})", false},
    });
}
