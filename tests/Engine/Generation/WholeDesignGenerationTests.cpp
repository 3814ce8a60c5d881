/*
 * Builds one design of seven objects, runs it through the whole pipeline, and holds the merged
 * result against what every object yields when generated alone. everyKindDesign supplies the
 * input, and its object order and colour indices decide the expected block tables, so a change
 * there means changing those tables too. isSubsequence makes the comparison, since the pipeline
 * may put ties and travel between an object's own records. The spans returned with the sequence
 * tell the test which records of which block belong to which object.
 */
#include <gtest/gtest.h>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Model/Design.h"
#include "PipelineTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// One object of every kind that generates without outside help, in three colours.
Design everyKindDesign()
{
    Design design;
    design.name = "Every kind";
    design.colors = {ColorStop{RGB(200, 30, 30), std::nullopt, std::nullopt},
                     ColorStop{RGB(30, 30, 200), std::nullopt, std::nullopt},
                     ColorStop{RGB(30, 160, 30), std::nullopt, std::nullopt}};

    // The second rectangle lies inside the first, and the entry point (1, 1) is inside the outer
    // one but clear of the inner one.
    FillObject fill(makeBase(1, 0), rect(0, 0, 30, 20), {rect(10, 5, 15, 10)}, FillParameters{});
    fill.parameters.entryPoint = FPoint{1, 1};
    design.append(fill);

    SatinObject satin(makeBase(2, 0),
                      SatinRails(Polyline{{{0, 18}, {30, 18}}, false}, Polyline{{{0, 22}, {30, 22}}, false}),
                      SatinParameters{});
    design.append(satin);

    // The tie is requested on this object itself, besides the design-wide policy set at the end.
    RunParameters tied;
    tied.tieIn = true;
    design.append(RunObject(makeBase(3, 1), Polyline{{{0, 30}, {30, 30}, {30, 40}}, false}, tied));

    design.append(MotifObject(makeBase(4, 1), Polyline{{{0, 45}, {40, 45}}, false}, "chevron", MotifParameters{}));

    // Colour 0 comes back here after two objects in colour 1, so this object opens a third block
    // instead of joining the first. The id list refers to the fill through makeBase(1), which
    // works as long as makeBase derives the id from its number alone.
    ObjectBase footprintBase = makeBase(5, 0);
    design.append(FootprintObject(footprintBase, {rect(40, 0, 60, 20)}, {makeBase(1).id}, 0.4, 0.05,
                                  FootprintObject::Mode::knockdown));

    design.append(AppliqueObject(makeBase(6, 2), rect(40, 30, 60, 50), {}, AppliqueParameters{}));

    // The stitches carry an end record in the middle as well as at the close, so the pipeline has
    // to cope with an end that isn't the end of the design.
    ObjectBase importedBase = makeBase(7, 2);
    importedBase.provenance = Provenance::imported;
    importedBase.trimBefore = true;
    design.append(ImportedStitchObject(
        importedBase, StitchBlock(2, {st(700, 0), st(720, 0), Stitch::end, st(740, 10), Stitch::end})));

    // These settings let the pipeline add stitches the objects don't produce alone, which is why
    // the test can't ask for equal records.
    design.metadata.tiePolicy = TiePolicy::automatic;
    design.metadata.hiddenTravel = true;
    return design;
}

// True when `part` appears in `whole` in order (not necessarily together).
bool isSubsequence(const std::vector<Stitch>& part, const std::vector<Stitch>& whole)
{
    // k is the index of the next record still to be found. Taking the earliest match can't spoil a
    // later one: {A, B} in {A, X, B} moves k through 1, 1, 2. An empty part matches at once, and a
    // repeated record needs as many occurrences in whole.
    std::size_t k = 0;
    for (const auto& record : whole)
        if (k < part.size() && record == part[k])
            ++k;
    return k == part.size();
}

} // namespace

TEST(WholeDesignGeneration, EveryObjectKindThroughThePipeline)
{
    const Design design = everyKindDesign();
    const auto generated = generateDetailedSequence(design, GenerationContext{});
    const auto& sequence = generated.sequence;

    EXPECT_TRUE(sequence.validationIssues().empty());
    EXPECT_EQ(sequence.colors, design.colors);
    // Colours 0, 0, 1, 1, 0, 2, 2: four blocks, the last ending the design.
    ASSERT_EQ(sequence.blocks.size(), 4u);
    // Adjacent objects of one colour share a block, but colour 0 is listed twice because colour 1
    // is sewn in between.
    const std::vector<std::int64_t> colours{0, 1, 0, 2};
    for (std::size_t b = 0; b < colours.size(); ++b) {
        EXPECT_EQ(sequence.blocks[b].colorIndex, colours[b]);
        EXPECT_EQ(sequence.blocks[b].stitches().back().kind,
                  b + 1 == colours.size() ? Stitch::Kind::end : Stitch::Kind::trim);
    }

    // The loop below indexes the spans by object number, so a wrong count must stop the test here.
    ASSERT_EQ(generated.objectSpans.size(), design.objects.size());
    const std::vector<std::int64_t> blockOfObject{0, 0, 1, 1, 2, 3, 3};
    std::int64_t totalOwnStitches = 0;
    for (std::size_t i = 0; i < design.objects.size(); ++i) {
        const auto& span = generated.objectSpans[i];
        const auto& object = design.objects[i];
        EXPECT_EQ(span.objectID, object.id());
        EXPECT_EQ(span.name, object.base().name);
        EXPECT_EQ(span.blockIndex, blockOfObject[i]) << i;

        // The object's own records, end records aside, lie in its span in order.
        const auto own = generateStitches(object, GenerationContext{});
        // End records are left out because those inside a single object's result needn't survive
        // the merge.
        std::vector<Stitch> ownRecords;
        for (const auto& record : own.stitches())
            if (record.kind != Stitch::Kind::end)
                ownRecords.push_back(record);
        const auto& blockRecords = sequence.blocks[static_cast<std::size_t>(span.blockIndex)].stitches();
        // The span is half-open: upperBound is one past the object's last record, so it serves
        // directly as the end iterator.
        const std::vector<Stitch> spanRecords(blockRecords.begin() + span.records.lowerBound,
                                              blockRecords.begin() + span.records.upperBound);
        // (Travel that ends nearer the object's first penetration than a stitch the machine
        // sews cleanly stands in for it.)
        if (!ownRecords.empty() && span.records.lowerBound > 0) {
            // The record just before the span is where the needle arrives. At a distance below 2.0
            // the object's first record may have been dropped, so it's no longer demanded; at
            // exactly 2.0 it still is.
            const Point arrival = blockRecords[static_cast<std::size_t>(span.records.lowerBound - 1)].point;
            if (arrival.distance(ownRecords.front().point) < 2.0)
                ownRecords.erase(ownRecords.begin());
        }
        EXPECT_TRUE(isSubsequence(ownRecords, spanRecords)) << "object " << i;
        EXPECT_GT(own.stitchCount(), 0) << "object " << i;
        totalOwnStitches += own.stitchCount();

        // Spans of one block follow each other.
        if (i > 0 && generated.objectSpans[i - 1].blockIndex == span.blockIndex)
            EXPECT_EQ(generated.objectSpans[i - 1].records.upperBound, span.records.lowerBound);
        else
            EXPECT_EQ(span.records.lowerBound, 0);
    }
    // Ties and travel only add stitches.
    EXPECT_GE(sequence.totalStitchCount(), totalOwnStitches);

    // The imported object is entered by a trim and a jump after the appliqué.
    const auto& lastBlock = sequence.blocks[3];
    // Index 6 is the imported object, the last one appended, whose trimBefore flag asks for this
    // trim.
    const auto importedStart = static_cast<std::size_t>(generated.objectSpans[6].records.lowerBound);
    EXPECT_EQ(lastBlock.stitches()[importedStart].kind, Stitch::Kind::trim);
    EXPECT_EQ(lastBlock.stitches()[importedStart + 1], jp(700, 0));

    // The same design through the short entry.
    EXPECT_EQ(generateSequence(design, GenerationContext{}), sequence);
}
