/*
 * Checks that generating a design by resuming from an earlier run gives the same result as
 * generating it from the start. A design of eight objects is edited step by step; after each edit
 * one run takes over the unchanged leading objects of the run before it, and a second starts
 * afresh for comparison. Blocks, object spans and boundaries must agree, and so must the number of
 * objects taken over. Further tests cover a design passed as a temporary, a changed context, and
 * stitches for one object handed in ready made.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/ResumableGeneration.h"
#include "Engine/Model/Design.h"
#include "PipelineTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// A large imported block in the middle of runs, satins and fills; neighbours of one colour
// share blocks, so a resumed run starts inside an open block as well as between blocks.
DesignObject largeBlock(int n, std::int64_t color, int dx)
{
    // Points are in tenths of a millimetre: the stitches swing 30 mm from side to side and climb
    // one unit every ten stitches, as i / 10 is an integer division, so y ends at 299.
    std::vector<Stitch> records{jp(dx, 0)};
    for (int i = 0; i < 3000; ++i)
        records.push_back(st(dx + (i % 2 ? 300 : 0), i / 10));
    ObjectBase base = makeBase(n, color);
    // makeBase marks its objects as authored, so the provenance is changed before the base goes
    // into the imported object.
    base.provenance = Provenance::imported;
    return DesignObject(ImportedStitchObject(base, StitchBlock(color, std::move(records))));
}

DesignObject run(int n, std::int64_t color, double x)
{
    return RunObject(makeBase(n, color), Polyline{{{x, 40}, {x + 8, 44}, {x + 2, 50}}, false}, RunParameters{});
}

DesignObject satin(int n, std::int64_t color, double x)
{
    return SatinObject(makeBase(n, color),
                       SatinRails(Polyline{{{x, 60}, {x, 70}}, false}, Polyline{{{x + 3, 60}, {x + 3, 70}}, false}),
                       SatinParameters{});
}

DesignObject fill(int n, std::int64_t color, double x)
{
    return FillObject(makeBase(n, color), rect(x, 80, x + 8, 88), {}, FillParameters{});
}

Design baseDesign(std::optional<TiePolicy> policy, std::optional<bool> hiddenTravel)
{
    Design design;
    design.name = "Resume";
    design.colors = {ColorStop{RGB(200, 30, 30), "Red", std::nullopt}, ColorStop{RGB(30, 30, 200), "Blue", std::nullopt},
                     ColorStop{RGB(30, 160, 30), std::nullopt, std::nullopt}};
    // Indices 0 to 7 have colours 0, 0, 1, 1, 1, 2, 2, 0. The large block at index 3 thus has a
    // neighbour of its own colour on both sides, and colour 0 returns at the end after other
    // colours. The step table refers to these indices.
    design.append(run(1, 0, 0));
    design.append(satin(2, 0, 10));
    design.append(fill(3, 1, 20));
    design.append(largeBlock(4, 1, 0));
    design.append(run(5, 1, 30));
    design.append(satin(6, 2, 40));
    design.append(fill(7, 2, 50));
    design.append(run(8, 0, 60));
    design.metadata.tiePolicy = policy;
    design.metadata.hiddenTravel = hiddenTravel;
    return design;
}

// Every statistic of every block, bit for bit, besides the records StitchBlock::== compares.
void expectSameBlocks(const StitchSequence& resumed, const StitchSequence& whole, const std::string& step)
{
    // A failed ASSERT leaves this helper but not the calling test. It also keeps the loop from
    // indexing into sequences that already differ.
    ASSERT_EQ(resumed, whole) << step;
    for (std::size_t i = 0; i < whole.blocks.size(); ++i) {
        const auto& a = resumed.blocks[i];
        const auto& b = whole.blocks[i];
        EXPECT_EQ(a.bounds(), b.bounds()) << step << ", block " << i;
        EXPECT_EQ(a.sewnBounds(), b.sewnBounds()) << step << ", block " << i;
        EXPECT_EQ(a.stitchCount(), b.stitchCount()) << step << ", block " << i;
        EXPECT_EQ(a.jumpCount(), b.jumpCount()) << step << ", block " << i;
        EXPECT_EQ(a.trimCount(), b.trimCount()) << step << ", block " << i;
        const double la = a.threadLength(), lb = b.threadLength();
        // Comparing the bytes is stricter than ==, which takes 0.0 and -0.0 as equal. A
        // floating-point sum depends on the order of its additions, so a length picked up halfway
        // could otherwise differ in its last bits unnoticed.
        EXPECT_EQ(std::memcmp(&la, &lb, sizeof la), 0) << step << ", block " << i;
        EXPECT_EQ(a.lastPosition(), b.lastPosition()) << step << ", block " << i;
    }
}

struct Step {
    std::string name;
    std::function<void(Design&)> edit;
    // Leading objects the resumed run takes over from the one before.
    std::size_t resumed;
};

// Swaps the whole object, flags included. The steps build the new one with the same number, so it
// keeps the id of the object it replaces.
void replace(Design& design, std::size_t index, DesignObject object)
{
    design.objects[index] = std::move(object);
}

void setVisible(Design& design, std::size_t index, bool visible)
{
    design.objects[index].modifyBase([visible](ObjectBase& base) { base.visible = visible; });
}

// Needed when a hidden object is dragged: replace puts in a newly built object, which would not
// carry over the hidden flag.
DesignObject withHidden(DesignObject object)
{
    object.modifyBase([](ObjectBase& base) { base.visible = false; });
    return object;
}

// Sets the index in the object's base; for the large block this leaves the colour its StitchBlock
// was built with to the generator.
void setColor(Design& design, std::size_t index, std::int64_t color)
{
    design.objects[index].modifyBase([color](ObjectBase& base) { base.colorIndex = color; });
}

// Drag steps one after the other, each resumed from the run before it.
const std::vector<Step>& steps()
{
    // The edits add up, so their order matters: dragging the hidden object relies on the step that
    // hid it. The expected number is the index of the first object changed, hidden ones counted
    // too, so an edit at index 5 keeps objects 0 to 4. A palette change touches no stitches and
    // keeps all 8, removing the last object keeps the remaining 7, and a new tie policy affects
    // the whole design and keeps none.
    static const std::vector<Step> table = {
        {"drag after the block", [](Design& d) { replace(d, 5, satin(6, 2, 42)); }, 5},
        {"drag again", [](Design& d) { replace(d, 5, satin(6, 2, 44)); }, 5},
        {"drag the last object", [](Design& d) { replace(d, 7, run(8, 0, 61)); }, 7},
        {"drag the block's open neighbour", [](Design& d) { replace(d, 4, run(5, 1, 31)); }, 4},
        {"drag before the block", [](Design& d) { replace(d, 2, fill(3, 1, 22)); }, 2},
        {"drag the first object", [](Design& d) { replace(d, 0, run(1, 0, 1)); }, 0},
        {"drag the block itself", [](Design& d) { replace(d, 3, largeBlock(4, 1, 5)); }, 3},
        {"recolour after the block", [](Design& d) { setColor(d, 6, 1); }, 6},
        {"recolour the block", [](Design& d) { setColor(d, 3, 2); }, 3},
        {"hide before the block", [](Design& d) { setVisible(d, 1, false); }, 1},
        {"drag the hidden object", [](Design& d) { replace(d, 1, withHidden(satin(2, 0, 12))); }, 1},
        {"show it again", [](Design& d) { setVisible(d, 1, true); }, 1},
        {"hide the block", [](Design& d) { setVisible(d, 3, false); }, 3},
        {"drag while the block is hidden", [](Design& d) { replace(d, 6, fill(7, 2, 52)); }, 6},
        {"show the block", [](Design& d) { setVisible(d, 3, true); }, 3},
        {"change the palette", [](Design& d) { d.colors[1].rgb = RGB(1, 2, 3); }, 8},
        {"remove the last object", [](Design& d) { d.objects.pop_back(); }, 7},
        {"add an object", [](Design& d) { d.append(run(9, 2, 70)); }, 7},
        {"no change", [](Design&) {}, 8},
        {"change the tie policy", [](Design& d) { d.metadata.tiePolicy = TiePolicy::lockStitch; }, 0},
    };
    return table;
}

} // namespace

TEST(ResumableGeneration, resumedRunsGiveWhatAWholeRunGives)
{
    const auto& context = GenerationContext::defaultContext();
    // Two tie policies and two travel settings give four rounds, each starting again from a fresh
    // base design.
    for (const auto policy : {std::optional<TiePolicy>(), std::optional(TiePolicy::automatic)})
        for (const auto hidden : {std::optional<bool>(), std::optional(true)}) {
            const std::string setting = std::string(policy ? "automatic ties" : "manual ties") +
                                        (hidden ? ", hidden travel" : "");
            Design design = baseDesign(policy, hidden);
            ResumableGeneration previous = generateResumable(design, context);
            EXPECT_EQ(previous.resumedObjects, 0u);
            for (const auto& step : steps()) {
                const std::string name = setting + ": " + step.name;
                step.edit(design);
                const ResumableGeneration resumed = generateResumable(design, context, &previous);
                const ResumableGeneration whole = generateResumable(design, context);
                EXPECT_EQ(resumed.resumedObjects, step.resumed) << name;
                expectSameBlocks(resumed.generated.sequence, whole.generated.sequence, name);
                EXPECT_EQ(resumed.generated.objectSpans, whole.generated.objectSpans) << name;
                EXPECT_EQ(resumed.boundaries, whole.boundaries) << name;
                // The run started afresh serves as the reference for the resumed one, so it is
                // itself held against the ordinary generator.
                EXPECT_EQ(whole.generated, generateDetailedSequence(design, context)) << name;
                // Carrying on from the resumed run, not the whole one, makes the steps a chain: a
                // fault in the state taken over would show in later steps too.
                previous = resumed;
            }
        }
}

TEST(ResumableGeneration, movedDesignKeepsItsObjectsAndGivesTheSameRun)
{
    const auto& context = GenerationContext::defaultContext();
    const Design design = baseDesign(TiePolicy::automatic, std::nullopt);
    const ResumableGeneration copied = generateResumable(design, context);
    // The temporary copy selects the call that may move from its argument, so design stays intact
    // for the comparisons below. With nothing changed, all objects are taken over, and the result
    // must still hold the full object list.
    const ResumableGeneration moved = generateResumable(Design(design), context, &copied);
    EXPECT_EQ(moved.resumedObjects, design.objects.size());
    EXPECT_EQ(moved.objects, design.objects);
    expectSameBlocks(moved.generated.sequence, copied.generated.sequence, "moved");
    EXPECT_EQ(moved.generated.objectSpans, copied.generated.objectSpans);
}

TEST(ResumableGeneration, anotherContextStartsFromTheFirstObject)
{
    const Design design = baseDesign(std::nullopt, std::nullopt);
    const ResumableGeneration earlier = generateResumable(design, GenerationContext::defaultContext());
    GenerationContext other = GenerationContext::defaultContext();
    // The design is the same, so the threshold is the sole difference; it alone must rule out
    // taking over any object from the earlier run.
    other.jumpThresholdMM = 3.0;
    const ResumableGeneration later = generateResumable(design, other, &earlier);
    EXPECT_EQ(later.resumedObjects, 0u);
    EXPECT_EQ(later.generated, generateDetailedSequence(design, other));
}

TEST(ResumableGeneration, knownStitchesAreTakenUnderTheirOwnContextOnly)
{
    const auto& context = GenerationContext::defaultContext();
    const Design design = baseDesign(std::nullopt, std::nullopt);
    const DesignObject& edited = design.objects[5];
    const ResumableGeneration whole = generateResumable(design, context);
    // These are the stitches the generator would make for the object anyway, so handing them in
    // must not change the result. That alone cannot show whether they were used.
    const KnownObjectStitches proof{edited.id(), context, generateStitches(edited, context)};
    EXPECT_EQ(generateResumable(Design(design), context, nullptr, &proof).generated, whole.generated);

    // Two stitches the satin would not produce act as a marker: a differing result proves that
    // handed-in stitches are used. With no earlier run given, nothing else can cause the
    // difference.
    KnownObjectStitches marker{edited.id(), context, StitchBlock(2, {st(1, 2), st(3, 4)})};
    EXPECT_NE(generateResumable(Design(design), context, nullptr, &marker).generated, whole.generated);
    // Once its context no longer matches that of the run, the marker must be ignored and the
    // object generated as usual, which brings back the result of the whole run.
    marker.context.jumpThresholdMM = 3.0;
    EXPECT_EQ(generateResumable(Design(design), context, nullptr, &marker).generated, whole.generated);
}
