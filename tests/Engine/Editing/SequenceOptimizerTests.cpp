/*
 * Checks that a suggested sewing order lowers colour changes and travel without breaking the order
 * some objects need. Small designs made of short dashes go to the optimizer, and its metrics,
 * constraint counts and ID order are compared with worked-out values. A proposal belongs to the
 * design it was computed from, so applying it fails once that design has been edited. The last
 * test runs the same steps over stored design files and checks general properties instead of exact
 * orders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Engine/Editing/SequenceOptimizer.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Model/DesignJson.h"
#include "EditingTestSupport.h"

namespace qm {
namespace {

using test::numberedID;
using F = SequenceOptimizer::Failure::Case;

// A two-point run from (x, y) to (x + 5, y).
DesignObject dash(std::uint64_t n, double x, double y, std::int64_t color)
{
    ObjectBase base(numberedID(n), "Dash", color, Provenance::authored, true, false);
    return RunObject(base, Polyline{{{x, y}, {x + 5, y}}, false}, RunParameters());
}

Design twoColours()
{
    Design design;
    design.colors = {ColorStop{RGB(200, 0, 0)}, ColorStop{RGB(0, 0, 200)}};
    return design;
}

// A design that is analysed without an error records a test failure here and yields staleProposal,
// a case the callers do not expect, so their own comparison fails too.
F failureOf(const Design& design)
{
    try {
        (void)SequenceOptimizer::suggest(design);
    } catch (const SequenceOptimizer::Failure& e) {
        return e.errorCase();
    }
    ADD_FAILURE() << "analysed";
    return F::staleProposal;
}

TEST(SequenceOptimizer, EmptyDesign)
{
    auto proposal = SequenceOptimizer::suggest(twoColours());
    EXPECT_TRUE(proposal.order.empty());
    EXPECT_EQ(proposal.before, (SequenceOptimizer::Metrics{0, 0.0}));
    EXPECT_EQ(proposal.after, proposal.before);
    EXPECT_EQ(proposal.overlapConstraints, 0);
    EXPECT_EQ(proposal.barrierCount, 0);
    EXPECT_FALSE(proposal.hasChanges());
}

TEST(SequenceOptimizer, GroupsColoursAcrossFreeObjects)
{
    Design design = twoColours();
    // Colours run 0, 1, 0, 1, which makes 3 changes; the order 1, 3, 2, 4 gives 0, 0, 1, 1 and one
    // change. The dashes lie 20 mm apart, so no overlap limits the regrouping.
    design.objects = {dash(1, 0, 0, 0), dash(2, 0, 20, 1), dash(3, 0, 40, 0), dash(4, 0, 60, 1)};
    auto proposal = SequenceOptimizer::suggest(design);
    EXPECT_EQ(proposal.before.colorChanges, 3);
    EXPECT_EQ(proposal.after.colorChanges, 1);
    EXPECT_TRUE(proposal.hasChanges());
    EXPECT_EQ(proposal.order, (std::vector<Uuid>{numberedID(1), numberedID(3), numberedID(2), numberedID(4)}));
    Design applied = proposal.applying(design);
    EXPECT_EQ(applied.colorChangeCount(), 1);
    EXPECT_EQ(SequenceOptimizer::suggest(design), proposal); // deterministic

    Design edited = design;
    // Even a new name, which has no effect on the sewing order, makes the proposal stale.
    edited.name = "changed";
    try {
        (void)proposal.applying(edited);
        FAIL();
    } catch (const SequenceOptimizer::Failure& e) {
        EXPECT_EQ(e.errorDescription(),
                  "The design changed after this suggestion was prepared. Analyze it again before applying.");
    }
}

TEST(SequenceOptimizer, BarriersAndOverlapsHoldTheirPlace)
{
    // A locked, a hidden object or bounds within 1 mm keep the order around them.
    for (int variant = 0; variant < 3; ++variant) {
        Design design = twoColours();
        design.objects = {dash(1, 0, 0, 0), dash(2, 0, 20, 1), dash(3, 0, 40, 0), dash(4, 0, 60, 1)};
        if (variant == 0)
            design.objects[1].modifyBase([](ObjectBase& b) { b.locked = true; });
        if (variant == 1)
            design.objects[1].modifyBase([](ObjectBase& b) { b.visible = false; });
        if (variant == 2)
            design.objects[2] = dash(3, 0, 20.9, 0); // within 1 mm of the second dash
        auto proposal = SequenceOptimizer::suggest(design);
        const auto& order = proposal.order;
        auto at = [&](std::uint64_t n) { return std::find(order.begin(), order.end(), numberedID(n)) - order.begin(); };
        // Free grouping would give 1, 3, 2, 4 and put dash 3 before dash 2, so this comparison
        // fails if the constraint is ignored.
        EXPECT_LT(at(2), at(3)) << variant;
        if (variant == 2) {
            EXPECT_EQ(proposal.overlapConstraints, 1);
        } else {
            EXPECT_EQ(proposal.barrierCount, 1) << variant;
        }
    }
}

TEST(SequenceOptimizer, ShortSewnConnections)
{
    // The first ends where the third would start 1.0 mm away: both pinned when neighbours.
    Design design = twoColours();
    // Dash 1 ends at (5, 0) and dash 2 starts at (6, 0), both in colour 0; dash 3 lies 30 mm away
    // and stays free.
    design.objects = {dash(1, 0, 0, 0), dash(2, 6, 0, 0), dash(3, 0, 30, 1)};
    EXPECT_EQ(SequenceOptimizer::suggest(design).barrierCount, 2);
    design.objects[1] = dash(2, 5, 0, 0); // distance 0: not a connection
    EXPECT_EQ(SequenceOptimizer::suggest(design).barrierCount, 0);
}

TEST(SequenceOptimizer, TravelSavings)
{
    // One colour: visiting the near dash first saves travel.
    Design design = twoColours();
    // Counted from the end of one dash to the start of the next, 1, 2, 3 travels about 95 + 100 =
    // 195 mm, and 1, 3, 2 about 3 + 90 = 93 mm.
    design.objects = {dash(1, 0, 0, 0), dash(2, 100, 0, 0), dash(3, 5.05, 3, 0)};
    auto proposal = SequenceOptimizer::suggest(design);
    EXPECT_TRUE(proposal.hasChanges());
    EXPECT_LT(proposal.after.travelMM, proposal.before.travelMM - 0.1);
}

TEST(SequenceOptimizer, Validation)
{
    Design many = twoColours();
    for (int i = 0; i < 1001; ++i)
        many.objects.push_back(dash(static_cast<std::uint64_t>(i + 1), i * 10.0, 0, 0));
    EXPECT_EQ(failureOf(many), F::tooManyObjects);
    Design repeated = twoColours();
    repeated.objects = {dash(1, 0, 0, 0), dash(1, 20, 0, 0)};
    EXPECT_EQ(failureOf(repeated), F::duplicateObjectIDs);
    Design palette = twoColours();
    // The palette has indices 0 and 1, so 2 is the first index outside it.
    palette.objects = {dash(1, 0, 0, 2)};
    EXPECT_EQ(failureOf(palette), F::invalidPalette);
}

// Gives one text per object, its JSON and stitch count, in sorted order, so two designs compare
// equal when they hold the same objects in another sequence. An object whose stitches cannot be
// generated is still represented by its JSON alone.
std::vector<std::string> blockTexts(const Design& design)
{
    std::vector<std::string> texts;
    for (const auto& object : design.objects) {
        try {
            texts.push_back(dumpJson(object.toJson()) + "|" +
                            std::to_string(generateStitches(object, GenerationContext::defaultContext()).stitches().size()));
        } catch (const std::exception&) {
            texts.push_back(dumpJson(object.toJson()));
        }
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

// On the golden designs: never worse, the same objects and stitches, deterministic.
TEST(SequenceOptimizer, GoldenDesigns)
{
    int analysed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QM_TEST_DATA_DIR) + "/generation/golden")) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".design.json"))
            continue;
        SCOPED_TRACE(name);
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        const Design design = readDesignJson(text.str()).design;
        SequenceOptimizer::Proposal proposal = [&] {
            try {
                return SequenceOptimizer::suggest(design);
            } catch (const SequenceOptimizer::Failure&) {
                // A refused design becomes a proposal with an empty order, which the check below
                // skips; an empty design also has an empty order but counts as analysed.
                return SequenceOptimizer::Proposal{design, {}, {}, {}, 0, 0};
            }
        }();
        if (proposal.order.empty() && !design.objects.empty())
            continue;
        ++analysed;
        EXPECT_LE(proposal.after.colorChanges, proposal.before.colorChanges);
        // Fewer colour changes may cost extra travel, so travel is compared when the colour count
        // is unchanged.
        if (proposal.after.colorChanges == proposal.before.colorChanges) {
            EXPECT_LE(proposal.after.travelMM, proposal.before.travelMM);
        }
        const Design applied = proposal.applying(design);
        EXPECT_EQ(blockTexts(applied), blockTexts(design));
        EXPECT_EQ(SequenceOptimizer::suggest(design), proposal);
    }
    // Without this minimum the test would pass if the folder held no designs or all of them were
    // refused.
    EXPECT_GT(analysed, 5);
}

} // namespace
} // namespace qm
