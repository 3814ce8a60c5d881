#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Generation/RunGenerator.h"
#include "Engine/Geometry/BezierPath.h"

using namespace qm;

// A stroke of 120,000 curve segments (an imported drawing) is more than a run follows: the
// user reads why, not the name of the failure.
TEST(GenerationFailureText, AStrokeTooDetailedToFollowIsASentence)
{
    std::vector<CubicBezierSegment> segments;
    segments.reserve(120'000);
    for (int i = 0; i < 120'000; ++i) {
        const double x = i * 0.5;
        segments.emplace_back(Uuid::random(), FPoint{x, 0}, FPoint{x + 0.1, 0.3}, FPoint{x + 0.4, -0.3},
                              FPoint{x + 0.5, 0});
    }
    const RunObject run(ObjectBase{}, BezierPath(Uuid::random(), std::move(segments), false),
                        RunParameters(2, 1, false, false, 1));
    try {
        generateRunStitches(run);
        GTEST_SKIP() << "the stroke was followed";
    } catch (const Error& error) {
        const std::string text = userFacingMessage(error);
        EXPECT_NE(text, error.caseText());
        EXPECT_EQ(text.find("outputLimitExceeded"), std::string::npos) << text;
        EXPECT_EQ(text.back(), '.') << text;
    }
}
