/*
 * Pins down the fabric presets and what applying one does to a design object. The first two tests
 * read the table of presets and the lookup by id; the others build an object, pass it through a
 * looked-up preset's `applying` and inspect the object that comes back. Presets replace thread
 * settings such as spacing, compensation and underlay, while a fill's angle and a satin's rails
 * come through unchanged. Some objects must come back equal to what went in.
 */
#include <gtest/gtest.h>

#include "Engine/Production/Checks/FabricPreset.h"
#include "tests/Engine/Production/ProductionTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;
using K = UnderlayKind;

TEST(FabricPreset, TableMatchesTheBuiltInValues)
{
    // Rows are filled by position, so the seven doubles in the middle must keep this order:
    // swapping two of them still compiles and checks the wrong fields.
    struct Row {
        const char* id;
        const char* name;
        double spacing, compensation, run, satin, text, warning, danger;
        std::set<K> kinds;
        double underlayDensity, inset;
    };
    const std::vector<Row> rows = {
        {"cotton", "Quilting cotton", 0.4, 0.2, 2.5, 0.8, 5.0, 4.5, 6.0, {K::centerRun, K::zigzag}, 2.0, 0.3},
        {"toweling", "Toweling / pile", 0.4, 0.3, 2.5, 1.2, 8.0, 5.5, 8.0, {K::centerRun, K::zigzag}, 1.5, 0.3},
        {"cap", "Cap", 0.45, 0.3, 2.5, 1.0, 6.0, 4.5, 6.0, {K::centerRun, K::zigzag}, 2.0, 0.4},
        {"knit", "Knit / stretch", 0.5, 0.3, 2.5, 1.0, 6.0, 3.5, 5.0, {K::centerRun, K::zigzag}, 2.0, 0.4},
        {"denim", "Denim", 0.45, 0.2, 3.0, 0.8, 5.0, 4.5, 6.0, {K::centerRun}, 2.5, 0.3},
        {"leather", "Leather", 0.6, 0.1, 3.5, 1.2, 7.0, 3.0, 4.5, {K::centerRun}, 3.0, 0.5},
    };
    const auto& all = FabricPreset::all();
    // The assertion ends the test on a size mismatch, which keeps `all[i]` and `all[5]` below
    // within range. Order counts too, since rows are matched by index.
    ASSERT_EQ(all.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].id);
        const auto& p = all[i];
        EXPECT_EQ(p.id, rows[i].id);
        EXPECT_EQ(p.name, rows[i].name);
        // Exact comparison suits these doubles because they are table constants, with no
        // arithmetic expected to round them.
        EXPECT_EQ(p.spacingMM, rows[i].spacing);
        EXPECT_EQ(p.compensationMM, rows[i].compensation);
        EXPECT_EQ(p.runLengthMM, rows[i].run);
        EXPECT_EQ(p.minimumSatinWidthMM, rows[i].satin);
        EXPECT_EQ(p.minimumTextHeightMM, rows[i].text);
        EXPECT_EQ(p.warningDensity, rows[i].warning);
        EXPECT_EQ(p.dangerDensity, rows[i].danger);
        EXPECT_EQ(p.underlay.kinds, rows[i].kinds);
        EXPECT_EQ(p.underlay.density, rows[i].underlayDensity);
        EXPECT_EQ(p.underlay.inset, rows[i].inset);
        EXPECT_TRUE(p.underlay.overrides.empty());
        EXPECT_FALSE(p.explanation.empty());
    }
    EXPECT_EQ(all[5].explanation, "Needle holes are permanent and close punctures can cut the material. Use longer "
                                  "stitches, wider spacing and minimal underlay; test on an offcut.");
}

TEST(FabricPreset, NamedFallsBackToCotton)
{
    EXPECT_EQ(FabricPreset::named(std::nullopt).id, "cotton");
    EXPECT_EQ(FabricPreset::named(std::string("silk")).id, "cotton");
    // Ids match by exact case: "Denim" is the preset's display name, its id is "denim", so this
    // lookup falls back like an unknown one.
    EXPECT_EQ(FabricPreset::named(std::string("Denim")).id, "cotton");
    EXPECT_EQ(FabricPreset::named(std::string("leather")).id, "leather");
}

TEST(FabricPreset, FillGetsSpacingCompensationAndTatamiUnderlay)
{
    FillObject fill = makeFill("F", rectangle(0, 0, 10, 10));
    fill.parameters.pullCompensationPercent = 10;
    fill.parameters.angle = 30;
    auto cotton = FabricPreset::named(std::string("cotton")).applying(fill);
    const auto& p = cotton.as<FillObject>()->parameters;
    EXPECT_EQ(p.spacing, 0.4);
    EXPECT_EQ(p.pullCompensation, 0.2);
    EXPECT_FALSE(p.pullCompensationPercent);
    EXPECT_EQ(p.angle, 30);
    // A fill gets tatami in place of the preset's own underlay kinds, at a density 1.0 above the
    // table's: 2.0 becomes 3.0 for cotton and 3.0 becomes 4.0 for leather. The inset carries over
    // as it is.
    EXPECT_EQ(p.underlay, Underlay({K::tatami}, 3.0, 0.3));
    auto leather = FabricPreset::named(std::string("leather")).applying(fill);
    EXPECT_EQ(leather.as<FillObject>()->parameters.underlay, Underlay({K::tatami}, 4.0, 0.5));
}

TEST(FabricPreset, ToneSpacedAndCrossStitchObjectsAreLeftAlone)
{
    const auto& denim = FabricPreset::named(std::string("denim"));
    SatinObject satin = makeSatin("S", 0, 10, 3);
    // This flag alone exempts the satin; the next test clears it on the same shape and sees the
    // preset applied.
    satin.base.toneSpacing = true;
    EXPECT_EQ(denim.applying(satin), DesignObject(satin));
    FillObject cross = makeFill("C", rectangle(0, 0, 5, 5));
    cross.parameters.crossStitchCellSizeMM = 2.0;
    EXPECT_EQ(denim.applying(cross), DesignObject(cross));
    LetteringObject lettering;
    lettering.base = makeBase("L");
    EXPECT_EQ(denim.applying(lettering), DesignObject(lettering));
}

TEST(FabricPreset, SatinLosesEndDensityAndCompensationsAndTakesTheUnderlay)
{
    SatinObject satin = makeSatin("S", 0, 10, 3);
    satin.base.toneSpacing = false;
    // Each optional setting starts with a value, so finding it empty afterwards proves that the
    // preset cleared it.
    satin.parameters.endDensity = 0.7;
    satin.parameters.startCompensationMM = 0.5;
    satin.parameters.endCompensationMM = 0.5;
    satin.parameters.pullCompensationPercent = 5;
    auto result = FabricPreset::named(std::string("denim")).applying(satin);
    const auto& p = result.as<SatinObject>()->parameters;
    EXPECT_EQ(p.density, 0.45);
    EXPECT_FALSE(p.endDensity);
    EXPECT_FALSE(p.startCompensationMM);
    EXPECT_FALSE(p.endCompensationMM);
    EXPECT_FALSE(p.pullCompensationPercent);
    EXPECT_EQ(p.pullCompensation, 0.2);
    EXPECT_EQ(p.underlay.kinds, std::set<K>{K::centerRun});
    EXPECT_EQ(result.as<SatinObject>()->rails, satin.rails);
}

TEST(FabricPreset, RunAndAppliqueTakeRunLengthAndSpacing)
{
    const auto& leather = FabricPreset::named(std::string("leather"));
    auto run = leather.applying(makeRun("R", {{0, 0}, {10, 0}}));
    EXPECT_EQ(run.as<RunObject>()->parameters.stitchLength, 3.5);
    AppliqueObject applique;
    applique.base = makeBase("A");
    // Plain `auto` copies the parameters, as the object returned by `applying` is a temporary that
    // ends with this statement.
    auto result = leather.applying(applique).as<AppliqueObject>()->parameters;
    EXPECT_EQ(result.runLengthMM, 3.5);
    EXPECT_EQ(result.coverSpacingMM, 0.6);
}

} // namespace
} // namespace qm
