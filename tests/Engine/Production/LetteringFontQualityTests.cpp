// Every built-in font judged as a production strike-off: the program's own quality check
// passes a line of it laid out into objects, letters sew with few cuts inside them, and the
// capitals stand at the asked height on the baseline.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "tests/Engine/Production/FontSurvey.h"

namespace qm {
namespace {

using namespace fontsurvey;

// A 38-character line in each font, laid out into its objects as the conversion makes
// them, at the smallest starting size, a common size and a large one: no finding (overlaps
// of one letter's strokes aside). They were narrow satins at every pointed stroke end,
// satins jumping back over their whole length, untrimmed travel and short stitches (the
// zigzag underlay's first or last step where its inset rows close up at a narrow serif).
TEST(LetteringFontQuality, EveryFontPassesTheQualityCheckAtEverySize)
{
    registerLetteringGeneration();
    for (const auto& font : BuiltInFonts::all())
        for (const double height : {5.0, 10.0, 25.0}) {
            std::vector<std::string> messages;
            const auto findings = checkFindings(letteringOf(checkLineFor(font), font, height), &messages);
            EXPECT_EQ(findingCount(findings), 0) << font.id << " at " << height << " mm: "
                                                 << (messages.empty() ? std::string() : messages.front());
        }
}

// ... and so does every glyph of every built-in font laid out alone: a letter sewn on its own
// has no neighbour to start or end its travel at. The satin Sans's "L", "N" and "Ñ" alone at
// 25 mm each gave one short stitch.
class LetteringFontQualityOfFont : public ::testing::TestWithParam<std::string> {};

TEST_P(LetteringFontQualityOfFont, EveryGlyphAlonePassesTheQualityCheckAtEverySize)
{
    registerLetteringGeneration();
    const auto font = builtInFont(GetParam());
    for (const double height : {5.0, 10.0, 25.0}) {
        std::string found;
        std::string first;
        for (const auto& [character, glyph] : font.glyphs) {
            if (glyph.components.empty())
                continue;
            std::vector<std::string> messages;
            if (findingCount(checkFindings(letteringOf(character, font, height), &messages)) > 0) {
                found += character;
                if (first.empty() && !messages.empty())
                    first = character + ": " + messages.front();
            }
        }
        EXPECT_EQ(found, "") << font.id << " at " << height << " mm (" << first << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, LetteringFontQualityOfFont, ::testing::ValuesIn(kBuiltInFontIds), fontTestName);

// The tests run once per font name every built-in font.
TEST(LetteringFontQuality, TestsRunOncePerFontNameEveryBuiltInFont)
{
    std::vector<std::string> ids;
    for (const auto& font : BuiltInFonts::all())
        ids.push_back(font.id);
    EXPECT_EQ(ids, kBuiltInFontIds);
}

// A letter drawn in one piece sews with few cuts or none: its satins return to their start
// under the column, pieces that meet join under the stitching still to come, and a run
// letter backtracks along its strokes without any cut. Trims per letter sewn alone, over
// the capitals, lowercase and digits, held at their new values (before: 1.7–3.7 at 10 mm and
// 1.9–4.9 at 25 mm in the satin fonts; 0.6 in the run Sans).
TEST(LetteringFontQuality, LettersSewWithFewCutsInside)
{
    registerLetteringGeneration();
    const std::map<std::string, std::pair<double, double>> mostPerLetter = {
        // (The dots of i and j are cut to at 10 mm too: 0.02 held before.)
        {"quillmarsh-sans-satin-1", {0.04, 0.12}},
        {"quillmarsh-sans-run-1", {0.1, 0.1}}, // the dots of i and j
        {"quillmarsh-technical-digits-run-1", {0, 0}},
        // The dots of i and j are cut to at 10 mm too (0.02 held before, when travel crossed the
        // bare gap to them): 2 of the 62 letters, in every satin font.
        {"quillmarsh-catalog-notosans-1", {0.04, 0.05}},
        // The serif fonts' hairline runs sewn out and back are entered where the stems and
        // bowls they join are, and travel crosses the gap between a serif and its stem: of the
        // 20 letters Noto Serif cut inside at 10 mm, i and j (their dots) still cut (q did,
        // 0.06, until travel followed hairline runs still to come).
        {"quillmarsh-catalog-notoserif-1", {0.04, 0.04}},
        {"quillmarsh-catalog-oswald-1", {0.04, 0.05}},
        {"quillmarsh-catalog-barlowsemicondensed-1", {0.04, 0.05}},
        // The slab serifs, columns of their own, are joined to their stems by travel under
        // them (0.95 and 1.45 held before; at 25 mm the dots of i and j still cut, and K and
        // k did, 0.07, while their junctions were fill patches).
        {"quillmarsh-catalog-breeserif-1", {0.04, 0.04}},
        // (0.45 at 10 mm before hairline runs were entered where their letter's pieces are,
        // 0.13 before travel followed the columns' centre lines, 0.11 before it followed
        // hairline runs still to come, m, u, K and 3 cutting; i and j still cut. At 25 mm "k"
        // cut at its junction's fill patch, 0.06.)
        {"quillmarsh-catalog-lora-1", {0.04, 0.04}},
    };
    for (const auto& font : BuiltInFonts::all()) {
        const auto limit = mostPerLetter.find(font.id);
        ASSERT_NE(limit, mostPerLetter.end()) << font.id;
        for (const double height : {10.0, 25.0}) {
            const auto cuts = cutsPerLetter(font, height, kCapitals + kLowercase + kDigits);
            ASSERT_GT(cuts.letters, 0) << font.id;
            EXPECT_LE(double(cuts.trims) / cuts.letters, height < 20 ? limit->second.first : limit->second.second)
                << font.id << " at " << height << " mm (cut: " << cuts.cut << ")";
        }
    }
    // In the run fonts no letter of one piece is cut.
    for (const auto* font : {&BuiltInFonts::runSans(), &TechnicalDigits::font()})
        for (const auto& c : letteringCharacters(kOnePieceLetters))
            if (findGlyph(*font, c)) {
                EXPECT_EQ(countsOf(LetteringLayout::generate(letteringOf(c, *font, 10), GenerationContext{})).trims, 0)
                    << font->id << " ‘" << c << "’";
            }
}

// The flat capitals (the digits of Technical Digits) sew from the baseline to the asked
// height: their tops within 0.25 mm of it (a crossbar's pull compensation may add 0.2 mm
// above and below) and their feet on the baseline; within 0.5 mm at 10 mm, where the
// narrowest satin lettering sews thickens the hairline serifs. The Sans fonts stopped
// 0.8 mm short of both lines.
// At 5 mm every column is widened to that narrowest satin: a serif or an arm standing on the
// baseline or the cap line keeps to its line, so that the capitals sew within 0.3 mm of the
// height, held per font where a letter comes further (before: 5.5–5.6 mm tall with feet
// 0.4–0.6 mm below the baseline in every satin font). Oswald's "M" stops 0.5 mm short (its
// stems' square tops, narrower than that satin, are cut off as points) and its "K" rises
// 0.6 mm, Bree Serif's "Z" foot and the satin Sans's "X" foot, the corners of ends cut along
// the baseline of slanting strokes, stand 0.5 and 0.4 mm below, and one of Lora's feet 0.4 mm
// once its narrow ends were widened rather than left off.
TEST(LetteringFontQuality, CapitalsStandOnTheBaselineAtTheAskedHeight)
{
    registerLetteringGeneration();
    struct Reach {
        double shortMM = 0.3, tallMM = 0.3, belowMM = 0.3;
    };
    const std::map<std::string, Reach> at5 = {
        {"quillmarsh-sans-satin-1", {0.3, 0.3, 0.45}},
        {"quillmarsh-catalog-oswald-1", {0.55, 0.65, 0.3}},
        {"quillmarsh-catalog-breeserif-1", {0.3, 0.35, 0.55}},
        {"quillmarsh-catalog-lora-1", {0.3, 0.3, 0.45}},
    };
    for (const auto& font : BuiltInFonts::all())
        for (const double height : {5.0, 10.0, 25.0}) {
            const std::string letters = findGlyph(font, "H") ? kFlatCapitals : "147";
            const auto h = capitalHeights(font, height, letters);
            ASSERT_TRUE(h.measured) << font.id;
            const std::string where = font.id + " at " + std::to_string(int(height)) + " mm";
            // (Lora draws one flat capital 0.6 mm below the baseline at 25 mm: 2.5 %.)
            const double tolerance = std::max(0.5, 0.025 * height);
            Reach reach{tolerance, tolerance, tolerance};
            if (height < 7) {
                const auto held = at5.find(font.id);
                reach = held == at5.end() ? Reach{} : held->second;
            }
            EXPECT_GE(h.lowestCap, height - reach.shortMM) << where;
            EXPECT_LE(h.highestCap, height + reach.tallMM) << where;
            EXPECT_GE(h.highestFoot, -reach.shortMM) << where;
            EXPECT_LE(h.lowestFoot, reach.belowMM) << where;
        }
}

// Neighbouring letters leave a gap between their stitches, so that they do not sew as one
// band: at least 0.55 mm in every font at 10 and 25 mm (the layout keeps 0.6 mm between the
// glyphs' outlines as they sew, hairlines widened, beyond pull compensation), and 0.5 mm at
// 5 mm, where every column is widened to the narrowest lettering sews (Barlow's "cd" comes to
// 0.54 mm). Oswald's lowercase, Bree Serif's capitals and Noto's vw, wx came to 0–0.05 mm,
// Lora's "tu" to 0.08 mm.
TEST_P(LetteringFontQualityOfFont, NeighbouringLettersKeepAGap)
{
    registerLetteringGeneration();
    const auto font = builtInFont(GetParam());
    for (const double height : {5.0, 10.0, 25.0}) {
        const auto gap = smallestGap(font, height, {kCapitals, kLowercase, kDigits});
        EXPECT_GE(gap.smallestMM, height < 7 ? 0.5 : 0.55) << font.id << " at " << height << " mm: " << gap.pair;
    }
}

// The counters a glyph draws (holes of its outline as drawn of 0.5 mm² or more) stay open
// once sewn at 10 mm, the thread spread 0.4 mm wide: over the capitals, lowercase, digits, "&"
// and the Latin-1 letters, the smallest held per font, the rings of "Å" and "å" apart.
// Oswald's smallest is the eye of "e". (Counted on the laid-out outline, the ring of "å" was
// no counter, and the satin Sans's "t" one whose pieces leave a small hole by the stem.)
// The rings, narrower than lettering sews at 10 mm, sew as a triple run round their middle
// and hold 0.9–3.2 mm² (Oswald's the least); widened to the narrowest satin all round they had
// left a pinhole, 0.13–0.47 mm², and Bree Serif's the thread closed. (Half of each ring had
// sewn as a run, or the halves stopped short of each other, and held 0.16–2.0 mm².) At 5 mm
// the ring of "å" in the satin Sans and Noto Serif stays open the same way.
// Letters sewn whole close more counters at 5 mm than they did broken (Oswald's "P", "R",
// "a", "e", "8", "9"), where the counter had opened to the outside.
// At 5 mm, where every column is widened to the narrowest satin lettering sews, the columns
// round a small counter keep their pull compensation and the thread's spread out of it
// (narrowed on that side, or moved away from it where the letter stays whole): the counters
// of "A", "4" and "&" and the eyes of "a" and "e" had closed in most fonts (the satin Sans
// "Ae4", Noto Sans "A4&", Noto Serif "Aeg4&", Oswald 16 letters besides the accented ones,
// Barlow "A&", Bree Serif "Ae8", Lora "Aae4&", with their accented forms). Where a counter
// still sewed shut so, the columns round it move on by the thread's spread: the satin Sans's
// "e" and its accented forms (bar and bowl both as narrow as lettering sews) now leave 0.18
// mm² open, the slit of Oswald's "g" 0.21 and Bree Serif's "ë" 0.17, and no font closes a
// counter at 5 mm; the smallest left open is held per font.
// (Before, the bowls of "B", whose arms on the cap line now widen downwards, kept 0.47 mm² in
// Noto Sans.) A counter opening to the outside (a letter sewn broken round it) is neither.
// The eyes of Bree Serif's "e" (and "èéê") stay open at 5 mm since a glyph keeps its free
// ends split at their tips where its flat ends shut a counter there; Oswald's "e" (and
// "èéêë"), whose flat ends no longer shut its eye once the columns move on, sews them flat
// and leaves 0.22–0.25 mm² at 5 mm. Oswald's "e", its left side sewn as a straight column of
// its own past the bar's join, holds 0.84 mm² at 10 mm so, and the ring of its "å" 0.83
// (0.85) above the "a" whose stem is cut from its hook. The hook of that "a", cut where its
// rows lean (none of its 22 stitches too long at 10 and 25 mm left), leaves its eye 0.76 mm²
// at 10 mm (0.83) and 0.58 at 5 mm (0.19); Lora's "e", its bowl so cut, 2.04 at 10 mm (2.06);
// Bree Serif's "e" (and "èéê"), so cut, 1.82 at 10 mm (1.98) and 0.48 at 5 mm (0.31), its rows
// 6.6° and 4.8° off square at 10 and 25 mm against 11.6° and 12.7°; its "ë" sews as that "e"
// since its accented letters carry a plain letter drawn within a hair of their own.
TEST_P(LetteringFontQualityOfFont, CountersStayOpenOnceSewn)
{
    registerLetteringGeneration();
    struct Held {
        double smallestMM2;
        std::string closed;
    };
    struct Figures {
        Held letters10, rings10, all5;
    };
    const std::map<std::string, Figures> held = {
        {"quillmarsh-sans-satin-1", {{1.0, ""}, {1.0, ""}, {0.17, ""}}},
        {"quillmarsh-sans-run-1", {{13.5, ""}, {11.0, ""}, {2.0, ""}}},
        {"quillmarsh-technical-digits-run-1", {{17.0, ""}, {0, ""}, {3.0, ""}}},
        {"quillmarsh-catalog-notosans-1", {{2.8, ""}, {2.6, ""}, {0.22, ""}}},
        {"quillmarsh-catalog-notoserif-1", {{2.85, ""}, {2.8, ""}, {0.11, ""}}},
        {"quillmarsh-catalog-oswald-1", {{0.75, ""}, {0.75, ""}, {0.1, ""}}},
        {"quillmarsh-catalog-barlowsemicondensed-1", {{2.95, ""}, {3.1, ""}, {0.11, ""}}},
        {"quillmarsh-catalog-breeserif-1", {{1.8, ""}, {1.85, ""}, {0.16, ""}}},
        {"quillmarsh-catalog-lora-1", {{2.0, ""}, {2.2, ""}, {0.11, ""}}},
    };
    std::string letters = kCapitals + kLowercase + kDigits + "&";
    for (const auto& c : letteringCharacters(kLatin1))
        if (c != "Å" && c != "å")
            letters += c;
    const auto font = builtInFont(GetParam());
    const auto figures = held.find(font.id);
    ASSERT_NE(figures, held.end()) << font.id;
    for (const auto& [height, characters, most] :
         {std::tuple{10.0, letters, figures->second.letters10}, std::tuple{10.0, std::string("Åå"), figures->second.rings10},
          std::tuple{5.0, kCapitals + kLowercase + kDigits + "&" + kLatin1, figures->second.all5}}) {
        const auto open = counterSurvey(font, height, characters);
        const std::string where = font.id + " at " + std::to_string(int(height)) + " mm" +
                                  (characters == "Åå" ? " (rings)" : "");
        EXPECT_EQ(open.closed, most.closed) << where;
        EXPECT_GE(open.smallestMM2, most.smallestMM2) << where << " ‘" << open.smallestAt << "’";
    }
}

// A letter placed through the lettering's transform keeps its small counters as open as one
// placed plainly: at 5 mm, "A", "e" and "4" moved by the transform leave at least as many
// counters open once sewn as they do placed plainly, in every font. (So placed, their columns
// were prepared one by one and sewed the counters of "A" and "4" and the eye of "e" shut
// where placed plainly they stay open. Oswald's "A" so placed keeps its counter open, which
// placed plainly it does not.)
TEST(LetteringFontQuality, LettersPlacedByTheTransformKeepTheirSmallCountersOpen)
{
    registerLetteringGeneration();
    constexpr double kThreadMM = 0.4, kCellMM = 0.05, kSmallestOpenMM2 = 0.1;
    for (const auto& font : BuiltInFonts::all())
        for (const std::string c : {"A", "e", "4"}) {
            if (!findGlyph(font, c))
                continue;
            const auto plain = letteringOf(c, font, 5);
            auto moved = plain;
            moved.transform = AffineTransformMM{1, 0, 0, 1, 10, 0};
            EXPECT_GE(sewnCounters(sewLettering(moved), kThreadMM, kCellMM, kSmallestOpenMM2),
                      sewnCounters(sewLettering(plain), kThreadMM, kCellMM, kSmallestOpenMM2))
                << font.id << " ‘" << c << "’";
        }
}

// Whole lines as a production digitizer sews them, held per font at its values: the 26
// capitals and the 26 lowercase letters sew with about one trim per letter, between letters
// (before: 1.4–2.1 in the satin fonts at 10 and 25 mm, 3–6 with the satins' returns); and the
// spacing reads even: the white between neighbouring letters' stitches (over the x-height or
// the cap height, open sides counted only so deep) of the widest pair is at most a little
// more than the median pair's (before: up to 2.05 times at 10 mm and 2.35 at 25 mm, the
// satin Sans's "ij", "fg", "FG" and "67" set as wide as the font draws them, Noto's "12",
// "OP" and "Ma"), and the smallest distance never under the narrowest letter gap.
TEST(LetteringFontQuality, LinesSewWithATrimPerLetterAndEvenGaps)
{
    registerLetteringGeneration();
    // Short jumps no trim cuts (2 mm or less), per letter of each line: the needle hopping
    // from a serif to its stem, or on the spot between a hairline's passes. Lora's and Noto
    // Serif's capitals at 10 mm made 5.04 and about 4 of them; every font now 0.04 at most.
    constexpr double kMostShortJumpsPerLetter = 0.1;
    // Nor does a line jump further under its stitching still to come: such travel is sewn as
    // running stitches. Jumped, it came to 0.23 per letter (Oswald's capitals at 25 mm), and
    // rose once the centre-line underlay began inside the columns' ends: Lora's lowercase at
    // 25 mm to 0.12 (its "w" and "z" 2.1 and 2.9 mm), Noto Sans's at 10 mm to 0.12, Barlow's
    // capitals at 10 mm to 0.08.
    struct Figures {
        double trimsPerLetter, smallestGapMM, gapSpread;
    };
    // At 10 mm, then at 25 mm.
    const std::map<std::string, std::pair<Figures, Figures>> held = {
        // (The dots of i and j are cut to at 10 mm too: Sans Satin's, Oswald's and Bree Serif's
        // lowercase went from 0.96, 1.0 and 1.0 to 1.04, held at 0.98 and 1.02.)
        {"quillmarsh-sans-satin-1", {{1.06, 0.55, 1.35}, {1.16, 0.55, 1.35}}},
        {"quillmarsh-sans-run-1", {{1.06, 1.95, 1.2}, {1.06, 4.95, 1.2}}},
        {"quillmarsh-technical-digits-run-1", {{0.92, 3.4, 1.4}, {0.92, 8.8, 1.4}}},
        // Stems whose flat ends start their rails at the corners sew full width to the end
        // (rows piled along the end stopped short of its corners): the straight-sided pairs
        // the median reads come nearer at their tops and feet, Oswald's "DE" and Noto Sans's
        // "45" at 25 mm read 1.19 and 1.18 times as white (held at 1.15 before). Noto Sans's
        // "45" at 10 mm went from under 1.2 to 1.215 once the centre-line underlay stopped
        // short of the columns' ends (its feet a hair shorter where the run reached past the
        // rows).
        {"quillmarsh-catalog-notosans-1", {{1.06, 0.55, 1.23}, {1.06, 0.55, 1.2}}},
        // At 10 mm Lora's capitals and lowercase trimmed 1.46 and 1.42 times per letter and
        // Noto Serif's up to 1.45 (a cut at most hairline serifs); then 1.00/1.15 (m and u cut
        // inside, travel finding no way past their hairline runs) and 0.96/1.04; now Lora's
        // 0.96/1.04.
        // Bree Serif's lowercase at 25 mm gained a trim (1.12, held at 1.1 before). Noto
        // Serif's spread at 10 mm went from 1.197 to 1.209 once its "j" and "m" sewed their
        // stems square below their heads (the median pair's white a hair narrower; "AB" the
        // widest, as before), to 1.205 once its hairline serifs, widened, stood on the baseline
        // rather than 0.1 mm below it, and to 1.228 ("JK") once narrow column ends were widened
        // rather than left off and flat ends sewn from their corners, and to 1.242 ("il") once
        // its "l", its ends at their tips, was cut where its rows lean (11.8° to 8.7° at 10 mm).
        {"quillmarsh-catalog-notoserif-1", {{1.04, 0.55, 1.25}, {1.04, 0.55, 1.15}}},
        {"quillmarsh-catalog-oswald-1", {{1.06, 0.55, 1.45}, {1.06, 0.55, 1.2}}},
        {"quillmarsh-catalog-barlowsemicondensed-1", {{1.1, 0.55, 1.25}, {1.06, 0.55, 1.1}}},
        // Bree Serif's spread at 10 mm went from 1.43 to 1.75 ("QR" the widest) once its slab
        // serifs sewed square rows to their ends: rows paired corner to corner had stuck out
        // past the serifs' ends and filled the white the font's spacing leaves there.
        {"quillmarsh-catalog-breeserif-1", {{1.06, 0.55, 1.8}, {1.12, 0.55, 1.15}}},
        {"quillmarsh-catalog-lora-1", {{1.04, 0.55, 1.4}, {1.08, 0.55, 1.2}}},
    };
    for (const auto& font : BuiltInFonts::all()) {
        const auto figures = held.find(font.id);
        ASSERT_NE(figures, held.end()) << font.id;
        for (const double height : {10.0, 25.0}) {
            const Figures& most = height < 20 ? figures->second.first : figures->second.second;
            const std::string where = font.id + " at " + std::to_string(int(height)) + " mm";
            const std::string capitals = textFor(font, kCapitals).empty() ? kDigits : kCapitals;
            for (const auto& line : {capitals, kLowercase}) {
                const auto cuts = lineCuts(font, height, line);
                if (cuts.letters > 0) {
                    EXPECT_LE(cuts.trimsPerLetter, most.trimsPerLetter) << where << ": " << line;
                    EXPECT_LE(cuts.shortJumpsPerLetter, kMostShortJumpsPerLetter) << where << ": " << line;
                    EXPECT_EQ(cuts.longJumpsPerLetter, 0) << where << ": " << line;
                }
            }
            const auto gaps = gapSpread(font, height, {kCapitals, kLowercase, kDigits, "Quill Marsh"});
            EXPECT_GE(gaps.smallest.smallestMM, most.smallestGapMM) << where << ": " << gaps.smallest.pair;
            EXPECT_LE(gaps.spread, most.gapSpread) << where << ": " << gaps.widestPair;
        }
    }
}

} // namespace
} // namespace qm
