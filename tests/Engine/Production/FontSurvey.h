#pragma once

// Measuring a font as an embroiderer reads a strike-off: how often each letter is cut and
// jumped, what the quality check says of a line laid out into its objects, how tall the
// capitals sew and where they stand, and how close neighbouring letters come.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/EmbroideryFont.h"
#include "Engine/Model/LetteringObject.h"
#include "Engine/Production/Checks/QualityLint.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm::fontsurvey {

inline const std::string kCapitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline const std::string kLowercase = "abcdefghijklmnopqrstuvwxyz";
inline const std::string kDigits = "0123456789";
// The line the quality check reads: 38 characters of capitals, lowercase, digits and
// punctuation.
inline const std::string kCheckLine = "HELD Out 42 quick brown fox jumps, ok!";
inline const std::string kDigitLine = "0123456789-0123456789-0123456789-01234";
// Letters drawn in one piece in every font: sewn alone they need no cut.
inline const std::string kOnePieceLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghklmnopqrstuvwxyz0123456789";
// Capitals with flat tops and feet, whose ink box is the cap height.
inline const std::string kFlatCapitals = "EFHIKLMNTXZ";

// The text's characters the font has.
inline std::string textFor(const EmbroideryFont& font, const std::string& text)
{
    std::string out;
    for (const auto& character : letteringCharacters(text))
        if (isBlankCharacter(character) || findGlyph(font, character))
            out += character;
    return out;
}

inline std::string checkLineFor(const EmbroideryFont& font)
{
    const std::string line = textFor(font, kCheckLine);
    return letteringCharacters(line).size() >= 30 ? line : textFor(font, kDigitLine);
}

inline LetteringObject letteringOf(const std::string& text, const EmbroideryFont& font, double heightMM)
{
    ObjectBase base(Uuid::fromString("00112233-4455-6677-8899-AABBCCDDEEFF"), "Lettering", 0, Provenance::authored,
                    true, false);
    LetteringObject object(base, text, font.id, LetteringParameters(heightMM, 0, Baseline::straight(), SatinParameters()));
    object.embeddedFont = font;
    return object;
}

struct Counts {
    std::int64_t trims = 0, jumps = 0;
};

inline Counts countsOf(const StitchBlock& block)
{
    Counts out;
    for (const auto& record : block.stitches()) {
        out.trims += record.kind == Stitch::Kind::trim;
        out.jumps += record.kind == Stitch::Kind::jump;
    }
    return out;
}

// The findings of the quality check on a design holding the lettering's laid-out objects,
// by kind; overlaps of a letter's strokes with each other are left out.
inline std::map<QualityIssue::Kind, int> checkFindings(const LetteringObject& lettering,
                                                     std::vector<std::string>* messages = nullptr)
{
    Design design;
    design.objects = LetteringLayout::convertedObjects(lettering);
    std::map<QualityIssue::Kind, int> out;
    for (const auto& issue : QualityLint::inspect(design)) {
        if (issue.kind == QualityIssue::Kind::underlayOverlap)
            continue;
        ++out[issue.kind];
        if (messages)
            messages->push_back(issue.message);
    }
    return out;
}

inline int findingCount(const std::map<QualityIssue::Kind, int>& findings)
{
    int n = 0;
    for (const auto& [kind, count] : findings)
        n += count;
    return n;
}

struct Extent {
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
};

inline Extent needleExtent(const StitchBlock& block)
{
    Extent e;
    for (const auto& record : block.stitches())
        if (record.kind == Stitch::Kind::stitch) {
            e.minX = std::min(e.minX, record.point.x / 10.0);
            e.maxX = std::max(e.maxX, record.point.x / 10.0);
            e.minY = std::min(e.minY, record.point.y / 10.0);
            e.maxY = std::max(e.maxY, record.point.y / 10.0);
        }
    return e;
}

// The sewn tops and feet of the flat capitals, each alone at the origin (y grows down, the
// baseline at 0): the cap height is −top, the baseline offset the foot.
struct Heights {
    double lowestCap = 0, highestCap = 0;   // −top, over the capitals
    double highestFoot = 0, lowestFoot = 0; // foot, over the capitals
    bool measured = false;
};

inline Heights capitalHeights(const EmbroideryFont& font, double heightMM, const std::string& letters = kFlatCapitals)
{
    Heights out;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo, fHi = lo, fLo = -lo;
    for (const auto& c : letteringCharacters(letters)) {
        if (!findGlyph(font, c))
            continue;
        const auto e = needleExtent(LetteringLayout::generate(letteringOf(c, font, heightMM), GenerationContext{}));
        if (!std::isfinite(e.minY))
            continue;
        lo = std::min(lo, -e.minY);
        hi = std::max(hi, -e.minY);
        fHi = std::min(fHi, e.maxY);
        fLo = std::max(fLo, e.maxY);
        out.measured = true;
    }
    if (out.measured)
        out = Heights{lo, hi, fHi, fLo, true};
    return out;
}

// Needle segments of one laid-out glyph.
struct Segment {
    FPoint a, b;
};

inline double pointSegmentMM(const FPoint& p, const Segment& s)
{
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
}

// The stitched segments of each glyph of a one-line text, glyph by glyph (blank characters
// give none).
inline std::vector<std::vector<Segment>> glyphSegments(const LetteringObject& lettering)
{
    const auto& font = *lettering.embeddedFont;
    const auto laidOut = LetteringLayout::objects(lettering, false);
    std::vector<std::vector<Segment>> out;
    std::size_t next = 0;
    for (const auto& character : letteringCharacters(lettering.text)) {
        const auto* glyph = findGlyph(font, character);
        std::vector<Segment> segments;
        for (std::size_t k = 0; glyph && k < glyph->components.size() && next < laidOut.size(); ++k, ++next) {
            const auto block = generateStitches(laidOut[next], GenerationContext{});
            const auto& r = block.stitches();
            for (std::size_t i = 1; i < r.size(); ++i)
                if (r[i].kind == Stitch::Kind::stitch && r[i - 1].kind == Stitch::Kind::stitch)
                    segments.push_back({FPoint{r[i - 1].point.x / 10.0, r[i - 1].point.y / 10.0},
                                        FPoint{r[i].point.x / 10.0, r[i].point.y / 10.0}});
        }
        out.push_back(std::move(segments));
    }
    return out;
}

inline double gapMM(const std::vector<Segment>& a, const std::vector<Segment>& b)
{
    double best = std::numeric_limits<double>::infinity();
    for (const auto& s : a)
        for (const auto& t : b) {
            // Far apart: skip the exact test.
            const double reach = std::max(std::hypot(s.b.x - s.a.x, s.b.y - s.a.y), std::hypot(t.b.x - t.a.x, t.b.y - t.a.y));
            if (std::hypot(s.a.x - t.a.x, s.a.y - t.a.y) - 2 * reach > best)
                continue;
            best = std::min({best, pointSegmentMM(s.a, t), pointSegmentMM(s.b, t), pointSegmentMM(t.a, s),
                             pointSegmentMM(t.b, s)});
        }
    return best;
}

struct Gap {
    double smallestMM = std::numeric_limits<double>::infinity();
    std::string pair;
};

// The smallest distance between the stitches of neighbouring letters of each text.
inline Gap smallestGap(const EmbroideryFont& font, double heightMM, const std::vector<std::string>& texts)
{
    Gap out;
    for (const auto& text : texts) {
        const std::string shown = textFor(font, text);
        const auto characters = letteringCharacters(shown);
        if (characters.size() < 2)
            continue;
        const auto segments = glyphSegments(letteringOf(shown, font, heightMM));
        for (std::size_t k = 0; k + 1 < segments.size(); ++k) {
            if (segments[k].empty() || segments[k + 1].empty())
                continue;
            const double g = gapMM(segments[k], segments[k + 1]);
            if (g < out.smallestMM) {
                out.smallestMM = g;
                out.pair = characters[k] + characters[k + 1];
            }
        }
    }
    return out;
}

// Trims and jumps of each letter sewn alone, summed over the letters the font has.
struct LetterCuts {
    int letters = 0;
    std::int64_t trims = 0, jumps = 0;
    std::string worst;
    std::int64_t worstTrims = 0;
    // The letters cut at least once.
    std::string cut;
};

inline LetterCuts cutsPerLetter(const EmbroideryFont& font, double heightMM, const std::string& letters)
{
    LetterCuts out;
    for (const auto& c : letteringCharacters(letters)) {
        if (!findGlyph(font, c))
            continue;
        const auto counts = countsOf(LetteringLayout::generate(letteringOf(c, font, heightMM), GenerationContext{}));
        ++out.letters;
        out.trims += counts.trims;
        out.jumps += counts.jumps;
        if (counts.trims > 0)
            out.cut += c;
        if (counts.trims > out.worstTrims) {
            out.worstTrims = counts.trims;
            out.worst = c;
        }
    }
    return out;
}


// Trims and jumps of a whole line sewn as one lettering, per letter of the line.
struct LineCuts {
    int letters = 0;
    double trimsPerLetter = 0, jumpsPerLetter = 0;
};

inline LineCuts lineCuts(const EmbroideryFont& font, double heightMM, const std::string& text, bool hiddenTravel = false)
{
    LineCuts out;
    const std::string shown = textFor(font, text);
    for (const auto& c : letteringCharacters(shown))
        out.letters += !isBlankCharacter(c);
    if (out.letters == 0)
        return out;
    GenerationContext context;
    context.hideLetteringTravel = hiddenTravel;
    const auto counts = countsOf(LetteringLayout::generate(letteringOf(shown, font, heightMM), context));
    out.trimsPerLetter = double(counts.trims) / out.letters;
    out.jumpsPerLetter = double(counts.jumps) / out.letters;
    return out;
}

// The gaps between the stitches of neighbouring letters of each text: the smallest, and how
// much wider the widest is than the median (the spread a reader sees as uneven spacing).
struct GapSpread {
    Gap smallest;
    double medianMM = 0, widestMM = 0, spread = 0;
    std::string widestPair;
};

inline GapSpread gapSpread(const EmbroideryFont& font, double heightMM, const std::vector<std::string>& texts)
{
    GapSpread out;
    std::vector<double> all;
    for (const auto& text : texts) {
        const std::string shown = textFor(font, text);
        const auto characters = letteringCharacters(shown);
        if (characters.size() < 2)
            continue;
        const auto segments = glyphSegments(letteringOf(shown, font, heightMM));
        for (std::size_t k = 0; k + 1 < segments.size(); ++k) {
            if (segments[k].empty() || segments[k + 1].empty())
                continue;
            const double g = gapMM(segments[k], segments[k + 1]);
            all.push_back(g);
            if (g < out.smallest.smallestMM)
                out.smallest = {g, characters[k] + characters[k + 1]};
            if (g > out.widestMM) {
                out.widestMM = g;
                out.widestPair = characters[k] + characters[k + 1];
            }
        }
    }
    if (all.empty())
        return out;
    std::sort(all.begin(), all.end());
    out.medianMM = all[all.size() / 2];
    out.spread = out.medianMM > 0 ? out.widestMM / out.medianMM : 0;
    return out;
}

} // namespace qm::fontsurvey
