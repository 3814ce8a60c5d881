/*
 * Runs QualityLint over small designs and checks which findings come back, in what order and with
 * what exact wording. Most limits are tested from both sides, with a value exactly on the limit
 * that must pass and one just past it that must not. Designs built without a fabric are judged as
 * Quilting cotton. Some tests replace the lettering generator or layout, which are shared by the
 * whole process, so each sets the hook again before it ends to keep its stub away from later
 * tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Production/Checks/LetteringComponents.h"
#include "Engine/Production/Checks/QualityLint.h"
#include "tests/Engine/Production/ProductionTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;
using Kind = QualityIssue::Kind;

// The order of the findings is kept, so comparing the result also checks the order in which they
// are reported.
std::vector<Kind> kinds(const std::vector<QualityIssue>& issues)
{
    std::vector<Kind> out;
    for (const auto& issue : issues)
        out.push_back(issue.kind);
    return out;
}

// Lets a test look at one kind while other checks may also report on the same design.
std::vector<QualityIssue> ofKind(const std::vector<QualityIssue>& issues, Kind kind)
{
    std::vector<QualityIssue> out;
    for (const auto& issue : issues)
        if (issue.kind == kind)
            out.push_back(issue);
    return out;
}

// The raw names must survive a round trip and are case-sensitive. An issue's id joins the object's
// UUID, written in capitals, to the kind's name, so two kinds on one object get different ids.
TEST(QualityIssue, KindTextsIdAndFixability)
{
    const char* names[] = {"spacing",    "narrowSatin", "smallText",  "longJump",       "longTravel",
                           "shortStitch", "longStitch", "generation", "underlayOverlap", "untiedTrim"};
    for (const char* name : names) {
        auto kind = QualityIssue::kindFromRawValue(name);
        ASSERT_TRUE(kind) << name;
        EXPECT_EQ(QualityIssue::rawValue(*kind), name);
    }
    EXPECT_FALSE(QualityIssue::kindFromRawValue("Spacing"));
    QualityIssue issue{Kind::longStitch, Uuid::fromString("0a1b2c3d-0000-4000-8000-00000000abcd"), "x"};
    EXPECT_EQ(issue.id(), "0A1B2C3D-0000-4000-8000-00000000ABCD:longStitch");
    std::set<Kind> fixable;
    // The loop relies on the kinds being numbered from 0 without gaps and on analysisIncomplete
    // being the last. A kind added after it would not be visited.
    for (int k = 0; k <= static_cast<int>(Kind::analysisIncomplete); ++k)
        if (QualityIssue{static_cast<Kind>(k), {}, {}}.canFix())
            fixable.insert(static_cast<Kind>(k));
    EXPECT_EQ(fixable, (std::set<Kind>{Kind::spacing, Kind::narrowSatin, Kind::smallText, Kind::longTravel,
                                       Kind::longStitch}));
}

// The hidden satin is both too narrow and too widely spaced, so only its visibility can explain
// the empty result.
TEST(QualityLint, EmptyAndHiddenDesignsHaveNoFindings)
{
    EXPECT_TRUE(QualityLint::inspect(makeDesign({})).empty());
    auto satin = makeSatin("S", 0, 10, 0.1);
    satin.parameters.density = 5;
    satin.base.visible = false;
    EXPECT_TRUE(QualityLint::inspect(makeDesign({satin})).empty());
}

TEST(QualityLint, SpacingRangeOnCotton)
{
    // NaN compares false with everything, so a test that only asks whether the value is below or
    // above the range would let it through.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double density;
        std::optional<double> endDensity;
        bool finding;
    };
    const Case cases[] = {
        {"in range", 0.4, std::nullopt, false},
        {"0.6 x exactly", 0.24, std::nullopt, false},
        {"1.6 x exactly", 0.64, std::nullopt, false},
        {"just below", 0.239, std::nullopt, true},
        {"NaN", nan, std::nullopt, true},
        {"end density out", 0.4, 0.9, true},
        {"both ends out", 0.1, 0.9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto satin = makeSatin("Column", 0, 20, 3);
        satin.parameters.density = c.density;
        satin.parameters.endDensity = c.endDensity;
        auto issues = ofKind(QualityLint::inspect(makeDesign({satin})), Kind::spacing);
        ASSERT_EQ(issues.size(), c.finding ? 1u : 0u);
        if (c.finding) {
            EXPECT_EQ(issues[0].message, "Column: row spacing is outside the starting range for Quilting cotton. "
                                         "Suggested spacing: 0.40 mm.");
        }
    }
    // A fill in cross stitch mode is not held to the row spacing range, so even 9 mm raises
    // nothing.
    auto cross = makeFill("X", rectangle(0, 0, 10, 10));
    cross.parameters.crossStitchCellSizeMM = 2;
    cross.parameters.spacing = 9;
    EXPECT_TRUE(ofKind(QualityLint::inspect(makeDesign({cross})), Kind::spacing).empty());
}

// The minimum width comes from the fabric: 1.20 mm on leather, 0.80 mm on cotton.
TEST(QualityLint, NarrowSatinAgainstThePreset)
{
    auto satin = makeSatin("Thin", 0, 20, 0.5);
    auto issues = QualityLint::inspect(makeDesign({satin}, std::string("leather")));
    auto narrow = ofKind(issues, Kind::narrowSatin);
    ASSERT_EQ(narrow.size(), 1u);
    EXPECT_EQ(narrow[0].message,
              "Thin: satin narrows to 0.50 mm; Leather starts at 1.20 mm. Widen the rails or use a run stitch.");
    EXPECT_EQ(narrow[0].objectID, satin.base.id);
    // A tapering satin: the narrowest place lies between samples of the two rails.
    SatinObject taper = makeSatin("Taper", 0, 20, 3);
    // The right rail dips to 0.6 at x = 10, where the left rail has no point of its own. Comparing
    // the rails only at their ends would give 3 mm and miss the neck.
    taper.rails.right = Polyline{{{0, 3}, {10, 0.6}, {20, 3}}, false};
    auto tapered = ofKind(QualityLint::inspect(makeDesign({taper})), Kind::narrowSatin);
    ASSERT_EQ(tapered.size(), 1u);
    EXPECT_EQ(tapered[0].message,
              "Taper: satin narrows to 0.60 mm; Quilting cotton starts at 0.80 mm. Widen the rails or use a run "
              "stitch.");
}

// A left rail of one point gives no width to measure. The spacing check must still run, as a
// density of 2 is far above 0.64, and the failed generation becomes a finding of its own after it.
TEST(QualityLint, UnmeasurableRailsSkipOnlyTheWidthTestAndGenerationShowsTheSentence)
{
    auto satin = makeSatin("Broken", 0, 20, 3);
    satin.rails.left.points.resize(1);
    satin.parameters.density = 2;
    auto issues = QualityLint::inspect(makeDesign({satin}));
    EXPECT_EQ(kinds(issues), (std::vector<Kind>{Kind::spacing, Kind::generation}));
    const auto& message = issues[1].message;
    // A match at position 0 means the message starts with this text.
    EXPECT_EQ(message.rfind("Broken: cannot generate stitches: ", 0), 0u) << message;
    // The user should read a sentence, not the name of the error code.
    EXPECT_EQ(message.find("invalidParameter"), std::string::npos) << message;
}

// The limits are strict and the findings of one kind are gathered into one message with a count.
// In the quiet block the jump is 100 tenths, the short stitch 102 - 100 = 2 and the long one 222 -
// 102 = 120, each exactly on its limit.
TEST(QualityLint, StitchStatisticsWordingAndThresholds)
{
    // Exactly 10 mm jump, 0.2 mm stitch, 12 mm stitch and a zero-length stitch: none reported.
    auto quiet = makeImported("Quiet", block(0, {{S, 0, 0}, {J, 100, 0}, {S, 102, 0}, {S, 102, 0}, {S, 222, 0}}));
    EXPECT_TRUE(QualityLint::inspect(makeDesign({quiet})).empty());

    // The jump is 10.1 mm, the stitch from 101 to 102 is 0.1 mm and the one from 102 to 300 is
    // 19.8 mm, so each check fires once.
    auto one = makeImported("One", block(0, {{S, 0, 0}, {J, 101, 0}, {S, 102, 0}, {S, 300, 0}}));
    auto issues = QualityLint::inspect(makeDesign({one}));
    ASSERT_EQ(kinds(issues), (std::vector<Kind>{Kind::longJump, Kind::shortStitch, Kind::longStitch}));
    EXPECT_EQ(issues[0].message, "One: 1 jump inside this object exceeds 10 mm. Review travel and trimming before "
                                 "sewing.");
    EXPECT_EQ(issues[1].message, "One: 1 stitch is shorter than 0.2 mm. Check for needle buildup.");
    EXPECT_EQ(issues[2].message, "One: 1 stitch exceeds 12 mm. Review stitch length for your machine.");

    // Two jumps of about 20 mm share one finding, and both the noun and the verb turn plural.
    auto two = makeImported("Two", block(0, {{S, 0, 0}, {J, 200, 0}, {S, 200, 10}, {J, 400, 0}}));
    auto twoIssues = QualityLint::inspect(makeDesign({two}));
    ASSERT_EQ(twoIssues.size(), 1u);
    EXPECT_EQ(twoIssues[0].message, "Two: 2 jumps inside this object exceed 10 mm. Review travel and trimming before "
                                    "sewing.");
}

// Jump records in a row are joined and measured from where the travel starts to where it ends, not
// along the way. Out to 9 mm and back again therefore counts as no distance, and a stitch between
// two travels keeps them apart.
TEST(QualityLint, OneTravelSplitIntoShortJumpRecordsIsOneLongJump)
{
    struct Case {
        const char* name;
        std::vector<R> records;
        std::size_t longJumps;
    };
    // Every record is 9.1 mm and would pass alone, but together they reach 11 x 91 = 1001 tenths,
    // about 100 mm.
    std::vector<R> split{{S, 0, 0}};
    for (int i = 1; i <= 11; ++i)
        split.push_back({J, i * 91, 0}); // 100 mm in 11 records of 9.1 mm
    split.push_back({S, 1001, 0});
    // The same travel after a trim is harmless, since no thread is carried across it.
    std::vector<R> trimmedAfter{{S, 0, 0}, {T, 0, 0}};
    for (int i = 1; i <= 11; ++i)
        trimmedAfter.push_back({J, i * 91, 0});
    trimmedAfter.push_back({S, 1001, 0});
    const Case cases[] = {
        {"split travel", split, 1},
        {"trimmed travel", trimmedAfter, 0},
        {"there and back", {{S, 0, 0}, {J, 90, 0}, {J, 0, 0}, {S, 1, 0}}, 0},
        {"two separate travels", {{S, 0, 0}, {J, 80, 0}, {J, 160, 0}, {S, 160, 1}, {J, 160, 200}, {S, 160, 201}}, 2},
        {"travel at the end", {{S, 0, 0}, {J, 60, 0}, {J, 120, 0}}, 1},
    };
    for (const auto& c : cases) {
        StitchBlock records(0);
        for (const auto& r : c.records)
            records.append(Stitch(r.kind, Point{r.x, r.y}));
        auto object = makeImported("Split", records);
        auto found = ofKind(QualityLint::inspect(makeDesign({object})), Kind::longJump);
        // An object gets at most one finding of this kind. The number of jumps shows only in its
        // message.
        EXPECT_EQ(found.size(), c.longJumps == 0 ? 0u : 1u) << c.name;
        if (c.longJumps == 1 && found.size() == 1) {
            EXPECT_EQ(found[0].message, "Split: 1 jump inside this object exceeds 10 mm. Review travel and trimming "
                                        "before sewing.")
                << c.name;
        }
        if (c.longJumps == 2 && found.size() == 1) {
            EXPECT_EQ(found[0].message.rfind("Split: 2 jumps", 0), 0u) << c.name;
        }
    }
}

// Runs the real generator on text with every letter of the alphabet, from small to large sizes,
// because gaps within and between letters grow with the height.
TEST(QualityLint, BuiltInLetteringPassesItsOwnJumpCheck)
{
    registerLetteringGeneration();
    for (const EmbroideryFont* font : {&BuiltInFonts::runSans(), &BuiltInFonts::satinSans()}) {
        for (double height : {10.0, 30.0, 60.0}) {
            LetteringObject text(makeBase("Text", 0), "The quick brown fox jumps over the lazy dog", font->id,
                                 LetteringParameters(height, 0, Baseline::straight(), SatinParameters()));
            text.embeddedFont = *font;
            const auto found = ofKind(QualityLint::inspect(makeDesign({text})), Kind::longJump);
            // The streamed text is evaluated only when the expectation fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(found.empty()) << font->id << " " << height << ": " << found.front().message;
        }
    }
}

// Trims an object's own generation makes are reported when either side of the cut lacks a
// lock stitch; imported stitch files are taken as their maker sewed them.
TEST(QualityLint, UntiedTrimsInsideAnObject)
{
    // The lock in these cases is a short step back and forth next to the cut, such as 40, 30, 40,
    // which is 1 mm each way. The version with 4 mm steps does not count. A trim missing a lock on
    // either side or on both counts once, and a trim with nothing sewn after it is not counted.
    struct Case {
        const char* name;
        std::vector<R> records;
        std::size_t untied;
    };
    const Case cases[] = {
        {"bare cut", {{S, 0, 0}, {S, 20, 0}, {S, 40, 0}, {T, 0, 0}, {J, 100, 0}, {S, 100, 0}, {S, 120, 0}}, 1},
        {"locked before only",
         {{S, 0, 0}, {S, 40, 0}, {S, 30, 0}, {S, 40, 0}, {T, 0, 0}, {J, 100, 0}, {S, 100, 0}, {S, 120, 0}},
         1},
        {"locked after only",
         {{S, 0, 0}, {S, 40, 0}, {T, 0, 0}, {J, 100, 0}, {S, 100, 0}, {S, 110, 0}, {S, 100, 0}, {S, 120, 0}},
         1},
        {"two bare cuts",
         {{S, 0, 0}, {S, 40, 0}, {T, 0, 0}, {J, 100, 0}, {S, 100, 0}, {S, 120, 0}, {T, 0, 0}, {J, 200, 0},
          {S, 200, 0}},
         2},
        {"locked on both sides",
         {{S, 0, 0}, {S, 40, 0}, {S, 30, 0}, {S, 40, 0}, {T, 0, 0}, {J, 100, 0}, {S, 100, 0}, {S, 110, 0},
          {S, 100, 0}, {S, 120, 0}},
         0},
        {"a back and forth too long for a lock",
         {{S, 0, 0}, {S, 40, 0}, {S, 0, 0}, {S, 40, 0}, {T, 0, 0}, {J, 100, 0}, {S, 100, 0}, {S, 110, 0},
          {S, 100, 0}},
         1},
        {"trim at the end", {{S, 0, 0}, {S, 40, 0}, {T, 0, 0}}, 0},
    };
    for (const auto& c : cases) {
        StitchBlock records(0);
        for (const auto& r : c.records)
            records.append(Stitch(r.kind, Point{r.x, r.y}));
        // The stub returns the case's records as if the lettering had generated them. It refers to
        // this iteration's block, so it must be replaced before it is called again after the block
        // is gone.
        setLetteringGenerator([&](const LetteringObject&, const GenerationContext&) { return records; });
        LetteringObject text(makeBase("Text", 0), "A", BuiltInFonts::runSans().id,
                             LetteringParameters(10, 0, Baseline::straight(), SatinParameters()));
        text.embeddedFont = BuiltInFonts::runSans();
        const auto found = ofKind(QualityLint::inspect(makeDesign({text})), Kind::untiedTrim);
        EXPECT_EQ(found.size(), c.untied == 0 ? 0u : 1u) << c.name;
        if (c.untied == 1 && found.size() == 1) {
            EXPECT_EQ(found[0].message, "Text: 1 trim inside this object is not tied. Lock the thread before and "
                                        "after each trim so the cut ends cannot pull out.")
                << c.name;
        }
        if (c.untied == 2 && found.size() == 1) {
            EXPECT_EQ(found[0].message.rfind("Text: 2 trims inside this object are not tied.", 0), 0u) << c.name;
        }

        // The very same records in an imported object must stay silent, which shows that the
        // origin decides and not the stitches.
        auto imported = makeImported("Imported", records);
        EXPECT_TRUE(ofKind(QualityLint::inspect(makeDesign({imported})), Kind::untiedTrim).empty()) << c.name;
    }
    // Puts the real generator back, which also drops the last stub and its reference to a block
    // that no longer exists.
    setLetteringGenerator(&LetteringLayout::generate);
}

// The travel is measured from the last stitch of one object to the first of the next: A ends at 1
// mm and B starts at 16 mm, so 15 mm. The finding belongs to the later object, because that is
// where a trim would go.
TEST(QualityLint, TravelBetweenObjectsOfOneColour)
{
    auto a = makeImported("A", block(0, {{S, 0, 0}, {S, 10, 0}}));
    auto farSame = makeImported("B", block(0, {{S, 160, 0}, {S, 170, 0}}));
    auto issues = QualityLint::inspect(makeDesign({a, farSame}));
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].kind, Kind::longTravel);
    EXPECT_EQ(issues[0].objectID, farSame.base.id);
    EXPECT_EQ(issues[0].message,
              "B: travel from the previous object of this color is 15 mm with no trim. Trim before it, or sew it "
              "nearer.");

    // From 1 mm to 11 mm is exactly 10 mm, which is still allowed.
    auto exactly = makeImported("C", block(0, {{S, 110, 0}, {S, 120, 0}}));
    EXPECT_TRUE(QualityLint::inspect(makeDesign({a, exactly})).empty());

    auto otherColour = makeImported("D", block(1, {{S, 160, 0}, {S, 170, 0}}));
    EXPECT_TRUE(QualityLint::inspect(makeDesign({a, otherColour})).empty());

    auto trimmed = farSame;
    trimmed.base.trimBefore = true;
    EXPECT_TRUE(QualityLint::inspect(makeDesign({a, trimmed})).empty());

    // A hidden object between does not break the test; a failing one is skipped too.
    auto hidden = otherColour;
    // This object has another colour, so if it were counted it would part A from B and the travel
    // would go unreported.
    hidden.base.visible = false;
    auto failing = makeSatin("Bad", 0, 10, 3, 0, 0);
    // Without a right rail the satin cannot be generated. It gets its own finding but leaves the
    // needle where A ended, so B is still measured from A.
    failing.rails.right.points.clear();
    auto through = QualityLint::inspect(makeDesign({a, hidden, failing, farSame}));
    EXPECT_EQ(kinds(through), (std::vector<Kind>{Kind::generation, Kind::longTravel}));
}

// The two fills share the edge at x = 20, so a route between them can stay under their stitches.
// With hidden travel switched on, such a route takes the place of the open travel and nothing is
// reported.
TEST(QualityLint, HiddenTravelInsideCoverageIsNotReported)
{
    auto left = makeFill("Left", rectangle(0, 0, 20, 10));
    auto right = makeFill("Right", rectangle(20, 0, 40, 10));
    // Without underlay and with both angles at 0, the fills are left with plain parallel rows.
    left.parameters.underlay.kinds.clear();
    right.parameters.underlay.kinds.clear();
    left.parameters.angle = right.parameters.angle = 0;
    auto design = makeDesign({left, right});
    auto plain = QualityLint::inspect(design);
    design.metadata.hiddenTravel = true;
    auto hidden = QualityLint::inspect(design);
    EXPECT_TRUE(ofKind(hidden, Kind::longTravel).empty());
    // With jumpBefore set the route is not tried.
    design.objects[1].modifyBase([](ObjectBase& base) { base.jumpBefore = true; });
    // The number of findings must return to what it was with hidden travel off.
    EXPECT_EQ(ofKind(QualityLint::inspect(design), Kind::longTravel).size(),
              ofKind(plain, Kind::longTravel).size());
}

// The satins lie 0.1 mm apart, inside the 0.2 mm limit, and each counts the other, so one overlap
// gives two findings. The run between them in sewing order gets none.
TEST(QualityLint, UnderlayOverlapFindingsComeLastInSewingOrder)
{
    auto a = makeSatin("A", 0, 20, 3);
    auto b = makeSatin("B", 0, 20, 3, 0.1);
    auto run = makeRun("Run", {{0, 0}, {5, 0}});
    auto issues = QualityLint::inspect(makeDesign({a, run, b}));
    auto overlaps = ofKind(issues, Kind::underlayOverlap);
    ASSERT_EQ(overlaps.size(), 2u);
    EXPECT_EQ(overlaps[0].objectID, a.base.id);
    EXPECT_EQ(overlaps[1].objectID, b.base.id);
    EXPECT_EQ(overlaps[0].message, "A: underlay comes within 0.2 mm of 1 other object's foundation(s). Review thread "
                                   "buildup and sequencing; this is a proximity check, not a physical sewing "
                                   "prediction.");
    EXPECT_EQ(issues.back(), overlaps[1]);
}

// The smaller scale of the two axes decides: 10 x 0.5 = 5.0 mm just passes and 10 x 0.49 = 4.9 mm
// does not, although the width is unscaled in both cases.
TEST(QualityLint, SmallTextUsesTheConservativeHeight)
{
    // The layout stub returns no objects, so the test does not depend on real glyphs.
    setLetteringLayout([](const LetteringObject&, bool) { return std::vector<DesignObject>{}; });
    LetteringObject lettering;
    lettering.base = makeBase("Name");
    lettering.parameters.heightMM = 10;
    lettering.transform = AffineTransformMM{1, 0, 0, 0.5, 0, 0};
    auto issues = ofKind(QualityLint::inspect(makeDesign({lettering})), Kind::smallText);
    EXPECT_TRUE(issues.empty());
    lettering.transform = AffineTransformMM{1, 0, 0, 0.49, 0, 0};
    issues = ofKind(QualityLint::inspect(makeDesign({lettering})), Kind::smallText);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].message, "Name: text may fall below the 5.0 mm starting size for Quilting cotton, including "
                                 "Arrange compression. This conservative bound requires a sew-out check.");
    // Clears the stub so that it does not reach later tests.
    setLetteringLayout({});
}

// An empty list means that nothing was found, so a stopped check must throw instead of returning
// one. The scope has to live through both calls, as it is what makes the stop request visible to
// them.
TEST(QualityLint, CancellationIsNeverReadAsNoProblems)
{
    std::stop_source source;
    source.request_stop();
    CancellationScope scope(source.get_token());
    // Even a design without objects throws here, since the cancellable check looks at the request
    // itself.
    EXPECT_THROW(QualityLint::inspectCancellable(makeDesign({})), CancellationError);
    // The plain check has no cancellation points of its own, but a cancellation met in
    // generation ends it instead of giving an empty list.
    auto satin = makeSatin("S", 0, 20, 3);
    // The satin is needed so that generation is reached. Other generation errors become findings,
    // but this one must pass through.
    EXPECT_THROW(QualityLint::inspect(makeDesign({satin})), CancellationError);
}

} // namespace
} // namespace qm
