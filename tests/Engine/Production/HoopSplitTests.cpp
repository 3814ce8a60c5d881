/*
 * Splits designs too large for one hoop into sections and checks that the sections together sew
 * what the whole design does. An automatic grid, one straight seam or a closed polygon gives a
 * plan, which names its objects by ID and so is prepared with the design it was made from. The
 * tests either inspect the plan or turn it into section designs, generate their stitches and
 * compare needle points with the original's. Plans and hoops are in millimetres but stitch records
 * in tenths, hence the factors of 10.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Production/HoopSplit/HoopSplitting.h"
#include "tests/Engine/Generation/StitchPng.h"
#include "tests/Engine/Production/ProductionTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;
using Case = HoopSplitError::Case;

// Runs the body and returns the case of the HoopSplitError it throws, or nullopt when it finishes.
// An exception of another type passes through and fails the test.
template <class F>
std::optional<Case> splitFailure(F&& body)
{
    try {
        body();
    } catch (const HoopSplitError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

// A design of a large fill, a satin crossing it and a run, about 180 × 120 mm.
Design largeDesign()
{
    auto fill = makeFill("Field", rectangle(0, 0, 180, 120));
    fill.parameters.spacing = 1.5;
    // Without underlay the fill sews just its rows, on which the trim limit in
    // SectionsSewEveryStitchOnceAndFit is reckoned.
    fill.parameters.underlay.kinds.clear();
    auto satin = makeSatin("Band", 10, 170, 6, 57, 1);
    auto run = makeRun("Outline", {{5, 5}, {175, 5}, {175, 115}, {5, 115}}, 2);
    Design design = makeDesign({fill, satin, run});
    design.name = "Quilt";
    return design;
}

// Collects the distinct needle points of a design, leaving out jumps, trims and blocks whose
// colour index is paletteLimit or higher. Being a set, it holds a point once however often the
// design sews it, so counts added up from several sections count sections, not stitches.
std::set<std::pair<std::int32_t, std::int32_t>> sewnPoints(const Design& design, std::int64_t paletteLimit)
{
    std::set<std::pair<std::int32_t, std::int32_t>> points;
    auto sequence = generateDetailedSequence(design, GenerationContext{}).sequence;
    for (const auto& block : sequence.blocks) {
        if (block.colorIndex >= paletteLimit)
            continue;
        for (const auto& record : block.stitches())
            if (record.kind == Stitch::Kind::stitch)
                points.insert({record.point.x, record.point.y});
    }
    return points;
}

TEST(HoopSplit, ErrorsAndTheirSentences)
{
    EXPECT_EQ(userFacingMessage(HoopSplitError(Case::tooManySections)),
              "This split exceeds 100 sections. Choose a larger hoop or a smaller design.");
    Design design = largeDesign();
    EXPECT_EQ(splitFailure([&] { HoopSplitting::autoSplit(makeDesign({}), Hoop{"H", 100, 100}, 0, false, false); }),
              Case::emptyDesign);
    EXPECT_EQ(splitFailure([&] { HoopSplitting::autoSplit(design, Hoop{"H", 0, 100}, 0, false, false); }),
              Case::invalidHoop);
    // An overlap as wide as the hoop's 100 mm side leaves no usable width; negative and infinite
    // overlaps are refused too.
    for (double overlap : {100.0, -1.0, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(splitFailure([&] { HoopSplitting::autoSplit(design, Hoop{"H", 100, 150}, overlap, false, false); }),
                  Case::invalidOverlap)
            << overlap;
    // Negative zero compares equal to zero, so it must not be taken for a negative overlap.
    EXPECT_NO_THROW(HoopSplitting::autoSplit(design, Hoop{"H", 100, 150}, -0.0, false, false));
    // The limit itself is allowed: 180 mm / 1.8 mm gives 100 columns in one row. At 1.79 mm the
    // quotient is about 100.6, so 101 columns are needed and the split is refused.
    EXPECT_EQ(splitFailure([&] { HoopSplitting::autoSplit(design, Hoop{"H", 1.8, 200}, 0, false, false); }),
              std::nullopt);
    EXPECT_EQ(splitFailure([&] { HoopSplitting::autoSplit(design, Hoop{"H", 1.79, 200}, 0, false, false); }),
              Case::tooManySections);
    // The design begins at x = 0, so a seam there would leave nothing on its left.
    EXPECT_EQ(splitFailure([&] { HoopSplitting::manualSplit(design, SplitAxis::vertical, 0, Hoop{"H", 100, 130},
                                                            false); }),
              Case::invalidPosition);
    // This boundary encloses the whole design, leaving nothing outside it to form another section.
    EXPECT_EQ(splitFailure([&] {
                  HoopSplitting::polygonSplit(design, rectangle(-10, -10, 300, 300), Hoop{"H", 100, 130});
              }),
              Case::invalidBoundary);
    // The outline lies within the design, so being open is what makes it unusable as a boundary.
    Polyline open = rectangle(50, 50, 60, 60);
    open.closed = false;
    EXPECT_EQ(splitFailure([&] { HoopSplitting::polygonSplit(design, open, Hoop{"H", 100, 130}); }),
              Case::invalidBoundary);
}

TEST(HoopSplit, AutomaticGridOfWholeObjects)
{
    Design design = largeDesign();
    // Usable 90 × 110 mm: 2 columns, 2 rows of 90 × 60 mm cells.
    auto plan = HoopSplitting::autoSplit(design, Hoop{"H", 100, 120}, 10, false, false);
    ASSERT_EQ(plan.sections.size(), 4u);
    // Sections run row by row, so index 1 is the right cell of the first row. Each cell grows by
    // half the overlap, 5 mm, towards its neighbours but not past the design's edge: x starts at
    // 90 - 5 = 85 and y ends at 60 + 5 = 65.
    EXPECT_EQ(plan.sections[1].rectMM, (FBounds{85, 0, 180, 65}));
    EXPECT_EQ(plan.sections[2].rectMM, (FBounds{0, 55, 95, 120}));
    // Fill centre (90, 60) lies on both boundaries: the larger cells.
    EXPECT_EQ(plan.sections[3].objectIDs.front(), design.objects[0].id());
    // Vertical seam x = 90: y = 0, 20, ... 120 (7 points); horizontal seam y = 60: x = 0 ... 180 (10 points).
    ASSERT_EQ(plan.alignmentPointsMM.size(), 17u);
    // The vertical seam's 7 points come first, so index 7 is where the horizontal seam begins.
    EXPECT_EQ(plan.alignmentPointsMM[0], (FPoint{90, 0}));
    EXPECT_EQ(plan.alignmentPointsMM[7], (FPoint{0, 60}));
    // The fill (180 × 120), the satin (160 wide) and the run (170 × 110) exceed 90 × 110.
    EXPECT_EQ(plan.oversizedObjectIDs.size(), 3u);

    // With the fourth argument true the fill is no longer given whole to the cell holding its
    // centre: it reaches into all four cells, so each section lists it and carries a rectangle to
    // cut it by.
    auto fills = HoopSplitting::autoSplit(design, Hoop{"H", 100, 120}, 10, true, false);
    for (const auto& section : fills.sections) {
        EXPECT_TRUE(section.cutRectMM);
        EXPECT_NE(std::find(section.objectIDs.begin(), section.objectIDs.end(), design.objects[0].id()),
                  section.objectIDs.end());
    }
}

TEST(HoopSplit, ManualSeam)
{
    Design design = largeDesign();
    // A tie goes the other way than in the automatic grid: a centre exactly on the seam belongs to
    // the smaller side.
    auto plan = HoopSplitting::manualSplit(design, SplitAxis::vertical, 90, Hoop{"H", 100, 130}, false);
    ASSERT_EQ(plan.sections.size(), 2u);
    EXPECT_EQ(plan.sections[0].rectMM, (FBounds{0, 0, 90, 120}));
    // The fill's centre equals the position: section 0.
    EXPECT_EQ(plan.sections[0].objectIDs.front(), design.objects[0].id());
    auto clipped = HoopSplitting::manualSplit(design, SplitAxis::horizontal, 60, Hoop{"H", 200, 70}, true);
    ASSERT_TRUE(clipped.sections[0].sewingClip);
    // The seam is excluded from the first section and kept by the second, so a needle point lying
    // on it is sewn once, on the larger side.
    EXPECT_EQ(clipped.sections[0].sewingClip->excludedEdges.size(), 1u);
    EXPECT_TRUE(clipped.sections[1].sewingClip->excludedEdges.empty());
    // Each half is 180 × 60 mm and fits the 200 × 70 mm hoop, though the uncut fill is 120 mm
    // high.
    EXPECT_TRUE(clipped.oversizedObjectIDs.empty());
}

// Every stitch of the original is sewn by exactly one section, and every section fits.
TEST(HoopSplit, SectionsSewEveryStitchOnceAndFit)
{
    Design design = largeDesign();
    Hoop hoop{"Medium", 100, 80};
    auto plan = HoopSplitting::autoSplit(design, hoop, 10, false, true);
    // The stitches reach past the 180 mm outline by the pull compensation: 3 × 2 cells.
    ASSERT_EQ(plan.sections.size(), 6u);
    // Alignment marks are sewn in a colour appended after the design's own, so this size is both
    // the limit that leaves them out and the index of their colour.
    auto paletteSize = static_cast<std::int64_t>(design.colors.size());
    auto original = sewnPoints(design, paletteSize);
    auto designs = HoopSplitting::preparedDesigns(design, plan, false);
    ASSERT_EQ(designs.size(), 6u);
    std::map<std::pair<std::int32_t, std::int32_t>, int> seen;
    for (const auto& section : designs)
        for (const auto& point : sewnPoints(section, paletteSize))
            ++seen[point];
    // Seams included: no needle point is sewn by two sections.
    for (const auto& point : original)
        EXPECT_EQ(seen[point], 1) << point.first << "," << point.second;
    // This pass also covers points the original lacks, such as new stitch ends made by cutting at
    // a seam.
    for (const auto& [point, count] : seen)
        EXPECT_EQ(count, 1) << point.first << "," << point.second;
    // Where the thread leaves a section and comes back near where it left (the satin's
    // stitches across a seam), it jumps back without a trim; only longer travel trims: the
    // fill's rows, 1.5 mm apart at 45 degrees, come back 2.1 mm away, about 14 times a seam
    // (a trim at every satin stitch across a seam as well would make some 180 a section).
    for (std::size_t i = 0; i < designs.size(); ++i) {
        int trims = 0;
        for (const auto& block : generateDetailedSequence(designs[i], GenerationContext{}).sequence.blocks) {
            std::optional<Point> at;
            bool trimmed = false;
            for (const auto& record : block.stitches()) {
                if (record.kind == Stitch::Kind::trim) {
                    ++trims;
                    trimmed = true;
                    continue;
                }
                // The limit of 20 is 2 mm. A return between fill rows is 1.5 × √2, about 2.12 mm
                // or 21 units, and may be trimmed; anything up to 2 mm must be a plain jump.
                if (record.kind == Stitch::Kind::jump && trimmed && at) {
                    EXPECT_GT(std::hypot(record.point.x - at->x, record.point.y - at->y), 20)
                        << "section " << i + 1 << ": trimmed before a short return to " << record.point.x << ","
                        << record.point.y;
                }
                if (record.kind == Stitch::Kind::stitch)
                    trimmed = false;
                if (record.movesNeedle())
                    at = record.point;
            }
        }
        // A middle cell of the 3 × 2 grid touches three seams, left, right and one across: 14
        // trims for each plus 4 to spare makes 46.
        EXPECT_LE(trims, 14 * 3 + 4) << "section " << i + 1;
    }

    auto marked = HoopSplitting::preparedDesigns(design, plan, true);
    ASSERT_EQ(marked.size(), 6u);
    EXPECT_EQ(marked[0].name, "Quilt \u2014 Section 1");
    for (std::size_t i = 0; i < marked.size(); ++i) {
        const auto& section = marked[i];
        EXPECT_EQ(section.colors.size(), design.colors.size() + 1);
        EXPECT_EQ(section.colors.back().rgb, (RGB{255, 0, 200}));
        auto sequence = generateDetailedSequence(section, GenerationContext{}).sequence;
        Bounds sewn = sequence.sewnBounds();
        // The 0.1 mm allowance is one stitch unit, for rounding.
        EXPECT_LE((sewn.maxX - sewn.minX) / 10.0, hoop.widthMM + 0.1);
        EXPECT_LE((sewn.maxY - sewn.minY) / 10.0, hoop.heightMM + 0.1);
        // From one mark to the next the thread is trimmed, not left lying across the fabric.
        const auto& marks = sequence.blocks.back();
        ASSERT_EQ(marks.colorIndex, paletteSize);
        Point at = marks.stitches().front().point;
        // Starts true because no thread of this block lies behind the first mark, so reaching it
        // needs no trim.
        bool trimmed = true;
        int longJumps = 0;
        for (const auto& record : marks.stitches()) {
            // Only moves over 100 units, 10 mm, count as travel between marks; shorter jumps need
            // no trim.
            if (record.kind == Stitch::Kind::jump && std::hypot(record.point.x - at.x, record.point.y - at.y) > 100) {
                ++longJumps;
                EXPECT_TRUE(trimmed) << "section " << i + 1 << ": to " << record.point.x << "," << record.point.y;
            }
            if (record.kind == Stitch::Kind::trim)
                trimmed = true;
            else
                at = record.point;
            if (record.kind == Stitch::Kind::stitch)
                trimmed = false;
        }
        // Without a long jump the trim check above would never have run and the test would pass
        // emptily.
        EXPECT_GT(longJumps, 0);
        test::writeRenderIfRequested("hoop-split-section-" + std::to_string(i + 1), sequence);
    }
    test::writeRenderIfRequested("hoop-split-original", generateDetailedSequence(design, GenerationContext{}).sequence);
    const auto& first = marked[0].objects.front();
    EXPECT_EQ(first.base().name, "Field \u00B7 Section 1");
    EXPECT_EQ(first.base().jumpBefore, std::optional<bool>(true));
    EXPECT_EQ(first.base().decisionTrail->back().title, "Hoop sewing boundary");

    // Marks included, a hoop that fits the cells only without them is refused.
    FBounds extent = HoopSplitting::splitExtent(design, true);
    // Half the extent plus 1 mm gives two columns with 1 mm to spare, and the extra 10 mm of
    // height keeps them in one row. That slack is enough for the stitches but not for the marks.
    auto tight =
        HoopSplitting::autoSplit(design, Hoop{"Tight", extent.width() / 2 + 1, extent.height() + 10}, 0, false, true);
    ASSERT_EQ(tight.sections.size(), 2u);
    EXPECT_EQ(HoopSplitting::preparedDesigns(design, tight, false).size(), 2u);
    // The same plan is accepted without marks, so the refusal comes when the designs are prepared,
    // not when the split is planned.
    EXPECT_EQ(splitFailure([&] { HoopSplitting::preparedDesigns(design, tight, true); }), Case::sectionTooLarge);
}

// Stitches across a seam that lies on, or within a rounding step of, the needle points:
// every needle point, the ends of the cut stitches included, belongs to one section, and
// each section sews only points of its own side (the seam itself on the larger side).
TEST(HoopSplit, SeamPointsBelongToOneSection)
{
    // Coordinates are in tenths of a millimetre: x = 199, 200 and 201 lie one unit apart around
    // the seams tried below, and the last stitch, from (200, 200) to (200, 120), runs along x = 20
    // mm itself.
    auto stitches = makeImported("Zigzag", block(0, {{S, 100, 100}, {S, 150, 100}, {S, 200, 100}, {S, 201, 100},
                                                     {S, 250, 100}, {S, 300, 100}, {S, 100, 300}, {S, 199, 300},
                                                     {S, 300, 300}, {S, 200, 200}, {S, 200, 120}}));
    Design design = makeDesign({stitches});
    auto original = sewnPoints(design, 3);
    // The seams lie on a needle point, between two, or midway, where a cut end could round to
    // either side. At 20.03 the point 20.0 belongs to the first section and 20.1 to the second; at
    // 20.0 the point 20.0 belongs to the second.
    for (double position : {20.0, 20.01, 20.03, 20.05, 20.07, 19.97, 19.95, 19.91}) {
        SCOPED_TRACE("seam at " + std::to_string(position));
        auto plan = HoopSplitting::manualSplit(design, SplitAxis::vertical, position, Hoop{"H", 100, 100}, true);
        auto designs = HoopSplitting::preparedDesigns(design, plan, false);
        ASSERT_EQ(designs.size(), 2u);
        std::map<std::pair<std::int32_t, std::int32_t>, int> seen;
        for (std::size_t i = 0; i < designs.size(); ++i)
            for (const auto& point : sewnPoints(designs[i], 3)) {
                ++seen[point];
                double x = point.first / 10.0;
                EXPECT_TRUE(i == 0 ? x < position : x >= position) << "section " << i + 1 << ": " << x;
            }
        for (const auto& point : original)
            EXPECT_EQ(seen[point], 1) << point.first << "," << point.second;
        for (const auto& [point, count] : seen)
            EXPECT_EQ(count, 1) << point.first << "," << point.second;
    }
}

TEST(HoopSplit, FillCutIntoPieces)
{
    // A U-shaped fill cut by a rectangle across its arms falls apart into two pieces.
    auto fill = makeFill("U", Polyline{{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}},
                                       true});
    // The entry lies in the right arm, x 20 to 30, just 0.005 mm inside the cut at y = 20, so one
    // piece alone can keep it.
    fill.parameters.entryPoint = FPoint{25, 20.005};
    Design design = makeDesign({fill});
    // The plan is built by hand, so the cutting is tested apart from the splitting. Section index
    // 0 appears as "Section 1" in the names.
    HoopSplitPlan plan{Hoop{"H", 100, 100}, {HoopSplitSection(0, {0, 20, 30, 30}, {fill.base.id}, FBounds{0, 20, 30, 30},
                                                              std::nullopt)},
                       {}, {}};
    Design cut = HoopSplitting::clippedDesign(plan.sections[0], design, plan, false);
    ASSERT_EQ(cut.objects.size(), 2u);
    // Compared as a set, so the order in which the pieces come out does not matter.
    std::set<std::string> names{cut.objects[0].base().name, cut.objects[1].base().name};
    EXPECT_EQ(names, (std::set<std::string>{"U \u00B7 Section 1.1", "U \u00B7 Section 1.2"}));
    int entries = 0;
    for (const auto& object : cut.objects) {
        EXPECT_EQ(object.base().decisionTrail->back().detail,
                  "Fill geometry intersected with section 1. Test sew the new seam and underlay before production.");
        entries += object.as<FillObject>()->parameters.entryPoint.has_value();
    }
    EXPECT_EQ(entries, 1);
}

TEST(HoopSplit, FreeBoundary)
{
    Design design = largeDesign();
    // The strip from x = 60 to 120 reaches 10 mm past the design above and below, so what is left
    // outside falls into two separate parts: three sections with the strip itself.
    auto plan = HoopSplitting::polygonSplit(design, Polyline{{{60, -10}, {120, -10}, {120, 130}, {60, 130}}, true},
                                            Hoop{"H", 200, 200});
    ASSERT_EQ(plan.sections.size(), 3u);
    // The inside section gives up all four edges of the polygon, so points on the boundary go to
    // the sections outside, which exclude none.
    EXPECT_EQ(plan.sections[0].sewingClip->excludedEdges.size(), 4u);
    EXPECT_TRUE(plan.sections[1].sewingClip->excludedEdges.empty());
    EXPECT_TRUE(plan.alignmentPointsMM.empty());
}

} // namespace
} // namespace qm

#include "tests/Engine/Generation/StitchPng.cpp"
