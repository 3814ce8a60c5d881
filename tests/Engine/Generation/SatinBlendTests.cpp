/*
 * Covers SatinBlend::make, which turns one satin column into two satin objects on the same rails,
 * in different colours and with weights that add up to full coverage. The tests compare the
 * returned objects with expected copies, then send them through generateStitches to count rows and
 * see where they crowd. The rest check refusals: a locked object, a colour or identifier clash,
 * unusable weights, an invalid column, the record budget and cancellation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stop_token>
#include <string>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/SatinBlend.h"
#include "Engine/Generation/SatinGenerator.h"
#include "Engine/Foundation/ObjectTransformError.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Stitches/StitchBlock.h"
#include "tests/Engine/Generation/GenerationTestSupport.h"

using namespace qm;

namespace {

const Uuid kFirstID = Uuid::fromString("6B1F6C3E-7D1A-4C55-9E43-2A7D3C1B0F01");
const Uuid kSecondID = Uuid::fromString("6B1F6C3E-7D1A-4C55-9E43-2A7D3C1B0F02");
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A straight column along x, `length` long and 4 mm wide (left rail at y = 0), colour 2,
// with 1 mm row spacing, no pull compensation and no underlay.
SatinObject column(double length = 10, double density = 1.0)
{
    SatinObject satin;
    satin.base.id = kFirstID;
    satin.base.name = "Column";
    satin.base.colorIndex = 2;
    satin.rails = SatinRails(Polyline{{{0, 0}, {length, 0}}, false}, Polyline{{{0, 4}, {length, 4}}, false});
    satin.parameters = SatinParameters(density, 0.0, Underlay({}, 2.0, 0.3), CornerStyle::miter, 10.0);
    return satin;
}

// Supplies a text for the case where nothing is thrown, so a successful call reads differently
// from an exception with an empty message.
template <class F>
std::string failureText(F&& body)
{
    return generationtest::failureText(std::forward<F>(body), "(no failure)");
}

// The object at i must hold a satin, because the cast result is dereferenced directly; the first
// test asserts that it is not null before calling this.
const SatinObject& pass(const std::vector<DesignObject>& passes, std::size_t i)
{
    return *passes.at(i).as<SatinObject>();
}

StitchBlock generated(const SatinObject& satin)
{
    return generateStitches(DesignObject(satin), GenerationContext::defaultContext());
}

const std::string kColorsMessage = "Choose two different thread colors for the satin blend.";
const std::string kWeightsMessage = "Use satin blend weights from 0 to 100 percent with some coverage along the column.";

} // namespace

TEST(SatinBlend, PassesAreCopiesWithComplementaryProfiles)
{
    // Fields that the plain column leaves alone get values of their own here, so that the
    // whole-object comparison notices one that is not carried over.
    SatinObject satin = column();
    satin.parameters.underlay = Underlay({UnderlayKind::centerRun}, 1.5, 0.2);
    satin.parameters.underlay.overrides.push_back(UnderlayOverride{UnderlayKind::centerRun, 1.0, 0.0, 2.0});
    satin.parameters.endDensity = 0.6;
    satin.parameters.pullCompensation = 0.3;
    satin.parameters.splitFractions = std::vector<double>{0.5};
    satin.parameters.entryPoint = FPoint{0, 0};
    satin.base.decisionTrail = std::vector<DigitizingDecision>{{"Earlier", "Kept"}};
    satin.base.provenance = Provenance::vectorImport;

    const auto passes = SatinBlend::make(satin, 7, kSecondID, 0.75, 0.25);
    ASSERT_EQ(passes.size(), 2u);
    ASSERT_NE(passes[0].as<SatinObject>(), nullptr);
    ASSERT_NE(passes[1].as<SatinObject>(), nullptr);

    const DigitizingDecision decision{"Two-thread satin blend",
                                      "Complementary linear coverage along the supplied rails. Combined base spacing "
                                      "is 1.0 mm; only the first pass carries underlay. Physical color mixing "
                                      "requires a sew-out."};

    // The expected pass starts as a copy of the input and changes only what blending may change:
    // the profile, the end density, the tone spacing flag and the decision trail, where the new
    // entry goes after the existing one.
    SatinObject first = satin;
    first.parameters.blendProfile = SatinBlendProfile{0.75, 0.25};
    first.parameters.endDensity.reset();
    first.base.toneSpacing = true;
    first.base.decisionTrail->push_back(decision);
    EXPECT_EQ(pass(passes, 0), first);

    // Starting from the first pass carries over the cleared end density and the new decision. The
    // weights become 1 − 0.75 and 1 − 0.25, and the underlay loses its kind and its override.
    SatinObject second = first;
    second.base.id = kSecondID;
    second.base.name = "Column \u00B7 Blend 2";
    second.base.colorIndex = 7;
    second.parameters.blendProfile = SatinBlendProfile{0.25, 0.75};
    second.parameters.underlay = Underlay({}, 2.0, 0.3);
    EXPECT_EQ(pass(passes, 1), second);
    // Pins the UTF-8 bytes of the middle dot, whereas the literal above depends on the compiler's
    // execution character set.
    EXPECT_EQ(pass(passes, 1).base.name, "Column \xC2\xB7 Blend 2");
}

TEST(SatinBlend, DecisionWritesTheShortestDensityText)
{
    const struct {
        double density;
        const char* text;
    } cases[] = {{0.4, "0.4"}, {1.0, "1.0"}, {0.35, "0.35"}, {2.5, "2.5"}};
    for (const auto& c : cases) {
        // The column helper sets no decision trail, so a single entry in the result means that
        // blending started the trail itself.
        SatinObject satin = column(10, c.density);
        const auto passes = SatinBlend::make(satin, 1, kSecondID, 0.5, 0.5);
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& trail = pass(passes, i).base.decisionTrail;
            ASSERT_TRUE(trail.has_value());
            ASSERT_EQ(trail->size(), 1u);
            EXPECT_NE(trail->back().detail.find(std::string("Combined base spacing is ") + c.text + " mm;"),
                      std::string::npos)
                << trail->back().detail;
        }
    }
}

TEST(SatinBlend, LockedSatinIsRefusedBeforeAnyOtherCheck)
{
    SatinObject satin = column();
    satin.base.locked = true;
    try {
        // Colour, identifier and weights are all invalid as well, so the lock error can only come
        // out if that check runs first.
        SatinBlend::make(satin, satin.base.colorIndex, kFirstID, 2, 2);
        FAIL() << "locked satin was blended";
    } catch (const ObjectTransformError& e) {
        EXPECT_EQ(e.errorCase(), ObjectTransformError::Case::lockedObject);
    }
}

TEST(SatinBlend, RefusesTheSameColorOrIdentity)
{
    const struct {
        std::int64_t color;
        Uuid id;
    } cases[] = {
        {2, kSecondID},  // the satin's own colour
        {-1, kSecondID}, // no palette entry
        {5, kFirstID},   // the satin's own identifier, colours differ
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureText([&] { SatinBlend::make(column(), c.color, c.id, 0.5, 0.5); }), kColorsMessage)
            << c.color;
}

// The second pass takes one minus each weight, so (1, 1) leaves it at (0, 0). A zero at one end is
// accepted: (0, 0.3) becomes (1, 0.7).
TEST(SatinBlend, WeightsMustGiveBothPassesSomeCoverage)
{
    const struct {
        double start, end;
        bool valid;
    } cases[] = {
        {1, 0, true},        {0, 1, true},   {0.5, 0.5, true}, {0, 0.3, true},
        {1, 1, false},       // second pass would be empty
        {0, 0, false},       // first pass would be empty
        {1.01, 0.5, false},  {-0.01, 0.5, false}, {0.5, 1.01, false}, {0.5, -0.01, false},
        {kNaN, 0.5, false},  {0.5, std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& c : cases) {
        const std::string text = failureText([&] { SatinBlend::make(column(), 1, kSecondID, c.start, c.end); });
        EXPECT_EQ(text, c.valid ? "(no failure)" : kWeightsMessage) << c.start << " " << c.end;
    }
}

// Coverage is 10 mm × 0.5 = 5 mm per pass and a step uses 0.5 mm, giving ten steps and eleven
// records. Successive records alternate between the rails, at y = 0 and y = 40 tenths.
TEST(SatinBlend, EqualHalfWeightsSewBothPassesOnTheSameRowsTwiceAsFarApart)
{
    const auto passes = SatinBlend::make(column(), 1, kSecondID, 0.5, 0.5);
    const StitchBlock plain = generated(column());
    const StitchBlock first = generated(pass(passes, 0));
    const StitchBlock second = generated(pass(passes, 1));

    // Plain cover: rows 0.5 mm apart along the 10 mm column; each pass: 1 mm apart.
    ASSERT_EQ(plain.stitches().size(), 21u);
    ASSERT_EQ(first.stitches().size(), 11u);
    EXPECT_EQ(first.colorIndex, 2);
    EXPECT_EQ(second.colorIndex, 1);
    EXPECT_EQ(first.stitches(), second.stitches());
    for (std::size_t i = 0; i < first.stitches().size(); ++i) {
        const Point p = first.stitches()[i].point;
        EXPECT_EQ(p.x, static_cast<std::int32_t>(10 * i)) << i;
        EXPECT_EQ(p.y, i % 2 == 0 ? 0 : 40) << i;
    }
}

TEST(SatinBlend, PassesTogetherSewThePlainRowCount)
{
    // A 10 mm column at 1 mm spacing has 20 cover steps; the passes split them between them.
    const struct {
        double start, end;
    } cases[] = {{0.5, 0.5}, {1, 0}, {0, 1}, {0.25, 0.75}};
    for (const auto& c : cases) {
        const auto passes = SatinBlend::make(column(), 1, kSecondID, c.start, c.end);
        // Each pass has one record more than it has steps, so one is taken off each block. All
        // four pairs of weights average 0.5, which gives ten steps per pass.
        const std::size_t steps =
            generated(pass(passes, 0)).stitches().size() - 1 + generated(pass(passes, 1)).stitches().size() - 1;
        EXPECT_EQ(steps, 20u) << c.start << " " << c.end;
    }
}

TEST(SatinBlend, FadingPassesCrowdWhereTheirWeightIsLarge)
{
    const auto passes = SatinBlend::make(column(), 1, kSecondID, 1, 0);
    auto firstHalfShare = [](const StitchBlock& block) {
        std::size_t firstHalf = 0;
        for (const Stitch& s : block.stitches())
            firstHalf += s.point.x < 50 ? 1 : 0;
        return static_cast<double>(firstHalf) / static_cast<double>(block.stitches().size());
    };
    // A weight falling from 1 to 0 puts three quarters of the coverage in the first half of the
    // column. Of eleven records, eight lie below x = 50 in the first pass and three in the second,
    // about 0.73 and 0.27, so the bounds leave some room.
    EXPECT_GT(firstHalfShare(generated(pass(passes, 0))), 0.6);
    EXPECT_LT(firstHalfShare(generated(pass(passes, 1))), 0.4);
}

// These problems are reported by make itself, before any pass is handed back, so a caller does not
// first meet them when sewing the result.
TEST(SatinBlend, GenerationErrorsOfAPassPassThrough)
{
    SatinObject satin = column();
    satin.parameters.maxColumnWidth = 0;
    EXPECT_EQ(failureText([&] { SatinBlend::make(satin, 1, kSecondID, 0.5, 0.5); }), "Satin parameters");

    SatinObject flat = column();
    flat.rails.left.points = {{0, 0}};
    EXPECT_EQ(failureText([&] { SatinBlend::make(flat, 1, kSecondID, 0.5, 0.5); }),
              "A rail needs at least two points");
}

TEST(SatinBlend, BothPassesTogetherMustStayWithinTheRecordBudget)
{
    // Eight fixed splits make nine records of every cover step. With equal half weights a
    // column L mm long at 1 mm spacing gives each pass L steps, 9 L + 1 records: both passes
    // of a 111,111 mm column fill the budget exactly, one more millimetre goes over.
    const struct {
        double length;
        bool fits;
    } cases[] = {{111111, true}, {111112, false}};
    // At 111,111 mm each pass has 9 × 111,111 + 1 = 1,000,000 records, 2,000,000 together; at
    // 111,112 mm the sum is 2,000,018.
    for (const auto& c : cases) {
        SatinObject satin = column(c.length, 1.0);
        satin.parameters.splitFractions = std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
        const std::string text = failureText([&] { SatinBlend::make(satin, 1, kSecondID, 0.5, 0.5); });
        EXPECT_EQ(text, c.fits ? "(no failure)" : "The blend exceeds two million stitch records.") << c.length;
    }
}

TEST(SatinBlend, StopsWhenTheTaskIsCancelled)
{
    // The stop is requested before the call, so the outcome does not depend on timing.
    std::stop_source source;
    source.request_stop();
    CancellationScope scope(source.get_token());
    EXPECT_THROW(SatinBlend::make(column(), 1, kSecondID, 0.5, 0.5), CancellationError);
}
