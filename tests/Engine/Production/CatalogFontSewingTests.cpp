// The catalog fonts (converted from outline fonts) sewn glyph by glyph: satin stitches run
// across the stroke they cover, thread does not pile up where strokes join, parts drawn
// apart (accents, dots) stay apart once sewn, counters stay as the font draws them, and the
// Latin-1 letters are there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <variant>
#include <vector>

#include <stdlib.h>

#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Geometry/PathLength.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Lettering/OutlineSatinConversion.h"
#include "Engine/Stitches/StitchSequence.h"
#include "tests/Engine/Generation/StitchPng.h"
#include "tests/Engine/Production/FontSurvey.h"

namespace qm {
namespace {

using namespace fontsurvey;

// The catalog fonts come from the repository's resource folder unless the environment names
// another, before the first font is looked up: without it this program found none, and
// every check of a catalog font passed having looked at nothing.
const bool kRepositoryResources = ::setenv("QUILLMARSH_RESOURCE_DIR", QM_SOURCE_DIR "/Resources", 0) == 0;

std::vector<EmbroideryFont> catalogFonts()
{
    EXPECT_TRUE(kRepositoryResources);
    std::vector<EmbroideryFont> out;
    for (const auto& font : BuiltInFonts::all())
        if (font.id.starts_with("quillmarsh-catalog-"))
            out.push_back(font);
    return out;
}

// The heaviest checks run once per font (see kBuiltInFontIds): every built-in font, the
// catalog fonts, and the satin fonts (the catalog fonts and the satin Sans).
class BuiltInFontSewing : public ::testing::TestWithParam<std::string> {};
class CatalogFontSewingOfFont : public ::testing::TestWithParam<std::string> {};
class SatinFontSewingOfFont : public ::testing::TestWithParam<std::string> {};

std::vector<std::string> satinFontIds()
{
    std::vector<std::string> out = kCatalogFontIds;
    out.insert(out.begin(), "quillmarsh-sans-satin-1");
    return out;
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, BuiltInFontSewing, ::testing::ValuesIn(kBuiltInFontIds), fontTestName);
INSTANTIATE_TEST_SUITE_P(Catalog, CatalogFontSewingOfFont, ::testing::ValuesIn(kCatalogFontIds), fontTestName);
INSTANTIATE_TEST_SUITE_P(Satin, SatinFontSewingOfFont, ::testing::ValuesIn(satinFontIds()), fontTestName);

// Close-up sheets of every glyph of every built-in font (the Sans fonts and the technical
// digits too), seven to a sheet, with jumps and trims drawn, when QM_RENDER_DIR is set.
TEST(CatalogFontSewing, CloseUps)
{
    registerLetteringGeneration();
    if (!std::getenv("QM_RENDER_DIR"))
        GTEST_SKIP() << "QM_RENDER_DIR is not set";
    const std::string only = std::getenv("QM_FONT_SURVEY_ONLY") ? std::getenv("QM_FONT_SURVEY_ONLY") : "";
    // QM_FONT_SURVEY_GLYPHS draws only those characters, one to a sheet, larger.
    const char* glyphs = std::getenv("QM_FONT_SURVEY_GLYPHS");
    const auto characters =
        letteringCharacters(glyphs ? std::string(glyphs) : kCapitals + kLowercase + kDigits + ".,-!?'/&" + kLatin1);
    const std::size_t perSheet = glyphs ? 1 : 7;
    EXPECT_TRUE(kRepositoryResources);
    for (const auto& font : BuiltInFonts::all()) {
        if (!only.empty() && font.id.find(only) == std::string::npos)
            continue;
        // (QM_FONT_SURVEY_MM draws them at that height only.)
        const char* at = std::getenv("QM_FONT_SURVEY_MM");
        for (double height : at ? std::vector<double>{std::atof(at)} : std::vector<double>{10.0, 25.0})
            for (std::size_t from = 0; from < characters.size(); from += perSheet) {
                std::string text;
                for (std::size_t k = from; k < std::min(characters.size(), from + perSheet); ++k)
                    text += characters[k];
                if (textFor(font, text).empty())
                    continue;
                auto object = letteringOf(textFor(font, text), font, height);
                object.parameters.letterSpacing = 0.15;
                StitchSequence sheet;
                sheet.colors = {ColorStop{RGB{30, 58, 138}}};
                sheet.blocks.push_back(LetteringLayout::generate(object, GenerationContext{}));
                test::StitchPngOptions options;
                options.travelMarks = true;
                options.penetrations = height > 20;
                options.sizePixels = 1600;
                test::writeRenderIfRequested("closeup-" + font.id + "-" + std::to_string(int(height)) + "mm-" +
                                                 std::to_string(from / perSheet),
                                             sheet, options);
            }
    }
}

// Per glyph figures, printed when QM_FONT_SURVEY is set.
TEST(CatalogFontSewing, Report)
{
    registerLetteringGeneration();
    if (!std::getenv("QM_FONT_SURVEY"))
        GTEST_SKIP() << "QM_FONT_SURVEY is not set";
    const std::string only = std::getenv("QM_FONT_SURVEY_ONLY") ? std::getenv("QM_FONT_SURVEY_ONLY") : "";
    for (const auto& each : catalogFonts()) {
        const auto* font = &each;
        if (!only.empty() && font->id.find(only) == std::string::npos)
            continue;
        // (QM_FONT_SURVEY_MM reports them at that height only.)
        const char* at = std::getenv("QM_FONT_SURVEY_MM");
        for (double height : at ? std::vector<double>{std::atof(at)} : std::vector<double>{10.0, 25.0}) {
            std::printf("%s %.0f mm\n", font->id.c_str(), height);
            int overlong = 0;
            const char* glyphs = std::getenv("QM_FONT_SURVEY_GLYPHS");
            for (const auto& c : letteringCharacters(glyphs ? std::string(glyphs)
                                                            : kCapitals + kLowercase + kDigits + ".,-!?'/&" + kLatin1)) {
                if (!findGlyph(*font, c)) {
                    std::printf("  %s missing\n", c.c_str());
                    continue;
                }
                const auto glyph = sewGlyph(*font, c, height);
                const auto over = satinOvershoot(glyph, 0.6);
                const auto parts = separateParts(glyph);
                overlong += over.overlong;
                std::printf("  %s over %.2f (%.2f mm, %d) lean %.1f layers %d parts %d gap %.2f counters %d/%d\n",
                            c.c_str(), over.worstRatio, over.longestMM, over.overlong,
                            coverLean(*font, c, height).meanDegrees, mostLayers(glyph, 0.1), parts.count, parts.gapMM,
                            sewnCounters(glyph, 0.35, 0.05, 0.2), outlineCounters(glyph));
            }
            std::printf("  overlong total %d\n", overlong);
        }
    }
}


// Every catalog font carries the slash, the curly quotes and the Latin-1 letters of the
// built-in Sans fonts, as its card promises ("common Latin accents"); they had only "É".
TEST(CatalogFontSewing, CarriesTheLatin1LettersAndTheSlash)
{
    const auto fonts = catalogFonts();
    ASSERT_EQ(fonts.size(), 6u);
    for (const auto& font : fonts)
        for (const auto& c : letteringCharacters(kLatin1 + "/‘’"))
            EXPECT_NE(findGlyph(font, c), nullptr) << font.id << " ‘" << c << "’";
}

// The accented letters kern as the letters they are built on: the plain letter's strongest
// pair with a letter that bears no accent holds for each of its accented forms. They kerned
// with nothing, the plain letter looked up as the whole decomposed letter, which no font has:
// "TÀ" stood as wide apart as "TH".
TEST(CatalogFontSewing, AccentedLettersKernAsTheirPlainLetters)
{
    const auto fonts = catalogFonts();
    ASSERT_EQ(fonts.size(), 6u);
    const auto accented = letteringCharacters(kLatin1);
    auto isAccented = [&](const std::string& c) { return std::find(accented.begin(), accented.end(), c) != accented.end(); };
    for (const auto& font : fonts) {
        std::map<std::pair<std::string, std::string>, double> pairs;
        for (const auto& pair : font.kerning)
            pairs[{pair.left, pair.right}] = pair.adjustment;
        int held = 0;
        for (const auto& c : accented) {
            const std::string base = baseLetterOf(c);
            const EmbroideryFont::Kerning* strongest = nullptr;
            for (const auto& pair : font.kerning)
                if ((pair.left == base || pair.right == base) && !isAccented(pair.left) && !isAccented(pair.right) &&
                    (!strongest || std::fabs(pair.adjustment) > std::fabs(strongest->adjustment)))
                    strongest = &pair;
            if (!strongest)
                continue;
            const auto borrowed = strongest->left == base ? std::pair{c, strongest->right} : std::pair{strongest->left, c};
            const auto found = pairs.find(borrowed);
            ASSERT_NE(found, pairs.end()) << font.id << " ‘" << borrowed.first << borrowed.second << "’";
            EXPECT_EQ(found->second, strongest->adjustment) << font.id << " ‘" << borrowed.first << borrowed.second << "’";
            ++held;
        }
        EXPECT_GE(held, 40) << font.id;
    }
}

// A satin alphabet sews its strokes as satin: a fill patch among satin columns looks like
// another material. Noto Sans "D" was one fill, and so was every dot of every catalog font
// (the diaeresis, i, j, !, ? and the full stop); then 42 glyphs still held a small fill where
// three strokes meet or in a stub too short to be a column (Noto Sans "&4Åç", Noto Serif
// "&QRÅ", Oswald "&8KQbdgtÇ", Barlow "48Qt", Bree Serif "&8BKaktàáâãäå", Lora "&knptÇçñ").
TEST(CatalogFontSewing, SewsOnlySatins)
{
    const auto fonts = catalogFonts();
    ASSERT_EQ(fonts.size(), 6u);
    for (const auto& font : fonts) {
        std::string withFill;
        for (const auto& [character, glyph] : font.glyphs)
            for (const auto& component : glyph.components)
                if (std::holds_alternative<FillObject>(component.value)) {
                    withFill += character;
                    break;
                }
        EXPECT_EQ(withFill, "") << font.id;
    }
}

// Dots show once sewn as small satins, like the letters' columns: every dot of "i", "j",
// "!", "?", "." and the diaeresis letters (a solid part within 3 mm each way at 10 mm) is sewn
// as satin only, covers at least 0.8 mm each way and has several stitches. Noto Serif's
// diaeresis dots, and the dots of every catalog font, were fill patches.
TEST(CatalogFontSewing, DotsAreSmallSatinsThatShow)
{
    registerLetteringGeneration();
    const std::vector<std::pair<std::string, int>> glyphs = {{"i", 1}, {"j", 1}, {"!", 1}, {"?", 1}, {".", 1},
                                                             {"ï", 2}, {"ä", 2}, {"ö", 2}, {"Ü", 2}, {"ÿ", 2}};
    for (const auto& font : catalogFonts())
        for (const auto& [c, expected] : glyphs) {
            SCOPED_TRACE(font.id + " ‘" + c + "’");
            const auto glyph = sewGlyph(font, c, 10);
            int dots = 0;
            for (const auto& region : glyph.outline) {
                // A dot: a small solid part, not below the baseline (slivers of the united
                // outline, a hook's hairline part and a tail's tip are none).
                const auto box = region.outline.bounds();
                if (!box || std::max(box->width(), box->height()) > 3.0 || box->maxY > 0.5 ||
                    std::max(box->width(), box->height()) > 1.6 * std::min(box->width(), box->height()) ||
                    ringAreaMM2(region.outline) < 0.6 * box->width() * box->height())
                    continue;
                ++dots;
                EXPECT_GE(box->width(), 0.8);
                EXPECT_GE(box->height(), 0.8);
                // The pieces whose stitches centre on the dot.
                std::size_t stitches = 0;
                for (std::size_t k = 0; k < glyph.pieces.size(); ++k) {
                    FPoint sum{0, 0};
                    for (const auto& segment : glyph.pieces[k])
                        sum = {sum.x + segment.a.x + segment.b.x, sum.y + segment.a.y + segment.b.y};
                    const double n = 2.0 * double(glyph.pieces[k].size());
                    if (n == 0 || sum.x / n < box->minX || sum.x / n > box->maxX || sum.y / n < box->minY ||
                        sum.y / n > box->maxY)
                        continue;
                    EXPECT_TRUE(glyph.satin[k]);
                    stitches += glyph.pieces[k].size();
                }
                EXPECT_GE(stitches, 6u);
            }
            EXPECT_EQ(dots, expected);
        }
}

// A full stop's rows run straight across it: at 10 and 25 mm its cover rows stand within a
// few degrees of square to the sides they cross. Bree Serif's read 46.5° at 10 mm and
// Oswald's 39.3° at 25 mm while a row laid along the dot's flat end was measured against that
// end; the most now is Oswald's 8.7° at 10 mm, a square dot of few rows.
TEST(CatalogFontSewing, FullStopRowsStandSquare)
{
    registerLetteringGeneration();
    for (const auto& font : catalogFonts())
        for (const double height : {10.0, 25.0}) {
            const auto lean = coverLean(font, ".", height);
            EXPECT_GT(lean.stitches, 0) << font.id << " at " << height << " mm";
            EXPECT_LE(lean.meanDegrees, 9.5) << font.id << " at " << height << " mm";
        }
}

// Parts a glyph draws apart (an accent, the dot of "!", "i" or "?") stay apart once sewn:
// each is there and its stitches keep a gap from the letter's (between needle lines, the
// thread's own width not taken off). At 10 mm the accent of "É" came within 0–0.25 mm of
// the E and Oswald's "!" dot within 0.1 mm of its bar; at 25 mm Oswald's É kept 1.1 mm.
TEST(CatalogFontSewing, PartsDrawnApartStayApartOnceSewn)
{
    registerLetteringGeneration();
    const std::vector<std::pair<std::string, int>> glyphs = {{"É", 2}, {"À", 2}, {"Ö", 3}, {"ä", 3},
                                                             {"!", 2}, {"i", 2}, {"?", 2}, {"ñ", 2}};
    for (const auto& font : catalogFonts()) {
        for (const auto& [c, parts] : glyphs) {
            const auto sewn = separateParts(sewGlyph(font, c, 25));
            EXPECT_GE(sewn.count, parts) << font.id << " ‘" << c << "’";
            EXPECT_GE(sewn.gapMM, 1.5) << font.id << " ‘" << c << "’";
        }
        for (const std::string c : {"É", "!"})
            EXPECT_GE(separateParts(sewGlyph(font, c, 10)).gapMM, 0.35) << font.id << " ‘" << c << "’ at 10 mm";
    }
}

// Every catalog font draws its cedillas joined to the c, and they sew so: "ç" and "Ç" are one
// part once sewn, with no trim, at 10 and 25 mm. (Barlow's "ç" at 10 mm had read as two parts,
// for the tip of its widened cedilla, whose rails cross there 0.01 mm across.)
TEST(CatalogFontSewing, CedillasSewWithTheirLetter)
{
    registerLetteringGeneration();
    for (const auto& font : catalogFonts())
        for (const std::string c : {"ç", "Ç"})
            for (const double height : {10.0, 25.0}) {
                SCOPED_TRACE(font.id + " ‘" + c + "’ at " + std::to_string(int(height)) + " mm");
                EXPECT_EQ(separateParts(sewGlyph(font, c, height)).count, 1);
                EXPECT_EQ(countsOf(LetteringLayout::generate(letteringOf(c, font, height), GenerationContext{})).trims, 0);
            }
}

// A letter drawn whole sews whole: the columns the conversion cuts it into meet, so that no
// two of them whose outlines do not touch leave more than 0.25 mm between their stitches (a
// thread is about 0.4 mm wide), in every capital, lowercase letter but "i" and "j", and
// digit, at 5, 10 and 25 mm, in the catalog fonts and the satin Sans. At 10 mm the narrow
// ends where a hairline meets the next column of its stroke were left off: Barlow's "n" arch
// stopped 0.68 mm short of its stem, Noto Serif's "O" sewed as two halves 0.61 mm apart,
// Lora's "E" bar 0.71 mm above its stem, Noto Sans "m" 0.27 mm beside its stems.
TEST_P(SatinFontSewingOfFont, LettersDrawnWholeSewWhole)
{
    registerLetteringGeneration();
    const auto font = builtInFont(GetParam());
    std::string characters;
    for (const char c : kCapitals + kLowercase + kDigits)
        if (c != 'i' && c != 'j')
            characters += c;
    for (const double height : {5.0, 10.0, 25.0}) {
        std::string apart;
        for (const auto& c : letteringCharacters(characters)) {
            // (No gap is measured where only one of the sewn outlines carries stitches.)
            const auto sewn = separateParts(sewGlyph(font, c, height));
            if (std::isfinite(sewn.gapMM) && sewn.gapMM > 0.25)
                apart += c + "(" + std::to_string(sewn.gapMM).substr(0, 4) + ") ";
        }
        EXPECT_EQ(apart, "") << font.id << " at " << height << " mm";
    }
}

// The marks of an accented letter, sewn alone: the pieces whose stitches centre above the top
// of its base letter's stitches (sewn alone) or below their foot. (The cedillas are left out:
// every catalog font draws them joined to the c.)
struct Marks {
    SewnGlyph glyph;
    std::vector<bool> mark;
    std::size_t marks = 0;
};

Marks marksOf(const EmbroideryFont& font, const std::string& c, double heightMM)
{
    Marks out{sewGlyph(font, c, heightMM), {}, 0};
    double top = std::numeric_limits<double>::infinity(), foot = -top;
    // (The accents of "i" take the place of its dot: its stem stands as high as a "u".)
    std::string base = normalizedNFD(c).substr(0, 1);
    if (base == "i")
        base = findGlyph(font, "ı") ? "ı" : "u";
    for (const auto& piece : sewGlyph(font, base, heightMM).pieces)
        for (const auto& s : piece) {
            top = std::min({top, s.a.y, s.b.y});
            foot = std::max({foot, s.a.y, s.b.y});
        }
    for (const auto& piece : out.glyph.pieces) {
        double y = 0;
        for (const auto& s : piece)
            y += (s.a.y + s.b.y) / 2;
        y /= double(std::max<std::size_t>(1, piece.size()));
        out.mark.push_back(!piece.empty() && (y < top || y > foot + 0.3));
        out.marks += out.mark.back();
    }
    return out;
}

const std::string kAccentedApart = "ÀÁÂÃÄÅÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝàáâãäåèéêëìíîïñòóôõöùúûüýÿ";

// Every accent stands clear of its letter once sewn: its stitches keep a gap from the letter's
// (between needle lines), at 10 and 25 mm. The ring of "Å" touched the A in Noto Sans, Noto
// Serif and Lora (Lora's 0.39 mm clear at 10 mm), which draw it joined to the apex, and Noto
// Serif's "Î" kept 0.32 mm at 10 mm, Noto Sans's "Ê" 0.40; with marks above set a sixth
// further off, the least are Noto Serif's "Î" (0.51) at 10 mm and 3.05 at 25 mm.
TEST_P(CatalogFontSewingOfFont, AccentsStandClearOfTheirLetter)
{
    registerLetteringGeneration();
    const auto font = builtInFont(GetParam());
    for (const auto& c : letteringCharacters(kAccentedApart))
        for (const auto& [height, least] : {std::pair{10.0, 0.45}, std::pair{25.0, 2.9}}) {
            SCOPED_TRACE(font.id + " ‘" + c + "’ at " + std::to_string(int(height)) + " mm");
            const auto sewn = marksOf(font, c, height);
            ASSERT_GT(sewn.marks, 0u);
            double gap = std::numeric_limits<double>::infinity();
            for (std::size_t a = 0; a < sewn.mark.size(); ++a)
                for (std::size_t b = 0; b < sewn.mark.size(); ++b)
                    if (sewn.mark[a] && !sewn.mark[b] && !sewn.glyph.pieces[b].empty())
                        gap = std::min(gap, gapMM(sewn.glyph.pieces[a], sewn.glyph.pieces[b]));
            EXPECT_GE(gap, least);
        }
}

// The rings of "Å" and "å", too narrow at 10 mm to sew as satin without closing, sew as a
// triple run round their middle: every stitch of the ring lies three threads deep, and sewn
// as the lettering sews it, ties and travel included, no place of it holds more than six
// threads. As a double run there and back, locked forward, back and forward over its first
// and last stitch, it read as a single line, and 10–12 threads piled where it started and
// ended.
TEST(CatalogFontSewing, SmallRingsSewAsATripleRunRoundTheirMiddle)
{
    registerLetteringGeneration();
    for (const auto& font : catalogFonts())
        for (const auto& c : {std::string("Å"), std::string("å")}) {
            SCOPED_TRACE(font.id + " ‘" + c + "’");
            const auto sewn = marksOf(font, c, 10.0);
            std::vector<Segment> ring;
            for (std::size_t k = 0; k < sewn.mark.size(); ++k)
                if (sewn.mark[k])
                    ring.insert(ring.end(), sewn.glyph.pieces[k].begin(), sewn.glyph.pieces[k].end());
            ASSERT_GE(ring.size(), 24u);
            auto same = [](const Segment& a, const Segment& b) {
                auto near = [](FPoint p, FPoint q) { return p.distance(q) < 0.01; };
                return (near(a.a, b.a) && near(a.b, b.b)) || (near(a.a, b.b) && near(a.b, b.a));
            };
            for (const auto& s : ring)
                EXPECT_GE(std::count_if(ring.begin(), ring.end(), [&](const Segment& t) { return same(s, t); }), 3)
                    << s.a.x << ", " << s.a.y << " → " << s.b.x << ", " << s.b.y;
            // Sewn in full: the stitches within the ring's box.
            FBounds box{1e9, 1e9, -1e9, -1e9};
            for (const auto& s : ring)
                for (const auto& p : {s.a, s.b})
                    box = {std::min(box.minX, p.x - 0.15), std::min(box.minY, p.y - 0.15),
                           std::max(box.maxX, p.x + 0.15), std::max(box.maxY, p.y + 0.15)};
            auto inBox = [&](FPoint p) { return p.x >= box.minX && p.x <= box.maxX && p.y >= box.minY && p.y <= box.maxY; };
            SewnGlyph full;
            full.pieces.emplace_back();
            for (const auto& s : stitchedSegments(LetteringLayout::generate(letteringOf(c, font, 10.0), GenerationContext{})))
                if (inBox(s.a) && inBox(s.b))
                    full.pieces.back().push_back(s);
            EXPECT_LE(mostLayers(full, 0.1), 6);
        }
}

// The counter of the ring of "Å" and "å" reads round once laid out, run or satin, at 5, 10
// and 25 mm, in the catalog fonts and the satin Sans: 4πA/P² of the hole the ring's pieces
// leave (a circle's is 1, a square's 0.79, a triangle's 0.6) is at least 0.9, at 5 mm 0.85;
// the least are Lora's 0.88, 0.95 and 0.95. At 5 mm the triple run had kept four needle
// points of the ring's middle, a square (0.78–0.79 in Noto Sans "Å", Oswald, Bree Serif).
TEST(CatalogFontSewing, RingsAboveAReadRound)
{
    registerLetteringGeneration();
    std::vector<EmbroideryFont> fonts = catalogFonts();
    for (const auto& font : BuiltInFonts::all())
        if (font.id == "quillmarsh-sans-satin-1")
            fonts.push_back(font);
    ASSERT_EQ(fonts.size(), 7u);
    for (const auto& font : fonts)
        for (const auto& c : {std::string("Å"), std::string("å")})
            for (const auto& [height, least] : {std::pair{5.0, 0.85}, std::pair{10.0, 0.9}, std::pair{25.0, 0.9}}) {
                SCOPED_TRACE(font.id + " ‘" + c + "’ at " + std::to_string(int(height)) + " mm");
                // (The ring is the part that reaches highest.)
                const auto outline = sewGlyph(font, c, height).outline;
                const PolygonGeometry::Region* ring = nullptr;
                auto top = [](const PolygonGeometry::Region& r) { return r.outline.bounds()->minY; };
                for (const auto& region : outline)
                    if (!ring || top(region) < top(*ring))
                        ring = &region;
                ASSERT_NE(ring, nullptr);
                ASSERT_EQ(ring->holes.size(), 1u);
                Polyline hole = ring->holes.front();
                hole.closed = true;
                const double perimeter = hole.length();
                EXPECT_GE(4 * std::numbers::pi * hole.enclosedAreaMM2() / (perimeter * perimeter), least);
            }
}

// The needle goes to an accent, and from one dot of a diaeresis to the other, by a trim: no
// jump no trim cuts lies across the gap, and no stitch runs from the letter to a mark or
// between two marks, with travel hidden or not. At 10 mm travel to the accents jumped 1.6–2.0
// mm untrimmed (Noto Sans "ÀÄÜòü", Oswald and Barlow "ÙÚ", Barlow "ü") or was stitched across
// the gap (0.6–1.3 mm in most accented letters); Bree Serif's "Ü" jumped between its dots.
TEST_P(CatalogFontSewingOfFont, TravelToAccentsIsTrimmed)
{
    registerLetteringGeneration();
    const auto font = builtInFont(GetParam());
    for (const auto& c : letteringCharacters(kAccentedApart))
        for (const double height : {10.0, 25.0}) {
            SCOPED_TRACE(font.id + " ‘" + c + "’ at " + std::to_string(int(height)) + " mm");
            const auto sewn = marksOf(font, c, height);
            std::vector<FBounds> boxes;
            std::vector<std::vector<std::size_t>> piecesOf;
            for (std::size_t k = 0; k < sewn.mark.size(); ++k)
                if (sewn.mark[k]) {
                    FBounds box{1e9, 1e9, -1e9, -1e9};
                    for (const auto& s : sewn.glyph.pieces[k])
                        for (const auto& p : {s.a, s.b})
                            box = {std::min(box.minX, p.x - 0.1), std::min(box.minY, p.y - 0.1),
                                   std::max(box.maxX, p.x + 0.1), std::max(box.maxY, p.y + 0.1)};
                    boxes.push_back(box);
                    piecesOf.push_back({k});
                }
            // (The pieces of one mark, a circumflex's two strokes, are one box.)
            for (bool merged = true; merged;) {
                merged = false;
                for (std::size_t a = 0; a < boxes.size() && !merged; ++a)
                    for (std::size_t b = a + 1; b < boxes.size() && !merged; ++b)
                        if (boxes[a].minX <= boxes[b].maxX && boxes[b].minX <= boxes[a].maxX &&
                            boxes[a].minY <= boxes[b].maxY && boxes[b].minY <= boxes[a].maxY) {
                            boxes[a] = {std::min(boxes[a].minX, boxes[b].minX), std::min(boxes[a].minY, boxes[b].minY),
                                        std::max(boxes[a].maxX, boxes[b].maxX), std::max(boxes[a].maxY, boxes[b].maxY)};
                            boxes.erase(boxes.begin() + std::ptrdiff_t(b));
                            piecesOf[a].insert(piecesOf[a].end(), piecesOf[b].begin(), piecesOf[b].end());
                            piecesOf.erase(piecesOf.begin() + std::ptrdiff_t(b));
                            merged = true;
                        }
            }
            // (A needle point holds a mark where it lies on the mark's stitches: a stem's top
            // may stand inside the box of a slanting accent beside it.)
            auto marksHolding = [&](const FPoint& p) {
                std::vector<std::size_t> out;
                for (std::size_t k = 0; k < boxes.size(); ++k) {
                    if (p.x < boxes[k].minX || p.x > boxes[k].maxX || p.y < boxes[k].minY || p.y > boxes[k].maxY)
                        continue;
                    bool on = false;
                    for (const auto piece : piecesOf[k])
                        for (const auto& s : sewn.glyph.pieces[piece])
                            on = on || pointSegmentMM(p, s) <= 0.15;
                    if (on)
                        out.push_back(k);
                }
                return out;
            };
            for (const bool hidden : {false, true}) {
                GenerationContext context;
                context.hideLetteringTravel = hidden;
                const auto block = LetteringLayout::generate(letteringOf(c, font, height), context);
                EXPECT_EQ(shortUntrimmedJumps(block), 0) << hidden;
                const auto& r = block.stitches();
                int across = 0;
                std::string first;
                for (std::size_t i = 1; i < r.size(); ++i) {
                    if (r[i].kind != Stitch::Kind::stitch || r[i - 1].kind != Stitch::Kind::stitch)
                        continue;
                    const auto from = marksHolding({r[i - 1].point.x / 10.0, r[i - 1].point.y / 10.0});
                    const auto to = marksHolding({r[i].point.x / 10.0, r[i].point.y / 10.0});
                    bool shared = false;
                    for (const auto k : from)
                        shared = shared || std::find(to.begin(), to.end(), k) != to.end();
                    if ((!from.empty() || !to.empty()) && !shared && across++ == 0)
                        first = std::to_string(r[i - 1].point.x / 10.0) + ", " +
                                std::to_string(r[i - 1].point.y / 10.0) + " → " +
                                std::to_string(r[i].point.x / 10.0) + ", " + std::to_string(r[i].point.y / 10.0);
                }
                EXPECT_EQ(across, 0) << first << (hidden ? " (travel hidden)" : "");
            }
        }
}

// Satin stitches run across the stroke they cover: in every capital, lowercase letter and
// digit and in "&?!", at 25 and at 10 mm, no cover stitch is much longer than the widest
// place of the stroke it crosses (the worst over that width, a mitred corner's diagonal or a
// column's fanned end, held per font). Bree Serif paired its rails across the whole outline,
// serif to serif: stitches up to 10 mm long, 7.2 times the stroke they crossed. The acute
// corners of "Z", "z" and "7" were capped, the caps sewn across their narrowest with their
// last rows along the bars beside the bars' edges: 5.5 to 6.0 times the sliver they left in
// Noto Sans "Z" and Bree Serif "Zz", 4.6 in Lora "Z" and Noto Serif "z", 4.3 in Oswald "Z";
// refused, the diagonal runs through the corner or the cap is sewn across its bar: 1.3–1.6.
// (The last row of a dot, or of a foot cut along the baseline, lies beside a flat end and
// counts the stroke the end closes: measured by the sliver beside the end, the dots of "!?ij"
// and the feet of "AXYVkx" read 3.5–4.4.) Bree Serif's "M" sewed each diagonal as one column
// with the serif and stem top it leaves from, 9.4 mm stitches leaning 26°; its diagonals now
// stand square up to a cut below the head, their ends' last rows lying along the cap line
// beside the head (4.3 times the sliver the measure finds there), held apart until its stems
// ran down their feet's brackets; its overlong stitches at 25 mm came from 203 to 7 (none so),
// its "N"'s from 120 to 14.
TEST(CatalogFontSewing, SatinStitchesRunAcrossTheirStroke)
{
    registerLetteringGeneration();
    // Per font: the worst at 25 mm, then at 10 mm. The worst left are rows leaning along
    // their stroke (Lora "b" 3.1 at 25 mm; Noto Serif "M" 3.0 at 10 mm, its "U" 3.6 until its
    // stems were cut where they turn into the bowl). With the centre run stopping short of the
    // columns' ends and the zigzag sewn back down the column (no centre-line returns counted
    // against narrow strokes), Oswald's came from 3.4 ("a") and 3.0 to 2.82 and 2.65, Noto
    // Sans's from 2.66 and 2.78 to 2.27 and 2.38, Barlow's at 10 mm from 3.0 to 2.79.
    const std::map<std::string, std::pair<double, double>> worst = {
        {"quillmarsh-catalog-notosans-1", {2.35, 2.45}}, {"quillmarsh-catalog-notoserif-1", {2.8, 1.95}},
        {"quillmarsh-catalog-oswald-1", {2.9, 2.7}},     {"quillmarsh-catalog-barlowsemicondensed-1", {2.8, 2.85}},
        {"quillmarsh-catalog-breeserif-1", {2.7, 3.2}},  {"quillmarsh-catalog-lora-1", {3.2, 3.0}},
    };
    // Glyphs held apart at 25 mm.
    // (Noto Serif's "j", "k", "l" and "u", which sew their heads as spurs butt joined to their
    // stems, were held apart at 3.0 and 3.1 while the rows beside a head's end, as tall as the
    // head, were read against the sliver beside that end; read as wide as the stem they top, 1.0
    // to 2.5. Lora's "Z" runs its foot on through the corner to its rising serif's outer side, the
    // foot's last row lying along that side, read against the sliver beside it: 3.33, its
    // stitches overlong at 25 mm 1 where its bracketed corner, fanned, laid 11.)
    // (Bree Serif's "A" starts its right leg's column at both corners of the apex's flat top: its
    // first rows lie along the top, read against the sliver beside it, 3.69 where they fanned from
    // the corner at 1.20; as many overlong at 25 mm (2), 5.8° where 6.5°.)
    const std::map<std::pair<std::string, std::string>, double> apart = {
        {{"quillmarsh-catalog-lora-1", "Z"}, 3.4},
        {{"quillmarsh-catalog-breeserif-1", "A"}, 3.7},
    };
    for (const auto& font : catalogFonts()) {
        const auto limit = worst.find(font.id);
        ASSERT_NE(limit, worst.end()) << font.id;
        for (const auto& c : letteringCharacters(kCapitals + kLowercase + kDigits + "&?!"))
            for (auto [height, most] : {std::pair{25.0, limit->second.first}, std::pair{10.0, limit->second.second}}) {
                if (const auto held = apart.find({font.id, c}); held != apart.end() && height > 20)
                    most = held->second;
                EXPECT_LE(satinOvershoot(sewGlyph(font, c, height), 0.6).worstRatio, most)
                    << font.id << " ‘" << c << "’ at " << height << " mm";
            }
    }
}

// No cover stitch of a built-in font is longer than a row across the widest satin the
// conversion makes (7 mm) with its pull compensation, at 10 and 25 mm and sewn larger than
// converted: every glyph of every font, the satin Sans (drawn at 20 mm) too. Where rails
// paired at equal shares of their lengths part further than the stroke is wide (round a serif,
// into a junction), rows came out longer and were sewn as one stitch each: at 25 mm Bree
// Serif's "N" 9.6 mm (its top-left head), "X" 9.1, "R" 8.8, "A" and its accented forms 8.7,
// "W" 8.2, "Q" 8.1, "&" 7.8, "t" 7.8, "1" 7.7 and "D" 7.6; the satin Sans's "Q" 9.4 and "3" 8.9,
// its "?", "6", "V", "W", "N" 7.7–7.9. The satin divides them.
TEST_P(BuiltInFontSewing, NoCoverStitchIsLongerThanTheWidestSatin)
{
    registerLetteringGeneration();
    EXPECT_TRUE(kRepositoryResources);
    // (Needle points land on the machine's tenth of a millimetre.)
    const double most = OutlineSatinConversion::longestCoverStitchMM({}, SatinParameters{}) + 0.15;
    const auto font = builtInFont(GetParam());
    for (const auto& c : letteringCharacters(kCapitals + kLowercase + kDigits + ".,-!?'/&" + kLatin1)) {
        if (!findGlyph(font, c))
            continue;
        for (const double height : {10.0, 25.0, 40.0}) {
            double longest = 0;
            for (const auto& s : coverStitches(font, c, height))
                longest = std::max(longest, std::hypot(s.b.x - s.a.x, s.b.y - s.a.y));
            EXPECT_LE(longest, most) << font.id << " ‘" << c << "’ at " << height << " mm";
        }
    }
}

// A glyph of a catalog font held at 25 mm: its most overlong stitches and its mean lean (degrees).
struct At25Limit {
    const char* font;
    const char* glyph;
    int overlong;
    double lean;
};

// Every glyph listed lays no more overlong stitches and leans no more at 25 mm than its limits.
void expectAt25AtMost(const std::vector<At25Limit>& most)
{
    const auto fonts = catalogFonts();
    for (const auto& [id, glyph, overlong, lean] : most) {
        const auto font = std::find_if(fonts.begin(), fonts.end(), [&](const EmbroideryFont& f) { return f.id == id; });
        ASSERT_NE(font, fonts.end()) << id;
        EXPECT_LE(satinOvershoot(sewGlyph(*font, glyph, 25), 0.6).overlong, overlong) << id << " ‘" << glyph << "’";
        EXPECT_LE(coverLean(*font, glyph, 25).meanDegrees, lean) << id << " ‘" << glyph << "’";
    }
}

// A diagonal that runs on from a serif through the head it leaves (Bree Serif's "M" and "N")
// sewed as one column with the serif and the stem's top: its rails parted round the head and
// every row of the diagonal leaned along it, at 25 mm 203 stitches of the "M" longer than the
// stroke they crossed (up to 9.4 mm, leaning 26°), 120 of the "N" (18.7°). Cut square below
// the head, the head sewn apart, and cut square again above the apex, the diagonals stand
// square: held here, the most overlong stitches at 25 mm and the most lean (degrees). The
// short arms of its "Y" and "K", two stroke widths from the join to the serif, sewed with the
// serif too (64 and 54 overlong, the "Y" leaning 16°); cut square below the serif, the serif
// sewn upright across its narrowest with the end of the arm, 19 and 9 (9.4° and 6.5°); the
// "K", its slab serifs parted off its arm's and leg's ends along their undersides, the wedges
// below them sewn square to the diagonals, 1 (6.1°) where 6 (6.4°); its arm run on through the
// vertex it ends on beside the leg, the rest of the vertex sewn to a point, none (4.8°). The
// feet the diagonals of "A" and "Y" stand on closed their rails at the corners of their flat
// ends and fanned their rows there (the "A" 32 overlong, 11.2°): sewn upright across the foot,
// the "A" 19 (7.2°), the "Y" 15 (7.5°), the "v" 16 (32, 10.9°). Lora's "x" sewed its heads
// and feet with its diagonals (38 overlong, 12.0°, 14.6° at 10 mm); sewn apart, its ends at
// their tips and its long columns cut where their rows lean, 26 (8.7°, 10.6° at 10 mm); its
// thick legs' feet also sewn apart (they reach 0.2 mm lower at 10 mm), 9 (9.0°, 9.3° at 10 mm);
// as it sews now, 2 (8.6°). Lora's "M" sewed its right diagonal's end with the head of the
// right stem above the stem's square cut, fanning the diagonal's rows across the head to its
// bracket (8 overlong, 5.5°); the head parted off along the line of the stem's side, its rows
// level with the stem's, 3 (5.0°). Its "X" so parted at the crossing, where a block of level
// rows ran across both diagonals, none (3, 7.0°; 6.8° so). Barlow's "1" so fanned its flag's
// rows from the flag's top across the head of its stem, cut square under it across the fillet
// its side ends on (6 overlong at 25 mm, 3 at 10 mm, 4.3°): parted along the line of the
// stem's side, the head's rows level up to its flat top, none at either size (4.7°). Its "2"
// fanned its diagonal's rows round the corner into its base bar's left end (3 and 2, 4.8°): the
// bar run on to its end and the diagonal ending along the bar's top, its rows turning to lie
// along it, none and none (6.1°, held at 6.2° for the turned rows).
// Oswald's "x" kept its diagonals whole under their hooked tops (14.7°, 10 overlong) for its squared tops' rows
// reaching 0.12 mm past its outline at 10 mm: so squared, 11.1° (3); its free ends' acute
// corners parted off square across the stroke at the obtuse corner, 1 (9.1°, 3 at 10 mm); its crossing
// then parted along the line of its thick diagonal's side, that diagonal run straight through
// it, its rows square, where a block of level rows crossed both: none at 25 or 10 mm (7.5°,
// 6 layers at 25 mm against 4, where the thin halves' ends lie over it). Its "M" laid 4 in a block
// of level rows under the crotch; its right diagonal's end parted along the line of the left's
// side down through the vertex, each half's rows running on from its diagonal to the seam,
// none (5.5° where 5.9°). The "N" still laid 11 at its
// top-left head, the diagonal running on into the serif's corner; its stem run up through the
// head instead, the diagonal ending at the stem's side, 3 (5.9°), the slab over the stem and the
// diagonal's head fanning their rows from the stem's top; the stem's top parted square below
// the slab and the slab sewn across its thickness to a point on the diagonal's side, none (4.0°). The "A" and "Y" then laid 7
// each in their feet and slabs, whose upright rows reached into the wedge under the legs' and
// arms' square ends; the legs and arms run on to the feet and slabs, their ends turning to meet
// them, 2 and none, leaning 6.5° and 6.1° where they leaned 5.9° and 5.3° (the end's turned
// rows count as leaning off their stroke: held looser for them). The "v" then laid 8, its slab's
// rows reaching down into the square top of its right diagonal, whose inner corner stood just
// past the level of the slab's underside, and its right diagonal's foot fanning its rows from
// the crotch across the vertex; its diagonal run on up under its slab and its foot seated
// across its stroke, none (3.7° where 4.9°).
TEST(CatalogFontSewing, DiagonalsLeavingAHeadSewAcrossTheirStroke)
{
    registerLetteringGeneration();
    const std::vector<At25Limit> most = {
        {"quillmarsh-catalog-breeserif-1", "M", 0, 5.0},
        {"quillmarsh-catalog-breeserif-1", "N", 0, 4.5},
        {"quillmarsh-catalog-breeserif-1", "Y", 0, 6.5},
        {"quillmarsh-catalog-breeserif-1", "A", 2, 6.1},
        {"quillmarsh-catalog-breeserif-1", "v", 0, 3.8},
        {"quillmarsh-catalog-breeserif-1", "K", 0, 4.9},
        {"quillmarsh-catalog-lora-1", "x", 2, 9.0},
        {"quillmarsh-catalog-lora-1", "M", 3, 5.0},
        {"quillmarsh-catalog-lora-1", "X", 0, 6.9},
        {"quillmarsh-catalog-oswald-1", "x", 0, 7.6},
        {"quillmarsh-catalog-oswald-1", "M", 0, 5.6},
        {"quillmarsh-catalog-barlowsemicondensed-1", "1", 0, 4.7},
        {"quillmarsh-catalog-barlowsemicondensed-1", "2", 0, 6.2},
    };
    expectAt25AtMost(most);
    const std::map<std::string, std::string> noneAt10 = {{"quillmarsh-catalog-barlowsemicondensed-1", "12"},
                                                         {"quillmarsh-catalog-oswald-1", "x"}};
    for (const auto& font : catalogFonts()) {
        const auto glyphs = noneAt10.find(font.id);
        if (glyphs == noneAt10.end())
            continue;
        for (const auto& glyph : letteringCharacters(glyphs->second)) {
            EXPECT_EQ(satinOvershoot(sewGlyph(font, glyph, 10), 0.6).overlong, 0) << font.id << " ‘" << glyph << "’ at 10 mm";
        }
    }
}

// Bree Serif's stems stand on bracketed slab feet cut level with the bracket's end, a little
// above the foot's top beside the stem's other side: the feet's rows under the stems ran up
// past that top, at 25 mm the "m" laying 10 stitches longer than the foot is thick, the "n" 7,
// the "H" 5, the "h" 3. The stems run on down to the feet's tops, each stands as held here
// (overlong stitches and mean lean at 25 mm). The "n" then laid 4 in its head, sewn from the
// spur's tip over the stem's top down to the crotch, its rows leaning from the top's middle down
// to the bracket (the "p" 3); parted over the stem, the spur sewn upright and the stem run on up
// to the top, none (nor at 10 mm, where each laid 4). The
// "u" and its accented forms stood their right stem on a foot whose rails started together at
// the crotch, its rows fanning from the stem's corner across the foot (7 overlong at 25 mm, 7
// layers); the stem run on through the foot down to the baseline, the spur sewn beside it,
// none. So the "d" (3 overlong at 25 and 10 mm, none so). The upright stems of "M" and "Y" ran
// down their feet's brackets only once the slanted stems were left as they are (a slanted one run
// on down level skews its rows all along it): the "M" laid 6 in its feet at 25 mm, none so, the
// "Y" 12 (5 at 10 mm), 7 so (1), the rest in the slabs over its arms. The slanted stems run on
// down too, their run on ends cut off square half a width in and sewn apart, their rows turning
// from square at the cut to level along the foot's top (or the slab's underside): Bree Serif's
// "Ý" none (6.3°, held looser than its 5.5° for the turned rows), its "R" 3 where 7 (2 once
// its stem's top, sewn from the corner beside the bowl's top across the end, was started at
// both the end's corners, 6.0° where 6.3°), its "V" 1 where 3; Lora's "A" none where 1 (5.7°
// against 6.3°); Noto Serif's "w" 6 where 12 (6.5° against 7.8°), and none once its thin
// right leg, too thin to run down to its slab's underside, runs as far down its brackets as it
// stays 1.3 times as wide, and its bottom right vertex is sewn in halves (5.6°).
TEST(CatalogFontSewing, StemsStandLevelOnTheirFeet)
{
    registerLetteringGeneration();
    const std::vector<At25Limit> most = {
        {"quillmarsh-catalog-breeserif-1", "m", 1, 9.0},
        {"quillmarsh-catalog-breeserif-1", "n", 0, 6.0},
        {"quillmarsh-catalog-breeserif-1", "p", 0, 8.5},
        {"quillmarsh-catalog-breeserif-1", "H", 1, 3.5},
        {"quillmarsh-catalog-breeserif-1", "h", 1, 7.0},
        {"quillmarsh-catalog-breeserif-1", "u", 1, 9.0},
        {"quillmarsh-catalog-breeserif-1", "ú", 1, 9.5},
        {"quillmarsh-catalog-breeserif-1", "ü", 1, 9.0},
        {"quillmarsh-catalog-breeserif-1", "d", 0, 9.0},
        {"quillmarsh-catalog-breeserif-1", "Ý", 0, 6.5},
        {"quillmarsh-catalog-breeserif-1", "R", 2, 6.3},
        {"quillmarsh-catalog-breeserif-1", "V", 1, 4.0},
        {"quillmarsh-catalog-lora-1", "A", 0, 6.0},
        {"quillmarsh-catalog-notoserif-1", "w", 0, 5.7},
    };
    expectAt25AtMost(most);
}

// Where two diagonals cross at a slant (an "x", the tail of "&" through its bowl), one runs
// through the crossing with its rows square to it and the other's halves butt onto its sides
// (held at 25 mm: overlong stitches, mean lean in degrees). Their centre lines part into two
// forks a little apart, and the piece between the forks was sewn with rows level across both
// strokes: Noto Sans's "x" 20 overlong (8.1°), its "&" 17 (10.3°, 8 layers), Barlow's "&"
// 24 (11.9°); with the forks one node, 8 (8.6°), 3 (10.0°, 6 layers) and none (10.8°).
// Noto Sans's "X", its stems whole under its hooked heads, 14 (6.9°, 5 layers); so crossed, 10
// (6.8°, 4 layers), its longest stitch 3.7 mm against 4.6. Noto Sans's "x" then laid 7 (8.6°)
// for a foot's rows fanning out along its level end, 4 (8.2°) with that end seated (below),
// none (7.4°) with the end of its foot seated too, its rows upright across the foot's cut.
// Barlow's "x" and Oswald's "8" (its waist), crossing at a narrow angle, fork further apart,
// and the piece between the forks sewed a block of level rows: 12 (12.8°) and 3 (6.6°, 6
// layers); one stroke run through and the other's halves squared at its sides, 3 (11.0°) and
// none (9.9°, 4 layers). So did Barlow's "X", 11 (6.2°); run through, its through stroke's
// cap line end was cut square two stroke widths in, chosen while its baseline end still
// slanted, and the end piece fanned its rows that far, 11 (7.2°); that end cut again once the
// other was square, 5 (5.6°), and Noto Sans's "X" 5 where 8. Those 5 were its end pieces' rows
// turning to lie along its level feet and top; the ends' acute corners parted off square across
// the stroke at the obtuse corner, the crossing still run straight through, none (5.1°), and so
// its "Y", its arms' tops on the cap line, none where 3 (3.8° where 5.1°). Bree Serif's "8" forks
// further apart still at its waist: sewn as a piece of its rails zigzagging round the forks, 6
// (9.0°, 8 layers); its spine run through, none (14.0°, 6 layers: the bowls' ends, cut along the
// spine's sides, turn their rows to meet them, and lean more).
TEST(CatalogFontSewing, SlantedCrossingsRunOneDiagonalThrough)
{
    registerLetteringGeneration();
    const std::vector<At25Limit> most = {
        {"quillmarsh-catalog-notosans-1", "x", 0, 7.5},
        {"quillmarsh-catalog-notosans-1", "X", 0, 5.2},
        {"quillmarsh-catalog-notosans-1", "Y", 0, 3.9},
        {"quillmarsh-catalog-barlowsemicondensed-1", "X", 5, 5.7},
        {"quillmarsh-catalog-notosans-1", "&", 4, 10.5},
        {"quillmarsh-catalog-barlowsemicondensed-1", "&", 1, 11.0},
        {"quillmarsh-catalog-barlowsemicondensed-1", "x", 3, 11.0},
        {"quillmarsh-catalog-oswald-1", "8", 0, 10.0},
        {"quillmarsh-catalog-breeserif-1", "8", 0, 14.5},
    };
    expectAt25AtMost(most);
}

// How far the cover stitches lean off square across the stems, diagonals and bowls of "ADEN"
// at 25 mm (the mean over every cover stitch between parallel sides, in degrees), held per
// font. The rails are paired at equal shares of their lengths, so where one rail turns round
// a corner or runs on into a serif or a junction the rows lean across the whole column. With
// corners mitred the four leaned 32° in Noto Sans, 28° in Oswald, 35° in Barlow; butt joined
// (one leg running through to the outer corner, the other cut square against it) they lean
// 12–15°; with legs that end on a slanted cut (a foot along the baseline, a mitre into an
// apex) cut square where their straight stretch ends, Noto Sans and Barlow lean 8.6° and 8.4°.
// Noto Serif's leaned 20° until its corners were butt joined too, a corner into a serif's spur
// mitred (11.7°), and 7.5° with squared ends; Oswald's 13.2°, then 12.6°, and 11.2° once
// stretches turning into a bend were cut square where they end (its "D", "N", "M"). Barlow's
// 8.4° came to 6.5° once corners whose centre line runs off towards the tip (the apexes of its
// "A" and "N") were found on their legs' own centre lines, and to 5.5° with stretches cut at
// their bends. Bree Serif's leaned 28.7°, 26.8° with
// squared ends, and 20.5° once a stem between two corners running round into slab serifs was
// butt joined at both ends together (its "E" and "D") and the cut across the thin leg at an
// acute apex allowed a little short of the leg's half width (its "A"), and 14.5° (its "MYZ"
// 25.5° -> 20.8°) once its slab serifs, split at one corner of each end, no longer paired
// their tops and bottoms a whole end's height apart (their rows leaned 43°), and 9.8° once the
// diagonal of its "N" stood square between a cut below its head and one above its foot, the
// short end there sewn across its narrowest. Lora's (12°) is
// held where it stands. Free ends cut flat, their rails started at the end's corners rather
// than its middle (no rows lying along the stems' tops and feet), brought Oswald's to 7.5°
// and Noto Sans's to 6.6° (and "MYZ" to 8.6° and 5.1°). Rows paired across the stroke would
// square them, but then fan at corners and pile thread there.
TEST(CatalogFontSewing, CoverStitchesLeanNoFurtherOffTheirStroke)
{
    registerLetteringGeneration();
    // Per font: the most for "ADEN", then for "MYZ" (whose diagonals meet stems and bars at
    // acute corners: Barlow's "MYZ" leaned 15.6° until those corners were found on their legs'
    // own centre lines and joined, Lora's 15.2°, Noto Serif's 26.1°; now 6.6°, 8.4° and 10.4°,
    // Noto Serif's 9.9° once the stem of its "Y" was cut where its arms leave it; Noto Sans's
    // 7.4° came to 7.1° once its "Z" no longer capped its corners along the bars; Bree Serif's
    // 19.1° came to 7.7° once the diagonals of its "M" stood square from below their heads to
    // the apex, to 6.0° once the arms of its "Y" did below their serifs; its "ADEN" came to 7.8°
    // once the feet of "A" were sewn upright and the stem of "D" was squared into its serifs).
    const std::map<std::string, std::pair<double, double>> most = {
        {"quillmarsh-catalog-notosans-1", {6.9, 4.5}},    {"quillmarsh-catalog-notoserif-1", {5.5, 7.2}},
        {"quillmarsh-catalog-oswald-1", {7.7, 7.9}},      {"quillmarsh-catalog-barlowsemicondensed-1", {5.4, 6.4}},
        {"quillmarsh-catalog-breeserif-1", {8.2, 6.3}},  {"quillmarsh-catalog-lora-1", {6.2, 7.4}},
    };
    for (const auto& font : catalogFonts()) {
        const auto limit = most.find(font.id);
        ASSERT_NE(limit, most.end()) << font.id;
        for (const auto& [letters, mostDegrees] :
             {std::pair{"ADEN", limit->second.first}, std::pair{"MYZ", limit->second.second}}) {
            double sum = 0;
            int stitches = 0;
            for (const auto& c : letteringCharacters(letters)) {
                const auto lean = coverLean(font, c, 25);
                sum += lean.meanDegrees * lean.stitches;
                stitches += lean.stitches;
            }
            ASSERT_GT(stitches, 300) << font.id << " " << letters;
            EXPECT_LE(sum / stitches, mostDegrees) << font.id << " " << letters;
        }
    }
}

// The lowercase stems that an arch or a bowl leaves ("nmhu") sewed as one column to their
// ends, one rail turning off into the arch: at 25 mm their rows leaned 28.7 degrees on average
// in Barlow (n 38, u 34), 39.7 in Noto Serif and 22.5 in Oswald. Cut square at the crotch,
// Barlow's stand at 11.3, Noto Sans's at 14.0, Oswald's at 14.8, Lora's at 16.2 and Noto
// Serif's at 25.5 (40.2 while they stayed one column); with stretches cut square where they
// turn into a bend (Oswald's "m", Lora's "h"), Oswald's at 10.4, Lora's at 14.9 and Noto
// Serif's at 14.3. Bree Serif's leaned 26.6 (u 42, h 30) until the stems under its spurred
// heads were cut square below the head and its stems cut where they turn into a bowl (19.5),
// and 13.4 once its feet sewed square rows between their flat ends. With flat free ends sewn
// from their corners: Oswald's 6.3, Barlow's 8.5, Noto Sans's 11.3, Noto Serif's 12.1, Lora's
// 14.3. Bree Serif's right stems of "nmh" carried their arches' lean down to the feet (12.5)
// until a shorter stretch running from a tapering arch straight on to the foot was cut too
// (9.5), and 8.4 once the spurs of its "u" were parted off its stems' tops (u 14.6 -> 8.8).
// Lora's came to 6.9 once its stems were cut into the flares of their feet ("h" 9.8 -> 6.9).
TEST(CatalogFontSewing, LowercaseStemsAndArchesLeanNoFurtherOffTheirStroke)
{
    registerLetteringGeneration();
    const std::map<std::string, double> most = {
        {"quillmarsh-catalog-notosans-1", 8.1},  {"quillmarsh-catalog-notoserif-1", 11.6},
        {"quillmarsh-catalog-oswald-1", 5.7},     {"quillmarsh-catalog-barlowsemicondensed-1", 7.1},
        {"quillmarsh-catalog-breeserif-1", 8.6}, {"quillmarsh-catalog-lora-1", 7.2},
    };
    for (const auto& font : catalogFonts()) {
        const auto limit = most.find(font.id);
        ASSERT_NE(limit, most.end()) << font.id;
        double sum = 0;
        int stitches = 0;
        for (const auto& c : letteringCharacters("nmhu")) {
            const auto lean = coverLean(font, c, 25);
            sum += lean.meanDegrees * lean.stitches;
            stitches += lean.stitches;
        }
        ASSERT_GT(stitches, 400) << font.id;
        EXPECT_LE(sum / stitches, limit->second) << font.id;
    }
}

// Noto Serif's "i" (and its accented forms) sewed its stem and slanted head as one column, its
// rows leaning 19-24 degrees at 10 and 25 mm: cut square where the head begins, each column's
// centre run and the returns after every pass met at the joint's middle, 11 layers at 25 mm,
// and the regeneration kept the one column. With the centre run stopping short of the
// columns' ends and the zigzag sewn back down the column after it, the stem stands square
// (6.6-7.1 degrees at 25 mm, 9.4-10.0 at 10 mm) and piles 5 layers; "j" and "l" as before.
TEST(CatalogFontSewing, NotoSerifStemsStandSquareUnderTheirHeads)
{
    registerLetteringGeneration();
    const struct {
        const char* letters;
        double at10, at25;
    } held[] = {{"iìíîï", 10.5, 7.5}, {"j", 7.0, 4.2}, {"l", 12.3, 8.2}};
    int checked = 0;
    for (const auto& font : catalogFonts()) {
        if (font.id != "quillmarsh-catalog-notoserif-1")
            continue;
        for (const auto& h : held)
            for (const auto& c : letteringCharacters(h.letters)) {
                ++checked;
                EXPECT_LE(coverLean(font, c, 10).meanDegrees, h.at10) << "‘" << c << "’ at 10 mm";
                EXPECT_LE(coverLean(font, c, 25).meanDegrees, h.at25) << "‘" << c << "’ at 25 mm";
                EXPECT_LE(mostLayers(sewGlyph(font, c, 25), 0.1), 6) << "‘" << c << "’";
            }
    }
    EXPECT_EQ(checked, 7);
}

// An accented letter's rows lean as its plain letter's do, at 10 and 25 mm: the mean lean of
// the accented letter, accent counted, beyond the plain letter's, held per font. Converted
// from its own outline and chosen sewn alone with its accent, an accented letter could take
// another form than its plain letter: Barlow's "ñ" leaned 27° beyond its "n" (stems as one
// column, not cut at the arch), its "Ü" and "Ù" 15–19° beyond "U", Noto Serif's "ü" 30°
// beyond "u", Noto Sans's "Ú" and "Ü" 14–16° beyond "U", Lora's "ú" 17–18° beyond "u",
// Oswald's "ÒÓÕ" 7–11° beyond "O". Circumflexes lean on their own: their two short strokes meet
// at an apex (Lora's "î" 13° beyond "i" at 10 mm, Oswald's 9°), held apart; with their
// flat-topped apexes found as corners, the most were Oswald's "â" 8.0° (its "ê" was 9.1°),
// Lora's "ô" 7.6° (its "î" 13.1°) and Bree Serif's 2.5° (5.3°). Those corners taken wherever
// they stand the rows squarer (the apex a little higher at 10 mm), the most are Oswald's "î"
// 2.5°, Barlow's "ê" 2.1° (its "î" was 3.5°) and Lora's "Î" 1.1°; Bree Serif's "Â" reads
// 3.4° beyond "A" at 10 mm once the feet of both were sewn upright (the "A" from 11.4° to
// 8.1°, the "Â" from 13.9° to 11.5°: its accent's own lean counts the more), and 3.6° once the
// legs of both were cut along each other's sides at the apex (the "A" 7.1°, the "Â" 10.7°);
// its circumflex, its corners then found over the apex and sewn with the plain "A", sews its
// legs apart and reads 0.1° beyond, Bree Serif's "î" (1.2°) the most.
// The cedilla letters, drawn in one outline with their cedilla, are left out. (Bree Serif's
// "ë", whose "e" the font draws a few hundredths of a millimetre otherwise, was left out too,
// leaning 11.0° and 11.4° at 10 and 25 mm where its "e", cut where its rows lean, stands at
// 6.6° and 4.8°: sewn as that "e", it leans as it does.)
TEST_P(CatalogFontSewingOfFont, AccentedLettersLeanAsTheirPlainLetters)
{
    registerLetteringGeneration();
    // Per font: the most beyond the plain letter, then the most for circumflexed letters.
    const std::map<std::string, std::pair<double, double>> most = {
        {"quillmarsh-catalog-notosans-1", {1.9, 1.6}},  {"quillmarsh-catalog-notoserif-1", {1.9, 1.7}},
        {"quillmarsh-catalog-oswald-1", {3.3, 3.0}},    {"quillmarsh-catalog-barlowsemicondensed-1", {3.0, 2.6}},
        {"quillmarsh-catalog-breeserif-1", {5.1, 1.5}}, {"quillmarsh-catalog-lora-1", {4.4, 1.6}},
    };
    const auto font = builtInFont(GetParam());
    const auto limit = most.find(font.id);
    ASSERT_NE(limit, most.end()) << font.id;
    for (const double height : {10.0, 25.0}) {
        std::map<std::string, double> plain;
        for (const auto& c : letteringCharacters(kLatin1)) {
            if (c == "Ç" || c == "ç")
                continue;
            const std::string base = baseLetterOf(c);
            if (!plain.contains(base))
                plain[base] = coverLean(font, base, height).meanDegrees;
            const bool circumflexed = normalizedNFD(c).find("\u0302") != std::string::npos;
            EXPECT_LE(coverLean(font, c, height).meanDegrees - plain[base],
                      circumflexed ? limit->second.second : limit->second.first)
                << font.id << " ‘" << c << "’ beyond ‘" << base << "’ at " << height << " mm";
        }
    }
}

// An accented letter whose accent stands apart carries its plain letter's columns as they are,
// moved sideways as the font draws them: the letter sews as the plain letter does, and only the
// accent is converted with it. The "Å" of Noto Sans, Noto Serif and Lora, whose ring the fonts
// draw resting on the apex, kept an "A" converted with its ring in another form (Noto Serif's
// laid 21 stitches overlong at 25 mm where its "A" lays 3, Lora's 16 against 4), and Bree
// Serif's "ë", whose "e" the font draws a few hundredths of a millimetre otherwise, its own
// (5 overlong at 10 mm where its "e" lays 2, 8 layers at 25 mm against 5). Left out: the
// accented "i" letters, built on a dotless stem.
TEST(CatalogFontSewing, AccentedLettersCarryTheirPlainLetters)
{
    auto columnsOf = [](const EmbroideryFont::Glyph& glyph) {
        std::vector<const SatinObject*> out;
        for (const auto& component : glyph.components)
            if (const auto* satin = std::get_if<SatinObject>(&component.value))
                out.push_back(satin);
        return out;
    };
    auto sameMoved = [](const Polyline& mine, const Polyline& theirs, double dx) {
        return mine.points.size() == theirs.points.size() &&
               std::equal(mine.points.begin(), mine.points.end(), theirs.points.begin(), [&](FPoint a, FPoint b) {
                   return std::fabs(a.x - b.x - dx) < 0.002 && std::fabs(a.y - b.y) < 0.002;
               });
    };
    int held = 0;
    for (const auto& font : catalogFonts())
        for (const auto& c : letteringCharacters(kAccentedApart)) {
            const std::string base = baseLetterOf(c);
            if (base == "i")
                continue;
            const auto* plain = findGlyph(font, base);
            const auto* accented = findGlyph(font, c);
            ASSERT_TRUE(plain && accented) << font.id << " ‘" << c << "’";
            const auto theirs = columnsOf(*plain), mine = columnsOf(*accented);
            ASSERT_EQ(theirs.size(), plain->components.size()) << font.id << " ‘" << base << "’";
            bool carried = false;
            for (const auto* first : mine) {
                if (theirs.empty() || first->rails.left.points.empty() || theirs.front()->rails.left.points.empty())
                    break;
                const double dx = first->rails.left.points.front().x - theirs.front()->rails.left.points.front().x;
                carried = std::all_of(theirs.begin(), theirs.end(), [&](const SatinObject* column) {
                    return std::any_of(mine.begin(), mine.end(), [&](const SatinObject* other) {
                        return sameMoved(other->rails.left, column->rails.left, dx) &&
                               sameMoved(other->rails.right, column->rails.right, dx);
                    });
                });
                if (carried)
                    break;
            }
            EXPECT_TRUE(carried) << font.id << " ‘" << c << "’ sews its ‘" << base << "’ otherwise";
            ++held;
        }
    EXPECT_EQ(held, 6 * 47);
}

// The most a glyph's cover rows may lean (mean degrees) at 10 and 25 mm, and where held, the
// most cover stitches at 25 mm longer than the stroke they cross.
struct LeanLimit {
    const char* glyph;
    double at10, at25;
    int overlong25 = -1;
};

// Every font listed (each a catalog font) leans its glyphs no more than their limits.
void expectLeanAtMost(const std::map<std::string, std::vector<LeanLimit>>& most)
{
    int checked = 0;
    for (const auto& font : catalogFonts()) {
        const auto glyphs = most.find(font.id);
        if (glyphs == most.end())
            continue;
        ++checked;
        for (const auto& [glyph, at10, at25, overlong25] : glyphs->second) {
            EXPECT_LE(coverLean(font, glyph, 10).meanDegrees, at10) << font.id << " ‘" << glyph << "’ at 10 mm";
            EXPECT_LE(coverLean(font, glyph, 25).meanDegrees, at25) << font.id << " ‘" << glyph << "’ at 25 mm";
            if (overlong25 >= 0) {
                EXPECT_LE(satinOvershoot(sewGlyph(font, glyph, 25), 0.6).overlong, overlong25)
                    << font.id << " ‘" << glyph << "’";
            }
        }
    }
    EXPECT_EQ(checked, int(most.size()));
}

// Every glyph listed (in each catalog font named) piles no more than `layers` layers of thread
// at 25 mm.
void expectLayersAtMost(const std::map<std::string, std::vector<LeanLimit>>& glyphs, int layers)
{
    for (const auto& font : catalogFonts()) {
        const auto listed = glyphs.find(font.id);
        if (listed == glyphs.end())
            continue;
        for (const auto& limit : listed->second)
            EXPECT_LE(mostLayers(sewGlyph(font, limit.glyph, 25), 0.1), layers) << font.id << " ‘" << limit.glyph << "’";
    }
}

// Noto Serif's stems stand on bracketed feet and hang from bracketed bars: cut back from the
// junction by its radius, where the brackets start, the foot's or bar's rows ran up across the
// stem's end along the stem, at 25 mm 28 stitches of the "T" longer than the stroke they
// crossed, 17 of the "H", 33 of the "X" and of the "W", 24 of the "h", 22 of the "k" and of
// the "E", 13 of the "N". Run on into the brackets while no more than a fifth wider, the stem
// leaves the foot's rows short: held here, the most lean (degrees, at 10 and 25 mm) and the
// most overlong stitches at 25 mm. (The "X" and "W" so cut, their diagonals' heads sewn apart,
// leaned 14.2° and 13.5° at 10 and 25 mm, and 10.4° and 7.7°. The "T" and the "E" then laid 18
// and 16 overlong stitches at 25 mm, 11.3° and 10.1° at 10 mm, their arms' bracketed drops
// fanning their rows round the corners, until the drops were parted off the arms too: below.
// The "B", its stem cut back from its head and foot bars, fanned a wedge of rows round each
// bracket, 8 overlong stitches at 25 mm, 7.8° and 6.8°, piling 5 and 6 layers; its stem run
// into the brackets, none, 7.7° and 6.2°, 4 layers at both sizes; its foot bar's column,
// running on round the bowl's foot, parted square across at the inner corner, 7.6° and 6.0°.
// So cut, with its spurs butt joined, its long columns cut where their rows lean and its
// slanted ends flat, the "Q" lays none, where its tail's first rows ran along its join with
// the bowl (5, 5.2° at 25 mm), and the "v" 1, where 2. The "K", its stem run up into its
// serifs' brackets and its arm run on square into the stem, lays 1 where its arm's rows fanned
// round the leg's join (6, 6 layers; now 5), its arm's top under the serif leaning it 8.1° at
// 10 mm against 6.9°. The "h", its stem's head pointed along a cut from the arch's root to the
// top, fanned a wedge of rows beside the cut, 3 overlong at 25 mm, 9.1° at 10 mm; its stem run
// level up to its flat top, none, 8.1°.)
TEST(CatalogFontSewing, NotoSerifStemsRunIntoTheBracketsOfTheirFeet)
{
    registerLetteringGeneration();
    expectLeanAtMost({{"quillmarsh-catalog-notoserif-1",
                       {{"B", 7.9, 6.3, 0},
                        {"Q", 7.2, 5.0, 0},
                        {"v", 8.0, 4.6, 1},
                        {"T", 8.3, 4.8, 1},
                        {"H", 7.8, 4.6, 1},
                        {"X", 10.0, 8.4, 1},
                        {"W", 8.9, 6.4, 8},
                        {"h", 8.1, 8.4, 0},
                        {"k", 8.2, 4.8, 1},
                        {"K", 8.2, 5.3, 1},
                        {"E", 8.1, 5.2, 2},
                        {"N", 8.9, 5.2, 1}}}});
}

// An accent whose hooked ends the conversion squares was kept whole under them where its letter,
// converted with it, sewed worse, and then sewn with its plain letter as it was: Oswald's "Ñ"
// laid its tilde in one column whose rows ran along the stroke (38 stitches at 25 mm longer than
// the stroke they crossed, 2.4 times it), its acute and grave accents 5–9 each. Sewn with the
// plain letter in the forms the font converts and, whole under its hooked ends, cut where its
// rows lean, each takes the one that sews better (and leaves no bare patch inside it: so cut,
// Oswald's "ç" left one where its bowl meets the cedilla). Oswald's grave on "À", a wedge cut
// level at its top and foot, split at a corner of its top fanned its rows along it (6 stitches
// too long at 25 mm); its ends flat, 23° off square to it, it laid 2; cut square across it at
// the corners of its top and foot, the slivers beyond sewn across their narrowest, none (7.5°
// and 5.5° at 10 and 25 mm against 7.7° and 5.5°; its "ì" and "ù" so sewn lay none where 2
// each). Its "È", "Ò", "è", "é", "ó" and "ú", so cut, came nearer their letter (2.7 mm at
// 25 mm where 3.2): the slivers' short rows, widened, stood on end past the foot. With the
// foot's sliver sewn level with the foot and the top's on square, they keep 3.3 mm and lay none
// (the "è" 6 at 25 mm and 1 at 10 before, the "ó" 1, 10.1° at 10 mm against 9.6°). Oswald's
// "Ç" ran its bowl's foot on down into the cedilla's neck (7 at 25 mm, 5.8°); its cedilla sewn
// apart, 2 (5.5°, 6.5° at 10 mm against 6.1°, and 5 layers there against 4). Held, the most lean
// (degrees, at 10 and 25 mm) and stitches too long at 25 mm. (Bree Serif's "ñ", its stems run
// on down to its feet's tops, lays 4 at 25 mm where 7, its rows there 8.05° against 7.8. Its
// "Ñ", sewn as its "N" with the slab over the stem apart, none where 3, 7.5° and 5.2°.
// Barlow's "ñ", its tilde one column, stood its rows upright across the wave's slopes: 4
// stitches overlong at 25 mm and 6 at 10, 5.9° and 8.0°; cut twice where its rows lean, none,
// 5.4° and 7.5°.)
TEST(CatalogFontSewing, AccentsSewTheirRowsAcrossTheStroke)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-oswald-1",
         {{"Ñ", 8.5, 6.5, 4}, {"Ç", 6.5, 5.6, 2}, {"Á", 10.5, 7.5, 22}, {"Ó", 7.0, 5.0, 1}, {"ó", 9.8, 8.5, 0},
          {"À", 7.5, 5.5, 0}, {"ì", 7.0, 3.5, 0}, {"ù", 7.0, 3.5, 0}, {"È", 7.5, 4.6, 0}, {"Ò", 6.6, 4.6, 0},
          {"è", 7.7, 8.0, 0}, {"é", 7.7, 8.0, 0}, {"ú", 7.7, 3.3, 0}}},
        {"quillmarsh-catalog-barlowsemicondensed-1", {{"ã", 8.5, 7.0, 1}, {"í", 8.5, 4.5, 1}, {"ñ", 7.6, 5.5, 0}}},
        {"quillmarsh-catalog-notosans-1", {{"Á", 9.5, 8.0, 1}, {"á", 7.5, 6.5, 1}}},
        {"quillmarsh-catalog-breeserif-1", {{"õ", 8.5, 8.0, 1}, {"ñ", 9.0, 8.3, 5}, {"Ñ", 7.6, 5.3, 0}}},
    };
    expectLeanAtMost(most);
}

// A flat-topped circumflex was sewn as one column turning over its apex, its rows leaning
// along its legs: Oswald's "ê" 20.1° and 22.6° at 10 and 25 mm, its "î" 14.0° and 12.3°,
// Lora's "î" 20.7° and 19.0°, Bree Serif's "û" 18.0° and 15.3°. The apex found as a corner,
// the legs are sewn apart and their rows stand across them: the most lean of the whole glyph
// (degrees, at 10 and 25 mm). Oswald's "â" (20.6° and 19.2°) and "ô" (15.6° and 15.3°), Lora's
// "â" (12.1° and 13.5°), "ê" (13.8° and 16.0°), "ô" (12.2° and 12.5°) and "û" (13.9° and
// 18.5°) kept the turning column because their legs apart filled the flat apex 0.2 mm higher
// at 10 mm, crossed a layer more or laid a leg's last row along its cut (up to 2.2 times the
// stroke); each of those is held fair in an accent that stays clear of its letter. Bree Serif's
// "Â" kept its circumflex turning over the apex, its rows fanned across it (10.7° and 7.3°, 22
// stitches overlong at 25 mm), where its legs apart, sewn with the plain "A", stand as held
// (its legs' ends turning to meet its feet, 8.0° and 6.5°, held looser: 2 overlong where 7).
// Barlow's legs, apart, are cut level at their feet, and the left leg's rows, its rails split
// at the foot's middle, turned from level there (35° off square) to square at the apex: 2 to
// 4 stitches overlong at 25 mm in each circumflexed letter. Its end seated at the foot's
// corner, the rows stand square up the leg, and none is overlong but the plain letter's own
// (held here with the overlong stitches at 25 mm). Barlow's "Ô" keeps its leg as it was: seated,
// it piles 5 layers at 10 mm against 4.
TEST(CatalogFontSewing, CircumflexLegsSewRowsAcrossThem)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-oswald-1",
         {{"ê", 13.5, 14.5}, {"î", 10.0, 5.5}, {"û", 9.5, 5.0}, {"Â", 12.5, 10.0}, {"â", 14.0, 12.0},
          {"ô", 11.5, 9.5}}},
        {"quillmarsh-catalog-lora-1",
         {{"î", 9.5, 9.0}, {"Î", 9.0, 5.5}, {"Ê", 11.0, 9.0}, {"â", 9.0, 7.5}, {"ê", 10.5, 10.5}, {"ô", 8.5, 5.5},
          {"û", 10.0, 11.0}}},
        {"quillmarsh-catalog-breeserif-1", {{"û", 15.5, 15.0}, {"ê", 11.0, 13.0}, {"î", 10.5, 10.0}, {"Â", 7.4, 6.1, 2}}},
        {"quillmarsh-catalog-barlowsemicondensed-1",
         {{"Â", 9.5, 6.5, 1}, {"Ê", 8.5, 5.0, 1}, {"Î", 8.5, 4.5, 0}, {"Û", 8.5, 4.5, 0}, {"â", 8.5, 6.5, 0},
          {"ê", 9.0, 6.5, 0}, {"ô", 8.0, 5.0, 0}, {"û", 8.0, 6.5, 0}}},
    };
    expectLeanAtMost(most);
}

// A hook that bends round and turns back a little into its stem (a "?") was one column over
// both, its neck's rows leaning along it: Oswald's "?" 17.2° and 18.4° at 10 and 25 mm, Lora's
// "5" 14.3° and 14.3°, Noto Serif's "1" 13.3° and 10.6°, Barlow's "?" 9.3° and 10.9°, Bree
// Serif's "?" 17.8° and 19.5° (cut, it lays one overlong stitch more at 10 mm), Noto Serif's
// "?" 10.3° and 13.7° with its neck's rows lying level across the diagonal, 49 stitches
// overlong at 25 mm. Cut where it turns back, each stands as held here: the most (degrees, at
// 10 and 25 mm; where held, overlong stitches at 25 mm). (Bree Serif's "?" 12.2° and 12.2°
// so, 6 overlong; 8.7° and 8.0°, none, once the beak of its hook was parted off its bend.
// Oswald's "?", so cut, fanned its terminal's rows along the hook, 15 stitches overlong at 25
// mm; with its columns also cut at two places together where their rows lean, none, 8.0° and
// 5.6°. Noto Serif's "?" so, 10.3° and 10.5°. Its "1" fanned its flag's rows from the crotch
// over the stem's top, 7 stitches overlong at 25 mm; its flag's end seated along its outline,
// none.)
TEST(CatalogFontSewing, HooksTurningBackSewTheirNeckAcross)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-oswald-1", {{"?", 8.5, 6.1, 0}}},
        {"quillmarsh-catalog-lora-1", {{"5", 8.4, 5.3}}},
        {"quillmarsh-catalog-notoserif-1", {{"1", 7.4, 4.0, 0}, {"?", 10.8, 11.0, 2}}},
        {"quillmarsh-catalog-barlowsemicondensed-1", {{"?", 8.8, 9.7}}},
        {"quillmarsh-catalog-breeserif-1", {{"?", 9.2, 8.5, 1}}},
    };
    expectLeanAtMost(most);
}

// A cedilla's short neck turns sharply into its hook, too short a stretch to be cut at the
// corner, and one column from the neck to the tail fanned its rows round the turn, laying them
// along the hook's top: at 25 mm Oswald's "ç" laid 25 stitches longer than the stroke they
// crossed, Lora's "ç" 20 (12.4°), Noto Sans's "Ç" 19, Noto Serif's "ç" 12 and "Ç" 8 (10.1°).
// With their columns cut at two places together where their rows lean (the neck apart from the
// hook, the hook from its tail), each stands as held here: the most lean (degrees, at 10 and
// 25 mm) and stitches too long at 25 mm. Bree Serif's "ç", converted with its cedilla, ran
// its bowl round the neck's top and fanned the rows of the bowl's end across its terminal, and
// its neck's rows ran diagonally from the hook's outer corner up to the bowl (14 at 25 mm and 2
// at 10 mm, 9.1° and 9.6°); sewn as its "c", the cedilla converted alone and its neck paired
// from the bowl's foot, it lays none (6.1° and 5.0°). Noto Serif's "ç" laid 2 (7.5° and 7.7°)
// until the tip of its upper terminal's ball was moved back round the ball: none (7.3° and 7.3°).
// Noto Sans's "Ç", its neck paired from corner to corner, laid 7 (7.3° and 7.7°); sewn as its
// "C", its neck paired from the bowl's foot, none (7.1° and 5.8°). Bree Serif's "Ç" ran its
// neck's rows diagonally so (7 at 25 mm and 3 at 10 mm, 6.3° and 5.0°); sewn as its "C", none
// (6.7° and 6.4°, 5 layers at 25 mm where 4: its "C" leans and piles so).
// Oswald's "ç", its hook's drop parted off its bend (20° round the bracket, the neck run
// through), lays 3 where 4 (none at 10 mm where 2) but leans 9.0° at 10 mm where 6.5: held
// looser for it.
TEST(CatalogFontSewing, CedillasSewTheirNeckApartFromTheirHook)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-oswald-1", {{"ç", 9.1, 8.2, 3}}},
        {"quillmarsh-catalog-lora-1", {{"ç", 9.7, 8.6, 4}}},
        {"quillmarsh-catalog-notosans-1", {{"Ç", 7.2, 5.9, 0}, {"ç", 8.7, 7.4, 0}}},
        {"quillmarsh-catalog-notoserif-1", {{"Ç", 8.3, 7.1, 2}, {"ç", 7.5, 7.5, 0}}},
        {"quillmarsh-catalog-barlowsemicondensed-1", {{"Ç", 8.7, 6.5, 2}}},
        {"quillmarsh-catalog-breeserif-1", {{"ç", 6.6, 5.5, 0}, {"Ç", 6.8, 6.5, 0}}},
    };
    expectLeanAtMost(most);
}

// A bowl bending one way through more than a half turn was one column from end to end, its
// rails paired by their share of length all round, and its rows skewed: Bree Serif's "c"
// 15.3° and 17.2° at 10 and 25 mm, its "B" 13.2° and 13.6°, Lora's "9" 9.0° and 13.6° and "d"
// 9.2° and 15.3°, Noto Serif's "3" 13.9° and 15.7° and "a" 10.9° and 14.6°. Cut where it has
// turned half of it, each stands as held here: the most (degrees, at 10 and 25 mm). (Bree
// Serif's "B" and "c", Lora's "9" and Noto Serif's "a" stand as squarely with their long
// columns cut where their rows lean, the form they keep: the "B" 8.7° at 10 mm.)
TEST(CatalogFontSewing, BowlsCutHalfwayStandTheirRowsAcross)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-breeserif-1", {{"c", 11.2, 10.8}, {"B", 9.0, 8.4}}},
        {"quillmarsh-catalog-lora-1", {{"9", 8.0, 10.4}, {"d", 8.0, 9.0}}},
        {"quillmarsh-catalog-notoserif-1", {{"3", 10.1, 8.5}, {"a", 11.2, 14.1}}},
    };
    expectLeanAtMost(most);
}

// Bree Serif's "e" sewed its bowl from the top of its eye round to its terminal as one column,
// the bar's notch in its inner rail, its rows skewed along it: 11.6° and 12.7° at 10 and 25 mm
// (the "è", "é" and "ê" as much), 5 layers at 10 mm. Cut where its rows lean, its bar ending at
// the bowl's side, it narrows its eye at 10 mm by a twelfth and opens it wider at 5 mm, and the
// family stands as held here: the most lean (degrees, at 10 and 25 mm) and stitches too long at
// 25 mm (1 where none, at the bar's join, 2 at 10 mm where 3), and the layers at 10 mm.
TEST(CatalogFontSewing, BreeSerifsEyedBowlIsCutWhereItsRowsLean)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-breeserif-1",
         {{"e", 7.2, 5.4, 1}, {"è", 7.2, 5.4, 1}, {"é", 7.2, 5.9, 1}, {"ê", 7.4, 5.4, 1}}},
    };
    expectLeanAtMost(most);
    for (const auto& font : catalogFonts()) {
        if (font.id != "quillmarsh-catalog-breeserif-1")
            continue;
        for (const std::string c : {"e", "è", "é", "ê"})
            EXPECT_LE(mostLayers(sewGlyph(font, c, 10), 0.1), 4) << "‘" << c << "’";
    }
}

// A bowl whose ends are both cut upright (the beaks of a slab serif "C") paired its rails by
// their share of length from beak to beak, each beak's longer outer rail skewing the rows of
// the bowl beside it its own way, and no one cut stood them clearly squarer: Bree Serif's "C"
// leaned 16.2° and 17.4° at 10 and 25 mm, "G" 14.0° and 14.7°, "Ç" 15.4° and 15.9° (37
// stitches at 25 mm longer than the stroke they crossed), "ç" 11.3° and 12.6° (41), its "b"
// 12.4° and 11.6°; Noto Serif's "3" 12.4° and 11.5° (held above). Cut at two places together,
// each stands as held here: the most lean (degrees, at 10 and 25 mm) and stitches too long at
// 25 mm. (Its "C" and "Ç" now part their beaks off the bend instead, held below; its "ç" sews
// as its "c" with the cedilla apart, held with the cedillas. Its "G" then ran its stem on into
// its bowl's foot, the outer rail the longer, its last rows leaning across the inner corner: 3
// overlong at 10 mm and 4 at 25 mm; the stem parted square across from that corner, none, 5.9°
// and 4.8° where 7.9° and 6.7°.)
TEST(CatalogFontSewing, BowlsLeaningBothWaysAreCutTwice)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-breeserif-1", {{"G", 6.2, 5.1, 0}, {"b", 12.3, 11.0}}},
    };
    expectLeanAtMost(most);
}

// Columns shorter than four stroke widths kept their slanted ends, the rows fanning from the
// end across the whole column: the arms of Oswald's "X" between its feet and the crossing
// leaned 19.7° and 16.6° at 10 and 25 mm, the leg of its "R" 8.3° and 7.3°, Barlow's "‘" 11.3°
// and 11.2°. Their ends squared from three widths long, each stands as held here: the most
// (degrees, at 10 and 25 mm). (Oswald's "X" 13.5° and 9.3° once a level end first cut two
// widths in was cut again near it; 13.2° and 7.6° once the ends' acute corners were parted off
// square across the stroke at the obtuse corner.)
TEST(CatalogFontSewing, ShortColumnsSquareTheirSlantedEnds)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-oswald-1", {{"X", 13.3, 7.7}, {"R", 7.5, 5.5}}},
        {"quillmarsh-catalog-barlowsemicondensed-1", {{"‘", 8.3, 9.2}}},
    };
    expectLeanAtMost(most);
}

// A stem's head mitred against the wedge of a diagonal meeting it at a flat top (the top of
// Oswald's "4", the foot of Noto Serif's "2", the top right corner of Lora's "7") fanned the
// wedge's rows from the crotch across the stem's end: Oswald's "4" laid 10 stitches overlong
// at 25 mm (up to 6.0 mm) and leaned 6.5°, 7 layers deep; the "2" 3, the "7" 2. With the seam
// moved onto the line of the stem's side, the stem runs straight up to the top: 2 (in its bar),
// 4.0°, 4 layers, and none. A column whose rail ran out round the root of a branch (the bowl of
// Oswald's "g" round its ear, the stem of an "R" round its bowl's join, Noto Sans's "8" round
// its crossing's link) reached its rows out to the root's corners: Oswald's "g" laid 6 at 10
// and 25 mm, its "R" 1 at 25 mm, Barlow's "R" 2 at 10 mm and 4 at 25, Noto Sans's "8" 1. Run
// straight across from notch to notch: none at 10 mm and 2 at 25, none, none and 1, none. The
// most lean (degrees, at 10 and 25 mm) and stitches overlong at 25 mm. Bree Serif's "4", its
// bar's rows fanned round the stem's root at the crossing and its foot's rows reaching up into
// the stem, laid 3 at 10 mm (none at 25); its rails run across the root and its stem run on
// down to its foot, 1. Noto Sans's "8" so leans 9.9° and 10.2° where 10.2° and 10.3°.
TEST(CatalogFontSewing, SeamsAlongStemSidesAndRailsAcrossBranchRoots)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-oswald-1", {{"4", 7.5, 4.5, 2}, {"g", 10.8, 11.2, 2}, {"R", 7.7, 5.5, 0}}},
        {"quillmarsh-catalog-notoserif-1", {{"2", 10.1, 8.3, 0}}},
        {"quillmarsh-catalog-lora-1", {{"7", 9.4, 8.9, 0}}},
        {"quillmarsh-catalog-barlowsemicondensed-1", {{"R", 8.6, 5.4, 1}}},
        {"quillmarsh-catalog-notosans-1", {{"8", 10.0, 10.3, 0}}},
        {"quillmarsh-catalog-breeserif-1", {{"4", 5.9, 3.0, 0}}},
    };
    expectLeanAtMost(most);
    // The most overlong stitches at 10 mm.
    const std::map<std::pair<std::string, std::string>, int> at10 = {
        {{"quillmarsh-catalog-oswald-1", "4"}, 0},
        {{"quillmarsh-catalog-oswald-1", "g"}, 0},
        {{"quillmarsh-catalog-breeserif-1", "4"}, 1},
    };
    for (const auto& font : catalogFonts())
        for (const auto& [key, overlong] : at10) {
            if (key.first == font.id) {
                EXPECT_LE(satinOvershoot(sewGlyph(font, key.second, 10), 0.6).overlong, overlong)
                    << font.id << " ‘" << key.second << "’ at 10 mm";
            }
        }
}

// The short diagonals of Bree Serif's "X" and "x", from the crossing to a slab serif, and the
// legs of its "R" and "k" flare through a bracket into their serifs: sewn as one column with
// the serif, their rows reached from the bracket across it, at 25 mm 102, 53, 46 and 39
// stitches longer than the stroke they crossed, the "x" leaning 16.9° at 10 mm and the "X"
// 14.9° at 25 mm. Cut square where the diagonal still keeps its width, the serif sewn upright
// across its narrowest (47, 14, 15 and 15; the "x" 12.8°, the "X" 8.9°), each stands as held
// here: the most lean (degrees, at 10 and 25 mm) and overlong stitches at 25 mm. (The "X"
// stands as its crossing holds it, below; the "R" 6.3° at 25 mm, 7 overlong, once the beak
// of its bowl's top was parted off the bend; the "x", its slab serifs parted off its
// diagonals' ends along their undersides, its wedges sewn without underlay, none overlong at
// 25 mm where its short legs run on down to its feet's tops laid 10, 11.9° at 10 mm against
// 13.1 and 5.8° at 25 mm against 9.9. The "k" and "R" so parted, their stubs parted off their
// stems' ends and their long columns cut where their rows lean, as they were chosen without the
// slabs parted: the "k", whose arm's slab's rows reached down into the arm's square end, 1
// where 8, 5.1° at 25 mm where 5.2; the "R" 3 as before, 9.5° and 6.3° where 9.7° and 6.5°.)
TEST(CatalogFontSewing, DiagonalsPartFromTheirSlabSerifs)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-breeserif-1", {{"x", 12.0, 6.0, 0}, {"R", 8.0, 6.3, 2}, {"k", 7.2, 5.2, 1}}},
    };
    expectLeanAtMost(most);
}

// At a butt joined apex the leg cut off was cut square across itself, and the leg running
// through ran on round the head to its far corner, its rows fanning across the head: at 25 mm
// Bree Serif's "A" laid 19 stitches longer than the stroke they crossed, up to 8.6 mm, its "V"
// 19, its "z" 28, its "1" 29 where its flag leaves the stem. Each leg cut along the other's
// side, the leg running through keeping its width up to its end, they lay 11 (up to 5.1 mm), 5,
// 2 and none: held here, the most lean (degrees, at 10 and 25 mm) and overlong stitches at 25
// mm, with the glyphs of other fonts so cut. (Oswald's "q", its stem run up to its top beside
// the bowl's end, laid 3 overlong stitches at 25 mm and 2 at 10 mm, 6 layers at 25 mm, where
// the bowl's end ran on into the stem's head; none so, 4 layers. The "z" of Barlow and Noto
// Sans, the diagonal run on into the corners beside the bars' ends, 1 and 2 at 25 mm, 6 and 4
// at 10 mm; none at 25 mm, 2 and 1 at 10 mm.) The "A"'s legs then run on to its feet, their
// ends turning to meet them, 2 where 7, lean 8.0° and 6.5° where 7.0° and 5.9°: held looser for
// the turned rows. Noto Sans's "V" so cut lays 2 where, its point sewn in rows across both
// legs, it laid 4; it leans 8.5° where 7.6°. The "A" then started its columns sewn from a point
// at one corner of a square end on the cap line at both the end's corners: 7.1° and 5.8° (4
// layers at 10 mm where 5), as its "Â".
TEST(CatalogFontSewing, ApexLegsEndAlongEachOthersSides)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-breeserif-1", {{"A", 7.4, 6.1, 2}, {"V", 6.1, 3.7, 1}, {"z", 6.7, 6.3, 3}, {"1", 5.9, 4.8, 1}}},
        {"quillmarsh-catalog-notoserif-1", {{"4", 8.7, 5.2, 1}}},
        {"quillmarsh-catalog-oswald-1", {{"1", 7.3, 4.7, 2}, {"A", 7.9, 6.0, 1}, {"q", 8.3, 6.9, 0}}},
        {"quillmarsh-catalog-lora-1", {{"1", 8.0, 5.1, 2}}},
        {"quillmarsh-catalog-barlowsemicondensed-1", {{"w", 9.1, 5.5, 1}, {"z", 8.4, 4.4, 0}}},
        {"quillmarsh-catalog-notosans-1", {{"z", 8.0, 4.4, 0}, {"V", 9.6, 8.6, 2}}},
    };
    expectLeanAtMost(most);
}

// Two strokes crossing thin to two junctions a little apart, and were paired through the link
// between them as a leg of one and a leg of the other: Bree Serif's "X" sewed its crossing in
// rows lying level across both diagonals, at 25 mm 47 stitches longer than the stroke they
// crossed (23 at 10 mm), its "&" 36 (19), Barlow's "&" 24 (7). The wider stroke run straight
// through the crossing, its rows square to it and the other's legs ending at its sides, the
// "X" lays 9 (6), Bree Serif's "&", its arm's slab serif sewn apart, 12 (3; 8 once its arm's
// beak was parted off; 2 once its arm ran on down its serif's brackets), Barlow's none (1): held
// here, the most lean (degrees, at 10 and 25 mm) and overlong stitches at 25 mm. (The "X", its
// slab serifs then parted off its diagonals' ends along their undersides, lays none (1 at 10
// mm), its slabs' rows no longer reaching up into the diagonals; its wedges' rows, square to
// the diagonals beside the slabs' upright ones, lean it 10.3° at 10 mm where 9.8, held so;
// 10.31° since a column parted at a junction stops nearer the seam, the rows beside the
// crossing's seam leaning a little more.)
TEST(CatalogFontSewing, TheWiderStrokeRunsStraightThroughACrossing)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-breeserif-1", {{"X", 10.35, 5.0, 0}, {"&", 7.7, 6.0, 3}}},
        {"quillmarsh-catalog-barlowsemicondensed-1", {{"&", 11.3, 11.5, 1}}},
    };
    expectLeanAtMost(most);
}

// A leg running through an acute corner kept its slanted end there, its rows fanning over the
// corner's wedge: the hairline of Noto Serif's "4", through the corners at its apex and at
// the bar, leaned 10.4° and 11.4° at 10 and 25 mm with 60 stitches at 25 mm longer than the
// stroke they crossed; Noto Sans's "w" 8.3° and 5.8° (4 overlong). Its ends squared beyond
// the wedges, the wedges sewn across their narrowest, each stands as held here: the most
// overlong stitches at 25 mm and the most lean (degrees, at 10 and 25 mm).
TEST(CatalogFontSewing, LegsThroughAcuteCornersSquareTheirEnds)
{
    registerLetteringGeneration();
    struct Most {
        const char* font;
        const char* glyph;
        int overlong25;
        double lean10, lean25;
    };
    const std::vector<Most> most = {
        {"quillmarsh-catalog-notoserif-1", "4", 1, 8.9, 5.5},
        {"quillmarsh-catalog-notosans-1", "w", 2, 7.9, 4.6},
    };
    const auto fonts = catalogFonts();
    for (const auto& [id, glyph, overlong25, lean10, lean25] : most) {
        const auto font = std::find_if(fonts.begin(), fonts.end(), [&](const EmbroideryFont& f) { return f.id == id; });
        ASSERT_NE(font, fonts.end()) << id;
        EXPECT_LE(satinOvershoot(sewGlyph(*font, glyph, 25), 0.6).overlong, overlong25) << id << " ‘" << glyph << "’";
        EXPECT_LE(coverLean(*font, glyph, 10).meanDegrees, lean10) << id << " ‘" << glyph << "’";
        EXPECT_LE(coverLean(*font, glyph, 25).meanDegrees, lean25) << id << " ‘" << glyph << "’";
    }
}

// An arm ending in a serif that drops off it at a right angle (the arms of Bree Serif's "E",
// "L" and "z", the flag of its "1") was squared as a hooked head is, the drop kept with the
// arm's end: its rows turned from square across the arm into the drop, fanning round the inner
// corner, and at 25 mm the "E" laid 28 stitches longer than the stroke they crossed (9.1°),
// the "z" 28 (10.3°), the "1" 29 (9.4°), the "L" 15 (7.8°), the "F" 14 (5.5°; 8.4° at 10 mm),
// the "l" and "j", their spurred heads fanning the same way, 13 and 12; the ends of its "T"
// bar and the rising end of its "Z" foot, serifs cut off the arm's end and sewn whole from the
// cut, their rows running diagonally across them from corner to corner, 16 (3.7°) and 12
// (4.5°). Parted along the line of the arm's side, the arm's rows standing square up to its end and the drop's across the
// drop, each stands as held here: the most lean (degrees, at 10 and 25 mm) and overlong
// stitches at 25 mm (the "T", its stem then run on down its foot's bracket, none). (Noto
// Serif's "n", its spurred head so parted, 12 overlong and 10.1° at 25 mm before.) Noto Serif's arms run on round bracketed corners down into their drops, the
// centre line turning down each drop: the column from the arm's cut to the drop's foot fanned
// its rows round the bracket, at 25 mm the "Z" laying 17 overlong stitches (10.9° at 10 mm),
// the "L" 13, the "z" 10, the "F" 8. So parted too (the drop's rows reaching across its
// bracket), each stands as held here; so does the "&", whose arm's rising end fanned its rows
// from the counter's corner, 7 overlong at 25 mm (5.7° there; 6.4° so).
TEST(CatalogFontSewing, SerifsDroppingOffArmsSewApartFromThem)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-breeserif-1",
         {{"E", 6.0, 3.5, 1}, {"È", 6.0, 3.5, 1}, {"F", 6.0, 3.5, 2}, {"z", 6.5, 3.5, 2}, {"1", 7.5, 6.3, 1},
          {"L", 6.0, 3.0, 1}, {"l", 5.8, 3.0, 1}, {"j", 6.8, 5.6, 3}, {"T", 5.8, 3.0, 1}, {"Z", 6.3, 3.5, 3}}},
        {"quillmarsh-catalog-notoserif-1",
         {{"n", 9.0, 8.6, 4}, {"Z", 8.2, 4.7, 1}, {"L", 7.8, 4.7, 2}, {"z", 8.3, 4.4, 4}, {"F", 8.1, 5.3, 1},
          {"&", 8.9, 6.5, 0}}},
    };
    expectLeanAtMost(most);
}

// Lora's arms turn round wide brackets into the serifs dropping off their ends (the top arm of
// its "E" down into its drop, its foot up into its rising serif, the ends of its "T" bar), each
// corner cut square off the arm and off the drop as a bend of its own: the bend fanned its rows
// from the bracket to the outer corner, at 25 mm the "E" and its accented forms and the "T"
// laying 12 stitches longer than the stroke they crossed, the "F" and the "L" 5. Parted along
// the line of one stroke's side, the stroke running through the corner sewing its rows square
// up to its end and the other's starting along the line, each stands as held here: the most
// lean (degrees, at 10 and 25 mm) and overlong stitches at 25 mm. The "Z" (11 overlong at 25
// mm, 2 at 10 mm, 8.3° there) is held with its foot run on to its rising serif's outer side.
// The "z" (12 overlong at 25 mm, 8.7° at 10 mm, its corners' rows fanned from the brackets) is
// held with its top drop run through the corner and parted where the bracket has turned 20°
// off it, its rows level up to the arm's top, and its foot's rising serif run down through
// the bracket to the baseline, its rows level, the foot's rows square up to the seam where they
// fanned from the bracket to the outer corner (8 overlong at 25 mm before; 5 layers there
// against 4).
TEST(CatalogFontSewing, LorasBracketedCornersPartedBetweenArmAndDrop)
{
    registerLetteringGeneration();
    expectLeanAtMost({{"quillmarsh-catalog-lora-1",
                       {{"E", 8.2, 5.6, 1},
                        {"È", 8.3, 5.5, 1},
                        {"Ë", 8.2, 5.6, 1},
                        {"T", 8.0, 5.0, 1},
                        {"F", 8.1, 5.4, 1},
                        {"L", 8.0, 5.1, 1},
                        {"Z", 8.2, 5.5, 1},
                        {"z", 8.2, 5.5, 3}}}});
}

// Lora's "e" rises from the end of its bar round the bowl, the bar's underside turning at a
// sharp corner up the bowl's outer side: the bend fanned its rows from the counter's corner down
// to the bar's outer corner, at 25 mm the "e" and its accented forms laying 8 stitches longer
// than the stroke they crossed (7.0°; 2 at 10 mm, 9.0°). Parted along the line of the bar's
// top, the bar running on across the bowl's end and the bowl starting along the line, each
// stands as held here: the most lean (degrees, at 10 and 25 mm) and overlong stitches at 25 mm.
TEST(CatalogFontSewing, LorasBowlPartedOffTheEndOfItsBar)
{
    registerLetteringGeneration();
    expectLeanAtMost({{"quillmarsh-catalog-lora-1",
                       {{"e", 7.9, 5.7, 1},
                        {"è", 8.0, 5.7, 1},
                        {"é", 8.0, 5.6, 1},
                        {"ê", 8.2, 5.6, 1},
                        {"ë", 7.9, 5.7, 1}}}});
}

// Lora's "S" ends in beaks standing up past its bends' outer sides at a notch, the bends' inner
// sides running on round into the beaks': one column fanned its rows from the inner side round
// each beak's top corner, at 25 mm laying 18 stitches longer than the stroke they crossed
// (8.4°, 6 layers; 3 at 10 mm, 7.8°). The bends ended square across themselves from the
// notches' feet and the beaks sewn from their tops down, their rows level, it stands as held
// here: the most lean (degrees, at 10 and 25 mm) and overlong stitches at 25 mm, and 4 layers.
TEST(CatalogFontSewing, LorasNotchedBeaksPartedOffTheirBends)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {{"quillmarsh-catalog-lora-1", {{"S", 8.2, 6.3, 0}}}};
    expectLeanAtMost(most);
    expectLayersAtMost(most, 4);
}

// A stem whose slanted top turns at a sharp corner into a spur too short to be a leg of its
// own (Lora's "i", "j", "k", "b") was mitred there, the head's rows fanning from the stem round
// the corner into the spur: at 25 mm the "j" laid 21 stitches longer than the stroke they
// crossed (9.2°), the "u" and "û" 23 (11.7° and 10.3°), the "k" 17, the "i" 16 (7.8°), the "í"
// 15 (7.6°; 11.2° at 10 mm), the "b" 5 (10.6°). Butt joined, the spur running on over the stem's head as a short column and the
// stem cut square under it, each stands as held here: the most lean (degrees, at 10 and 25 mm)
// and overlong stitches at 25 mm (the "i" 3, "í" and "ï" 2, "k" none once their stems were cut
// into their feet's flares too). The "u" and "û" kept one head mitred, its stem's centre line
// rounding off into the spur (turning 55° where a corner turns 60°: 9.3° at 25 mm, 3 overlong);
// found as a corner near the free end, 6.0° and 5.8°, 1.
// Noto Serif's stems, cut into their feet's flares, fanned
// their heads from the stem's cut round into the spur, the corner beside the spur sewn as a
// wedge whose rows ran from the cap line down the stem's side: at 25 mm its "i" and its
// accented forms laid 6 stitches overlong, its "k" 7, its "l" 4; its "u" (its foot a beak
// parted off the stem, the stem's end fanning into it) tangled at 10 mm where the bowl, the
// stem's end and the foot met. So joined, the "u"'s foot too, each stands as held here: its
// rows beside the stem's side under a head, as tall as the head, read against the bracket's
// corner (the "u" 5 so at 25 mm, none before, but 5.9° against 9.0; the "k" is held with the
// stems cut into their feet's flares, the "u" family with the columns paired unevenly). Its
// "j", whose head's corner was split off the stem as a wedge whose rows ran along the cut (6
// overlong at 25 mm, 6.8° and 4.4°), so joined with its hook's slanted end flat, 1 (a head's
// row beside the stem's side, as tall as the head).
TEST(CatalogFontSewing, SpursButtJoinedToStemsSewAcrossTheirHeads)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-lora-1",
         {{"i", 7.7, 4.5, 1}, {"í", 8.8, 4.5, 1}, {"ï", 7.5, 4.5, 1}, {"j", 7.1, 5.3, 0}, {"k", 7.6, 5.5, 0},
          {"b", 7.4, 5.5, 2}, {"u", 7.8, 6.5, 0}, {"û", 8.1, 6.3, 0}}},
        {"quillmarsh-catalog-notoserif-1", {{"i", 7.0, 4.1, 0}, {"í", 7.8, 4.1, 0}, {"l", 7.2, 3.8, 0}, {"j", 7.0, 4.2, 0}}},
    };
    expectLeanAtMost(most);
}

// Lora's stems flare through a bracket into the foot serif they stand on, and were cut back
// from the foot where the bracket starts: the foot's rows, sewn across it, ran on up its
// bracket to the stem's cut, up to twice the foot's thickness. At 25 mm the "n" laid 12
// stitches longer than the stroke they crossed (9 of them in its feet), the "K" 11, the "L"
// 10, the "D" 9, the "F" 9, the "H" 8, the "I" 5, the "l" 2. Cut into the flare instead (the
// stem's rows carrying on across it), each stands as held here: the most lean (degrees, at
// 10 and 25 mm) and overlong stitches at 25 mm. The "m" so cut ran the spur of its first
// head on over the arch and down the middle stem as one column (11.2° at 25 mm), and kept its
// feet's rows running up the brackets (24 stitches overlong at 25 mm, 8 at 10 mm, 6.4° and
// 8.1°); with its long columns also cut at two places together where their rows lean (the
// head, the arch and the stem apart), 2 and none, 5.3° and 8.3°. So cut, the "M" laid 8 at
// 25 mm and none at 10 (9 and 3 before, 7.3° and 9.2°), the "R" none (4 and 1), the "J" none
// at 10 mm (1 before, 7.8° and 5.1°; 7.4° and 4.7° so), and none at 25 mm once its ball is
// parted off too (BallTerminalsSewTheirRowsAcrossTheBall). The "n" then laid 5 at 25 mm
// and 2 at 10, its stem's column rising to a point over its slanted top and leaning its rows
// from the spur's join up to the point; with the top parted off level across the stem from the
// corner where the slant turns down the stem's side, none (7.3° and 5.1°, 5 layers as before).
// The "K", its arm's end sewn on up into its slab, leans 7.5° and 5.4° where 8.0° and 6.6°.
// Its "p" leaned its stem's top rows up into its slanted top (1 at 25 mm); the top parted so and
// sewn to a point along the slant, none (7.3° and 5.5°, as before).
TEST(CatalogFontSewing, StemsCutIntoTheirFeetFlaresSewAcrossThem)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-lora-1",
         {{"n", 8.0, 5.7, 0}, {"H", 8.6, 5.3, 0}, {"K", 7.6, 5.5, 1}, {"L", 8.3, 5.3, 5},
          {"D", 8.1, 5.4, 0}, {"F", 8.4, 5.6, 0}, {"I", 8.1, 5.5, 0}, {"l", 7.5, 4.5, 0},
          {"m", 8.6, 5.6, 2}, {"M", 8.9, 5.8, 8}, {"R", 8.2, 4.9, 0}, {"J", 7.7, 5.0, 0},
          {"p", 7.4, 5.6, 0}}},
    };
    expectLeanAtMost(most);
}

// Lora's "J" ends its hook in a teardrop ball, whose column paired its rails round the ball and
// on down the hook: its rows crossed the ball along it, at 25 mm 6 stitches longer than the
// ball is wide. With the ball parted off across it, sewn from its tip with its rows across it,
// none (7.3 and 4.7 degrees at 10 and 25 mm, 4 layers as before). Its "j", its ball parted so
// and sewn without underlay, lays none at 10 or 25 mm where 1 and 3, at 5.2 degrees at 25 mm
// against 4.4 and 5 layers against 4 (6.6 against 6.8 degrees at 10 mm, 5 layers as before):
// its ball's rows run across the ball, not along it (held in
// SpursButtJoinedToStemsSewAcrossTheirHeads, its lean at 25 mm there given the more for it).
// Its "y", whose tail curls in past a notch into the ball, fanned its rows from the notch across
// the whole ball, 6 stitches overlong at 25 mm; the ball parted off across it from beside the
// notch and sewn without underlay, its rows across the ball, 3 (so its "ý" and "ÿ"), the stroke
// between the neck and the parting fanned round the notch, 5 layers at 10 mm against 4; the
// ball's tip moved back round the ball three points, 2. Its comma, its tip moved round to the
// ball's far side, laid its rows straight across the ball, 6 overlong at 25 mm and 1 at 10 mm,
// 4.2 mm long on a ball whose widest circle is 3.56 mm; the ball parted off a little way round
// from the tip, its rows across it from the tip and the piece on fanning round the neck's inner
// corner, none at either size, leaning 7.8° and 9.0° against 7.4° and 6.6° (4 and 5 layers as
// before). Its "f", its ball parted so, none at 10 mm where 1.
// Noto Serif's "f", its comma and its closing quote ran their rows along the ball at the end
// of the hook or the tail, at 25 mm 7, 6 and 7 stitches longer than the ball is wide (1 each at
// 10 mm); parted so, none at either size. Its "r", its ball parted and sewn without underlay,
// leans 8.1° at 10 and 25 mm against 8.0° and 7.9°. Its opening quote, the comma turned the
// other way up, its ball cut off its stroke at the neck, paired its ball's rails to a tip far
// round the ball's side, the rows turning to lie along the ball: 8 at 25 mm (7.4° and 14.6°);
// its tip moved back round the ball three points, 2 (6.4° and 13.6°).
TEST(CatalogFontSewing, BallTerminalsSewTheirRowsAcrossTheBall)
{
    registerLetteringGeneration();
    expectLeanAtMost({{"quillmarsh-catalog-lora-1",
                       {{"J", 7.4, 4.8, 0}, {"y", 8.0, 5.6, 2}, {"ý", 8.0, 5.6, 2}, {"ÿ", 8.0, 5.6, 2}, {",", 7.9, 9.1, 0}}},
                      {"quillmarsh-catalog-notoserif-1",
                       {{"f", 7.9, 4.8, 0}, {",", 8.0, 7.3, 0}, {"’", 8.4, 7.2, 0}, {"‘", 6.5, 13.7, 2}}}});
    const std::map<std::string, std::vector<std::string>> noneAt10 = {
        {"quillmarsh-catalog-notoserif-1", {"f", ",", "’", "‘"}}, {"quillmarsh-catalog-lora-1", {"f", ","}}};
    for (const auto& font : catalogFonts()) {
        const auto glyphs = noneAt10.find(font.id);
        if (glyphs == noneAt10.end())
            continue;
        for (const std::string& glyph : glyphs->second)
            EXPECT_EQ(satinOvershoot(sewGlyph(font, glyph, 10), 0.6).overlong, 0) << font.id << " ‘" << glyph << "’ at 10 mm";
    }
}

// Single glyphs whose straight stems run on into a bend sewed each stem and its bend as one
// column, the outer rail running round the bend further than the inner one, and every row of
// the stem leaned: Oswald's "4" 36° at 25 mm, Lora's "d" 30° and "U" 21°, Barlow's "J" 27°,
// "U" 25° and "d" 23°, Noto Sans's "3" 28° and "t" 26°. Cut square where the straight stretch
// ends and the bend (a bowl, a hook, a tail) sewn as a column of its own, each stands as held
// here: the most (degrees, at 10 and 25 mm). (Barlow's "f" at 10 mm counts its crossbar's
// rows since that hairline sews as a satin rather than a run. Barlow's "u" stands at 8 since
// its stem is cut where the bowl leaves it. Rows laid along a flat end cross no stroke and are
// not measured; so measured, Noto Sans's "m" leans 9.6° at 10 mm.)
// Oswald's "U" leaned 27° and 30° until the flat tops of its stems started its rails at their
// corners (7° and 5°); so started, Noto Sans's "t" leans 16.0° and 9.0° (15.1° and 12.2°
// before), Barlow's "f" 17.6° and 11.4° (16.7° and 17.1°), Lora's "t" 11.5° and 15.3° (13.5°
// and 14.2°). Lora's "w" sewed each leg and the apex it is mitred into as one column, 30° and
// 29°; its legs squared where their straight stretches end (the apexes' end pieces a row a
// little longer than the legs), 12° and 15°; with the thick legs run on to their feet and the
// vertices sewn across from the hairlines (the diagonals' heads apart), 7.9° and 6.9°, 4
// stitches at 25 mm longer than the stroke they cross (30 with the vertices sewn down from
// the crotch).
// Oswald's "4" still leaned 35° and 33°: the stub of its bar right of the stem, too short for
// a centre line of its own, was sewn with the stem, one rail running out round it and back;
// cut off along the line of the stem's side and sewn as a short column of its own, the stem's
// rows stand square (6.9° and 6.5°). Its "a" leaned 32° and 33°: the stem was one column with
// its hook, the straight stretch between the bowl's joins too short to be cut from it; run on
// past the joins up to the hook, the stretch is cut there (12.6° and 11.6°); its hook, whose
// rails share their length unevenly down its terminal, cut where its rows lean too, 9.7° and
// 7.9° (no stitch too long at 25 mm, 18 before). Barlow's "p"
// kept its ends at their tips (21.2° and 20.8°) because with flat ends it piled 10 layers
// rather than 9 at 25 mm; standing far squarer (16.1° and 14.4°), it keeps them flat.
// Barlow's "q" leaned 19° at 10 and 25 mm: its stem took in the wedges that its bowl's joins
// flare out into, the rail round them; cut off along the line of the stem's side and sewn with
// the bowl, its ends cut off across where they run thin beside the stem, it stands at 10.0°
// and 8.4° (4 and no stitches too long, 15 and 52 before), its "p" so at 9.1° and 8.4° (7.2°
// and 6.3° before, its head a fan of long rows: 7 and no stitches too long, 11 and 28 before).
// Barlow's "g" ran its stem from its top join with the bowl round into its tail as one column
// (17.7° and 15.2°, 29 and 62 stitches too long): its wedges given to the bowl and the stem
// then cut square where it turns into its tail, 8.8° and 9.5° (4 and 3; 10.4° at 25 mm as
// the font is regenerated with the other forms taken since); Bree Serif's "b",
// its wedges so given, 9.9° and 8.9° (12.4° and 11.6°, 18 too long at 25 mm before, 11 so;
// 8.4° and 7.0°, none, once the beak of its top serif was parted off the stem's bend).
// Oswald's "K" kept its arm and leg one column, their ends at their tips (19.8° and 19.5°),
// while with flat ends the travel from the arm's tip could not cross at the crotch into the
// stem and was cut at 25 mm; it crosses now, and the "K" stands at 9.7° and 8.7°; 8.5° and 7.3°
// once its leg's foot had its acute corner parted off square across the leg.
// Lora's "t" fanned the left stub of its crossbar into the crossing (11.6° and 12.2°) until
// the stub's flat end, which its centre line runs off into a corner of, started its rails at
// the end's corners: the stub sews as a short column of its own and the stem's rows run
// square through the crossing (8.1° and 9.8°; 7.8° and 5.4° once its stem was cut where it
// turns into its hook). Lora's "u" kept its left stem and bowl one column (15.8° at 25 mm)
// until cut at the bend; with its bowl cut where its rows lean and its heads apart it stands
// at 9.9° and 11.7°, 23 stitches too long at 25 mm (held here with the lean). Oswald's "t"
// leaned 10.7° and 9.8° until the stub of its bar beside the stem's top was parted off (9.1°
// and 7.7°). Noto Sans's "3"
// (11.2° and 12.7°) and "r" (9.0° and 11.1°), their bowl and arch cut where their rows lean,
// stand at 8.6° and 6.8°, 8.2° and 6.9°. Lora's "h" (11.0° and 9.8°, 12 stitches too long at
// 25 mm) stands at 8.0° and 6.9° (8) once its stems were cut into the flares of their feet;
// its spurred head butt joined (the stem's centre line rounds off into the spur, 57°, where
// a corner turns 60°), 7.5° and 4.8° (2); its "d" 7.3° and 5.1° and its "u" 7.3° and 6.0° so.
// Lora's "w" laid 4 at 25 mm (2 at 10 mm) in its left slab, whose rows reached down to its thick
// leg's square top 2.3 mm below the slab's underside; the leg run on up its outer side and its
// bracket to just short of the underside, none (8.1° and 7.1° where 7.9° and 6.9°: the leg's
// last rows turn to lie level under the slab, held looser for them). Its "v" laid 6 at 25 mm
// in its foot, sewn from the thin leg's end and fanning its rows from the crotch round the thick
// leg's end; the thin leg run on through the vertex to the foot, the thick leg's end sewn to a
// point beside it, none (7.8° and 5.5°, 5 layers at 10 mm where 6).
TEST(CatalogFontSewing, StretchesThatTurnIntoABendLeanNoFurtherOffTheirStroke)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-oswald-1",
         {{"4", 7.5, 4.5},
          {"a", 10.5, 8.5, 2},
          {"à", 11.0, 8.5, 2},
          {"U", 7.5, 5.0},
          {"m", 8.0, 7.5},
          {"K", 8.6, 7.4},
          {"t", 9.5, 8.5}}},
        {"quillmarsh-catalog-lora-1",
         {{"w", 8.1, 7.2, 0}, {"v", 7.8, 5.6, 0}, {"d", 7.8, 5.6}, {"h", 8.0, 5.3, 1}, {"t", 8.5, 6.0}, {"U", 9.5, 7.5}, {"u", 7.8, 6.5, 0}}},
        {"quillmarsh-catalog-barlowsemicondensed-1",
         {{"J", 9.5, 9.0}, {"U", 8.5, 4.5}, {"q", 12.0, 12.0}, {"d", 7.5, 7.0}, {"u", 8.5, 6.5}, {"p", 9.5, 9.0},
          {"b", 8.5, 6.0}, {"f", 12.0, 12.0}, {"g", 9.5, 10.5, 5}}},
        {"quillmarsh-catalog-notosans-1", {{"3", 9.0, 7.5}, {"t", 8.0, 5.5}, {"m", 10.0, 9.0}, {"r", 9.0, 7.5}}},
        {"quillmarsh-catalog-breeserif-1", {{"b", 9.0, 7.5, 1}}},
    };
    expectLeanAtMost(most);
}

// A stub standing out beside the end of a stem's straight stretch was sewn with the stem, one
// rail running out round it: Bree Serif's "y" (and "ý", "ÿ") ran its right stem on from the
// spur of its head down into its tail as one column, every row leaning, 23° at 10 mm and 25°
// at 25 mm (67 stitches at 25 mm longer than the stroke they crossed), its "u" 16° and 15°;
// its "f" sewed the left stub of its bar with the stem and the hook, 21° and 20° (47), since
// above the bar the stem runs straight for less than its width before its hook and so had no
// second stretch for the stub to lie between. Parted off along the line of the stem's side,
// the spur or stub sews as a short column of its own and the stem, ending square across its
// own top, is cut square where its stretch turns into the bowl or the tail: the most lean
// (degrees, at 10 and 25 mm) and stitches too long at 25 mm. Its "i" (and "ï") kept the spur
// with the stem (11.0° and 9.7°, 14 too long) for a layer more where the spur meets the stem;
// parted off, 5.2° and 2.9° (3), and 2 once the serif dropping off its head was parted too
// (the "f" 6.0° and 3.8° so, none too long). (The "y" 9.8° and 10.5° once the beak of its
// tail was parted off its bend, none too long at 25 mm where 7 were, the "ÿ" 5 where 12.) The
// "u" is held looser at 10 mm, 9.7° where 9.5°, since its foot's slab was parted off the wedge
// of its right stem's end: the wedge's rows, square to the stem beside the slab's upright
// ones, lean off the foot, where the stem's rows ran on down into the slab and its spur's
// fanned; it piles 4 and 5 layers at 10 and 25 mm where 5 and 6.
TEST(CatalogFontSewing, StubsBesideStemEndsSewApart)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-breeserif-1",
         {{"y", 10.3, 11.0}, {"ý", 10.3, 11.0}, {"ÿ", 10.3, 11.0}, {"f", 6.5, 4.3}, {"u", 9.7, 9.5}, {"i", 6.0, 3.5},
          {"ï", 6.0, 3.5}}},
    };
    expectLeanAtMost(most);
    const std::map<std::string, int> overlong25 = {{"y", 1}, {"ý", 1}, {"ÿ", 1}, {"f", 1},
                                                   {"u", 8}, {"i", 1}, {"ï", 1}};
    for (const auto& font : catalogFonts()) {
        if (font.id != "quillmarsh-catalog-breeserif-1")
            continue;
        for (const auto& [glyph, count] : overlong25)
            EXPECT_LE(satinOvershoot(sewGlyph(font, glyph, 25), 0.6).overlong, count) << "‘" << glyph << "’";
    }
}

// A stem whose head runs into a spur over a bracket, its side bending off under the spur, was
// sewn with its head and spur as one column, its rows fanning round the corner from the stem
// across to the spur: Lora's "d" 8.5° and 10.5° at 10 and 25 mm, 19 stitches at 25 mm longer
// than the stroke they crossed (1 at 10 mm); Bree Serif's "1", its flag turning off the stem's
// head, 10.9° and 9.4°, 29 (10). Its spur parted off along the line of the stem's side and its
// head cut off the stem where the straight stretch ends, each stands as held here: the most
// lean (degrees, at 10 and 25 mm) and stitches too long at 25 mm (the "d" 7.4° and 8.2°, 5; the
// "1" 10.9° and 8.3°, 10; the "d" 7.4° and 7.9°, 4, once its stem was cut into its foot's flare;
// 7.3° and 5.1°, none, once its spur, the stem's centre line rounding off into it, was butt
// joined to the stem).
TEST(CatalogFontSewing, HeadsOverABracketAreCutOffUnderTheirSpurs)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-lora-1", {{"d", 7.8, 5.6, 0}}},
        {"quillmarsh-catalog-breeserif-1", {{"1", 11.5, 9.0, 11}}},
    };
    expectLeanAtMost(most);
}

// Long columns whose rails share their length unevenly along them paired their rows by their
// share of each rail and leaned them all along: Noto Sans's "B" 13.9° and 13.3° (10 and 25 mm),
// "s" 11.5° and 13.0°, "c" 11.5° and 12.3°, "S" 10.5° and 11.5°, "a" 10.2° and 11.1°, Noto
// Serif's "a" 14.6° at 25 mm. Cut square where their rows lean, each part pairing its own rails,
// they stand as held here (degrees, at 10 and 25 mm): "B" 8.1° and 6.4°, "s" 7.8° and 5.6°, "c"
// 8.0° and 5.8°, "S" 8.5° and 7.4°, Noto Serif's "a" 10.3° and 8.9°; its tail parted off the
// foot of its stem, 8.4° and 7.7°, 1 stitch over 25 mm too long (3 before); the tip of its
// terminal's ball moved back round the ball, none at 10 or 25 mm, its terminal's rows fanning
// from the neck across the ball where they lay along it, which reads 8.1° at 25 mm (held the
// more for it, at 8.2°; so its "à" and "á"). Noto Serif's "w" leaned
// 16.9° and 13.9°, its hairline leg sewn in one column with the vertex below it and the apex
// above, the apex's mitre running almost along the leg; its apex sewn apart and its columns cut
// where their rows lean, 9.1° and 7.8°, with 25 stitches over 25 mm longer than the stroke they
// cross (83 before). Its "r" (ends at their tips) leaned 14.6° and 13.6°; cut where its rows
// lean, 10.3° and 11.4°. Its "u" family leaned 14.0° and 14.4°, its heads' rows turning from
// the stems into the spurs (20 stitches over 25 mm too long); its spurs parted off the heads,
// 9.1° and 9.8° (8 too long); its spurs butt joined to the stems and its stems cut into their
// feet's flares, 7.8° and 5.9° (5 too long), its "r" so 8.0° and 7.9°. Oswald's "8" stood no squarer so cut (7.6° and 6.6°
// against 8.1° and 6.7°) but laid 3 and 3 stitches too long at 10 and 25 mm against 10 and 35;
// it was cut so, until its waist's crossing was run through (none too long, 9.6° and 9.9°:
// the waist's block of level rows, against which the bowls' rows read square, is gone).
TEST(CatalogFontSewing, ColumnsPairedUnevenlyLeanNoFurtherOffTheirStroke)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-notosans-1",
         {{"B", 8.5, 7.0}, {"s", 8.5, 6.0}, {"c", 8.5, 6.5}, {"S", 9.0, 8.0}, {"a", 8.0, 7.0}, {"à", 8.0, 7.0}}},
        {"quillmarsh-catalog-notoserif-1",
         {{"w", 8.2, 5.7, 0}, {"a", 8.5, 8.2, 0}, {"à", 8.7, 8.2, 0}, {"á", 8.4, 8.2, 0}, {"c", 8.0, 7.0}, {"r", 8.3, 8.2},
          {"u", 8.1, 6.2, 2}, {"ù", 8.4, 6.2, 3}, {"ú", 8.3, 6.2, 3}, {"û", 8.8, 6.2, 2},
          {"ü", 7.9, 6.0, 2}}},
        {"quillmarsh-catalog-oswald-1", {{"8", 9.7, 10.0, 0}}},
    };
    expectLeanAtMost(most);
    for (const auto& font : catalogFonts())
        if (font.id == "quillmarsh-catalog-notoserif-1") {
            EXPECT_LE(satinOvershoot(sewGlyph(font, "w", 25), 0.6).overlong, 3) << font.id << " ‘w’";
        }
}

// Oswald's "k" sewed its arm with the block where its leg leaves it, the arm's rows 30° off
// square, 16 and 36 stitches too long at 10 and 25 mm (10.0° at 25 mm, 8 layers). Cut where its
// rows lean, its leg's foot squared, the end piece's rows met at the foot's corner and, widened
// at 10 mm, reached 0.6 mm below the baseline, and the form was refused; with free ends up to
// 30° off square sewn flat, the foot's rows fan into it and reach no further: 7.5° and 5.2°, 2
// and 6 too long, 5 layers; its free ends' acute corners parted off square across the stroke at
// the obtuse corner, 6.9° and 4.2°, 2 and 2. Lora's "Ç", so cut, 7.8° and 6.9° (10.0° and 9.1°; 7 and 11 too
// long before, 1 and 3 so; 1 and 2, 7.0° at 25 mm, once its cedilla's neck is parted level
// across from the corner where the hook turns off it). Held: the most lean (degrees, at 10 and 25 mm), stitches too long
// at 25 mm, and the k's foot no lower than a needle step below the baseline at 10 mm.
TEST(CatalogFontSewing, SlantedEndsCutWhereRowsLeanSewFlat)
{
    registerLetteringGeneration();
    expectLeanAtMost({{"quillmarsh-catalog-oswald-1", {{"k", 7.0, 4.3, 2}}},
                      {"quillmarsh-catalog-lora-1", {{"Ç", 8.5, 7.5, 2}}}});
    for (const auto& font : catalogFonts()) {
        if (font.id == "quillmarsh-catalog-oswald-1") {
            const auto sewn = LetteringLayout::generate(letteringOf("k", font, 10), GenerationContext{});
            EXPECT_LE(needleExtent(sewn).maxY, 0.15);
        }
    }
}

// Tapered wedges (an apostrophe, a comma) whose centre line runs off into a corner of their
// flat top were split at that corner: one rail ran on across the whole top and every row
// leaned, Oswald's "'" 31° at 10 and 25 mm (23 stitches over 25 mm longer than the stroke they
// crossed), Barlow's "," 24° and 26° (14). Their flat ends found square to the stroke further
// in, the rows lie across the wedge: the most lean (degrees, at 10 and 25 mm) and stitches too
// long at 25 mm. Oswald's comma head, a block split at the ends of its slanted cut, ran its
// rows diagonally (19° and 17°); sewn across its narrowest they fan from level into the cut.
TEST(CatalogFontSewing, WedgesSewRowsAcrossTheirAxis)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-oswald-1", {{"'", 8.5, 5.0, 0}, {",", 17.5, 13.0, 5}}},
        {"quillmarsh-catalog-barlowsemicondensed-1", {{",", 9.5, 6.5, 0}}},
    };
    expectLeanAtMost(most);
}

// A crossbar standing out on both sides of a stem whose neck bends into a hook above it (the
// bar of "f") had no centre line of its own: the stem's rails ran out round both stubs and
// back, and the bar sewed with rows along it, Oswald's "f" 13.7° and 14.0° at 10 and 25 mm
// with 20 stitches at 25 mm longer than the stroke they crossed (up to 8.1 mm), Bree Serif's
// 21.4° and 20.2° (47, up to 9.0 mm). Each stub cut off along the line of the stem's side, the
// bar sews as two short columns with rows across it and the stem's rows stand square; the
// stem of Barlow's "q" and "p", whose heads stand out on one side where its straight stretch
// ends, leaned 19.2° and 19.0° ("q", 52 stitches too long at 25 mm; now 11.4° and 11.6°, 17)
// and "p" sewed 28 too long (17; its rows 9.1° and 7.2° against 7.2° and 6.3°) before the
// head was cut off the same way. That head, cut off along a seam from the crotch, then sewed
// its rows along the stem from the seam to its top corner's chamfer (15 stitches too long at
// 25 mm in each, "q" 11.4° and 10.6°, "p" 9.1° and 7.2°); seated across the stem, from a
// point at the seam's foot to its flat top, neither lays one ("q" 9.8° and 8.3°, "p" 7.8° and
// 5.7°). Barlow's "f" takes the form whose rows stand squarer at 25 mm
// (6.3° against 6.8°; 9.2° against 8.7° at 10 mm) since forms are no longer refused for
// sewing one needle step lower. Held: the most lean (degrees, at 10 and 25 mm) and stitches
// too long at 25 mm.
TEST(CatalogFontSewing, CrossbarsSewAsColumnsOfTheirOwn)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-oswald-1", {{"f", 7.5, 5.5, 0}}},
        {"quillmarsh-catalog-breeserif-1", {{"f", 8.0, 7.0, 0}}},
        {"quillmarsh-catalog-barlowsemicondensed-1", {{"f", 9.5, 7.0, 0}, {"q", 10.5, 9.0, 0}, {"p", 8.5, 6.5, 0}}},
    };
    expectLeanAtMost(most);
}

// A column whose ends, moved along its outline, pair far shorter rows is sewn so where the
// letter sews better (Barlow's "q" and "p", above). A leg's foot cut level along the baseline,
// squared off the leg, fanned its rows from square at the cut to lying along the foot: Noto
// Sans's "k" 5 stitches too long at 25 mm (7.0°), none so (6.1°); Noto Serif's "l" 4 (8.1° and
// 5.4° at 10 and 25 mm), 2 (7.2° and 3.8°). Lora's "4" fanned its foot's rows into the stem
// and its bar's end along the diagonal, 10 stitches too long at 25 mm (9.7° and 7.9°); its
// columns' ends seated once an end slid opposite a pointed one kept its width (the slid end
// no longer closing the column), its stem runs on down to the foot, whose rows stand upright:
// none (8.2° and 4.7°, 5 layers at 25 mm against 6). Lora's "q", its spur's triangle paired
// from the seam against the bowl's top to the tip, ran its rows along the stem, 4 stitches
// too long at 25 mm; seated alone, its rows run level from the seam to the stem's side: none
// (7.9° and 4.9°; 7.3° at 10 mm before, 6 layers there against 5). Held: the most lean
// (degrees, at 10 and 25 mm) and stitches too long at 25 mm.
TEST(CatalogFontSewing, EndsSeatedAcrossTheirStrokes)
{
    registerLetteringGeneration();
    expectLeanAtMost({{"quillmarsh-catalog-notosans-1", {{"k", 9.3, 6.5, 0}}},
                      {"quillmarsh-catalog-notoserif-1", {{"l", 7.6, 4.2, 2}}},
                      {"quillmarsh-catalog-lora-1", {{"4", 8.3, 4.8, 0}, {"q", 8.0, 5.0, 0}}}});
}

// Where a bar crosses a stem, the stem ended a cell beyond the crossing's widest circle, which
// reaches its inner corners, past the bar's sides: the bar's column held a block of the stem
// about twice the bar's height, its rows running up and down over the stem's (Noto Sans's "t" 7
// layers and 5 stitches too long at 25 mm, Lora's "f" 8 layers). Ended at the bar's sides, the
// bar's rows are no longer than it is high. Held: the most lean (degrees, at 10 and 25 mm),
// stitches too long and layers at 25 mm.
TEST(CatalogFontSewing, CrossbarsHoldNoBlockOfTheStem)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-notosans-1", {{"t", 8.0, 5.5, 1}}},
        {"quillmarsh-catalog-lora-1", {{"f", 8.5, 5.5, 5}}},
    };
    expectLeanAtMost(most);
    expectLayersAtMost(most, 4);
}

// A bowl's hairline that lettering cannot widen all the way to the narrowest satin (Lora's "G"
// at 10 mm, whose hairline pinches where it runs into the beak) kept as a column only the
// stretch drawn wide enough, and sewed the rest as a double run: 7.1 mm of it over the top of
// the "G" and down the beak, a broken thread. Widened up to the pinch, the column runs on over
// the top, and only the pinch and the beak under its own columns sew as a run (2.9 mm).
TEST(CatalogFontSewing, HairlinesWidenedUpToWhereTheyPinch)
{
    registerLetteringGeneration();
    for (const auto& font : catalogFonts()) {
        if (font.id != "quillmarsh-catalog-lora-1")
            continue;
        double longest = 0;
        for (const auto& object : LetteringLayout::objects(letteringOf("G", font, 10), false))
            if (const auto* run = object.as<RunObject>())
                longest = std::max(longest, pathLength(run->path.points));
        EXPECT_LE(longest, 3.2) << font.id << " ‘G’";
    }
}

// Oswald's "r" leaves its stem's head at a slant: its arm, cut square across where it leaves
// the stem, would be cut over the stem's head, and the corner was mitred, the head and the arm
// sewn as one column whose rows swept diagonally over the stem's top (9.4° and 10.7° at 25 and
// 10 mm by the mean, 36 stitches at 25 mm longer than the stroke they crossed, up to 6.1 mm,
// piling 9 layers). Cut off along the line of the stem's side, the stem's rows run level up to
// its top and the arm sews as a column of its own from its side (4.7° and 6.4°, 3 too long, 4
// layers); so cut, the tongue of "3" leaves its bowl (12.9° and 10.1°, 10 too long, now 7.3°
// and 8.8°, 3). Held: the most lean (degrees, at 10 and 25 mm), stitches too long and layers
// at 25 mm.
TEST(CatalogFontSewing, ArmsLeavingAStemSewAsColumnsOfTheirOwn)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-oswald-1", {{"r", 7.0, 5.5, 5}, {"3", 9.5, 8.0, 5}}},
    };
    expectLeanAtMost(most);
    expectLayersAtMost(most, 5);
}

// Thread piles up where columns meet or fan: the most stitches through one 0.1 mm cell of
// "HIUAK" at 25 mm stays a few layers. Bree Serif's columns swept across each other, up to
// 22 layers deep; Oswald's "HI" and Noto Sans's "U" piled 11 where rows lay one upon another
// along their flat ends. Its "t" fanned the rows of its head into the bar, 17 layers, until its
// slab-ended head kept its flat ends whole (7). Each column's centre run and the returns after
// its passes met at the middle of its ends, where butted columns stacked them: with the centre
// run stopping short of the ends and the zigzag sewn back down the column, Noto Sans's,
// Oswald's and Barlow's came from 10 to 6, 6 and 5, Noto Serif's from 8 to 7, Bree Serif's
// "t" from 7 to 6. Bree Serif's "K" piled 9 where its arm's slanted flat end, split at its tip,
// laid rows along it; with the end's rails starting at its corners, 4 (its "A" piles 7).
TEST(CatalogFontSewing, ThreadDoesNotPileUpAtJoins)
{
    registerLetteringGeneration();
    const std::map<std::string, int> most = {
        {"quillmarsh-catalog-notosans-1", 7},   {"quillmarsh-catalog-notoserif-1", 7},
        {"quillmarsh-catalog-oswald-1", 7},     {"quillmarsh-catalog-barlowsemicondensed-1", 6},
        {"quillmarsh-catalog-breeserif-1", 8},  {"quillmarsh-catalog-lora-1", 7},
    };
    for (const auto& font : catalogFonts()) {
        const auto limit = most.find(font.id);
        ASSERT_NE(limit, most.end()) << font.id;
        for (const auto& c : letteringCharacters("HIUAK"))
            EXPECT_LE(mostLayers(sewGlyph(font, c, 25), 0.1), limit->second) << font.id << " ‘" << c << "’";
        if (font.id == "quillmarsh-catalog-breeserif-1") {
            EXPECT_LE(mostLayers(sewGlyph(font, "t", 25), 0.1), 7) << font.id << " ‘t’";
        }
    }
}

// A free end cut flat but slanted to its stroke (the hook's terminal of a "J", the top of a
// "y"'s or a "W"'s leaning arm, a comma's top), split at its tip, ran both rails along the end
// from its middle and laid row upon row there: at 25 mm Bree Serif's "J" and "K" piled 9
// layers, its "S" 8, Noto Sans's "W", "y" and "," 8 and its "g" 7, Oswald's "Y" 8; so did a
// blunt end bulging a little, Bree Serif's "?" over its dot 9, its "‘" 7. With its rails
// starting at the end's corners each piles 4 or 5; held here, with their accented letters.
// (Bree Serif's "J" piles 6 where its hook's bend ends along the side of the beak parted off
// it, the two pieces' pull compensation and underlay meeting there: 7 overlong stitches at
// 25 mm and 2 at 10 mm before, none so.)
TEST(CatalogFontSewing, SlantedFlatEndsDoNotPileRowsAlongThem)
{
    registerLetteringGeneration();
    const std::map<std::string, std::string> glyphs = {
        {"quillmarsh-catalog-breeserif-1", "JKS?‘"},
        {"quillmarsh-catalog-notosans-1", "Wgy,ýÿ"},
        {"quillmarsh-catalog-oswald-1", "YÝ"},
    };
    const std::map<std::pair<std::string, std::string>, int> seamed = {{{"quillmarsh-catalog-breeserif-1", "J"}, 6}};
    for (const auto& font : catalogFonts()) {
        const auto listed = glyphs.find(font.id);
        if (listed == glyphs.end())
            continue;
        for (const auto& c : letteringCharacters(listed->second)) {
            const auto more = seamed.find({font.id, c});
            EXPECT_LE(mostLayers(sewGlyph(font, c, 25), 0.1), more == seamed.end() ? 5 : more->second)
                << font.id << " ‘" << c << "’";
        }
    }
}

// A bend turning at a sharp outer corner into a beak (the terminals of Bree Serif's "S", "C",
// "r", the drop off the top of its "7") was sewn with the beak as one column, its rails paired
// by their share of length, the beak's outer side far longer than its inner one, and the rows
// over the beak reached from the inner side's end across the corner: at 25 mm Bree Serif's
// "r" laid 23 stitches longer than the stroke they crossed and leaned 13.3°, its "S" 15
// (12.2°), "7" 14, "5" 13, "b" 11, "J" 7, "?" 6; Noto Serif's "d" and "u" 8 each, Lora's "G"
// 5. The beak parted off along the line of its inner side, its rows square across it, each
// stands as held here: the most lean (degrees, at 10 and 25 mm) and overlong stitches at 25 mm.
// (Noto Serif's "d" so laid none; its drop parted off its arm too, it lays 5 and stands
// squarer at 10 mm, 7.3° against 8.1; its spurs butt joined, 2. Its "u" butt joins its spurs,
// below.) A bowl with a beak at each end kept its upper beak on
// the bend, the inner rail coming back past the beak's line at the bowl's other end: Bree
// Serif's "C", cut twice where its rows lean, 6 stitches overlong at 25 mm (8.2° and 6.6°),
// its "s" 10 (13.8° and 14.0°), its rows fanning from the beak's inner corner; both beaks
// parted and the bend between them cut where its rows lean, none, "C" 6.7° and 6.1°, "s" 14.0°
// and 13.0°, "S" 8.8° and 8.7° against 9.0° and 10.1°. Its "Ç", cut twice with its ends flat,
// kept its upper beak on the bend (13 overlong at 25 mm, 5 at 10 mm, 9.0° and 7.6°); its ends
// at their tips and its beaks parted, 7 and 3, 6.3° and 5.0°; sewn as its "C" with the cedilla
// apart, none, but 6.7° and 6.4°, as its "C" leans (held with the cedillas, in
// CedillasSewTheirNeckApartFromTheirHook). (Bree Serif's "r" still laid 9 at
// 25 mm and leaned 10.6° at 10 mm, its spurred head's rows fanning from the stem's side up into
// the spur, 8 layers deep: its head parted along the slab's underside, none, 8.5°, 5 layers.)
TEST(CatalogFontSewing, BeaksSewApartFromTheirBends)
{
    registerLetteringGeneration();
    const std::map<std::string, std::vector<LeanLimit>> most = {
        {"quillmarsh-catalog-breeserif-1",
         {{"r", 9.0, 6.0, 1}, {"S", 9.0, 9.0, 0}, {"7", 7.5, 5.2, 1}, {"5", 8.7, 6.3, 2}, {"J", 6.4, 4.4, 1},
          {"2", 8.5, 7.0, 1}, {"c", 6.0, 4.3, 1}, {"3", 10.7, 11.3, 3}, {"g", 10.6, 10.2, 1}, {"v", 6.7, 5.4, 12},
          {"C", 7.0, 6.4, 0}, {"s", 14.3, 13.3, 0}}},
        {"quillmarsh-catalog-notoserif-1", {{"d", 8.0, 10.0, 2}, {"5", 10.3, 7.1, 2}}},
        {"quillmarsh-catalog-lora-1", {{"G", 8.0, 5.4, 2}}},
    };
    expectLeanAtMost(most);
}

// The point of a "V", sewn as a column of its own down from the crotch (Oswald's) or across
// from leg to leg under it, stacked rows as wide as both legs together there: at 25 mm
// Oswald's "V" laid 13 stitches over its stroke (up to 6.0 mm) and piled 5 layers, Barlow's
// "v" 7, Noto Sans's "W" 7 (its top and bottom-left vertices capped, their rows fanning over
// the legs). Parted between the legs, each leg's rows running on to the seam: held here, the
// most overlong stitches and layers at 25 mm. Noto Sans's "W" kept 3 (up to 5.6 mm) where its
// right leg ran through its bottom right vertex, its rows fanning across it from the tip;
// that vertex parted too, none. Barlow's "W" laid 24 (up to 5.0 mm, its vertices sewn in rows
// across both legs), Oswald's "w" 16, Bree Serif's "W" 16 (up to 8.2 mm, its bottom vertices
// sewn down from the crotch, 5 layers) until they were parted once their other cuts were
// chosen; it then laid 5, 3 at its middle apex and 2 where its slabs' rows reached down into
// its slanted stems' tops: none there with the stems run on up under the slabs, their ends
// sewn apart, but the legs' underlay, stepped along the longer legs, crosses the seam of its
// bottom right vertex where it did not, 5 layers there where 4 (held looser for it; the rows
// lie there as before). Bree Serif's "w" laid 4, 3 where its slabs' rows reached down into
// its slanted stems' tops; its stems run on up under its slabs, their ends sewn apart, 1 (at
// its middle apex), piling 6 layers where 5. Noto Serif's "M", its hairline butted against the thick leg running
// through its point, fanned the hairline's end from the crotch to lie along the thick leg's
// side, 18 (up to 6.4 mm); that end sewn to the point, 6; its stems run down their feet's
// brackets as far as they stay 1.3 times as wide (the thin left one too thin to reach the
// foot's top), 3. Noto Sans's "M" sewed its bottom vertex down
// from the crotch in rows fanning below it, 11 (up to 4.9 mm), kept so because parted its
// diagonal, standing on both the cap line and the baseline, widened at 5 mm past the cap line;
// parted, none. Barlow's "V" sewed its vertex in rows across both legs, 9 (up to 4.8 mm), kept
// so because parted its legs' tops, cut aslant along the cap line, turned up past it as they
// were widened at 5 and 10 mm; parted with its widened columns scaled back between the lines,
// none, and it stands between them at 5 and 10 mm (to a needle step). Noto Serif's "V" and "W"
// sewed their flat-footed bottom vertices across from leg to leg, their rows standing from the
// crotch down to the foot, 3.9 mm on a vertex 3.1 mm wide: the "V" 3 (1 at 10 mm), the "W" 5 at
// its bottom right vertex (1 at 10 mm) and 1 at its bottom left, where its hairline runs on to
// the point beside the thick leg; the "w" 3 at its bottom right vertex. Each half of the vertex
// sewn as a column of its own, from its leg's end to a point at the seam's foot, its rows running
// on from the leg's, none there (the "V" 1 at a row read against the corner of its flat foot),
// but the points, widened at 10 mm, dip 0.3 mm below the baseline and pile 5 layers there
// where 4. The "V"'s right half, sewn from a point at one corner of its flat foot, started at
// both the foot's corners, none. Noto Serif's "W" laid 1 under its bottom-left vertex; a leg's
// end there parted along the line of the other leg's side down through the vertex, none (5.8°
// where 5.9°).
TEST(CatalogFontSewing, VertexPointsSewNoRidgeUnderTheCrotch)
{
    registerLetteringGeneration();
    struct Case {
        const char* font;
        const char* character;
        int mostOverlong;
        int mostLayers;
    };
    const std::vector<Case> cases = {
        {"quillmarsh-catalog-oswald-1", "V", 1, 4},
        {"quillmarsh-catalog-barlowsemicondensed-1", "v", 2, 4},
        {"quillmarsh-catalog-notosans-1", "W", 3, 6},
        {"quillmarsh-catalog-barlowsemicondensed-1", "W", 1, 4},
        {"quillmarsh-catalog-oswald-1", "w", 3, 7},
        {"quillmarsh-catalog-breeserif-1", "W", 3, 5},
        {"quillmarsh-catalog-breeserif-1", "w", 1, 6},
        {"quillmarsh-catalog-notoserif-1", "M", 3, 5},
        {"quillmarsh-catalog-notosans-1", "M", 1, 5},
        {"quillmarsh-catalog-barlowsemicondensed-1", "V", 0, 5},
        {"quillmarsh-catalog-notoserif-1", "V", 0, 4},
        {"quillmarsh-catalog-notoserif-1", "W", 0, 5},
    };
    const auto fonts = catalogFonts();
    for (const Case& c : cases) {
        const auto font = std::find_if(fonts.begin(), fonts.end(), [&](const auto& f) { return f.id == c.font; });
        ASSERT_NE(font, fonts.end()) << c.font;
        const auto sewn = sewGlyph(*font, c.character, 25);
        EXPECT_LE(satinOvershoot(sewn, 0.6).overlong, c.mostOverlong) << c.font << " ‘" << c.character << "’";
        EXPECT_LE(mostLayers(sewn, 0.1), c.mostLayers) << c.font << " ‘" << c.character << "’";
    }
    const auto barlow = std::find_if(fonts.begin(), fonts.end(),
                                     [](const auto& f) { return f.id == "quillmarsh-catalog-barlowsemicondensed-1"; });
    ASSERT_NE(barlow, fonts.end());
    for (const double heightMM : {5.0, 10.0}) {
        const auto e =
            needleExtent(LetteringLayout::generate(letteringOf("V", *barlow, heightMM), GenerationContext{}));
        EXPECT_GE(e.minY, -heightMM - 0.1) << heightMM << " mm";
        EXPECT_LE(e.maxY, 0.1) << heightMM << " mm";
    }
}

// A free end cut flat across its stroke (the tops and feet of "FITl", the ends of the bars of
// "F" and "T", a square full stop) sewed its first rows one upon another along the end, the
// rails meeting at its middle: at 25 mm Oswald's "FIT" and Noto Sans's "Tl" piled 11 layers
// there, and Oswald's "." leaned 39° (12 of its 29 rows lying along its top and foot). With
// the rails started at a flat end's corners, where that sews no worse, the most is 8 (Bree
// Serif's "FT"), 7 (Lora's) once the centre run stopped short of the ends and the zigzag came
// back down the column, and every full stop stands within 4°. Barlow's "G" kept its ends at
// their tips, its bar's and terminal's rows leaning 12.5° and 13.0° (8 and 4 stitches too long
// at 10 and 25 mm), for its bar's last row along the flat end reading 2.55 times the sliver
// beside it; standing clearly squarer and laying fewer too long, it sews its ends flat: 9.1°
// and 7.7° (5 and 1).
TEST(CatalogFontSewing, FlatEndsAreSewnOnceAlongTheEnd)
{
    registerLetteringGeneration();
    for (const auto& font : catalogFonts()) {
        for (const auto& c : letteringCharacters("FITl."))
            EXPECT_LE(mostLayers(sewGlyph(font, c, 25), 0.1), 7) << font.id << " ‘" << c << "’";
        EXPECT_LE(coverLean(font, ".", 25).meanDegrees, 4.0) << font.id;
    }
    expectLeanAtMost({{"quillmarsh-catalog-barlowsemicondensed-1", {{"G", 10.0, 8.5, 1}}}});
}

// "O", "0" and "Q" stay the shapes the font draws at 10 mm: the Q's tail reaches below the
// O, and the 0 is narrower than the O.
TEST(CatalogFontSewing, OZeroAndQStayDistinct)
{
    registerLetteringGeneration();
    for (const auto& font : catalogFonts()) {
        auto extent = [&](const std::string& c) {
            return needleExtent(LetteringLayout::generate(letteringOf(c, font, 10), GenerationContext{}));
        };
        const auto o = extent("O"), zero = extent("0"), q = extent("Q");
        EXPECT_GE(q.maxY - o.maxY, 0.8) << font.id;
        EXPECT_LE(zero.maxX - zero.minX, 0.95 * (o.maxX - o.minX)) << font.id;
    }
}

} // namespace
} // namespace qm
