/*
 * Follows thread proposals from palette to finished design: suggestions() pairs palette entries
 * that objects sew with their nearest chart threads, and applying() returns a design with those
 * matches written in. A suggestion carries the palette entry it was made from, which lets
 * applying() detect a palette that has changed since and refuse with a stale error. The tests
 * share one small chart and one four-colour design, then alter copies of the design or of the
 * suggestions to reach each failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "Engine/Formats/Color/ThreadEstimation.h"
#include "Engine/Model/ImportedStitchObject.h"
#include "Engine/Model/PaletteEditing.h"
#include "Engine/Model/RunObject.h"

using namespace qm;

namespace {

using Grade = ThreadEstimation::Grade;

DesignObject run(std::int64_t colorIndex, bool locked = false)
{
    RunObject object;
    // Each call takes a new random id, so two designs built separately would differ; the tests
    // copy one design when they need an equal one.
    object.base = ObjectBase(Uuid::random(), "Run", colorIndex, Provenance::authored, true, locked);
    return object;
}

// Keeps the object's own colour index apart from its block's, so a palette entry can be in use
// through the block alone.
DesignObject imported(std::int64_t baseIndex, std::int64_t blockIndex)
{
    return ImportedStitchObject(ObjectBase(Uuid::random(), "Stitches", baseIndex, Provenance::imported, true, false),
                                StitchBlock(blockIndex, {Stitch::stitchTo(Point{5, 5})}));
}

// Red, green and blue brand threads plus a white one without a chart name.
ThreadChart chart()
{
    return ThreadChart("Brand", {
                                    ColorStop{RGB{250, 0, 0}, "Brand Red", ThreadRef{"Brand", "100"}},
                                    ColorStop{RGB{0, 200, 0}, "Brand Green", ThreadRef{"Brand", "200"}},
                                    ColorStop{RGB{0, 0, 240}, "Brand Blue", ThreadRef{"Brand", "300"}},
                                    ColorStop{RGB{255, 255, 255}, std::nullopt, ThreadRef{"Brand", "400"}},
                                });
}

// Palette: 0 red (sewn by a run), 1 green (unused), 2 blue with a recorded thread (sewn),
// 3 white (sewn only through an imported block whose base index is 0).
Design sampleDesign()
{
    Design d;
    d.name = "Sample";
    d.colors = {
        ColorStop{RGB{255, 0, 0}, "Red", std::nullopt},
        ColorStop{RGB{0, 255, 0}, "Green", std::nullopt},
        ColorStop{RGB{0, 0, 255}, "Blue", ThreadRef{"Other", "7"}},
        ColorStop{RGB{254, 254, 254}, std::nullopt, std::nullopt},
    };
    d.objects = {run(0), run(2), imported(0, 3)};
    return d;
}

std::vector<std::int64_t> indices(const std::vector<ThreadEstimation::Suggestion>& suggestions)
{
    std::vector<std::int64_t> out;
    for (const auto& s : suggestions)
        out.push_back(s.colorIndex);
    return out;
}

// Returns true for a stale error after checking its text, and false when f throws nothing. Other
// exception types pass through and fail the test.
template <class F>
bool throwsStale(F&& f)
{
    try {
        f();
    } catch (const ThreadEstimation::Error& e) {
        EXPECT_EQ(e.errorDescription(),
                  "The palette changed after these matches were proposed. Review the matches again.");
        EXPECT_EQ(e.caseText(), "stale");
        return true;
    }
    return false;
}

} // namespace

TEST(ThreadEstimation, GradeBoundariesTable)
{
    struct Case {
        double deltaE;
        Grade grade;
    };
    // Each grade includes its lower limit: 1.0 is already close, 3.0 noticeable and 6.0 distant.
    // NaN compares false with every number, so it needs to fall through to distant; an unusable
    // distance must not pass as a good match.
    const Case cases[] = {
        {0.0, Grade::exact},      {0.999, Grade::exact},   {1.0, Grade::close},
        {2.999, Grade::close},    {3.0, Grade::noticeable}, {5.999, Grade::noticeable},
        {6.0, Grade::distant},    {100.0, Grade::distant},
        {std::numeric_limits<double>::quiet_NaN(), Grade::distant},
        {std::numeric_limits<double>::infinity(), Grade::distant},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThreadEstimation::grade(c.deltaE), c.grade) << c.deltaE;
}

TEST(ThreadEstimation, GradeTextsTable)
{
    struct Case {
        Grade grade;
        const char* raw;
        const char* label;
    };
    const Case cases[] = {{Grade::exact, "exact", "Exact"},
                          {Grade::close, "close", "Close"},
                          {Grade::noticeable, "noticeable", "Noticeable difference"},
                          {Grade::distant, "distant", "Poor match"}};
    // Walks allGrades in step with the table, so the rows must stay in that array's order.
    std::size_t i = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(ThreadEstimation::allGrades[i++], c.grade);
        EXPECT_EQ(ThreadEstimation::rawValue(c.grade), c.raw);
        EXPECT_EQ(ThreadEstimation::label(c.grade), c.label);
        EXPECT_EQ(ThreadEstimation::gradeFromRawValue(c.raw), c.grade);
        EXPECT_EQ(toJson(c.grade), Json(c.raw));
    }
    EXPECT_EQ(ThreadEstimation::gradeFromRawValue("Exact"), std::nullopt);
    EXPECT_EQ(ThreadEstimation::gradeFromRawValue(""), std::nullopt);
}

TEST(ThreadEstimation, SuggestionsForSewnColours)
{
    const Design design = sampleDesign();
    auto suggestions = ThreadEstimation::suggestions(design, chart(), false);
    // Green is unused, blue records a thread; white is sewn through the imported block only.
    EXPECT_EQ(indices(suggestions), (std::vector<std::int64_t>{0, 3}));
    ASSERT_EQ(suggestions.size(), 2u);
    EXPECT_EQ(suggestions[0].original, design.colors[0]);
    EXPECT_EQ(suggestions[0].match.index, 0);
    EXPECT_EQ(suggestions[1].match.index, 3);
    // White 254 against white 255 differs by less than 1.0, so the grade is exact although the
    // colours aren't equal.
    EXPECT_EQ(suggestions[1].grade(), Grade::exact);

    // With true, blue is proposed in spite of its recorded thread and takes its place in palette
    // order between 0 and 3. Green stays out, since no object sews it.
    auto withRecorded = ThreadEstimation::suggestions(design, chart(), true);
    EXPECT_EQ(indices(withRecorded), (std::vector<std::int64_t>{0, 2, 3}));
    EXPECT_EQ(withRecorded[1].match.index, 2);
}

TEST(ThreadEstimation, SuggestionGradeAndHash)
{
    ThreadEstimation::Suggestion s{1, ColorStop{}, ThreadMatcher::Match{0, ColorStop{}, 2.5}};
    EXPECT_EQ(s.grade(), Grade::close);
    auto t = s;
    t.colorIndex = 2;
    std::unordered_set<ThreadEstimation::Suggestion> set{s, s, t};
    EXPECT_EQ(set.size(), 2u);
}

TEST(ThreadEstimation, ApplyingKeepsScreenColoursUnlessAsked)
{
    const Design design = sampleDesign();
    const auto suggestions = ThreadEstimation::suggestions(design, chart(), false);

    // With false, name and thread come from the chart but the colour doesn't: red stays 255
    // although the matched thread has 250.
    const Design kept = ThreadEstimation::applying(suggestions, design, false);
    Design expected = design;
    expected.colors[0] = ColorStop{RGB{255, 0, 0}, "Brand Red", ThreadRef{"Brand", "100"}};
    // The chart's white has no name: the palette keeps its own (absent) name.
    expected.colors[3] = ColorStop{RGB{254, 254, 254}, std::nullopt, ThreadRef{"Brand", "400"}};
    EXPECT_EQ(kept, expected);

    // With true the chart colour is taken too, so red goes from 255 to 250 in entry 0 and white
    // from 254 to 255 in entry 3.
    const Design recoloured = ThreadEstimation::applying(suggestions, design, true);
    expected.colors[0].rgb = RGB{250, 0, 0};
    expected.colors[3].rgb = RGB{255, 255, 255};
    EXPECT_EQ(recoloured, expected);
    EXPECT_EQ(recoloured.objects, design.objects);
}

TEST(ThreadEstimation, StaleProposalsChangeNothing)
{
    const Design design = sampleDesign();
    const auto suggestions = ThreadEstimation::suggestions(design, chart(), false);

    Design renamed = design;
    // Entry 3 has a proposal, and a changed name alone makes it differ from the original stored
    // there.
    renamed.colors[3].name = "Snow";
    EXPECT_TRUE(throwsStale([&] { ThreadEstimation::applying(suggestions, renamed, false); }));

    Design shortened = design;
    // Removes index 3 while a proposal still points to it, so the range has to be tested before
    // the entry is read.
    shortened.colors.pop_back();
    EXPECT_TRUE(throwsStale([&] { ThreadEstimation::applying(suggestions, shortened, false); }));

    auto negative = suggestions;
    negative[0].colorIndex = -1;
    EXPECT_TRUE(throwsStale([&] { ThreadEstimation::applying(negative, design, false); }));
}

TEST(ThreadEstimation, RepeatedIndexIsCheckedAgainstTheDesignPassedIn)
{
    const Design design = sampleDesign();
    auto suggestions = ThreadEstimation::suggestions(design, chart(), false);
    // A second proposal for entry 0, redirected to green. Once the first is applied, the result
    // holds Brand Red there, so comparing with the result instead of the input design would report
    // stale.
    auto second = suggestions[0];
    second.match = ThreadMatcher::Match{1, chart().colors()[1], 50.0};
    suggestions.push_back(second);
    // Both compare with the original entry, so no stale; the later one's entry stays.
    const Design result = ThreadEstimation::applying(suggestions, design, false);
    EXPECT_EQ(result.colors[0], (ColorStop{RGB{255, 0, 0}, "Brand Green", ThreadRef{"Brand", "200"}}));
}

TEST(ThreadEstimation, LockedUserFailsTheWholeApplication)
{
    Design design = sampleDesign();
    // Palette entry 3 gains a locked user, while entry 0 has none. One refused entry is enough:
    // the exception leaves the caller with no design, so entry 0 isn't changed either.
    design.objects.push_back(run(3, true));
    const auto suggestions = ThreadEstimation::suggestions(design, chart(), false);
    try {
        ThreadEstimation::applying(suggestions, design, true);
        FAIL() << "applied";
    } catch (const PaletteEditing::Error& e) {
        EXPECT_EQ(e.errorCase(), PaletteEditing::Error::Case::lockedObject);
    }
}
