/*
 * Pins down the row tables the inspector builds for each kind of design object: which rows appear,
 * in what order, with which ranges, and what editing them does to a draft. Drafts come from the
 * support helpers and are varied through modifyPayload, then passed to a row builder. Value rows
 * read and write a draft in place, whereas choice rows return a changed object, or nothing when
 * there is nothing to change. Two shared helpers check the numeric rows; the remaining tests cover
 * side effects, such as what a cross-stitch switch or a new baseline resets or keeps.
 */
#include <gtest/gtest.h>

#include "App/Inspector/InspectorRows.h"
#include "Engine/Generation/FillPattern.h"
#include "tests/App/Inspector/InspectorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// One expected numeric row. The tables below fill it by position, so the order of the fields
// matters. An empty help means that the row has no help topic, and fallback is the number read
// when the draft is of a different kind.
struct Expected {
    std::string label;
    std::string unit;
    double lower;
    double upper;
    double step;
    std::optional<HelpTopic> help;
    double fallback;
};

// Every numeric row of a table matches its expected line, and reads its fallback from a draft
// of another kind, which its setter leaves unchanged.
void expectValueRows(const std::vector<InspectorRow>& rows, const std::vector<Expected>& expected,
                     const DesignObject& other)
{
    // Choices, notes and buttons are skipped, so the expected list holds the numeric rows alone,
    // in table order.
    std::vector<ValueRow> values;
    for (const auto& row : rows)
        if (const auto* value = std::get_if<ValueRow>(&row))
            values.push_back(*value);
    // The loop below indexes both lists by the same i, so unequal lengths must stop here. The
    // assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto& row = values[i];
        const auto& e = expected[i];
        EXPECT_EQ(row.spec.label, e.label);
        EXPECT_EQ(row.spec.unit, e.unit) << e.label;
        EXPECT_DOUBLE_EQ(row.spec.lower, e.lower) << e.label;
        EXPECT_DOUBLE_EQ(row.spec.upper, e.upper) << e.label;
        EXPECT_DOUBLE_EQ(row.spec.step, e.step) << e.label;
        EXPECT_EQ(row.spec.help, e.help) << e.label;
        // Reading a foreign draft must give the fallback instead of failing on the missing payload
        // type.
        EXPECT_DOUBLE_EQ(row.value(other), e.fallback) << e.label;
        DesignObject copy = other;
        // Any number would do here, as the write has to be a no-op. The whole object is compared,
        // so a stray change to another field shows too.
        row.write(copy, 1.25);
        EXPECT_EQ(copy, other) << e.label;
    }
}

// Each numeric row writes what it reads.
void expectRoundTrips(const DesignObject& draft)
{
    // kindRows picks the table from the draft's own kind, so this also covers the step from kind
    // to table.
    for (const auto& row : kindRows(draft)) {
        const auto* value = std::get_if<ValueRow>(&row);
        if (!value)
            continue;
        // A fresh copy for each row keeps one row's write from hiding a fault in the next.
        DesignObject copy = draft;
        // 3.25 lies outside several ranges, such as pull compensation with its upper end of 1.0,
        // and must still come back unchanged. The setter therefore neither clamps nor snaps to the
        // step; the range is for the slider.
        value->write(copy, 3.25);
        EXPECT_DOUBLE_EQ(value->value(copy), 3.25) << value->spec.label;
    }
}

TEST(RowTables, RunAndSatin)
{
    // The local variable hides the helper of the same name from its own declaration onwards, so
    // the helper has to be called with its namespace.
    const auto run = test::run(1);
    EXPECT_EQ(rowTitles(runRows(run)),
              (std::vector<std::string>{"Stitch length", "Passes", "Close path", "Tie-in+Tie-off", "Corners"}));
    // satin(2) still means the helper here. Below the next declaration the name refers to the
    // local object, and this call would no longer compile.
    expectValueRows(runRows(run), {{"Stitch length", "mm", 1.0, 7.0, 0.1, HelpTopic::spacing, 2.5}}, satin(2));
    const auto satin = test::satin(1);
    EXPECT_EQ(rowTitles(satinRows(satin)),
              (std::vector<std::string>{"Row spacing", "Pull compensation", "Max stitch length", "Corners", "Underlay",
                                        "Underlay spacing", "Underlay inset"}));
    expectValueRows(satinRows(satin),
                    {{"Row spacing", "mm", 0.2, 1.5, 0.02, HelpTopic::spacing, 0.4},
                     {"Pull compensation", "mm", 0.0, 1.0, 0.05, HelpTopic::compensation, 0.2},
                     {"Max stitch length", "mm", 3.0, 12.0, 0.5, std::nullopt, 10.0},
                     {"Underlay spacing", "mm", 0.5, 6.0, 0.1, std::nullopt, 2.0},
                     {"Underlay inset", "mm", 0.0, 2.0, 0.05, std::nullopt, 0.3}},
                    run);
    expectRoundTrips(run);
    expectRoundTrips(satin);
}

TEST(RowTables, FillTraitsChooseTheRows)
{
    // The order of these copies matters: crossContour is taken after the contour pattern is set,
    // so it carries both traits, and photoCross likewise carries coverage and cross-stitch.
    auto contour = fill(1);
    setFillPattern(contour, std::string(FillPattern::contourID));
    auto crossContour = contour;
    setCrossStitch(crossContour, true);
    auto photo = fill(1);
    // The presence of a coverage field is enough to make the fill a photo fill; its contents are
    // left at their defaults. std::get throws if the payload is not a fill.
    photo.modifyPayload([](DesignObject::Payload& p) { std::get<FillObject>(p).coverage = PhotoCoverageField{}; });
    auto photoCross = photo;
    setCrossStitch(photoCross, true);
    struct Case {
        const char* name;
        DesignObject draft;
        std::vector<std::string> rows;
    };
    // The comparison covers the full text of the note, so a change of wording has to be made here
    // as well.
    const std::string note = "note: Adjust angle, spacing and stitch length. To use patterns or compensation, convert "
                             "to an ordinary fill; Undo restores photo coverage.";
    // Cross-stitch outranks the contour pattern: the first row becomes the cell size, the angle is
    // again the fill angle, and pattern, compensation and underlay disappear. Photo coverage
    // replaces the pattern and compensation rows with a note and a convert button, and also leaves
    // out the cross-stitch switch.
    const std::vector<Case> cases = {
        {"ordinary",
         fill(1),
         {"Row spacing", "Stitch length", "Fill angle", "Pattern", "Pull compensation", "Underlay", "Underlay spacing",
          "Underlay inset", "Cross-stitch fill"}},
        {"contour",
         contour,
         {"Contour spacing", "Stitch length", "Underlay angle", "Pattern", "Pull compensation", "Underlay",
          "Underlay spacing", "Underlay inset", "Cross-stitch fill"}},
        {"contour cross-stitch", crossContour, {"Cross cell size", "Stitch length", "Fill angle", "Cross-stitch fill"}},
        {"photo",
         photo,
         {"Row spacing", "Stitch length", "Fill angle", note, "Convert to Ordinary Fill", "Underlay",
          "Underlay spacing", "Underlay inset"}},
        {"photo cross-stitch", photoCross, {"Cross cell size", "Stitch length", "Fill angle", note,
                                            "Convert to Ordinary Fill"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rowTitles(fillRows(c.draft)), c.rows) << c.name;

    expectValueRows(fillRows(fill(1)),
                    {{"Row spacing", "mm", 0.2, 2.0, 0.02, HelpTopic::spacing, 0.4},
                     {"Stitch length", "mm", 1.0, 7.0, 0.1, HelpTopic::spacing, 3.5},
                     {"Fill angle", "°", 0, 180, 1.0, std::nullopt, 45},
                     {"Pull compensation", "mm", 0.0, 1.0, 0.05, HelpTopic::compensation, 0.15},
                     {"Underlay spacing", "mm", 0.5, 6.0, 0.1, std::nullopt, 2.0},
                     {"Underlay inset", "mm", 0.0, 2.0, 0.05, std::nullopt, 0.3}},
                    run(2));
    // Only the first row changes its meaning under cross-stitch. Stitch length and angle keep the
    // ranges and fallbacks they have in an ordinary fill.
    expectValueRows(fillRows(crossContour),
                    {{"Cross cell size", "mm", 1.0, 6.0, 0.1, std::nullopt, 2.5},
                     {"Stitch length", "mm", 1.0, 7.0, 0.1, HelpTopic::spacing, 3.5},
                     {"Fill angle", "°", 0, 180, 1.0, std::nullopt, 45}},
                    run(2));
    expectRoundTrips(fill(1));

    const auto pattern = findRow<ChoiceRow>(fillRows(fill(1)), "Pattern");
    // front() and back() below need a filled list, so the count is asserted first.
    ASSERT_EQ(pattern.choices.size(), 19u);
    EXPECT_EQ(pattern.choices.front().key, "tatami-standard");
    EXPECT_EQ(pattern.choices.back().title, "Contour / echo");
    EXPECT_EQ(pattern.choices.back().key, "contour-echo");
    EXPECT_EQ(pattern.selected, "tatami-standard");
    EXPECT_EQ(pattern.undoLabel, "Fill Pattern");
}

TEST(RowTables, CrossStitchToggleAndContourPatternSideEffects)
{
    auto object = fill(1);
    // Each of these fields gets a value unlike the one expected later, so that a reset cannot be
    // mistaken for a value that was there from the start. The seed is the exception: it must
    // survive.
    object.modifyPayload([](DesignObject::Payload& p) {
        auto& f = std::get<FillObject>(p).parameters;
        f.pullCompensationPercent = 12;
        f.jitterAmount = 0.3;
        f.jitterSeed = 77;
        f.crossStitchCellSizeMM = 4.0;
    });
    auto on = object;
    // The draft already has a 4.0 mm cell. Switching off drops that size, so switching on again
    // starts from 2.5 instead of returning to 4.0.
    setCrossStitch(on, false);
    setCrossStitch(on, true);
    const auto& p = on.as<FillObject>()->parameters;
    EXPECT_EQ(p.crossStitchCellSizeMM, 2.5);
    EXPECT_EQ(p.pullCompensation, 0);
    EXPECT_FALSE(p.pullCompensationPercent);
    // Switching on clears the underlay kinds as well, leaving 2.0 mm spacing and 0.3 mm inset.
    EXPECT_EQ(p.underlay, Underlay({}, 2.0, 0.3));
    EXPECT_EQ(p.jitterAmount, 0);
    // Only the amount of jitter is zeroed. The seed stays, so the same random pattern is available
    // once an amount is set again.
    EXPECT_EQ(p.jitterSeed, 77u);
    auto off = on;
    setCrossStitch(off, false);
    EXPECT_FALSE(off.as<FillObject>()->parameters.crossStitchCellSizeMM);
    EXPECT_EQ(off.as<FillObject>()->parameters.underlay, Underlay({}, 2.0, 0.3)); // nothing restored

    auto contour = object;
    // Choosing the contour pattern clears the jitter amount and the percentage compensation, but
    // again not the seed.
    setFillPattern(contour, "contour-echo");
    EXPECT_EQ(contour.as<FillObject>()->parameters.jitterAmount, 0);
    EXPECT_FALSE(contour.as<FillObject>()->parameters.pullCompensationPercent);
    EXPECT_EQ(contour.as<FillObject>()->parameters.jitterSeed, 77u);
    auto back = contour;
    // Leaving the contour pattern changes the pattern alone; the earlier jitter of 0.3 does not
    // come back.
    setFillPattern(back, "tatami-5");
    EXPECT_EQ(back.as<FillObject>()->parameters.patternID, "tatami-5");
    EXPECT_EQ(back.as<FillObject>()->parameters.jitterAmount, 0);
}

TEST(RowTables, MotifApplicqueAndFootprint)
{
    expectValueRows(motifRows(motif(1)),
                    {{"Motif size", "mm", 2.0, 20.0, 0.5, std::nullopt, 6.0},
                     {"Gap between motifs", "mm", 0.0, 10.0, 0.25, std::nullopt, 1.0}},
                    run(2));
    const auto picker = findRow<ChoiceRow>(motifRows(motif(1)), "Motif");
    EXPECT_EQ(picker.selected, "chevron");
    ASSERT_EQ(picker.choices.size(), 3u);
    EXPECT_EQ(picker.choices[1].title, "Chevron");

    auto custom = motif(1);
    // An embedded motif adds a fourth choice after the three built-in ones and becomes the
    // selected one, whatever motifID says.
    custom.modifyPayload([](DesignObject::Payload& p) {
        std::get<MotifObject>(p).customMotif = CustomMotif{"Leaf", {{0, 0}, {1, 1}}};
    });
    const auto embedded = findRow<ChoiceRow>(motifRows(custom), "Motif");
    ASSERT_EQ(embedded.choices.size(), 4u);
    EXPECT_EQ(embedded.choices.back().title, "Leaf (embedded)");
    EXPECT_EQ(embedded.selected, "embedded-custom");
    // Choosing the entry that is already embedded returns nothing, so there is no edit to apply.
    EXPECT_FALSE(embedded.choose(custom, "embedded-custom"));
    const auto triangle = embedded.choose(custom, "triangle");
    ASSERT_TRUE(triangle);
    // Picking a built-in motif has to remove the embedded one too, since an embedded motif would
    // otherwise remain the selected choice.
    EXPECT_FALSE(triangle->as<MotifObject>()->customMotif);
    EXPECT_EQ(triangle->as<MotifObject>()->motifID, "triangle");

    expectValueRows(appliqueRows(applique(1)),
                    {{"Run stitch length", "mm", 1.0, 6.0, 0.1, HelpTopic::applique, 2.5},
                     {"Tackdown inset", "mm", 0.0, 3.0, 0.1, HelpTopic::applique, 0.5},
                     {"Cover width", "mm", 1.0, 8.0, 0.1, std::nullopt, 3.0},
                     {"Cover spacing", "mm", 0.2, 1.5, 0.02, HelpTopic::spacing, 0.4},
                     {"Max cover stitch", "mm", 3.0, 12.0, 0.5, std::nullopt, 10.0}},
                    run(2));
    // The fabric margin and cutter kerf stay as they are whatever row is edited.
    auto withMargin = applique(1);
    // No row shows these two values, so a setter that rebuilt the parameters from the visible rows
    // would lose them.
    withMargin.modifyPayload([](DesignObject::Payload& p) {
        auto& a = std::get<AppliqueObject>(p).parameters;
        a.fabricMarginMM = 1.5;
        a.cutterKerfMM = 0.2;
    });
    for (const auto& row : appliqueRows(withMargin)) {
        auto copy = withMargin;
        // Appliqué rows are all numeric at present. A row of another type would make std::get
        // throw here.
        std::get<ValueRow>(row).write(copy, 2.0);
        EXPECT_EQ(copy.as<AppliqueObject>()->parameters.fabricMarginMM, 1.5);
        EXPECT_EQ(copy.as<AppliqueObject>()->parameters.cutterKerfMM, 0.2);
    }

    // One footprint serves both lists below: the flag passed to footprintRows decides between fill
    // and run rows, while the object's mode stays at knockdown.
    const FootprintObject footprint(base(1, "Footprint"), {line({{0, 0}, {10, 0}, {10, 10}}, true)}, {}, 0.4, 0.1,
                                    FootprintObject::Mode::knockdown);
    EXPECT_EQ(rowTitles(footprintRows(footprint, true)),
              (std::vector<std::string>{"Mode", "Boundary offset", "Fill spacing", "Fill angle", "Max fill stitch"}));
    EXPECT_EQ(rowTitles(footprintRows(footprint, false)),
              (std::vector<std::string>{"Mode", "Boundary offset", "Run stitch length", "Passes"}));
    expectValueRows(footprintRows(footprint, true),
                    {{"Boundary offset", "mm", -5.0, 5.0, 0.1, std::nullopt, 0},
                     {"Fill spacing", "mm", 0.4, 5.0, 0.1, HelpTopic::spacing, 1.5},
                     {"Fill angle", "°", 0, 180, 1.0, std::nullopt, 45},
                     {"Max fill stitch", "mm", 1.0, 12.0, 0.1, std::nullopt, 4.0}},
                    run(2));
    expectValueRows(footprintRows(footprint, false),
                    {{"Boundary offset", "mm", -5.0, 5.0, 0.1, std::nullopt, 0},
                     {"Run stitch length", "mm", 1.0, 6.0, 0.1, HelpTopic::spacing, 2.5}},
                    run(2));
    const auto passes = findRow<ChoiceRow>(footprintRows(footprint, false), "Passes");
    EXPECT_EQ(passes.selected, "1");
    EXPECT_EQ(passes.choices[2].title, "Triple");
    // The key is the number of passes as text, not the position in the list: the entry at index 2
    // has key "3" and stores 3.
    EXPECT_EQ(passes.choose(footprint, "3")->as<FootprintObject>()->run.passes, 3);
}

TEST(RowTables, Corners)
{
    // Runs and satins store corners differently. A run keeps an optional style, where empty stands
    // for miter, plus an optional radius; a satin always has a style and no radius is checked for
    // it.
    struct Case {
        const char* name;
        DesignObject object;
        std::string choice;
        std::optional<CornerStyle> runCorner;
        std::optional<double> radius;
        CornerStyle satinCorner;
    };
    auto withRadius = run(1);
    withRadius.modifyPayload([](DesignObject::Payload& p) { std::get<RunObject>(p).parameters.cornerRadiusMM = 2.5; });
    // Copied after the radius was set, so this run has both a rounded corner and 2.5 mm.
    auto rounded = withRadius;
    rounded.modifyPayload([](DesignObject::Payload& p) {
        std::get<RunObject>(p).parameters.corner = CornerStyle::rounded;
    });
    // A run without a radius gets 1.0 the first time it is rounded. An existing 2.5 survives both
    // capped and miter, so going back to rounded later finds it again.
    const std::vector<Case> cases = {
        {"run rounded, first radius", run(1), "rounded", CornerStyle::rounded, 1.0, CornerStyle::miter},
        {"run capped keeps radius", withRadius, "capped", CornerStyle::capped, 2.5, CornerStyle::miter},
        {"run miter stores none, keeps radius", rounded, "miter", std::nullopt, 2.5, CornerStyle::miter},
        {"satin miter", satin(1), "miter", std::nullopt, std::nullopt, CornerStyle::miter},
        {"satin capped", satin(1), "capped", std::nullopt, std::nullopt, CornerStyle::capped},
    };
    for (const auto& c : cases) {
        const auto row = findRow<ChoiceRow>(kindRows(c.object), "Corners");
        EXPECT_EQ(row.undoLabel, "Corners");
        EXPECT_EQ(row.choices.size(), 3u);
        EXPECT_EQ(row.choices[0].title, "Miter");
        const auto chosen = row.choose(c.object, c.choice);
        ASSERT_TRUE(chosen) << c.name;
        // as gives null for another kind, which separates runs from satins. Each branch checks
        // only its own columns, so satinCorner is ignored in the run cases and the other two in
        // the satin cases.
        if (const auto* r = chosen->as<RunObject>()) {
            EXPECT_EQ(r->parameters.corner, c.runCorner) << c.name;
            EXPECT_EQ(r->parameters.cornerRadiusMM, c.radius) << c.name;
        } else {
            EXPECT_EQ(chosen->as<SatinObject>()->parameters.corner, c.satinCorner) << c.name;
        }
    }
    // Asked about a draft that is not a run, the reader answers miter, the same answer as for a
    // run with no stored style.
    EXPECT_EQ(readRunCorner(satin(1)), CornerStyle::miter);
    EXPECT_EQ(findRow<ChoiceRow>(runRows(run(1)), "Corners").selected, "miter");
}

TEST(RowTables, UnderlaySectionButtonsAndRows)
{
    auto bare = satin(1);
    // An empty set of kinds means no underlay, yet the spacing and inset are still stored beside
    // it.
    writeSatinUnderlay(bare, Underlay({}, 2.4, 0.6));
    auto rows = satinRows(bare);
    const auto buttons = findRow<UnderlayButtons>(rows, "Underlay");
    ASSERT_EQ(buttons.buttons.size(), 4u);
    EXPECT_EQ(buttons.buttons[0].title, "Center run");
    EXPECT_EQ(buttons.buttons[3].title, "Tatami");
    for (const auto& button : buttons.buttons)
        EXPECT_FALSE(button.on);
    // The full satin table has seven rows; without the two underlay values, five remain.
    EXPECT_EQ(rows.size(), 5u); // no spacing or inset rows without a kind

    Underlay withOverride({UnderlayKind::zigzag, UnderlayKind::centerRun}, 2.4, 0.6);
    // This override belongs to the kind that is switched off next. It has to stay in the list, so
    // that its settings are not lost with the toggle.
    withOverride.overrides.push_back({UnderlayKind::zigzag, 1.0, 0.2, 2.0});
    const auto off = toggledUnderlay(withOverride, UnderlayKind::zigzag);
    EXPECT_EQ(off.kinds, std::set<UnderlayKind>{UnderlayKind::centerRun});
    EXPECT_EQ(off.overrides, withOverride.overrides);
    EXPECT_EQ(off.density, 2.4);
    // Removing the last kind is allowed and leaves an empty set, with the shared inset untouched.
    const auto none = toggledUnderlay(off, UnderlayKind::centerRun);
    EXPECT_TRUE(none.kinds.empty());
    EXPECT_EQ(none.inset, 0.6);

    // A read of a draft of another kind gives no kinds, 2.0 mm and 0.3 mm.
    EXPECT_EQ(readFillUnderlay(run(1)), Underlay({}, 2.0, 0.3));
    EXPECT_EQ(readSatinUnderlay(fill(1)), Underlay({}, 2.0, 0.3));
}

TEST(RowTables, LetteringRowsAndBaselines)
{
    const auto single = lettering(1);
    EXPECT_EQ(rowTitles(letteringRows(single, false)),
              (std::vector<std::string>{"Text", "Font", "Cap height", "Letter spacing", "Align", "Baseline",
                                        "note: On the canvas: pull the ↘ handle at the end of the text down to curve "
                                        "it, ↕ for cap height, ✥ to move."}));
    expectValueRows(letteringRows(single, false),
                    {{"Cap height", "mm", 3, 100, 0.5, HelpTopic::lettering, 10},
                     {"Letter spacing", "×h", -0.2, 1.0, 0.02, std::nullopt, 0}},
                    run(2));

    struct Step {
        int choice;
        Baseline expected;
    };
    auto object = single;
    // Each step starts from the result of the one before, so the order counts. A straight line has
    // no radius and the arc begins at 40; the circle takes over that 40, and the way back to an
    // arc keeps it.
    const Step steps[] = {{1, Baseline::arc(40)}, {2, Baseline::circle(40, true)}, {1, Baseline::arc(40)},
                          {0, Baseline::straight()}};
    // The rows are built anew for every step, because the choice depends on the object as it
    // stands then.
    const auto baselineRow = [](const DesignObject& o) { return findRow<ChoiceRow>(kindRows(o), "Baseline"); };
    for (const auto& step : steps) {
        object = *baselineRow(object).choose(object, std::to_string(step.choice));
        EXPECT_EQ(object.as<LetteringObject>()->parameters.baseline, step.expected) << step.choice;
    }
    // The radius never falls below the cap height.
    auto tall = single;
    tall.modifyPayload([](DesignObject::Payload& p) {
        auto& l = std::get<LetteringObject>(p).parameters;
        l.heightMM = 30;
        // The radius of 20 is deliberately below the cap height of 30. Either choice raises it to
        // 30, and choosing the circle again keeps its direction flag at false.
        l.baseline = Baseline::circle(20, false);
    });
    EXPECT_EQ(baselineRow(tall).choose(tall, "1")->as<LetteringObject>()->parameters.baseline, Baseline::arc(30));
    EXPECT_EQ(baselineRow(tall).choose(tall, "2")->as<LetteringObject>()->parameters.baseline,
              Baseline::circle(30, false));

    auto multi = lettering(1, "A\nB", false);
    // The text has two lines but already carries an arc. The row is disabled, not reset: the arc
    // stays, which is why a Radius row is still listed.
    multi.modifyPayload([](DesignObject::Payload& p) {
        std::get<LetteringObject>(p).parameters.baseline = Baseline::arc(50);
    });
    const auto rows = kindRows(multi);
    EXPECT_EQ(rowTitles(rows), (std::vector<std::string>{"Text", "Font", "Cap height", "Letter spacing",
                                                         "Line spacing", "Align", "Baseline", "Radius",
                                                         "note: Arc and circle baselines take a single line."}));
    EXPECT_FALSE(findRow<ChoiceRow>(rows, "Baseline").enabled);
    EXPECT_DOUBLE_EQ(findRow<ValueRow>(rows, "Line spacing").value(multi), 1.3);
    const auto font = findRow<FontRow>(rows, "Font");
    EXPECT_EQ(font.title, "quillmarsh-sans-satin-1");
    EXPECT_FALSE(font.canBrowseCharacters);
}

// The radius row's range starts at the cap height (at least 3 mm) and never passes its end,
// whatever cap height was typed.
TEST(RowTables, RadiusRangeIsNeverInverted)
{
    struct Case {
        double capHeight;
        double lower;
    };
    // The lower end is the cap height held between 3 and 400: 2 gives 3, 399.5 stays, and 650
    // gives 400. From 400 upwards the range shrinks to a single value.
    const Case cases[] = {{5, 5}, {2, 3}, {10, 10}, {399.5, 399.5}, {400, 400}, {650, 400}};
    for (const auto& c : cases) {
        auto object = lettering(1);
        object.modifyPayload([&](DesignObject::Payload& p) {
            auto& l = std::get<LetteringObject>(p).parameters;
            l.heightMM = c.capHeight;
            // 700 is beyond the upper end, so the table must also cope with a stored radius
            // outside its range.
            l.baseline = Baseline::circle(700, true);
        });
        const auto radius = findRow<ValueRow>(kindRows(object), "Radius");
        EXPECT_DOUBLE_EQ(radius.spec.lower, c.lower) << c.capHeight;
        EXPECT_DOUBLE_EQ(radius.spec.upper, 400) << c.capHeight;
        EXPECT_LE(radius.spec.lower, radius.spec.upper) << c.capHeight;
        // Writing the radius keeps the direction.
        auto copy = object;
        // For the larger cap heights 120 is below the lower end, and it is stored all the same.
        radius.write(copy, 120);
        EXPECT_EQ(copy.as<LetteringObject>()->parameters.baseline, Baseline::circle(120, true));
    }
}

TEST(RowTables, KindSummaries)
{
    auto curveRun = run(1);
    const CubicBezierSegment segment(id(50), {0, 0}, {5, 5}, {10, 5}, {15, 0});
    curveRun.modifyPayload([&](DesignObject::Payload& p) {
        auto& r = std::get<RunObject>(p);
        // The curve is set and the path emptied, so the summary has to be chosen by the curve.
        r.curve = BezierPath(id(51), {segment}, false);
        r.path = Polyline{};
    });
    struct Case {
        DesignObject object;
        std::string summary;
    };
    const std::vector<Case> cases = {
        {run(1), "Run stitch along an editable path."},
        {curveRun, "Run stitch along an editable curve."},
        {satin(1), "Satin column between two editable rails."},
        {fill(1), "Fill generated inside an editable outline."},
        {motif(1), "Motifs placed along an editable path."},
        {applique(1), "Appliqué with generated placement, tackdown and cover."},
        {lettering(1), "Lettering generated from editable text."},
        {imported(1), "Imported stitches. Recover them to edit as geometry."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kindSummary(c.object), c.summary);
    // Imported stitches have a summary but nothing to edit, so their table is empty.
    EXPECT_TRUE(kindRows(imported(1)).empty());
}

} // namespace
} // namespace qm
