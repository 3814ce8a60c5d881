// One letter's pieces as a production digitizer sews them: no cut and no jump inside the
// letter where its strokes nearly touch, small letters drawn as a serif font converts them at
// small sizes (hairline serifs as runs sewn out and back, stems as satin columns stopping
// short of them).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Generation/SatinGenerator.h"
#include "Engine/Geometry/PathSimplification.h"
#include "Engine/Lettering/LetterSequencing.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/SatinWidth.h"
#include "Engine/Stitches/StitchBlock.h"
#include "tests/Engine/Lettering/LetteringTestSupport.h"
#include "tests/Engine/Lettering/SlabSerifLetter.h"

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

// A "ü" and an "é" of cap height 10 as the conversion leaves them: the letter's columns
// meeting each other, the marks above it 1.2 mm clear (12% of the cap height), the dots 2 mm
// apart.
EmbroideryFont accentedFont()
{
    auto box = [](double x0, double y0, double x1, double y1) {
        return column({{{x0, y0}, {x0, y1}}, false}, {{{x1, y0}, {x1, y1}}, false});
    };
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs["ü"] = EmbroideryFont::Glyph(
        7, {box(1, -1, 2, -6), box(4, -1, 5, -6), column({{{1, -1}, {5, -1}}, false}, {{{1, 0}, {5, 0}}, false}),
            box(1, -7.2, 2, -8.2), box(4, -7.2, 5, -8.2)});
    glyphs["é"] = EmbroideryFont::Glyph(
        7, {box(1, 0, 2, -6), column({{{2, -5}, {5, -5}}, false}, {{{2, -6}, {5, -6}}, false}),
            column({{{2.5, -7.2}, {4.2, -8.7}}, false}, {{{3.1, -7.2}, {4.8, -8.7}}, false})});
    return EmbroideryFont("accented", "Accented", "Test font licence.", 10, std::move(glyphs), {});
}

// The needle went from a letter to its accent, and from one dot of a diaeresis to the other,
// across the bare gap between them: as a jump no trim cut (thread left lying across) or as
// travel stitched over the gap. Each part drawn apart is now sewn whole and cut to, with or
// without hidden travel, and no stitch lies in the gap.
TEST(LetterSequencing, PartsDrawnApartAreCutTo)
{
    registerLetteringGeneration();
    const auto font = accentedFont();
    const std::vector<std::pair<std::string, int>> marks = {{"ü", 2}, {"é", 1}};
    for (const auto& [letter, count] : marks)
        for (const bool hidden : {false, true}) {
            SCOPED_TRACE(letter + (hidden ? " (hidden travel)" : ""));
            GenerationContext context;
            context.hideLetteringTravel = hidden;
            const auto block = LetteringLayout::generate(lettering(letter, font), context);
            const auto travel = letterTravelOf(block);
            EXPECT_EQ(travel.trims, count);
            EXPECT_EQ(travel.jumps, 0);
            // No stitch crosses the band between the letter's top (6 mm) and the marks (7.2 mm).
            const auto& r = block.stitches();
            for (std::size_t i = 1; i < r.size(); ++i) {
                if (r[i].kind == Stitch::Kind::stitch && r[i - 1].kind == Stitch::Kind::stitch) {
                    EXPECT_FALSE(std::max(r[i].point.y, r[i - 1].point.y) > -62 &&
                                 std::min(r[i].point.y, r[i - 1].point.y) < -70)
                        << r[i - 1].point.y << " → " << r[i].point.y;
                }
            }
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
namespace qm {
namespace {

// A serif font's "C" bowl at 10 mm, one column from its top terminal round its thick side to
// its foot, its rails drawn to a hairline at both ends and folding back at the foot so that
// it cannot be widened there. The whole bowl sewed as a double run along its middle, its
// thick side too; now only the narrow ends do, and the thick side stays a satin.
TEST(LetterSequencing, ABowlKeepsItsThickSideAsASatin)
{
    registerLetteringGeneration();
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs["C"] = EmbroideryFont::Glyph(
        10, {column({{{7.93, -8.70}, {7.04, -9.38}, {5.71, -9.64}, {4.63, -9.46}, {3.67, -8.93}, {2.94, -8.15},
                      {2.47, -7.28}, {2.16, -6.25}, {2.06, -5.06}, {2.19, -3.79}, {2.57, -2.69}, {3.32, -1.62},
                      {4.31, -0.88}, {5.47, -0.54}, {6.62, -0.58}, {7.71, -0.93}, {8.68, -1.58}, {9.19, -2.16},
                      {9.36, -2.01}},
                     false},
                    {{{8.34, -9.46}, {7.41, -9.92}, {6.54, -10.15}, {5.61, -10.23}, {4.23, -10.06}, {3.07, -9.58},
                      {2.14, -8.84}, {1.44, -7.90}, {0.96, -6.81}, {0.71, -5.65}, {0.67, -4.42}, {0.88, -3.22},
                      {1.33, -2.15}, {2.00, -1.23}, {2.87, -0.51}, {3.91, -0.02}, {5.09, 0.21}, {6.13, 0.19},
                      {7.09, -0.02}, {7.94, -0.39}, {8.78, -0.98}, {9.56, -1.86}, {9.36, -2.01}},
                     false})});
    const EmbroideryFont font("bowl", "Bowl", "Test font licence.", 10, std::move(glyphs), {});
    const auto object = lettering("C", font);
    int satins = 0;
    for (const auto& piece : LetteringLayout::objects(object, false))
        if (const auto* satin = piece.as<SatinObject>()) {
            ++satins;
            const auto centre = satinCentreLine(*satin);
            ASSERT_TRUE(centre.has_value());
            double length = 0;
            for (std::size_t i = 1; i < centre->points.size(); ++i)
                length += centre->points[i].distance(centre->points[i - 1]);
            // The thick side, from high on the bowl to low on it.
            EXPECT_GE(length, 6.0);
            EXPECT_GE(satinNarrowestWidthMM(*satin).value_or(0), kNarrowestLetteringSatinMM - 0.02);
        }
    EXPECT_EQ(satins, 1);
    const auto travel = letterTravelOf(LetteringLayout::generate(object, GenerationContext{}));
    EXPECT_EQ(travel.trims, 0);
    EXPECT_EQ(travel.jumps, 0);
}

} // namespace
} // namespace qm
namespace qm {
namespace {

// Whether `p` lies inside the outline of a column (its left rail, then its right rail back).
bool insideColumn(const SatinObject& satin, const FPoint& p)
{
    std::vector<FPoint> ring = satin.rails.left.points;
    ring.insert(ring.end(), satin.rails.right.points.rbegin(), satin.rails.right.points.rend());
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        if ((ring[i].y > p.y) != (ring[j].y > p.y) &&
            p.x < ring[j].x + (ring[i].x - ring[j].x) * (p.y - ring[j].y) / (ring[i].y - ring[j].y))
            in = !in;
    return in;
}

// Pieces are counted apart through the pieces that touch: those of one stroke are one or two
// apart, strokes that meet only round the letter (an "E"'s drop serif and its bar's serif)
// three or more, pieces no touching piece joins not at all.
TEST(LetterSequencing, PiecesAreCountedApartThroughThePiecesThatTouch)
{
    // A stem, an arm off its head, a drop serif under the arm's end, and a column on its own.
    const std::vector<DesignObject> pieces{
        DesignObject(column({{{0, 0}, {0, -10}}, false}, {{{1, 0}, {1, -10}}, false})),
        DesignObject(column({{{1, -10}, {5, -10}}, false}, {{{1, -9}, {5, -9}}, false})),
        DesignObject(column({{{4.4, -9}, {4.4, -8}}, false}, {{{5, -9}, {5, -8}}, false})),
        DesignObject(column({{{3, -6}, {3, -4}}, false}, {{{4, -6}, {4, -4}}, false}))};
    const auto apart = touchingStepsApart(pieces);
    ASSERT_EQ(apart.size(), 16u);
    const std::size_t none = std::numeric_limits<std::size_t>::max();
    const std::vector<std::size_t> expected{0, 1, 2, none, 1, 0, 1, none, 2, 1, 0, none, none, none, none, 0};
    EXPECT_EQ(apart, expected);
    const struct {
        std::size_t steps;
        bool far;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {7, true}, {none, false}};
    for (const auto& c : cases)
        EXPECT_EQ(farApartInLetter(c.steps), c.far) << c.steps;
}

// An "E" and a "v" of cap height 10 as a serif font converts them: the "E"'s drop serif ends
// 0.8 mm above the top of its bar's serif; the "v"'s slab serifs stand 1.2 mm apart over the
// mouth between its arms. The needle stepped straight across both gaps (bare cloth inside the
// letter, a thread that shows); now no stitch crosses more than a sliver of bare cloth.
EmbroideryFont openingsFont()
{
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs["E"] = EmbroideryFont::Glyph(
        8, {column({{{0.5, 0}, {0.5, -10}}, false}, {{{1.7, 0}, {1.7, -10}}, false}),
            column({{{1.7, -10}, {6.5, -10}}, false}, {{{1.7, -9.2}, {6.5, -9.2}}, false}),
            column({{{5.9, -9.2}, {5.9, -8}}, false}, {{{6.5, -9.2}, {6.5, -8}}, false}),
            column({{{1.7, -5.4}, {5.5, -5.4}}, false}, {{{1.7, -4.6}, {5.5, -4.6}}, false}),
            column({{{5.5, -7.2}, {5.5, -3}}, false}, {{{6.1, -7.2}, {6.1, -3}}, false}),
            column({{{1.7, -0.8}, {6.5, -0.8}}, false}, {{{1.7, 0}, {6.5, 0}}, false})});
    glyphs["v"] = EmbroideryFont::Glyph(
        8, {column({{{0, -7.9}, {3, -7.9}}, false}, {{{0, -7}, {3, -7}}, false}),
            column({{{1.2, -7}, {3.2, 0}}, false}, {{{2.4, -7}, {4.4, 0}}, false}),
            column({{{6.8, -7}, {4.8, 0}}, false}, {{{5.6, -7}, {3.6, 0}}, false}),
            column({{{4.2, -7.9}, {7.2, -7.9}}, false}, {{{4.2, -7}, {7.2, -7}}, false})});
    return EmbroideryFont("openings", "Openings", "Test font licence.", 10, std::move(glyphs), {});
}

TEST(LetterSequencing, TravelDoesNotCrossTheOpenClothBetweenStrokes)
{
    registerLetteringGeneration();
    const auto font = openingsFont();
    for (const std::string letter : {"E", "v"}) {
        const auto& components = font.glyphs.at(letter).components;
        // How far along the straight line from `a` to `b` the longest stretch outside every
        // column (and the 0.2 mm the thread spreads beyond its edges) runs (mm), tested every
        // 0.05 mm.
        auto bare = [&](const FPoint& a, const FPoint& b) {
            double run = 0, longest = 0;
            const int steps = std::max(1, int(std::ceil(a.distance(b) / 0.05)));
            for (int i = 0; i <= steps; ++i) {
                const FPoint p{a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps};
                const bool covered = std::any_of(components.begin(), components.end(), [&](const auto& component) {
                    const auto& satin = std::get<SatinObject>(component.value);
                    std::vector<FPoint> ring = satin.rails.left.points;
                    ring.insert(ring.end(), satin.rails.right.points.rbegin(), satin.rails.right.points.rend());
                    for (std::size_t e = 0, f = ring.size() - 1; e < ring.size(); f = e++)
                        if (distanceToSegment(p, ring[f], ring[e]) <= 0.2)
                            return true;
                    return insideColumn(satin, p);
                });
                run = covered ? 0 : run + a.distance(b) / steps;
                longest = std::max(longest, run);
            }
            return longest;
        };
        const auto block = LetteringLayout::generate(lettering(letter, font), GenerationContext{});
        const auto& records = block.stitches();
        double worst = 0;
        for (std::size_t k = 1; k < records.size(); ++k)
            if (records[k].kind == Stitch::Kind::stitch && records[k - 1].movesNeedle())
                worst = std::max(worst, bare(FPoint{records[k - 1].point.x / 10.0, records[k - 1].point.y / 10.0},
                                             FPoint{records[k].point.x / 10.0, records[k].point.y / 10.0}));
        EXPECT_LE(worst, 0.5) << letter;
        EXPECT_EQ(letterTravelOf(block).trims, 0) << letter;
    }
}

// A sans "H" of three columns: 1.2 mm stems from the baseline to 10 mm, a 1 mm crossbar at
// mid height from one stem's inner edge to the other's. Whichever stem was sewn first, the
// needle went from its end back along it to the crossbar, on top of the satin just sewn
// (half a stem of travel that shows). Now the stem is parted at the crossbar: every step
// between pieces longer than a hop runs under the pieces still to come.
TEST(LetterSequencing, TravelDoesNotLieOnTopOfAStemAlreadySewn)
{
    std::vector<DesignObject> pieces{
        DesignObject(column({{{0.4, 0}, {0.4, -10}}, false}, {{{1.6, 0}, {1.6, -10}}, false})),
        DesignObject(column({{{6.4, 0}, {6.4, -10}}, false}, {{{7.6, 0}, {7.6, -10}}, false})),
        DesignObject(column({{{1.6, -4.5}, {6.4, -4.5}}, false}, {{{1.6, -5.5}, {6.4, -5.5}}, false}))};
    const auto end = sequenceLetterPieces(pieces, FPoint{0, 0});
    ASSERT_TRUE(end.has_value());
    ASSERT_GE(pieces.size(), 3u);
    // The columns, parted or not, still cover the letter once over.
    double length = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const auto* satin = pieces[k].as<SatinObject>();
        ASSERT_NE(satin, nullptr);
        const auto centre = satinCentreLine(*satin).value().points;
        for (std::size_t i = 1; i < centre.size(); ++i)
            length += centre[i].distance(centre[i - 1]);
        if (k == 0)
            continue;
        const FPoint a = pieceEnds(pieces[k - 1])->end, b = pieceEnds(pieces[k])->start;
        // The longest stretch of the step no piece still to come covers.
        double bare = 0, longest = 0;
        const int steps = std::max(1, int(std::ceil(a.distance(b) / 0.1)));
        for (int i = 1; i <= steps; ++i) {
            const FPoint p{a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps};
            bool covered = false;
            for (std::size_t j = k; j < pieces.size() && !covered; ++j)
                covered = insideColumn(*pieces[j].as<SatinObject>(), p);
            bare = covered ? 0 : bare + a.distance(b) / steps;
            longest = std::max(longest, bare);
        }
        EXPECT_LE(longest, 1.2) << "step " << k << " from " << a.x << "," << a.y << " to " << b.x << "," << b.y;
    }
    EXPECT_NEAR(length, 10 + 10 + 4.8, 1e-6);
}

// The same "H": a stem parted at the crossbar is sewn as two columns, their rows zigzagging
// from rail to rail. The rows either side of the seam do not meet at a rail as the rows of one
// column do, and the parts stopped half the row spacing short of it: across the stem's middle
// the rows either side lay three times as far apart as elsewhere, a slot of bare cloth
// between the parts (Bree Serif's "w", its slab parted where its stem runs on up under it).
// Now they lie at most two and a half times as far apart.
TEST(LetterSequencing, AColumnPartedAtAJunctionLeavesNoSlotAtTheSeam)
{
    std::vector<DesignObject> pieces{
        DesignObject(column({{{0.4, 0}, {0.4, -10}}, false}, {{{1.6, 0}, {1.6, -10}}, false})),
        DesignObject(column({{{6.4, 0}, {6.4, -10}}, false}, {{{7.6, 0}, {7.6, -10}}, false})),
        DesignObject(column({{{1.6, -4.5}, {6.4, -4.5}}, false}, {{{1.6, -5.5}, {6.4, -5.5}}, false}))};
    ASSERT_TRUE(sequenceLetterPieces(pieces, FPoint{0, 0}).has_value());
    int parted = 0;
    for (const double middle : {1.0, 7.0}) {
        // Where each piece's cover rows cross the stem's middle line (mm along the stem).
        std::vector<double> crossings;
        int crossed = 0;
        for (const auto& piece : pieces) {
            SatinObject satin = *piece.as<SatinObject>();
            satin.parameters.underlay.kinds.clear();
            const StitchBlock block = generateSatinStitches(satin);
            const auto& records = block.stitches();
            const std::size_t before = crossings.size();
            for (std::size_t k = 1; k < records.size(); ++k) {
                const double ax = records[k - 1].point.x / 10.0, bx = records[k].point.x / 10.0;
                if (records[k].kind != Stitch::Kind::stitch || (ax - middle) * (bx - middle) >= 0)
                    continue;
                const double ay = records[k - 1].point.y / 10.0, by = records[k].point.y / 10.0;
                crossings.push_back(ay + (by - ay) * (middle - ax) / (bx - ax));
            }
            crossed += crossings.size() > before ? 1 : 0;
        }
        if (crossed < 2)
            continue;
        ++parted;
        std::sort(crossings.begin(), crossings.end());
        std::vector<double> gaps;
        for (std::size_t k = 1; k < crossings.size(); ++k)
            gaps.push_back(crossings[k] - crossings[k - 1]);
        ASSERT_GE(gaps.size(), 3u);
        const double widest = *std::max_element(gaps.begin(), gaps.end());
        std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
        EXPECT_LE(widest, 2.5 * gaps[gaps.size() / 2]) << "stem at " << middle;
    }
    EXPECT_GE(parted, 1);
}

} // namespace
} // namespace qm
namespace qm {
namespace {

// Whether `p` lies inside a piece's stitching: a column's outline, or within 0.2 mm of a run.
bool insidePiece(const DesignObject& piece, const FPoint& p)
{
    if (const auto* satin = piece.as<SatinObject>())
        return insideColumn(*satin, p);
    const auto& q = piece.as<RunObject>()->path.points;
    for (std::size_t i = 1; i < q.size(); ++i) {
        const double dx = q[i].x - q[i - 1].x, dy = q[i].y - q[i - 1].y;
        const double length2 = dx * dx + dy * dy;
        const double along = length2 > 0 ? ((p.x - q[i - 1].x) * dx + (p.y - q[i - 1].y) * dy) / length2 : 0.0;
        const double t = std::clamp(along, 0.0, 1.0);
        if (p.distance({q[i - 1].x + dx * t, q[i - 1].y + dy * t}) <= 0.2)
            return true;
    }
    return false;
}

// Lora's "H" at 10 mm is drawn in fifteen pieces, more than a letter was ordered in: it kept
// the font's order and went from the foot of the right stem up it, on top of the satin just
// sewn, to the crossbar. Now letters of up to two dozen pieces are ordered too, and every
// step between pieces runs under pieces still to come or across a gap no wider than a hop.
TEST(LetterSequencing, ASlabSerifHOfFifteenPiecesDoesNotTravelOnASewnStem)
{
    registerLetteringGeneration();
    std::vector<DesignObject> pieces;
    for (const auto& component : slabSerifH())
        pieces.push_back(component.object());
    ASSERT_EQ(pieces.size(), 15u);
    const auto end = sequenceLetterPieces(pieces, FPoint{0, 0});
    ASSERT_TRUE(end.has_value());
    int satins = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        satins += pieces[k].as<SatinObject>() ? 1 : 0;
        if (k == 0)
            continue;
        const FPoint a = pieceEnds(pieces[k - 1])->end, b = pieceEnds(pieces[k])->start;
        double bare = 0, longest = 0;
        const int steps = std::max(1, int(std::ceil(a.distance(b) / 0.1)));
        for (int i = 1; i <= steps; ++i) {
            const FPoint p{a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps};
            bool covered = false;
            for (std::size_t j = k; j < pieces.size() && !covered; ++j)
                covered = insidePiece(pieces[j], p);
            bare = covered ? 0 : bare + a.distance(b) / steps;
            longest = std::max(longest, bare);
        }
        EXPECT_LE(longest, 1.2) << "step " << k << " from " << a.x << "," << a.y << " to " << b.x << "," << b.y;
    }
    // Parted or not, the columns are all there.
    EXPECT_GE(satins, 7);

    // Laid out as a letter, it sews without a cut or a jump.
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs["H"] = EmbroideryFont::Glyph(11, slabSerifH());
    const EmbroideryFont font("slab", "Slab", "Test font licence.", 10, std::move(glyphs), {});
    const auto travel = letterTravelOf(LetteringLayout::generate(lettering("H", font), GenerationContext{}));
    EXPECT_EQ(travel.trims, 0);
    EXPECT_EQ(travel.jumps, 0);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// A "K" 25 mm high as a condensed sans converts it: a 3.5 mm stem, the leg's straight foot,
// and the rest of the leg turning at the crotch into the arm, whose inner side meets the
// stem's edge. Every way to order its three columns leaves one travel between strokes; from
// the arm's tip to the stem's head it runs back along the arm and across into the stem, from
// one column's centre line to the other's (4 mm at the crotch), which travel was not let
// cross: the needle was cut and jumped over the open notch between them.
TEST(LetterSequencing, TravelCrossesFromAWideColumnIntoTheStemItMeets)
{
    registerLetteringGeneration();
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs["K"] = EmbroideryFont::Glyph(
        15.3, {column({{{5.43, -25}, {5.43, -13.21}, {6.42, -10.61}, {5.43, -8.83}, {5.43, 0}}, false},
                      {{{1.94, -25}, {1.94, 0}}, false}),
               column({{{11.82, 0}, {9.08, -6.71}}, false}, {{{15.22, 0}, {11.98, -7.89}}, false}),
               column({{{9.07, -6.73}, {7.04, -11.73}, {6.58, -10.91}, {5.72, -13.81}, {11.17, -25}, {14.41, -25},
                        {14.36, -24.87}},
                       false},
                      {{{11.97, -7.91}, {9.47, -13.98}, {14.36, -24.87}}, false})});
    const EmbroideryFont font("sans", "Sans", "Test font licence.", 25, std::move(glyphs), {});
    const auto travel = letterTravelOf(LetteringLayout::generate(lettering("K", font, 25), GenerationContext{}));
    EXPECT_EQ(travel.trims, 0);
    EXPECT_EQ(travel.jumps, 0);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// Travel from (0, 0) to (10, 0) past a low wall at x 2..8 (a step passing below y = 1.4 there
// is bare for 1 mm, less than a hop), with a column along y = 1.5 from x 0.5 to 9.5. The
// straight step to the end (14 with its bare stretch) is weighed first and is usable; the way
// along the whole column, found after it, is cheaper while the column is still to come (12.2)
// and is taken, and dearer once sewn (weighing four times its length), when the straight
// step is.
TEST(LetterSequencing, RoutedTravelTakesTheCheapestWayWhateverWasFoundFirst)
{
    const FPoint from{0, 0}, to{10, 0};
    auto bareMM = [](const FPoint& a, const FPoint& b, double) {
        for (int k = 0; k <= 100; ++k) {
            const FPoint p{a.x + (b.x - a.x) * k / 100, a.y + (b.y - a.y) * k / 100};
            if (p.x >= 2 && p.x <= 8 && p.y < 1.4)
                return 1.0;
        }
        return 0.0;
    };
    struct Case {
        double columnWeight;
        bool alongTheColumn;
    } cases[] = {{1.0, true}, {4.0, false}};
    for (const auto& c : cases) {
        const std::vector<TravelColumn> columns{{Polyline{{{0.5, 1.5}, {9.5, 1.5}}, false}, c.columnWeight}};
        const auto route = routeAlongColumns(from, to, columns, 1.2, bareMM);
        ASSERT_TRUE(route) << c.columnWeight;
        ASSERT_FALSE(route->empty()) << c.columnWeight;
        EXPECT_EQ(route->back(), to) << c.columnWeight;
        EXPECT_EQ(route->size() > 1, c.alongTheColumn) << c.columnWeight;
        for (std::size_t k = 0; k + 1 < route->size(); ++k)
            EXPECT_DOUBLE_EQ((*route)[k].y, 1.5) << c.columnWeight;
    }
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// An "L" 10 mm high whose 1 mm stem stands on a foot 5 mm deep: the travel from the stem's
// last row to where the foot's underlay begins, 0.3 mm inside the foot's end, is 2.7 mm long
// and lies under the foot still to come. It was jumped, the thread left loose under the
// foot; it is sewn as running stitches along the straight line.
TEST(LetterSequencing, TravelUnderAColumnStillToComeIsSewnNotJumped)
{
    registerLetteringGeneration();
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs["L"] = EmbroideryFont::Glyph(
        9, {column({{{0, -10}, {0, -5}}, false}, {{{1, -10}, {1, -5}}, false}),
            column({{{0, 0}, {8, 0}}, false}, {{{0, -5}, {8, -5}}, false})});
    const EmbroideryFont font("sans", "Sans", "Test font licence.", 10, std::move(glyphs), {});
    const auto block = LetteringLayout::generate(lettering("L", font), GenerationContext{});
    const auto travel = letterTravelOf(block);
    EXPECT_EQ(travel.trims, 0);
    EXPECT_EQ(travel.jumps, 0);
}

} // namespace
} // namespace qm
