#pragma once

// Measuring a font as an embroiderer reads a strike-off: how often each letter is cut and
// jumped, what the quality check says of a line laid out into its objects, how tall the
// capitals sew and where they stand, and how close neighbouring letters come.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Geometry/PathSimplification.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringGeometry.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/EmbroideryFont.h"
#include "Engine/Model/LetteringObject.h"
#include "Engine/Model/RunObject.h"
#include "Engine/Model/SatinObject.h"
#include "Engine/Production/Checks/QualityLint.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm::fontsurvey {

// The built-in fonts by id, in the order BuiltInFonts::all() gives them, the catalog fonts
// last. The heaviest checks run once per font, so that the test shards share them out evenly.
inline const std::vector<std::string> kBuiltInFontIds = {
    "quillmarsh-sans-satin-1",       "quillmarsh-sans-run-1",
    "quillmarsh-technical-digits-run-1", "quillmarsh-catalog-notosans-1",
    "quillmarsh-catalog-notoserif-1",    "quillmarsh-catalog-oswald-1",
    "quillmarsh-catalog-barlowsemicondensed-1", "quillmarsh-catalog-breeserif-1",
    "quillmarsh-catalog-lora-1",
};
inline const std::vector<std::string> kCatalogFontIds(kBuiltInFontIds.begin() + 3, kBuiltInFontIds.end());

inline EmbroideryFont builtInFont(const std::string& id)
{
    for (auto& font : BuiltInFonts::all())
        if (font.id == id)
            return font;
    throw std::runtime_error("no built-in font " + id);
}

// The name of a test run on one font: "notoserif" for "quillmarsh-catalog-notoserif-1".
inline std::string fontTestName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    for (const std::string prefix : {"quillmarsh-catalog-", "quillmarsh-"})
        if (name.starts_with(prefix)) {
            name.erase(0, prefix.size());
            break;
        }
    if (name.ends_with("-1"))
        name.resize(name.size() - 2);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

inline const std::string kCapitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline const std::string kLowercase = "abcdefghijklmnopqrstuvwxyz";
inline const std::string kDigits = "0123456789";
// The line the quality check reads: 38 characters of capitals, lowercase, digits and
// punctuation.
inline const std::string kCheckLine = "HELD Out 42 quick brown fox jumps, ok!";
inline const std::string kDigitLine = "0123456789-0123456789-0123456789-01234";
// The Latin-1 letters every built-in font carries.
inline const std::string kLatin1 = "ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝàáâãäåçèéêëìíîïñòóôõöùúûüýÿ";
// Letters drawn in one piece in every font: sewn alone they need no cut.
inline const std::string kOnePieceLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghklmnopqrstuvwxyz0123456789";
// Capitals with flat tops and feet, whose ink box is the cap height.
inline const std::string kFlatCapitals = "EFHIKLMNTXZ";

// The letter an accented letter is built on: the first code point of its decomposition (the
// decomposition is one grapheme cluster, the letter with its combining marks).
inline std::string baseLetterOf(const std::string& character)
{
    const std::string decomposed = normalizedNFD(character);
    const auto lead = static_cast<unsigned char>(decomposed.front());
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return decomposed.substr(0, length);
}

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

// The needle segments of a block that lay thread (stitch to stitch), in millimetres.
inline std::vector<Segment> stitchedSegments(const StitchBlock& block)
{
    std::vector<Segment> out;
    const auto& r = block.stitches();
    for (std::size_t i = 1; i < r.size(); ++i)
        if (r[i].kind == Stitch::Kind::stitch && r[i - 1].kind == Stitch::Kind::stitch)
            out.push_back({FPoint{r[i - 1].point.x / 10.0, r[i - 1].point.y / 10.0},
                           FPoint{r[i].point.x / 10.0, r[i].point.y / 10.0}});
    return out;
}

// The stitched segments of each glyph of a one-line text, glyph by glyph (blank characters
// give none).
inline std::vector<std::vector<Segment>> glyphSegments(const LetteringObject& lettering)
{
    std::vector<std::size_t> characterOf;
    const auto laidOut = LetteringLayout::objectsByCharacter(lettering, false, characterOf);
    std::vector<std::vector<Segment>> out(letteringCharacters(lettering.text).size());
    for (std::size_t next = 0; next < laidOut.size(); ++next)
        if (characterOf[next] < out.size()) {
            const auto piece = stitchedSegments(generateStitches(laidOut[next], GenerationContext{}));
            out[characterOf[next]].insert(out[characterOf[next]].end(), piece.begin(), piece.end());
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

// How deep (per text height) the white beside an open side ("L", "r", "T") or a bowl reads as
// space between letters, beyond where the two come nearest.
constexpr double kWhiteDepthShare = 0.1;
constexpr int kWhiteBands = 100;

// Where a glyph's stitches lie across each of `kWhiteBands` bands of height from `topMM` to
// `bottomMM` (y grows down): the leftmost and rightmost thread, NaN where none passes. A
// stitch counts in every band its thread (`kThreadWidthMM` wide) lies in, not only those its
// needle path crosses: square satin rows stand nearly flat and further apart than a band is
// high, so that most bands held only the short step along one rail and the column read
// narrower, the white beside it wider, than it sews (Oswald's "ij" at 10 mm). Across the
// letter the thread ends at its needle points.
constexpr double kThreadWidthMM = 0.2;
struct SewnProfile {
    std::vector<double> left, right;
};

inline SewnProfile sewnProfile(const std::vector<Segment>& segments, double topMM, double bottomMM,
                               double threadWidthMM = kThreadWidthMM)
{
    SewnProfile out;
    out.left.assign(kWhiteBands, std::numeric_limits<double>::quiet_NaN());
    out.right = out.left;
    const double band = (bottomMM - topMM) / kWhiteBands, r = threadWidthMM / 2;
    auto mark = [&](int i, double x) {
        const auto k = std::size_t(i);
        out.left[k] = std::isnan(out.left[k]) ? x : std::min(out.left[k], x);
        out.right[k] = std::isnan(out.right[k]) ? x : std::max(out.right[k], x);
    };
    for (const auto& s : segments) {
        const double y0 = std::min(s.a.y, s.b.y), y1 = std::max(s.a.y, s.b.y);
        if (y1 + r < topMM || y0 - r > bottomMM)
            continue;
        // Thread on the top or bottom line (a foot on the baseline) counts in the band beside it.
        const int first = std::clamp(int(std::floor((y0 - r - topMM) / band)), 0, kWhiteBands - 1);
        const int last = std::clamp(int(std::floor((y1 + r - topMM) / band)), 0, kWhiteBands - 1);
        for (int i = first; i <= last; ++i) {
            // The part of the stitch whose thread lies in the band.
            const double lo = std::clamp(topMM + i * band - r, y0, y1), hi = std::clamp(topMM + (i + 1) * band + r, y0, y1);
            if (y1 - y0 < 1e-12) {
                mark(i, s.a.x);
                mark(i, s.b.x);
                continue;
            }
            for (const double y : {lo, hi})
                mark(i, s.a.x + (s.b.x - s.a.x) * (y - s.a.y) / (s.b.y - s.a.y));
        }
    }
    return out;
}

// The white a reader sees between two neighbouring letters, per unit of height (mm): the
// area between their sewn facing profiles over the bands where both have thread, each band
// counted no deeper than `depthMM` beyond where the two come nearest (across bands too: a
// thin bar comes near in its own band only), over those bands' height. Nothing when no band
// holds thread of both.
inline std::optional<double> whiteBetween(const SewnProfile& a, const SewnProfile& b, double bandMM, double depthMM)
{
    std::vector<double> across;
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < a.right.size(); ++i)
        if (!std::isnan(a.right[i]) && !std::isnan(b.left[i])) {
            across.push_back(b.left[i] - a.right[i]);
            nearest = std::min(nearest, across.back());
        }
    if (across.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < a.right.size(); ++i)
        for (std::size_t j = 0; j < b.left.size() && !std::isnan(a.right[i]); ++j) {
            const double up = double(std::max<std::ptrdiff_t>(0, std::abs(std::ptrdiff_t(i) - std::ptrdiff_t(j)) - 1)) * bandMM;
            if (i == j || std::isnan(b.left[j]) || up >= nearest)
                continue;
            nearest = std::min(nearest, std::hypot(std::max(0.0, b.left[j] - a.right[i]), up));
        }
    double sum = 0;
    for (const double d : across)
        sum += std::min(d, nearest + depthMM);
    return sum / double(across.size());
}

// The top of a font's x-height as it sews (mm above the baseline): the top of its "x" (else
// "n"), else the cap height.
inline double sewnXHeight(const EmbroideryFont& font, double heightMM)
{
    for (const char* letter : {"x", "n"})
        if (findGlyph(font, letter)) {
            const auto e = needleExtent(LetteringLayout::generate(letteringOf(letter, font, heightMM), GenerationContext{}));
            if (std::isfinite(e.minY))
                return -e.minY;
        }
    return heightMM;
}

// Two neighbouring letters of a line: the smallest distance between their stitches, and the
// white between them as a reader sees it, over the x-height where a lowercase letter stands
// in the pair and over the cap height otherwise (NaN when they share no band).
struct LetterGap {
    double nearestMM = 0, whiteMM = 0;
    std::string pair;
};

// Calls `visit(LetterGap)` for each pair of neighbouring letters of each text.
template <typename Visit>
void forEachLetterGap(const EmbroideryFont& font, double heightMM, const std::vector<std::string>& texts, Visit visit)
{
    const double xHeight = sewnXHeight(font, heightMM);
    auto lowercase = [](const std::string& c) { return c.size() == 1 && c[0] >= 'a' && c[0] <= 'z'; };
    for (const auto& text : texts) {
        const std::string shown = textFor(font, text);
        const auto characters = letteringCharacters(shown);
        if (characters.size() < 2)
            continue;
        const auto segments = glyphSegments(letteringOf(shown, font, heightMM));
        for (std::size_t k = 0; k + 1 < segments.size(); ++k) {
            if (segments[k].empty() || segments[k + 1].empty())
                continue;
            const double top = lowercase(characters[k]) || lowercase(characters[k + 1]) ? -xHeight : -heightMM;
            const auto white = whiteBetween(sewnProfile(segments[k], top, 0), sewnProfile(segments[k + 1], top, 0),
                                            -top / kWhiteBands, kWhiteDepthShare * heightMM);
            visit(LetterGap{gapMM(segments[k], segments[k + 1]),
                            white.value_or(std::numeric_limits<double>::quiet_NaN()), characters[k] + characters[k + 1]});
        }
    }
}

// The smallest distance between the stitches of neighbouring letters of each text.
inline Gap smallestGap(const EmbroideryFont& font, double heightMM, const std::vector<std::string>& texts)
{
    Gap out;
    forEachLetterGap(font, heightMM, texts, [&](const LetterGap& g) {
        if (g.nearestMM < out.smallestMM)
            out = {g.nearestMM, g.pair};
    });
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


// ---------------------------------------------------------------------------------------
// One glyph sewn alone: its laid-out pieces, their outlines and their stitches.

// The satin with its underlay cleared, to sew its cover stitches alone.
inline DesignObject withoutUnderlay(DesignObject object)
{
    object.modifyPayload([](auto& payload) {
        if (auto* satin = std::get_if<SatinObject>(&payload))
            satin->parameters.underlay.kinds.clear();
    });
    return object;
}

// Each satin piece's cover stitches, sewn without its underlay (empty for fills and runs), by
// piece. Most measures read a glyph's stitches alone: the satins with underlay are sewn again
// without it only once their cover is first read (by any copy, on any thread).
class CoverStitches {
public:
    CoverStitches() = default;

    // One entry for each piece: its cover stitches where known (a satin without underlay, a
    // fill or a run), else the satin to sew them from.
    CoverStitches(std::vector<std::vector<Segment>> known, std::vector<std::optional<DesignObject>> unsewn)
        : sewing_(std::make_shared<Sewing>())
    {
        sewing_->stitches = std::move(known);
        sewing_->unsewn = std::move(unsewn);
    }

    std::size_t size() const { return sewing_ ? sewing_->stitches.size() : 0; }
    const std::vector<Segment>& operator[](std::size_t k) const { return sewn()[k]; }
    auto begin() const { return sewn().begin(); }
    auto end() const { return sewn().end(); }

private:
    struct Sewing {
        std::once_flag once;
        std::vector<std::vector<Segment>> stitches;
        std::vector<std::optional<DesignObject>> unsewn;
    };

    const std::vector<std::vector<Segment>>& sewn() const
    {
        static const std::vector<std::vector<Segment>> none;
        if (!sewing_)
            return none;
        std::call_once(sewing_->once, [&] {
            for (std::size_t k = 0; k < sewing_->unsewn.size(); ++k)
                if (const auto& satin = sewing_->unsewn[k])
                    sewing_->stitches[k] = stitchedSegments(generateStitches(withoutUnderlay(*satin), GenerationContext{}));
            sewing_->unsewn.clear();
        });
        return sewing_->stitches;
    }

    std::shared_ptr<Sewing> sewing_;
};

struct SewnGlyph {
    // The pieces' outlines united (cracks between pieces closed), in millimetres.
    std::vector<PolygonGeometry::Region> outline;
    // Needle segments of each piece, cover and underlay alike.
    std::vector<std::vector<Segment>> pieces;
    // Which satin piece each entry of `pieces` is (false for fills and runs).
    std::vector<bool> satin;
    // Each satin piece's cover stitches, sewn without its underlay (empty for fills and runs).
    CoverStitches cover;
};

// The objects' outlines united as the layout unites a letter's pieces (columns wound the one
// way, a run as its thread's band, cracks between pieces closed). A region with no area left
// (where a widened column's rails cross at its pointed end, 0.01 mm across) is no part of the
// glyph here: Barlow's "ç" read as two parts for the tip of its cedilla.
inline std::vector<PolygonGeometry::Region> unitedOutline(const std::vector<DesignObject>& objects)
{
    auto out = LetteringLayout::unitedOutline(objects);
    std::erase_if(out, [](const PolygonGeometry::Region& region) { return region.outline.enclosedAreaMM2() < 0.01; });
    return out;
}

// The lettering's pieces as laid out, their outlines and their stitches.
inline SewnGlyph sewLettering(const LetteringObject& lettering)
{
    SewnGlyph out;
    const auto objects = LetteringLayout::objects(lettering, false);
    std::vector<std::vector<Segment>> cover;
    std::vector<std::optional<DesignObject>> unsewn;
    for (const auto& object : objects) {
        out.pieces.push_back(stitchedSegments(generateStitches(object, GenerationContext{})));
        const auto* satin = object.as<SatinObject>();
        out.satin.push_back(satin != nullptr);
        const bool underlay = satin && !satin->parameters.underlay.kinds.empty();
        cover.push_back(satin && !underlay ? out.pieces.back() : std::vector<Segment>{});
        unsewn.push_back(underlay ? std::optional<DesignObject>(object) : std::nullopt);
    }
    out.cover = CoverStitches(std::move(cover), std::move(unsewn));
    out.outline = unitedOutline(objects);
    return out;
}

// One glyph sewn alone at the height.
inline SewnGlyph sewGlyph(const EmbroideryFont& font, const std::string& character, double heightMM)
{
    return sewLettering(letteringOf(character, font, heightMM));
}

// The glyph's outline as the font draws it, at the height: its pieces as converted, before
// lettering widens them to the narrowest satin it sews.
inline std::vector<PolygonGeometry::Region> drawnOutline(const EmbroideryFont& font, const std::string& character,
                                                         double heightMM)
{
    const auto* glyph = findGlyph(font, character);
    if (!glyph)
        return {};
    const double s = heightMM / font.capHeight;
    std::vector<DesignObject> objects;
    for (const auto& component : glyph->components) {
        objects.push_back(transformedObject(component.object(), AffineTransformMM{s, 0, 0, s, 0, 0}));
        // (A run's points thinned as the layout thins them, a band for each of its steps.)
        if (auto* run = objects.back().as<RunObject>())
            run->path = simplifiedPolyline(run->path, 0.05);
    }
    return unitedOutline(objects);
}

// Every ring of the regions, outlines and holes alike.
template <typename Visit>
void forEachRing(const std::vector<PolygonGeometry::Region>& regions, Visit&& visit)
{
    for (const auto& region : regions) {
        visit(region.outline);
        for (const auto& hole : region.holes)
            visit(hole);
    }
}

inline double distanceToOutline(const std::vector<PolygonGeometry::Region>& regions, FPoint p)
{
    double best = std::numeric_limits<double>::infinity();
    forEachRing(regions, [&](const Polyline& r) {
        for (std::size_t i = 0; i < r.points.size(); ++i)
            best = std::min(best, pointSegmentMM(p, {r.points[i], r.points[(i + 1) % r.points.size()]}));
    });
    return best;
}

// The nearest crossing of the outline from `p` along the unit vector `d`; infinity when none.
inline double rayToOutline(const std::vector<PolygonGeometry::Region>& regions, FPoint p, FPoint d)
{
    double best = std::numeric_limits<double>::infinity();
    forEachRing(regions, [&](const Polyline& r) {
        for (std::size_t i = 0; i < r.points.size(); ++i) {
            const FPoint a = r.points[i], b = r.points[(i + 1) % r.points.size()];
            const FPoint e{b.x - a.x, b.y - a.y};
            const double denominator = d.x * e.y - d.y * e.x;
            if (std::fabs(denominator) < 1e-12)
                continue;
            const FPoint w{a.x - p.x, a.y - p.y};
            const double s = (w.x * e.y - w.y * e.x) / denominator, t = (w.x * d.y - w.y * d.x) / denominator;
            if (s > 0 && t >= 0 && t <= 1)
                best = std::min(best, s);
        }
    });
    return best;
}

// Whether `p` lies inside the outline (even-odd over every ring).
inline bool insideOutline(const std::vector<PolygonGeometry::Region>& regions, FPoint p)
{
    bool inside = false;
    forEachRing(regions, [&](const Polyline& r) {
        for (std::size_t i = 0, j = r.points.size() - 1; i < r.points.size(); j = i++) {
            const FPoint a = r.points[i], b = r.points[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
    });
    return inside;
}

// The widest place of the stroke a stitch from `a` to `b` crosses: the diameter of the
// largest circle inside the outline that holds a point of the stitch. A circle is looked for
// square to the stitch from each of its points, so that a stitch beside a flat end (the last
// row of a column, of a dot, of a foot cut along the baseline) counts the stroke it closes
// rather than the sliver between it and the end.
inline double widestDiscCrossed(const std::vector<PolygonGeometry::Region>& regions, FPoint a, FPoint b)
{
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (length <= 0)
        return 0;
    const FPoint normal{-(b.y - a.y) / length, (b.x - a.x) / length};
    constexpr int kAlong = 16, kAcross = 16;
    double widest = 0;
    for (int i = 1; i < kAlong; ++i) {
        const double t = double(i) / kAlong;
        const FPoint p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        for (int k = -kAcross; k <= kAcross; ++k) {
            const double off = length / 2 * k / kAcross;
            const FPoint centre{p.x + off * normal.x, p.y + off * normal.y};
            const double radius = distanceToOutline(regions, centre);
            if (radius >= std::fabs(off) && 2 * radius > widest && insideOutline(regions, centre))
                widest = 2 * radius;
        }
    }
    return widest;
}

// How far satin cover stitches overshoot the stroke they cross, the satins sewn without
// underlay (`SewnGlyph::cover`): a centre run's steps along a narrow leg, a zigzag's under a
// dot, end inside the outline and are no rows of the satin. A cover stitch lands near the
// outline at both ends and crosses the stroke between; it should be no longer than the
// widest place it passes (twice the largest distance to the outline along it). A stitch
// spanning its stroke (its line leaves the outline just past its ends) beside a column's
// square end, where the stroke runs on square to it for half as long again as it is, crosses
// the column; beside a flat end of a shorter piece it counts the widest circle holding it.
// One lying along its stroke (its line runs on inside the outline) counts only where the
// stroke runs on square to it for less than two and a half times its length; a row of a head
// whose line runs on into the stem the head tops is as wide as the stem (`stemRunOnInto`).
// The conversion measures its rows the same way (`rowOvershoot`), but for the heads' rows. A
// row the satin divides (longer than its longest stitch) is measured whole, from rail to rail.
// The worst length over that width, and how many cover stitches exceed it by more than
// `slackMM`.
struct Overshoot {
    double worstRatio = 0;
    double longestMM = 0;
    int overlong = 0;
};

// The needle segments with each row the satin divided joined again: two equal steps of a
// divided row's length (half the longest stitch at least) running on in a straight line.
inline std::vector<Segment> dividedRowsJoined(const std::vector<Segment>& segments)
{
    std::vector<Segment> out;
    for (const auto& s : segments) {
        if (!out.empty()) {
            Segment& last = out.back();
            const double ax = last.b.x - last.a.x, ay = last.b.y - last.a.y, bx = s.b.x - s.a.x, by = s.b.y - s.a.y;
            const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
            constexpr double kDividedStepMM = 3.5;
            if (last.b.x == s.a.x && last.b.y == s.a.y && la >= kDividedStepMM && lb >= kDividedStepMM &&
                std::fabs(la - lb) <= 0.3 && std::fabs(ax * by - ay * bx) < 0.035 * la * lb && ax * bx + ay * by > 0) {
                last.b = s.b;
                continue;
            }
        }
        out.push_back(s);
    }
    return out;
}

// The width of the straight stem that a stitch's line runs on into past its end `end` (`on`
// the way on, the stitch `length` long): measured square to the stitch a quarter and a half
// of its length past the end, both sides of the stroke there running within 10° of the
// stitch; 0 where the stroke past the end is no such stem. A row of a head or a serif that
// tops a stem, from the head's outer edge to where the stem begins, is as wide as that stem:
// the head's rows beside the stem's edge are as long as those over its middle, and read
// against the gap between them and the edge they counted as overlong.
inline double stemRunOnInto(const std::vector<PolygonGeometry::Region>& outline, FPoint end, FPoint on, double length)
{
    const FPoint normal{-on.y, on.x};
    double left[2] = {0, 0}, right[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const double past = length * (i + 1) / 4;
        const FPoint p{end.x + past * on.x, end.y + past * on.y};
        if (!insideOutline(outline, p))
            return 0;
        left[i] = rayToOutline(outline, p, normal);
        right[i] = rayToOutline(outline, p, {-normal.x, -normal.y});
        if (!std::isfinite(left[i] + right[i]))
            return 0;
    }
    const double drift = std::tan(10 * std::numbers::pi / 180) * length / 4;
    if (std::fabs(left[0] - left[1]) > drift || std::fabs(right[0] - right[1]) > drift)
        return 0;
    return std::min(left[0] + right[0], left[1] + right[1]);
}

// What the measure reads: the cover stitches, or (as the font regeneration judges forms) every
// needle segment of the satins, underlay too, so that a form whose centre run steps long along
// a narrow leg costs it something and forms alike in their cover part on their underlay.
enum class OvershootOf { cover, coverAndUnderlay };

// Without `headRowsAsStems` a head's rows are read against the gap beside the stem they top
// (as the font regeneration's choices were made).
inline Overshoot satinOvershoot(const SewnGlyph& glyph, double slackMM, OvershootOf of = OvershootOf::cover,
                                bool headRowsAsStems = true)
{
    Overshoot out;
    for (std::size_t k = 0; k < glyph.pieces.size(); ++k) {
        if (!glyph.satin[k])
            continue;
        // (A glyph put together without its cover stitches is read whole.)
        const bool cover = of == OvershootOf::cover && k < glyph.cover.size();
        for (const auto& s : dividedRowsJoined(cover ? glyph.cover[k] : glyph.pieces[k])) {
            const double length = std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
            if (length < 1.0)
                continue;
            const FPoint middle{(s.a.x + s.b.x) / 2, (s.a.y + s.b.y) / 2};
            const double inner = distanceToOutline(glyph.outline, middle);
            // Stitches along the outline and those that plainly fit.
            if (inner < 0.35 || length <= 2 * inner + slackMM || distanceToOutline(glyph.outline, s.a) > 0.5 ||
                distanceToOutline(glyph.outline, s.b) > 0.5)
                continue;
            // A stitch whose line leaves the outline just past its ends spans the stroke from
            // side to side. Beside a column's square end it lies near the end's side, but the
            // stroke runs on square to it for half as long again as the stitch: it crosses the
            // column. Beside a flat end of a shorter piece (the last row of a dot, of a foot
            // cut along the baseline, of an apex) it is as wide as the stroke the end closes.
            // A stitch whose line runs on inside the outline lies along its stroke (a corner's
            // cap sewn along a bar, beside the bar's edge) and is as wide as the sliver it
            // leaves, unless its line leaves the outline just past one end and runs on at the
            // other into a straight stem along it (`stemRunOnInto`).
            const FPoint along{(s.b.x - s.a.x) / length, (s.b.y - s.a.y) / length};
            const double forward = rayToOutline(glyph.outline, middle, along),
                         backward = rayToOutline(glyph.outline, middle, {-along.x, -along.y});
            const bool spans = forward + backward <= length + slackMM;
            const FPoint normal{-along.y, along.x};
            if (rayToOutline(glyph.outline, middle, normal) + rayToOutline(glyph.outline, middle, {-normal.x, -normal.y}) >
                (spans ? 1.5 : 2.5) * length)
                continue;
            const double stem = !headRowsAsStems || spans || std::min(forward, backward) > length / 2 + slackMM / 2
                                    ? 0.0
                                    : stemRunOnInto(glyph.outline, forward > backward ? s.b : s.a,
                                                    forward > backward ? along : FPoint{-along.x, -along.y}, length);
            double widest = inner;
            for (int i = 1; i < 16; ++i) {
                const double t = i / 16.0;
                widest = std::max(widest, distanceToOutline(glyph.outline, {s.a.x + t * (s.b.x - s.a.x),
                                                                            s.a.y + t * (s.b.y - s.a.y)}));
            }
            if (spans)
                widest = std::max(widest, widestDiscCrossed(glyph.outline, s.a, s.b) / 2);
            const double width = std::max(2 * widest, stem);
            out.worstRatio = std::max(out.worstRatio, length / width);
            if (length > width + slackMM) {
                ++out.overlong;
                out.longestMM = std::max(out.longestMM, length);
            }
        }
    }
    return out;
}

// How far satin cover stitches lean off square across their stroke. Each satin piece of the
// glyph is sewn without underlay; a cover stitch whose two ends lie on a stretch of outline
// with parallel sides (the outline nearest each end runs the same way within 10°: a stem, a
// diagonal, a bowl, not a serif's corner or a junction) is measured against the normal of
// those sides, in degrees. Its ends lie on two sides facing each other across the stroke: a
// stitch with both ends on one side (a row laid along the flat end of a dot or a column)
// crosses no stroke and is not counted.
struct Lean {
    double meanDegrees = 0;
    double worstDegrees = 0;
    int stitches = 0;
};

// The cover stitches of a character's satins as lettering sews it alone, without underlay.
inline std::vector<Segment> coverStitches(const EmbroideryFont& font, const std::string& character, double heightMM)
{
    std::vector<Segment> out;
    for (const auto& object : LetteringLayout::objects(letteringOf(character, font, heightMM), false)) {
        if (!object.as<SatinObject>())
            continue;
        for (const auto& s : stitchedSegments(generateStitches(withoutUnderlay(object), GenerationContext{})))
            out.push_back(s);
    }
    return out;
}

inline Lean coverLean(const EmbroideryFont& font, const std::string& character, double heightMM)
{
    const SewnGlyph glyph = sewGlyph(font, character, heightMM);
    // The outline's direction where it comes nearest a point, and how near.
    auto nearestSide = [&](FPoint p, double& distance) {
        FPoint along{0, 0};
        distance = std::numeric_limits<double>::infinity();
        auto ring = [&](const Polyline& r) {
            for (std::size_t i = 0; i < r.points.size(); ++i) {
                const Segment side{r.points[i], r.points[(i + 1) % r.points.size()]};
                const double d = pointSegmentMM(p, side);
                if (d < distance) {
                    distance = d;
                    along = {side.b.x - side.a.x, side.b.y - side.a.y};
                }
            }
        };
        for (const auto& region : glyph.outline) {
            ring(region.outline);
            for (const auto& hole : region.holes)
                ring(hole);
        }
        return along;
    };
    Lean out;
    double sum = 0;
    std::vector<Segment> cover;
    for (const auto& piece : glyph.cover)
        cover.insert(cover.end(), piece.begin(), piece.end());
    for (const auto& s : cover) {
        const FPoint d{s.b.x - s.a.x, s.b.y - s.a.y};
        const double length = std::hypot(d.x, d.y);
        if (length < 0.8)
            continue;
        double da = 0, db = 0;
        const FPoint sa = nearestSide(s.a, da), sb = nearestSide(s.b, db);
        const double la = std::hypot(sa.x, sa.y), lb = std::hypot(sb.x, sb.y);
        if (da > 0.5 || db > 0.5 || la <= 0 || lb <= 0)
            continue;
        // Both sides one way: the one at b turned to run like the one at a.
        const double sign = sa.x * sb.x + sa.y * sb.y < 0 ? -1 : 1;
        const FPoint side{sa.x / la + sign * sb.x / lb, sa.y / la + sign * sb.y / lb};
        const double parallel = std::fabs(sa.x * sb.y - sa.y * sb.x) / (la * lb);
        const double sideLength = std::hypot(side.x, side.y);
        if (parallel > std::sin(10 * std::numbers::pi / 180) || sideLength <= 0)
            continue;
        // How far b lies off the line of the side at a, beyond what the ends' own distances
        // from their sides allow: next to nothing where both lie on one side.
        constexpr double kOneSideMM = 0.1;
        if (std::fabs(sa.x * d.y - sa.y * d.x) / la <= da + db + kOneSideMM)
            continue;
        // The angle between the stitch and the sides' normal is 90° less the one between
        // the stitch and the sides.
        const double across = std::fabs(d.x * side.x + d.y * side.y) / (length * sideLength);
        const double lean = std::asin(std::min(1.0, across)) * 180 / std::numbers::pi;
        sum += lean;
        out.worstDegrees = std::max(out.worstDegrees, lean);
        ++out.stitches;
    }
    out.meanDegrees = out.stitches > 0 ? sum / out.stitches : 0;
    return out;
}

// Thread layers: the most stitches crossing one cell of `cellMM`.
inline int mostLayers(const SewnGlyph& glyph, double cellMM)
{
    std::map<std::pair<long, long>, int> count;
    int most = 0;
    for (const auto& piece : glyph.pieces)
        for (const auto& s : piece) {
            const double length = std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
            const int steps = std::max(1, int(std::ceil(length / (cellMM / 3))));
            std::vector<std::pair<long, long>> cells;
            for (int i = 0; i <= steps; ++i) {
                const double t = double(i) / steps;
                cells.emplace_back(long(std::floor((s.a.x + t * (s.b.x - s.a.x)) / cellMM)),
                                   long(std::floor((s.a.y + t * (s.b.y - s.a.y)) / cellMM)));
            }
            std::sort(cells.begin(), cells.end());
            cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
            for (const auto& cell : cells)
                most = std::max(most, ++count[cell]);
        }
    return most;
}

// The parts of a glyph drawn apart (an accent, the dot of "!" or "i"): the smallest gap
// between the stitches of pieces whose outlines do not touch, and how many such parts there
// are. A glyph in one part has an infinite gap.
struct Parts {
    int count = 0;
    double gapMM = std::numeric_limits<double>::infinity();
};

inline Parts separateParts(const SewnGlyph& glyph)
{
    Parts out;
    out.count = int(glyph.outline.size());
    std::vector<int> partOf(glyph.pieces.size(), -1);
    for (std::size_t k = 0; k < glyph.pieces.size(); ++k) {
        if (glyph.pieces[k].empty())
            continue;
        // The part nearest the piece's first stitch.
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t r = 0; r < glyph.outline.size(); ++r) {
            const Polyline& ring = glyph.outline[r].outline;
            const FPoint p = glyph.pieces[k][glyph.pieces[k].size() / 2].a;
            double d = std::numeric_limits<double>::infinity();
            bool inside = false;
            for (std::size_t i = 0, j = ring.points.size() - 1; i < ring.points.size(); j = i++) {
                const FPoint a = ring.points[j], b = ring.points[i];
                d = std::min(d, pointSegmentMM(p, {a, b}));
                if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
                    inside = !inside;
            }
            if (inside)
                d = 0;
            if (d < best) {
                best = d;
                partOf[k] = int(r);
            }
        }
    }
    for (std::size_t a = 0; a < glyph.pieces.size(); ++a)
        for (std::size_t b = a + 1; b < glyph.pieces.size(); ++b)
            if (partOf[a] >= 0 && partOf[b] >= 0 && partOf[a] != partOf[b])
                out.gapMM = std::min(out.gapMM, gapMM(glyph.pieces[a], glyph.pieces[b]));
    return out;
}

// The sewn glyph's thread, drawn `threadMM` wide on cells of `cellMM`, and its open areas:
// each open cell's area by label, and which areas the outside reaches.
struct SewnCells {
    double minX = 0, minY = 0, cellMM = 0;
    int w = 0, h = 0;
    std::vector<int> label; // −1 on thread
    std::map<int, std::size_t> cells;
    std::map<int, bool> outside;
};

inline SewnCells sewnCells(const SewnGlyph& glyph, double threadMM, double cellMM)
{
    SewnCells out;
    out.cellMM = cellMM;
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    for (const auto& piece : glyph.pieces)
        for (const auto& s : piece)
            for (const FPoint& p : {s.a, s.b}) {
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            }
    if (!std::isfinite(minX))
        return out;
    const double margin = threadMM + 2 * cellMM;
    minX -= margin, minY -= margin;
    const int w = int(std::ceil((maxX + margin - minX) / cellMM)), h = int(std::ceil((maxY + margin - minY) / cellMM));
    out.minX = minX, out.minY = minY, out.w = w, out.h = h;
    std::vector<std::uint8_t> ink(std::size_t(w) * std::size_t(h), 0);
    const int reach = int(std::ceil(threadMM / 2 / cellMM));
    for (const auto& piece : glyph.pieces)
        for (const auto& s : piece) {
            const int x0 = std::max(0, int((std::min(s.a.x, s.b.x) - minX) / cellMM) - reach);
            const int x1 = std::min(w - 1, int((std::max(s.a.x, s.b.x) - minX) / cellMM) + reach);
            const int y0 = std::max(0, int((std::min(s.a.y, s.b.y) - minY) / cellMM) - reach);
            const int y1 = std::min(h - 1, int((std::max(s.a.y, s.b.y) - minY) / cellMM) + reach);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    if (pointSegmentMM({minX + (x + 0.5) * cellMM, minY + (y + 0.5) * cellMM}, s) <= threadMM / 2)
                        ink[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 1;
        }
    // Open areas by flood fill; the one touching the border is the outside.
    out.label.assign(ink.size(), -1);
    std::vector<bool> seen(ink.size(), false);
    for (int start = 0; start < w * h; ++start) {
        if (ink[std::size_t(start)] || seen[std::size_t(start)])
            continue;
        std::vector<int> stack{start};
        seen[std::size_t(start)] = true;
        std::size_t cells = 0;
        bool outside = false;
        while (!stack.empty()) {
            const int c = stack.back();
            stack.pop_back();
            out.label[std::size_t(c)] = start;
            ++cells;
            const int x = c % w, y = c / w;
            outside = outside || x == 0 || y == 0 || x == w - 1 || y == h - 1;
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                    continue;
                const int n = ny * w + nx;
                if (!ink[std::size_t(n)] && !seen[std::size_t(n)]) {
                    seen[std::size_t(n)] = true;
                    stack.push_back(n);
                }
            }
        }
        out.cells[start] = cells;
        out.outside[start] = outside;
    }
    return out;
}

// The areas (mm², largest first) of the enclosed counters of the sewn glyph, the thread
// drawn `threadMM` wide on cells of `cellMM`: open areas of at least `smallestMM2` that the
// outside cannot reach.
inline std::vector<double> sewnCounterAreas(const SewnGlyph& glyph, double threadMM, double cellMM,
                                            double smallestMM2)
{
    const auto grid = sewnCells(glyph, threadMM, cellMM);
    std::vector<double> counters;
    for (const auto& [label, cells] : grid.cells)
        if (!grid.outside.at(label) && double(cells) * cellMM * cellMM >= smallestMM2)
            counters.push_back(double(cells) * cellMM * cellMM);
    std::sort(counters.begin(), counters.end(), std::greater<>());
    return counters;
}

inline int sewnCounters(const SewnGlyph& glyph, double threadMM, double cellMM, double smallestMM2)
{
    return int(sewnCounterAreas(glyph, threadMM, cellMM, smallestMM2).size());
}

// Holes of the glyph's outline (its counters as drawn).
inline int outlineCounters(const SewnGlyph& glyph)
{
    int n = 0;
    for (const auto& region : glyph.outline)
        n += int(region.holes.size());
    return n;
}

// The counters of the glyphs that draw them (holes of the outline as drawn of at least
// 0.5 mm²), sewn with the thread's spread (0.4 mm): the smallest one left open, the glyphs
// where one is sewn shut (no open area of 0.1 mm² or more left inside it), and those where
// one opens to the outside (the letter sews broken round it).
struct CounterSurvey {
    double smallestMM2 = std::numeric_limits<double>::infinity();
    std::string smallestAt, closed, opened;
};

inline double ringAreaMM2(const Polyline& ring)
{
    double twice = 0;
    for (std::size_t i = 0, j = ring.points.size() - 1; i < ring.points.size(); j = i++)
        twice += ring.points[j].x * ring.points[i].y - ring.points[i].x * ring.points[j].y;
    return std::fabs(twice) / 2;
}

inline CounterSurvey counterSurvey(const EmbroideryFont& font, double heightMM, const std::string& characters)
{
    constexpr double kThreadMM = 0.4, kCellMM = 0.05, kSmallestOpenMM2 = 0.1;
    CounterSurvey out;
    for (const auto& c : letteringCharacters(characters)) {
        if (!findGlyph(font, c))
            continue;
        // (Counted on the outline as drawn: at a small size, where the layout widens every
        // column, the laid-out outline may already have closed a counter.)
        std::vector<Polyline> drawn;
        for (const auto& region : drawnOutline(font, c, heightMM))
            for (const auto& hole : region.holes)
                if (ringAreaMM2(hole) >= 0.5)
                    drawn.push_back(hole);
        if (drawn.empty())
            continue;
        const auto grid = sewnCells(sewGlyph(font, c, heightMM), kThreadMM, kCellMM);
        bool shut = false, broken = false;
        for (const auto& hole : drawn) {
            // The open areas the thread leaves inside the drawn counter: the largest enclosed
            // one is the counter as it sews.
            const std::vector<PolygonGeometry::Region> ring{PolygonGeometry::Region{hole, {}}};
            const auto box = hole.bounds();
            std::optional<double> open;
            bool outside = false;
            for (int y = 0; y < grid.h && box; ++y)
                for (int x = 0; x < grid.w; ++x) {
                    const FPoint p{grid.minX + (x + 0.5) * kCellMM, grid.minY + (y + 0.5) * kCellMM};
                    const int label = grid.label[std::size_t(y) * std::size_t(grid.w) + std::size_t(x)];
                    if (label < 0 || p.x < box->minX || p.x > box->maxX || p.y < box->minY || p.y > box->maxY ||
                        !insideOutline(ring, p))
                        continue;
                    const double area = double(grid.cells.at(label)) * kCellMM * kCellMM;
                    if (grid.outside.at(label))
                        outside = true;
                    else if (area >= kSmallestOpenMM2)
                        open = std::max(open.value_or(0.0), area);
                }
            if (open) {
                if (*open < out.smallestMM2) {
                    out.smallestMM2 = *open;
                    out.smallestAt = c;
                }
            } else if (outside) {
                broken = true;
            } else {
                shut = true;
            }
        }
        if (shut)
            out.closed += c;
        if (broken)
            out.opened += c;
    }
    return out;
}

// The dots of "i", "j", "!", "?" and the full stop sewn alone (small round solid parts of the
// sewn outline, no more than 0.3 of the height each way): the narrowest of them and the
// fewest stitches any is sewn with.
struct DotSurvey {
    double narrowestMM = std::numeric_limits<double>::infinity();
    std::size_t fewestStitches = std::numeric_limits<std::size_t>::max();
    std::string narrowestAt;
    int dots = 0;
};

inline DotSurvey dotSurvey(const EmbroideryFont& font, double heightMM)
{
    DotSurvey out;
    for (const auto& c : letteringCharacters("ij!?.")) {
        if (!findGlyph(font, c))
            continue;
        const auto glyph = sewGlyph(font, c, heightMM);
        for (const auto& region : glyph.outline) {
            const auto box = region.outline.bounds();
            if (!box || std::max(box->width(), box->height()) > 0.3 * heightMM ||
                std::max(box->width(), box->height()) > 1.6 * std::min(box->width(), box->height()) ||
                ringAreaMM2(region.outline) < 0.5 * box->width() * box->height())
                continue;
            std::size_t stitches = 0;
            for (const auto& piece : glyph.pieces)
                for (const auto& s : piece) {
                    const FPoint m{(s.a.x + s.b.x) / 2, (s.a.y + s.b.y) / 2};
                    stitches += m.x >= box->minX && m.x <= box->maxX && m.y >= box->minY && m.y <= box->maxY;
                }
            ++out.dots;
            const double side = std::min(box->width(), box->height());
            if (side < out.narrowestMM) {
                out.narrowestMM = side;
                out.narrowestAt = c;
            }
            out.fewestStitches = std::min(out.fewestStitches, stitches);
        }
    }
    return out;
}

// The jumps of a block that no trim cuts, from the last stitch to where the needle lands
// (mm): thread left lying across the fabric, loose unless stitching sewn later covers it.
struct UntrimmedJump {
    FPoint from, to;
    double lengthMM() const { return from.distance(to); }
};

inline std::vector<UntrimmedJump> untrimmedJumps(const StitchBlock& block)
{
    std::vector<UntrimmedJump> out;
    std::optional<FPoint> last;
    bool trimmed = false;
    for (const auto& record : block.stitches()) {
        const FPoint at{record.point.x / 10.0, record.point.y / 10.0};
        if (record.kind == Stitch::Kind::stitch) {
            last = at;
            trimmed = false;
        } else if (record.kind == Stitch::Kind::trim) {
            trimmed = true;
        } else if (record.kind == Stitch::Kind::jump && last && !trimmed) {
            out.push_back({*last, at});
            last = at;
        }
    }
    return out;
}

// Untrimmed jumps no longer than a short travel (2 mm): the needle hopping across a gap
// inside a letter, as between a serif and its stem.
inline int shortUntrimmedJumps(const StitchBlock& block)
{
    int n = 0;
    for (const auto& jump : untrimmedJumps(block))
        n += jump.lengthMM() <= 2.0 + 1e-9;
    return n;
}

// Trims and jumps of a whole line sewn as one lettering, per letter of the line.
struct LineCuts {
    int letters = 0;
    double trimsPerLetter = 0, jumpsPerLetter = 0;
    // Untrimmed jumps of 2 mm or less.
    double shortJumpsPerLetter = 0;
    // Untrimmed jumps longer than 2 mm: travel jumped under stitching still to come.
    double longJumpsPerLetter = 0;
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
    const auto block = LetteringLayout::generate(letteringOf(shown, font, heightMM), context);
    const auto counts = countsOf(block);
    out.trimsPerLetter = double(counts.trims) / out.letters;
    out.jumpsPerLetter = double(counts.jumps) / out.letters;
    const int shortJumps = shortUntrimmedJumps(block);
    out.shortJumpsPerLetter = double(shortJumps) / out.letters;
    out.longJumpsPerLetter = double(std::ssize(untrimmedJumps(block)) - shortJumps) / out.letters;
    return out;
}

// The gaps between neighbouring letters of each text: the smallest distance between their
// stitches, and how much more white the widest pair shows than the median pair and the
// narrowest (the spread a reader sees as uneven spacing).
struct GapSpread {
    Gap smallest;
    double medianMM = 0, widestMM = 0, narrowestMM = 0, spread = 0;
    std::string widestPair, narrowestPair;
};

inline GapSpread gapSpread(const EmbroideryFont& font, double heightMM, const std::vector<std::string>& texts)
{
    GapSpread out;
    out.narrowestMM = std::numeric_limits<double>::infinity();
    std::vector<double> all;
    forEachLetterGap(font, heightMM, texts, [&](const LetterGap& g) {
        if (g.nearestMM < out.smallest.smallestMM)
            out.smallest = {g.nearestMM, g.pair};
        if (std::isnan(g.whiteMM))
            return;
        all.push_back(g.whiteMM);
        if (g.whiteMM > out.widestMM) {
            out.widestMM = g.whiteMM;
            out.widestPair = g.pair;
        }
        if (g.whiteMM < out.narrowestMM) {
            out.narrowestMM = g.whiteMM;
            out.narrowestPair = g.pair;
        }
    });
    if (all.empty())
        return out;
    std::sort(all.begin(), all.end());
    out.medianMM = all[all.size() / 2];
    out.spread = out.medianMM > 0 ? out.widestMM / out.medianMM : 0;
    return out;
}

} // namespace qm::fontsurvey
