/*
 * Pins the wording that generationDecisions and underlayDecision give for a design object: which
 * titles appear, in which order, and how numbers are written into the details. The tests build
 * small objects from the shared helpers, wrap them in a DesignObject and compare strings, so a
 * changed word, default value or number format shows up here. The geometry is only a carrier,
 * since nothing is sewn. The last test repeats some of the texts under a locale with a decimal
 * comma and expects them unchanged.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Generation/GenerationDecisions.h"
#include "Engine/Model/DesignObject.h"

using namespace qm;

namespace {

// The id is fixed, not random, and several objects may share it because each is passed to
// generationDecisions on its own.
ObjectBase base()
{
    return ObjectBase(Uuid::fromString("6A2B3C4D-0000-4000-8000-000000000001"), "Object", 0, Provenance::authored,
                      true, false);
}

// Titles alone show which decisions are present and in what order, so a test can check the shape
// of the list apart from its wording.
std::vector<std::string> titles(const std::vector<DigitizingDecision>& decisions)
{
    std::vector<std::string> result;
    for (const auto& d : decisions)
        result.push_back(d.title);
    return result;
}

std::vector<std::string> details(const std::vector<DigitizingDecision>& decisions)
{
    std::vector<std::string> result;
    for (const auto& d : decisions)
        result.push_back(d.detail);
    return result;
}

// Follows the override count, hence the leading space: "0" + kUnderlayTail reads "0 independent
// setting override(s); ...".
const std::string kUnderlayTail =
    " independent setting override(s); other types use shared settings. Inspect Object Properties for spacing, "
    "inset and stitch length.";

// One closed triangle serves all fill cases, because the expected texts depend on the parameters
// alone. They are taken by value, so the caller's set stays as it was.
FillObject fill(FillParameters parameters)
{
    return FillObject(base(), Polyline{{{0, 0}, {10, 0}, {10, 10}}, true}, {}, std::move(parameters));
}

} // namespace

// A polyline run gives three decisions and a cubic one two: the Corners entry is left out for a
// curve source.
TEST(GenerationDecisions, Run)
{
    // The tie excursion and the corner setback both read 1 mm here, so this case cannot tell which
    // field feeds which text. The shaped run below separates them with 0.75 and 0.4.
    const RunObject polyline(base(), Polyline{{{0, 0}, {10, 0}}, false}, RunParameters(2.5, 1, false, false, 1.0));
    const auto decisions = generationDecisions(DesignObject(polyline));
    EXPECT_EQ(titles(decisions), (std::vector<std::string>{"Running stitch", "Securing stitches", "Corners"}));
    EXPECT_EQ(details(decisions), (std::vector<std::string>{
                                      "1 pass(es), maximum stitch 2.5 mm. Polyline source remains editable.",
                                      "Tie-in off, tie-off off; maximum tie excursion 1 mm.",
                                      "miter, setback 1 mm when active.",
                                  }));

    // One tie flag on and the other off catches a swap of the two. cornerRadiusMM must come out as
    // the setback even though the corner is rounded.
    RunParameters shaped(3.25, 3, true, false, 0.75);
    shaped.corner = CornerStyle::rounded;
    shaped.cornerRadiusMM = 0.4;
    const auto custom = generationDecisions(DesignObject(RunObject(base(), Polyline{{{0, 0}, {10, 0}}, false}, shaped)));
    EXPECT_EQ(details(custom), (std::vector<std::string>{
                                   "3 pass(es), maximum stitch 3.25 mm. Polyline source remains editable.",
                                   "Tie-in on, tie-off off; maximum tie excursion 0.75 mm.",
                                   "rounded, setback 0.4 mm when active.",
                               }));

    const CubicBezierSegment segment(Uuid::fromString("6A2B3C4D-0000-4000-8000-000000000002"), {0, 0}, {1, 1}, {2, 1},
                                     {3, 0});
    const BezierPath curve(Uuid::fromString("6A2B3C4D-0000-4000-8000-000000000003"), {segment}, false);
    // The single pass and the 2.5 mm expected below are the defaults of RunParameters, so a
    // changed default fails here too.
    const auto cubic = generationDecisions(DesignObject(RunObject(base(), curve, RunParameters())));
    EXPECT_EQ(titles(cubic), (std::vector<std::string>{"Running stitch", "Securing stitches"}));
    EXPECT_EQ(cubic[0].detail, "1 pass(es), maximum stitch 2.5 mm. Cubic source remains editable.");
}

TEST(GenerationDecisions, Satin)
{
    SatinObject satin;
    satin.base = base();
    // Only the base was set, so the numbers below pin the satin defaults, including 0.4 mm spacing
    // at both ends and centerRun plus zigzag as underlay.
    const auto defaults = generationDecisions(DesignObject(satin));
    EXPECT_EQ(titles(defaults), (std::vector<std::string>{"Satin cover", "Compensation", "Underlay"}));
    EXPECT_EQ(details(defaults),
              (std::vector<std::string>{
                  "Stitches alternate between the authored rails. Row spacing starts at 0.4 mm and ends at 0.4 mm; "
                  "maximum stitch 10 mm.",
                  "Each side adds 0.2 mm plus half of 0% of local width. Start/end extension: 0 / 0 mm; negative "
                  "values trim.",
                  "Active: centerRun, zigzag. 0" + kUnderlayTail,
              }));

    // Only the end spacing changes: the text must keep 0.4 mm at the start and show 0.8 mm at the
    // end.
    satin.parameters.endDensity = 0.8;
    // The percentage covers both sides together, so each side gets half. At 4 mm local width,
    // 12.5% is 0.5 mm, and one side grows by 0.2 + 0.25 = 0.45 mm.
    satin.parameters.pullCompensationPercent = 12.5;
    // Negative means trimming, so the sign has to survive in the text.
    satin.parameters.startCompensationMM = -0.3;
    satin.parameters.endCompensationMM = 0.25;
    const auto custom = generationDecisions(DesignObject(satin));
    EXPECT_EQ(custom[0].detail, "Stitches alternate between the authored rails. Row spacing starts at 0.4 mm and ends "
                                "at 0.8 mm; maximum stitch 10 mm.");
    EXPECT_EQ(custom[1].detail, "Each side adds 0.2 mm plus half of 12.5% of local width. Start/end extension: -0.3 / "
                                "0.25 mm; negative values trim.");
}

TEST(GenerationDecisions, FillVariants)
{
    const auto defaults = generationDecisions(DesignObject(fill(FillParameters())));
    EXPECT_EQ(titles(defaults), (std::vector<std::string>{"Tatami fill", "Underlay"}));
    EXPECT_EQ(defaults[0].detail, "tatami-standard, row spacing 0.4 mm, angle 45°, maximum stitch 3.5 mm. Holes split "
                                  "rows into separate sewn intervals.");
    EXPECT_EQ(defaults[1].detail, "Active: tatami. 0" + kUnderlayTail);

    // For this pattern the spacing is reported as the distance between offsets, and the angle and
    // stitch length do not appear.
    FillParameters contour;
    contour.patternID = "contour-echo";
    contour.spacing = 1.5;
    const auto echo = generationDecisions(DesignObject(fill(contour)));
    EXPECT_EQ(titles(echo), (std::vector<std::string>{"Contour / echo", "Underlay"}));
    EXPECT_EQ(echo[0].detail,
              "Successive inward vector offsets are 1.5 mm apart. Separate loops use travel; narrow areas may collapse.");

    FillParameters cross;
    // The cell size wins over patternID: although contour-echo is set, the result is Cross-stitch,
    // and no Underlay entry follows it.
    cross.patternID = "contour-echo";
    cross.crossStitchCellSizeMM = 2.5;
    cross.angle = 0;
    const auto crossStitch = generationDecisions(DesignObject(fill(cross)));
    // ASSERT, because the next lines index element 0, which an empty list does not have.
    ASSERT_EQ(crossStitch.size(), 1u);
    EXPECT_EQ(crossStitch[0].title, "Cross-stitch");
    EXPECT_EQ(crossStitch[0].detail, "Complete 2.5 mm cells at 0°. Partial boundary cells and holes are skipped; "
                                     "diagonals use explicit travel.");
}

// "%.3g": three significant digits, exponent form below 1e-4 and from 1e3.
TEST(GenerationDecisions, NumberFormatting)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double stitchLength;
        double spacing;
        const char* expected;
    };
    // Odd values are printed, not rejected: a negative length, nan and inf all reach the text.
    // 999.5 rounds to 1000 at three digits, which pushes it into exponent form as 1e+03, while 10
    // stays plain.
    const Row rows[] = {
        {12.34, 0.4, "tatami-standard, row spacing 0.4 mm, angle 45°, maximum stitch 12.3 mm."},
        {3.5, 1234.5, "tatami-standard, row spacing 1.23e+03 mm, angle 45°, maximum stitch 3.5 mm."},
        {0.00001, 0.15, "tatami-standard, row spacing 0.15 mm, angle 45°, maximum stitch 1e-05 mm."},
        {10, 0, "tatami-standard, row spacing 0 mm, angle 45°, maximum stitch 10 mm."},
        {-2.5, nan, "tatami-standard, row spacing nan mm, angle 45°, maximum stitch -2.5 mm."},
        {inf, 999.5, "tatami-standard, row spacing 1e+03 mm, angle 45°, maximum stitch inf mm."},
    };
    for (const auto& row : rows) {
        FillParameters p;
        p.stitchLength = row.stitchLength;
        p.spacing = row.spacing;
        const std::string detail = generationDecisions(DesignObject(fill(p)))[0].detail;
        // Keeps only the first sentence, the one with the numbers, so the rows need not repeat the
        // fixed remark about holes.
        EXPECT_EQ(detail.substr(0, detail.find(" Holes")), row.expected);
    }
}

TEST(GenerationDecisions, Underlay)
{
    // The last check enables edgeRun but not zigzag, so one of these overrides belongs to a kind
    // that is not sewn.
    const std::vector<UnderlayOverride> two{UnderlayOverride{UnderlayKind::zigzag, 1, 0, 2},
                                            UnderlayOverride{UnderlayKind::edgeRun, 1, 0, 2}};
    // With no kind enabled the overrides do not matter: the text is just "Disabled.", without a
    // count.
    EXPECT_EQ(underlayDecision({}, two), (DigitizingDecision{"Underlay", "Disabled."}));
    // Case order whatever the set holds; every override is counted, enabled or not.
    EXPECT_EQ(underlayDecision({UnderlayKind::tatami, UnderlayKind::centerRun, UnderlayKind::edgeRun}, two),
              (DigitizingDecision{"Underlay", "Active: centerRun, edgeRun, tatami. 2" + kUnderlayTail}));
}

TEST(GenerationDecisions, OtherKinds)
{
    MotifObject motif(base(), Polyline{{{0, 0}, {10, 0}}, false}, "leaf", MotifParameters{4, 0.5, false});
    EXPECT_EQ(generationDecisions(DesignObject(motif)),
              (std::vector<DigitizingDecision>{
                  {"Motif placement", "leaf, size 4 mm and gap 0.5 mm. Repeats follow the source path."}}));
    // The custom motif's name replaces "leaf", and the presence of an area switches the last
    // sentence. The old name and the source path are still in the object and must no longer show.
    motif.customMotif = CustomMotif("Fern", {{0, 0}, {0.5, 0.5}, {1, 0}});
    motif.area = MotifArea();
    EXPECT_EQ(generationDecisions(DesignObject(motif))[0].detail,
              "Fern, size 4 mm and gap 0.5 mm. Complete cells repeat inside the source area, excluding holes.");

    // Thread width and simplification are passed here; the 2 mm offset in the text is not, so it
    // comes from the object's defaults.
    FootprintObject footprint(base(), {}, {}, 0.4, 0.05, FootprintObject::Mode::border);
    EXPECT_EQ(generationDecisions(DesignObject(footprint)),
              (std::vector<DigitizingDecision>{
                  {"Vector footprint",
                   "Border from a saved snapshot of sewn segments; thread width 0.4 mm, simplification 0.05 mm, "
                   "offset 2 mm. Source edits do not automatically refresh this boundary. Cutter export is "
                   "prohibited."}}));
    // Ten characters cover the word and its space; the rest of the text is not compared for this
    // mode.
    footprint.mode = FootprintObject::Mode::knockdown;
    EXPECT_EQ(generationDecisions(DesignObject(footprint))[0].detail.substr(0, 10), "Knockdown ");

    // The text gives the parts and not the sum: 1.5 mm plus half of 0.2 mm makes 1.6 mm. Cover
    // width and spacing are left at their defaults.
    AppliqueParameters ap;
    ap.fabricMarginMM = 1.5;
    ap.cutterKerfMM = 0.2;
    const AppliqueObject applique(base(), Polyline{{{0, 0}, {10, 0}, {10, 10}}, true}, {}, ap);
    EXPECT_EQ(generationDecisions(DesignObject(applique)),
              (std::vector<DigitizingDecision>{
                  {"Appliqué sequence", "Placement run, stop to place fabric, inset tackdown, stop to trim, then "
                                        "zigzag cover. Cover width 3 mm; spacing 0.4 mm."},
                  {"Cutter geometry", "Source-shape margin 1.5 mm plus half the 0.2 mm kerf. Stitch-derived source "
                                      "remains ineligible for cutter export."}}));

    // No glyphs are added, since the text is made from the font id and the parameters.
    LetteringObject lettering;
    lettering.base = base();
    lettering.fontID = "block-sans";
    const std::string letteringDetail = "Font block-sans, height 10 mm. Embedded glyph objects retain their authored "
                                        "stitch parameters; layout applies kerning, spacing and the selected baseline.";
    EXPECT_EQ(generationDecisions(DesignObject(lettering)),
              (std::vector<DigitizingDecision>{{"Lettering settings", letteringDetail}}));
    // Setting the percentage adds a second decision and leaves the first as it was. On a 5 mm
    // column 8% is 0.4 mm, so each side gets 0.2 mm.
    lettering.parameters.satinWidthCompensationPercent = 8;
    EXPECT_EQ(generationDecisions(DesignObject(lettering)),
              (std::vector<DigitizingDecision>{
                  {"Lettering settings", letteringDetail},
                  {"Width-based satin compensation", "Overrides font compensation: each side adds half of 8% of local "
                                                     "column width after Arrange transforms. Run and fill settings "
                                                     "are preserved."}}));

    // A block without records still gives its one decision.
    EXPECT_EQ(generationDecisions(DesignObject(ImportedStitchObject(base(), StitchBlock()))),
              (std::vector<DigitizingDecision>{
                  {"Imported stitch records", "Machine records are retained as stitches. There are no "
                                              "source-generation parameters or inferred digitizing decisions."}}));
}

namespace {

// Switches the C and C++ locales for the lifetime of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name)
    {
        // A null name only queries. The result has to be copied before the next setlocale call,
        // which may overwrite the string it points to.
        const char* current = std::setlocale(LC_ALL, nullptr);
        previous_ = current != nullptr ? current : "C";
        // For a locale that is not installed setlocale returns null and changes nothing, so
        // active() tells the test whether it can go on.
        active_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    // The C locale is process-wide and would leak into later tests. The destructor also runs when
    // a test leaves early through a skip or a failed ASSERT.
    ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

} // namespace

// The application runs under the user's locale: number texts must keep their point.
TEST(GenerationDecisions, NumbersIgnoreACommaLocale)
{
    ScopedLocale german("de_DE.UTF-8");
    if (!german.active())
        GTEST_SKIP() << "LOCALE de_DE.UTF-8 IS NOT INSTALLED: run scripts/install-deps.sh (localedef) to test "
                        "number texts under a comma locale";
    // Proves that printf writes a comma now. If the locale kept the point, the checks below would
    // pass even for code that follows the locale.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale does not use a decimal comma";

    // Same values as the shaped run in the Run test, so the same texts are expected: 3.25 must not
    // turn into 3,25.
    RunParameters shaped(3.25, 3, true, false, 0.75);
    shaped.corner = CornerStyle::rounded;
    shaped.cornerRadiusMM = 0.4;
    const auto decisions =
        generationDecisions(DesignObject(RunObject(base(), Polyline{{{0, 0}, {10, 0}}, false}, shaped)));
    EXPECT_EQ(details(decisions), (std::vector<std::string>{
                                      "3 pass(es), maximum stitch 3.25 mm. Polyline source remains editable.",
                                      "Tie-in on, tie-off off; maximum tie excursion 0.75 mm.",
                                      "rounded, setback 0.4 mm when active.",
                                  }));
    EXPECT_EQ(generationDecisions(DesignObject(fill(FillParameters())))[0].detail,
              "tatami-standard, row spacing 0.4 mm, angle 45°, maximum stitch 3.5 mm. Holes split rows into separate "
              "sewn intervals.");
}
