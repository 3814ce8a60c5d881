// The letters of the two Sans fonts as they sew at 10 mm, measured on their stitches with the
// thread's spread: counters that stay open, letters that read as themselves, accents that
// stand clear of their letter and keep their shape, dots that show, and a satin alphabet
// without fill patches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/SansStrokes.h"
#include "tests/Engine/Generation/StitchPng.h"
#include "tests/Engine/Production/FontSurvey.h"

namespace qm {
namespace {

using namespace fontsurvey;

// Sewn thread covers about 0.2 mm either side of a stitch's line.
constexpr double kThreadRadiusMM = 0.2;
constexpr double kCellMM = 0.05;

using Segments = std::vector<Segment>;

// The stitched segments of each laid-out object of one character sewn alone at `heightMM`.
std::vector<Segments> objectSegments(const EmbroideryFont& font, const std::string& character, double heightMM)
{
    std::vector<Segments> out;
    for (const auto& object : LetteringLayout::objects(letteringOf(character, font, heightMM), false))
        out.push_back(stitchedSegments(generateStitches(object, GenerationContext{})));
    return out;
}

Segments joined(const std::vector<Segments>& parts)
{
    Segments out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Extent extentOf(const Segments& segments)
{
    Extent e;
    for (const auto& s : segments)
        for (const auto& p : {s.a, s.b}) {
            e.minX = std::min(e.minX, p.x);
            e.maxX = std::max(e.maxX, p.x);
            e.minY = std::min(e.minY, p.y);
            e.maxY = std::max(e.maxY, p.y);
        }
    return e;
}

// The cells of a grid the sewn thread covers.
struct Coverage {
    double x0 = 0, y0 = 0;
    int width = 0, height = 0;
    std::vector<char> on;

    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && on[std::size_t(y * width + x)]; }
    double cx(int x) const { return x0 + (x + 0.5) * kCellMM; }
    double cy(int y) const { return y0 + (y + 0.5) * kCellMM; }
};

Coverage coverageOf(const Segments& segments)
{
    Coverage c;
    const Extent e = extentOf(segments);
    if (!std::isfinite(e.minX))
        return c;
    c.x0 = e.minX - 1;
    c.y0 = e.minY - 1;
    c.width = int(std::ceil((e.maxX - e.minX + 2) / kCellMM));
    c.height = int(std::ceil((e.maxY - e.minY + 2) / kCellMM));
    c.on.assign(std::size_t(c.width * c.height), 0);
    for (const auto& s : segments) {
        const int xa = int((std::min(s.a.x, s.b.x) - kThreadRadiusMM - c.x0) / kCellMM);
        const int xb = int((std::max(s.a.x, s.b.x) + kThreadRadiusMM - c.x0) / kCellMM) + 1;
        const int ya = int((std::min(s.a.y, s.b.y) - kThreadRadiusMM - c.y0) / kCellMM);
        const int yb = int((std::max(s.a.y, s.b.y) + kThreadRadiusMM - c.y0) / kCellMM) + 1;
        for (int y = std::max(ya, 0); y <= std::min(yb, c.height - 1); ++y)
            for (int x = std::max(xa, 0); x <= std::min(xb, c.width - 1); ++x)
                if (pointSegmentMM({c.cx(x), c.cy(y)}, s) <= kThreadRadiusMM)
                    c.on[std::size_t(y * c.width + x)] = 1;
    }
    return c;
}

struct Counter {
    double areaMM2 = 0;
    FPoint centroid;
};

// The bare places the thread closes all round, largest first; pinholes between neighbouring
// stitches (under 0.1 mm²) left out.
std::vector<Counter> counters(const Coverage& c)
{
    std::vector<int> label(c.on.size(), 0);
    std::vector<Counter> out;
    int next = 0;
    for (int start = 0; start < c.width * c.height; ++start) {
        if (c.on[std::size_t(start)] || label[std::size_t(start)])
            continue;
        ++next;
        bool outside = false;
        std::int64_t cells = 0;
        double sx = 0, sy = 0;
        std::deque<int> queue{start};
        label[std::size_t(start)] = next;
        while (!queue.empty()) {
            const int k = queue.front();
            queue.pop_front();
            ++cells;
            const int x = k % c.width, y = k / c.width;
            sx += c.cx(x);
            sy += c.cy(y);
            if (x == 0 || y == 0 || x == c.width - 1 || y == c.height - 1)
                outside = true;
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= c.width || ny >= c.height)
                    continue;
                const int n = ny * c.width + nx;
                if (c.on[std::size_t(n)] || label[std::size_t(n)])
                    continue;
                label[std::size_t(n)] = next;
                queue.push_back(n);
            }
        }
        const double area = double(cells) * kCellMM * kCellMM;
        if (!outside && area >= 0.1)
            out.push_back({area, {sx / double(cells), sy / double(cells)}});
    }
    std::sort(out.begin(), out.end(), [](const Counter& a, const Counter& b) { return a.areaMM2 > b.areaMM2; });
    return out;
}

double smallestDistanceMM(const Segments& a, const Segments& b)
{
    return gapMM(a, b);
}

// One accented letter sewn alone, its stitches split into the accent (the objects wholly
// above the top, or below the foot, of the letter sewn without it) and the letter.
struct Accented {
    Segments accent, letter;
    std::vector<Segments> accentParts;
};

Accented splitAccent(const EmbroideryFont& font, const std::string& character, const std::string& base,
                     double heightMM)
{
    // "ı" is the stem of "i" without its dot.
    const auto plainParts = objectSegments(font, base == "ı" ? "i" : base, heightMM);
    Extent plain = extentOf(joined(plainParts));
    if (base == "ı")
        for (const auto& part : plainParts) {
            const Extent e = extentOf(part);
            if (e.maxY - e.minY > 3)
                plain = e;
        }
    Accented out;
    for (auto& part : objectSegments(font, character, heightMM)) {
        const Extent e = extentOf(part);
        if (!std::isfinite(e.minX))
            continue;
        if (e.maxY < plain.minY + 0.05 || e.minY > plain.maxY - 0.05) {
            out.accent.insert(out.accent.end(), part.begin(), part.end());
            out.accentParts.push_back(std::move(part));
        } else {
            out.letter.insert(out.letter.end(), part.begin(), part.end());
        }
    }
    return out;
}

// Points of the segments, each end once.
std::vector<FPoint> pointsOf(const Segments& segments)
{
    std::vector<FPoint> out;
    for (const auto& s : segments) {
        out.push_back(s.a);
        out.push_back(s.b);
    }
    return out;
}

// The slope of the accent's long axis in degrees: positive where it falls from upper left to
// lower right (a grave), negative for an acute.
double axisDegrees(const Segments& segments)
{
    const auto points = pointsOf(segments);
    double mx = 0, my = 0;
    for (const auto& p : points) {
        mx += p.x;
        my += p.y;
    }
    mx /= double(points.size());
    my /= double(points.size());
    double sxx = 0, syy = 0, sxy = 0;
    for (const auto& p : points) {
        sxx += (p.x - mx) * (p.x - mx);
        syy += (p.y - my) * (p.y - my);
        sxy += (p.x - mx) * (p.y - my);
    }
    return 0.5 * std::atan2(2 * sxy, sxx - syy) * 180 / std::numbers::pi;
}

const EmbroideryFont& sansFont(bool satin)
{
    return satin ? BuiltInFonts::satinSans() : BuiltInFonts::runSans();
}

const char* fontName(bool satin)
{
    return satin ? "satin Sans" : "run Sans";
}

// Every closed counter of the Sans letters stays open once the thread spreads: at least
// 1 mm² at 10 mm, as many as the letter draws. The eye of the satin "e" was 0.35 mm².
TEST(SansGlyphs, CountersStayOpenAtTenMillimetres)
{
    registerLetteringGeneration();
    const std::map<std::string, std::size_t> expected = {
        {"A", 1}, {"B", 2}, {"D", 1}, {"O", 1}, {"P", 1}, {"Q", 1}, {"R", 1}, {"0", 1}, {"4", 1}, {"6", 1},
        {"8", 2}, {"9", 1}, {"a", 1}, {"b", 1}, {"d", 1}, {"e", 1}, {"g", 1}, {"o", 1}, {"p", 1}, {"q", 1},
        {"è", 1}, {"é", 1}, {"ê", 1}, {"ë", 1}, {"à", 1}, {"ä", 1}, {"ö", 1}, {"Ö", 1}, {"Å", 2}, {"å", 2}};
    for (const bool satin : {true, false})
        for (const auto& [character, count] : expected) {
            const auto areas = counters(coverageOf(joined(objectSegments(sansFont(satin), character, 10))));
            SCOPED_TRACE(std::string(fontName(satin)) + " ‘" + character + "’");
            ASSERT_EQ(areas.size(), count);
            EXPECT_GE(areas.back().areaMM2, 1.0);
        }
}

// The stem of "a" stands clear of its bowl: at most a sixth of the bowl's centre line lies
// within half a stroke of the stem's (where it joins it). The bowl was a whole ellipse with
// the stem on its right edge, 28 % of it under the stem: the satin "a" sewed as an "o".
TEST(SansGlyphs, TheStemOfAStandsClearOfItsBowl)
{
    const auto& a = BuiltInFonts::sansStrokes().at("a");
    ASSERT_EQ(a.size(), 2u);
    const auto& stem = a[1].points;
    ASSERT_EQ(stem.size(), 2u);
    ASSERT_EQ(stem[0].x, stem[1].x);
    auto bowl = a[0].points;
    if (a[0].closed)
        bowl.push_back(bowl.front());
    double length = 0, near = 0;
    for (std::size_t i = 1; i < bowl.size(); ++i) {
        const int steps = 50;
        const double piece = bowl[i - 1].distance(bowl[i]) / steps;
        for (int k = 0; k < steps; ++k) {
            const double t = (k + 0.5) / steps;
            const FPoint p{bowl[i - 1].x + (bowl[i].x - bowl[i - 1].x) * t, bowl[i - 1].y + (bowl[i].y - bowl[i - 1].y) * t};
            length += piece;
            if (std::fabs(p.x - stem[0].x) < 0.8)
                near += piece;
        }
    }
    EXPECT_LE(near / length, 1.0 / 6);
}

// ... and the satin "a" sews that stem as a straight column of its own, the height of the
// letter, with the bowl's ends laid over it: united with the bowl, the two were one ring,
// its rows turning round the stem, and the letter read as "o" once sewn.
TEST(SansGlyphs, TheSatinAHasAStraightStem)
{
    registerLetteringGeneration();
    for (const std::string letter : {"a", "à", "ä", "å"}) {
        // The tallest satin whose rails both run up and down, narrower than the 1.6 mm stroke
        // (the x-height is 7 mm).
        double tallest = 0;
        for (const auto& object : LetteringLayout::objects(letteringOf(letter, BuiltInFonts::satinSans(), 10), false))
            if (const auto* satin = object.as<SatinObject>()) {
                const auto left = satin->rails.left.bounds(), right = satin->rails.right.bounds();
                if (left && right && left->width() < 0.5 && right->width() < 0.5)
                    tallest = std::max(tallest, std::min(left->height(), right->height()));
            }
        EXPECT_GE(tallest, 5.0) << letter;
    }
}

// The crossbars of "f" and "t" reach past the stem on the left: the satin "f"'s was a
// 0.4 mm nub there, and the letter read as a tall "r".
TEST(SansGlyphs, CrossbarsReachPastTheStem)
{
    registerLetteringGeneration();
    for (const bool satin : {true, false}) {
        SCOPED_TRACE(fontName(satin));
        const auto& font = sansFont(satin);
        // The crossbar of "f" reaches at least 1 mm left of the stem's left edge (measured
        // half-way between the crossbar and the baseline), and "t" likewise.
        for (const std::string letter : {"f", "t"}) {
            const Coverage c = coverageOf(joined(objectSegments(font, letter, 10)));
            auto leftmostInRow = [&](double y) {
                const int row = int((y - c.y0) / kCellMM);
                for (int x = 0; x < c.width; ++x)
                    if (c.at(x, row))
                        return c.cx(x);
                return std::numeric_limits<double>::infinity();
            };
            // The bar lies on the x-height's centre line (the run's lines are scaled to reach
            // the ink box).
            const double bar = leftmostInRow(satin ? -6.2 : -5.4 * 10 / 8.4);
            const double stem = leftmostInRow(-2.5);
            EXPECT_GE(stem - bar, 1.0) << letter;
        }
    }
}

struct AccentCase {
    const char* character;
    const char* base;
};

const std::vector<AccentCase> kAccentsAbove = {
    {"À", "A"}, {"Á", "A"}, {"Â", "A"}, {"Ã", "A"}, {"Ä", "A"}, {"Å", "A"}, {"È", "E"}, {"É", "E"}, {"Ê", "E"},
    {"Ë", "E"}, {"Ì", "I"}, {"Í", "I"}, {"Î", "I"}, {"Ï", "I"}, {"Ñ", "N"}, {"Ò", "O"}, {"Ó", "O"}, {"Ô", "O"},
    {"Õ", "O"}, {"Ö", "O"}, {"Ù", "U"}, {"Ú", "U"}, {"Û", "U"}, {"Ü", "U"}, {"Ý", "Y"}, {"Ÿ", "Y"}, {"à", "a"},
    {"á", "a"}, {"â", "a"}, {"ã", "a"}, {"ä", "a"}, {"å", "a"}, {"è", "e"}, {"é", "e"}, {"ê", "e"}, {"ë", "e"},
    {"ì", "ı"}, {"í", "ı"}, {"î", "ı"}, {"ï", "ı"}, {"ñ", "n"}, {"ò", "o"}, {"ó", "o"}, {"ô", "o"}, {"õ", "o"},
    {"ö", "o"}, {"ù", "u"}, {"ú", "u"}, {"û", "u"}, {"ü", "u"}, {"ý", "y"}, {"ÿ", "y"}};

// Every accent stands clear of its letter by a sewn gap, at the same height above the
// letter's top over all the letters: the satin Sans's accents sat 0.8 mm above A, E, O but
// 2.4 mm above I and U, the run Sans's floated 2.65–3.4 mm.
TEST(SansGlyphs, AccentsStandClearAtOneHeight)
{
    registerLetteringGeneration();
    for (const bool satin : {true, false}) {
        double lowest = std::numeric_limits<double>::infinity(), highest = 0;
        std::string lowestAt, highestAt;
        for (const auto& c : kAccentsAbove) {
            const auto split = splitAccent(sansFont(satin), c.character, c.base, 10);
            SCOPED_TRACE(std::string(fontName(satin)) + " ‘" + c.character + "’");
            ASSERT_FALSE(split.accent.empty());
            ASSERT_FALSE(split.letter.empty());
            // Stands clear of the letter everywhere, and at the same height above its top.
            EXPECT_GE(smallestDistanceMM(split.accent, split.letter), 0.5);
            const double gap = extentOf(split.letter).minY - extentOf(split.accent).maxY;
            if (gap < lowest) {
                lowest = gap;
                lowestAt = c.character;
            }
            if (gap > highest) {
                highest = gap;
                highestAt = c.character;
            }
        }
        EXPECT_GE(lowest, 0.5) << fontName(satin) << " at ‘" << lowestAt << "’";
        EXPECT_LE(highest, 1.6) << fontName(satin) << " at ‘" << highestAt << "’";
        EXPECT_LE(highest - lowest, 0.6) << fontName(satin) << ": ‘" << lowestAt << "’ " << lowest << " mm, ‘"
                                         << highestAt << "’ " << highest << " mm";
    }
}

// Each accent keeps the shape that tells it from the others: grave and acute slant opposite
// ways (they were the same 2.6 × 2.5 mm blob), the circumflex peaks in its middle, the tilde
// rises on the left and falls on the right, the diaeresis is two dots of a real size, the ring
// keeps its hole open, and the cedilla hangs from the letter's foot.
TEST(SansGlyphs, AccentsKeepTheirShapes)
{
    registerLetteringGeneration();
    for (const bool satin : {true, false}) {
        const auto& font = sansFont(satin);
        for (const auto& [a, base] : std::vector<std::pair<std::string, std::string>>{{"A", "A"}, {"a", "a"}}) {
            SCOPED_TRACE(std::string(fontName(satin)) + " over ‘" + a + "’");
            const bool capital = a == "A";
            const auto grave = splitAccent(font, capital ? "À" : "à", base, 10).accent;
            const auto acute = splitAccent(font, capital ? "Á" : "á", base, 10).accent;
            ASSERT_FALSE(grave.empty());
            ASSERT_FALSE(acute.empty());
            EXPECT_GE(axisDegrees(grave), 30.0);
            EXPECT_LE(axisDegrees(acute), -30.0);

            const auto circumflex = splitAccent(font, capital ? "Â" : "â", base, 10).accent;
            ASSERT_FALSE(circumflex.empty());
            const Extent ce = extentOf(circumflex);
            FPoint top{0, std::numeric_limits<double>::infinity()};
            double leftEnd = -1e9, rightEnd = -1e9; // the lowest point of each outer fifth
            for (const auto& p : pointsOf(circumflex)) {
                if (p.y < top.y)
                    top = p;
                if (p.x < ce.minX + 0.2 * (ce.maxX - ce.minX))
                    leftEnd = std::max(leftEnd, p.y);
                if (p.x > ce.maxX - 0.2 * (ce.maxX - ce.minX))
                    rightEnd = std::max(rightEnd, p.y);
            }
            EXPECT_NEAR(top.x, (ce.minX + ce.maxX) / 2, 0.15 * (ce.maxX - ce.minX));
            // The ends of the legs stand at least 0.8 mm below the peak.
            EXPECT_GE(std::min(leftEnd, rightEnd) - ce.minY, 0.8);

            // The tilde's top edge: higher over its left part than over its right part, and
            // lower again at the very left.
            const auto tilde = splitAccent(font, capital ? "Ã" : "ã", base, 10).accent;
            ASSERT_FALSE(tilde.empty());
            const Coverage t = coverageOf(tilde);
            std::vector<double> edge;
            for (int x = 0; x < t.width; ++x)
                for (int y = 0; y < t.height; ++y)
                    if (t.at(x, y)) {
                        edge.push_back(t.cy(y));
                        break;
                    }
            ASSERT_GE(edge.size(), 20u);
            const auto third = edge.size() / 3;
            const double leftTop = *std::min_element(edge.begin(), edge.begin() + long(third));
            const double rightTop = *std::min_element(edge.end() - long(third), edge.end());
            const auto lowestAt = std::max_element(edge.begin() + long(third), edge.end());
            EXPECT_GE(rightTop - leftTop, 0.5);
            EXPECT_GE(*lowestAt - leftTop, 0.8);
            EXPECT_GE(edge.front() - leftTop, 0.3);

            const auto diaeresis = splitAccent(font, capital ? "Ä" : "ä", base, 10);
            ASSERT_EQ(diaeresis.accentParts.size(), 2u);
            // Round dots, about as wide as tall (the satin's were 2.2 mm wide and 1.6 mm tall,
            // two dashes side by side; the run's star of three stitches is 1.2 by 1.0 mm).
            for (const auto& dot : diaeresis.accentParts) {
                const Extent e = extentOf(dot);
                EXPECT_GE(e.maxX - e.minX, 0.8);
                EXPECT_GE(e.maxY - e.minY, 0.8);
                EXPECT_LE(e.maxX - e.minX, 1.25 * (e.maxY - e.minY));
            }
            EXPECT_GE(smallestDistanceMM(diaeresis.accentParts[0], diaeresis.accentParts[1]), 0.5);

            const auto ring = splitAccent(font, capital ? "Å" : "å", base, 10).accent;
            ASSERT_FALSE(ring.empty());
            const auto hole = counters(coverageOf(ring));
            ASSERT_EQ(hole.size(), 1u);
            EXPECT_GE(hole[0].areaMM2, 1.0);
        }
        // The cedilla hangs from the letter's foot: the thread reaches well below the foot
        // with no bare band between them (it floated 0.8 mm below the satin "c", 0.9 mm
        // below the run's).
        for (const auto& [c, base] : std::vector<std::pair<std::string, std::string>>{{"Ç", "C"}, {"ç", "c"}}) {
            SCOPED_TRACE(std::string(fontName(satin)) + " ‘" + c + "’");
            const double foot = extentOf(joined(objectSegments(font, base, 10))).maxY;
            const Segments sewn = joined(objectSegments(font, c, 10));
            const Extent e = extentOf(sewn);
            EXPECT_GE(e.maxY - foot, 1.5);
            const Coverage cover = coverageOf(sewn);
            double bare = 0, band = 0;
            for (int y = int((foot - cover.y0) / kCellMM); y < cover.height && cover.cy(y) < e.maxY; ++y) {
                bool any = false;
                for (int x = 0; x < cover.width && !any; ++x)
                    any = cover.at(x, y);
                band = any ? 0 : band + kCellMM;
                bare = std::max(bare, band);
            }
            EXPECT_LE(bare, 0.051);
        }
    }
}

// Dots show once sewn: the dots of "i", "j", "!", "?" and the full stop cover at least 0.9 mm
// each way at 10 mm with several stitches, and half that at 5 mm (the run Sans's were knots
// of two or three stitches 0.3–0.4 mm across; at 5 mm its dots then came to one stitch
// 0.3 mm long, every point of their rim as close to the centre they end at as a needle
// sews cleanly, and dropped for it).
TEST(SansGlyphs, DotsShow)
{
    registerLetteringGeneration();
    struct Size {
        bool satin;
        double heightMM, leastAcrossMM;
        std::size_t leastStitches;
    };
    for (const Size size : {Size{true, 10, 0.9, 6}, Size{false, 10, 0.9, 6}, Size{false, 5, 0.45, 5}})
        for (const bool satin : {size.satin})
            for (const std::string c : {"i", "j", "!", "?", ".", "ï"}) {
                SCOPED_TRACE(std::string(fontName(satin)) + " ‘" + c + "’ at " + std::to_string(int(size.heightMM)) +
                             " mm");
                const auto parts = objectSegments(sansFont(satin), c, size.heightMM);
                int dots = 0;
                for (const auto& part : parts) {
                    const Extent e = extentOf(part);
                    if (!std::isfinite(e.minX) || std::max(e.maxX - e.minX, e.maxY - e.minY) > 0.26 * size.heightMM)
                        continue;
                    ++dots;
                    EXPECT_GE(e.maxX - e.minX, size.leastAcrossMM);
                    EXPECT_GE(e.maxY - e.minY, size.leastAcrossMM);
                    EXPECT_GE(part.size(), size.leastStitches);
                }
                EXPECT_EQ(dots, c == "ï" ? 2 : 1);
            }
}

// At 5 mm, where the satin Sans's strokes come out 0.80 mm wide and are widened to the
// narrowest lettering sews, the letters of straight strokes stay satin: their stems were
// widened into twisted columns narrower still and sewn as single runs (an "I" of one line,
// an "H" with one stem of thread and one of satin).
TEST(SansGlyphs, StraightSatinLettersStaySatinAtFiveMillimetres)
{
    registerLetteringGeneration();
    std::string withRuns;
    for (const auto& c : letteringCharacters("EFHIKLMNTVWXYZiklvwxz147")) {
        const auto objects = LetteringLayout::objects(letteringOf(c, BuiltInFonts::satinSans(), 5), false);
        if (std::any_of(objects.begin(), objects.end(), [](const DesignObject& o) { return o.as<RunObject>(); }))
            withRuns += c;
    }
    EXPECT_EQ(withRuns, "");
}

// A satin alphabet sews as satin: no glyph of the satin Sans holds a fill (the 45° patches
// of "k", "t", "4", "8" and of every dot looked like another material).
TEST(SansGlyphs, SatinSansSewsOnlySatins)
{
    std::string withFill;
    for (const auto& [character, glyph] : BuiltInFonts::satinSans().glyphs)
        for (const auto& component : glyph.components)
            if (std::holds_alternative<FillObject>(component.value)) {
                withFill += character;
                break;
            }
    EXPECT_EQ(withFill, "");
}

// At 10 mm the satin Sans's cover stitches stand square across their strokes where a stroke
// runs through a corner to the outer edge: the "r"'s stem sews level rows and its arm runs
// through to the top-left corner with rows square to it, rather than both fanning out
// together at 30-40 degrees; the joins of "g" and "q" keep their square rows too (mean
// lean off square, in degrees). ("a" and "ä" read 7.1 and 7.6 once the outline they are
// measured against lost the false counters of columns wound opposite ways.)
TEST(SansGlyphs, SatinLettersWithAStrokeRunningThroughACornerStandSquare)
{
    registerLetteringGeneration();
    const std::map<std::string, double> mostMeanDegrees{{"r", 6.5}, {"g", 6.5}, {"q", 6.5}, {"a", 7.5}, {"ä", 8}};
    for (const auto& [character, most] : mostMeanDegrees)
        EXPECT_LE(coverLean(BuiltInFonts::satinSans(), character, 10).meanDegrees, most) << character;
}

// The share of the satin Sans's cover stitches of a character, sewn alone without underlay,
// that lie along the drawn stroke they cross (more than 45° off square to the centre line
// nearest their middle) rather than across it.
double shareAlongTheirStroke(const std::string& character, double heightMM)
{
    const auto& strokes = BuiltInFonts::sansStrokes().at(character);
    // The table's centre lines as the satin font places them, in millimetres.
    double minX = std::numeric_limits<double>::infinity();
    for (const auto& stroke : strokes)
        for (const auto& p : stroke.points)
            minX = std::min(minX, p.x);
    const double scale = 2 * heightMM / BuiltInFonts::satinSans().capHeight;
    auto placed = [&](const FPoint& p) { return FPoint{(p.x + 1.5 - minX) * scale, p.y * scale}; };
    Segments lines;
    for (const auto& stroke : strokes) {
        for (std::size_t i = 0; i + 1 < stroke.points.size(); ++i)
            lines.push_back({placed(stroke.points[i]), placed(stroke.points[i + 1])});
        if (stroke.closed)
            lines.push_back({placed(stroke.points.back()), placed(stroke.points.front())});
    }
    int stitches = 0, along = 0;
    for (const auto& s : coverStitches(BuiltInFonts::satinSans(), character, heightMM)) {
        const FPoint d{s.b.x - s.a.x, s.b.y - s.a.y};
        const double length = std::hypot(d.x, d.y);
        const FPoint middle{(s.a.x + s.b.x) / 2, (s.a.y + s.b.y) / 2};
        const Segment* nearest = nullptr;
        double distance = std::numeric_limits<double>::infinity();
        for (const auto& line : lines)
            if (const double to = pointSegmentMM(middle, line); to < distance && !(line.a == line.b)) {
                distance = to;
                nearest = &line;
            }
        // (Short stitches, and the stitches of dots, which lie off every line.)
        if (!nearest || length < 0.05 * heightMM || distance > 0.1 * heightMM)
            continue;
        const FPoint t{nearest->b.x - nearest->a.x, nearest->b.y - nearest->a.y};
        ++stitches;
        if (std::fabs(d.x * t.x + d.y * t.y) > std::cos(std::numbers::pi / 4) * length * std::hypot(t.x, t.y))
            ++along;
    }
    return stitches > 0 ? double(along) / stitches : 0.0;
}

// At 10 mm the satin Sans's rows stand square across the strokes of these letters (mean lean
// off square, in degrees), few lie along their stroke, and the thread builds up no more than
// this many stitches in any 0.1 mm cell where their strokes meet. The eye of "e", one column
// round it with the bar, leaned 20° and crowded 8 stitches into the corner where the bar met
// the bowl; the legs of "w" under a low middle apex leaned 22°; the column of "4" turning from
// its diagonal into its bar laid 11 % of the letter's rows along the bar.
TEST(SansGlyphs, SatinLettersSewSquareAcrossTheirStrokesWithoutPiles)
{
    registerLetteringGeneration();
    struct Case {
        const char* character;
        double mostMeanDegrees;
        double mostAlong;
        int mostLayers;
    };
    for (const Case& c : std::vector<Case>{{"e", 8, 0.02, 6},
                                           {"è", 8, 0.02, 6},
                                           {"é", 8, 0.02, 6},
                                           {"ë", 8, 0.02, 6},
                                           {"w", 11.5, 0.2, 6},
                                           {"4", 7, 0.05, 5}}) {
        EXPECT_LE(coverLean(BuiltInFonts::satinSans(), c.character, 10).meanDegrees, c.mostMeanDegrees) << c.character;
        EXPECT_LE(shareAlongTheirStroke(c.character, 10), c.mostAlong) << c.character;
        EXPECT_LE(mostLayers(sewGlyph(BuiltInFonts::satinSans(), c.character, 10), 0.1), c.mostLayers) << c.character;
    }
}

// At 10 and 25 mm the satin Sans's letters whose stroke bends out of a straight stem or
// meets a bowl sew their rows square across it (mean lean in degrees), few along their
// stroke, and pile no more than this many stitches in any 0.1 mm cell. One column from the
// stem of "t" round its hook shared the hook's short inner side out over the stem: every row
// leaned (21.9° and 19.7°, 13 % of the rows along the stroke), and so did the stem of "f" into
// its arch (15.3° and 16.4°), its bar sewn with rows along it (18 % at 25 mm); the stems of
// "q" and "g" sewn with their bowls laid a patch of rows along the stem where the bowl met
// its top (6–9 % along, 9 layers in "q" at 25 mm). The arch of "h", united with its stem,
// leaned its rows where it left the stem and all down its leg (12.2° and 11.3°).
TEST(SansGlyphs, SatinLettersWithBentOrJoinedStemsSewSquareAtTenAndTwentyFive)
{
    registerLetteringGeneration();
    struct Case {
        const char* character;
        double mostMeanDegrees[2];
        double mostAlong[2];
        int mostLayers[2];
    };
    for (const Case& c : std::vector<Case>{{"t", {6, 3.5}, {0.01, 0.01}, {5, 12}},
                                           {"f", {6, 4}, {0.035, 0.035}, {5, 11}},
                                           {"q", {6.5, 4.5}, {0.06, 0.08}, {6, 7}},
                                           {"g", {6.5, 4.5}, {0.055, 0.075}, {6, 7}},
                                           {"h", {10, 8.5}, {0.01, 0.01}, {5, 11}}}) {
        const double heights[2] = {10, 25};
        for (int h = 0; h < 2; ++h) {
            SCOPED_TRACE(std::string(c.character) + " at " + std::to_string(int(heights[h])) + " mm");
            EXPECT_LE(coverLean(BuiltInFonts::satinSans(), c.character, heights[h]).meanDegrees, c.mostMeanDegrees[h]);
            EXPECT_LE(shareAlongTheirStroke(c.character, heights[h]), c.mostAlong[h]);
            EXPECT_LE(mostLayers(sewGlyph(BuiltInFonts::satinSans(), c.character, heights[h]), 0.1), c.mostLayers[h]);
        }
    }
}

// The satin Sans's strokes that turn into a bowl, an arch, a hook or a bar ("U" and its
// accented forms, "J", the legs of "m", "j", "G"), and the bowl of "C", sew their rows square
// across the stroke at 10 and 25 mm (mean lean in degrees), and few stitches overshoot it. One column round stem and bend leaned
// every row of the stem towards the bend: "U" 23.3°/23.1°, "Ù Ú Û Ü" 19.9–22.8°, "J" 29.5°/
// 30.2°, "m" 18.0°/17.5°, and "U" sewed 34 and 76 overlong stitches, "J" 35 and 89. The stem of
// "j" sewn round into its hook leaned 15.6°/15.5°; the bowl of "G" turning into its bar
// 26.1°/26.7°, with 22 and 56 overlong stitches. "C", sewn between the rails of its outline,
// leaned 12.8°/13.7° with 20 and 53 overlong stitches; "Ç" 12.6°/13.4°, 25 and 72. The "C"
// sewn along its centre line was wound the other way round from its cedilla's column, and the
// layout took the place where the two overlap for a counter to keep open: at 25 mm the foot of
// the "C" was kept off it, 12.7° and 20 overlong stitches (at 10 mm, where it was not, the
// whole foot now sews 8 overlong stitches where it sewed 6).
TEST(SansGlyphs, SatinStrokesTurningIntoABendSewSquareAtTenAndTwentyFive)
{
    registerLetteringGeneration();
    struct Case {
        const char* character;
        double mostMeanDegrees[2];
        int mostOverlong[2];
    };
    for (const Case& c : std::vector<Case>{{"U", {6.5, 4}, {0, 1}},
                                           {"Ù", {6.5, 4}, {0, 1}},
                                           {"Ú", {6.5, 4}, {0, 3}},
                                           {"Û", {6.5, 4}, {0, 2}},
                                           {"Ü", {6.5, 4}, {0, 1}},
                                           {"J", {6.5, 6}, {0, 2}},
                                           {"m", {11, 9.5}, {10, 22}},
                                           {"j", {9.5, 9.5}, {1, 5}},
                                           {"G", {10, 10}, {2, 3}},
                                           {"C", {7.5, 6.5}, {0, 1}},
                                           {"Ç", {7.5, 7}, {8, 17}}}) {
        const double heights[2] = {10, 25};
        for (int h = 0; h < 2; ++h) {
            SCOPED_TRACE(std::string(c.character) + " at " + std::to_string(int(heights[h])) + " mm");
            EXPECT_LE(coverLean(BuiltInFonts::satinSans(), c.character, heights[h]).meanDegrees, c.mostMeanDegrees[h]);
            EXPECT_LE(satinOvershoot(sewGlyph(BuiltInFonts::satinSans(), c.character, heights[h]), 0.6).overlong,
                      c.mostOverlong[h]);
        }
    }
}

// The satin Sans's slanted strokes sew their rows square along the leg at 5, 10 and 25 mm
// (mean lean in degrees), and few stitches overshoot their stroke at 10 and 25 mm. Strokes
// cut level on the baseline, the cap line, the x-height or the descender line took the cut
// as their column's end and leaned their rows along it the whole leg long: "/" 39°, "y" 18°,
// "w" 17°, "v" 15°, "A" 15°, "7" 15°, "V" 13° at 10 mm, and "/" sewed 133 overlong stitches
// at 25 mm.
// The diagonals of "x" and "X", united, sewed the place where they cross as one block of rows
// level across both (15.3° and 14.8° at 10 and 25 mm in "x", 13.0° and 13.2° in "X", which
// overshot its stroke with 36 stitches at 25 mm); one is now sewn apart over the other.
// The circumflex, one column round its apex, turned its rows round it: "ê" 13.4°, "î" 13°.
// At 5 mm the bar of "ê" moves down off the eye it would sew shut, its rows following it
// down where it meets the bowl: 9.5° (8.9° with the eye shut).
// "M" sewn as one column from each stem over its top into its diagonal laid the stems' upper
// rows from side to diagonal and leaned the V's rows at the vertex: 16.5°, 12.7°, 13.9°.
// Its diagonals, cut square half a stroke below the stems' tops, laid their first rows over
// the stems' upper third: cut along the stems' sides, 8.7°, 5.6°, 2.9° (8.9°, 5.6°, 2.8°
// before), and at 5 mm 1 stitch overlong where 3 were.
// The point of "V", one column round the turn, stacked level rows under the crotch (15
// stitches overlong at 25 mm, up to 7.8 mm, 5 at 10 mm); parted between the legs, none, its
// rows at 5 mm running on to the seam at 9.6° (9.0° before).
// Measured against an outline without the false counters of columns wound opposite ways,
// "x" reads 10.7° at 10 mm and "â" 7.4° and 6.3° at 10 and 25 mm, its stitches unchanged.
TEST(SansGlyphs, SatinSlantedStrokesSewSquareAtEverySize)
{
    registerLetteringGeneration();
    struct Case {
        const char* character;
        double mostMeanDegrees[3];
        int mostOverlong[2];
    };
    for (const Case& c : std::vector<Case>{{"A", {14, 7.5, 7}, {4, 5}},
                                           {"V", {9.7, 6.5, 4}, {1, 1}},
                                           {"W", {13.5, 9, 8}, {3, 8}},
                                           {"7", {9.5, 8, 4.5}, {2, 5}},
                                           {"/", {9.5, 7.5, 5}, {0, 3}},
                                           {"v", {8.5, 7, 5}, {0, 3}},
                                           {"w", {17, 11.5, 10}, {0, 8}},
                                           {"x", {10, 11, 9}, {10, 24}},
                                           {"X", {12.5, 9.5, 6.5}, {1, 18}},
                                           {"y", {8.5, 8.5, 8}, {1, 4}},
                                           {"ê", {10, 7.5, 6}, {3, 22}},
                                           {"â", {8.5, 7.5, 6.5}, {2, 53}},
                                           {"î", {9.5, 6.5, 3.5}, {1, 1}},
                                           {"Î", {9.5, 6.5, 3.5}, {1, 1}},
                                           {"Ê", {9, 6.5, 3.5}, {1, 3}},
                                           {"M", {9.5, 6, 3.5}, {0, 13}}}) {
        const double heights[3] = {5, 10, 25};
        for (int h = 0; h < 3; ++h) {
            EXPECT_LE(coverLean(BuiltInFonts::satinSans(), c.character, heights[h]).meanDegrees, c.mostMeanDegrees[h])
                << c.character << " at " << heights[h] << " mm";
            if (h > 0) {
                EXPECT_LE(satinOvershoot(sewGlyph(BuiltInFonts::satinSans(), c.character, heights[h]), 0.6).overlong,
                          c.mostOverlong[h - 1])
                    << c.character << " at " << heights[h] << " mm";
            }
        }
    }
}

// Close-ups of the Sans letters at 10 mm for looking at, written when QM_RENDER_DIR is set:
// QM_SANS_TEXT picks the text (one line for every "|").
TEST(SansGlyphs, RenderCloseUps)
{
    registerLetteringGeneration();
    const char* text = std::getenv("QM_SANS_TEXT");
    if (!std::getenv("QM_RENDER_DIR") || !text)
        GTEST_SKIP() << "QM_RENDER_DIR and QM_SANS_TEXT are not set";
    std::vector<std::string> lines{""};
    for (const char* c = text; *c; ++c) {
        if (*c == '|')
            lines.emplace_back();
        else
            lines.back() += *c;
    }
    for (const bool satin : {true, false}) {
        test::StitchPngOptions options;
        options.travelMarks = true;
        options.sizePixels = 1500;
        StitchSequence sheet;
        sheet.colors = {ColorStop{RGB{30, 58, 138}}};
        for (std::size_t n = 0; n < lines.size(); ++n) {
            auto object = letteringOf(lines[n], sansFont(satin), 10);
            object.parameters.origin = FPoint{0, 16.0 * double(n)};
            sheet.blocks.push_back(LetteringLayout::generate(object, GenerationContext{}));
        }
        test::writeRenderIfRequested(std::string("closeup-") + (satin ? "satin" : "run"), sheet, options);
    }
}

} // namespace
} // namespace qm
