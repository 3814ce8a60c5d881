// Random designs of every object kind, with absurd values mixed in, go through the whole
// pipeline: generation either succeeds or fails with the engine's own typed error; never a
// crash, a foreign exception or a long stall (the sanitizers watch memory).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Model/SewingClip.h"
#include "Engine/Generation/Ties.h"
#include "Engine/Model/Design.h"
#include "PipelineTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// Random objects of every kind, mostly sensible, sometimes with absurd values (zero, negative,
// tiny, huge, NaN, infinite), repeated points, open rings and sewing clips.
struct RandomDesigns {
    // Every random choice comes from this one generator, so each value depends on how many draws
    // came before it. Adding, removing or reordering a draw gives the same seed a different
    // design.
    std::mt19937_64 rng;
    // Coordinates mostly lie in 0 … sizeMM.
    double sizeMM;
    RandomDesigns(std::uint64_t seed, double size) : rng(seed), sizeMM(size) {}
    // The shift keeps the top 53 bits, which a double holds exactly, and multiplying by 2^-53
    // turns them into a fraction from 0 up to but not including 1. With a fraction of 0.5,
    // uni(0.3, 4) gives 2.15.
    double uni(double a, double b) { return a + (b - a) * static_cast<double>(rng() >> 11) * 0x1.0p-53; }
    // Gives 0 to n - 1. n must be positive, since a remainder by zero is undefined.
    int pick(int n) { return int(rng() % std::uint64_t(n)); }
    // True once in oneIn draws on average, so !coin(20) is true 19 times in 20.
    bool coin(int oneIn = 2) { return pick(oneIn) == 0; }
    double weird(double normal)
    {
        // Eight of the 120 outcomes replace or distort the value, about 1 in 15; the rest pass it
        // through. The argument is evaluated first, so its draws are spent even when the value is
        // thrown away.
        switch (pick(120)) {
        case 0: return 0;
        case 1: return -normal;
        case 2: return 1e-9;
        case 3: return 1e9;
        case 4: return std::numeric_limits<double>::quiet_NaN();
        case 5: return std::numeric_limits<double>::infinity();
        case 6: return normal * 1e-3;
        case 7: return normal * 50;
        default: return normal;
        }
    }
    double coord(double scale)
    {
        // Absurd coordinates are far rarer than absurd parameters because an object has so many of
        // them: 1 in 60 comes here, and weird() then alters 1 in 15 of those, about 1 in 900
        // overall. This branch is also the usual source of negative coordinates.
        if (coin(60))
            return weird(uni(-scale, scale));
        return uni(0, scale);
    }
    std::vector<FPoint> points(int maxCount, double scale)
    {
        // The count runs from 0 to maxCount inclusive, so empty and single-point lists occur too.
        int n = pick(maxCount + 1);
        std::vector<FPoint> out;
        for (int i = 0; i < n; ++i) {
            // The emptiness test must come first: it protects back() and also means the first
            // point spends no draw on the coin.
            if (!out.empty() && coin(15))
                out.push_back(out.back());
            else
                out.push_back({coord(scale), coord(scale)});
        }
        return out;
    }
    Polyline ringPoly(double scale)
    {
        if (coin(4)) {
            // A regular polygon.
            double cx = uni(0, scale), cy = uni(0, scale), r = uni(0.01, scale / 2);
            // Between 3 and 14 corners. The centre may lie on the edge of the area, so with scale
            // 5 a polygon can reach from 0 down to about -2.5.
            int n = 3 + pick(12);
            std::vector<FPoint> pts;
            for (int i = 0; i < n; ++i) {
                const double a = 2 * std::numbers::pi * i / n;
                pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
            }
            return Polyline{pts, !coin(20)};
        }
        // These points are unordered, so the outline may cross itself or have too few points to
        // enclose anything.
        return Polyline{points(30, scale), !coin(10)};
    }
    Underlay underlay()
    {
        // Each kind is drawn independently with chance 1 in 3, so the set stays empty in 16 of 81
        // cases, about a fifth.
        std::set<UnderlayKind> kinds;
        for (auto k : {UnderlayKind::centerRun, UnderlayKind::edgeRun, UnderlayKind::zigzag, UnderlayKind::tatami})
            if (coin(3))
                kinds.insert(k);
        Underlay u(kinds, weird(uni(0.3, 4)), weird(uni(0, 1)));
        return u;
    }
    DesignObject object(int n)
    {
        // The three colour indices match the three colour stops the test gives each design.
        ObjectBase base = makeBase(n, pick(3));
        if (coin(8))
            base.sewingClip = SewingClip({ringPoly(sizeMM)}, {});
        if (coin(6))
            base.jumpBefore = true;
        if (coin(6))
            base.trimBefore = true;
        switch (pick(7)) {
        case 0: {
            RunParameters p(weird(uni(0.5, 4)), 1 + pick(3), coin(), coin(), weird(1.0));
            if (coin(3)) {
                p.corner = CornerStyle(pick(3));
                p.cornerRadiusMM = weird(uni(0, 3));
            }
            return RunObject(base, Polyline{points(40, sizeMM), coin(3)}, p);
        }
        case 1: {
            SatinParameters p;
            p.density = weird(uni(0.2, 1));
            p.pullCompensation = weird(0.2);
            p.underlay = underlay();
            p.corner = CornerStyle(pick(3));
            if (coin(3))
                p.endDensity = weird(uni(0.2, 2));
            if (coin(4))
                p.startCompensationMM = weird(uni(-2, 2));
            if (coin(4))
                p.endCompensationMM = weird(uni(-2, 2));
            if (coin(4))
                p.splitFractions = std::vector<double>{weird(0.5)};
            // The seam is drawn without regard to the rails, so it may miss the column entirely or
            // have fewer than two points.
            if (coin(5))
                p.splitPaths = std::vector<Polyline>{Polyline{points(6, sizeMM), false}};
            if (coin(5))
                p.entryPoint = FPoint{coord(sizeMM), coord(sizeMM)};
            if (coin(5))
                p.exitPoint = FPoint{coord(sizeMM), coord(sizeMM)};
            p.maxColumnWidth = weird(uni(3, 12));
            // The rails are independent of each other: they can cross, run in opposite directions,
            // differ in point count or be empty.
            return SatinObject(base, SatinRails(Polyline{points(20, sizeMM), false}, Polyline{points(20, sizeMM), false}), p);
        }
        case 2: {
            FillParameters p;
            p.angle = weird(uni(-360, 360));
            p.spacing = weird(uni(0.3, 2));
            p.stitchLength = weird(uni(1, 5));
            p.underlay = underlay();
            if (coin(4)) {
                p.patternID = "contour-echo";
            } else if (coin(4)) {
                // Reached in 3 of 16 fills, when the contour coin fails and this one succeeds. The
                // underlay drawn above is then discarded, and pull compensation is set to zero.
                p.crossStitchCellSizeMM = weird(uni(0.5, 4));
                p.pullCompensation = 0;
                p.underlay = Underlay();
            }
            if (coin(4)) {
                p.jitterSeed = rng();
                p.jitterAmount = uni(0, 0.5);
            }
            if (coin(5))
                p.entryPoint = FPoint{coord(sizeMM), coord(sizeMM)};
            if (coin(5))
                p.exitPoint = FPoint{coord(sizeMM), coord(sizeMM)};
            std::vector<Polyline> holes;
            // Up to two holes, placed independently of the boundary, so they may overlap each
            // other or lie partly or wholly outside it.
            for (int h = pick(3); h > 0; --h)
                holes.push_back(ringPoly(sizeMM));
            return FillObject(base, ringPoly(sizeMM), holes, p);
        }
        case 3: {
            MotifParameters p;
            p.motifSizeMM = weird(uni(1, 8));
            p.spacingMM = weird(uni(0, 2));
            p.mirrorAlternate = coin();
            const char* ids[] = {"diamond", "chevron", "triangle"};
            MotifObject m(base, coin() ? ringPoly(sizeMM) : Polyline{points(20, sizeMM), false}, ids[pick(3)], p);
            // Chosen independently of the outline above, so an area can also be set on an open
            // path.
            if (coin())
                m.area = MotifArea({}, weird(uni(-400, 400)));
            return m;
        }
        case 4: {
            AppliqueParameters p;
            // Both parameters stay in an ordinary range here; absurd values reach this kind only
            // through its rings and sewing clip.
            p.coverSpacingMM = uni(0.2, 1);
            p.tackdownInsetMM = uni(0, 2);
            std::vector<Polyline> holes;
            if (coin(3))
                holes.push_back(ringPoly(sizeMM));
            return AppliqueObject(base, ringPoly(sizeMM), holes, p);
        }
        case 5: {
            FootprintObject f(base, {ringPoly(sizeMM)}, {}, uni(0.1, 2), uni(0.001, 0.5),
                              coin() ? FootprintObject::Mode::knockdown : FootprintObject::Mode::border);
            f.offsetMM = weird(uni(-3, 3));
            return f;
        }
        default: {
            std::vector<Stitch> recs;
            for (int i = pick(20); i > 0; --i) {
                int k = pick(8);
                Point p(int(uni(-300, 300)), int(uni(-300, 300)));
                // Values 0 to 4 of k give a plain stitch, and 5, 6 and 7 become kinds 1, 2 and 3.
                // These records can therefore turn up anywhere in the block, including first or
                // several in a row.
                recs.push_back(Stitch(k < 5 ? Stitch::Kind::stitch : Stitch::Kind(k - 4), p));
            }
            base.provenance = Provenance::imported;
            return ImportedStitchObject(base, StitchBlock(base.colorIndex, recs));
        }
        }
    }
};

} // namespace

// Small shapes (0–5 mm), ordinary ones (0–30 mm) and large ones (0–400 mm).
TEST(GenerationRobustness, RandomDesignsFailOnlyWithEngineErrors)
{
    struct Run {
        double scale;
        int seeds;
    };
    int generated = 0;
    for (const Run run : {Run{5, 100}, Run{30, 200}, Run{400, 50}}) {
        for (int seed = 0; seed < run.seeds; ++seed) {
            // The multiplier keeps the three runs from sharing generator seeds: seed 2 at scale 30
            // gives 2 * 7919 + 30 = 15868. The scale and seed in a failure message are enough to
            // rebuild that design.
            RandomDesigns random(static_cast<std::uint64_t>(seed) * 7919 + static_cast<std::uint64_t>(run.scale),
                                 run.scale);
            Design design;
            design.colors = {ColorStop{RGB(1, 2, 3), {}, {}}, ColorStop{RGB(4, 5, 6), {}, {}},
                             ColorStop{RGB(7, 8, 9), {}, {}}};
            // One to four objects, numbered downwards to 1, so no number repeats within a design.
            for (int i = 1 + random.pick(4); i > 0; --i)
                design.append(random.object(i));
            design.metadata.tiePolicy = TiePolicy(random.pick(3));
            design.metadata.hiddenTravel = random.coin();
            try {
                const auto result = generateDetailedSequence(design, GenerationContext{});
                // A design whose objects all come out empty has no blocks, which is fine.
                for (const auto& issue : result.sequence.validationIssues())
                    if (issue.kind != StitchSequence::ValidationIssue::Kind::noBlocks)
                        ADD_FAILURE() << "scale " << run.scale << " seed " << seed << ": " << issue.caseText();
                // Also counts designs with validation issues, because ADD_FAILURE records the
                // failure and carries on.
                ++generated;
            } catch (const qm::Error&) {
            } catch (const std::exception& e) {
                ADD_FAILURE() << "scale " << run.scale << " seed " << seed << ": " << e.what();
            }
        }
    }
    // Enough designs get through the checks for the generators themselves to be exercised.
    EXPECT_GT(generated, 100);
}
