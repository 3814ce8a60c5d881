#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "Engine/Generation/EntryExitTravel.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/Ties.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Model/Design.h"
#include "Engine/Stitches/StitchBlock.h"
#include "Engine/Stitches/StitchSequence.h"
#include "tests/Engine/Generation/StitchPng.h"
#include "tests/Engine/Lettering/LetteringTestSupport.h"

namespace qm {
namespace {

using namespace letteringtest;

// A font whose "A" and "B" are 4 × 10 satin columns, side by side when set.
EmbroideryFont satinFont()
{
    auto satin = [](double x) {
        return SatinObject(ObjectBase(Uuid::random(), "s", 0, Provenance::authored, true, false),
                           SatinRails({{{x, 0}, {x, -10}}, false}, {{{x + 4, 0}, {x + 4, -10}}, false}),
                           SatinParameters());
    };
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs["A"] = EmbroideryFont::Glyph(4, {satin(0)});
    glyphs["B"] = EmbroideryFont::Glyph(4, {satin(0)});
    return EmbroideryFont("satin", "Satin", "Test font licence.", 10, std::move(glyphs), {});
}

TEST(LetteringGeneration, OnlyLineBreaksGiveAnEmptyBlockInTheLetteringColour)
{
    auto object = lettering("\n\n", tinyFont());
    object.base.colorIndex = 2;
    const auto block = LetteringLayout::generate(object, GenerationContext{});
    EXPECT_TRUE(block.isEmpty());
    EXPECT_EQ(block.colorIndex, 2);
}

TEST(LetteringGeneration, JumpTravelBetweenLettersAndTrimWhenAsked)
{
    // 1.5 mm high: the letters stand closer than a jump that needs a trim (2 mm).
    auto font = tinyFont();
    const auto object = lettering("AB", font, 1.5);
    const auto laidOut = LetteringLayout::objects(object, false);
    const auto first = generateStitches(laidOut[0], GenerationContext{});
    const auto second = generateStitches(laidOut[1], GenerationContext{});
    const auto block = LetteringLayout::generate(object, GenerationContext{});
    ASSERT_EQ(block.stitches().size(), first.stitches().size() + 1 + second.stitches().size());
    EXPECT_EQ(block.stitches()[first.stitches().size()], Stitch::jumpTo(second.stitches().front().point));

    // The font's own trim, locked before it (a plain tie: the design leaves ties to the user).
    std::get<RunObject>(font.glyphs["B"].components[0].value).base.trimBefore = true;
    const auto trimmed = LetteringLayout::generate(lettering("AB", font, 1.5), GenerationContext{});
    const auto& r = trimmed.stitches();
    const std::size_t tie = first.stitches().size();
    ASSERT_GT(r.size(), tie + 3);
    EXPECT_EQ(r[tie + 1].point, r[tie - 1].point);
    EXPECT_EQ(r[tie + 2].kind, Stitch::Kind::trim);
    EXPECT_EQ(r[tie + 3].kind, Stitch::Kind::jump);

    // 5 mm high the jump between the letters (over bare fabric) is trimmed too.
    const auto apart = LetteringLayout::generate(lettering("AB", tinyFont(), 5), GenerationContext{});
    EXPECT_EQ(apart.trimCount(), 1);
}

// A hairline shorter than a clean stitch sewn there and back (split off the thin end of a
// column at a small size): its outward stitch is too short and is sewn as part of the next,
// and the next comes back onto the needle's own point. It is no stitch at all, not one of no
// length (Noto Serif's "ö" in "Anna-Lena Åström" sewed one).
TEST(LetteringGeneration, AHairlineThereAndBackSewsNoStitchOfNoLength)
{
    auto font = tinyFont();
    const FPoint tip{1, -5}, beyond{1.2, -5.15};
    font.glyphs["A"] = EmbroideryFont::Glyph(
        6, {runComponent({{{1, 0}, tip}, false}), runComponent({{tip, beyond}, false}),
            runComponent({{beyond, tip}, false}), runComponent({{tip, {4, -5}}, false})});
    const auto block = LetteringLayout::generate(lettering("A", font), GenerationContext{});
    const auto& r = block.stitches();
    std::size_t stitches = 0;
    for (std::size_t i = 1; i < r.size(); ++i)
        if (r[i].kind == Stitch::Kind::stitch && r[i - 1].kind == Stitch::Kind::stitch) {
            ++stitches;
            EXPECT_GE(std::hypot(double(r[i].point.x - r[i - 1].point.x), double(r[i].point.y - r[i - 1].point.y)), 3)
                << "stitch " << i << " at (" << r[i].point.x << ", " << r[i].point.y << ")";
        }
    EXPECT_GT(stitches, 4u);
}

TEST(LetteringGeneration, HiddenTravelRoutesInsideTheCoverage)
{
    const auto font = satinFont();
    // The letters touch: a letter spacing below 0 keeps them as close as asked, where the
    // layout would otherwise leave its narrowest gap between them.
    auto object = lettering("AB", font);
    object.parameters.letterSpacing = -0.01;
    GenerationContext hidden;
    hidden.hideLetteringTravel = true;
    // The first letter as lettering sews it.
    const std::size_t firstRecords = LetteringLayout::generate(lettering("A", font), hidden).stitches().size();
    const auto alone = LetteringLayout::generate(lettering("B", font), hidden);
    const auto block = LetteringLayout::generate(object, hidden);
    // After the first letter the travel is sewn: stitches, no jump, up to the second letter.
    ASSERT_GT(block.stitches().size(), firstRecords);
    EXPECT_EQ(block.stitches()[firstRecords].kind, Stitch::Kind::stitch);
    EXPECT_EQ(block.jumpCount(), 2 * alone.jumpCount());
    EXPECT_EQ(block.trimCount(), 0);

    // The second letter's own jump rules out travel through the first letter: what reaches
    // the second letter runs inside its own area (under its stitching).
    auto jumping = font;
    std::get<SatinObject>(jumping.glyphs["B"].components[0].value).base.jumpBefore = true;
    auto jumpingLetters = lettering("AB", jumping);
    jumpingLetters.parameters.letterSpacing = -0.01;
    const auto jumped = LetteringLayout::generate(jumpingLetters, hidden);
    const TravelCoverage second{clippedCoverageRings(LetteringLayout::objects(jumpingLetters, true)[1])};
    ASSERT_GT(jumped.stitches().size(), firstRecords);
    for (std::size_t i = firstRecords; i < jumped.stitches().size(); ++i) {
        const Point p = jumped.stitches()[i].point;
        if (jumped.stitches()[i].movesNeedle()) {
            EXPECT_TRUE(nearestCoveredPoint(FPoint{p.x / 10.0, p.y / 10.0}, second)) << i;
        }
    }
    // Either way the travel lands on the second letter's first stitch once (the travel through
    // the first letter sewed it twice, a stitch of no length).
    for (const auto* sewn : {&block, &jumped})
        for (std::size_t i = 1; i < sewn->stitches().size(); ++i)
            EXPECT_FALSE(sewn->stitches()[i].kind == Stitch::Kind::stitch &&
                         sewn->stitches()[i - 1].kind == Stitch::Kind::stitch &&
                         sewn->stitches()[i].point == sewn->stitches()[i - 1].point)
                << i;

    // Letters far apart (no covered route): jump travel.
    auto apart = lettering("AB", font);
    apart.parameters.letterSpacing = 2;
    const auto far = LetteringLayout::generate(apart, hidden);
    // 20 mm apart: the thread is locked (a plain tie of two stitches), trimmed, and jumps.
    EXPECT_EQ(far.stitches()[firstRecords + 1].point, far.stitches()[firstRecords - 1].point);
    EXPECT_EQ(far.stitches()[firstRecords + 2].kind, Stitch::Kind::trim);
    EXPECT_EQ(far.stitches()[firstRecords + 3].kind, Stitch::Kind::jump);
}

TEST(LetteringGeneration, IsTheLetteringEntryPointOfDesignGeneration)
{
    registerLetteringGeneration();
    Design design;
    design.colors = {ColorStop{RGB{0, 0, 0}}};
    design.objects.emplace_back(lettering("AB", tinyFont()));
    const auto sequence = generateSequence(design, GenerationContext{});
    EXPECT_GT(sequence.totalStitchCount(), 10);
}

// Every stretch of jumps between two stitches: where it starts and ends, and whether a trim
// lies in it (or just before it).
struct Travel {
    std::size_t firstRecord = 0; // the first jump or trim
    std::size_t landing = 0;     // the first stitch after it
    Point from, to;
    bool trimmed = false;
};

std::vector<Travel> travels(const StitchBlock& block)
{
    std::vector<Travel> out;
    const auto& r = block.stitches();
    std::optional<Point> last;
    std::optional<Travel> open;
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (r[i].kind == Stitch::Kind::stitch) {
            if (open) {
                open->landing = i;
                open->to = r[i].point;
                out.push_back(*open);
                open.reset();
            }
            last = r[i].point;
        } else if ((r[i].kind == Stitch::Kind::jump || r[i].kind == Stitch::Kind::trim) && last) {
            if (!open)
                open = Travel{i, 0, *last, {}, false};
            open->trimmed = open->trimmed || r[i].kind == Stitch::Kind::trim;
        }
    }
    return out;
}

double lengthMM(Point a, Point b)
{
    return std::hypot(double(a.x - b.x), double(a.y - b.y)) / 10;
}

TEST(LetteringGeneration, LongJumpsAreTrimmedAndLockedUnderTheTiePolicy)
{
    const std::string pangram = "The quick brown fox jumps over the lazy dog";
    for (const EmbroideryFont* font : {&BuiltInFonts::runSans(), &BuiltInFonts::satinSans()}) {
        for (double height : {10.0, 30.0, 60.0}) {
            for (TiePolicy policy : kAllTiePolicies) {
                GenerationContext context;
                context.tiePolicy = policy;
                const auto block = LetteringLayout::generate(lettering(pangram, *font, height), context);
                const auto& r = block.stitches();
                const std::string where = font->id + " " + std::to_string(height) + " " + std::string(rawValue(policy));
                std::size_t trims = 0;
                for (const auto& travel : travels(block)) {
                    if (lengthMM(travel.from, travel.to) > 10.0) {
                        EXPECT_TRUE(travel.trimmed) << where << " travel at record " << travel.firstRecord;
                    }
                    if (!travel.trimmed)
                        continue;
                    ++trims;
                    if (policy == TiePolicy::manual)
                        continue;
                    // A locking stitch before the trim: back and forth to the last stitch.
                    const std::size_t t = travel.firstRecord;
                    ASSERT_GE(t, 3u) << where;
                    EXPECT_EQ(r[t - 1].point, r[t - 3].point) << where << " tie-off before " << t;
                    EXPECT_NE(r[t - 2].point, r[t - 1].point) << where << " tie-off before " << t;
                    // And one after landing.
                    const std::size_t l = travel.landing;
                    ASSERT_LT(l + 2, r.size()) << where;
                    EXPECT_EQ(r[l + 2].point, r[l].point) << where << " tie-in after " << l;
                    EXPECT_NE(r[l + 1].point, r[l].point) << where << " tie-in after " << l;
                }
                if (height >= 30) {
                    EXPECT_GT(trims, 0u) << where;
                }
            }
        }
    }
    StitchSequence shown;
    GenerationContext automatic;
    automatic.tiePolicy = TiePolicy::automatic;
    shown.blocks = {LetteringLayout::generate(lettering("Quick fox", BuiltInFonts::runSans(), 30), automatic)};
    test::writeRenderIfRequested("lettering-run-sans-trims", shown);
}

TEST(LetteringGeneration, RunSansCurvesSewStitchesNotNeedleBuildUp)
{
    for (double height : {6.0, 10.0, 25.0}) {
        const auto block = LetteringLayout::generate(lettering("o", BuiltInFonts::runSans(), height), GenerationContext{});
        const auto& r = block.stitches();
        std::size_t stitches = 0, short03 = 0;
        for (std::size_t i = 1; i < r.size(); ++i) {
            if (r[i].kind != Stitch::Kind::stitch)
                continue;
            ++stitches;
            const double d = lengthMM(r[i].point, r[i - 1].point);
            if (d > 0 && d < 0.3)
                ++short03;
        }
        EXPECT_GT(stitches, 8u) << height;
        EXPECT_LE(short03 * 10, stitches) << height << ": " << short03 << " of " << stitches << " under 0.3 mm";
    }
    StitchSequence shown;
    shown.blocks = {LetteringLayout::generate(lettering("ogle", BuiltInFonts::runSans(), 6), GenerationContext{})};
    test::writeRenderIfRequested("lettering-run-sans-6mm", shown);
}

} // namespace
} // namespace qm
