#include "Engine/Lettering/SansStrokes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "Engine/Lettering/LetteringText.h"

namespace qm::BuiltInFonts {
namespace {

using Runs = std::vector<std::vector<FPoint>>;

// Between the top of a letter's centre lines and the bottom of its accent's: a stroke of the
// satin (1.6 units) and a millimetre of bare fabric at 10 mm.
constexpr double kAccentGap = 2.6;

SansStroke line(const std::vector<double>& coordinates)
{
    return openStroke({points(coordinates)});
}

SansStroke apart(SansStroke stroke)
{
    stroke.apart = true;
    return stroke;
}

SansStroke railsOffItsLine(SansStroke stroke)
{
    stroke.apart = true;
    stroke.railsOffItsLine = true;
    return stroke;
}

SansStroke squareAtBends(SansStroke stroke)
{
    stroke.squareAtBends = true;
    return stroke;
}

SansStroke endsOnSides(SansStroke stroke)
{
    stroke.apart = true;
    stroke.endsOnSides = true;
    return stroke;
}

SansStroke levelEndsApart(SansStroke stroke)
{
    stroke.levelEndsApart = true;
    return stroke;
}

SansStroke dot(double x, double y)
{
    return line({x, y, x, y - 0.1});
}

std::vector<std::u32string> decomposed(const std::string& character)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    std::vector<std::u32string> out;
    if (U_FAILURE(status))
        return out;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(character);
    icu::UnicodeString result = nfd->normalize(text, status);
    if (U_FAILURE(status))
        return out;
    for (int32_t i = 0; i < result.length();) {
        const UChar32 c = result.char32At(i);
        out.push_back(std::u32string(1, char32_t(c)));
        i += U16_LENGTH(c);
    }
    return out;
}

std::string utf8(char32_t c)
{
    std::string out;
    icu::UnicodeString(UChar32(c)).toUTF8String(out);
    return out;
}

// Strokes whose ends are cut level across their slant have those ends sewn apart where the
// rows then stand squarer at 5, 10 and 25 mm ("A" "V" "W" "7" "/" "v" "w" "x" "y", the
// falling stroke of "X"); the rising stroke of "X" and the legs and arms of "k" "K" "R" lean
// the more with them at some size, and keep the cut as their column's end.
void addBaseGlyphs(SansStrokeTable& t)
{
    // Capitals: tops at −9.2, feet at −0.8.
    // The crossbar low enough that the counter above it stays open at 10 mm.
    t["A"] = {levelEndsApart(line({0.6, -0.8, 3.8, -9.2, 7.0, -0.8})), line({1.75, -3.2, 5.85, -3.2})};
    t["B"] = {line({1, -0.8, 1, -9.2}),
              openStroke({points({1, -9.2, 3.9, -9.2}), arc(3.9, -7.1, 2.1, 2.1, -90, 90), points({3.9, -5.0, 1, -5.0})}),
              openStroke({points({1, -5.0, 4.3, -5.0}), arc(4.3, -2.9, 2.1, 2.1, -90, 90), points({4.3, -0.8, 1, -0.8})})};
    // Sewn along its centre line, each row square across the bowl: the outline's own rails
    // leaned the rows towards its ends.
    t["C"] = {railsOffItsLine(openStroke({arc(4.3, -5.0, 3.5, 4.2, -50, -310)}))};
    t["D"] = {openStroke({points({1, -0.8, 1, -9.2, 3.6, -9.2}), arc(3.6, -5.0, 3.6, 4.2, -90, 90),
                          points({3.6, -0.8, 1, -0.8})})};
    t["E"] = {line({6.0, -9.2, 1, -9.2, 1, -0.8, 6.0, -0.8}), line({1, -5.0, 5.0, -5.0})};
    t["F"] = {line({6.0, -9.2, 1, -9.2, 1, -0.8}), line({1, -5.0, 5.0, -5.0})};
    // The bar sewn apart, butting onto the bowl's inner side: one column turning the corner from
    // the bowl into the bar leaned the rows of both.
    t["G"] = {openStroke({arc(4.3, -5.0, 3.5, 4.2, -45, -360)}), apart(line({7.8, -5.0, 4.8, -5.0}))};
    t["H"] = {line({1, -9.2, 1, -0.8}), line({6.6, -9.2, 6.6, -0.8}), line({1, -5.0, 6.6, -5.0})};
    t["I"] = {line({1, -9.2, 1, -0.8})};
    // The stems of "J" and "U" cut square where they turn into their bowl.
    t["J"] = {squareAtBends(openStroke({points({5.0, -9.2, 5.0, -3.2}), arc(3.0, -3.2, 2.0, 2.4, 0, 160)}))};
    t["K"] = {line({1, -9.2, 1, -0.8}), line({6.2, -9.2, 1, -3.6}), line({2.8, -5.5, 6.4, -0.8})};
    t["L"] = {line({1, -9.2, 1, -0.8, 5.8, -0.8})};
    // The stems on their own and the V between them sewn apart, its ends cut along the stems'
    // sides: one column from a stem over the top into its diagonal laid the stem's upper rows
    // from its side to the diagonal's, and the V's rows leaned along it at the vertex.
    t["M"] = {line({1, -0.8, 1, -9.2}), line({7.8, -9.2, 7.8, -0.8}), endsOnSides(line({1, -9.2, 4.4, -3.0, 7.8, -9.2}))};
    t["N"] = {line({1, -0.8, 1, -9.2, 6.6, -0.8, 6.6, -9.2})};
    t["O"] = {ellipse(4.3, -5.0, 3.5, 4.2)};
    t["P"] = {openStroke({points({1, -0.8, 1, -9.2, 4.0, -9.2}), arc(4.0, -7.0, 2.2, 2.2, -90, 90),
                          points({4.0, -4.8, 1, -4.8})})};
    t["Q"] = {ellipse(4.3, -5.0, 3.5, 4.2), line({5.0, -2.6, 7.6, -0.4})};
    t["R"] = {openStroke({points({1, -0.8, 1, -9.2, 4.0, -9.2}), arc(4.0, -7.1, 2.1, 2.1, -90, 90),
                          points({4.0, -5.0, 1, -5.0})}),
              line({3.6, -5.0, 6.4, -0.8})};
    t["S"] = {openStroke({arc(4.0, -7.1, 2.8, 2.1, -20, -270), arc(4.0, -2.9, 3.0, 2.1, -90, 160)})};
    t["T"] = {line({0.8, -9.2, 7.0, -9.2}), line({3.9, -9.2, 3.9, -0.8})};
    t["U"] = {squareAtBends(
        openStroke({points({1, -9.2, 1, -3.6}), arc(3.9, -3.6, 2.9, 2.8, 180, 0), points({6.8, -3.6, 6.8, -9.2})}))};
    t["V"] = {levelEndsApart(line({0.8, -9.2, 3.9, -0.8, 7.0, -9.2}))};
    t["W"] = {levelEndsApart(line({0.8, -9.2, 2.9, -0.8, 5.0, -7.0, 7.1, -0.8, 9.2, -9.2}))};
    // One diagonal sewn apart over the other, as "x": united, the place where they cross was
    // sewn as one block of rows level across both.
    t["X"] = {levelEndsApart(line({1, -9.2, 6.6, -0.8})), apart(levelEndsApart(line({6.6, -9.2, 1, -0.8})))};
    t["Y"] = {line({0.8, -9.2, 3.9, -5.0, 7.0, -9.2}), line({3.9, -5.0, 3.9, -0.8})};
    t["Z"] = {line({1, -9.2, 6.6, -9.2, 1, -0.8, 6.6, -0.8})};

    // Digits.
    t["0"] = {ellipse(3.8, -5.0, 2.8, 4.2)};
    t["1"] = {line({1, -7.4, 3.0, -9.2, 3.0, -0.8})};
    t["2"] = {openStroke({arc(3.7, -6.5, 2.7, 2.7, 200, 400), points({1, -0.8, 6.6, -0.8})})};
    t["3"] = {openStroke({arc(3.6, -7.1, 2.1, 2.1, 200, 450), arc(3.6, -2.9, 2.6, 2.1, -90, 160)})};
    // The bar sewn apart, crossing the stem and running under the foot of the diagonal: one
    // column turning from the diagonal into the bar laid its rows along the bar at the corner.
    t["4"] = {line({5.4, -9.2, 0.6, -2.9}), line({5.4, -9.2, 5.4, -0.8}), apart(line({0.6, -2.9, 7.0, -2.9}))};
    t["5"] = {openStroke({points({6.2, -9.2, 1.6, -9.2, 1.2, -5.4}), arc(3.8, -3.2, 2.9, 2.6, -125, 150)})};
    t["6"] = {ellipse(3.8, -3.3, 2.8, 2.5), openStroke({arc(4.6, -3.5, 3.6, 5.34, -70, -180)})};
    t["7"] = {levelEndsApart(line({0.8, -9.2, 6.6, -9.2, 2.8, -0.8}))};
    t["8"] = {ellipse(3.8, -7.1, 2.3, 2.1), ellipse(3.8, -2.95, 2.8, 2.15)};
    t["9"] = {ellipse(3.6, -6.7, 2.7, 2.5), openStroke({points({6.3, -6.7, 6.3, -3.2}), arc(3.9, -3.2, 2.4, 2.4, 0, 140)})};

    // Punctuation.
    t["."] = {dot(1.2, -0.75)};
    t[","] = {line({1.4, -1.4, 0.8, 1.2})};
    t["-"] = {line({0.8, -4.0, 4.2, -4.0})};
    t["!"] = {line({1.2, -9.2, 1.2, -3.6}), dot(1.2, -0.75)};
    t["?"] = {openStroke({arc(3.4, -7.0, 2.4, 2.2, 200, 450), points({3.4, -4.8, 3.4, -3.6})}), dot(3.4, -0.75)};
    t["'"] = {line({1.2, -9.2, 1.2, -7.0})};
    t["/"] = {levelEndsApart(line({0.8, -0.8, 4.6, -9.2}))};

    // Lower case: x-height −6.2, ascenders −9.2, descenders 2.2.
    // A bowl whose ends join a stem standing at its right: the stem is the bowl's right side,
    // clear of the curve, so that the letter cannot read as "o".
    // Sewn apart, the stem is a straight column the bowl's ends lie under: united with the
    // bowl, the two sewed as one ring whose rows turned round the stem.
    t["a"] = {openStroke({points({5.8, -5.4}), arc(3.2, -3.5, 2.4, 2.7, -40, -320), points({5.8, -1.6})}),
              apart(line({5.8, -6.2, 5.8, -0.8}))};
    t["b"] = {line({1, -9.2, 1, -0.8}), ellipse(3.4, -3.5, 2.4, 2.7)};
    t["c"] = {openStroke({arc(3.4, -3.5, 2.6, 2.7, -45, -315)})};
    t["d"] = {ellipse(3.2, -3.5, 2.4, 2.7), line({5.6, -9.2, 5.6, -0.8})};
    // The bar below the middle and the tail short of it, so that the eye and the mouth stay
    // open once the thread spreads. Bar and bowl are sewn apart: the bowl in one column from
    // the bar round to the tail, the bar running under its left side and out to the right
    // (one column round the eye crowded its rows into the corners where the bar meets it).
    t["e"] = {apart(line({0.8, -3.2, 5.9, -3.2})),
              apart(openStroke({points({5.9, -3.2}), arc(3.35, -3.5, 2.55, 2.7, -6.5, -300)}))};
    // The stem straight up to its arch, sewn on its own, and the arch sewn along its line from
    // the stem's square top: one column round both leaned every row of the stem, and sewn with
    // the stem the bar's rows ran along it. The bar, its rows now across it, is drawn a tenth
    // longer at each end, which the rows along it had reached with their pull.
    t["f"] = {line({2.0, -0.8, 2.0, -6.6}), line({-0.1, -6.2, 4.3, -6.2}),
              railsOffItsLine(openStroke({points({2.0, -6.6}), arc(3.6, -7.4, 1.6, 1.8, -180, -20)}))};
    // The bowl's ends under a stem sewn apart, as in "a", and the tail sewn along its line from
    // the stem's square foot: with a whole bowl the stem's top went into the bowl's column, a
    // patch of rows along the stem.
    t["g"] = {openStroke({points({5.6, -5.4}), arc(3.2, -3.5, 2.4, 2.7, -40, -320), points({5.6, -1.6})}),
              apart(line({5.6, -6.2, 5.6, -0.6})),
              railsOffItsLine(openStroke({points({5.6, -0.6}), arc(3.4, 0.2, 2.2, 2.0, 0, 145)}))};
    // The arch sewn apart from the place it leaves the stem's side: united with the stem, its
    // rows leaned where it left the stem and all down the leg.
    t["h"] = {line({1, -9.2, 1, -0.8}), apart(openStroke({arc(3.4, -4.0, 2.4, 2.2, 180, 360), points({5.8, -4.0, 5.8, -0.8})}))};
    t["i"] = {line({1, -6.2, 1, -0.8}), line({1, -8.6, 1, -8.7})};
    // As "t": the stem on its own, the hook sewn along its line from the stem's square foot.
    t["j"] = {line({2.6, -6.2, 2.6, 0.4}), railsOffItsLine(openStroke({points({2.6, 0.4}), arc(1.2, 1.2, 1.4, 1.0, 0, 150)})),
              line({2.6, -8.6, 2.6, -8.7})};
    t["k"] = {line({1, -9.2, 1, -0.8}), line({5.0, -6.2, 1, -3.0}), line({2.6, -4.2, 5.2, -0.8})};
    t["l"] = {line({1, -9.2, 1, -0.8})};
    // The legs cut square under their arches.
    t["m"] = {line({1, -6.2, 1, -0.8}),
              squareAtBends(openStroke({arc(2.8, -4.3, 1.8, 1.9, 180, 360), points({4.6, -4.3, 4.6, -0.8})})),
              squareAtBends(openStroke({arc(6.4, -4.3, 1.8, 1.9, 180, 360), points({8.2, -4.3, 8.2, -0.8})}))};
    t["n"] = {line({1, -6.2, 1, -0.8}), openStroke({arc(3.2, -4.1, 2.2, 2.1, 180, 360), points({5.4, -4.1, 5.4, -0.8})})};
    t["o"] = {ellipse(3.2, -3.5, 2.4, 2.7)};
    t["p"] = {line({1, -6.2, 1, 2.2}), ellipse(3.4, -3.5, 2.4, 2.7)};
    // As "g": the bowl's ends under a stem sewn apart.
    t["q"] = {openStroke({points({5.6, -5.4}), arc(3.2, -3.5, 2.4, 2.7, -40, -320), points({5.6, -1.6})}),
              apart(line({5.6, -6.2, 5.6, 2.2}))};
    t["r"] = {line({1, -6.2, 1, -0.8}), openStroke({arc(3.4, -4.0, 2.4, 2.2, 180, 300)})};
    t["s"] = {openStroke({arc(3.1, -4.85, 2.0, 1.35, -20, -270), arc(3.1, -2.15, 2.2, 1.35, -90, 160)})};
    // The stem sewn on its own down to its hook, the hook along its line from the stem's square
    // foot: one column round both shared the hook's short inner side out over the stem, and
    // every row of the stem leaned.
    t["t"] = {line({2.2, -8.2, 2.2, -2.8}), line({0.2, -6.2, 4.4, -6.2}),
              railsOffItsLine(openStroke({points({2.2, -2.8}), arc(3.6, -2.0, 1.4, 1.2, 180, 60)}))};
    t["u"] = {openStroke({points({1, -6.2, 1, -3.0}), arc(3.2, -3.0, 2.2, 2.2, 180, 0)}), line({5.4, -6.2, 5.4, -0.8})};
    t["v"] = {levelEndsApart(line({0.8, -6.2, 3.4, -0.8, 6.0, -6.2}))};
    // The middle apex at the x-height, as tall as the outer strokes: a lower one left its legs
    // too short to sew square, their rows fanned out from the corners under it.
    t["w"] = {levelEndsApart(line({0.8, -6.2, 2.6, -0.8, 4.4, -6.2, 6.2, -0.8, 8.0, -6.2}))};
    // The second diagonal sewn apart, over the first where they cross, each square across it.
    t["x"] = {levelEndsApart(line({1, -6.2, 5.4, -0.8})), apart(levelEndsApart(line({5.4, -6.2, 1, -0.8})))};
    t["y"] = {levelEndsApart(line({0.8, -6.2, 3.5, -0.6})), levelEndsApart(line({6.0, -6.2, 2.0, 2.2}))};
    t["z"] = {line({1, -6.2, 5.4, -6.2, 1, -0.8, 5.4, -0.8})};
}

SansStrokeTable buildTable()
{
    SansStrokeTable table;
    addBaseGlyphs(table);
    const std::string accented = "ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝŸàáâãäåçèéêëìíîïñòóôõöùúûüýÿ";
    for (const auto& character : splitCharacters(accented))
        composeAccents(table, character);
    table["’"] = table["'"];
    table["‘"] = table["'"];
    return table;
}

} // namespace

std::vector<FPoint> points(const std::vector<double>& coordinates)
{
    std::vector<FPoint> out;
    for (std::size_t i = 0; i + 1 < coordinates.size(); i += 2)
        out.push_back({coordinates[i], coordinates[i + 1]});
    return out;
}

std::vector<FPoint> arc(double cx, double cy, double rx, double ry, double from, double to)
{
    const int segments = std::max(4, int(std::ceil(std::fabs(to - from) / 6.0)));
    std::vector<FPoint> out;
    out.reserve(std::size_t(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        const double theta = (from + (to - from) * i / segments) * std::numbers::pi / 180.0;
        out.push_back({cx + rx * std::cos(theta), cy + ry * std::sin(theta)});
    }
    return out;
}

SansStroke ellipse(double cx, double cy, double rx, double ry)
{
    auto ring = arc(cx, cy, rx, ry, 0, 360);
    ring.pop_back();
    return SansStroke{std::move(ring), true};
}

SansStroke openStroke(const std::vector<std::vector<FPoint>>& runs)
{
    SansStroke stroke;
    for (const auto& run : runs)
        stroke.points.insert(stroke.points.end(), run.begin(), run.end());
    return stroke;
}

void composeAccents(SansStrokeTable& table, const std::string& character)
{
    const auto scalars = decomposed(character);
    if (scalars.size() != 2)
        return;
    const auto base = table.find(utf8(scalars[0][0]));
    if (base == table.end())
        return;
    std::vector<SansStroke> strokes = base->second;
    if (base->first == "i" && !strokes.empty())
        strokes.resize(1);

    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
    bool any = false;
    for (const auto& stroke : strokes)
        for (const auto& p : stroke.points) {
            any = true;
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    const double cx = any ? (minX + maxX) / 2 : 0.0;
    // Accents over the letter have the bottom of their centre lines kAccentGap above its top
    // one, so that every accent stands the same sewn gap clear of its letter; the cedilla
    // hangs from the foot.
    const double bottom = any ? minY - kAccentGap : -9.2 - kAccentGap;
    auto at = [&](std::vector<double> offsets) {
        for (std::size_t i = 0; i + 1 < offsets.size(); i += 2) {
            offsets[i] += cx;
            offsets[i + 1] += bottom;
        }
        SansStroke stroke = line(offsets);
        stroke.accent = true;
        return stroke;
    };
    switch (scalars[1][0]) {
    case U'\u0300':
        // Falling from upper left to lower right, steep enough to tell from the acute.
        strokes.push_back(at({-0.9, -2.0, 0.9, 0.1}));
        break;
    case U'\u0301':
        strokes.push_back(at({-0.9, 0.1, 0.9, -2.0}));
        break;
    case U'\u0302':
        // Two legs sewn apart, the right one butting onto the left under its top: one column
        // round the apex turned its rows round it.
        strokes.push_back(apart(at({-1.8, 0, 0, -1.8})));
        strokes.push_back(apart(at({0, -1.8, 1.8, 0})));
        break;
    case U'\u0303': {
        // One wave: up over the left half, down over the right, curving no tighter than
        // the stroke is wide.
        std::vector<double> wave;
        for (int i = 0; i <= 16; ++i) {
            const double x = -2.3 + 4.6 * i / 16;
            wave.push_back(x);
            wave.push_back(-0.95 + 0.75 * std::sin(std::numbers::pi * x / 2.3));
        }
        strokes.push_back(at(wave));
        break;
    }
    case U'\u0308':
        strokes.push_back(at({-1.6, 0.05, -1.6, -0.05}));
        strokes.push_back(at({1.6, 0.05, 1.6, -0.05}));
        break;
    case U'\u030A': {
        // Wide enough that its hole stays open inside a satin.
        SansStroke ring = ellipse(cx, bottom - 2.0, 1.8, 1.8);
        ring.accent = true;
        strokes.push_back(std::move(ring));
        break;
    }
    case U'\u0327': {
        // Hanging from the foot: its centre line starts half a satin stroke below the
        // letter's, where the letter's ink ends.
        const double cy = any ? maxY + 0.8 : 0.0;
        SansStroke cedilla = line({cx + 0.1, cy, cx + 0.9, cy + 0.8, cx + 0.1, cy + 1.7, cx - 0.8, cy + 1.7});
        cedilla.accent = true;
        strokes.push_back(std::move(cedilla));
        break;
    }
    default:
        return;
    }
    table[character] = std::move(strokes);
}

const SansStrokeTable& sansStrokes()
{
    static const SansStrokeTable table = buildTable();
    return table;
}

} // namespace qm::BuiltInFonts
