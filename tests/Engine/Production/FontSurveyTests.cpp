// Every built-in font as a strike-off is judged: cuts and jumps per letter, the quality
// check of a line laid out into its objects, the capitals' height and baseline, and the gap
// between neighbouring letters, at the sizes lettering is sewn at.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/LetterSequencing.h"
#include "Engine/Stitches/StitchSequence.h"
#include "tests/Engine/Generation/StitchPng.h"
#include "tests/Engine/Production/FontSurvey.h"

namespace qm {
namespace {

using namespace fontsurvey;

// The white between two letters reads as a typographer judges spacing: two stems 1 mm apart
// show 1 mm; an open side ("L", the bar of a "T") counts only 1 mm deeper than where the
// letters come nearest, a foot drawn on the baseline counts as ink, and a column sewn in
// square rows reads as wide as its rows.
TEST(FontSurvey, WhiteBetweenLettersCountsOpenSidesOnlySoDeep)
{
    const std::vector<Segment> stem = {{{0, -10}, {0, 0}}};
    const std::vector<Segment> letterL = {{{0, -10}, {0, 0}}, {{0, 0}, {3, 0}}};
    auto at = [](std::vector<Segment> segments, double dx) {
        for (auto& s : segments)
            s.a.x += dx, s.b.x += dx;
        return segments;
    };
    const std::vector<Segment> letterT = {{{-2, -10}, {2, -10}}, {{0, -10}, {0, 0}}};
    // A stem 1 mm wide sewn in square rows 0.18 mm apart, further apart than a band is high:
    // flat across, then a step down one rail.
    std::vector<Segment> squareRows;
    for (double y = -10; y < -0.18; y += 0.36) {
        squareRows.push_back({{-1, y}, {0, y}});
        squareRows.push_back({{0, y}, {0, y + 0.18}});
        squareRows.push_back({{0, y + 0.18}, {-1, y + 0.18}});
        squareRows.push_back({{-1, y + 0.18}, {-1, y + 0.36}});
    }
    struct Case {
        const char* pair;
        std::vector<Segment> left, right;
        double whiteMM;
    } cases[] = {
        {"two stems 1 mm apart", stem, at(stem, 1), 1.0},
        {"L, then a stem 1 mm past its foot", letterL, at(stem, 4), 1.99},
        {"a stem, then a T whose bar comes 1 mm near", stem, at(letterT, 3), 1.99},
        {"two stems 4 mm apart", stem, at(stem, 4), 4.0},
        {"a stem sewn in square rows, then a stem 1 mm past it", squareRows, at(stem, 1), 1.0},
    };
    for (const auto& c : cases) {
        const auto white = whiteBetween(sewnProfile(c.left, -10, 0), sewnProfile(c.right, -10, 0), 0.1, 1.0);
        ASSERT_TRUE(white) << c.pair;
        EXPECT_NEAR(*white, c.whiteMM, 0.02) << c.pair;
    }
}

// A row of a head that tops a stem, sewn upright from the head's top edge down to where the
// stem begins, beside the stem's edge, is as wide as the stem it runs on into: it is not
// overlong where the stem is as wide as the row is long (it read against the 0.45 mm gap
// beside the edge: Noto Serif's "u" laid 5 such stitches at 25 mm, "K" 5), but is where the
// stem is narrower, or where the stroke below turns off the row's line (a leaning leg).
TEST(FontSurvey, HeadRowsReadAsWideAsTheStemTheyTop)
{
    // A head 3.1 mm tall over a stem, flush with its right side, its spur 4 mm to the left;
    // the stem leaning `lean` mm to the right over its 10 mm.
    auto headOver = [](double stemMM, double lean) {
        SewnGlyph glyph;
        PolygonGeometry::Region region;
        region.outline.closed = true;
        region.outline.points = {{-4, -3.1}, {stemMM, -3.1}, {stemMM, 0}, {stemMM + lean, 10},
                                 {lean, 10},  {0, 0},         {-4, 0}};
        glyph.outline = {region};
        const std::vector<Segment> row = {{{stemMM - 0.45, -3.1}, {stemMM - 0.45, 0.1}}};
        glyph.pieces = {row};
        glyph.satin = {true};
        glyph.cover = CoverStitches({row}, {std::nullopt});
        return glyph;
    };
    struct Case {
        const char* head;
        double stemMM, lean;
        int overlong;
    } cases[] = {
        {"over a stem 3 mm wide", 3.0, 0.0, 0},
        {"over a stem 2 mm wide", 2.0, 0.0, 1},
        {"over a leg leaning 20 degrees", 3.0, 3.6, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(satinOvershoot(headOver(c.stemMM, c.lean), 0.6).overlong, c.overlong) << c.head;
}

// The figures of each font at 5, 10 and 25 mm, printed when QM_FONT_SURVEY is set; with
// QM_RENDER_DIR set also a sheet of every glyph with its jumps and trims drawn.
TEST(FontSurvey, Report)
{
    registerLetteringGeneration();
    const bool report = std::getenv("QM_FONT_SURVEY") != nullptr;
    const bool render = std::getenv("QM_RENDER_DIR") != nullptr;
    if (!report && !render)
        GTEST_SKIP() << "QM_FONT_SURVEY and QM_RENDER_DIR are not set";
    const std::string only = std::getenv("QM_FONT_SURVEY_ONLY") ? std::getenv("QM_FONT_SURVEY_ONLY") : "";
    for (const auto& font : BuiltInFonts::all()) {
        if (!only.empty() && font.id.find(only) == std::string::npos)
            continue;
        for (double height : {5.0, 10.0, 25.0}) {
            // Each letter's pieces and untrimmed jumps sewn alone, with QM_FONT_SURVEY_LETTERS.
            if (const char* letters = std::getenv("QM_FONT_SURVEY_LETTERS")) {
                std::printf("%s %.0f mm\n", font.id.c_str(), height);
                for (const auto& c : letteringCharacters(letters)) {
                    if (!findGlyph(font, c))
                        continue;
                    const auto object = letteringOf(c, font, height);
                    const auto block = LetteringLayout::generate(object, GenerationContext{});
                    std::printf("    %s: %lld trims\n", c.c_str(), static_cast<long long>(countsOf(block).trims));
                    if (render) {
                        test::StitchPngOptions options;
                        options.travelMarks = true;
                        options.sizePixels = 800;
                        StitchSequence sheet;
                        sheet.colors = {ColorStop{RGB{30, 58, 138}}};
                        sheet.blocks.push_back(block);
                        test::writeRenderIfRequested("letter-" + font.id + "-" + std::to_string(int(height)) + "mm-" +
                                                         std::to_string(int(static_cast<unsigned char>(c[0]))),
                                                     sheet, options);
                    }
                    for (const auto& piece : LetteringLayout::objects(object, false)) {
                        const auto ends = pieceEnds(piece);
                        std::printf("      %s", piece.as<SatinObject>() ? "satin" : piece.as<RunObject>() ? "run" : "other");
                        if (ends)
                            std::printf(" (%.2f, %.2f) → (%.2f, %.2f)", ends->start.x, ends->start.y, ends->end.x,
                                        ends->end.y);
                        std::printf("%s\n", piece.base().trimBefore.value_or(false) ? " trim before" : "");
                    }
                    for (const auto& jump : untrimmedJumps(block))
                        std::printf("      jump (%.2f, %.2f) → (%.2f, %.2f) %.2f mm\n", jump.from.x, jump.from.y,
                                    jump.to.x, jump.to.y, jump.lengthMM());
                    std::optional<Point> sewn;
                    bool trimmed = false;
                    for (const auto& record : block.stitches()) {
                        if (record.kind == Stitch::Kind::stitch)
                            sewn = record.point;
                        trimmed = trimmed || record.kind == Stitch::Kind::trim;
                        if (record.kind == Stitch::Kind::jump && trimmed && sewn) {
                            std::printf("      trim (%.2f, %.2f) → (%.2f, %.2f)\n", sewn->x / 10.0, sewn->y / 10.0,
                                        record.point.x / 10.0, record.point.y / 10.0);
                            trimmed = false;
                        }
                    }
                }
                continue;
            }
            if (report) {
                const auto caps = cutsPerLetter(font, height, kCapitals);
                const auto lower = cutsPerLetter(font, height, kLowercase);
                const auto digits = cutsPerLetter(font, height, kDigits);
                const std::string capitals = textFor(font, kCapitals).empty() ? kDigits : kCapitals;
                const auto line = countsOf(
                    LetteringLayout::generate(letteringOf(capitals, font, height), GenerationContext{}));
                std::vector<std::string> messages;
                const auto findings = checkFindings(letteringOf(checkLineFor(font), font, height), &messages);
                const auto heights = capitalHeights(font, height, findGlyph(font, "H") ? kFlatCapitals : "147");
                const auto gap = smallestGap(font, height, {kCapitals, kLowercase, kDigits});
                const int letters = caps.letters + lower.letters + digits.letters;
                std::printf("%-40s %4.0f mm | alone: %.2f trims %.2f jumps/letter (worst %s %lld) | caps line: %lld "
                            "trims %lld jumps | check: %d |",
                            font.id.c_str(), height, double(caps.trims + lower.trims + digits.trims) / letters,
                            double(caps.jumps + lower.jumps + digits.jumps) / letters, caps.worst.c_str(),
                            static_cast<long long>(caps.worstTrims), static_cast<long long>(line.trims),
                            static_cast<long long>(line.jumps), findingCount(findings));
                for (const auto& [kind, count] : findings)
                    std::printf(" %s %d", std::string(QualityIssue::rawValue(kind)).c_str(), count);
                if (heights.measured)
                    std::printf(" | cap %.2f–%.2f foot %+.2f…%+.2f", heights.lowestCap, heights.highestCap,
                                heights.highestFoot, heights.lowestFoot);
                std::printf(" | gap %.2f (%s)\n", gap.smallestMM, gap.pair.c_str());
                std::printf("    cut alone: %s %s %s\n", caps.cut.c_str(), lower.cut.c_str(), digits.cut.c_str());
                for (const bool hidden : {false, true}) {
                    const auto c = lineCuts(font, height, capitals, hidden);
                    const auto l = lineCuts(font, height, kLowercase, hidden);
                    std::printf("    lines%s: caps %.2f trims %.2f jumps (%.2f short untrimmed)/letter, lowercase "
                                "%.2f trims %.2f jumps (%.2f short untrimmed)/letter\n",
                                hidden ? " (hidden travel)" : "", c.trimsPerLetter, c.jumpsPerLetter,
                                c.shortJumpsPerLetter, l.trimsPerLetter, l.jumpsPerLetter, l.shortJumpsPerLetter);
                }
                const auto spread = gapSpread(font, height, {kCapitals, kLowercase, kDigits, "Quill Marsh"});
                std::printf("    gaps: smallest %.2f (%s) | white: median %.2f widest %.2f (%s) narrowest %.2f (%s) "
                            "spread %.2f\n",
                            spread.smallest.smallestMM, spread.smallest.pair.c_str(), spread.medianMM,
                            spread.widestMM, spread.widestPair.c_str(), spread.narrowestMM,
                            spread.narrowestPair.c_str(), spread.spread);
                // Each pair's nearest distance and white, with QM_FONT_SURVEY_PAIRS.
                if (std::getenv("QM_FONT_SURVEY_PAIRS")) {
                    std::printf("    pairs:");
                    int n = 0;
                    forEachLetterGap(font, height, {kCapitals, kLowercase, kDigits, "Quill Marsh"},
                                     [&](const LetterGap& g) {
                                         std::printf("%s %s %.2f/%.2f", n++ % 8 ? "" : "\n     ", g.pair.c_str(),
                                                     g.nearestMM, g.whiteMM);
                                     });
                    std::printf("\n");
                }
                const auto open = counterSurvey(font, height, kCapitals + kLowercase + kDigits + "&" + kLatin1);
                const auto dots = dotSurvey(font, height);
                std::printf("    counters: smallest %.2f mm² (%s) closed: %s | dots: %d", open.smallestMM2,
                            open.smallestAt.c_str(), open.closed.empty() ? "none" : open.closed.c_str(), dots.dots);
                if (dots.dots > 0)
                    std::printf(", narrowest %.2f mm (%s), fewest %zu stitches", dots.narrowestMM, dots.narrowestAt.c_str(),
                                dots.fewestStitches);
                std::printf("\n");
                // Each flat capital's sewn top and foot, with QM_FONT_SURVEY_HEIGHTS.
                if (std::getenv("QM_FONT_SURVEY_HEIGHTS")) {
                    std::printf("    heights:");
                    for (const auto& c : letteringCharacters(findGlyph(font, "H") ? kFlatCapitals : "147")) {
                        const auto h = capitalHeights(font, height, c);
                        if (h.measured)
                            std::printf(" %s %.2f/%+.2f", c.c_str(), h.highestCap, h.lowestFoot);
                    }
                    std::printf("\n");
                }
                if (std::getenv("QM_FONT_SURVEY_MESSAGES"))
                    for (const auto& m : messages)
                        std::printf("    %s\n", m.c_str());
            }
            if (render && height >= 10) {
                test::StitchPngOptions options;
                options.travelMarks = true;
                options.penetrations = height > 20;
                options.sizePixels = 2400;
                StitchSequence sheet;
                sheet.colors = {ColorStop{RGB{30, 58, 138}}};
                const std::vector<std::string> lines = {kCapitals, kLowercase, kDigits + " .,-!?'/&",
                                                        "ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝ", "àáâãäåçèéêëìíîïñòóôõöùúûüýÿ"};
                for (std::size_t n = 0; n < lines.size(); ++n) {
                    const std::string text = textFor(font, lines[n]);
                    if (text.empty())
                        continue;
                    auto object = letteringOf(text, font, height);
                    object.parameters.letterSpacing = 0.1;
                    object.parameters.origin = FPoint{0, 1.6 * height * double(n)};
                    sheet.blocks.push_back(LetteringLayout::generate(object, GenerationContext{}));
                }
                test::writeRenderIfRequested("survey-" + font.id + "-" + std::to_string(int(height)) + "mm", sheet,
                                             options);
                // Whole lines at the layout's own spacing, as a reader judges it.
                StitchSequence spacing;
                spacing.colors = sheet.colors;
                const std::vector<std::string> spaced = {"Quill Marsh", kCapitals, kLowercase, kDigits};
                for (std::size_t n = 0; n < spaced.size(); ++n) {
                    const std::string text = textFor(font, spaced[n]);
                    if (text.empty())
                        continue;
                    auto object = letteringOf(text, font, height);
                    object.parameters.origin = FPoint{0, 1.6 * height * double(n)};
                    spacing.blocks.push_back(LetteringLayout::generate(object, GenerationContext{}));
                }
                options.travelMarks = false;
                options.penetrations = false;
                options.blockMarks = false;
                test::writeRenderIfRequested("spacing-" + font.id + "-" + std::to_string(int(height)) + "mm",
                                             spacing, options);
            }
        }
    }
}

} // namespace
} // namespace qm
