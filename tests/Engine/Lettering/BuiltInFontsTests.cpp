#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/OutlineSatinConversion.h"
#include "Engine/Lettering/SansStrokes.h"
#include "Engine/Stitches/StitchBlock.h"
#include "Engine/Stitches/StitchSequence.h"
#include "tests/Engine/Generation/StitchPng.h"
#include "tests/Engine/Lettering/LetteringTestSupport.h"

namespace qm {
namespace {

using namespace letteringtest;
using BuiltInFonts::sansStrokes;

TEST(SansStrokes, DrawingFunctions)
{
    EXPECT_EQ(BuiltInFonts::points({1, 2, 3, 4, 5}).size(), 2u);
    EXPECT_TRUE(BuiltInFonts::points({1}).empty());
    EXPECT_EQ(BuiltInFonts::arc(0, 0, 1, 1, 0, 180).size(), 31u);
    EXPECT_EQ(BuiltInFonts::arc(0, 0, 1, 1, 0, 10).size(), 5u);
    const auto ring = BuiltInFonts::ellipse(0, 0, 2, 1);
    EXPECT_EQ(ring.points.size(), 60u);
    EXPECT_TRUE(ring.closed);
    EXPECT_EQ(ring.points[0], (FPoint{2, 0}));
    EXPECT_GT(ring.points[1].y, 0); // towards the baseline first
}

TEST(SansStrokes, TableKeysCountsAndAccents)
{
    const auto& table = sansStrokes();
    EXPECT_EQ(table.size(), 125u);
    EXPECT_FALSE(table.contains("&"));
    EXPECT_FALSE(table.contains(" "));

    const std::map<int, std::string> counts = {
        {1, "CDIJLNOPSUVWZ01235 7.,-'/closvwz"},
        {2, "AEFGQRTXY689!?abdehinpqruxy"},
        {3, "BHKMkm4fgjt"}};
    for (const auto& [count, keys] : counts)
        for (char key : keys) {
            if (key != ' ') {
                EXPECT_EQ(table.at(std::string(1, key)).size(), std::size_t(count)) << key;
            }
        }

    for (const auto& [key, strokes] : table)
        for (const auto& stroke : strokes) {
            ASSERT_GE(stroke.points.size(), 2u) << key;
            if (stroke.points.size() == 2 && !stroke.closed) {
                const double length = stroke.points[0].distance(stroke.points[1]);
                EXPECT_TRUE(std::fabs(length - 0.1) < 1e-9 || length >= 0.5) << key;
            }
        }

    // Accents stand 2.6 units above the top of the letter's centre lines: "Ä" is "A" and two
    // dots centred 1.6 either side of its middle at −11.8.
    const auto& a = table.at("Ä");
    ASSERT_EQ(a.size(), 4u);
    EXPECT_FALSE(a[0].accent);
    EXPECT_TRUE(a[2].accent);
    EXPECT_NEAR(a[2].points[0].x, 2.2, 1e-9);
    EXPECT_NEAR(a[2].points[0].y, -11.75, 1e-9);
    EXPECT_NEAR(a[2].points[1].y, -11.85, 1e-9);
    EXPECT_NEAR(a[3].points[0].x, 5.4, 1e-9);
    // "ì": the stem of "i" and a grave falling from upper left to lower right, its foot at −8.7.
    const auto& igrave = table.at("ì");
    ASSERT_EQ(igrave.size(), 2u);
    EXPECT_EQ(igrave[0].points, (std::vector<FPoint>{{1, -6.2}, {1, -0.8}}));
    EXPECT_NEAR(igrave[1].points[0].x, 0.1, 1e-9);
    EXPECT_NEAR(igrave[1].points[0].y, -10.8, 1e-9);
    EXPECT_NEAR(igrave[1].points[1].x, 1.9, 1e-9);
    EXPECT_NEAR(igrave[1].points[1].y, -8.7, 1e-9);
    const auto& iacute = table.at("í")[1].points;
    EXPECT_NEAR(iacute[0].y, igrave[1].points[1].y, 1e-9);
    EXPECT_NEAR(iacute[1].y, igrave[1].points[0].y, 1e-9);
    EXPECT_EQ(table.at("í").size(), 2u);
    // The circumflex: two legs sewn apart, meeting at its apex.
    const auto& icircumflex = table.at("î");
    ASSERT_EQ(icircumflex.size(), 3u);
    EXPECT_TRUE(icircumflex[1].accent && icircumflex[1].apart && icircumflex[2].accent && icircumflex[2].apart);
    EXPECT_EQ(icircumflex[1].points.back(), icircumflex[2].points.front());
    EXPECT_LT(icircumflex[1].points.back().y, icircumflex[1].points.front().y);
    EXPECT_EQ(table.at("ï").size(), 3u);
    EXPECT_EQ(table.at("Ì").size(), 2u);
    const auto& ring = table.at("Å").back();
    EXPECT_TRUE(ring.closed);
    EXPECT_EQ(ring.points.size(), 60u);
    // Cedilla starts half a satin stroke below the lowest point of "C", where its ink ends.
    double lowest = -1e9;
    for (const auto& p : table.at("C")[0].points)
        lowest = std::max(lowest, p.y);
    EXPECT_NEAR(table.at("Ç").back().points[0].y, lowest + 0.8, 1e-9);
    EXPECT_EQ(table.at("’"), table.at("'"));
    EXPECT_EQ(table.at("‘"), table.at("'"));
}

TEST(BuiltInFonts, SansAdvancesAndGlyphs)
{
    const auto& satin = BuiltInFonts::satinSans();
    const auto& run = BuiltInFonts::runSans();
    for (const auto* font : {&satin, &run}) {
        EXPECT_EQ(font->glyphs.size(), 126u);
        EXPECT_EQ(font->capHeight, 20.0);
        EXPECT_EQ(font->version, 1);
        EXPECT_TRUE(font->kerning.empty());
    }
    const std::vector<std::pair<std::string, double>> advances = {
        {" ", 7.2},  {"I", 6.0},  {"i", 6.0},  {"l", 6.0},  {".", 6.0},  {"!", 6.0},  {"'", 6.0},
        {"’", 6.0},  {"‘", 6.0},  {",", 7.2},  {"1", 10.0}, {"-", 12.8}, {"B", 16.8}, {"A", 18.8},
        {"O", 20.0}, {"Q", 20.0}, {"m", 20.4}, {"W", 22.8}, {"Ì", 9.6},  {"Í", 9.6},  {"ì", 9.6},
        {"í", 9.6},  {"Î", 13.2}, {"Ï", 12.4}, {"î", 13.2}, {"ï", 12.4}, {"Ò", 20.0}};
    // The run's centre lines are scaled by 10 / 8.4 to reach the ink box, its side bearings
    // kept: its advances are the satin's with the ink width scaled.
    for (const auto& [key, advance] : advances) {
        EXPECT_NEAR(satin.glyphs.at(key).advance, advance, 1e-9) << key;
        EXPECT_NEAR(run.glyphs.at(key).advance, key == " " ? advance : 6.0 + (advance - 6.0) * 10.0 / 8.4, 1e-9)
            << key;
    }
    EXPECT_FALSE(satin.glyphs.contains("&"));

    // A run dot is three stitches across 2.4 units through its centre, sewn once.
    const auto& i = run.glyphs.at("i").components;
    ASSERT_EQ(i.size(), 2u);
    const auto& dot = std::get<RunObject>(i[1].value);
    EXPECT_EQ(dot.base.name, "i dot");
    ASSERT_EQ(dot.path.points.size(), 7u);
    const FPoint centre{3.0, 2 * (-8.65 + 0.8) * 10 / 8.4};
    EXPECT_NEAR(dot.path.points[0].distance(dot.path.points[1]), 2.4, 1e-9);
    EXPECT_NEAR((dot.path.points[0].x + dot.path.points[1].x) / 2, centre.x, 1e-9);
    EXPECT_NEAR((dot.path.points[0].y + dot.path.points[1].y) / 2, centre.y, 1e-9);
    EXPECT_EQ(dot.parameters, RunParameters(2.0, 1, false, false, 1.0));
    // Strokes that touch are one path sewn out and back: a letter of one piece is one run,
    // and a ring ends where it starts.
    EXPECT_EQ(run.glyphs.at("A").components.size(), 1u);
    EXPECT_EQ(run.glyphs.at("B").components.size(), 1u);
    EXPECT_EQ(run.glyphs.at("Ä").components.size(), 3u);
    const auto& o = std::get<RunObject>(run.glyphs.at("O").components[0].value).path;
    EXPECT_EQ(o.points.front(), o.points.back());
}

TEST(BuiltInFonts, EveryBuiltInFontValidatesAndLetters)
{
    for (const auto& font : {BuiltInFonts::satinSans(), BuiltInFonts::runSans(), TechnicalDigits::font()}) {
        EXPECT_NO_THROW(validateFont(font)) << font.id;
        EXPECT_NO_THROW(readFont(encodeFont(font))) << font.id;
    }
    const auto& digits = TechnicalDigits::font();
    EXPECT_EQ(digits.name, "Technical Digits (run)");
    for (const char* key : {"0", "1", "8", "-", "−"})
        EXPECT_EQ(digits.glyphs.at(key).advance, digits.glyphs.at("0").advance) << key;
    const auto block = LetteringLayout::generate(lettering("Quillmarsh 2026", BuiltInFonts::satinSans()),
                                                 GenerationContext{});
    EXPECT_GT(block.stitchCount(), 200);
}

double ringArea(const std::vector<FPoint>& ring)
{
    double twice = 0;
    for (std::size_t i = 0; i < ring.size(); ++i)
        twice += ring[i].x * ring[(i + 1) % ring.size()].y - ring[(i + 1) % ring.size()].x * ring[i].y;
    return std::fabs(twice) / 2;
}

double componentArea(const EmbroideryFont::Component& component)
{
    if (const auto* satin = std::get_if<SatinObject>(&component.value)) {
        auto ring = satin->rails.left.points;
        ring.insert(ring.end(), satin->rails.right.points.rbegin(), satin->rails.right.points.rend());
        return ringArea(ring);
    }
    const auto& fill = std::get<FillObject>(component.value);
    double area = ringArea(fill.outline.points);
    for (const auto& hole : fill.holes)
        area -= ringArea(hole.points);
    return area;
}

bool isDotStroke(const SansStroke& stroke)
{
    return stroke.points.size() == 2 && stroke.points[0].distance(stroke.points[1]) < 1;
}

double unitedArea(const std::vector<Polyline>& rings)
{
    double area = 0;
    for (const auto& region : PolygonGeometry::execute(PolygonGeometry::Operation::union_, rings, {}, 0,
                                                       PolygonGeometry::Join::round, PolygonGeometry::Winding::nonZero)) {
        area += ringArea(region.outline.points);
        for (const auto& hole : region.holes)
            area -= ringArea(hole.points);
    }
    return area;
}

// The area the strokes of one table entry other than its dots cover when drawn 3.2 font
// units wide: united, or (`apart`) each stroke on its own, with a square end half a stroke
// long where it ends on another stroke's end.
double strokeArea(const std::string& key, bool apart = false)
{
    const auto& strokes = sansStrokes().at(key);
    double minX = 1e9;
    for (const auto& stroke : strokes)
        for (const auto& p : stroke.points)
            minX = std::min(minX, p.x);
    std::vector<Polyline> rings;
    double area = 0;
    for (const auto& stroke : strokes) {
        if (isDotStroke(stroke))
            continue;
        Polyline path{{}, stroke.closed};
        for (const auto& p : stroke.points)
            path.points.push_back({2 * (p.x - minX) + 3.0, 2 * p.y});
        const auto cap = key == "," ? PolygonGeometry::Cap::round : PolygonGeometry::Cap::butt;
        std::vector<Polyline> own;
        for (const auto& region : PolygonGeometry::stroke(path, 3.2, PolygonGeometry::Join::round, cap)) {
            own.push_back(region.outline);
            own.insert(own.end(), region.holes.begin(), region.holes.end());
        }
        if (apart)
            area += unitedArea(own);
        rings.insert(rings.end(), own.begin(), own.end());
        if (!apart || stroke.closed)
            continue;
        for (const auto& end : {stroke.points.front(), stroke.points.back()})
            for (const auto& other : strokes)
                if (&other != &stroke && !other.closed && !isDotStroke(other) &&
                    (other.points.front().distance(end) < 1e-6 || other.points.back().distance(end) < 1e-6)) {
                    area += 3.2 * 1.6;
                    break;
                }
    }
    if (!apart)
        area = unitedArea(rings);
    // A butt end on the baseline, cap line, x-height or descender line that leaves it
    // steeply is carried on to the ink line half a stroke beyond: 3.2 units wide, 0.8 table
    // units deep measured across the line.
    const double guides[][2] = {{-0.8, 1}, {-9.2, -1}, {-6.2, -1}, {2.2, 1}};
    for (std::size_t k = 0; k < strokes.size(); ++k) {
        const auto& q = strokes[k].points;
        if (strokes[k].closed || q.size() < 2 || key == "," || isDotStroke(strokes[k]))
            continue;
        for (const auto& [end, inward] : {std::pair{q.front(), q[1]}, std::pair{q.back(), q[q.size() - 2]}}) {
            // An end that meets another stroke is rounded or lies inside it.
            bool joined = false;
            for (std::size_t j = 0; j < strokes.size(); ++j) {
                if (j == k)
                    continue;
                const auto& r = strokes[j].points;
                for (std::size_t m = 0; m + 1 < r.size(); ++m) {
                    const double dx = r[m + 1].x - r[m].x, dy = r[m + 1].y - r[m].y, l2 = dx * dx + dy * dy;
                    const double t =
                        l2 > 0 ? std::clamp(((end.x - r[m].x) * dx + (end.y - r[m].y) * dy) / l2, 0.0, 1.0) : 0.0;
                    joined = joined || std::hypot(end.x - r[m].x - t * dx, end.y - r[m].y - t * dy) < 1e-6;
                }
            }
            const double dy = (end.y - inward.y) / end.distance(inward);
            for (const auto& [y, beyond] : guides)
                if (!joined && std::fabs(end.y - y) < 1e-6 && dy * beyond >= 0.3)
                    area += 3.2 * 1.6 / std::fabs(dy);
        }
    }
    return area;
}

// Every glyph of the satin Sans is its strokes' outline cut into satin columns: united where
// the outline can be cut into columns, else stroke by stroke (the satins of crossing strokes
// lie over one another), and nothing of the outline is lost; dots are small satins of their
// own, sewn without underlay.
TEST(BuiltInFonts, SatinSansGlyphsAreSatinsAndFills)
{
    const auto& font = BuiltInFonts::satinSans();
    std::size_t total = 0;
    for (const auto& [key, glyph] : font.glyphs) {
        SCOPED_TRACE(key);
        total += glyph.components.size();
        if (key == " ") {
            EXPECT_TRUE(glyph.components.empty());
            continue;
        }
        ASSERT_FALSE(glyph.components.empty());
        EXPECT_LE(glyph.components.size(), 16u);
        double area = 0;
        std::size_t dots = 0;
        for (const auto& component : glyph.components) {
            ASSERT_TRUE(std::holds_alternative<SatinObject>(component.value));
            const auto& satin = std::get<SatinObject>(component.value);
            if (satin.parameters.underlay.kinds.empty()) {
                // A dot: round, 3.2 units tall and as wide in its middle, narrower at its
                // ends, its rows not pulled out past its rails.
                ++dots;
                const auto& left = satin.rails.left.points;
                const auto& right = satin.rails.right.points;
                ASSERT_EQ(left.size(), 9u);
                EXPECT_NEAR(left.back().y - left.front().y, 3.2, 1e-9);
                EXPECT_NEAR(right[4].x - left[4].x, 3.2, 1e-9);
                EXPECT_NEAR(right[0].x - left[0].x, 2.0, 1e-9);
                EXPECT_EQ(satin.parameters.pullCompensation, 0.0);
                continue;
            }
            area += componentArea(component);
        }
        const auto& strokes = sansStrokes().at(key);
        EXPECT_EQ(dots, std::size_t(std::count_if(strokes.begin(), strokes.end(), isDotStroke)));
        if (dots == strokes.size())
            continue;
        EXPECT_GE(area, 0.97 * strokeArea(key));
        EXPECT_LE(area, 1.03 * strokeArea(key, true));
        // One letter at a time: the thread is cut before each glyph.
        EXPECT_TRUE(glyph.components.front().object().base().trimBefore.value_or(false));
    }
    EXPECT_LE(total, 2048u);

    struct Case {
        const char* key;
        int satins;
        int fills;
    };
    const std::vector<Case> cases = {{"I", 1, 0}, {"l", 1, 0}, {"-", 1, 0}, {"L", 2, 0}, {"T", 2, 0},
                                     {"O", 2, 0}, {".", 1, 0}, {"i", 2, 0}, {"ï", 3, 0}, {"'", 1, 0},
                                     // Acute turns are cut at their apex (or square across both
                                     // legs, the cap between them a satin of its own where the
                                     // rows then stand squarer: the N's acute corners, joined so,
                                     // add a piece), an "S" where it bends back; the two
                                     // tops of "V" and "W", cut level, are short satins of
                                     // their own; the point of "V" is parted between its legs,
                                     // each sewing its half.
                                     {"V", 4, 0}, {"W", 6, 0}, {"N", 5, 0}, {"S", 2, 0}, {"s", 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        int satins = 0, fills = 0;
        for (const auto& component : font.glyphs.at(c.key).components) {
            if (const auto* satin = std::get_if<SatinObject>(&component.value)) {
                ++satins;
                SatinParameters expected;
                if (satin->parameters.underlay.kinds.empty()) {
                    expected.underlay = Underlay({}, 2.0, 0.3);
                    expected.pullCompensation = 0;
                }
                // (No stitch longer than a row across the widest satin: longer rows are divided.)
                expected.maxColumnWidth = OutlineSatinConversion::longestCoverStitchMM({}, expected);
                EXPECT_EQ(satin->parameters, expected);
            } else {
                ++fills;
            }
        }
        EXPECT_EQ(satins, c.satins);
        EXPECT_EQ(fills, c.fills);
    }
    // Components are named after their character.
    const auto& o = font.glyphs.at("O").components;
    EXPECT_EQ(o[0].object().base().name, "O");
    EXPECT_EQ(o[1].object().base().name, "O 2");
}

// The ends of "/" are cut level with the baseline and the cap line, across its slant: each
// is a short satin of its own, square across the stroke where it meets the column and level
// on the line at its far end, so that the column's rows stand square along the leg (taking
// the cut as its end, they leaned along it the whole leg long).
TEST(BuiltInFonts, SatinSansSlashSewsItsLevelEndsApart)
{
    const auto& glyph = BuiltInFonts::satinSans().glyphs.at("/");
    const double dx = 3.8, dy = -8.4, length = std::hypot(dx, dy);
    std::vector<double> levels;
    for (const auto& component : glyph.components) {
        const auto* satin = std::get_if<SatinObject>(&component.value);
        ASSERT_NE(satin, nullptr);
        const auto& left = satin->rails.left.points;
        const auto& right = satin->rails.right.points;
        ASSERT_EQ(left.size(), 2u);
        ASSERT_EQ(right.size(), 2u);
        // The column: square across the stroke at both ends (its points kept to 0.001).
        if (left[0].distance(left[1]) > 3.2) {
            for (int end = 0; end < 2; ++end) {
                EXPECT_NEAR(left[end].distance(right[end]), 3.2, 0.01);
                EXPECT_NEAR(((right[end].x - left[end].x) * dx + (right[end].y - left[end].y) * dy) / length, 0.0,
                            0.01);
            }
            continue;
        }
        // An end: one pair of its rails' ends level on a line, the other square across the
        // stroke.
        const bool outward = std::fabs(left[1].y - right[1].y) < 1e-9;
        const FPoint level = outward ? left[1] : left[0], otherLevel = outward ? right[1] : right[0];
        const FPoint a = outward ? left[0] : left[1], b = outward ? right[0] : right[1];
        EXPECT_NEAR(level.y, otherLevel.y, 1e-9);
        levels.push_back(level.y);
        EXPECT_NEAR(a.distance(b), 3.2, 1e-9);
        EXPECT_NEAR(((b.x - a.x) * dx + (b.y - a.y) * dy) / length, 0.0, 1e-9);
    }
    std::sort(levels.begin(), levels.end());
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_NEAR(levels[0], -20.0, 1e-9);
    EXPECT_NEAR(levels[1], 0.0, 1e-9);
    EXPECT_EQ(glyph.components.size(), 3u);
}

// A pangram in the satin Sans lays out and sews at 10 mm: every letter is stitched, the
// thread is cut between letters, and no stitch is longer than a satin can be.
TEST(BuiltInFonts, SatinSansPangramSews)
{
    EXPECT_NO_THROW(validateFont(BuiltInFonts::satinSans()));
    const std::string text = "The quick brown fox jumps over the lazy dog. PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS!";
    const auto object = lettering(text, BuiltInFonts::satinSans(), 10);
    const auto laidOut = LetteringLayout::objects(object, false);
    EXPECT_GT(laidOut.size(), 100u);
    const auto block = LetteringLayout::generate(object, GenerationContext{});
    EXPECT_GT(block.stitchCount(), 5000);
    int trims = 0;
    double longest = 0;
    const auto& records = block.stitches();
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (records[i].kind == Stitch::Kind::trim)
            ++trims;
        if (records[i].kind == Stitch::Kind::stitch && records[i - 1].movesNeedle())
            longest = std::max(longest, records[i].point.distance(records[i - 1].point));
    }
    // One cut before every letter but the first (spaces have none), and one before each
    // travel inside a letter that would show over bare fabric and cannot run under its
    // stitching; never a cut for every piece.
    EXPECT_GE(trims, 69 - 1);
    EXPECT_LE(trims, 69 * 4);
    // 3.2 font units at 10 mm are 1.6 mm; stitches by acute corners run longer, but no
    // column turns round an apex (units of 0.1 mm).
    EXPECT_LT(longest, 60.0);
}

// The area (font units²) where one of a glyph's satin columns lies over another, dots aside.
double overlappingArea(const EmbroideryFont::Glyph& glyph)
{
    std::vector<Polyline> rings;
    for (const auto& component : glyph.components)
        if (const auto* satin = std::get_if<SatinObject>(&component.value);
            satin && !satin->parameters.underlay.kinds.empty()) {
            auto ring = satin->rails.left.points;
            ring.insert(ring.end(), satin->rails.right.points.rbegin(), satin->rails.right.points.rend());
            rings.push_back(Polyline{std::move(ring), true});
        }
    double area = 0;
    for (std::size_t i = 0; i < rings.size(); ++i)
        for (std::size_t j = i + 1; j < rings.size(); ++j)
            for (const auto& region : PolygonGeometry::execute(PolygonGeometry::Operation::intersection, {rings[i]},
                                                               {rings[j]}, 0, PolygonGeometry::Join::round,
                                                               PolygonGeometry::Winding::nonZero)) {
                area += ringArea(region.outline.points);
                for (const auto& hole : region.holes)
                    area -= ringArea(hole.points);
            }
    return area;
}

// The diagonals of the satin Sans's "M", sewn apart from its stems, are cut along the stems'
// sides, tucked 0.3 units under them: cut square half a stroke below the stems' tops, they lay
// their first rows over each stem's upper third, 11.8 font units² of column over column, more
// than where two strokes cross. No glyph lays more of its columns over one another than one
// crossing of two strokes (3.2 × 3.2 units and a little; the bar of "4" over its stem 12.0,
// the stem of "g" over its bowl's ends 11.9).
TEST(BuiltInFonts, SatinSansColumnsLieOverOneAnotherNoMoreThanACrossing)
{
    const auto& font = BuiltInFonts::satinSans();
    EXPECT_LE(overlappingArea(font.glyphs.at("M")), 4.5);
    for (const auto& [key, glyph] : font.glyphs)
        EXPECT_LE(overlappingArea(glyph), 12.5) << key;
}

// Renders a line in every built-in font to QM_RENDER_DIR for looking at.
TEST(BuiltInFonts, RenderSpecimens)
{
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"AÄBCÇDEÉFGHIJKLMNOÖPQRSTUÜVWXYZ", "caps"},
        {"abcdefghijklmnopqrstuvwxyzàéîõüç", "lower"},
        {"0123456789 .,-!?'/ Quillmarsh", "digits"}};
    for (const auto& font : {BuiltInFonts::satinSans(), BuiltInFonts::runSans()}) {
        StitchSequence sequence;
        sequence.colors = {ColorStop{RGB{30, 58, 138}}};
        for (std::size_t n = 0; n < lines.size(); ++n) {
            auto object = lettering(lines[n].first, font, 10);
            object.parameters.origin = FPoint{0, 16.0 * double(n)};
            sequence.blocks.push_back(LetteringLayout::generate(object, GenerationContext{}));
        }
        test::writeRenderIfRequested("lettering-" + font.id, sequence, {2400, 12, true, true});
    }
    StitchSequence digits;
    digits.colors = {ColorStop{RGB{30, 58, 138}}};
    digits.blocks.push_back(LetteringLayout::generate(lettering("-0123456789−", TechnicalDigits::font(), 10),
                                                      GenerationContext{}));
    test::writeRenderIfRequested("lettering-technical-digits", digits);
}

} // namespace
} // namespace qm
