/*
 * Runs the live lettering review on letterings whose components are known beforehand, and reads
 * back the component count, the issues and the errors thrown. The first two tests replace the
 * process-wide layout function with a stub, so the number of components is theirs to choose; the
 * stub clears the function again when it goes out of scope. The last test installs no stub: it
 * calls registerLetteringGeneration() first and reviews a line in each built-in font.
 */
#include <gtest/gtest.h>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Production/Checks/LetteringComponents.h"
#include "Engine/Production/Checks/LetteringReview.h"
#include "tests/Engine/Production/ProductionTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;

// Lays a lettering out as `count` overlapping satins, as a stand-in for the real layout.
struct StubLayout {
    explicit StubLayout(std::size_t count)
    {
        // The count is captured by value, so the installed function holds nothing that belongs to
        // the stub.
        setLetteringLayout([count](const LetteringObject& lettering, bool) {
            // lettering() below hides its object, so this holds only if the review lays out a
            // visible copy of a hidden lettering.
            EXPECT_TRUE(lettering.base.visible);
            std::vector<DesignObject> parts;
            // Each satin lies 0.1 further on than the one before: two of them stand at 0 and 0.1,
            // near enough to give the overlap finding the first test looks for.
            for (std::size_t i = 0; i < count; ++i)
                parts.emplace_back(makeSatin("Letter", 0, 10, 3, static_cast<double>(i) * 0.1));
            return parts;
        });
    }
    ~StubLayout() { setLetteringLayout({}); }
};

LetteringObject lettering(double height)
{
    LetteringObject object;
    object.base = makeBase("Hello");
    object.base.visible = false;
    object.parameters.heightMM = height;
    return object;
}

TEST(LetteringReview, SmallTextFirstThenComponentFindings)
{
    StubLayout layout(2);
    auto exact = LetteringReview::inspect(lettering(5.0), std::nullopt);
    EXPECT_EQ(exact.componentCount, 2);
    for (const auto& issue : exact.issues)
        EXPECT_NE(issue.kind, QualityIssue::Kind::smallText);

    // Both inputs change here: 4.9 mm, and a fabric whose starting height, 8.0 mm, appears in the
    // message.
    auto small = LetteringReview::inspect(lettering(4.9), std::string("toweling"));
    ASSERT_GE(small.issues.size(), 2u);
    EXPECT_EQ(small.issues[0].kind, QualityIssue::Kind::smallText);
    EXPECT_EQ(small.issues[0].message,
              "Text is below the 8.0 mm starting height for Toweling / pile, including Arrange compression. Increase "
              "size or review a run-outline alternative; neither guarantees sewability.");
    bool overlap = false;
    for (const auto& issue : small.issues)
        overlap = overlap || issue.kind == QualityIssue::Kind::underlayOverlap;
    EXPECT_TRUE(overlap);
}

TEST(LetteringReview, ComponentLimitAndCancellation)
{
    {
        StubLayout layout(256);
        EXPECT_EQ(LetteringReview::inspect(lettering(10), std::nullopt).componentCount, 256);
    }
    {
        // One component past the limit: 256 is still reviewed and counted, 257 throws instead of
        // returning a shortened review.
        StubLayout layout(257);
        try {
            LetteringReview::inspect(lettering(10), std::nullopt);
            ADD_FAILURE();
        } catch (const GenerationError& error) {
            EXPECT_EQ(error.message(), "Live lettering checks support up to 256 components. Review shorter text "
                                       "sections separately.");
        }
    }
    // The stop is requested before the review begins, and a single component keeps the limit from
    // being what throws.
    std::stop_source source;
    source.request_stop();
    CancellationScope scope(source.get_token());
    StubLayout layout(1);
    EXPECT_THROW(LetteringReview::inspect(lettering(10), std::nullopt), CancellationError);
}


// What the lettering sheet's live check shows for a short line in each built-in font at the
// sheet's starting size and settings: nothing but overlaps of one letter's own strokes. It
// showed two dozen narrow-satin warnings ("satin narrows to 0.00 mm") for this very line.
TEST(LetteringReview, ALineInEveryBuiltInFontHasNoWarningsAtTheSheetsStartingSize)
{
    registerLetteringGeneration();
    for (const auto& font : BuiltInFonts::all()) {
        LetteringObject object = lettering(10.0);
        object.base.visible = true;
        // A font without "H" gets a line of digits and blanks.
        object.text = findGlyph(font, "H") ? "Held Out 42" : "42 07 19";
        object.fontID = font.id;
        object.embeddedFont = font;
        object.parameters.satin.density = 0.4;
        object.parameters.satin.pullCompensation = 0.2;
        object.parameters.satin.underlay = Underlay({UnderlayKind::centerRun, UnderlayKind::zigzag}, 2.0, 0.3);
        const auto review = LetteringReview::inspect(object, std::nullopt);
        // A layout that came out empty would raise no issues and pass the loop below unnoticed.
        EXPECT_GT(review.componentCount, 0) << font.id;
        for (const auto& issue : review.issues)
            if (issue.kind != QualityIssue::Kind::underlayOverlap)
                ADD_FAILURE() << font.id << ": " << issue.message;
    }
}

} // namespace
} // namespace qm
