// Lettering as an embroiderer inspects it: every built-in font at small, middle and large
// sizes, under every tie policy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "Engine/Generation/EntryExitTravel.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Lettering/SansStrokes.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Stitches/StitchBlock.h"
#include "Engine/Stitches/StitchSequence.h"
#include "tests/Engine/Generation/StitchPng.h"
#include "tests/Engine/Lettering/LetteringTestSupport.h"
#include "tests/Engine/Lettering/SewingInspection.h"

namespace qm {
namespace {

using namespace letteringtest;
using namespace sewingtest;

// A travel longer than this over bare fabric shows as a loose thread.
constexpr double kVisibleTravelMM = 2.0;

const std::string kMixedText = "Anna-Lena Åström 0123 ?!";

// The text's characters the font has (Technical Digits has only digits and the dash).
std::string textFor(const EmbroideryFont& font, const std::string& text)
{
    std::string out;
    for (const auto& character : letteringCharacters(text))
        if (isBlankCharacter(character) || findGlyph(font, character))
            out += character;
    return out;
}

// The area the laid-out pieces sew, all of them together.
TravelCoverage sewnArea(const LetteringObject& object)
{
    TravelCoverage coverage;
    for (const auto& piece : LetteringLayout::objects(object, false))
        if (auto rings = clippedCoverageRings(piece); !rings.empty())
            coverage.push_back(std::move(rings));
    return coverage;
}

struct Inspection {
    std::size_t travels = 0, visible = 0, trims = 0, untiedOff = 0, untiedIn = 0, stitches = 0, short03 = 0;
    double looseMM = 0;
};

Inspection inspect(const StitchBlock& block, const TravelCoverage& coverage)
{
    Inspection out;
    const auto& r = block.stitches();
    for (const auto& travel : travels(r)) {
        ++out.travels;
        if (!travel.trimmed && lengthMM(travel.from, travel.to) > kVisibleTravelMM &&
            overBareFabric(travel, coverage)) {
            ++out.visible;
            out.looseMM += lengthMM(travel.from, travel.to);
        }
        if (!travel.trimmed)
            continue;
        ++out.trims;
        out.untiedOff += tiedOffBefore(r, travel.firstRecord) ? 0 : 1;
        out.untiedIn += tiedInAfter(r, travel.landing) ? 0 : 1;
    }
    for (std::size_t i = 1; i < r.size(); ++i) {
        if (r[i].kind != Stitch::Kind::stitch || r[i - 1].kind != Stitch::Kind::stitch)
            continue;
        ++out.stitches;
        const double d = lengthMM(r[i].point, r[i - 1].point);
        if (d > 0 && d < 0.3)
            ++out.short03;
    }
    return out;
}

TEST(LetteringSewing, EveryFontTrimsVisibleTravelAndTiesEveryTrim)
{
    const bool report = std::getenv("QM_LETTERING_REPORT") != nullptr;
    for (const auto& font : BuiltInFonts::all()) {
        const std::string text = textFor(font, kMixedText);
        for (double height : {5.0, 10.0, 30.0}) {
            const auto object = lettering(text, font, height);
            const auto coverage = sewnArea(object);
            for (TiePolicy policy : kAllTiePolicies) {
                GenerationContext context;
                context.tiePolicy = policy;
                const auto block = LetteringLayout::generate(object, context);
                const auto found = inspect(block, coverage);
                const std::string where =
                    font.id + " at " + std::to_string(int(height)) + " mm, " + std::string(rawValue(policy));
                if (report)
                    std::cout << where << ": " << found.travels << " travels, " << found.visible
                              << " untrimmed over bare fabric (" << int(found.looseMM) << " mm), " << found.trims
                              << " trims, " << found.untiedOff << " without tie-off, " << found.untiedIn
                              << " without tie-in, " << found.short03 << " of " << found.stitches
                              << " stitches under 0.3 mm\n";
                EXPECT_EQ(found.visible, 0u) << where;
                EXPECT_EQ(found.untiedOff, 0u) << where;
                EXPECT_EQ(found.untiedIn, 0u) << where;
            }
        }
    }
}

double distanceToSegmentMM(FPoint p, FPoint a, FPoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The outer corners of the satin Sans "B" at 30 mm are sewn: the stem and the bowls meet
// there, and two square ends meeting at a corner left a notch of half the stroke width
// (2.4 mm at this size) at both left corners.
TEST(LetteringSewing, SatinSansBFillsItsOuterCorners)
{
    const auto object = lettering("B", BuiltInFonts::satinSans(), 30);
    const auto coverage = sewnArea(object);
    const auto bounds = LetteringLayout::bounds(object);
    ASSERT_TRUE(bounds);
    const auto block = LetteringLayout::generate(object, GenerationContext{});
    // A round join of the stroke's half width (2.4 mm) reaches within 0.7 mm of the corner
    // along both sides; 1 mm in from both sides lies inside the letter.
    const double in = 1.0;
    for (const FPoint corner : {FPoint{bounds->minX + in, bounds->minY + in}, FPoint{bounds->minX + in, bounds->maxY - in}}) {
        EXPECT_TRUE(pointInCoverage(corner, coverage)) << corner.x << ", " << corner.y;
        double nearest = 1e9;
        const auto& r = block.stitches();
        for (std::size_t i = 1; i < r.size(); ++i)
            if (r[i].kind == Stitch::Kind::stitch && r[i - 1].kind == Stitch::Kind::stitch)
                nearest = std::min(nearest, distanceToSegmentMM(corner, inMM(r[i - 1].point), inMM(r[i].point)));
        EXPECT_LT(nearest, 0.25) << "no stitch near " << corner.x << ", " << corner.y;
    }
}

// The rails of the satin Sans columns follow the letter's outline closely enough for large
// lettering: at 30 mm every rail along the outline stays within 0.05 mm of it, so curves
// are not sewn as a chain of straight stretches whose corners stick out (they strayed up to
// 0.17 mm).
TEST(LetteringSewing, SatinSansRailsFollowCurvedOutlines)
{
    const double scale = 30.0 / BuiltInFonts::satinSans().capHeight;
    for (const std::string character : {"O", "S", "C", "a", "e", "3", "g"}) {
        // The letter's outline: its strokes (the table's, placed as the satin font places
        // them) 3.2 units wide, united.
        const auto& table = BuiltInFonts::sansStrokes().at(character);
        double minX = 1e9;
        for (const auto& stroke : table)
            for (const auto& p : stroke.points)
                minX = std::min(minX, p.x);
        std::vector<Polyline> strokes, own;
        for (const auto& stroke : table) {
            Polyline path{{}, stroke.closed};
            for (const auto& p : stroke.points)
                path.points.push_back({2 * (p.x - minX) + 3.0, 2 * p.y});
            // Stems that end on the baseline or x-height reach the ink line 1.6 units on (the
            // letters here have upright stems only).
            if (!stroke.closed && path.points.size() >= 2)
                for (const bool front : {true, false}) {
                    FPoint& end = front ? path.points.front() : path.points.back();
                    const FPoint& inward = front ? path.points[1] : path.points[path.points.size() - 2];
                    const bool down = end.y > inward.y;
                    if (std::fabs(end.x - inward.x) < 1e-9 &&
                        ((down && std::fabs(end.y + 1.6) < 1e-6) || (!down && std::fabs(end.y + 12.4) < 1e-6)))
                        end.y += down ? 1.6 : -1.6;
                }
            // A stroke sewn apart is a column of its own, its rails following its own outline
            // where it runs under or over the others; it squares the corner where the next
            // stroke starts (the bar of "e" at its right end).
            std::vector<Polyline>& into = stroke.apart ? own : strokes;
            for (auto& region : PolygonGeometry::stroke(path, 3.2, PolygonGeometry::Join::round,
                                                        PolygonGeometry::Cap::butt)) {
                into.push_back(region.outline);
                into.insert(into.end(), region.holes.begin(), region.holes.end());
            }
            if (stroke.apart && &stroke != &table.back() && !stroke.closed && path.points.size() >= 2) {
                const FPoint end = path.points.back(), inward = path.points[path.points.size() - 2];
                const double f = 0.05 / end.distance(inward);
                const Polyline piece{{end, {end.x + (inward.x - end.x) * f, end.y + (inward.y - end.y) * f}}, false};
                for (auto& region : PolygonGeometry::stroke(piece, 3.2, PolygonGeometry::Join::round,
                                                            PolygonGeometry::Cap::square))
                    own.push_back(region.outline);
            }
        }
        std::vector<Polyline> rings = own;
        for (auto& region : PolygonGeometry::execute(PolygonGeometry::Operation::union_, strokes, {}, 0,
                                                     PolygonGeometry::Join::round, PolygonGeometry::Winding::nonZero)) {
            rings.push_back(region.outline);
            rings.insert(rings.end(), region.holes.begin(), region.holes.end());
        }
        auto offOutline = [&](FPoint p) {
            double nearest = 1e9;
            for (const auto& ring : rings)
                for (std::size_t i = 0; i < ring.points.size(); ++i)
                    nearest = std::min(nearest, distanceToSegmentMM(p, ring.points[i],
                                                                    ring.points[(i + 1) % ring.points.size()]));
            return nearest * scale;
        };
        double worst = 0;
        std::size_t satins = 0;
        for (const auto& component : BuiltInFonts::satinSans().glyphs.at(character).components) {
            const auto* satin = std::get_if<SatinObject>(&component.value);
            if (!satin)
                continue;
            ++satins;
            for (const Polyline* rail : {&satin->rails.left, &satin->rails.right})
                for (std::size_t i = 0; i + 1 < rail->points.size(); ++i)
                    for (double t : {0.25, 0.5, 0.75}) {
                        const FPoint a = rail->points[i], b = rail->points[i + 1];
                        // Rails also run along the cuts between pieces, inside the letter:
                        // only the stretches along the outline count.
                        const double off = offOutline(FPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
                        if (off < 0.5)
                            worst = std::max(worst, off);
                    }
        }
        EXPECT_GT(satins, 0u) << character;
        EXPECT_LT(worst, 0.05) << character << ": a rail strays " << worst << " mm from the outline at 30 mm";
    }
}

// Pictures of the lettering with loose travel and trims marked, for looking at (written only
// when QM_RENDER_DIR is set).
TEST(LetteringSewing, RendersWithTravelMarked)
{
    test::StitchPngOptions options;
    options.travelMarks = true;
    options.penetrations = false;
    options.sizePixels = 1400;
    for (const EmbroideryFont* font : {&BuiltInFonts::satinSans(), &BuiltInFonts::runSans()})
        for (double height : {10.0, 30.0}) {
            StitchSequence shown;
            shown.blocks = {LetteringLayout::generate(lettering(kMixedText, *font, height), GenerationContext{})};
            test::writeRenderIfRequested("lettering-" + font->id + "-" + std::to_string(int(height)) + "mm", shown,
                                         options);
        }
    const auto catalog = BuiltInFonts::all();
    if (catalog.size() > 3) {
        StitchSequence shown;
        shown.blocks = {
            LetteringLayout::generate(lettering(textFor(catalog[3], kMixedText), catalog[3], 10), GenerationContext{})};
        test::writeRenderIfRequested("lettering-" + catalog[3].id + "-10mm", shown, options);
    }
    options.penetrations = true;
    StitchSequence large;
    large.blocks = {LetteringLayout::generate(lettering("BOSab", BuiltInFonts::satinSans(), 30), GenerationContext{})};
    test::writeRenderIfRequested("lettering-satin-BOSab-30mm", large, options);
}

// The route search's shortcuts, on the coverages lettering routes over: runs of one to three
// laid-out pieces of every built-in font. The banded point and segment tests answer as the
// plain ones at the pieces' ring points and stitches, and routes between the stitches of
// consecutive pieces found with a shared cache are those found without one.
TEST(LetteringSewing, RouteShortcutsAnswerAsThePlainSearchOnLetterCoverages)
{
    int routed = 0, bent = 0;
    for (const auto& font : BuiltInFonts::all()) {
        const auto object = lettering(textFor(font, "Bag 08?"), font, 10);
        std::vector<std::vector<Polyline>> rings;
        std::vector<std::vector<FPoint>> stitches;
        for (const auto& piece : LetteringLayout::objects(object, false)) {
            auto pieceRings = clippedCoverageRings(piece);
            if (pieceRings.empty())
                continue;
            std::vector<FPoint> sewn;
            const auto block = generateStitches(piece, GenerationContext{});
            for (std::size_t i = 0; i < block.stitches().size(); i += 5)
                sewn.push_back(FPoint{block.stitches()[i].point.x / 10.0, block.stitches()[i].point.y / 10.0});
            rings.push_back(std::move(pieceRings));
            stitches.push_back(std::move(sewn));
        }
        TravelRouteCache cache;
        for (std::size_t first = 0; first < rings.size(); ++first)
            for (std::size_t count = 1; count <= 3 && first + count <= rings.size(); ++count) {
                const TravelCoverage coverage(rings.begin() + first, rings.begin() + first + count);
                std::vector<FPoint> probes;
                for (const auto& list : coverage)
                    for (const auto& r : list)
                        probes.insert(probes.end(), r.points.begin(), r.points.end());
                for (std::size_t k = first; k < first + count; ++k)
                    probes.insert(probes.end(), stitches[k].begin(), stitches[k].end());
                for (std::size_t i = 0; i < probes.size(); ++i) {
                    const FPoint& a = probes[i];
                    const FPoint& b = probes[(i * 7 + 3) % probes.size()];
                    ASSERT_EQ(detail::pointInBandedCoverage(a, coverage), pointInCoverage(a, coverage)) << font.id;
                    ASSERT_EQ(detail::segmentInBandedCoverage(a, b, coverage), segmentInCoverage(a, b, coverage))
                        << font.id;
                }
                if (first + 1 >= rings.size())
                    continue;
                // Travel from the stitches of one piece to those of the next.
                const auto& from = stitches[first];
                const auto& to = stitches[first + 1];
                for (std::size_t i = 0; i < std::min(from.size(), to.size()); i += 3) {
                    const Point start = from[i].quantized(), end = to[to.size() - 1 - i].quantized();
                    const auto plain = routeHiddenTravel(start, end, coverage);
                    ASSERT_EQ(routeHiddenTravel(start, end, coverage, cache), plain) << font.id;
                    if (plain) {
                        ++routed;
                        bent += !segmentInCoverage(from[i], to[to.size() - 1 - i], coverage);
                    }
                }
            }
    }
    // Most routes bend: the search runs.
    EXPECT_GT(routed, 40);
    EXPECT_GT(bent, 30);
}

} // namespace
} // namespace qm
