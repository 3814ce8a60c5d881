// One letter's pieces as a production digitizer sews them: no cut and no jump inside the
// letter where its strokes nearly touch, small letters drawn as a serif font converts them at
// small sizes (hairline serifs as runs sewn out and back, stems as satin columns stopping
// short of them).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Stitches/StitchBlock.h"
#include "tests/Engine/Lettering/LetteringTestSupport.h"

namespace qm {
namespace {

using namespace letteringtest;

SatinObject column(Polyline left, Polyline right)
{
    return SatinObject(ObjectBase(Uuid::random(), "column", 0, Provenance::authored, true, false),
                       SatinRails(std::move(left), std::move(right)), SatinParameters());
}

// A hairline sewn out and back along `path`.
RunObject hairline(Polyline path)
{
    return RunObject(ObjectBase(Uuid::random(), "hairline", 0, Provenance::authored, true, false), std::move(path),
                     RunParameters(2.0, 2, false, false, 1.0));
}

// An "I" of cap height 10: a 1.2 mm stem from 1 to 9 mm high, and a 3 mm hairline serif at
// its foot and at its head, each 0.8 mm clear of the stem's ends.
EmbroideryFont serifFont()
{
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs["I"] = EmbroideryFont::Glyph(
        4, {hairline({{{0.5, -0.2}, {3.5, -0.2}}, false}),
            column({{{1.4, -1}, {1.4, -9}}, false}, {{{2.6, -1}, {2.6, -9}}, false}),
            hairline({{{0.5, -9.8}, {3.5, -9.8}}, false})});
    // An "H" as a serif font converts it at 10 mm: 1.1 mm stems from 1.3 to 8.7 mm high joined
    // by a 0.6 mm crossbar at 5.1 mm, hairline serifs reaching out further on the outside
    // than the inside 0.6–0.9 mm beyond the stems' ends, the right stem's foot a nub.
    auto stem = [](double x) {
        return column({{{x - 0.55, -1.3}, {x - 0.55, -8.73}}, false}, {{{x + 0.55, -1.3}, {x + 0.55, -8.73}}, false});
    };
    glyphs["H"] = EmbroideryFont::Glyph(
        11, {hairline({{{1.48, -0.4}, {4.0, -0.34}}, false}), stem(2.39),
             hairline({{{3.27, -9.59}, {0.79, -9.67}}, false}), hairline({{{7.14, -9.67}, {9.63, -9.59}}, false}),
             stem(8.75), hairline({{{8.75, -0.69}, {8.75, -0.69}}, false}),
             column({{{7.99, -5.41}, {3.21, -5.39}}, false}, {{{7.99, -4.81}, {3.21, -4.79}}, false})});
    return EmbroideryFont("serif", "Serif", "Test font licence.", 10, std::move(glyphs), {});
}

struct LetterTravel {
    int trims = 0, jumps = 0;
};

// The trims, and the jumps between two stitches that no trim cuts, of a block.
LetterTravel letterTravelOf(const StitchBlock& block)
{
    LetterTravel out;
    bool sewn = false, trimmed = false;
    for (const auto& record : block.stitches()) {
        if (record.kind == Stitch::Kind::stitch) {
            sewn = true;
            trimmed = false;
        }
        if (record.kind == Stitch::Kind::trim) {
            ++out.trims;
            trimmed = true;
        }
        if (record.kind == Stitch::Kind::jump && sewn && !trimmed)
            ++out.jumps;
    }
    return out;
}

// The needle crossed the 0.8 mm between each serif and the stem as a jump, and jumped on
// the spot between the two halves of a serif sewn out and back from the stem: four jumps
// inside one letter. Both are stitches now.
TEST(LetterSequencing, ShortGapsInsideALetterAreSewnNotJumped)
{
    registerLetteringGeneration();
    for (const bool hidden : {false, true}) {
        GenerationContext context;
        context.hideLetteringTravel = hidden;
        const auto block = LetteringLayout::generate(lettering("I", serifFont()), context);
        const auto travel = letterTravelOf(block);
        EXPECT_EQ(travel.trims, 0) << hidden;
        EXPECT_EQ(travel.jumps, 0) << hidden;
    }
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// An "H" whose stems are columns and whose serifs are hairlines sews without a cut: from the
// foot of the left stem up to its head, back down it to the crossbar, across, under the right
// stem still to come to its head, and down it. Sewn nearest piece first, the right stem was
// sewn before its head serif, which was then reached back along it or across the top with a
// cut.
TEST(LetterSequencing, AnHSewsWithoutACutInside)
{
    registerLetteringGeneration();
    const auto block = LetteringLayout::generate(lettering("H", serifFont()), GenerationContext{});
    const auto travel = letterTravelOf(block);
    EXPECT_EQ(travel.trims, 0);
    EXPECT_EQ(travel.jumps, 0);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// Letters as a serif font converts them at 10 mm where a thick stroke came out as a hairline
// run: a "u" whose right stem is a run sewn out and back from its top serif, and an "m"
// whose first arch and middle stem are one run from the top of its left stem's serif to the
// middle foot, the second arch starting at the middle stem's head.
EmbroideryFont hairlineStemFont()
{
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs["u"] = EmbroideryFont::Glyph(
        9, {column({{{0.4, -6.4}, {1.9, -6.4}}, false}, {{{0.4, -6.8}, {1.9, -6.8}}, false}),
            // The left stem and bowl, narrowing towards its end beside the right stem.
            column({{{1.4, -6.6}, {1.4, -1.5}, {2.5, -0.4}, {5.8, -0.6}}, false},
                   {{{2.4, -6.6}, {2.4, -1.8}, {3.0, -1.3}, {5.8, -1.4}}, false}),
            hairline({{{6.6, -6.5}, {6.6, -1.0}, {6.9, -0.3}, {8.1, -0.3}}, false}),
            // The right stem's top serif, narrowing to its tip.
            column({{{6.6, -6.2}, {5.0, -6.45}}, false}, {{{6.6, -6.8}, {5.0, -6.75}}, false})});
    glyphs["m"] = EmbroideryFont::Glyph(
        13, {hairline({{{1.25, -0.4}, {2.59, -0.67}, {3.06, -0.26}, {3.54, -0.31}}, false}),
             column({{{1.5, -1.28}, {1.5, -5.55}}, false}, {{{2.6, -1.28}, {2.6, -5.55}}, false}),
             hairline({{{6.44, -1.41}, {6.48, -4.5}, {6.23, -6.02}, {5.3, -6.88}, {4.06, -6.92}, {2.83, -6.38},
                         {2.51, -6.04}, {2.15, -6.47}, {0.51, -6.51}},
                        false}),
             hairline({{{5.58, -0.4}, {6.52, -0.77}, {7.91, -0.31}}, false}),
             column({{{6.9, -6.6}, {9.0, -7.2}, {10.3, -6.0}, {10.3, -1.25}}, false},
                    {{{7.0, -5.9}, {9.0, -6.4}, {11.4, -5.5}, {11.4, -1.25}}, false}),
             hairline({{{10.03, -0.4}, {11.0, -0.66}, {12.31, -0.31}}, false})});
    return EmbroideryFont("hairline", "Hairline", "Test font licence.", 10, std::move(glyphs), {});
}

// The "u" cut between its top serifs and the "m" twice (from its middle foot to the left
// stem's foot, and from the left stem's head to the second arch): travel could not reach a
// run, which covers nothing, and the "m"'s run was entered at its middle foot, from which
// nothing reaches the second arch. Travel now follows the path of a run still to come, which
// sews over it, and the "m"'s run is split at the head of its middle stem instead.
TEST(LetterSequencing, TravelFollowsHairlineRunsStillToCome)
{
    registerLetteringGeneration();
    const auto font = hairlineStemFont();
    for (const std::string letter : {"u", "m"})
        for (const bool hidden : {false, true}) {
            GenerationContext context;
            context.hideLetteringTravel = hidden;
            const auto travel = letterTravelOf(LetteringLayout::generate(lettering(letter, font), context));
            EXPECT_EQ(travel.trims, 0) << letter << " " << hidden;
            EXPECT_EQ(travel.jumps, 0) << letter << " " << hidden;
        }
}

} // namespace
} // namespace qm
