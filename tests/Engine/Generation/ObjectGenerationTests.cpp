/*
 * Checks that an object of a given kind reaches the right generator and that the steps around it
 * are applied at the right level. generateObjectStitches runs the generator and adds entry or exit
 * travel, while generateStitches also cuts the result to the object's sewing boundary. Expected
 * blocks mostly come from calling the generators directly, so these tests cover the routing and
 * not the stitch patterns. Lettering depends on a registered function shared between tests, which
 * has to be removed again.
 */
#include <gtest/gtest.h>

#include <optional>

#include "Engine/Generation/AppliqueGenerator.h"
#include "Engine/Generation/EntryExitTravel.h"
#include "Engine/Generation/FillGenerator.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Generation/MotifGenerator.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/RunGenerator.h"
#include "Engine/Generation/SatinGenerator.h"
#include "Engine/Generation/SewingClipCutting.h"
#include "Engine/Model/DesignObject.h"
#include "PipelineTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

RunObject squareRun(int n)
{
    return RunObject(makeBase(n), rect(0, 0, 10, 10), RunParameters{});
}

SatinObject column(int n)
{
    // The rails are 20 mm long and 3 mm apart, so y = 1.5 is the middle of the column. The exit
    // test below uses that.
    return SatinObject(makeBase(n), SatinRails(Polyline{{{0, 0}, {20, 0}}, false}, Polyline{{{0, 3}, {20, 3}}, false}),
                       SatinParameters{});
}

FillObject squareFill(int n)
{
    return FillObject(makeBase(n), rect(0, 0, 20, 20), {}, FillParameters{});
}

ImportedStitchObject imported(int n, StitchBlock block)
{
    ObjectBase base = makeBase(n);
    // The provenance is set before the base is handed to the object, to mark its stitches as
    // imported.
    base.provenance = Provenance::imported;
    return ImportedStitchObject(base, std::move(block));
}

// Removes any registered lettering generator when a test ends.
struct LetteringRegistration {
    // The destructor also runs when a failed assertion leaves the test early. A generator left
    // behind would change the results of later tests and could refer to local variables that no
    // longer exist.
    ~LetteringRegistration() { setLetteringGenerator({}); }
};

} // namespace

TEST(ObjectGeneration, DispatchesEveryKindToItsGenerator)
{
    const GenerationContext context;
    const MotifObject motif(makeBase(4), Polyline{{{0, 0}, {30, 0}}, false}, "diamond", MotifParameters{});
    AppliqueObject applique(makeBase(5), rect(0, 0, 20, 20), {}, AppliqueParameters{});

    EXPECT_EQ(generateObjectStitches(DesignObject(squareRun(1)), context), generateRunStitches(squareRun(1)));
    // Satin and fill take a second argument, and the dispatcher has to match the result for true.
    EXPECT_EQ(generateObjectStitches(DesignObject(column(2)), context), generateSatinStitches(column(2), true));
    EXPECT_EQ(generateObjectStitches(DesignObject(squareFill(3)), context), generateFillStitches(squareFill(3), true));
    EXPECT_EQ(generateObjectStitches(DesignObject(motif), context), generateMotifPath(motif));
    EXPECT_EQ(generateObjectStitches(DesignObject(applique), context), generateApplique(applique));
    EXPECT_EQ(generateStitches(squareRun(1), context), generateRunStitches(squareRun(1)));
}

TEST(ObjectGeneration, ImportedStitchesAreReturnedAsStored)
{
    // The stop in the middle and the end mark are part of the stored block. They must come back in
    // place, with nothing added or dropped.
    const StitchBlock stored(2, {jp(0, 0), st(10, 0), Stitch::stop, st(20, 0), Stitch::end});
    const DesignObject object(imported(1, stored));
    EXPECT_EQ(generateObjectStitches(object, GenerationContext{}), stored);
    EXPECT_EQ(generateStitches(object, GenerationContext{}), stored);
}

TEST(ObjectGeneration, InvisibleObjectStillSews)
{
    RunObject run = squareRun(1);
    run.base.visible = false;
    const auto block = generateStitches(DesignObject(run), GenerationContext{});
    // Comparing the blocks alone would also succeed if both were empty.
    EXPECT_GT(block.stitchCount(), 0);
    EXPECT_EQ(block, generateRunStitches(run));
}

TEST(ObjectGeneration, SewingBoundaryOnlyInSingleObjectGeneration)
{
    // The stitches run from 0 to 200 units, or 20 mm, so a result that ends by 100 must have been
    // cut.
    const StitchBlock stored(0, {st(0, 0), st(50, 0), st(100, 0), st(150, 0), st(200, 0)});
    ImportedStitchObject clipped = imported(1, stored);
    clipped.base.sewingClip = SewingClip({rect(-1, -1, 10, 1)}, {});
    const DesignObject object(clipped);

    const auto alone = generateStitches(object, GenerationContext{});
    EXPECT_EQ(alone, cutToSewingClip(stored, *clipped.base.sewingClip));
    EXPECT_LE(alone.bounds().maxX, 100);
    // This entry ignores the boundary, so a caller that uses it has to do the cutting itself.
    EXPECT_EQ(generateObjectStitches(object, GenerationContext{}), stored);
}

TEST(ObjectGeneration, EntryTravelForSatinAndFill)
{
    DesignObject fill(squareFill(1));
    fill.setSewingEntry(FPoint{0.5, 0.5});
    // The fill generator's result serves as the base, and the travel to the entry point is added
    // to it as a separate step.
    const auto plainFill = generateFillStitches(*fill.as<FillObject>(), true);
    const auto block = generateObjectStitches(fill, GenerationContext{});
    // The entry at 0.5 mm becomes 5 units, and the block must begin exactly there.
    EXPECT_EQ(block.stitches().front(), st(5, 5));
    EXPECT_EQ(block, addEntryExitTravel(fill, plainFill));
    // With no sewing boundary set, both entries give the same block.
    EXPECT_EQ(generateStitches(fill, GenerationContext{}), block);

    DesignObject satin(column(2));
    satin.setSewingExit(FPoint{19.5, 1.5});
    const auto satinBlock = generateStitches(satin, GenerationContext{});
    EXPECT_EQ(satinBlock.stitches().back(), st(195, 15));
    EXPECT_EQ(satinBlock, addEntryExitTravel(satin, generateSatinStitches(*satin.as<SatinObject>(), true)));
}

TEST(ObjectGeneration, LetteringThroughTheRegisteredGenerator)
{
    LetteringRegistration cleanup;
    const DesignObject lettering(LetteringObject(makeBase(1, 4), "Ab", "script", LetteringParameters{}));
    EXPECT_EQ(failureText([&] { generateStitches(lettering, GenerationContext{}); }),
              "Generation is not available for this lettering object.");
    try {
        generateObjectStitches(lettering, GenerationContext{});
        // Without this line the test would pass if nothing was thrown.
        FAIL();
    } catch (const GenerationError& error) {
        EXPECT_EQ(error, GenerationError::notImplemented(DesignObjectKind::lettering));
    }

    // An empty optional means the generator was not called, which differs from being called with a
    // default context.
    std::optional<GenerationContext> seen;
    setLetteringGenerator([&](const LetteringObject& object, const GenerationContext& context) {
        seen = context;
        return StitchBlock(object.base.colorIndex, {st(1, 2), st(3, 4)});
    });
    GenerationContext context;
    // The settings are given explicit values so that the comparison below checks what was handed
    // on to the generator.
    context.hideLetteringTravel = true;
    context.jumpThresholdMM = 2.5;
    const auto block = generateStitches(lettering, context);
    // Colour 4 comes from the object's base, which shows that the generator received this object.
    EXPECT_EQ(block, StitchBlock(4, {st(1, 2), st(3, 4)}));
    EXPECT_EQ(seen, context);

    // An empty function removes the registration, and lettering fails again as it did at the
    // start.
    setLetteringGenerator({});
    EXPECT_THROW(generateStitches(lettering, context), GenerationError);
}

TEST(ObjectGeneration, ErrorsPassThroughUnchanged)
{
    // A stitch length of 0 is refused by the run generator, and its message must arrive without
    // added wording.
    RunObject run = squareRun(1);
    run.parameters.stitchLength = 0;
    EXPECT_EQ(failureText([&] { generateStitches(DesignObject(run), GenerationContext{}); }),
              "A run's stitch length must be more than 0 mm.");
    DesignObject fill(squareFill(2));
    // The fill is valid, but the exit lies outside the 20 mm square, so the error comes from the
    // travel step after the fill is generated.
    fill.setSewingExit(FPoint{40, 40});
    EXPECT_EQ(failureText([&] { generateStitches(fill, GenerationContext{}); }),
              "An entry or exit cannot connect inside this object's coverage. Move it inside the shape, reduce "
              "endpoint compensation, simplify the outline, or clear the point.");
}
