/*
 * Resizes selected objects in small designs and checks the new geometry, the report with its
 * advisory texts, and the refusals. resize changes the design in place and returns a report;
 * resizePreview returns the same report and leaves the design alone. The mode decides what becomes
 * of imported stitches: they keep their records and spread out, or they are resampled. Lettering
 * needs a registered generator, so its test installs one for its own duration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Engine/Editing/DesignResize.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Foundation/ObjectTransformError.h"
#include "EditingTestSupport.h"

namespace qm {
namespace {

using test::makeDesign;
using test::numberedID;
using K = ResizeAdvisory::Kind;

// Makes one jump and then stitches in rows of 100, 2 mm apart, with odd ones 0.1 mm higher. In
// tenths of a millimetre, stitch 99 is at (1980, 1) and stitch 100 at (0, 20), so each new row
// starts with a long stitch back. A count below 1 still yields the jump.
DesignObject importedBlock(std::uint64_t n, int records)
{
    ImportedStitchObject object;
    object.base = ObjectBase(numberedID(n), "Block", 0, Provenance::imported, true, false);
    object.block = StitchBlock(0);
    object.block.append(Stitch::jumpTo(Point{0, 0}));
    for (int i = 1; i < records; ++i)
        object.block.append(Stitch::stitchTo(Point{(i % 100) * 20, (i / 100) * 20 + (i % 2)}));
    return object;
}

DesignObject satin(std::uint64_t n)
{
    SatinObject satin;
    satin.base = ObjectBase(numberedID(n), "Satin", 0, Provenance::authored, true, false);
    satin.rails = SatinRails(Polyline{{{0, 0}, {20, 0}}, false}, Polyline{{{0, 3}, {20, 3}}, false});
    return satin;
}

std::vector<K> kinds(const ResizeReport& report)
{
    std::vector<K> out;
    for (const auto& a : report.advisories)
        out.push_back(a.kind);
    return out;
}

// Gives the first advisory of that kind, or null if there is none. The pointer leads into the
// report's own vector, so the report must outlive it.
const ResizeAdvisory* find(const ResizeReport& report, K kind)
{
    for (const auto& a : report.advisories)
        if (a.kind == kind)
            return &a;
    return nullptr;
}

TEST(DesignResize, ChecksInOrderLeaveTheDesign)
{
    const Design start = makeDesign(2);
    const std::set<Uuid> one{numberedID(1)};
    struct Case {
        const char* name;
        std::set<Uuid> ids;
        double sx, sy;
        std::optional<double> spacing;
        std::function<bool(const std::exception&)> matches;
    };
    auto resizeError = [](ResizeError expected) {
        return [expected](const std::exception& e) {
            auto* r = dynamic_cast<const ResizeError*>(&e);
            return r && *r == expected;
        };
    };
    // The first case breaks two rules, and the spacing error must win over the empty selection.
    // NaN fails every ordering comparison, so a plain test for too small or too large would let it
    // through. Unknown ids alone give no extent to scale; with object 1 beside them there is one,
    // and the error comes from the design instead.
    const std::vector<Case> cases = {
        {"spacing before empty selection", {}, 1, 1, 2.0000001, resizeError(ResizeError::invalidSpacing())},
        {"spacing 0.19", one, 1, 1, 0.19, resizeError(ResizeError::invalidSpacing())},
        {"spacing nan", one, 1, 1, std::nan(""), resizeError(ResizeError::invalidSpacing())},
        {"empty", {}, 1, 1, std::nullopt, resizeError(ResizeError::emptySelection())},
        {"tiny scale", one, 0.0099, 1, std::nullopt, resizeError(ResizeError::invalidScale())},
        {"huge scale", one, 1, 100.5, std::nullopt, resizeError(ResizeError::invalidScale())},
        {"only unknown ids", {numberedID(50)}, 2, 2, std::nullopt, resizeError(ResizeError::unknownExtent())},
        {"mixed unknown id", {numberedID(1), numberedID(50)}, 2, 2, std::nullopt,
         [](const std::exception& e) { return dynamic_cast<const Design::Error*>(&e) != nullptr; }},
    };
    for (const auto& c : cases) {
        Design design = start;
        try {
            (void)resize(design, c.ids, c.sx, c.sy, ResizeMode::densityPreserving, std::nullopt,
                         ResizeLimits::recordsPerBlock, c.spacing, false);
            ADD_FAILURE() << c.name;
        } catch (const std::exception& e) {
            EXPECT_TRUE(c.matches(e)) << c.name << ": " << e.what();
        }
        EXPECT_EQ(design, start) << c.name;
    }
    Design locked = start;
    // One locked object is enough to refuse the whole selection, though object 1 is free.
    locked.objects[1].modifyBase([](ObjectBase& b) { b.locked = true; });
    EXPECT_THROW((void)resize(locked, {numberedID(1), numberedID(2)}, 2, 2, ResizeMode::densityPreserving,
                              std::nullopt, 400000, std::nullopt, false),
                 ObjectTransformError);
    // Both ends of the range are accepted, where 0.0099 and 100.5 above are not.
    for (double factor : {0.01, 100.0}) {
        Design design = start;
        EXPECT_NO_THROW((void)resize(design, one, factor, factor, ResizeMode::densityPreserving, std::nullopt, 400000,
                                     std::nullopt, false));
    }
    EXPECT_EQ(ResizeError::invalidScale().errorDescription(),
              "Enter a finite size between 1% and 10,000% of the current selection.");
}

TEST(DesignResize, RegeneratedTexts)
{
    // Run 1 goes from (12, 0) to (22, 5), so its centre is (17, 2.5). Doubling takes the first
    // point to 17 - 5 × 2 = 7 and 2.5 - 2.5 × 2 = -2.5.
    Design design = makeDesign(2);
    auto report = resize(design, {numberedID(1)}, 2, 2, ResizeMode::densityPreserving, std::nullopt, 400000,
                         std::nullopt, false);
    ASSERT_TRUE(find(report, K::regenerated));
    EXPECT_EQ(find(report, K::regenerated)->message,
              "1 authored object regenerates from source geometry at unchanged spacing and stitch-length settings, so "
              "the stitch count follows the new size.");
    EXPECT_EQ(find(report, K::regenerated)->id(), "design:regenerated");
    // Scaled about the centre of its bounds (12…22, 0…5).
    EXPECT_EQ(design.objects[0].as<RunObject>()->path.points[0], (FPoint{7, -2.5}));
    EXPECT_GT(report.recordsAfter, report.recordsBefore);

    Design two = makeDesign(2);
    auto both = resize(two, {numberedID(1), numberedID(2)}, 2, 2, ResizeMode::densityPreserving, std::nullopt, 400000,
                       std::nullopt, false);
    EXPECT_TRUE(find(both, K::regenerated)->message.starts_with("2 authored objects regenerate from source geometry"));

    // A factor of -1 mirrors without changing the size, so nothing is reported as regenerated, yet
    // the report keeps the sign.
    Design mirrored = makeDesign(2);
    auto mirror = resize(mirrored, {numberedID(1)}, -1, 1, ResizeMode::densityPreserving, std::nullopt, 400000,
                         std::nullopt, false);
    EXPECT_EQ(find(mirror, K::regenerated), nullptr);
    EXPECT_EQ(mirror.scaleX, -1);
}

TEST(DesignResize, TargetSpacing)
{
    Design design;
    design.colors = {ColorStop{RGB(1, 1, 1)}};
    // The satin takes the new spacing and the run does not, which gives the 1 and 1 in the text.
    // At factor 1 the size stays, so the regenerated advisory must be absent.
    design.objects = {satin(1), test::makeRun(2)};
    auto report = resize(design, {numberedID(1), numberedID(2)}, 1, 1, ResizeMode::densityPreserving, std::nullopt,
                         400000, 0.4, false);
    EXPECT_EQ(kinds(report).front(), K::targetSpacing);
    EXPECT_EQ(report.advisories.front().message,
              "Cover spacing 0.4 mm applies to 1 satin, fill or lettering objects. 1 other objects keep their "
              "settings, including photo tones, cross-stitch, runs and imported blocks. Underlay and stitch length "
              "are unchanged; satin gradients keep their ratio.");
    EXPECT_EQ(find(report, K::regenerated), nullptr);
    // The resize puts its entry at the back of the satin's trail, so the change is recorded with
    // the object as well as in the report.
    const auto& trail = *design.objects[0].base().decisionTrail;
    EXPECT_EQ(trail.back().title, "Resize cover spacing");
    EXPECT_EQ(trail.back().detail,
              "Cover row spacing set to 0.4 mm. Satin spacing gradients retain their ratio. Underlay and stitch "
              "length stay as authored; photo tones and cross cells keep their settings.");
}

TEST(DesignResize, ImportedBlocks)
{
    Design design;
    design.colors = {ColorStop{RGB(1, 1, 1)}};
    design.objects = {importedBlock(1, 3410)};
    // Each attempt gets its own copy of the same 3,410 records. Keeping the count scales just the
    // coordinates: stitches grow by 1.5 and no record is added, so the stitching gets sparser.
    Design counted = design;
    auto report = resize(counted, {numberedID(1)}, 1.5, 1.5, ResizeMode::stitchCountPreserving, std::nullopt, 400000,
                         std::nullopt, false);
    const auto* density = find(report, K::importedDensityChanged);
    ASSERT_TRUE(density);
    EXPECT_EQ(density->objectID, numberedID(1));
    EXPECT_EQ(density->message,
              "1 imported stitch block keeps 3,410 records. Stitch lengths change by about ×1.50, so the sewn density "
              "changes with the size. Choose “Keep stitch spacing” to resample them.");
    EXPECT_EQ(counted.objects[0].as<ImportedStitchObject>()->block.stitches().size(), 3410u);

    // Resampling replaces the density advisory with one of its own. The factors 1.5 and 1 differ,
    // which adds the non-uniform one.
    Design resampled = design;
    auto dense = resize(resampled, {numberedID(1)}, 1.5, 1.0, ResizeMode::densityPreserving, std::nullopt, 400000,
                        std::nullopt, false);
    EXPECT_EQ(find(dense, K::importedDensityChanged), nullptr);
    ASSERT_TRUE(find(dense, K::importedResampled));
    EXPECT_TRUE(find(dense, K::importedResampled)->message.starts_with("Block: resampled 3,410 → "));
    EXPECT_TRUE(find(dense, K::nonUniformScale));

    // The block already holds more than 1,000 records, and three times the size at the same
    // spacing needs more still. The refusal must leave the old block in place.
    Design limited = design;
    try {
        (void)resize(limited, {numberedID(1)}, 3, 3, ResizeMode::densityPreserving, std::nullopt, 1000, std::nullopt,
                     false);
        FAIL();
    } catch (const ResizeError& e) {
        EXPECT_EQ(e, ResizeError::recordLimit(1000));
    }
    EXPECT_EQ(limited, design);
}

TEST(DesignResize, FitsAndPreview)
{
    Design design;
    design.objects = {test::makeRun(1)};
    design.objects[0].as<RunObject>()->path.points = {{0, 0}, {50, 20}};
    // The run spans 50 by 20 and the fit is the smaller ratio: min(100/50, 100/20) = 2, then
    // min(40/50, 100/20) = 0.8. A hoop without width gives no scale. resizeScale treats the axes
    // apart: 25/50 = 0.5 and 40/20 = 2.
    EXPECT_EQ(uniformScaleToFit(design, {numberedID(1)}, Hoop("h", 100, 100)), 2.0);
    EXPECT_EQ(uniformScaleToFit(design, {numberedID(1)}, Hoop("h", 40, 100)), 0.8);
    EXPECT_EQ(uniformScaleToFit(design, {numberedID(1)}, Hoop("h", 0, 100)), std::nullopt);
    EXPECT_EQ(resizeScale(design, {numberedID(1)}, 25, 40), (FPoint{0.5, 2}));

    Design hidden = design;
    // The hidden run lies at 500 to 510. If it counted towards the extent, the scale would be
    // 100/510, about 0.2; instead the visible run doubles about its centre (25, 10), to 25 ± 50
    // and 10 ± 20.
    hidden.objects.push_back(test::makeRun(2, 500));
    hidden.objects[1].modifyBase([](ObjectBase& b) { b.visible = false; });
    const DesignObject hiddenBefore = hidden.objects[1];
    (void)resizeToFit(hidden, Hoop("h", 100, 100), ResizeMode::densityPreserving, 400000);
    EXPECT_EQ(hidden.objects[1], hiddenBefore);
    EXPECT_EQ(selectionBounds(hidden, {numberedID(1)}), (FBounds{-25, -10, 75, 30}));

    const Design before = design;
    auto preview = resizePreview(design, {numberedID(1)}, 2, 2, ResizeMode::densityPreserving, std::nullopt, 400000,
                                 std::nullopt, false);
    EXPECT_EQ(design, before);
    // The preview left the design alone, so a real resize from the same start must return an equal
    // report.
    Design applied = design;
    EXPECT_EQ(resize(applied, {numberedID(1)}, 2, 2, ResizeMode::densityPreserving, std::nullopt, 400000, std::nullopt,
                     false),
              preview);
}

TEST(DesignResize, StitchLengthSurvey)
{
    Design design;
    design.objects = {importedBlock(1, 3)};
    auto& block = design.objects[0].as<ImportedStitchObject>()->block;
    // The helper's stitches give way to hand-placed ones. block is a reference into the design, so
    // the survey below sees the new records.
    block = StitchBlock(0);
    block.append(Stitch::jumpTo(Point{0, 0}));
    block.append(Stitch::stitchTo(Point{1, 0}));   // 0.1 mm: short
    block.append(Stitch::stitchTo(Point{1, 0}));   // zero: neither
    block.append(Stitch::trim);
    // The length runs from (1, 0), so a trim in between does not reset the starting point.
    block.append(Stitch::stitchTo(Point{200, 0})); // 19.9 mm: long
    auto advisories = stitchLengthAdvisories(design, {numberedID(1)});
    ASSERT_EQ(advisories.size(), 2u);
    EXPECT_EQ(advisories[0].message, "1 stitch would be shorter than 0.2 mm after this resize. Check for needle buildup.");
    EXPECT_EQ(advisories[1].message, "1 stitch would exceed 12 mm after this resize. Review stitch length for your machine.");
    // Trims and jumps count as records too: one jump, three stitches and one trim.
    EXPECT_EQ(recordCount(design, {numberedID(1)}), 5);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// Lettering goes through the registered lettering generator: a stand-in that sews one
// 10 mm stroke at the lettering's origin.
struct StandInLettering {
    // The generator is set through a free function and stays until the next call. The destructor
    // clears it even when an ASSERT leaves the test early, so it cannot reach later tests; one
    // registered earlier is not put back.
    StandInLettering()
    {
        setLetteringGenerator([](const LetteringObject& lettering, const GenerationContext&) {
            StitchBlock block(lettering.base.colorIndex);
            // Without a transform the origin is 0. Multiplying by 10 turns millimetres into the
            // tenths that stitches use, and the cast drops any finer fraction.
            const double x = lettering.transform ? lettering.transform->tx : 0;
            block.append(Stitch::stitchTo(Point{static_cast<std::int32_t>(x * 10), 0}));
            block.append(Stitch::stitchTo(Point{static_cast<std::int32_t>(x * 10) + 100, 20}));
            return block;
        });
    }
    ~StandInLettering() { setLetteringGenerator(nullptr); }
};

TEST(DesignResize, LetteringUnderlayText)
{
    StandInLettering standIn;
    LetteringObject lettering;
    lettering.base = ObjectBase(numberedID(1), "Text", 0, Provenance::authored, true, false);
    lettering.text = "A";
    Design design;
    design.colors = {ColorStop{RGB(1, 1, 1)}};
    design.objects = {lettering};
    // The stroke runs from (0, 0) to (100, 20) in tenths, hence 10 by 2 mm.
    EXPECT_EQ(geometryBounds(design.objects[0]), (FBounds{0, 0, 10, 2}));
    // The final true turns on underlay adaptation. At factor 1 it is the only thing to report, and
    // the choice is stored in the lettering's parameters, so it stays with the object after this
    // call.
    auto report = resize(design, {numberedID(1)}, 1, 1, ResizeMode::densityPreserving, std::nullopt, 400000,
                         std::nullopt, true);
    ASSERT_EQ(report.advisories.size(), 1u);
    EXPECT_EQ(report.advisories[0].message,
              "1 lettering objects adapt each satin glyph's underlay to its placed width: centre run below 2 mm, edge "
              "run and zigzag from 4 mm when unsupported. Empty underlay stays empty. This rule of thumb follows later "
              "text/size edits; restore font settings in Lettering Properties. Test sew the result.");
    EXPECT_EQ(design.objects[0].as<LetteringObject>()->parameters.adaptUnderlayToWidth, true);
}

} // namespace
} // namespace qm
