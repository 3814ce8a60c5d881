#include "Engine/Lettering/OutlineSatinConversion.h"

// How a region becomes satin columns:
//   1. its centre line is found on a raster (Zhang–Suen thinning, staircase pixels removed,
//      short spurs into corners pruned) and turned into a graph of end points, junctions and
//      chains of pixels;
//   2. at each junction the two chains meeting most nearly in a straight line go on as one
//      stroke; the others end a little way off the junction;
//   3. each stroke is cut across (its ends on the exact outline) at rings, necks, sharp turns
//      and where its width crosses the widest satin;
//   4. the region is split along thin knives at those cuts; each piece holding one stroke
//      segment that fits a satin gets rails from its outline;
//   5. a junction left without a column, or a stub too short for one, is taken in by a
//      neighbouring column or becomes a short satin; the rest are sewn as fill.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Geometry/PathLength.h"
#include "Engine/Geometry/PathSimplification.h"
#include "Engine/Lettering/SatinWidth.h"
#include "Engine/Model/DesignObject.h"

namespace qm {
namespace {

const char* const kWider = "Wider than the widest satin: sewn as fill.";
const char* const kNarrower = "Narrower than the narrowest satin: sewn as fill.";
const char* const kDot = "Too short for satin (a dot): sewn as fill.";
const char* const kJunction = "Junction of strokes: sewn as fill.";
const char* const kHole = "Shape with a hole: sewn as fill.";
const char* const kNoRails = "No usable rails: sewn as fill.";

// Half the width of the cut made between two pieces, and how far a cut reaches past the
// outline on either side.
constexpr double kKnifeHalfWidthMM = 0.01;
constexpr double kKnifeOverhangMM = 0.05;
// A region cut into more pieces than this is sewn as one fill.
constexpr std::size_t kMostPiecesPerRegion = 16;
// A stroke end whose width across reaches this many stem widths is a slab serif; it ends
// where the width falls back to this share of the stem's, within this many stem widths of
// the end, and is at least this share of the stem thick. Widths are looked for this far out.
// (Hairline serifs a little wider than twice the stem sew well as the column's flared end.)
constexpr double kSerifFlare = 2.0;
constexpr double kStemWidthShare = 1.25;
constexpr double kSerifDepth = 1.5;
constexpr double kSerifThickness = 0.25;
constexpr double kSerifReach = 4.0;
// Turns sharper than this (degrees, over about a stroke width) end a satin column.
constexpr double kCornerTurnDegrees = 60.0;
// A corner is butt joined where the region's satin rows then stand at least this much
// squarer on average than with a mitre.
constexpr double kSquarerByDegrees = 1.0;
// A corner cut may reach this many half widths from the centre line: the inner corner of
// an acute turn (the apex of a "V") lies far from it, while the ray meets the stroke's own
// inner side first.
constexpr double kCornerCutReach = 3.6;
// With corners found over flat apexes: the stretch of centre line on each side of a sample
// over which its turn is measured, in the widest half-widths of the stroke about it.
constexpr double kFlatApexReach = 2.5;
// A stretch that bends at least this far one way and then this far the other is cut
// between the bends.
constexpr double kInflectionTurnDegrees = 90.0;
// With shallow inflections cut: the least a stretch turns back after its bend to be cut there.
constexpr double kShallowInflectionTurnDegrees = 30.0;
// The turn of a bowl that bowls cut halfway are cut in (a "C" turns about 240 degrees).
constexpr double kBowlHalvedTurnDegrees = 150.0;
// A spur into a head's corner is shorter than this many of its junction's radii, and the leg
// it may go on with instead runs on within this angle of a straight line.
constexpr double kHeadSpurRadii = 3.0;
constexpr double kHeadLegWithinDegrees = 60.0;
// A corner turning back further than this is an apex (the top of an "A").
constexpr double kApexTurnDegrees = 100.0;
// Two chains within this angle of a straight line go on through a junction as one stroke.
constexpr double kStraightWithinDegrees = 45.0;
// A local width below this share of the smaller maximum on its two sides is a neck.
constexpr double kNeckRatio = 0.6;
// A column that takes in a junction or stub beside it keeps its stitches within this many
// times its own widest.
constexpr double kLongestReach = 1.6;
// and its shorter rail at least this share of its longer one.
constexpr double kShortestRailShare = 0.3;
// How far a column's row may run along its stroke (its length over the stroke's width) where
// a join's end fans, before the join is refused.
constexpr double kFannedOvershoot = 2.0;
// Squared column ends may grow the longest row by this share where the rows stand squarer.
constexpr double kSquaredLongestGrowth = 1.05;
// A butt join's cut across a leg is at least this share of the leg's half width.
constexpr double kShortestButtCutShare = 0.75;
// A butt joined leg runs on past its cut for at least this share of the corner's half width.
constexpr double kShortestLegShare = 1.5;
// With spurs butt joined: a spur runs on past its cut for at least this share of it, and
// its rows across the stem's head may run this far along it.
constexpr double kShortestSpurShare = 1.0;
constexpr double kSpurHeadOvershoot = 3.0;
// With spurs butt joined: a turn this sharp within kSpurCornerRadii half widths of a free end
// is a corner too (a spurred head whose stem's centre line rounds off into its spur).
constexpr double kSpurCornerTurnDegrees = 52.0;
constexpr double kSpurCornerRadii = 4.0;
// A satin column is at least this many times as long as it is wide.
constexpr double kShortestSatinRatio = 1.2;
// With ends into flares: how much wider than the stroke a cut moved into a junction's flare
// may be, and how far it may turn from the first cut (degrees).
constexpr double kFlareShare = 1.2;
constexpr double kFlareTurnDegrees = 10.0;
// A leg runs on over its half of a vertex only within this angle of its own way.
constexpr double kLegRunsOnDegrees = 35.0;
constexpr double kPi = 3.14159265358979323846;
// Grid cells across a stroke of mean width.
constexpr double kCellsAcrossStroke = 14.0;
// How far (in cells) a rail may stray from the outline when its points are thinned.
constexpr double kRailToleranceCells = 0.1;

FPoint add(FPoint a, FPoint b) { return {a.x + b.x, a.y + b.y}; }
FPoint sub(FPoint a, FPoint b) { return {a.x - b.x, a.y - b.y}; }
FPoint scaled(FPoint a, double s) { return {a.x * s, a.y * s}; }
double dot(FPoint a, FPoint b) { return a.x * b.x + a.y * b.y; }
double cross(FPoint a, FPoint b) { return a.x * b.y - a.y * b.x; }
double norm(FPoint a) { return std::hypot(a.x, a.y); }
FPoint unit(FPoint a)
{
    const double l = norm(a);
    return l > 0 ? scaled(a, 1 / l) : FPoint{0, 0};
}
FPoint perpendicular(FPoint a) { return {-a.y, a.x}; }

double angleBetween(FPoint a, FPoint b)
{
    return std::atan2(std::fabs(cross(a, b)), dot(a, b)) * 180.0 / kPi;
}

double ringArea(const std::vector<FPoint>& ring)
{
    double twice = 0;
    for (std::size_t i = 0; i < ring.size(); ++i)
        twice += cross(ring[i], ring[(i + 1) % ring.size()]);
    return twice / 2;
}

// The straight pieces of a set of closed rings, for distances, rays and inside tests.
// Distances and rays pass over runs of consecutive pieces whose box cannot hold a nearer
// answer; the pieces they do look at are measured, and their ties broken, exactly as a pass
// over every piece would. Each starts at the run that answered the last one (queries come
// along a stroke), so that a near answer is known early.
class Outline {
public:
    explicit Outline(const std::vector<const Polyline*>& rings)
    {
        for (const Polyline* ring : rings) {
            const auto& p = ring->points;
            for (std::size_t i = 0; i < p.size(); ++i)
                segments_.emplace_back(p[i], p[(i + 1) % p.size()]);
            ringEnds_.push_back(segments_.size());
        }
    }

    const std::vector<std::pair<FPoint, FPoint>>& segments() const { return segments_; }

    double distance(FPoint q) const
    {
        const auto& runs = this->runs();
        double best = std::numeric_limits<double>::infinity();
        std::size_t bestRun = nearestRun_;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const std::size_t r = (nearestRun_ + k) % runs.size();
            const Run& run = runs[r];
            // The box's distance, less far more than rounding can take off a piece's.
            const double dx = std::max(std::fabs(q.x - run.centreX) - run.halfX, 0.0);
            const double dy = std::max(std::fabs(q.y - run.centreY) - run.halfY, 0.0);
            const double lower = std::sqrt(dx * dx + dy * dy) - margin_;
            if (lower > 0 && lower * lower > best)
                continue;
            for (std::size_t i = run.first; i < run.last; ++i) {
                const auto& [a, b] = segments_[i];
                const FPoint e = sub(b, a);
                const double ee = dot(e, e);
                const double t = ee > 0 ? std::clamp(dot(sub(q, a), e) / ee, 0.0, 1.0) : 0.0;
                const FPoint d = sub(q, add(a, scaled(e, t)));
                if (dot(d, d) < best) {
                    best = dot(d, d);
                    bestRun = r;
                }
            }
        }
        nearestRun_ = bestRun;
        return std::sqrt(best);
    }

    // The nearest crossing of the ray from `origin` along the unit vector `direction`:
    // its distance and the index of the segment hit.
    std::optional<std::pair<double, std::size_t>> ray(FPoint origin, FPoint direction) const
    {
        const auto& runs = this->runs();
        const double heading = lineHeading(direction);
        std::optional<std::pair<double, std::size_t>> best;
        std::size_t bestRun = crossedRun_;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const std::size_t r = (crossedRun_ + k) % runs.size();
            const Run& run = runs[r];
            // A run whose box, grown by the margin, lies wholly to one side of the ray's line
            // holds no crossing: each piece's crossing of the line then lies beyond its ends
            // by far more than rounding could take back, however nearly parallel it is. One
            // behind the origin or beyond the nearest crossing found so far is passed over
            // only when the ray is not nearly parallel to any of its pieces (where a crossing's
            // computed distance along the ray is unreliable).
            const FPoint w{run.centreX - origin.x, run.centreY - origin.y};
            const double halfAcross = std::fabs(direction.y) * run.grownX + std::fabs(direction.x) * run.grownY;
            if (std::fabs(cross(direction, w)) > halfAcross)
                continue;
            if (!run.nearlyParallel(heading)) {
                const double halfAlong = std::fabs(direction.x) * run.grownX + std::fabs(direction.y) * run.grownY;
                const double along = dot(w, direction);
                if (along + halfAlong < 0 || (best && along - halfAlong > best->first + margin_))
                    continue;
            }
            for (std::size_t i = run.first; i < run.last; ++i) {
                const auto& [a, b] = segments_[i];
                const FPoint e = sub(b, a);
                const double denominator = cross(direction, e);
                if (std::fabs(denominator) < 1e-15)
                    continue;
                const FPoint w = sub(a, origin);
                const double t = cross(w, e) / denominator;
                const double u = cross(w, direction) / denominator;
                // Of equally near crossings, the first piece's.
                if (t > 1e-9 && u >= -1e-9 && u <= 1 + 1e-9 &&
                    (!best || t < best->first || (t == best->first && i < best->second))) {
                    best = std::make_pair(t, i);
                    bestRun = r;
                }
            }
        }
        crossedRun_ = bestRun;
        return best;
    }

    bool inside(FPoint q) const
    {
        bool in = false;
        for (const auto& [a, b] : segments_)
            if ((a.y > q.y) != (b.y > q.y) && q.x < a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y))
                in = !in;
        return in;
    }

private:
    // A line's heading along `v` as a number in [0, 2) that grows with its angle (in [0, π))
    // and never faster: the sum of |x| and |y| stands in for the length.
    static double lineHeading(FPoint v)
    {
        if (v.y < 0 || (v.y == 0 && v.x < 0))
            v = scaled(v, -1);
        const double sum = std::fabs(v.x) + v.y;
        return sum > 0 ? 1 - v.x / sum : 0;
    }

    // Consecutive pieces of one ring: their box, and the headings of their lines (see
    // lineHeading) as the shortest arc holding them all, from `lowHeading` on by `spread`.
    struct Run {
        std::size_t first = 0, last = 0;
        // The box's centre and half sizes, and those grown by the margin.
        double centreX = 0, centreY = 0, halfX = 0, halfY = 0, grownX = 0, grownY = 0;
        double lowHeading = 0, spread = 0;

        bool nearlyParallel(double heading) const
        {
            // Within this angle (radians, and so at most this much heading) of a piece's line,
            // a crossing's distance may be off by more than the margin.
            constexpr double kNear = 1e-5;
            double offset = heading - lowHeading;
            if (offset < 0)
                offset += 2;
            return offset <= spread + kNear || offset >= 2 - kNear;
        }
    };
    static constexpr std::size_t kRunLength = 8;

    const std::vector<Run>& runs() const
    {
        if (!runs_.empty() || segments_.empty())
            return runs_;
        double extent = 0;
        std::size_t ringStart = 0;
        std::vector<double> headings;
        for (std::size_t ringEnd : ringEnds_) {
            for (std::size_t first = ringStart; first < ringEnd; first += kRunLength) {
                Run run;
                run.first = first;
                run.last = std::min(ringEnd, first + kRunLength);
                double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
                headings.clear();
                for (std::size_t i = run.first; i < run.last; ++i) {
                    const auto& [a, b] = segments_[i];
                    minX = std::min({minX, a.x, b.x});
                    minY = std::min({minY, a.y, b.y});
                    maxX = std::max({maxX, a.x, b.x});
                    maxY = std::max({maxY, a.y, b.y});
                    headings.push_back(lineHeading(sub(b, a)));
                }
                // The shortest arc holding every heading leaves out the widest gap between them.
                std::sort(headings.begin(), headings.end());
                double widestGap = headings.front() + 2 - headings.back();
                run.lowHeading = headings.front();
                for (std::size_t k = 1; k < headings.size(); ++k)
                    if (headings[k] - headings[k - 1] > widestGap) {
                        widestGap = headings[k] - headings[k - 1];
                        run.lowHeading = headings[k];
                    }
                run.spread = 2 - widestGap;
                run.centreX = (minX + maxX) / 2;
                run.centreY = (minY + maxY) / 2;
                run.halfX = (maxX - minX) / 2;
                run.halfY = (maxY - minY) / 2;
                extent = std::max({extent, std::fabs(minX), std::fabs(minY), std::fabs(maxX), std::fabs(maxY)});
                runs_.push_back(run);
            }
            ringStart = ringEnd;
        }
        // Far more than rounding moves a computed distance or crossing at this scale.
        margin_ = 1e-6 + 1e-8 * extent;
        for (Run& run : runs_) {
            // (Rounding in the centre and half sizes is far inside the margin too.)
            run.grownX = run.halfX + margin_;
            run.grownY = run.halfY + margin_;
        }
        return runs_;
    }

    std::vector<std::pair<FPoint, FPoint>> segments_;
    std::vector<std::size_t> ringEnds_;
    mutable std::vector<Run> runs_;
    mutable double margin_ = 0;
    // Where the last distance and the last ray were answered.
    mutable std::size_t nearestRun_ = 0;
    mutable std::size_t crossedRun_ = 0;
};

std::vector<const Polyline*> ringsOf(const PolygonGeometry::Region& region)
{
    std::vector<const Polyline*> rings{&region.outline};
    for (const auto& hole : region.holes)
        rings.push_back(&hole);
    return rings;
}

// A region's mean stroke width: twice its area (holes taken out) over the length of all its
// rings; 0 for a region without length.
double meanWidthOf(const PolygonGeometry::Region& region)
{
    double perimeter = 0, area = 0;
    for (const Polyline* ring : ringsOf(region)) {
        area += ring == &region.outline ? std::fabs(ringArea(ring->points)) : -std::fabs(ringArea(ring->points));
        for (std::size_t i = 0; i < ring->points.size(); ++i)
            perimeter += ring->points[i].distance(ring->points[(i + 1) % ring->points.size()]);
    }
    return perimeter > 0 ? 2 * area / perimeter : 0;
}

// ---------------------------------------------------------------------------------------
// The centre line on a raster.

// Neighbour offsets in ring order: N, NE, E, SE, S, SW, W, NW (y grows downwards).
constexpr int kDX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

struct Grid {
    int width = 0;
    int height = 0;
    double originX = 0;
    double originY = 0;
    double cell = 1;
    std::vector<std::uint8_t> on;

    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && on[std::size_t(y) * width + x]; }
    void set(int x, int y, bool value) { on[std::size_t(y) * width + x] = value; }
    FPoint centre(int x, int y) const { return {originX + (x + 0.5) * cell, originY + (y + 0.5) * cell}; }
    int index(int x, int y) const { return y * width + x; }
};

Grid rasterise(const Outline& outline, const FBounds& bounds, double cell)
{
    Grid grid;
    grid.cell = cell;
    grid.originX = bounds.minX - 2 * cell;
    grid.originY = bounds.minY - 2 * cell;
    grid.width = int(std::ceil(bounds.width() / cell)) + 4;
    grid.height = int(std::ceil(bounds.height() / cell)) + 4;
    grid.on.assign(std::size_t(grid.width) * grid.height, 0);
    std::vector<double> crossings;
    for (int y = 0; y < grid.height; ++y) {
        const double cy = grid.originY + (y + 0.5) * cell;
        crossings.clear();
        for (const auto& [a, b] : outline.segments())
            if ((a.y > cy) != (b.y > cy))
                crossings.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const int from = std::max(0, int(std::ceil((crossings[i] - grid.originX) / cell - 0.5)));
            const int to = std::min(grid.width - 1, int(std::floor((crossings[i + 1] - grid.originX) / cell - 0.5)));
            for (int x = from; x <= to; ++x)
                grid.set(x, y, true);
        }
    }
    return grid;
}

// Zhang–Suen thinning, 64 pixels at a time: each row is a run of bit words (bit j of word w
// the pixel 64 w + j), and a pass finds every removable pixel of the grid at once. A pixel
// may be removed when it has two to six neighbours, they form one run round its ring, and
// the pass's side and corner neighbours are not all set.
void thin(Grid& grid)
{
    using Word = std::uint64_t;
    const std::size_t words = std::size_t(grid.width + 63) / 64;
    const std::size_t height = std::size_t(grid.height);
    // Rows -1 and `height` stay empty, as do the bits past the grid's width.
    std::vector<Word> bits((height + 2) * words, 0);
    auto row = [&](std::size_t y) { return bits.data() + (y + 1) * words; };
    const std::size_t width = std::size_t(grid.width);
    std::size_t liveCount = 0;
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* cells = grid.on.data() + y * width;
        Word* r = row(y);
        // Eight cells (each 0 or 1) at a time, read as one little-endian word: the
        // multiplication gathers their low bits into the top byte, in order.
        std::size_t x = 0;
        for (; std::endian::native == std::endian::little && x + 8 <= width; x += 8) {
            Word eight;
            std::memcpy(&eight, cells + x, 8);
            if (eight)
                r[x / 64] |= ((eight * 0x0102040810204080ULL) >> 56) << (x % 64);
        }
        for (; x < width; ++x)
            if (cells[x])
                r[x / 64] |= Word(1) << (x % 64);
        for (std::size_t w = 0; w < words; ++w)
            liveCount += std::size_t(std::popcount(r[w]));
    }
    const std::vector<Word> before = bits;
    // The row shifted so that each pixel sees its neighbour to the east (x + 1) or west (x − 1).
    auto east = [&](const Word* r, std::size_t w) { return (r[w] >> 1) | (w + 1 < words ? r[w + 1] << 63 : 0); };
    auto west = [&](const Word* r, std::size_t w) { return (r[w] << 1) | (w > 0 ? r[w - 1] >> 63 : 0); };
    std::vector<Word> marked(height * words, 0);
    bool changed = true;
    while (changed) {
        changed = false;
        for (int pass = 0; pass < 2; ++pass) {
            checkCancellation();
            std::size_t markedCount = 0;
            for (std::size_t y = 0; y < height; ++y) {
                const Word* up = row(y) - words;
                const Word* here = row(y);
                const Word* down = row(y) + words;
                for (std::size_t w = 0; w < words; ++w) {
                    Word& out = marked[y * words + w];
                    out = 0;
                    if (!here[w])
                        continue;
                    // Neighbours in ring order: N, NE, E, SE, S, SW, W, NW.
                    const Word n[8] = {up[w],   east(up, w),   east(here, w), east(down, w),
                                       down[w], west(down, w), west(here, w), west(up, w)};
                    // Their count as the bits c0..c3 (adding one plane at a time).
                    Word c0 = 0, c1 = 0, c2 = 0, c3 = 0;
                    for (const Word plane : n) {
                        const Word carry0 = c0 & plane;
                        c0 ^= plane;
                        const Word carry1 = c1 & carry0;
                        c1 ^= carry0;
                        const Word carry2 = c2 & carry1;
                        c2 ^= carry1;
                        c3 |= carry2;
                    }
                    const Word twoToSix = (c3 | c2 | c1) & ~c3 & ~(c2 & c1 & c0);
                    // Exactly one step from an unset to a set neighbour round the ring.
                    Word seen = 0, again = 0;
                    for (int k = 0; k < 8; ++k) {
                        const Word step = ~n[k] & n[(k + 1) % 8];
                        again |= seen & step;
                        seen |= step;
                    }
                    const Word blocked = pass == 0 ? (n[0] & n[2] & n[4]) | (n[2] & n[4] & n[6])
                                                   : (n[0] & n[2] & n[6]) | (n[0] & n[4] & n[6]);
                    out = here[w] & twoToSix & seen & ~again & ~blocked;
                    markedCount += std::size_t(std::popcount(out));
                }
            }
            if (markedCount == 0)
                continue;
            // A last little block would vanish whole; its last pixel in raster order stays.
            if (markedCount == liveCount) {
                for (std::size_t i = marked.size(); i-- > 0;)
                    if (marked[i]) {
                        marked[i] &= ~(Word(1) << (63 - std::countl_zero(marked[i])));
                        --markedCount;
                        break;
                    }
                if (markedCount == 0)
                    continue;
            }
            for (std::size_t y = 0; y < height; ++y)
                for (std::size_t w = 0; w < words; ++w)
                    row(y)[w] &= ~marked[y * words + w];
            changed = true;
            liveCount -= markedCount;
        }
    }
    // The removed pixels cleared on the grid.
    for (std::size_t i = words; i < bits.size() - words; ++i)
        for (Word removed = before[i] & ~bits[i]; removed; removed &= removed - 1) {
            const std::size_t y = i / words - 1, x = (i % words) * 64 + std::size_t(std::countr_zero(removed));
            grid.on[y * width + x] = 0;
        }
}

// Whether a pixel with at least two neighbours (bit k of `ring` for neighbour k) keeps them
// connected without it: its neighbours form one group, joined round the ring and across
// the corners between side neighbours.
constexpr std::array<bool, 256> kRedundant = [] {
    std::array<bool, 256> table{};
    for (int ring = 0; ring < 256; ++ring) {
        bool n[8];
        int count = 0;
        for (int k = 0; k < 8; ++k)
            count += n[k] = (ring >> k) & 1;
        if (count < 2)
            continue;
        int parent[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        auto find = [&](int a) {
            while (parent[a] != a)
                a = parent[a];
            return a;
        };
        for (int k = 0; k < 8; ++k) {
            if (!n[k])
                continue;
            if (n[(k + 1) % 8])
                parent[find(k)] = find((k + 1) % 8);
            if (k % 2 == 0 && n[(k + 2) % 8])
                parent[find(k)] = find((k + 2) % 8);
        }
        int components = 0;
        for (int k = 0; k < 8; ++k)
            components += n[k] && find(k) == k;
        table[std::size_t(ring)] = components == 1;
    }
    return table;
}();

// The raster's set cells in raster order, `visit(index)` for each; the cells are looked at
// eight at a time, so the empty stretches that fill most of the grid pass quickly. A visit
// may clear the cell it is given or later ones.
template <typename Visit>
void forEachSetCell(const Grid& grid, Visit&& visit)
{
    const std::size_t n = grid.on.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, grid.on.data() + i, 8);
        if (!eight)
            continue;
        for (std::size_t k = i; k < i + 8; ++k)
            if (grid.on[k])
                visit(k);
    }
    for (; i < n; ++i)
        if (grid.on[i])
            visit(i);
}

// Removes pixels the skeleton does not need to stay connected (staircase corners, the
// corners of little blocks), keeping end pixels.
void removeStaircases(Grid& grid)
{
    forEachSetCell(grid, [&](std::size_t i) {
        const int x = int(i % std::size_t(grid.width)), y = int(i / std::size_t(grid.width));
        unsigned ring = 0;
        for (int k = 0; k < 8; ++k)
            ring |= unsigned(grid.at(x + kDX[k], y + kDY[k])) << k;
        if (kRedundant[ring])
            grid.set(x, y, false);
    });
}

struct Node {
    FPoint centre;
    std::vector<int> pixels;
    // Chain ends at this node: (chain, side), side 0 the chain's start.
    std::vector<std::pair<int, int>> ends;
};

struct Chain {
    int from = -1; // node index, or -1 for a loop without nodes
    int to = -1;
    std::vector<int> pixels; // interior pixels in order
    std::vector<FPoint> points; // from the start node's centre to the end node's centre
};

struct SkeletonGraph {
    std::vector<Node> nodes;
    std::vector<Chain> chains;
};

SkeletonGraph buildGraph(const Grid& grid)
{
    // Pixel adjacency without diagonal steps that a shared side neighbour already joins.
    std::vector<int> pixels;
    forEachSetCell(grid, [&](std::size_t i) { pixels.push_back(int(i)); });
    // (At most eight, held without an allocation.)
    struct Neighbours {
        std::array<int, 8> pixels;
        std::size_t count = 0;
        const int* begin() const { return pixels.data(); }
        const int* end() const { return pixels.data() + count; }
        std::size_t size() const { return count; }
    };
    auto neighbours = [&](int pixel) {
        const int x = pixel % grid.width, y = pixel / grid.width;
        Neighbours out;
        for (int k = 0; k < 8; ++k) {
            const int nx = x + kDX[k], ny = y + kDY[k];
            if (!grid.at(nx, ny))
                continue;
            if (k % 2 == 1 && (grid.at(x + kDX[k], y) || grid.at(x, y + kDY[k])))
                continue;
            out.pixels[out.count++] = grid.index(nx, ny);
        }
        return out;
    };
    std::vector<int> nodeOf(grid.on.size(), -1);
    std::vector<char> isNode(grid.on.size(), 0);
    for (int p : pixels)
        isNode[std::size_t(p)] = neighbours(p).size() != 2;

    SkeletonGraph graph;
    for (int p : pixels) {
        if (!isNode[std::size_t(p)] || nodeOf[std::size_t(p)] >= 0)
            continue;
        Node node;
        std::vector<int> stack{p};
        nodeOf[std::size_t(p)] = int(graph.nodes.size());
        while (!stack.empty()) {
            const int q = stack.back();
            stack.pop_back();
            node.pixels.push_back(q);
            for (int r : neighbours(q))
                if (isNode[std::size_t(r)] && nodeOf[std::size_t(r)] < 0) {
                    nodeOf[std::size_t(r)] = int(graph.nodes.size());
                    stack.push_back(r);
                }
        }
        FPoint sum{0, 0};
        for (int q : node.pixels)
            sum = add(sum, grid.centre(q % grid.width, q / grid.width));
        node.centre = scaled(sum, 1.0 / double(node.pixels.size()));
        graph.nodes.push_back(std::move(node));
    }

    std::vector<char> visited(grid.on.size(), 0);
    auto pointOf = [&](int q) { return grid.centre(q % grid.width, q / grid.width); };
    for (int n = 0; n < int(graph.nodes.size()); ++n) {
        for (int start : std::vector<int>(graph.nodes[std::size_t(n)].pixels)) {
            for (int first : neighbours(start)) {
                if (isNode[std::size_t(first)] || visited[std::size_t(first)])
                    continue;
                Chain chain;
                chain.from = n;
                int previous = start, current = first;
                while (!isNode[std::size_t(current)]) {
                    visited[std::size_t(current)] = 1;
                    chain.pixels.push_back(current);
                    int next = -1;
                    for (int r : neighbours(current))
                        if (r != previous) {
                            next = r;
                            break;
                        }
                    previous = current;
                    current = next;
                    if (current < 0 || (visited[std::size_t(current)] && !isNode[std::size_t(current)]))
                        break;
                }
                if (current < 0 || !isNode[std::size_t(current)])
                    continue;
                chain.to = nodeOf[std::size_t(current)];
                chain.points.push_back(graph.nodes[std::size_t(chain.from)].centre);
                for (int q : chain.pixels)
                    chain.points.push_back(pointOf(q));
                chain.points.push_back(graph.nodes[std::size_t(chain.to)].centre);
                const int index = int(graph.chains.size());
                graph.nodes[std::size_t(chain.from)].ends.emplace_back(index, 0);
                graph.nodes[std::size_t(chain.to)].ends.emplace_back(index, 1);
                graph.chains.push_back(std::move(chain));
            }
        }
    }
    // Loops without any node.
    for (int p : pixels) {
        if (isNode[std::size_t(p)] || visited[std::size_t(p)])
            continue;
        Chain chain;
        int previous = -1, current = p;
        while (current >= 0 && !visited[std::size_t(current)]) {
            visited[std::size_t(current)] = 1;
            chain.pixels.push_back(current);
            int next = -1;
            for (int r : neighbours(current))
                if (r != previous && !visited[std::size_t(r)]) {
                    next = r;
                    break;
                }
            previous = current;
            current = next;
        }
        for (int q : chain.pixels)
            chain.points.push_back(pointOf(q));
        if (chain.points.size() >= 3)
            graph.chains.push_back(std::move(chain));
    }
    return graph;
}

// Thins the region to a graph, pruning spurs shorter than 1.6 times the half width at
// their junction (corners and small bumps), at most all but two at a junction.
SkeletonGraph centreLine(Grid& grid, const Outline& outline)
{
    thin(grid);
    removeStaircases(grid);
    SkeletonGraph graph = buildGraph(grid);
    for (int round = 0; round < 6; ++round) {
        bool pruned = false;
        for (const Node& node : graph.nodes) {
            if (node.ends.size() < 3)
                continue;
            const double radius = outline.distance(node.centre);
            std::vector<std::pair<double, int>> spurs;
            for (const auto& [c, side] : node.ends) {
                const Chain& chain = graph.chains[std::size_t(c)];
                const int other = side == 0 ? chain.to : chain.from;
                if (chain.from == chain.to || graph.nodes[std::size_t(other)].ends.size() != 1)
                    continue;
                const double length = pathLength(chain.points);
                if (length < 1.6 * radius)
                    spurs.emplace_back(length, c);
            }
            std::sort(spurs.begin(), spurs.end());
            const std::size_t removable = std::min(spurs.size(), node.ends.size() - 2);
            for (std::size_t i = 0; i < removable; ++i) {
                const Chain& chain = graph.chains[std::size_t(spurs[i].second)];
                for (int q : chain.pixels)
                    grid.on[std::size_t(q)] = 0;
                const int tip = graph.nodes[std::size_t(chain.from)].ends.size() == 1 ? chain.from : chain.to;
                for (int q : graph.nodes[std::size_t(tip)].pixels)
                    grid.on[std::size_t(q)] = 0;
                pruned = true;
            }
        }
        if (!pruned)
            break;
        removeStaircases(grid);
        graph = buildGraph(grid);
    }
    return graph;
}

// ---------------------------------------------------------------------------------------
// Strokes: chains joined through junctions, sampled with their half width.

enum class EndKind { free, cut };

struct Stroke {
    std::vector<FPoint> points;
    std::vector<double> radius;
    bool closed = false;
    // How far an end stops short of the junction it leaves (0 for free ends).
    double startTrim = 0;
    double endTrim = 0;
    // Whether an end is cut back to the side of a stroke run straight through a narrow crossing
    // (a half of one diagonal of a condensed "X" at the other's side): its cut lies along that
    // side, slanted to its own stroke, and is squared as a free end's is, the wedge beside the
    // side sewn apart, where its rows leaned from the cut all along the half.
    bool startAtCrossing = false;
    bool endAtCrossing = false;
    // Stretches (as shares of the length) between two passes through one junction: a bowl
    // that leaves a stem and comes back to it must be cut somewhere to become a column.
    std::vector<std::pair<double, double>> loops;
};

std::vector<FPoint> smoothed(const std::vector<FPoint>& points, bool closed, int half)
{
    const int n = int(points.size());
    if (n < 3)
        return points;
    std::vector<FPoint> out(points.size());
    for (int i = 0; i < n; ++i) {
        if (!closed && (i == 0 || i == n - 1)) {
            out[std::size_t(i)] = points[std::size_t(i)];
            continue;
        }
        const int reach = closed ? half : std::min({half, i, n - 1 - i});
        FPoint sum{0, 0};
        for (int k = -reach; k <= reach; ++k)
            sum = add(sum, points[std::size_t(((i + k) % n + n) % n)]);
        out[std::size_t(i)] = scaled(sum, 1.0 / (2 * reach + 1));
    }
    return out;
}

std::vector<FPoint> resampled(const std::vector<FPoint>& points, bool closed, double spacing)
{
    std::vector<FPoint> path = points;
    if (closed && !path.empty())
        path.push_back(path.front());
    std::vector<FPoint> out;
    if (path.empty())
        return out;
    out.push_back(path.front());
    double carried = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const FPoint a = path[i - 1], b = path[i];
        const double length = a.distance(b);
        double along = spacing - carried;
        while (along < length) {
            out.push_back(add(a, scaled(sub(b, a), along / length)));
            along += spacing;
        }
        carried = length - (along - spacing);
    }
    if (closed) {
        if (out.size() > 1 && out.back().distance(out.front()) < spacing / 2)
            out.pop_back();
    } else if (path.size() > 1 && out.back().distance(path.back()) > spacing / 4) {
        out.push_back(path.back());
    } else if (path.size() > 1) {
        out.back() = path.back();
    }
    return out;
}

double medianOf(std::vector<double> values);

// The half width of a stroke leaving a node along `points` (from its front at `side` 0, its
// back at 1): the median distance to the outline between one and two node radii along it, past
// the node's own widening; 0 where the chain is shorter.
double halfWidthPastNode(const std::vector<FPoint>& points, int side, double radius, const Outline& outline)
{
    std::vector<double> widths;
    double travelled = 0;
    const std::size_t n = points.size();
    for (std::size_t k = 1; k < n; ++k) {
        const FPoint q = points[side == 0 ? k : n - 1 - k], previous = points[side == 0 ? k - 1 : n - k];
        travelled += q.distance(previous);
        if (travelled > 2 * radius)
            break;
        if (travelled >= radius)
            widths.push_back(outline.distance(q));
    }
    return widths.empty() ? 0 : medianOf(std::move(widths));
}

// The direction a chain leaves its node at `side` (0 its start), looked at over `reach`.
FPoint leavingDirection(const Chain& chain, int side, double reach)
{
    const auto& p = chain.points;
    const int n = int(p.size());
    const FPoint origin = side == 0 ? p.front() : p.back();
    FPoint target = side == 0 ? p.back() : p.front();
    double travelled = 0;
    for (int k = 1; k < n; ++k) {
        const FPoint q = p[std::size_t(side == 0 ? k : n - 1 - k)];
        const FPoint previous = p[std::size_t(side == 0 ? k - 1 : n - k)];
        travelled += q.distance(previous);
        if (travelled >= reach) {
            target = q;
            break;
        }
    }
    return unit(sub(target, origin));
}

// Two strokes crossing thin to two three-way junctions joined by a link shorter than two and a
// quarter times the wider junction's radius, each junction with a leg of either stroke: the
// crossing's strokes (each a leg at either junction, paired across the link to run
// straightest), the wider first, the half-width of each, and whether the link is longer than
// that radius (strokes crossing at a narrow angle, the steep diagonals of a condensed "X", fork
// further apart).
struct LinkedCrossing {
    std::array<std::pair<std::pair<int, int>, std::pair<int, int>>, 2> strokes;
    double half = 0;
    double otherHalf = 0;
    bool longLink = false;
};

// (A bar between two stems, an "H", links junctions many radii apart. The waist of a slab serif
// "8", its spine crossing the stroke from the upper bowl's right into the lower's left, forks
// 2.1 radii apart: sewn as a piece of its own, its rails zigzagging round the forks, it laid 6
// cover stitches overlong at 25 mm and piled 8 layers.)
constexpr double kCrossingLinkRadii = 2.25;

std::optional<LinkedCrossing> linkedCrossing(const SkeletonGraph& graph, const Outline& outline, double cell,
                                             std::size_t c)
{
    const auto& chains = graph.chains;
    const Chain& link = chains[c];
    if (link.from < 0 || link.to < 0 || link.from == link.to)
        return std::nullopt;
    const Node& one = graph.nodes[std::size_t(link.from)];
    const Node& two = graph.nodes[std::size_t(link.to)];
    const double r1 = outline.distance(one.centre), r2 = outline.distance(two.centre);
    if (one.ends.size() != 3 || two.ends.size() != 3 || pathLength(link.points) >= kCrossingLinkRadii * std::max(r1, r2))
        return std::nullopt;
    // The legs at each junction other than the link.
    auto legsAt = [&](const Node& node) {
        std::vector<std::pair<int, int>> legs;
        for (const auto& end : node.ends)
            if (end.first != int(c))
                legs.push_back(end);
        return legs;
    };
    const auto legs1 = legsAt(one), legs2 = legsAt(two);
    if (legs1.size() != 2 || legs2.size() != 2)
        return std::nullopt;
    const double reach = std::max(2 * std::max(r1, r2), 3 * cell);
    auto opposed = [&](std::pair<int, int> a, std::pair<int, int> b) {
        return angleBetween(leavingDirection(chains[std::size_t(a.first)], a.second, reach),
                            leavingDirection(chains[std::size_t(b.first)], b.second, reach));
    };
    // The pairing of the legs across the link into two strokes running straightest.
    const double straight = 180.0 - kStraightWithinDegrees;
    const double firstWay = std::min(opposed(legs1[0], legs2[0]), opposed(legs1[1], legs2[1]));
    const double otherWay = std::min(opposed(legs1[0], legs2[1]), opposed(legs1[1], legs2[0]));
    if (std::max(firstWay, otherWay) < straight)
        return std::nullopt;
    LinkedCrossing crossing;
    crossing.strokes = {std::pair{legs1[0], firstWay >= otherWay ? legs2[0] : legs2[1]},
                        std::pair{legs1[1], firstWay >= otherWay ? legs2[1] : legs2[0]}};
    auto halfOf = [&](const std::pair<std::pair<int, int>, std::pair<int, int>>& legs) {
        return std::max(halfWidthPastNode(chains[std::size_t(legs.first.first)].points, legs.first.second, r1, outline),
                        halfWidthPastNode(chains[std::size_t(legs.second.first)].points, legs.second.second, r2, outline));
    };
    if (halfOf(crossing.strokes[1]) > halfOf(crossing.strokes[0]))
        std::swap(crossing.strokes[0], crossing.strokes[1]);
    crossing.half = halfOf(crossing.strokes[0]);
    crossing.otherHalf = halfOf(crossing.strokes[1]);
    crossing.longLink = pathLength(link.points) >= std::max(r1, r2);
    return crossing;
}

// Whether a crossing's wider stroke runs straight through it rather than the junctions being
// made one node: where it is clearly the wider, by more than a twelfth, but less than half as
// wide again. Strokes of about one width (a monoline "x") cross better at one node, the
// straighter running through; so does a hairline crossing a stroke about twice as wide (the
// diagonals of a serif "x", the bar of its "t"), where the wide stroke run straight through
// leaned the rows or laid long stitches the more. Strokes forking further apart than the
// junctions' radius (crossing at a narrow angle) always run the wider through: made one node
// midway, the strokes through it bent at either fork and their rows leaned.
bool runsStraightThrough(const LinkedCrossing& crossing)
{
    constexpr double kClearlyWider = 1.08, kMuchWider = 1.5;
    if (crossing.longLink)
        return crossing.half > 0;
    return crossing.half > 0 && crossing.half >= kClearlyWider * crossing.otherHalf &&
           crossing.half < kMuchWider * crossing.otherHalf;
}

// The graph with each pair of three-way nodes joined by a chain shorter than the stroke's
// half-width at both, or linking a crossing (two diagonals crossing at a slant, whose centre
// lines part into two forks a little apart), made one four-way node midway between them, the
// short chain dropped;
// a crossing whose wider stroke runs straight through it is left for the strokes to pair.
SkeletonGraph withCrossingsJoined(SkeletonGraph graph, const Outline& outline, double cell)
{
    std::vector<char> dropNode(graph.nodes.size(), 0), dropChain(graph.chains.size(), 0);
    std::vector<char> straight(graph.chains.size(), 0), linked(graph.chains.size(), 0);
    for (std::size_t k = 0; k < graph.chains.size(); ++k)
        if (const auto crossing = linkedCrossing(graph, outline, cell, k)) {
            straight[k] = runsStraightThrough(*crossing);
            linked[k] = 1;
        }
    for (std::size_t k = 0; k < graph.chains.size(); ++k) {
        const Chain& chain = graph.chains[k];
        if (chain.from < 0 || chain.to < 0 || chain.from == chain.to || straight[k])
            continue;
        const auto a = std::size_t(chain.from), b = std::size_t(chain.to);
        Node& from = graph.nodes[a];
        Node& to = graph.nodes[b];
        if (dropNode[a] || dropNode[b] || from.ends.size() != 3 || to.ends.size() != 3 ||
            (!linked[k] && pathLength(chain.points) >= std::min(outline.distance(from.centre), outline.distance(to.centre))))
            continue;
        // No other chain joins the two: a loop between them is a counter, not a crossing.
        const bool once = std::none_of(from.ends.begin(), from.ends.end(), [&](const std::pair<int, int>& end) {
            const Chain& other = graph.chains[std::size_t(end.first)];
            return std::size_t(end.first) != k && (end.second == 0 ? other.to : other.from) == chain.to;
        });
        if (!once)
            continue;
        const FPoint middle = scaled(add(from.centre, to.centre), 0.5);
        std::vector<std::pair<int, int>> ends;
        for (const Node* node : {&from, &to})
            for (const auto& end : node->ends)
                if (std::size_t(end.first) != k) {
                    auto& points = graph.chains[std::size_t(end.first)].points;
                    if (end.second == 0)
                        points.insert(points.begin(), middle);
                    else
                        points.push_back(middle);
                    ends.push_back(end);
                }
        for (const auto& [c, side] : to.ends)
            if (std::size_t(c) != k)
                (side == 0 ? graph.chains[std::size_t(c)].from : graph.chains[std::size_t(c)].to) = chain.from;
        from.centre = middle;
        from.ends = std::move(ends);
        dropNode[b] = 1;
        dropChain[k] = 1;
    }
    // Renumbered without the dropped nodes and chains.
    std::vector<int> nodeIndex(graph.nodes.size(), -1), chainIndex(graph.chains.size(), -1);
    SkeletonGraph out;
    for (std::size_t n = 0; n < graph.nodes.size(); ++n)
        if (!dropNode[n]) {
            nodeIndex[n] = int(out.nodes.size());
            out.nodes.push_back(std::move(graph.nodes[n]));
        }
    for (std::size_t c = 0; c < graph.chains.size(); ++c)
        if (!dropChain[c]) {
            chainIndex[c] = int(out.chains.size());
            Chain chain = std::move(graph.chains[c]);
            if (chain.from >= 0)
                chain.from = nodeIndex[std::size_t(chain.from)];
            if (chain.to >= 0)
                chain.to = nodeIndex[std::size_t(chain.to)];
            out.chains.push_back(std::move(chain));
        }
    for (Node& node : out.nodes)
        for (auto& end : node.ends)
            end.first = chainIndex[std::size_t(end.first)];
    return out;
}

std::vector<Stroke> strokesOf(const SkeletonGraph& graph, const Outline& outline, double cell,
                              bool branchesToThroughStroke = false, bool straightThroughCrossings = false,
                              bool stemsThroughHeads = false)
{
    const auto& chains = graph.chains;
    // The direction a chain leaves its node at `side`, looked at over about a stroke width.
    auto leaving = [&](int c, int side, double reach) { return leavingDirection(chains[std::size_t(c)], side, reach); };

    // partner[c][side]: the chain end that continues this one through its node.
    std::vector<std::array<std::pair<int, int>, 2>> partner(chains.size(), {std::make_pair(-1, -1), std::make_pair(-1, -1)});
    std::vector<std::array<double, 2>> trim(chains.size(), {0.0, 0.0});
    std::vector<Stroke> strokes;
    for (const Node& node : graph.nodes) {
        if (node.ends.size() == 2) {
            const auto [a, b] = std::make_pair(node.ends[0], node.ends[1]);
            partner[std::size_t(a.first)][std::size_t(a.second)] = b;
            partner[std::size_t(b.first)][std::size_t(b.second)] = a;
            continue;
        }
        if (node.ends.empty()) {
            Stroke dot;
            dot.points = {node.centre};
            strokes.push_back(std::move(dot));
            continue;
        }
        if (node.ends.size() < 3)
            continue;
        const double radius = outline.distance(node.centre);
        const double reach = std::max(2 * radius, 3 * cell);
        double best = -1;
        std::pair<std::size_t, std::size_t> pair{0, 0};
        for (std::size_t i = 0; i < node.ends.size(); ++i)
            for (std::size_t j = i + 1; j < node.ends.size(); ++j) {
                const double angle = angleBetween(leaving(node.ends[i].first, node.ends[i].second, reach),
                                                  leaving(node.ends[j].first, node.ends[j].second, reach));
                if (angle > best) {
                    best = angle;
                    pair = {i, j};
                }
            }
        bool straight = best >= 180.0 - kStraightWithinDegrees;
        // Asked for, a short spur running off a junction into the corner of a head (the serif
        // at the top of an "N"'s stem, which its diagonal leaves) goes on with the other leg
        // where that one also runs on fairly straight: the stem runs up through its head, and
        // the diagonal ends at its side.
        bool headed = false;
        if (straight && stemsThroughHeads && node.ends.size() == 3) {
            auto spur = [&](std::size_t i) {
                const auto [c, side] = node.ends[i];
                const Chain& chain = chains[std::size_t(c)];
                const int other = side == 0 ? chain.to : chain.from;
                return other >= 0 && graph.nodes[std::size_t(other)].ends.size() == 1 &&
                       pathLength(chain.points) < kHeadSpurRadii * radius;
            };
            const std::size_t third = 3 - pair.first - pair.second;
            for (const auto& [spurEnd, legEnd] : {std::pair{pair.first, pair.second}, std::pair{pair.second, pair.first}}) {
                if (!spur(spurEnd) || spur(legEnd))
                    continue;
                const double angle = angleBetween(leaving(node.ends[spurEnd].first, node.ends[spurEnd].second, reach),
                                                  leaving(node.ends[third].first, node.ends[third].second, reach));
                if (angle >= 180.0 - kHeadLegWithinDegrees) {
                    pair = {std::min(spurEnd, third), std::max(spurEnd, third)};
                    straight = headed = true;
                    break;
                }
            }
        }
        // The branches end a cell beyond the node's widest circle, or, asked for, a cell beyond
        // the side of the stroke running through: at a crossing (the bar of a "t" over its stem)
        // the circle reaches to the inner corners, past the bar's sides, and the bar's column
        // then holds a block of the stem's length whose rows run up and down over it. (A stem
        // run on through its head ends the diagonal at its side so too.)
        double branchTrim = radius;
        if (straight && (branchesToThroughStroke || headed)) {
            double throughHalf = 0;
            for (const std::size_t i : {pair.first, pair.second})
                throughHalf = std::max(throughHalf, halfWidthPastNode(chains[std::size_t(node.ends[i].first)].points,
                                                                      node.ends[i].second, radius, outline));
            if (throughHalf > 0)
                branchTrim = std::min(radius, throughHalf);
        }
        for (std::size_t i = 0; i < node.ends.size(); ++i) {
            const auto [c, side] = node.ends[i];
            if (straight && (i == pair.first || i == pair.second))
                partner[std::size_t(c)][std::size_t(side)] = node.ends[i == pair.first ? pair.second : pair.first];
            else
                trim[std::size_t(c)][std::size_t(side)] = branchTrim + cell;
        }
    }

    // Two strokes crossing (the diagonals of an "X") thin to two junctions a little apart,
    // joined by a short link, each with a leg of either stroke; the strokes are then paired
    // through the link as a leg of one and a leg of the other, turning twice. Asked for, the
    // wider stroke runs on straight across the crossing instead, its centre line leaving out
    // the link, and the other's legs end a cell past its sides.
    struct Crossing {
        FPoint centre;
        double radius = 0;
    };
    std::map<int, Crossing> crossings;
    std::vector<std::array<char, 2>> atCrossing(chains.size(), {0, 0});
    if (straightThroughCrossings)
        for (std::size_t c = 0; c < chains.size(); ++c) {
            const auto crossing = linkedCrossing(graph, outline, cell, c);
            if (!crossing || !runsStraightThrough(*crossing))
                continue;
            const Chain& link = chains[c];
            const Node& one = graph.nodes[std::size_t(link.from)];
            const Node& two = graph.nodes[std::size_t(link.to)];
            const double r1 = outline.distance(one.centre), r2 = outline.distance(two.centre);
            const double reach = std::max(2 * std::max(r1, r2), 3 * cell);
            const auto& strokesAcross = crossing->strokes;
            const auto [before, after] = strokesAcross[0];
            const double half = crossing->half;
            const FPoint centre = scaled(add(one.centre, two.centre), 0.5);
            crossings[int(c)] = Crossing{centre, std::max(r1, r2)};
            partner[std::size_t(before.first)][std::size_t(before.second)] = {int(c), 0};
            partner[c][0] = before;
            partner[c][1] = after;
            partner[std::size_t(after.first)][std::size_t(after.second)] = {int(c), 1};
            trim[std::size_t(before.first)][std::size_t(before.second)] = 0;
            trim[std::size_t(after.first)][std::size_t(after.second)] = 0;
            trim[c] = {0.0, 0.0};
            // The through stroke's line across the crossing; each branch ends a cell past its
            // side, measured along the branch from its own junction.
            const FPoint u = unit(sub(leaving(after.first, after.second, reach), leaving(before.first, before.second, reach)));
            for (const auto& [branch, node] :
                 {std::pair{strokesAcross[1].first, &one}, std::pair{strokesAcross[1].second, &two}}) {
                partner[std::size_t(branch.first)][std::size_t(branch.second)] = {-1, -1};
                const FPoint d = leaving(branch.first, branch.second, reach);
                const double across = cross(u, d);
                const double offset = cross(u, sub(node->centre, centre));
                const double t = std::fabs(across) < 1e-6 ? half : ((across > 0 ? half : -half) - offset) / across;
                trim[std::size_t(branch.first)][std::size_t(branch.second)] = std::max(t, 0.0) + cell;
                atCrossing[std::size_t(branch.first)][std::size_t(branch.second)] = crossing->longLink;
            }
        }

    std::vector<char> used(chains.size(), 0);
    auto walk = [&](std::pair<int, int> start, bool closed) {
        Stroke stroke;
        stroke.closed = closed;
        stroke.startTrim = trim[std::size_t(start.first)][std::size_t(start.second)];
        stroke.startAtCrossing = atCrossing[std::size_t(start.first)][std::size_t(start.second)];
        std::pair<int, int> current = start;
        std::vector<std::pair<int, double>> visits; // node, length travelled
        std::vector<Crossing> crossed;
        for (;;) {
            const auto [c, side] = current;
            used[std::size_t(c)] = 1;
            const Chain& chain = chains[std::size_t(c)];
            if (const auto crossing = crossings.find(c); crossing != crossings.end())
                crossed.push_back(crossing->second);
            visits.emplace_back(side == 0 ? chain.from : chain.to, pathLength(stroke.points));
            auto points = chain.points;
            if (side == 1)
                std::reverse(points.begin(), points.end());
            const std::size_t skip = stroke.points.empty() ? 0 : 1;
            stroke.points.insert(stroke.points.end(), points.begin() + std::ptrdiff_t(std::min(skip, points.size())),
                                 points.end());
            const std::pair<int, int> other{c, 1 - side};
            const auto next = partner[std::size_t(c)][std::size_t(1 - side)];
            if (next.first < 0 || (closed && next == start) || used[std::size_t(next.first)]) {
                stroke.endTrim = trim[std::size_t(other.first)][std::size_t(other.second)];
                stroke.endAtCrossing = atCrossing[std::size_t(other.first)][std::size_t(other.second)];
                visits.emplace_back(side == 0 ? chain.to : chain.from, pathLength(stroke.points));
                break;
            }
            current = next;
        }
        const double total = pathLength(stroke.points);
        if (!closed && total > 0)
            for (std::size_t i = 0; i < visits.size(); ++i)
                for (std::size_t j = i + 1; j < visits.size(); ++j)
                    if (visits[i].first >= 0 && visits[j].first >= 0 &&
                        (visits[i].first == visits[j].first ||
                         graph.nodes[std::size_t(visits[i].first)].centre.distance(
                             graph.nodes[std::size_t(visits[j].first)].centre) <=
                             std::max(2 * cell, 1.5 * outline.distance(graph.nodes[std::size_t(visits[i].first)].centre))))
                        stroke.loops.emplace_back(visits[i].second / total, visits[j].second / total);
        if (closed && stroke.points.size() > 1)
            stroke.points.pop_back();
        // Straight across each crossing: the points within its radius left out.
        for (const Crossing& crossing : crossed) {
            std::vector<FPoint> kept;
            for (const FPoint& p : stroke.points)
                if (p.distance(crossing.centre) >= crossing.radius)
                    kept.push_back(p);
            if (kept.size() >= 2)
                stroke.points = std::move(kept);
        }
        return stroke;
    };
    for (std::size_t c = 0; c < chains.size(); ++c) {
        if (chains[c].from < 0) {
            used[c] = 1;
            Stroke loop;
            loop.points = chains[c].points;
            loop.closed = true;
            strokes.push_back(std::move(loop));
        }
    }
    for (std::size_t c = 0; c < chains.size(); ++c)
        for (int side = 0; side < 2; ++side)
            if (!used[c] && partner[c][std::size_t(side)].first < 0)
                strokes.push_back(walk({int(c), side}, false));
    for (std::size_t c = 0; c < chains.size(); ++c)
        if (!used[c])
            strokes.push_back(walk({int(c), 0}, true));

    for (Stroke& stroke : strokes) {
        if (stroke.points.size() > 1) {
            stroke.points = resampled(smoothed(stroke.points, stroke.closed, 3), stroke.closed, cell);
        }
        stroke.radius.clear();
        for (const FPoint& p : stroke.points)
            stroke.radius.push_back(outline.distance(p));
    }
    return strokes;
}

// ---------------------------------------------------------------------------------------
// Cuts and segments.

struct Cut {
    FPoint a; // both ends on the outline
    FPoint b;
};

struct Segment {
    const Stroke* stroke = nullptr;
    std::size_t first = 0;
    std::size_t last = 0; // inclusive sample range
    std::optional<Cut> startCut;
    std::optional<Cut> endCut;
    const char* fillReason = nullptr; // null for a satin
    // A flared stroke end (a serif) cut off the stroke: its satin runs along the cut, the
    // stitches across the serif's thickness.
    bool across = false;
    // An end that runs through a corner to the outline beyond (the other leg butts against
    // its side): its rails end at the outline's furthest run this way, not at the cut.
    FPoint startAlong{0, 0};
    FPoint endAlong{0, 0};
    // The cap of a corner between two butt cuts, sewn across its narrowest.
    bool cap = false;
    // Its stroke is butt joined at an acute corner found on the legs' own centre lines.
    bool acuteJoin = false;
    // It ends at a cut of a butt join with a spur (its rows across a stem's head).
    bool spurJoin = false;
};

// How a corner of a stroke is cut: along its bisector (a mitre), square across the leg
// after it (the leg before runs through to the outer corner), square across the leg before
// it, or square across both legs at the inner corner, the cap left between them.
enum class CornerJoin { mitre, throughBefore, throughAfter, cap };

// The index reached stepping from `from` along `points` one point at a time, `way` (+1 or -1),
// until `length` is travelled or `to` is reached; `travelled` the length stepped.
std::size_t steppedAlong(const std::vector<FPoint>& points, std::size_t from, int way, std::size_t to, double length,
                         double& travelled)
{
    std::size_t j = from;
    travelled = 0;
    while (travelled < length && (way > 0 ? j < to : j > to)) {
        const std::size_t next = way > 0 ? j + 1 : j - 1;
        travelled += points[next].distance(points[j]);
        j = next;
    }
    return j;
}

FPoint tangentAt(const std::vector<FPoint>& p, std::size_t i, std::size_t reach)
{
    const std::size_t lo = i >= reach ? i - reach : 0;
    const std::size_t hi = std::min(p.size() - 1, i + reach);
    return unit(sub(p[hi], p[lo]));
}

// The cut through sample `i` along `across`, when the outline lies within `limit` on
// both sides.
std::optional<Cut> cutAt(const Outline& outline, FPoint origin, FPoint across, double limit)
{
    const auto forward = outline.ray(origin, across);
    const auto backward = outline.ray(origin, scaled(across, -1));
    if (!forward || !backward || forward->first > limit || backward->first > limit)
        return std::nullopt;
    return Cut{add(origin, scaled(across, -backward->first)), add(origin, scaled(across, forward->first))};
}

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

const char* classify(const Stroke& s, std::size_t first, std::size_t last, bool freeStart, bool freeEnd,
                     const OutlineSatinConversion::Options& options)
{
    std::vector<double> widths;
    for (std::size_t i = first; i <= last; ++i)
        widths.push_back(2 * s.radius[i]);
    const double median = medianOf(widths);
    std::sort(widths.begin(), widths.end());
    const double wide = widths[std::min(widths.size() - 1, widths.size() * 9 / 10)];
    double length = 0;
    for (std::size_t i = first + 1; i <= last; ++i)
        length += s.points[i].distance(s.points[i - 1]);
    length += (freeStart ? s.radius[first] : 0) + (freeEnd ? s.radius[last] : 0);
    if (wide > options.maxSatinWidthMM)
        return kWider;
    if (median < options.minSatinWidthMM)
        return kNarrower;
    if (length < kShortestSatinRatio * median || last == first)
        return kDot;
    return nullptr;
}

// Necks between `lo` and `hi`: the deepest local narrowing below kNeckRatio of the smaller
// widest place on its two sides, then the same on each side of it. A narrow stretch long
// enough for a satin of its own is cut at both its ends. Each neck comes with the direction
// (+1 or −1) in which its cut may move to stay inside the narrow stretch.
void findNecks(const Stroke& s, std::size_t lo, std::size_t hi, std::vector<std::pair<std::size_t, int>>& out,
               int depth)
{
    if (hi <= lo + 2 || depth > 6)
        return;
    std::vector<double> leftMax(hi - lo + 1), rightMax(hi - lo + 1);
    for (std::size_t i = lo; i <= hi; ++i)
        leftMax[i - lo] = std::max(i > lo ? leftMax[i - lo - 1] : 0.0, s.radius[i]);
    for (std::size_t i = hi + 1; i-- > lo;)
        rightMax[i - lo] = std::max(i < hi ? rightMax[i - lo + 1] : 0.0, s.radius[i]);
    double bestRatio = kNeckRatio;
    std::optional<std::size_t> best;
    for (std::size_t i = lo + 1; i < hi; ++i) {
        const double ratio = s.radius[i] / std::max(1e-12, std::min(leftMax[i - lo], rightMax[i - lo]));
        if (ratio < bestRatio) {
            bestRatio = ratio;
            best = i;
        }
    }
    if (!best)
        return;
    const double level = s.radius[*best] * 1.1 + 1e-9;
    std::size_t a = *best, b = *best;
    while (a > lo + 1 && s.radius[a - 1] <= level)
        --a;
    while (b + 1 < hi && s.radius[b + 1] <= level)
        ++b;
    double stretch = 0;
    for (std::size_t i = a + 1; i <= b; ++i)
        stretch += s.points[i].distance(s.points[i - 1]);
    if (stretch >= kShortestSatinRatio * 2 * s.radius[*best]) {
        out.emplace_back(a, +1);
        out.emplace_back(b, -1);
        findNecks(s, lo, a, out, depth + 1);
        findNecks(s, b, hi, out, depth + 1);
    } else {
        out.emplace_back(*best, 0);
        findNecks(s, lo, *best, out, depth + 1);
        findNecks(s, *best, hi, out, depth + 1);
    }
}

// Where a free stroke end flares into a serif: walking in from the end, the width across
// the stroke first spans the serif and then drops to the stem's. The sample of the first
// cut across the stem, when the serif is wide enough to need a column of its own and thick
// enough for a satin.
std::optional<std::pair<std::size_t, Cut>> flareCut(const Stroke& s, std::size_t first, std::size_t last,
                                                    bool fromStart, const Outline& outline,
                                                    const OutlineSatinConversion::Options& options)
{
    const std::size_t n = last - first + 1;
    if (n < 8)
        return std::nullopt;
    std::vector<double> widths;
    for (std::size_t i = first; i <= last; ++i)
        widths.push_back(2 * s.radius[i]);
    const double stem = medianOf(widths);
    // Across the stem's own direction, taken over a stem width inwards: near its end the
    // centre line bends into a corner of the serif, and a slanted cut leaves one rail of
    // the stem longer than the other, leaning every stitch.
    auto widthAt = [&](std::size_t i) -> std::optional<Cut> {
        double along = 0;
        std::size_t j = i;
        while (along < stem && (fromStart ? j < last : j > first)) {
            const std::size_t next = fromStart ? j + 1 : j - 1;
            along += s.points[next].distance(s.points[j]);
            j = next;
        }
        const FPoint direction = unit(sub(s.points[j], s.points[i]));
        if (norm(direction) == 0)
            return std::nullopt;
        return cutAt(outline, s.points[i], perpendicular(direction), kSerifReach * stem);
    };
    double widest = 0, travelled = 0;
    std::size_t index = fromStart ? first : last;
    for (std::size_t step = 0; step + 1 < n; ++step) {
        const auto cut = widthAt(index);
        const double width = cut ? cut->a.distance(cut->b) : kSerifReach * stem;
        if (widest >= kSerifFlare * stem && cut && width <= kStemWidthShare * stem) {
            const double thickness = travelled + s.radius[fromStart ? first : last];
            // The stem left behind must still be a column.
            double rest = 0;
            for (std::size_t k = fromStart ? index + 1 : first + 1; k <= (fromStart ? last : index); ++k)
                rest += s.points[k].distance(s.points[k - 1]);
            if (thickness < std::max(options.minSatinWidthMM, kSerifThickness * stem) ||
                rest < kShortestSatinRatio * stem * 2)
                return std::nullopt;
            return std::make_pair(index, *cut);
        }
        widest = std::max(widest, width);
        if (travelled > kSerifDepth * stem)
            return std::nullopt;
        const std::size_t next = fromStart ? index + 1 : index - 1;
        travelled += s.points[next].distance(s.points[index]);
        index = next;
    }
    return std::nullopt;
}

// The two square cuts of a butt join at the corner of a stroke at sample `c`, the stroke
// coming in along `d1` and going on along `d2`: each across one leg, from the inner corner
// to the leg's outer side, at the sample where the stroke passes it.
struct ButtCuts {
    Cut acrossBefore; // square across the leg before the corner
    std::size_t before = 0;
    Cut acrossAfter;
    std::size_t after = 0;
    FPoint legBefore, legAfter; // the legs' directions, into and out of the corner
    bool onLegLines = false;    // the inner corner found on the legs' own centre lines
    bool spur = false;          // one leg a spur, running on past its cut less than a stroke's leg
};

// The leg before is searched from `c` down to `lo`, the leg after from `c2` (where a ring
// opened at its corner starts again) up to `hi`.
std::optional<ButtCuts> buttCutsAt(const Stroke& s, const Outline& outline, std::size_t c, std::size_t lo,
                                   std::size_t c2, std::size_t hi, FPoint d1, FPoint d2, double cell, bool acute,
                                   bool alongSides, bool alongThroughSides, bool spurs)
{
    const FPoint centre = s.points[c];
    const double r = s.radius[c];
    // The legs' own directions, taken where the centre line has left the corner's bend.
    // Each leg's centre line passes through `anchor` (where its direction is taken), where
    // the leg has the half width `legRadius`; `half` is its narrowest half width on the way
    // (at an acute corner the circle in the corner is wider than either leg).
    FPoint anchorBefore = centre, anchorAfter = centre;
    double radiusBefore = r, radiusAfter = r;
    double halfBefore = r, halfAfter = r;
    auto legFrom = [&](std::size_t from, std::size_t end, bool back, FPoint& anchor, double& legRadius,
                       double& half) -> std::optional<FPoint> {
        std::size_t i = from;
        double travelled = 0;
        std::optional<std::size_t> near;
        double narrowest = r;
        while (i != end) {
            const std::size_t next = back ? i - 1 : i + 1;
            travelled += s.points[next].distance(s.points[i]);
            i = next;
            if (!near && travelled >= 2 * r)
                near = i;
            if (near)
                narrowest = std::min(narrowest, s.radius[i]);
            if (travelled >= 4 * r)
                break;
        }
        if (!near || *near == i)
            return std::nullopt;
        anchor = s.points[i];
        legRadius = s.radius[i];
        half = narrowest;
        return back ? unit(sub(s.points[*near], s.points[i])) : unit(sub(s.points[i], s.points[*near]));
    };
    if (const auto leg = legFrom(c, lo, true, anchorBefore, radiusBefore, halfBefore))
        d1 = *leg;
    if (const auto leg = legFrom(c2, hi, false, anchorAfter, radiusAfter, halfAfter))
        d2 = *leg;
    if (angleBetween(d1, d2) < kCornerTurnDegrees / 2)
        return std::nullopt;
    const double turn = cross(d1, d2) > 0 ? 1 : -1;
    // The inner corner: the outline point nearest the centre line's corner on the inner side
    // of both legs' centre lines. Those lines are first taken through the corner's sample;
    // at an acute corner the centre line bends off towards the tip, the sample lies off the
    // legs' own centre lines, and the point found can be on a leg's side short of the corner
    // (the cut from it then runs outside the letter): the lines are then taken through the
    // legs' own centre lines instead.
    const FPoint inward = unit(sub(d2, d1));
    auto innerCorner = [&](FPoint throughBefore, FPoint throughAfter) {
        std::optional<FPoint> inner;
        double nearest = kCornerCutReach * r + 2 * cell;
        auto consider = [&](FPoint p) {
            if (cross(d1, sub(p, throughBefore)) * turn <= 0 || cross(d2, sub(p, throughAfter)) * turn <= 0)
                return;
            if (p.distance(centre) < nearest) {
                nearest = p.distance(centre);
                inner = p;
            }
        };
        for (const auto& [a, b] : outline.segments())
            consider(a);
        if (const auto hit = outline.ray(centre, inward))
            consider(add(centre, scaled(inward, hit->first)));
        return inner;
    };
    // From the inner corner square across a leg to its outer side, no wider than 2.6 times
    // `widest` (the corner's half width, or on the second try the leg's own). Near an acute
    // corner the leg's outer side closes in on its inner corner, and a cut across it may be a
    // little shorter than the leg's half width `half` further on, never much.
    auto across = [&](FPoint inner, FPoint leg, double widest, double half) -> std::optional<Cut> {
        FPoint out = perpendicular(leg);
        if (dot(out, inward) > 0)
            out = scaled(out, -1);
        const auto hit = outline.ray(add(inner, scaled(out, 1e-6)), out);
        if (!hit || hit->first > 2.6 * widest + 2 * cell || hit->first < kShortestButtCutShare * half)
            return std::nullopt;
        return Cut{inner, add(inner, scaled(out, hit->first + 1e-6))};
    };
    std::optional<FPoint> inner = innerCorner(centre, centre);
    std::optional<Cut> acrossBefore, acrossAfter;
    if (inner) {
        acrossBefore = across(*inner, d1, r, halfBefore);
        acrossAfter = across(*inner, d2, r, halfAfter);
    }
    // With arms cut off along their stems' sides: a leg whose cut square across it runs too far,
    // over the end of the leg it leaves (the slanted arm of "r" over its stem's head), is cut
    // from the inner corner along the line of the other leg's side instead, up to the outline.
    FPoint squareBefore = d1, squareAfter = d2;
    auto along = [&](FPoint way, double half) -> std::optional<Cut> {
        const auto hit = outline.ray(add(*inner, scaled(way, 1e-6)), way);
        if (!hit || hit->first > kCornerCutReach * r + 2 * cell || hit->first < kShortestButtCutShare * half)
            return std::nullopt;
        return Cut{*inner, add(*inner, scaled(way, hit->first + 1e-6))};
    };
    // (The leg then ends where its centre line crosses that line.)
    auto offTheLine = [](FPoint leg, FPoint line) { return unit(sub(leg, scaled(line, dot(leg, line)))); };
    if (alongSides && inner && !acrossBefore != !acrossAfter) {
        if (!acrossBefore) {
            acrossBefore = along(scaled(d2, -1), halfBefore);
            squareBefore = offTheLine(d1, d2);
        } else {
            acrossAfter = along(d1, halfAfter);
            squareAfter = offTheLine(d2, d1);
        }
    }
    bool onLegLines = false;
    if (acute && (!acrossBefore || !acrossAfter) && (anchorBefore != centre || anchorAfter != centre)) {
        // The cut must run inside the letter from the corner found on its own legs' lines.
        onLegLines = true;
        inner = innerCorner(anchorBefore, anchorAfter);
        acrossBefore = acrossAfter = std::nullopt;
        if (inner) {
            acrossBefore = across(*inner, d1, std::max(r, radiusBefore), halfBefore);
            acrossAfter = across(*inner, d2, std::max(r, radiusAfter), halfAfter);
        }
        auto inside = [&](const std::optional<Cut>& cut) {
            return cut && outline.inside(scaled(add(cut->a, cut->b), 0.5));
        };
        if (!inside(acrossBefore) || !inside(acrossAfter))
            return std::nullopt;
    }
    // Asked for, at an apex (the legs turning back more than a right angle) each leg is cut
    // from the inner corner along the line of the other leg's side, up to the outline: a leg
    // running through keeps its own width up to its end, and what lies beyond both legs' sides
    // (the apex's head) is the cap.
    if (alongThroughSides && inner && angleBetween(d1, d2) > kApexTurnDegrees) {
        const auto alongAfter = along(scaled(d2, -1), halfBefore), alongBefore = along(d1, halfAfter);
        if (alongAfter && alongBefore) {
            acrossBefore = alongAfter;
            squareBefore = offTheLine(d1, d2);
            acrossAfter = alongBefore;
            squareAfter = offTheLine(d2, d1);
        }
    }
    if (!inner || !acrossBefore || !acrossAfter)
        return std::nullopt;
    std::optional<std::size_t> before, after;
    for (std::size_t i = c; i > lo && !before; --i)
        if (dot(sub(s.points[i], *inner), squareBefore) <= 0)
            before = i;
    for (std::size_t i = c2; i < hi && !after; ++i)
        if (dot(sub(s.points[i], *inner), squareAfter) >= 0)
            after = i;
    if (!before || !after || (c == c2 && *before >= *after))
        return std::nullopt;
    // A leg that runs on past its cut for less than most of a half width is a serif's spur
    // or a beak, not a stroke: cut square, it would be a sliver of a column, sewn apart from
    // the stroke it finishes; it is mitred with it instead.
    auto arc = [&](std::size_t from, std::size_t to) {
        double length = 0;
        for (std::size_t i = from + 1; i <= to; ++i)
            length += s.points[i].distance(s.points[i - 1]);
        return length;
    };
    // (With spurs butt joined, one leg may be a spur as short as a half width past its cut, where
    // the other is a stroke.)
    const double legBefore = arc(lo, *before), legAfter = arc(*after, hi);
    const double shortest = std::min(legBefore, legAfter), longest = std::max(legBefore, legAfter);
    if (longest < kShortestLegShare * r || shortest < (spurs ? kShortestSpurShare : kShortestLegShare) * r)
        return std::nullopt;
    return ButtCuts{*acrossBefore, *before, *acrossAfter, *after, d1, d2, onLegLines, shortest < kShortestLegShare * r};
}

std::vector<Segment> segmentsOf(Stroke& s, const Outline& outline, double cell,
                                const OutlineSatinConversion::Options& options, std::int64_t& necks,
                                const std::vector<CornerJoin>& joins, std::size_t& corner)
{
    std::vector<Segment> segments;
    const std::size_t n = s.points.size();
    if (n == 0)
        return segments;
    if (n == 1) {
        segments.push_back(Segment{&s, 0, 0, std::nullopt, std::nullopt, classify(s, 0, 0, true, true, options)});
        return segments;
    }
    const std::size_t reach = 3;
    auto normalAt = [&](std::size_t i) { return perpendicular(tangentAt(s.points, i, reach)); };
    auto plainCut = [&](std::size_t i) {
        return cutAt(outline, s.points[i], normalAt(i), 1.6 * s.radius[i] + 2 * cell);
    };

    // Ends that stop short of a junction: walk inwards until a clean cut is found.
    std::size_t first = 0, last = n - 1;
    std::optional<Cut> startCut, endCut;
    FPoint startAlong{0, 0}, endAlong{0, 0};
    std::optional<Segment> ringCap;
    bool acuteJoin = false;
    // Whether the stroke's first and last cuts are a spur's butt join (a ring opened there).
    bool endsAtSpur = false;
    // Without a clean cut the end stays where it was, joined to the stroke it meets.
    auto trimmedEnd = [&](double trimLength, bool fromStart, std::size_t& index, std::optional<Cut>& cut) {
        const std::size_t original = index;
        double travelled = 0;
        while (first < last) {
            if (travelled >= trimLength && (cut = plainCut(index)))
                return;
            const std::size_t next = fromStart ? index + 1 : index - 1;
            travelled += s.points[next].distance(s.points[index]);
            index = next;
            if (fromStart ? index >= last : index <= first)
                break;
        }
        index = original;
        cut.reset();
    };
    // With ends into flares: an end cut back from a junction is moved on towards it while the
    // cut square across it stays within kFlareShare of the stroke's width there.
    auto intoFlare = [&](bool fromStart, std::size_t& index, std::optional<Cut>& cut) {
        if (!options.endsIntoFlares || !cut)
            return;
        const Cut start = *cut;
        const double own = start.a.distance(start.b);
        for (std::size_t i = index; fromStart ? i > 0 : i + 1 < n;) {
            i = fromStart ? i - 1 : i + 1;
            const auto further = plainCut(i);
            if (!further || further->a.distance(further->b) > kFlareShare * own ||
                angleBetween(sub(further->b, further->a), sub(start.b, start.a)) > kFlareTurnDegrees)
                return;
            index = i;
            cut = further;
        }
    };
    if (s.closed) {
        // A ring opens at its sharpest corner (the stem of a "D" meeting its bowl), else at
        // its narrowest place, and is cut again at the narrowest place of its middle third.
        // Left uncut, a corner near the opening is sewn round in one column whose stitches fan.
        std::optional<std::size_t> opening;
        std::optional<Cut> openingCut;
        bool atCorner = false;
        {
            double sharpest = kCornerTurnDegrees;
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t k = std::max<std::size_t>(3, std::size_t(std::lround(1.5 * s.radius[i] / cell)));
                if (2 * k >= n)
                    break;
                const FPoint d1 = unit(sub(s.points[i], s.points[(i + n - k) % n]));
                const FPoint d2 = unit(sub(s.points[(i + k) % n], s.points[i]));
                const double turn = angleBetween(d1, d2);
                if (turn <= sharpest)
                    continue;
                if (auto cut = cutAt(outline, s.points[i], unit(sub(d2, d1)), kCornerCutReach * s.radius[i] + 2 * cell)) {
                    sharpest = turn;
                    opening = i;
                    openingCut = cut;
                    atCorner = true;
                }
            }
        }
        // The narrowest place where a clean cut can be made.
        std::vector<std::size_t> byWidth(n);
        std::iota(byWidth.begin(), byWidth.end(), std::size_t(0));
        std::stable_sort(byWidth.begin(), byWidth.end(),
                         [&](std::size_t a, std::size_t b) { return s.radius[a] < s.radius[b]; });
        // The cut is taken across the ring where it was found: once the ring is opened there,
        // its first sample has neighbours on one side only, and a cut along that one-sided
        // normal can miss the outline (Noto Sans "D" then stayed one fill).
        for (std::size_t k = 0; k < std::min<std::size_t>(n, 64) && !opening; ++k)
            if ((openingCut = plainCut(byWidth[k])))
                opening = byWidth[k];
        if (!opening)
            return {Segment{&s, 0, n - 1, std::nullopt, std::nullopt, kHole}};
        const std::size_t narrowest = *opening;
        std::rotate(s.points.begin(), s.points.begin() + std::ptrdiff_t(narrowest), s.points.end());
        std::rotate(s.radius.begin(), s.radius.begin() + std::ptrdiff_t(narrowest), s.radius.end());
        s.points.push_back(s.points.front());
        s.radius.push_back(s.radius.front());
        last = s.points.size() - 1;
        startCut = openingCut;
        endCut = startCut;
        if (!startCut)
            return {Segment{&s, first, last, std::nullopt, std::nullopt, kHole}};
        // A ring opened at a corner may be butt joined there too.
        const CornerJoin join = !atCorner ? CornerJoin::mitre : corner < joins.size() ? joins[corner] : CornerJoin::mitre;
        if (atCorner)
            ++corner;
        const std::size_t k = std::max<std::size_t>(3, std::size_t(std::lround(1.5 * s.radius[0] / cell)));
        if (join != CornerJoin::mitre && 3 * k < last) {
            const FPoint d1 = unit(sub(s.points[last], s.points[last - k]));
            const FPoint d2 = unit(sub(s.points[k], s.points[0]));
            if (const auto butt = buttCutsAt(s, outline, last, last - last / 3, 0, last / 3, d1, d2, cell,
                                               options.joinAcuteCorners, options.armsOffStemSides, false,
                                               options.buttJoinSpurs)) {
                acuteJoin = acuteJoin || butt->onLegLines;
                endsAtSpur = butt->spur;
                if (join == CornerJoin::throughBefore) {
                    first = butt->after;
                    startCut = endCut = butt->acrossAfter;
                    endAlong = butt->legBefore;
                } else if (join == CornerJoin::throughAfter) {
                    last = butt->before;
                    startCut = endCut = butt->acrossBefore;
                    startAlong = scaled(butt->legAfter, -1);
                } else {
                    ringCap = Segment{&s, butt->before, last, butt->acrossBefore, butt->acrossAfter, nullptr};
                    ringCap->cap = true;
                    ringCap->spurJoin = butt->spur;
                    first = butt->after;
                    last = butt->before;
                    startCut = butt->acrossAfter;
                    endCut = butt->acrossBefore;
                }
            }
        }
    } else {
        if (s.startTrim > 0) {
            trimmedEnd(s.startTrim, true, first, startCut);
            intoFlare(true, first, startCut);
        }
        if (s.endTrim > 0) {
            trimmedEnd(s.endTrim, false, last, endCut);
            intoFlare(false, last, endCut);
        }
        if (first >= last)
            return {Segment{&s, std::min(first, n - 1), std::min(first, n - 1), std::nullopt, std::nullopt, kJunction}};
    }
    // Serifs at free ends are cut off and sewn across their thickness.
    std::optional<Segment> startSerif, endSerif;
    if (!s.closed && !startCut)
        if (const auto flare = flareCut(s, first, last, true, outline, options)) {
            startSerif = Segment{&s, first, flare->first, std::nullopt, flare->second, nullptr, true};
            first = flare->first;
            startCut = flare->second;
        }
    if (!s.closed && !endCut)
        if (const auto flare = flareCut(s, first, last, false, outline, options)) {
            endSerif = Segment{&s, flare->first, last, flare->second, std::nullopt, nullptr, true};
            last = flare->first;
            endCut = flare->second;
        }

    // Cut candidates inside [first, last].
    struct Candidate {
        std::size_t index;
        FPoint across;
        double limitFactor;
        bool neck;
        int shift = 0; // direction to look in when the cut does not meet the outline cleanly
        // A butt join's cut, made as it stands; the ends of the segments it separates that
        // run through the corner; whether it and the next cut hold a corner's cap.
        std::optional<Cut> preset = std::nullopt;
        FPoint endAlong{0, 0};
        FPoint startAlong{0, 0};
        bool capStart = false;
        bool corner = false;
        bool spur = false; // a cut of a spur's butt join
    };
    std::vector<Candidate> candidates;
    if (s.closed) {
        const std::size_t lo = first + (last - first) / 3, hi = first + 2 * (last - first) / 3;
        std::size_t second = lo;
        for (std::size_t i = lo; i <= hi; ++i)
            if (s.radius[i] < s.radius[second])
                second = i;
        candidates.push_back({second, normalAt(second), 1.6, false, +1});
    }
    for (const auto& [from, to] : s.loops) {
        // Cut a loop through a junction at the narrowest place of its middle third.
        const double length = double(n - 1);
        const std::size_t lo = std::max(first, std::size_t(std::lround(length * (2 * from + to) / 3)));
        const std::size_t hi = std::min(last, std::size_t(std::lround(length * (from + 2 * to) / 3)));
        if (lo >= hi)
            continue;
        std::size_t narrowest = lo;
        for (std::size_t i = lo; i <= hi; ++i)
            if (s.radius[i] < s.radius[narrowest])
                narrowest = i;
        candidates.push_back({narrowest, normalAt(narrowest), 1.6, false});
    }
    {
        std::vector<std::pair<std::size_t, int>> found;
        findNecks(s, first, last, found, 0);
        for (const auto& [i, shift] : found)
            candidates.push_back({i, normalAt(i), 1.6, true, shift});
    }
    // The stretches between a butt join's two square cuts (which the join's cuts sew).
    std::vector<std::pair<std::size_t, std::size_t>> buttSpans;
    // Sharp turns, measured over about a stroke width on each side; the cut runs along
    // the bisector from the inner to the outer corner.
    // Where the corner is a butt join, one or both legs are cut square across instead.
    {
        struct Turn {
            std::size_t index;
            FPoint before, after;
            double turn;
        };
        std::vector<Turn> turns;
        std::optional<Turn> run;
        // Whether a sample lies within kSpurCornerRadii of its half width, along the centre
        // line, of a free end (one not cut back from a junction).
        auto nearFreeEnd = [&](std::size_t i) {
            const double reachMM = kSpurCornerRadii * s.radius[i];
            double toFirst = 0, toLast = 0;
            for (std::size_t j = first; j < i && toFirst <= reachMM; ++j)
                toFirst += s.points[j].distance(s.points[j + 1]);
            for (std::size_t j = i; j < last && toLast <= reachMM; ++j)
                toLast += s.points[j].distance(s.points[j + 1]);
            return (!startCut && toFirst <= reachMM) || (!endCut && toLast <= reachMM);
        };
        for (std::size_t i = first; i <= last; ++i) {
            std::size_t k = std::max<std::size_t>(3, std::size_t(std::lround(1.5 * s.radius[i] / cell)));
            if (options.cornersOverFlatApexes) {
                double widest = 0;
                for (std::size_t j = i > first + k ? i - k : first; j <= std::min(last, i + k); ++j)
                    widest = std::max(widest, s.radius[j]);
                k = std::max<std::size_t>(3, std::size_t(std::lround(kFlatApexReach * widest / cell)));
            }
            if (i >= first + k && i + k <= last) {
                const FPoint d1 = unit(sub(s.points[i], s.points[i - k]));
                const FPoint d2 = unit(sub(s.points[i + k], s.points[i]));
                const double turn = angleBetween(d1, d2);
                if (turn > kCornerTurnDegrees ||
                    (options.buttJoinSpurs && !s.closed && turn > kSpurCornerTurnDegrees && nearFreeEnd(i))) {
                    if (!run || turn > run->turn)
                        run = Turn{i, d1, d2, turn};
                    continue;
                }
            }
            if (run)
                turns.push_back(*run);
            run.reset();
        }
        if (run)
            turns.push_back(*run);
        for (std::size_t t = 0; t < turns.size(); ++t) {
            const Turn& turn = turns[t];
            // With dropped serifs parted off their arms, a turn into a serif at a free end, from
            // three quarters of a stroke width to one and a half beyond the turn (the rising
            // serif at the end of a serif "E"'s foot), is no corner: the column runs on round it
            // to its end, where the serif is parted off along the line of the arm's side. (Where
            // the centre line veers into a corner of the end, nearer the end, it stays one.)
            if (options.partDroppedSerifs && !s.closed) {
                constexpr double kDropWidths = 1.5, kLeastDropWidths = 0.75;
                double toFirst = 0, toLast = 0;
                for (std::size_t i = first; i < turn.index; ++i)
                    toFirst += s.points[i].distance(s.points[i + 1]);
                for (std::size_t i = turn.index; i < last; ++i)
                    toLast += s.points[i].distance(s.points[i + 1]);
                const double drop = kDropWidths * 2 * s.radius[turn.index], least = kLeastDropWidths * 2 * s.radius[turn.index];
                if ((!startCut && toFirst <= drop && toFirst >= least) || (!endCut && toLast <= drop && toLast >= least))
                    continue;
            }
            const CornerJoin join = corner < joins.size() ? joins[corner] : CornerJoin::mitre;
            ++corner;
            const Candidate mitre{turn.index, unit(sub(turn.after, turn.before)), kCornerCutReach, false};
            const std::size_t lo = t > 0 ? turns[t - 1].index : first, hi = t + 1 < turns.size() ? turns[t + 1].index : last;
            const auto butt = join == CornerJoin::mitre
                                  ? std::nullopt
                                  : buttCutsAt(s, outline, turn.index, lo, turn.index, hi, turn.before, turn.after, cell,
                                               options.joinAcuteCorners, options.armsOffStemSides,
                                               options.legsAlongApexSides, options.buttJoinSpurs);
            if (!butt) {
                candidates.push_back(mitre);
                candidates.back().corner = true;
                continue;
            }
            acuteJoin = acuteJoin || butt->onLegLines;
            buttSpans.emplace_back(butt->before, butt->after);
            Candidate before{butt->before, {0, 0}, 0, false};
            before.preset = butt->acrossBefore;
            before.corner = true;
            before.spur = butt->spur;
            Candidate after{butt->after, {0, 0}, 0, false};
            after.preset = butt->acrossAfter;
            after.corner = true;
            after.spur = butt->spur;
            if (join == CornerJoin::throughBefore) {
                after.endAlong = butt->legBefore;
                candidates.push_back(after);
            } else if (join == CornerJoin::throughAfter) {
                before.startAlong = scaled(butt->legAfter, -1);
                candidates.push_back(before);
            } else {
                before.capStart = true;
                candidates.push_back(before);
                candidates.push_back(after);
            }
        }
    }
    // Inflections: a stretch between corners that bends one way and then the other (an "S")
    // is cut where it turns back. Rails are paired by their share of length, and the outer
    // rail of each bend is the longer one, so one column over both bends would lean badly.
    {
        std::vector<std::size_t> bounds{first};
        for (const Candidate& c : candidates)
            if (c.corner)
                bounds.push_back(c.index);
        bounds.push_back(last);
        std::sort(bounds.begin(), bounds.end());
        for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
            const std::size_t lo = bounds[b], hi = bounds[b + 1];
            if (hi <= lo + 2)
                continue;
            // Signed heading change from `lo`, over steps of a few samples.
            std::vector<double> turned(hi - lo + 1, 0.0);
            for (std::size_t i = lo + 1; i <= hi; ++i) {
                const FPoint before = tangentAt(s.points, i - 1, reach);
                const FPoint after = tangentAt(s.points, i, reach);
                turned[i - lo] = turned[i - lo - 1] + std::atan2(cross(before, after), dot(before, after)) * 180.0 / kPi;
            }
            std::optional<std::size_t> best;
            double bestTurn = options.cutShallowInflections ? kShallowInflectionTurnDegrees : kInflectionTurnDegrees;
            for (std::size_t i = lo + 1; i < hi; ++i) {
                const double toHere = turned[i - lo], onward = turned[hi - lo] - turned[i - lo];
                if ((toHere > 0) == (onward > 0))
                    continue;
                const double smaller = std::min(std::fabs(toHere), std::fabs(onward));
                if (smaller >= bestTurn) {
                    bestTurn = smaller;
                    best = i;
                }
            }
            if (best)
                candidates.push_back({*best, normalAt(*best), 1.6, false, +1});
            // A bowl bending one way only through more than a half turn (a "C", the bowl of
            // a "5") is cut where it has turned half of it.
            if (!best && options.cutBowlsHalfway && std::fabs(turned[hi - lo]) > kBowlHalvedTurnDegrees) {
                std::size_t half = lo + 1;
                while (half + 1 < hi && std::fabs(turned[half - lo]) < std::fabs(turned[hi - lo]) / 2)
                    ++half;
                candidates.push_back({half, normalAt(half), 1.6, false, +1});
            }
        }
    }
    // Where the width crosses the widest satin, for stretches of some length.
    {
        const double minimumRun = 2 * cell;
        std::size_t runStart = first;
        for (std::size_t i = first + 1; i <= last; ++i) {
            const bool wide = 2 * s.radius[i] > options.maxSatinWidthMM;
            const bool wasWide = 2 * s.radius[i - 1] > options.maxSatinWidthMM;
            if (wide == wasWide)
                continue;
            double before = 0;
            for (std::size_t k = runStart + 1; k < i; ++k)
                before += s.points[k].distance(s.points[k - 1]);
            if (before >= std::max(minimumRun, s.radius[i]) && runStart > first)
                candidates.push_back({runStart, normalAt(runStart), 1.6, false});
            runStart = i;
        }
        if (runStart > first) {
            double after = 0;
            for (std::size_t k = runStart + 1; k <= last; ++k)
                after += s.points[k].distance(s.points[k - 1]);
            if (after >= std::max(minimumRun, s.radius[runStart]))
                candidates.push_back({runStart, normalAt(runStart), 1.6, false});
        }
    }
    // A stroke narrows where it turns through an acute corner (its centre line runs off into
    // the tip): a neck found between a butt join's cuts is the corner's, and a cut there would
    // crowd out the join's own.
    std::erase_if(candidates, [&](const Candidate& c) {
        return options.joinAcuteCorners && c.neck && std::any_of(buttSpans.begin(), buttSpans.end(), [&](const auto& span) {
                   return c.index >= span.first && c.index <= span.second;
               });
    });
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.index < b.index; });

    // Keep cuts that meet the outline cleanly and are not crowded against another cut.
    struct Kept {
        std::size_t index;
        Cut cut;
        bool neck;
        FPoint endAlong{0, 0};
        FPoint startAlong{0, 0};
        bool capStart = false;
        bool spur = false;
    };
    std::vector<Kept> kept;
    std::size_t previous = first;
    bool dropPartner = false;
    for (std::size_t ci = 0; ci < candidates.size(); ++ci) {
        const Candidate& c = candidates[ci];
        if (dropPartner && c.preset) {
            dropPartner = false;
            continue;
        }
        // No piece between two cuts is too short for a satin (a corner's cap sews across).
        const double spacing = std::max(2 * cell, kShortestSatinRatio * 2 * s.radius[c.index]);
        double fromPrevious = 0, toEnd = 0;
        for (std::size_t k = previous + 1; k <= c.index; ++k)
            fromPrevious += s.points[k].distance(s.points[k - 1]);
        for (std::size_t k = c.index + 1; k <= last; ++k)
            toEnd += s.points[k].distance(s.points[k - 1]);
        const bool capEnd = !kept.empty() && kept.back().capStart && c.preset;
        if ((fromPrevious < spacing && !capEnd) || toEnd < spacing) {
            dropPartner = c.capStart;
            continue;
        }
        if (c.capStart) {
            // Both cuts of a cap stay, or neither.
            const Candidate* partner = ci + 1 < candidates.size() ? &candidates[ci + 1] : nullptr;
            double partnerToEnd = 0;
            if (partner)
                for (std::size_t k = partner->index + 1; k <= last; ++k)
                    partnerToEnd += s.points[k].distance(s.points[k - 1]);
            if (!partner || !partner->preset || partner->index <= c.index || partnerToEnd < spacing) {
                dropPartner = true;
                continue;
            }
        }
        std::size_t index = c.index;
        FPoint across = c.across;
        auto cut = c.preset ? c.preset : cutAt(outline, s.points[index], across, c.limitFactor * s.radius[index] + 2 * cell);
        const std::size_t steps = std::size_t(std::ceil(2 * s.radius[c.index] / cell));
        for (std::size_t k = 0; !cut && c.shift != 0 && k < steps; ++k) {
            if ((c.shift < 0 && index <= previous + 1) || (c.shift > 0 && index + 1 >= last))
                break;
            index = c.shift > 0 ? index + 1 : index - 1;
            across = normalAt(index);
            cut = cutAt(outline, s.points[index], across, c.limitFactor * s.radius[index] + 2 * cell);
        }
        if (!cut || index <= previous)
            continue;
        kept.push_back({index, *cut, c.neck, c.endAlong, c.startAlong, c.capStart, c.spur});
        previous = index;
    }

    // Segments between the cuts, classified; neighbouring fills join again.
    std::size_t from = first;
    std::optional<Cut> fromCut = startCut;
    std::vector<bool> neckAt;
    for (std::size_t k = 0; k <= kept.size(); ++k) {
        const bool atEnd = k == kept.size();
        const std::size_t to = atEnd ? last : kept[k].index;
        Segment segment{&s, from, to, fromCut, atEnd ? endCut : std::optional<Cut>(kept[k].cut), nullptr};
        segment.startAlong = k > 0 ? kept[k - 1].startAlong : startAlong;
        segment.endAlong = atEnd ? endAlong : kept[k].endAlong;
        segment.cap = k > 0 && kept[k - 1].capStart && !atEnd;
        segment.spurJoin = (k > 0 ? kept[k - 1].spur : endsAtSpur) || (atEnd ? endsAtSpur : kept[k].spur);
        segment.fillReason = segment.cap ? nullptr : classify(s, from, to, !segment.startCut, !segment.endCut, options);
        if (!segments.empty() && segments.back().fillReason && segment.fillReason) {
            segments.back().last = to;
            segments.back().endCut = segment.endCut;
            segments.back().endAlong = segment.endAlong;
            segments.back().spurJoin = segments.back().spurJoin || segment.spurJoin;
            if (segments.back().fillReason != segment.fillReason)
                segments.back().fillReason = kWider;
        } else {
            if (!segments.empty())
                necks += neckAt.back() ? 1 : 0;
            segments.push_back(segment);
        }
        if (!atEnd) {
            neckAt.push_back(kept[k].neck);
            from = to;
            fromCut = kept[k].cut;
        }
    }
    if (startSerif)
        segments.insert(segments.begin(), *startSerif);
    if (endSerif)
        segments.push_back(*endSerif);
    if (ringCap)
        segments.push_back(*ringCap);
    for (Segment& segment : segments)
        segment.acuteJoin = acuteJoin;
    return segments;
}

// ---------------------------------------------------------------------------------------
// Pieces and rails.

Polyline knife(const Cut& cut)
{
    const FPoint u = unit(sub(cut.b, cut.a));
    const FPoint v = scaled(perpendicular(u), kKnifeHalfWidthMM);
    const FPoint a = sub(cut.a, scaled(u, kKnifeOverhangMM));
    const FPoint b = add(cut.b, scaled(u, kKnifeOverhangMM));
    return Polyline{{add(a, v), add(b, v), sub(b, v), sub(a, v)}, true};
}

// Indices of ring points lying on the cut's knife edge, as one run in ring order.
std::optional<std::pair<std::size_t, std::size_t>> runOnCut(const std::vector<FPoint>& ring, const Cut& cut)
{
    const FPoint u = unit(sub(cut.b, cut.a));
    const double length = cut.a.distance(cut.b);
    const std::size_t n = ring.size();
    std::vector<char> on(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const FPoint d = sub(ring[i], cut.a);
        const double t = dot(d, u);
        on[i] = std::fabs(cross(u, d)) <= 2 * kKnifeHalfWidthMM && t >= -2 * kKnifeOverhangMM &&
                t <= length + 2 * kKnifeOverhangMM;
    }
    // Runs in cyclic order; the one nearest the middle of the cut wins.
    const FPoint middle = scaled(add(cut.a, cut.b), 0.5);
    std::optional<std::pair<std::size_t, std::size_t>> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        if (!on[i] || on[(i + n - 1) % n])
            continue;
        std::size_t j = i;
        double nearest = ring[i].distance(middle);
        while (on[(j + 1) % n] && (j + 1) % n != i) {
            j = (j + 1) % n;
            nearest = std::min(nearest, ring[j].distance(middle));
        }
        if (i == j)
            continue; // a lone point only touches the line
        // The run's edges must actually cross the middle part of the cut.
        if (nearest < bestDistance) {
            bestDistance = nearest;
            best = std::make_pair(i, j);
        }
    }
    return best;
}

// Puts the point where the ray meets the ring into the ring; its index, or nothing.
std::optional<FPoint> tipOn(const std::vector<FPoint>& ring, FPoint origin, FPoint direction)
{
    Polyline polyline{ring, true};
    const Outline outline({&polyline});
    const auto hit = outline.ray(origin, direction);
    if (!hit)
        return std::nullopt;
    return add(origin, scaled(direction, hit->first));
}

std::size_t insertPoint(std::vector<FPoint>& ring, FPoint q)
{
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const FPoint a = ring[i], b = ring[(i + 1) % ring.size()];
        const FPoint e = sub(b, a);
        const double ee = dot(e, e);
        const double t = ee > 0 ? std::clamp(dot(sub(q, a), e) / ee, 0.0, 1.0) : 0.0;
        const double d = norm(sub(q, add(a, scaled(e, t))));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    for (std::size_t i = 0; i < ring.size(); ++i)
        if (ring[i].distance(q) < 1e-6)
            return i;
    ring.insert(ring.begin() + std::ptrdiff_t(best + 1), q);
    return best + 1;
}

void douglasPeucker(const std::vector<FPoint>& p, std::size_t lo, std::size_t hi, double tolerance,
                    std::vector<char>& keep)
{
    if (hi <= lo + 1)
        return;
    const FPoint e = sub(p[hi], p[lo]);
    const double length = norm(e);
    double worst = -1;
    std::size_t at = lo;
    for (std::size_t i = lo + 1; i < hi; ++i) {
        const double d = length > 0 ? std::fabs(cross(e, sub(p[i], p[lo]))) / length : p[i].distance(p[lo]);
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    if (worst > tolerance) {
        keep[at] = 1;
        douglasPeucker(p, lo, at, tolerance, keep);
        douglasPeucker(p, at, hi, tolerance, keep);
    }
}

Polyline simplifiedRail(const std::vector<FPoint>& points, double tolerance)
{
    std::vector<FPoint> unique;
    for (const FPoint& p : points)
        if (unique.empty() || unique.back().distance(p) > 1e-9)
            unique.push_back(p);
    for (;;) {
        std::vector<char> keep(unique.size(), 0);
        keep.front() = keep.back() = 1;
        douglasPeucker(unique, 0, unique.size() - 1, tolerance, keep);
        std::vector<FPoint> out;
        for (std::size_t i = 0; i < unique.size(); ++i)
            if (keep[i])
                out.push_back(unique[i]);
        if (out.size() <= 512)
            return Polyline{std::move(out), false};
        tolerance *= 2;
    }
}

// The run of a ring's `n` points around `extreme` (in ring order) for which `at` holds;
// nothing when it takes in the whole ring.
template <typename At>
std::optional<std::pair<std::size_t, std::size_t>> runAround(std::size_t n, std::size_t extreme, At at)
{
    std::size_t i = extreme, j = extreme;
    while (at((i + n - 1) % n) && (i + n - 1) % n != extreme)
        i = (i + n - 1) % n;
    while (at((j + 1) % n) && (j + 1) % n != i)
        j = (j + 1) % n;
    if ((j + 1) % n == i)
        return std::nullopt;
    return std::make_pair(i, j);
}

// The run of ring points, near `near`, that reach furthest along `along`: the square end of
// a leg that runs through a corner.
std::optional<std::pair<std::size_t, std::size_t>> runFurthest(const std::vector<FPoint>& ring, FPoint along,
                                                               FPoint near, double reach, double cell)
{
    const std::size_t n = ring.size();
    std::optional<std::size_t> extreme;
    for (std::size_t i = 0; i < n; ++i)
        if (ring[i].distance(near) <= reach && (!extreme || dot(ring[i], along) > dot(ring[*extreme], along)))
            extreme = i;
    if (!extreme)
        return std::nullopt;
    const double tolerance = std::max(0.5 * cell, 0.05 * reach), top = dot(ring[*extreme], along);
    return runAround(n, *extreme, [&](std::size_t i) {
        return dot(ring[i], along) >= top - tolerance && ring[i].distance(near) <= reach;
    });
}

// The free end of a stroke around its tip (ring point `tip`): the straight stretch of
// outline through the tip, where it runs across the stroke (within kFlatEndDegrees of square
// to `along`, the stroke's way out) for most of its width, so that the column's first row
// lies along the flat end once; the tip alone otherwise (a round or pointed end). Rails
// meeting at the middle of a flat end laid row upon row along it, piling thread there.
// Where the centre line runs off into a corner of the end (thinning leaves a wedge's flat
// top to one of its corners), the tip lies on or beside the corner and the stroke's way out
// there points at it: the flat end is then the straight run that lies square to `axis`, the
// stroke's way out a stroke `width` in, across most of that width and out at the end (its
// middle no more than a quarter width behind the tip), one of its corners within a quarter
// width of the tip, where the outline turns off it by kEndCornerTurnDegrees or more (a side
// of a rounded end is no flat end). Split at the corner, one rail ran on across the whole
// end and every row leaned. With `slanted`, the straight stretch through the tip may lie up to
// kSlantedFlatEndDegrees off square to `along` or to `axis` (the way out a width in, where the
// centre line veers off towards a corner as it reaches the end: the flat top of a leaning leg).
std::pair<std::size_t, std::size_t> flatEndAround(const std::vector<FPoint>& ring, std::size_t tip, FPoint along,
                                                  double radius, double cell, FPoint axis = {0, 0}, double width = 0,
                                                  bool slanted = false)
{
    constexpr double kFlatEndDegrees = 20.0, kFlatEndShare = 0.6, kEndCornerTurnDegrees = 45.0,
                     kSlantedFlatEndDegrees = 30.0;
    const std::size_t n = ring.size();
    const double tolerance = 0.5 * cell;
    const FPoint before = ring[(tip + n - 1) % n], after = ring[(tip + 1) % n];
    const FPoint edge = unit(sub(after, before));
    auto across = [&](FPoint way, double degrees) {
        return norm(way) > 0 && std::fabs(dot(edge, unit(way))) <= std::sin(degrees * kPi / 180);
    };
    if (norm(edge) > 0 && (across(along, kFlatEndDegrees) ||
                           (slanted && (across(along, kSlantedFlatEndDegrees) || across(axis, kSlantedFlatEndDegrees))))) {
        const auto run = runAround(n, tip, [&](std::size_t i) {
            return std::fabs(cross(edge, sub(ring[i], ring[tip]))) <= tolerance && ring[i].distance(ring[tip]) <= 3 * radius;
        });
        if (run && ring[run->first].distance(ring[run->second]) >= kFlatEndShare * 2 * radius)
            return *run;
    }
    // (With `slanted`, a blunt end bulging a little (the stem of a "?" over its dot) is a flat
    // end too: the outline runs on within kSlantedFlatEndDegrees of square to the stroke either
    // side of the tip, across most of its width, bulging out of the line between the run's ends
    // by no more than kBluntBulgeShare of the width. A round end turns off square too soon.)
    if (const FPoint way = norm(along) > 0 ? unit(along) : norm(axis) > 0 ? unit(axis) : FPoint{0, 0};
        slanted && norm(way) > 0) {
        constexpr double kBluntBulgeShare = 0.1;
        auto squareFrom = [&](std::size_t k, std::size_t next) {
            const FPoint e = unit(sub(ring[next], ring[k]));
            return norm(e) > 0 && std::fabs(dot(e, way)) <= std::sin(kSlantedFlatEndDegrees * kPi / 180) &&
                   ring[next].distance(ring[tip]) <= 3 * radius;
        };
        std::size_t i = tip, j = tip;
        while ((i + n - 1) % n != tip && squareFrom(i, (i + n - 1) % n))
            i = (i + n - 1) % n;
        while ((j + 1) % n != i && squareFrom(j, (j + 1) % n))
            j = (j + 1) % n;
        const FPoint chord = sub(ring[j], ring[i]);
        double bulge = 0;
        for (std::size_t k = i; k != j; k = (k + 1) % n)
            bulge = std::max(bulge, std::fabs(cross(unit(chord), sub(ring[k], ring[i]))));
        if (norm(chord) >= kFlatEndShare * std::max(2 * radius, width) &&
            bulge <= kBluntBulgeShare * std::max(2 * radius, width))
            return {i, j};
    }
    if (norm(axis) == 0 || width <= 0)
        return {tip, tip};
    axis = unit(axis);
    std::optional<std::pair<std::size_t, std::size_t>> best;
    double longest = kFlatEndShare * width;
    for (std::size_t i = 0; i < n; ++i) {
        const FPoint a = ring[i], b = ring[(i + 1) % n];
        const FPoint e = unit(sub(b, a));
        if (norm(e) == 0 || std::min(a.distance(ring[tip]), b.distance(ring[tip])) > width / 4 ||
            std::fabs(dot(e, axis)) > std::sin((slanted ? kSlantedFlatEndDegrees : kFlatEndDegrees) * kPi / 180))
            continue;
        const auto run = runAround(n, i, [&](std::size_t k) {
            return std::fabs(cross(e, sub(ring[k], a))) <= tolerance && ring[k].distance(ring[tip]) <= 2 * width;
        });
        if (!run)
            continue;
        const FPoint middle = scaled(add(ring[run->first], ring[run->second]), 0.5);
        const double length = ring[run->first].distance(ring[run->second]);
        // The corner by the tip: the outline turns off the run there (over a quarter width,
        // so that a rounded corner counts), not on round a rounded end.
        const bool atFirst = ring[run->first].distance(ring[tip]) <= ring[run->second].distance(ring[tip]);
        const std::size_t corner = atFirst ? run->first : run->second;
        std::size_t beyond = corner;
        for (std::size_t steps = 0; steps < n && ring[beyond].distance(ring[corner]) < width / 4; ++steps)
            beyond = atFirst ? (beyond + n - 1) % n : (beyond + 1) % n;
        const FPoint onward = atFirst ? sub(ring[run->first], ring[run->second]) : sub(ring[run->second], ring[run->first]);
        const bool turns = angleBetween(onward, sub(ring[beyond], ring[corner])) >= kEndCornerTurnDegrees;
        if (length > longest && turns && ring[corner].distance(ring[tip]) <= width / 4 &&
            dot(sub(middle, ring[tip]), axis) >= -width / 4) {
            longest = length;
            best = run;
        }
    }
    return best ? *best : std::make_pair(tip, tip);
}

// How a column's free ends are split into its rails: at their tips, or (`flat`) at the corners
// of a flat end, with `slanted` also of one slanted off square (see flatEndAround).
struct FreeEnds {
    bool flat = false, slanted = false;
};

FreeEnds freeEndsOf(const OutlineSatinConversion::Options& options)
{
    return {options.flatEnds, options.slantedFlatEnds};
}

// The rails of a piece along its segment; a free end is split at its tip, or, with flat
// `ends`, at the corners of a flat end (see flatEndAround).
std::optional<SatinRails> railsOf(const PolygonGeometry::Region& piece, const Segment& segment, double cell,
                                  FreeEnds ends)
{
    const Stroke& s = *segment.stroke;
    std::vector<FPoint> ring = piece.outline.points;
    if (ring.size() < 3)
        return std::nullopt;
    const std::size_t reach = 3;
    std::optional<FPoint> startTip, endTip;
    const FPoint startOut = scaled(tangentAt(s.points, segment.first, reach), -1);
    const FPoint endOut = tangentAt(s.points, segment.last, reach);
    if (!segment.startCut)
        startTip = tipOn(ring, s.points[segment.first], startOut);
    if (!segment.endCut)
        endTip = tipOn(ring, s.points[segment.last], endOut);
    if ((!segment.startCut && !startTip) || (!segment.endCut && !endTip))
        return std::nullopt;
    if (startTip)
        insertPoint(ring, *startTip);
    if (endTip)
        insertPoint(ring, *endTip);
    auto runFor = [&](const std::optional<Cut>& cut, const std::optional<FPoint>& tip, FPoint along, FPoint out,
                      std::size_t at) -> std::optional<std::pair<std::size_t, std::size_t>> {
        if (cut && norm(along) > 0)
            return runFurthest(ring, along, s.points[at], 8 * s.radius[at] + 2 * cell, cell);
        if (cut)
            return runOnCut(ring, *cut);
        if (!ends.flat) {
            for (std::size_t i = 0; i < ring.size(); ++i)
                if (ring[i].distance(*tip) < 1e-6)
                    return std::make_pair(i, i);
            return std::nullopt;
        }
        // The stroke's way out a stroke width in from the end, where it runs on straight for
        // another width (a wedge; the way a curved terminal runs out is no axis).
        const bool fromStart = at == segment.first;
        auto widthIn = [&](std::size_t from) {
            std::size_t j = from;
            for (double travelled = 0; travelled < 2 * s.radius[j];) {
                if (fromStart ? j >= segment.last : j <= segment.first)
                    break;
                const std::size_t next = fromStart ? j + 1 : j - 1;
                travelled += s.points[next].distance(s.points[j]);
                j = next;
            }
            return j;
        };
        constexpr double kStraightAxisDegrees = 15.0;
        const std::size_t j = widthIn(at);
        FPoint axis = scaled(tangentAt(s.points, j, reach), fromStart ? -1 : 1);
        if (angleBetween(axis, scaled(tangentAt(s.points, widthIn(j), reach), fromStart ? -1 : 1)) > kStraightAxisDegrees)
            axis = {0, 0};
        for (std::size_t i = 0; i < ring.size(); ++i)
            if (ring[i].distance(*tip) < 1e-6)
                return flatEndAround(ring, i, out, s.radius[at], cell, axis, 2 * s.radius[j], ends.slanted);
        return std::nullopt;
    };
    const auto start = runFor(segment.startCut, startTip, segment.startAlong, startOut, segment.first);
    const auto end = runFor(segment.endCut, endTip, segment.endAlong, endOut, segment.last);
    if (!start || !end)
        return std::nullopt;
    const std::size_t n = ring.size();
    auto inRun = [&](std::size_t i, std::pair<std::size_t, std::size_t> run) {
        return (i + n - run.first) % n <= (run.second + n - run.first) % n;
    };
    // Both runs must be apart, each with at least one point between them.
    if (inRun(end->first, *start) || inRun(start->first, *end))
        return std::nullopt;
    std::vector<FPoint> one, other;
    for (std::size_t i = start->second;; i = (i + 1) % n) {
        one.push_back(ring[i]);
        if (i == end->first)
            break;
    }
    for (std::size_t i = end->second;; i = (i + 1) % n) {
        other.push_back(ring[i]);
        if (i == start->first)
            break;
    }
    std::reverse(other.begin(), other.end());
    if (one.size() < 2 || other.size() < 2)
        return std::nullopt;
    // Rails keep the outline within a small share of a cell: a letter is drawn at the font's
    // own size but sewn many times larger, and a rail cut straight across a curve shows as a
    // stitch-length jag wherever the cover's ends meet a kept corner.
    Polyline left = simplifiedRail(one, cell * kRailToleranceCells);
    Polyline right = simplifiedRail(other, cell * kRailToleranceCells);
    if (left.points.size() < 2 || right.points.size() < 2 || left.length() <= 0 || right.length() <= 0)
        return std::nullopt;
    return SatinRails(std::move(left), std::move(right));
}

// Rails from the two sides of a piece's outline, both running the same way.
std::optional<SatinRails> railsFromSides(const std::vector<FPoint>& one, const std::vector<FPoint>& other, double cell)
{
    if (one.size() < 2 || other.size() < 2)
        return std::nullopt;
    Polyline left = simplifiedRail(one, cell * kRailToleranceCells);
    Polyline right = simplifiedRail(other, cell * kRailToleranceCells);
    if (left.length() <= 0 || right.length() <= 0)
        return std::nullopt;
    return SatinRails(std::move(left), std::move(right));
}

// The rails of a serif cut off its stroke: the piece's outline split at its two ends along
// the cut, so that the stitches run across the serif's thickness.
std::optional<SatinRails> railsAcross(const PolygonGeometry::Region& piece, const Cut& cut, double cell)
{
    const auto& ring = piece.outline.points;
    const std::size_t n = ring.size();
    if (n < 4)
        return std::nullopt;
    const FPoint u = unit(sub(cut.b, cut.a));
    std::size_t lo = 0, hi = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (dot(ring[i], u) < dot(ring[lo], u))
            lo = i;
        if (dot(ring[i], u) > dot(ring[hi], u))
            hi = i;
    }
    if (lo == hi)
        return std::nullopt;
    std::vector<FPoint> one, other;
    for (std::size_t i = lo;; i = (i + 1) % n) {
        one.push_back(ring[i]);
        if (i == hi)
            break;
    }
    for (std::size_t i = lo;; i = (i + n - 1) % n) {
        other.push_back(ring[i]);
        if (i == hi)
            break;
    }
    return railsFromSides(one, other, cell);
}

// The ring split into two rails running along `along`, from its run of points furthest
// back to its run furthest forward; nothing when a side folds back, or, with `foldMM`, folds
// back further than that (a side's points that fold back less are passed over).
std::optional<SatinRails> railsAlong(const std::vector<FPoint>& ring, FPoint along, double cell, double foldMM = 0)
{
    const std::size_t n = ring.size();
    std::vector<double> t(n);
    for (std::size_t i = 0; i < n; ++i)
        t[i] = dot(ring[i], along);
    const double tMin = *std::min_element(t.begin(), t.end()), tMax = *std::max_element(t.begin(), t.end());
    const double tolerance = std::max(0.5 * cell, 0.03 * (tMax - tMin));
    if (tMax - tMin <= 2 * tolerance)
        return std::nullopt;
    // The run of ring points at one end that holds the extreme point, in ring order (a side
    // that comes near the end elsewhere is left to the fold check below).
    auto endRun = [&](bool low) -> std::optional<std::pair<std::size_t, std::size_t>> {
        const std::size_t extreme = std::size_t((low ? std::min_element(t.begin(), t.end())
                                                     : std::max_element(t.begin(), t.end())) -
                                                t.begin());
        return runAround(n, extreme,
                         [&](std::size_t i) { return low ? t[i] <= tMin + tolerance : t[i] >= tMax - tolerance; });
    };
    const auto start = endRun(true), end = endRun(false);
    if (!start || !end)
        return std::nullopt;
    std::vector<FPoint> one, other;
    for (std::size_t i = start->second;; i = (i + 1) % n) {
        one.push_back(ring[i]);
        if (i == end->first)
            break;
    }
    for (std::size_t i = start->first;; i = (i + n - 1) % n) {
        other.push_back(ring[i]);
        if (i == end->second)
            break;
    }
    for (auto* side : {&one, &other}) {
        double reached = -std::numeric_limits<double>::infinity();
        std::vector<FPoint> kept;
        for (const FPoint& p : *side) {
            if (dot(p, along) < reached - tolerance) {
                if (dot(p, along) < reached - foldMM)
                    return std::nullopt;
                continue;
            }
            reached = std::max(reached, dot(p, along));
            kept.push_back(p);
        }
        *side = std::move(kept);
    }
    return railsFromSides(one, other, cell);
}

// A small piece without a column of its own (a dot) as one satin: its stitches run across
// its narrowest extent (level for a round dot), its rails the outline's two sides from where
// it reaches furthest one way to where it reaches furthest the other, flat ends kept as the
// column's ends. Sewn as fill among satin columns it looks like another material. Where a
// side folds back, the next narrowest direction is tried; nothing when every direction is
// wider than the widest satin.
std::optional<SatinRails> railsAcrossNarrowest(const PolygonGeometry::Region& piece, double cell,
                                               const OutlineSatinConversion::Options& options)
{
    const auto& ring = piece.outline.points;
    const std::size_t n = ring.size();
    if (!piece.holes.empty() || n < 3)
        return std::nullopt;
    auto widthAcross = [&](FPoint u) {
        const FPoint v = perpendicular(u);
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const FPoint& p : ring) {
            lo = std::min(lo, dot(p, v));
            hi = std::max(hi, dot(p, v));
        }
        return hi - lo;
    };
    // Directions along the column, the narrowest across first; a round dot keeps level
    // stitches (the column upright) unless another way is clearly narrower.
    constexpr int kDirections = 36;
    std::vector<std::pair<double, FPoint>> directions;
    const double level = widthAcross({0, 1});
    for (int k = 0; k < kDirections; ++k) {
        const double angle = kPi / 2 + k * kPi / kDirections;
        const FPoint u{std::cos(angle), std::sin(angle)};
        directions.emplace_back(k == 0 ? 0.9 * level : widthAcross(u), u);
    }
    std::stable_sort(directions.begin(), directions.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [score, along] : directions) {
        const double width = widthAcross(along);
        if (width > options.maxSatinWidthMM || width < options.minSatinWidthMM / 2)
            continue;
        if (auto rails = railsAlong(ring, along, cell))
            return rails;
    }
    return std::nullopt;
}

struct Piece {
    std::optional<SatinRails> rails;
    PolygonGeometry::Region area;
    const char* reason = nullptr;
    // A dot sewn as satin: its stitches are not pulled out past its outline, which would
    // take up the gap it keeps from its letter.
    bool dot = false;
    // The segments lying in the piece.
    std::vector<std::size_t> held = {};
    // Parted off its column's end along the line of the column's side (an arm's end, the
    // serif dropping off it): sewn as it is, not cut again as a column of its own.
    bool parted = false;
    // Sewn without underlay: a wedge between two columns' ends, on cloth their own underlay
    // holds, whose underlay would stack where their rows meet it.
    bool bare = false;
};

// The segment a piece sews as a column of its own running over more than `samples` samples
// (not a fill, a dot, a serif sewn across its thickness or a corner's cap), or nothing.
std::optional<std::size_t> plainColumnOf(const Piece& piece, const std::vector<Segment>& segments, std::size_t samples)
{
    if (!piece.rails || piece.dot || piece.parted || piece.held.size() != 1)
        return std::nullopt;
    const Segment& segment = segments[piece.held.front()];
    if (segment.fillReason || segment.across || segment.cap || segment.last <= segment.first + samples)
        return std::nullopt;
    return piece.held.front();
}

// What a pass over a region's columns works on: of what the region held as the pass began,
// each entry that sews as a plain column over more than `samples` samples (plainColumnOf), in
// order, as its index and its segment's. Each is found once the pass has worked on those before
// it, and only while the region's count and `spare` more stay under kMostPiecesPerRegion (with
// no `spare`, however many it holds).
// (Named, not a pair: a structured binding of one could not be captured by the passes' lambdas
// in every compiler.)
struct PlainColumn {
    std::size_t piece = 0, column = 0;
};

class PlainColumns {
public:
    PlainColumns(const std::vector<Piece>& pieces, const std::vector<Segment>& segments, std::size_t samples,
                 std::optional<std::size_t> spare = std::nullopt)
        : pieces_(pieces), segments_(segments), samples_(samples), spare_(spare), count_(pieces.size())
    {
    }

    struct End {};
    class Iterator {
    public:
        explicit Iterator(const PlainColumns& of) : of_(of) { settle(); }
        PlainColumn operator*() const { return {piece_, column_}; }
        Iterator& operator++()
        {
            ++piece_;
            settle();
            return *this;
        }
        bool operator==(End) const { return done_; }

    private:
        void settle()
        {
            for (; piece_ < of_.count_ && (!of_.spare_ || of_.pieces_.size() + *of_.spare_ < kMostPiecesPerRegion);
                 ++piece_)
                if (const auto column = plainColumnOf(of_.pieces_[piece_], of_.segments_, of_.samples_)) {
                    column_ = *column;
                    return;
                }
            done_ = true;
        }
        const PlainColumns& of_;
        std::size_t piece_ = 0, column_ = 0;
        bool done_ = false;
    };
    Iterator begin() const { return Iterator(*this); }
    End end() const { return {}; }

private:
    const std::vector<Piece>& pieces_;
    const std::vector<Segment>& segments_;
    std::size_t samples_;
    std::optional<std::size_t> spare_;
    std::size_t count_;
};

void fillWhole(const PolygonGeometry::Region& region, const char* reason, std::vector<Piece>& out)
{
    out.push_back(Piece{std::nullopt, region, reason});
}

// A part drawn apart that is too short for a column of its own (a dot) becomes a small
// satin where it can (along its stroke first), anything else a fill.
Piece dotPiece(const PolygonGeometry::Region& part, const char* reason, const Segment* segment, double cell,
               const OutlineSatinConversion::Options& options)
{
    if (reason == kDot) {
        if (segment && segment->stroke->points.size() > 1 && segment->last > segment->first)
            if (auto rails = railsOf(part, *segment, cell, freeEndsOf(options)))
                return Piece{std::move(rails), part, nullptr, true};
        if (auto rails = railsAcrossNarrowest(part, cell, options))
            return Piece{std::move(rails), part, nullptr, true};
    }
    return Piece{std::nullopt, part, reason};
}

double worstOvershoot(const std::vector<Piece>& pieces, const Outline& outline, double cell, double enough = 0);
int overlongRows(const std::vector<Piece>& pieces, const Outline& outline, double cell, double ratio);
double widestSpan(const SatinRails& rails);

// The rails of a corner's cap (the piece between the square cuts across its two legs): across
// its narrowest, unless rows that way run along a leg beside its edge (at an acute corner the
// cap is narrowest along the bar) further than a fanned end's; then along the leg, across it,
// whichever way runs least far along its stroke. `letter` is the whole region's outline.
std::optional<SatinRails> capRails(const PolygonGeometry::Region& part, const Segment& segment, const Outline& letter,
                                   double cell, const OutlineSatinConversion::Options& options)
{
    auto rails = railsAcrossNarrowest(part, cell, options);
    auto overshoot = [&](const SatinRails& trial) {
        return worstOvershoot({Piece{trial, part, nullptr}}, letter, cell, kFannedOvershoot);
    };
    if (!rails)
        return rails;
    double least = overshoot(*rails);
    for (const auto& cut : {segment.startCut, segment.endCut}) {
        if (!cut || least <= kFannedOvershoot || cut->a.distance(cut->b) <= 0)
            continue;
        auto along = railsAlong(part.outline.points, perpendicular(unit(sub(cut->b, cut->a))), cell);
        if (!along || widestSpan(*along) > options.maxSatinWidthMM)
            continue;
        if (const double trial = overshoot(*along); trial < least) {
            least = trial;
            rails = std::move(along);
        }
    }
    return rails;
}

// A slab serif cut off a diagonal's end with the wedge of that end, parted along its
// underside (see wedgeUnderSlab): the wedge and the slab, each sewing cleanly; or nothing.
std::optional<std::vector<Piece>> slabApartFromWedge(const PolygonGeometry::Region& part, const Cut& cut, double cell,
                                                     const OutlineSatinConversion::Options& options);
std::optional<SatinRails> serifRails(const PolygonGeometry::Region& part, const Cut& cut, const Outline& letter,
                                     double cell, const OutlineSatinConversion::Options& options);
// A side rounding a corner into a serif's drop is parted from the arm's end once it has
// turned this far off the arm, so that the drop keeps a straight side.
constexpr double kDropCornerDegrees = 70.0;
std::optional<std::vector<Piece>> droppedSerifApart(const PolygonGeometry::Region& part, const Cut& cut, double cell,
                                                    const OutlineSatinConversion::Options& options,
                                                    std::optional<FPoint> along = std::nullopt,
                                                    double cornerDegrees = kDropCornerDegrees, double dropsReach = 0);

// `area` less the knives laid over it, the knives united first so that where two overlap
// they cut once. Throws PolygonGeometry::Failure.
std::vector<PolygonGeometry::Region> lessKnives(const PolygonGeometry::Region& area, const std::vector<Polyline>& knives)
{
    std::vector<Polyline> laid;
    for (const auto& united : PolygonGeometry::execute(PolygonGeometry::Operation::union_, knives, {}, 0,
                                                       PolygonGeometry::Join::round, PolygonGeometry::Winding::nonZero)) {
        laid.push_back(united.outline);
        laid.insert(laid.end(), united.holes.begin(), united.holes.end());
    }
    std::vector<Polyline> subject{area.outline};
    subject.insert(subject.end(), area.holes.begin(), area.holes.end());
    return PolygonGeometry::execute(PolygonGeometry::Operation::difference, subject, laid, 0,
                                    PolygonGeometry::Join::round, PolygonGeometry::Winding::evenOdd);
}

// The region cut along the segments' cuts, each part a satin of the one segment it holds
// or a fill with its reason; nothing when the cutting fails.
std::optional<std::vector<Piece>> piecesOf(const PolygonGeometry::Region& region, const std::vector<Segment>& segments,
                                           double cell, const OutlineSatinConversion::Options& options)
{
    std::vector<Piece> pieces;
    std::vector<Polyline> knives;
    for (const Segment& segment : segments) {
        if (segment.startCut)
            knives.push_back(knife(*segment.startCut));
        if (segment.endCut)
            knives.push_back(knife(*segment.endCut));
    }
    std::vector<PolygonGeometry::Region> parts;
    try {
        parts = knives.empty() ? std::vector<PolygonGeometry::Region>{region} : lessKnives(region, knives);
    } catch (const PolygonGeometry::Failure&) {
        return std::nullopt;
    }

    const Outline letter(ringsOf(region));
    // Which segment lies in which part: by its middle sample.
    std::vector<std::vector<std::size_t>> held(parts.size());
    std::vector<Outline> partOutlines;
    partOutlines.reserve(parts.size());
    for (const auto& part : parts)
        partOutlines.emplace_back(ringsOf(part));
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const Segment& segment = segments[k];
        const FPoint probe = segment.stroke->points[(segment.first + segment.last) / 2];
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (partOutlines[i].inside(probe)) {
                held[i].push_back(k);
                break;
            }
    }
    // A serif cut off a stroke's end at `cut` parted into pieces of its own: with dropped serifs
    // parted off their arms, one that drops off one side of an arm's end; with slabs parted off
    // diagonals' ends, a slab serif cut off a diagonal's end with the wedge of that end, along
    // its underside.
    auto partedAcross = [&](const PolygonGeometry::Region& part, const Cut& cut) -> std::optional<std::vector<Piece>> {
        if (options.partDroppedSerifs)
            if (auto apart = droppedSerifApart(part, cut, cell, options))
                return apart;
        if (options.partSlabsOffDiagonalEnds)
            return slabApartFromWedge(part, cut, cell, options);
        return std::nullopt;
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // A short stretch between two junctions that could not be cut off belongs to the
        // junction, not to a stroke of its own.
        if (held[i].size() > 1)
            std::erase_if(held[i], [&](std::size_t k) {
                const Segment& segment = segments[k];
                return !segment.startCut && !segment.endCut &&
                       (segment.stroke->startTrim > 0 || segment.stroke->endTrim > 0);
            });
        const auto& part = parts[i];
        if (std::fabs(ringArea(part.outline.points)) < 4 * cell * cell && held[i].empty())
            continue; // a sliver left by a cut
        if (held[i].empty()) {
            pieces.push_back(Piece{std::nullopt, part, kJunction});
        } else if (held[i].size() > 1) {
            const char* reason = kNoRails;
            for (std::size_t k : held[i])
                if (segments[k].fillReason) {
                    reason = segments[k].fillReason;
                    break;
                }
            pieces.push_back(Piece{std::nullopt, part, reason});
        } else {
            const Segment& segment = segments[held[i].front()];
            if (!part.holes.empty())
                pieces.push_back(Piece{std::nullopt, part, kHole});
            else if (segment.fillReason)
                pieces.push_back(Piece{std::nullopt, part, segment.fillReason});
            else if (auto cap = segment.cap ? capRails(part, segment, letter, cell, options) : std::nullopt)
                pieces.push_back(Piece{std::move(cap), part, nullptr});
            else if (segment.cap)
                pieces.push_back(Piece{std::nullopt, part, kJunction});
            else if (auto apart = segment.across ? partedAcross(part, *(segment.startCut ? segment.startCut : segment.endCut))
                                                 : std::nullopt) {
                for (Piece& piece : *apart) {
                    piece.held = held[i];
                    pieces.push_back(std::move(piece));
                }
                continue;
            } else if (auto across = segment.across
                                       ? serifRails(part, *(segment.startCut ? segment.startCut : segment.endCut), letter, cell, options)
                                       : std::nullopt)
                pieces.push_back(Piece{std::move(across), part, nullptr});
            else if (segment.across)
                pieces.push_back(Piece{std::nullopt, part, kNoRails});
            else if (auto rails = railsOf(part, segment, cell, freeEndsOf(options)))
                pieces.push_back(Piece{std::move(rails), part, nullptr});
            else
                pieces.push_back(Piece{std::nullopt, part, kNoRails});
        }
        pieces.back().held = held[i];
    }
    return pieces;
}

// A rail measured once, for sampling it at many shares of its length without walking it
// again for each: the point at a share, and the direction of the step it lies on.
struct MeasuredRail {
    const std::vector<FPoint>& points;
    // The length up to each point.
    std::vector<double> along;
    double length;

    explicit MeasuredRail(const Polyline& rail) : points(rail.points), length(rail.length())
    {
        along.reserve(points.size());
        double travelled = 0;
        along.push_back(0);
        for (std::size_t i = 1; i < points.size(); ++i)
            along.push_back(travelled += points[i].distance(points[i - 1]));
    }

    // The point at `share` of the length (the last point past it); `direction`, when given,
    // becomes the unit direction of the step it lies on (past the end, of the last step with
    // a length).
    FPoint at(double share, FPoint* direction = nullptr) const
    {
        const double target = length * share;
        std::size_t i = std::size_t(std::lower_bound(along.begin() + 1, along.end(), target) - along.begin());
        while (i < points.size() && !(points[i].distance(points[i - 1]) > 0))
            ++i;
        if (i >= points.size()) {
            if (direction)
                for (std::size_t k = points.size(); k-- > 1;)
                    if (points[k].distance(points[k - 1]) > 0) {
                        *direction = unit(sub(points[k], points[k - 1]));
                        break;
                    }
            return points.back();
        }
        const FPoint a = points[i - 1], b = points[i];
        if (direction)
            *direction = unit(sub(b, a));
        return add(a, scaled(sub(b, a), (target - along[i - 1]) / a.distance(b)));
    }
};

// The widest span between a satin's rails, taken at equal shares of their lengths.
double widestSpan(const SatinRails& rails)
{
    const MeasuredRail left(rails.left), right(rails.right);
    double widest = 0;
    for (int k = 0; k <= 64; ++k)
        widest = std::max(widest, left.at(k / 64.0).distance(right.at(k / 64.0)));
    return widest;
}

// The median span between a satin's rails, taken at equal shares of their lengths: the width
// of its stroke over most of its length.
double medianSpan(const SatinRails& rails)
{
    const MeasuredRail left(rails.left), right(rails.right);
    std::vector<double> spans;
    for (int k = 0; k <= 32; ++k)
        spans.push_back(left.at(k / 32.0).distance(right.at(k / 32.0)));
    return medianOf(spans);
}

// The ring a satin's rails bound: along the left rail and back along the right.
Polyline ringOf(const SatinRails& rails)
{
    Polyline ring{rails.left.points, true};
    ring.points.insert(ring.points.end(), rails.right.points.rbegin(), rails.right.points.rend());
    return ring;
}

// Whether a satin piece's stitches stay within it and do not fan out from a point.
bool sewsCleanly(const Piece& piece, double cell)
{
    const SatinRails& rails = *piece.rails;
    const MeasuredRail left(rails.left), right(rails.right);
    if (std::min(left.length, right.length) < kShortestRailShare * std::max(left.length, right.length))
        return false;
    const Outline outline(ringsOf(piece.area));
    for (int k = 0; k <= 64; ++k) {
        const FPoint a = left.at(k / 64.0), b = right.at(k / 64.0);
        if (a.distance(b) <= 2 * cell)
            continue;
        for (double t : {0.25, 0.5, 0.75}) {
            const FPoint q = add(a, scaled(sub(b, a), t));
            if (!outline.inside(q) && outline.distance(q) > cell)
                return false;
        }
    }
    return true;
}

// Fill pieces where strokes meet without one running through (a junction) or in a stub too
// short to be a column look like another material among satin columns. A neighbouring
// column sews each instead: a column cut back from the junction reaches over it to its
// stroke's end, a stub joins the column it continues, or a stub is folded into the column
// it stands on. Of the ways that take in the most fill, the one whose stitches stay
// shortest is kept, one at a time; a column wider than the widest satin is no way.
void sewJunctionsAsSatin(const PolygonGeometry::Region& region, std::vector<Segment>& segments, double cell,
                         const OutlineSatinConversion::Options& options, std::vector<Piece>& pieces)
{
    auto fillArea = [](const std::vector<Piece>& list) {
        double total = 0;
        for (const Piece& piece : list)
            if (!piece.rails)
                total += std::fabs(ringArea(piece.area.outline.points));
        return total;
    };
    auto onEdge = [](const PolygonGeometry::Region& part, const Cut& cut) {
        return Outline(ringsOf(part)).distance(scaled(add(cut.a, cut.b), 0.5)) <= 3 * kKnifeHalfWidthMM;
    };
    for (std::size_t round = 0; round < kMostPiecesPerRegion; ++round) {
        const double before = fillArea(pieces);
        if (before <= 0)
            return;
        std::optional<std::pair<std::vector<Segment>, std::vector<Piece>>> best;
        double bestArea = before, bestSpan = 0;
        // A trial: the segments edited, `column` the segment whose piece grows from `was`.
        auto consider = [&](std::vector<Segment> edited, const Segment* column, const Piece* was) {
            auto trial = piecesOf(region, edited, cell, options);
            if (!trial || trial->size() > kMostPiecesPerRegion)
                return;
            const double area = fillArea(*trial);
            if (area > before - 1e-9)
                return;
            double span = 0;
            for (const Piece& piece : *trial) {
                const bool grows = std::any_of(piece.held.begin(), piece.held.end(), [&](std::size_t k) {
                    return edited[k].stroke == column->stroke && edited[k].first == column->first &&
                           edited[k].last == column->last;
                });
                if (grows && !piece.rails)
                    return;
                if (!piece.rails || std::any_of(pieces.begin(), pieces.end(), [&](const Piece& old) {
                        return old.rails == piece.rails;
                    }))
                    continue;
                if (!sewsCleanly(piece, cell))
                    return;
                if (grows)
                    span = widestSpan(*piece.rails);
            }
            // The column's stitches grow no longer than its own by much.
            if (span > std::min(options.maxSatinWidthMM, was && was->rails ? kLongestReach * widestSpan(*was->rails)
                                                                              : options.maxSatinWidthMM))
                return;
            const bool more = area < bestArea - 1e-9 * (1 + before);
            if (best && !more && (area > bestArea + 1e-9 * (1 + before) || span >= bestSpan))
                return;
            bestArea = area;
            bestSpan = span;
            best.emplace(std::move(edited), std::move(*trial));
        };
        auto pieceOf = [&](std::size_t k) -> const Piece* {
            for (const Piece& piece : pieces)
                if (std::find(piece.held.begin(), piece.held.end(), k) != piece.held.end())
                    return &piece;
            return nullptr;
        };
        for (const Piece& fill : pieces) {
            if (fill.rails || !fill.area.holes.empty() || (fill.reason != kJunction && fill.reason != kDot))
                continue;
            // A stub of some length alone in its piece: a short column along it.
            if (fill.held.size() == 1 && segments[fill.held.front()].fillReason == kDot &&
                segments[fill.held.front()].last > segments[fill.held.front()].first) {
                std::vector<Segment> edited = segments;
                edited[fill.held.front()].fillReason = nullptr;
                const Segment stub = edited[fill.held.front()];
                consider(std::move(edited), &stub, nullptr);
            }
            // The stubs in the piece, dropped with their cuts: the piece joins the column
            // across each cut.
            std::vector<Segment> folded;
            for (std::size_t k = 0; k < segments.size(); ++k)
                if (std::find(fill.held.begin(), fill.held.end(), k) == fill.held.end())
                    folded.push_back(segments[k]);
            for (std::size_t k = 0; k < segments.size(); ++k) {
                const Segment& column = segments[k];
                if (column.fillReason || column.across)
                    continue;
                for (int side = 0; side < 2; ++side) {
                    const auto& cut = side == 0 ? column.startCut : column.endCut;
                    if (!cut || !onEdge(fill.area, *cut))
                        continue;
                    // The column takes in a stub of its own stroke that it continues.
                    for (std::size_t f : fill.held) {
                        const Segment& stub = segments[f];
                        if (stub.stroke != column.stroke || (side == 0 ? stub.last != column.first : stub.first != column.last))
                            continue;
                        std::vector<Segment> edited;
                        Segment joined = column;
                        if (side == 0) {
                            joined.first = stub.first;
                            joined.startCut = stub.startCut;
                        } else {
                            joined.last = stub.last;
                            joined.endCut = stub.endCut;
                        }
                        for (std::size_t j = 0; j < segments.size(); ++j)
                            if (j != f)
                                edited.push_back(j == k ? joined : segments[j]);
                        consider(std::move(edited), &joined, pieceOf(k));
                    }
                    // A column cut back from a junction reaches over it to its stroke's end.
                    const Stroke& stroke = *column.stroke;
                    const bool trimmed = !stroke.closed && (side == 0 ? stroke.startTrim > 0 : stroke.endTrim > 0);
                    const bool outermost = std::none_of(segments.begin(), segments.end(), [&](const Segment& other) {
                        return &other != &column && other.stroke == column.stroke &&
                               (side == 0 ? other.last <= column.first : other.first >= column.last);
                    });
                    if (trimmed && outermost) {
                        Segment reaching = column;
                        if (side == 0) {
                            reaching.first = 0;
                            reaching.startCut.reset();
                        } else {
                            reaching.last = stroke.points.size() - 1;
                            reaching.endCut.reset();
                        }
                        std::vector<Segment> edited;
                        for (std::size_t j = 0; j < segments.size(); ++j)
                            if (std::find(fill.held.begin(), fill.held.end(), j) == fill.held.end())
                                edited.push_back(j == k ? reaching : segments[j]);
                        consider(std::move(edited), &reaching, pieceOf(k));
                    }
                    // The stubs folded into the column beside them.
                    if (!fill.held.empty())
                        consider(folded, &column, pieceOf(k));
                }
            }
        }
        if (!best)
            break;
        segments = std::move(best->first);
        pieces = std::move(best->second);
    }
    // What is left: a sliver between columns that nearly meet is covered by the columns'
    // pull compensation; any other patch becomes a short satin across its narrowest, when
    // its stitches stay about as long as the letter's columns are wide.
    double widest = 0;
    for (const Piece& piece : pieces)
        if (piece.rails)
            widest = std::max(widest, widestSpan(*piece.rails));
    std::vector<Piece> kept;
    for (Piece& piece : pieces) {
        if (!piece.rails && piece.area.holes.empty() && (piece.reason == kJunction || piece.reason == kDot)) {
            if (piece.reason == kJunction && meanWidthOf(piece.area) < 2 * options.satin.pullCompensation)
                continue;
            if (auto rails = railsAcrossNarrowest(piece.area, cell, options)) {
                Piece across{std::move(rails), piece.area, nullptr};
                if (sewsCleanly(across, cell) &&
                    widestSpan(*across.rails) <= std::min(options.maxSatinWidthMM, kLongestReach * widest))
                    piece = std::move(across);
            }
        }
        kept.push_back(std::move(piece));
    }
    pieces = std::move(kept);
}

// ---------------------------------------------------------------------------------------
// Square column ends.

// How far a satin's rows lean off square to its stroke, summed along the column (degrees
// times millimetres): rows are taken at equal shares of the rails' lengths, as the satin
// takes them, and held against the normal of the stroke's centre line nearest each row, or
// of the given direction (a short end piece, square to the stretch it ends).
double strokeRowLean(const SatinRails& rails, const Stroke& s, std::size_t first, std::size_t last, double cell,
                     std::optional<FPoint> stroke = std::nullopt)
{
    const MeasuredRail left(rails.left), right(rails.right);
    const double length = (left.length + right.length) / 2;
    const int rows = int(std::clamp(std::ceil(length / (2 * cell)), 8.0, 400.0));
    const double step = length / (rows + 1);
    double sum = 0;
    for (int k = 0; k <= rows; ++k) {
        const FPoint a = left.at(k / double(rows)), b = right.at(k / double(rows));
        const FPoint row = unit(sub(b, a));
        if (norm(row) == 0)
            continue;
        if (stroke) {
            sum += std::asin(std::min(1.0, std::fabs(dot(row, *stroke)))) * 180.0 / kPi * step;
            continue;
        }
        const FPoint middle = scaled(add(a, b), 0.5);
        std::size_t nearest = first;
        double nearestDistance = s.points[first].distance(middle);
        for (std::size_t i = first; i <= last; ++i)
            if (const double d = s.points[i].distance(middle); d < nearestDistance) {
                nearest = i;
                nearestDistance = d;
            }
        const std::size_t reach = std::max<std::size_t>(3, std::size_t(std::lround(s.radius[nearest] / cell)));
        const FPoint along = tangentAt(s.points, nearest, reach);
        sum += std::asin(std::min(1.0, std::fabs(dot(row, along)))) * 180.0 / kPi * step;
    }
    return sum;
}

// Whether a satin's rows, taken at equal shares, sweep its piece once: no row crosses the
// next (the rows would fold over each other and leave part of the piece bare), together
// they cover about all of it, and no corner of the piece is left out beyond the rails' ends.
bool rowsCover(const Piece& piece, double cell)
{
    const SatinRails& rails = *piece.rails;
    const MeasuredRail left(rails.left), right(rails.right);
    constexpr int kRows = 64;
    double signedSum = 0, absoluteSum = 0;
    FPoint a0 = left.at(0), b0 = right.at(0);
    for (int k = 1; k <= kRows; ++k) {
        const FPoint a1 = left.at(k / double(kRows)), b1 = right.at(k / double(kRows));
        const double quad = ringArea({a0, b0, b1, a1});
        signedSum += quad;
        absoluteSum += std::fabs(quad);
        a0 = a1;
        b0 = b1;
    }
    double area = std::fabs(ringArea(piece.area.outline.points));
    for (const auto& hole : piece.area.holes)
        area -= std::fabs(ringArea(hole.points));
    if (std::fabs(signedSum) < 0.97 * absoluteSum || std::fabs(signedSum) < 0.9 * area)
        return false;
    const Polyline swept = ringOf(rails);
    const Outline sweptOutline({&swept});
    return std::none_of(piece.area.outline.points.begin(), piece.area.outline.points.end(), [&](FPoint q) {
        return !sweptOutline.inside(q) && sweptOutline.distance(q) > cell;
    });
}

// How far a region's satin rows stand off square: the mean angle (degrees) between a row,
// joining the rails at equal shares of their lengths, and the normal of the rails there,
// weighted by the columns' lengths; with the longest row and the area left as fill.
struct RowLean {
    double degrees = 0;
    double longest = 0;
    double fillArea = 0;
};

RowLean rowLean(const std::vector<Piece>& pieces);

// A column split once across its stroke: the stretch that goes on and the end piece cut off.
struct EndCut {
    Piece stretch;
    Segment stretchSegment;
    Piece end;
    double stretchLean = 0;
    double endLean = 0;
    // The heads the end piece was parted from, each sewn as a short column of its own.
    std::vector<Piece> heads;
    // A hooked end's serif drop, sewn apart from the arm or across it (see bestEndCut).
    bool dropApart = false;
};

// The median width of a segment's stroke.
double segmentWidth(const Segment& segment)
{
    std::vector<double> widths;
    for (std::size_t i = segment.first; i <= segment.last; ++i)
        widths.push_back(2 * segment.stroke->radius[i]);
    return medianOf(widths);
}

// The rails of a short piece cut off a stroke's end: from the two ends of the cut along
// the sides of the stroke to the corners where the outline turns into the end; nothing
// where a side has no such corner (a round end).
std::optional<SatinRails> railsDownTheSides(const std::vector<FPoint>& ring, const Cut& cut, double cell)
{
    constexpr double kEndCornerDegrees = 35.0;
    const std::size_t n = ring.size();
    const auto run = runOnCut(ring, cut);
    if (!run || n < 4)
        return std::nullopt;
    // From `from` one way round the ring (+1 or −1) to the first corner.
    auto side = [&](std::size_t from, int way) -> std::optional<std::vector<FPoint>> {
        std::vector<FPoint> points{ring[from]};
        std::size_t i = from;
        FPoint heading{0, 0};
        for (std::size_t steps = 0; steps + 1 < n; ++steps) {
            const std::size_t next = way > 0 ? (i + 1) % n : (i + n - 1) % n;
            if (next == run->first || next == run->second)
                return std::nullopt;
            // Steps shorter than a cell (where the knife left the outline) keep the heading.
            const bool real = ring[next].distance(ring[i]) >= cell;
            const FPoint step = unit(sub(ring[next], ring[i]));
            if (real && norm(heading) > 0 && angleBetween(heading, step) >= kEndCornerDegrees)
                return points;
            if (real)
                heading = step;
            points.push_back(ring[next]);
            i = next;
        }
        return std::nullopt;
    };
    const auto one = side(run->second, +1), other = side(run->first, -1);
    if (!one || !other || one->back().distance(other->back()) <= 2 * cell)
        return std::nullopt;
    return railsFromSides(*one, *other, cell);
}

// Whether a column's free end (`side` 0 its start, 1 its end) is a hooked head: its centre
// line ends well off to one side of the stretch's (it runs out into a spur, not into a corner
// of a square end, which it meets within about a third of a stroke width), and from the end
// to the line square across the stroke two stroke widths in, one rail runs more than half a
// stroke width further than the other (round the spur's top and across the head, while the
// other stops under the spur), so that every row of the column leans to share it out.
bool hookedEnd(const Piece& piece, const Segment& segment, int side, double width)
{
    constexpr double kInWidths = 2.0;
    constexpr double kMismatchWidths = 0.5;
    constexpr double kTipOffWidths = 0.45;
    const Stroke& s = *segment.stroke;
    if (!piece.rails || (side == 0 ? segment.startCut : segment.endCut))
        return false;
    std::size_t j = side == 0 ? segment.first : segment.last;
    for (double travelled = 0; travelled < kInWidths * width;) {
        if (side == 0 ? j >= segment.last : j <= segment.first)
            return false;
        const std::size_t next = side == 0 ? j + 1 : j - 1;
        travelled += s.points[next].distance(s.points[j]);
        j = next;
    }
    const std::size_t reach = 3;
    const FPoint inward = scaled(tangentAt(s.points, j, reach), side == 0 ? 1 : -1);
    const FPoint tip = s.points[side == 0 ? segment.first : segment.last];
    if (norm(inward) == 0 || std::fabs(cross(inward, sub(tip, s.points[j]))) <= kTipOffWidths * width)
        return false;
    // How far a rail runs from the end until it crosses that line.
    auto toTheLine = [&](const Polyline& rail) -> std::optional<double> {
        std::vector<FPoint> points = rail.points;
        if (side == 1)
            std::reverse(points.begin(), points.end());
        double travelled = 0;
        for (std::size_t i = 1; i < points.size(); ++i) {
            const double before = dot(sub(points[i - 1], s.points[j]), inward);
            const double after = dot(sub(points[i], s.points[j]), inward);
            const double step = points[i].distance(points[i - 1]);
            if (after >= 0)
                return travelled + (after > before ? step * -before / (after - before) : 0);
            travelled += step;
        }
        return std::nullopt;
    };
    const auto one = toTheLine(piece.rails->left), other = toTheLine(piece.rails->right);
    return one && other && std::fabs(*one - *other) > kMismatchWidths * width;
}

// An area cut apart along `cuts`: its parts, slivers of under four cells dropped; nothing
// where the cutting fails.
std::optional<std::vector<PolygonGeometry::Region>> cutAlong(const PolygonGeometry::Region& area,
                                                             const std::vector<Cut>& cuts, double cell)
{
    std::vector<PolygonGeometry::Region> parts;
    try {
        std::vector<Polyline> subject{area.outline}, knives;
        subject.insert(subject.end(), area.holes.begin(), area.holes.end());
        for (const Cut& cut : cuts)
            knives.push_back(knife(cut));
        parts = PolygonGeometry::execute(PolygonGeometry::Operation::difference, subject, knives, 0,
                                         PolygonGeometry::Join::round, PolygonGeometry::Winding::evenOdd);
    } catch (const PolygonGeometry::Failure&) {
        return std::nullopt;
    }
    std::erase_if(parts, [&](const PolygonGeometry::Region& part) {
        return std::fabs(ringArea(part.outline.points)) < 4 * cell * cell;
    });
    return parts;
}

// A piece's area parted by a cut: the two parts without holes it falls into (slivers of the
// knife left out), or nothing.
std::optional<std::vector<PolygonGeometry::Region>> cutInTwo(const PolygonGeometry::Region& area, const Cut& cut,
                                                             double cell)
{
    auto parts = cutAlong(area, {cut}, cell);
    if (!parts || parts->size() != 2 || !(*parts)[0].holes.empty() || !(*parts)[1].holes.empty())
        return std::nullopt;
    return parts;
}

// An area cut apart along `cuts` that may meet or cross one another: the knives are laid as
// one (where two overlap they cut once), then the area parted as cutAlong parts it.
std::optional<std::vector<PolygonGeometry::Region>> cutAlongJoined(const PolygonGeometry::Region& area,
                                                                   const std::vector<Cut>& cuts, double cell)
{
    std::vector<PolygonGeometry::Region> parts;
    try {
        std::vector<Polyline> knives;
        for (const Cut& cut : cuts) {
            knives.push_back(knife(cut));
            if (ringArea(knives.back().points) < 0)
                std::reverse(knives.back().points.begin(), knives.back().points.end());
        }
        parts = lessKnives(area, knives);
    } catch (const PolygonGeometry::Failure&) {
        return std::nullopt;
    }
    std::erase_if(parts, [&](const PolygonGeometry::Region& part) {
        return std::fabs(ringArea(part.outline.points)) < 4 * cell * cell;
    });
    return parts;
}

// The end piece of a diagonal's free end cut square at `cut`, parted where the end runs on
// past the diagonal's sides into a head (the serif and the top of the stem that the diagonals
// of an "M" leave from, the slab a leg of "X" stands on): along the line of each such side,
// from the corner where the side turns off the diagonal out to the outline. The part between
// the diagonal's sides (`end`) keeps the cut, the rest are the heads; nothing where the end
// stays within the diagonal's sides, or parts otherwise. The corner is where the side has
// turned `cornerDegrees` off the diagonal (a side rounding a corner into a serif's drop is
// parted once it has turned most of the way, so that the drop keeps a straight side).
struct HeadParts {
    PolygonGeometry::Region end;
    std::vector<PolygonGeometry::Region> heads;
    // The cuts along the sides, one for each head.
    std::vector<Cut> sides;
};

std::optional<HeadParts> headBeyondTheSide(const PolygonGeometry::Region& part, const Cut& cut, FPoint outward,
                                           double cell, bool spur = false, double cornerDegrees = 30.0)
{
    constexpr double kSpurShare = 0.3; // a spur stands out at least this share of the cut
    const Outline outline(ringsOf(part));
    const auto& ring = part.outline.points;
    const std::size_t n = ring.size();
    const auto bounds = part.outline.bounds();
    const auto run = runOnCut(ring, cut);
    if (!bounds || !run || n < 4)
        return std::nullopt;
    const double extent = std::hypot(bounds->width(), bounds->height());
    // Where the side, followed from the cut's end at ring point `from` one way round (+1 or
    // −1), turns off the diagonal (into the stem beside it, or round a bracket into a slab).
    auto cornerFrom = [&](std::size_t from, int way) -> std::optional<FPoint> {
        std::size_t i = from;
        for (std::size_t steps = 0; steps + 1 < n; ++steps) {
            const std::size_t next = way > 0 ? (i + 1) % n : (i + n - 1) % n;
            if (next == run->first || next == run->second)
                return std::nullopt;
            // (Steps shorter than a cell, where the knife left the outline, are passed over.)
            const FPoint step = unit(sub(ring[next], ring[i]));
            if (ring[next].distance(ring[i]) >= cell && angleBetween(outward, step) >= cornerDegrees)
                return ring[i];
            i = next;
        }
        return std::nullopt;
    };
    std::vector<Cut> sides;
    for (const auto& [from, way] : {std::pair{run->second, +1}, std::pair{run->first, -1}}) {
        const FPoint e = ring[from];
        const FPoint other = ring[way > 0 ? run->first : run->second];
        const FPoint beyond = unit(sub(e, other));
        bool overhangs = false;
        for (double t = 2 * cell; t < extent && !overhangs; t += cell)
            overhangs = outline.inside(add(add(e, scaled(outward, t)), scaled(beyond, 2 * cell)));
        if (!overhangs)
            continue;
        // A hooked head's spur is parted along the line of the stem's side from the cut on, up
        // to the outline beyond the spur: its bracket turns off the side too gradually for a
        // corner. A side that stands out less is no spur.
        if (spur) {
            double standsOut = 0;
            for (const FPoint& q : ring)
                if (dot(sub(q, e), outward) > 0)
                    standsOut = std::max(standsOut, dot(sub(q, e), beyond));
            if (standsOut < kSpurShare * cut.a.distance(cut.b))
                continue;
            const double step = cell / 8;
            double travelled = step;
            while (travelled < extent && outline.distance(add(e, scaled(outward, travelled))) <= 2 * kKnifeHalfWidthMM)
                travelled += step;
            const FPoint leaves = add(e, scaled(outward, travelled));
            const auto hit = outline.ray(leaves, outward);
            if (travelled >= extent || !outline.inside(leaves) || !hit)
                continue;
            sides.push_back(Cut{e, add(leaves, scaled(outward, 4 * cell + hit->first))});
            continue;
        }
        // From the corner on, the line of the side meets the outline where the head ends.
        const auto corner = cornerFrom(from, way);
        if (!corner)
            return std::nullopt;
        const auto reach = outline.ray(add(*corner, scaled(outward, cell)), outward);
        if (!reach)
            return std::nullopt;
        sides.push_back(Cut{*corner, add(*corner, scaled(outward, 4 * cell + reach->first))});
    }
    // (A hooked head has its spur on one side only.)
    if (sides.empty() || (spur && sides.size() != 1))
        return std::nullopt;
    auto parts = cutAlong(part, sides, cell);
    if (!parts || parts->size() != sides.size() + 1 ||
        std::any_of(parts->begin(), parts->end(), [](const auto& p) { return !p.holes.empty(); }))
        return std::nullopt;
    const FPoint probe = add(scaled(add(cut.a, cut.b), 0.5), scaled(outward, 2 * cell));
    HeadParts out;
    out.sides = sides;
    bool found = false;
    for (auto& p : *parts) {
        if (!found && Outline(ringsOf(p)).inside(probe)) {
            out.end = std::move(p);
            found = true;
        } else {
            out.heads.push_back(std::move(p));
        }
    }
    if (!found)
        return std::nullopt;
    return out;
}

// The drops of a serif parted off its arm's end (`apart`, see headBeyondTheSide), each sewn
// with its rows across it, square to the way it runs off the side's cut (down from the arm,
// or along a flag leaving it at a slant): down its sides from the cut to its end, or across
// its narrowest, whichever runs least along that way. (Across the narrowest of a drop about
// as long as it is wide, its rows may lie along its side.) Nothing where a drop sewn so fails
// `fits`.
template <class Fits>
std::optional<std::vector<Piece>> dropsSewnAcross(const HeadParts& apart, double cell,
                                                  const OutlineSatinConversion::Options& options,
                                                  const std::vector<std::size_t>& held, const Fits& fits)
{
    std::vector<Piece> drops;
    for (const auto& drop : apart.heads) {
        const auto dropBounds = drop.outline.bounds();
        FPoint knifeMiddle{0, 0};
        for (const Cut& sideCut : apart.sides)
            knifeMiddle = add(knifeMiddle, scaled(add(sideCut.a, sideCut.b), 0.5 / double(apart.sides.size())));
        const FPoint dropMiddle{(dropBounds->minX + dropBounds->maxX) / 2, (dropBounds->minY + dropBounds->maxY) / 2};
        const FPoint runsOff = unit(sub(dropMiddle, knifeMiddle));
        auto alongTheDrop = [&](const SatinRails& rails) {
            const MeasuredRail left(rails.left), right(rails.right);
            constexpr int kRows = 16;
            double sum = 0;
            for (int k = 0; k <= kRows; ++k) {
                const double share = double(k) / kRows;
                sum += std::fabs(dot(unit(sub(right.at(share), left.at(share))), runsOff));
            }
            return sum / (kRows + 1);
        };
        Piece dropTrial{std::nullopt, drop, nullptr, false, held};
        double wayAlong = std::numeric_limits<double>::infinity();
        std::vector<std::optional<SatinRails>> dropWays{railsAcrossNarrowest(drop, cell, options)};
        for (const Cut& sideCut : apart.sides)
            dropWays.push_back(railsDownTheSides(drop.outline.points, sideCut, cell));
        for (auto& rails : dropWays) {
            Piece trial{std::move(rails), drop, nullptr, false, held};
            if (!fits(trial))
                continue;
            const double trialAlong = alongTheDrop(*trial.rails);
            if (trialAlong < wayAlong) {
                wayAlong = trialAlong;
                dropTrial = std::move(trial);
            }
        }
        if (!fits(dropTrial))
            return std::nullopt;
        drops.push_back(std::move(dropTrial));
    }
    return drops;
}

// A serif cut off the end of an arm (`part`, cut off along `cut`) that drops off one side of
// the arm only (the ends of a slab serif "T"'s bar, the rising end of a "Z"'s foot), parted
// along the line of the arm's side: the arm's end sewn down its sides from the cut, its rows
// running on as the arm's do, and the drop with its rows across it (see dropsSewnAcross).
// Sewn whole from the cut, its rails close at opposite corners of the serif and every row
// runs diagonally across it, up to one and a half times the arm's width. Nothing where the
// serif does not part so or a piece would not sew cleanly.
// The arm runs on square to the cut, or `along` that way where given; its side is parted from
// where it has turned `cornerDegrees` off the arm; the drops' rows may reach as far as
// `dropsReach` (a bracketed drop's, across its bracket, as far as the fanned rows did).
std::optional<std::vector<Piece>> droppedSerifApart(const PolygonGeometry::Region& part, const Cut& cut, double cell,
                                                    const OutlineSatinConversion::Options& options,
                                                    std::optional<FPoint> along, double cornerDegrees, double dropsReach)
{
    const double across = cut.a.distance(cut.b);
    if (across <= 0)
        return std::nullopt;
    FPoint outward = along.value_or(perpendicular(unit(sub(cut.b, cut.a))));
    const FPoint middle = scaled(add(cut.a, cut.b), 0.5);
    if (!Outline(ringsOf(part)).inside(add(middle, scaled(outward, 2 * cell))))
        outward = scaled(outward, -1);
    const auto apart = headBeyondTheSide(part, cut, outward, cell, false, cornerDegrees);
    if (!apart || apart->heads.size() != 1)
        return std::nullopt;
    const double reach = std::min(options.maxSatinWidthMM, kLongestReach * across);
    auto fits = [&](const Piece& trial) {
        return trial.rails && sewsCleanly(trial, cell) && rowsCover(trial, cell) && widestSpan(*trial.rails) <= reach;
    };
    Piece end{railsDownTheSides(apart->end.outline.points, cut, cell), apart->end, nullptr};
    if (!fits(end))
        return std::nullopt;
    const double dropReach = std::min(options.maxSatinWidthMM, std::max(reach, dropsReach));
    auto dropFits = [&](const Piece& trial) {
        return trial.rails && sewsCleanly(trial, cell) && rowsCover(trial, cell) && widestSpan(*trial.rails) <= dropReach;
    };
    auto drops = dropsSewnAcross(*apart, cell, options, {}, dropFits);
    if (!drops)
        return std::nullopt;
    drops->insert(drops->begin(), std::move(end));
    return drops;
}

// A diagonal's end and its slab serif beyond a square cut (`part`, cut off along `cut`: the
// arm of a slab serif "Y" or "x" under its serif, a leg of "k" on its foot), parted along the
// slab's underside: the line between the places where the diagonal's sides, followed from the
// cut, turn onto the underside (an edge within 25 degrees of the slab's outer edge, its
// longest). The wedge between the cut and that line, as a short column whose rows run on
// square to the diagonal, as its own rows do, from the cut to the wedge's tip; and the slab
// beyond it. Nothing where a side reaches no such place within two cuts' length, the end is
// no wedge (its thin side more than half as long as its thick one), the wedge is too shallow
// for its rows (they would stack more than twice as densely as the satin spaces them) or the
// line does not part the end in two.
std::optional<std::pair<Piece, PolygonGeometry::Region>> wedgeUnderSlab(const PolygonGeometry::Region& part,
                                                                         const Cut& cut, double cell)
{
    constexpr double kUndersideDegrees = 25.0; // an underside runs this close to the slab's outer edge
    constexpr double kThinShare = 0.5;          // a wedge's thin side is at most this share of its thick one
    constexpr double kDenserRows = 2.0;         // its rows stack at most this much denser than the satin's
    const auto& ring = part.outline.points;
    const std::size_t n = ring.size();
    const auto run = runOnCut(ring, cut);
    const double length = cut.a.distance(cut.b);
    if (!run || n < 4 || !(length > 0))
        return std::nullopt;
    // The slab's outer edge: the longest edge of its outline (the top of a head, the baseline
    // under a foot), its rows square to it.
    FPoint across{0, 0};
    double longest = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (const double edge = ring[i].distance(ring[(i + 1) % n]); edge > longest) {
            longest = edge;
            across = perpendicular(unit(sub(ring[(i + 1) % n], ring[i])));
        }
    if (norm(across) == 0 || longest < length)
        return std::nullopt;
    auto side = [&](std::size_t from, int way) -> std::optional<std::vector<FPoint>> {
        std::vector<FPoint> points{ring[from]};
        std::size_t i = from;
        double travelled = 0;
        for (std::size_t steps = 0; steps + 1 < n && travelled <= 2 * length; ++steps) {
            const std::size_t next = way > 0 ? (i + 1) % n : (i + n - 1) % n;
            if (next == run->first || next == run->second)
                return std::nullopt;
            const double step = ring[next].distance(ring[i]);
            if (step >= cell &&
                std::fabs(dot(unit(sub(ring[next], ring[i])), across)) < std::sin(kUndersideDegrees * kPi / 180))
                return points;
            travelled += step;
            points.push_back(ring[next]);
            i = next;
        }
        return std::nullopt;
    };
    const auto one = side(run->second, +1), other = side(run->first, -1);
    if (!one || !other)
        return std::nullopt;
    const Cut underside{one->back(), other->back()};
    if (underside.a.distance(underside.b) < 0.5 * length)
        return std::nullopt;
    auto lengthOf = [](const std::vector<FPoint>& points) {
        double total = 0;
        for (std::size_t i = 1; i < points.size(); ++i)
            total += points[i].distance(points[i - 1]);
        return total;
    };
    const bool oneThin = lengthOf(*one) <= lengthOf(*other);
    const std::vector<FPoint>& thin = oneThin ? *one : *other;
    const std::vector<FPoint>& thick = oneThin ? *other : *one;
    if (lengthOf(thin) > kThinShare * lengthOf(thick))
        return std::nullopt;
    const auto halves = cutInTwo(part, underside, cell);
    if (!halves)
        return std::nullopt;
    // (The wedge holds the cut: the point a little in from its middle.)
    const FPoint middle = scaled(add(cut.a, cut.b), 0.5);
    const FPoint towards = unit(sub(scaled(add(underside.a, underside.b), 0.5), middle));
    const FPoint probe =
        add(middle, scaled(towards, std::min(2 * cell, 0.5 * middle.distance(scaled(add(underside.a, underside.b), 0.5)))));
    const std::size_t w = Outline(ringsOf((*halves)[0])).inside(probe) ? 0 : 1;
    if (!Outline(ringsOf((*halves)[w])).inside(probe))
        return std::nullopt;
    // (Its rails run from the cut to the wedge's tip, where the thick side meets the
    // underside: one down the thick side, the other down the thin side and on along the
    // underside. Paired at equal shares of their lengths, the rows lie as the cut does, square
    // to the diagonal, shortening to the tip; rows from the cut to the underside lay along the
    // diagonal, a lump at another angle beside its square rows.)
    std::vector<FPoint> thinThenUnderside = thin;
    thinThenUnderside.push_back(thick.back());
    // (The satin spaces its rows along its rails' mean length, the wedge's rows stacking over
    // its depth from the cut to its tip: a shallow wedge, its underside running nearly along the
    // cut, would pile them.)
    const double depth = std::fabs(dot(sub(thick.back(), cut.a), perpendicular(unit(sub(cut.b, cut.a)))));
    if ((lengthOf(thick) + lengthOf(thinThenUnderside)) / 2 > kDenserRows * depth)
        return std::nullopt;
    // (The wedge goes without underlay: the diagonal's and the slab's underlay reach to the cut
    // and the underside, and the slab's rows, pulled out past the underside, already lie over
    // its thin corner, where its own underlay stacked on the three pieces' ends: Bree Serif's
    // "x" piled 6 layers there at 10 mm, 5 without.)
    SatinRails rails{Polyline{thick, false}, Polyline{std::move(thinThenUnderside), false}};
    Piece wedge{std::move(rails), (*halves)[w], nullptr};
    wedge.bare = true;
    return std::make_pair(std::move(wedge), (*halves)[1 - w]);
}

std::optional<std::vector<Piece>> slabApartFromWedge(const PolygonGeometry::Region& part, const Cut& cut, double cell,
                                                     const OutlineSatinConversion::Options& options)
{
    auto wedged = wedgeUnderSlab(part, cut, cell);
    if (!wedged)
        return std::nullopt;
    Piece slab{railsAcrossNarrowest(wedged->second, cell, options), wedged->second, nullptr};
    auto fits = [&](const Piece& trial) { return trial.rails && sewsCleanly(trial, cell) && rowsCover(trial, cell); };
    if (!fits(wedged->first) || !fits(slab))
        return std::nullopt;
    return std::vector<Piece>{std::move(wedged->first), std::move(slab)};
}

// The best of the square cuts about a stroke width in from one end of a column (`side` 0
// its start, 1 its end), by how little the rows of both pieces lean. A cut stands where the
// stroke runs straight for a while onwards (never on a round stroke), square to it there;
// the end piece's rows turn from square at the cut to along the end, and neither piece's
// rows reach out of it or grow longer than `reach`.
// With `headsApart` (the conversion's options), a free end that runs on past the stroke's
// side into a head is parted there too (see headBeyondTheSide), the cut may stand further in,
// and the head is sewn across its narrowest. With `shortDiagonal`, a free end's cut may also
// stand square to the line on to the column's other end, where the column is too short to
// run straight for a stroke and a half beyond it. With `dropsApart`, a hooked end's serif drop
// is sewn apart from its arm (below). With `at`, only the cuts through that point of the
// stroke are tried.
std::optional<EndCut> bestEndCut(const Piece& piece, const Segment& segment, int side, double cell, double reach,
                                 FreeEnds flatEnds, bool hooked = false,
                                 const OutlineSatinConversion::Options* headsApart = nullptr,
                                 std::optional<double> stretchReach = std::nullopt, bool throughCorner = false,
                                 bool shortDiagonal = false,
                                 const OutlineSatinConversion::Options* dropsApart = nullptr,
                                 std::optional<std::size_t> at = std::nullopt)
{
    constexpr double kStraightDegrees = 10.0; // how far the stretch beyond a cut may bend
    constexpr double kStraightWidths = 1.5;   // and how long it runs straight at least
    const bool freeEnd = !(side == 0 ? segment.startCut : segment.endCut);
    const Stroke& s = *segment.stroke;
    const double width = segmentWidth(segment);
    hooked = hooked && hookedEnd(piece, segment, side, width);
    const Outline outline(ringsOf(piece.area));
    // The sample `length` along the stroke from `from`, inwards from the end being cut.
    auto stepIn = [&](std::size_t from, double length, double& travelled) {
        return steppedAlong(s.points, from, side == 0 ? 1 : -1, side == 0 ? segment.last : segment.first, length,
                            travelled);
    };
    // The stroke's direction onwards from `j` over a stroke width, when it keeps to it over
    // the straight stretch's length.
    auto straightFrom = [&](std::size_t j) -> std::optional<FPoint> {
        double onwards = 0, further = 0;
        const std::size_t k = stepIn(j, width, onwards);
        const std::size_t far = stepIn(j, kStraightWidths * width, further);
        if (further < kStraightWidths * width)
            return std::nullopt;
        const FPoint direction = unit(sub(s.points[k], s.points[j]));
        const FPoint beyond = unit(sub(s.points[far], s.points[k]));
        if (norm(direction) == 0 || norm(beyond) == 0 || angleBetween(direction, beyond) > kStraightDegrees)
            return std::nullopt;
        for (std::size_t i = std::min(j, far); i <= std::max(j, far); ++i)
            if (std::fabs(cross(direction, sub(s.points[i], s.points[j]))) > 2 * cell)
                return std::nullopt;
        return direction;
    };
    struct Place {
        std::size_t index;
        FPoint across;
    };
    std::vector<Place> places;
    const std::size_t endIndex = side == 0 ? segment.first : segment.last;
    // (A diagonal's head may reach further in: its straight stretch starts below it.)
    // (So may a leg's end through an acute corner: the corner's wedge runs far along a thin leg.)
    const std::vector<double> shares =
        throughCorner             ? std::vector<double>{0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 3.5, 4.5, 6.0, 8.0}
        : headsApart && !hooked ? std::vector<double>{0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 3.5}
                                : std::vector<double>{0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 2.5};
    for (double share : shares) {
        double travelled = 0;
        const std::size_t j = stepIn(endIndex, share * width, travelled);
        if (travelled < share * width || j <= segment.first + 1 || j + 1 >= segment.last)
            break;
        if (const auto direction = straightFrom(j))
            places.push_back({j, perpendicular(*direction)});
    }
    // A serif parted off a diagonal too short to run straight for long beyond the cut (the arm
    // of an "X" from its foot to the crossing): cuts square to the line from the cut to the
    // column's other end, where the centre line keeps near that line all the way.
    auto chordFrom = [&](std::size_t j) -> std::optional<FPoint> {
        constexpr double kOffLineWidths = 0.15, kLeastOnwardsWidths = 0.75;
        const std::size_t otherEnd = side == 0 ? segment.last : segment.first;
        const FPoint direction = unit(sub(s.points[otherEnd], s.points[j]));
        if (norm(direction) == 0 || s.points[otherEnd].distance(s.points[j]) < kLeastOnwardsWidths * width)
            return std::nullopt;
        for (std::size_t i = std::min(j, otherEnd); i <= std::max(j, otherEnd); ++i)
            if (std::fabs(cross(direction, sub(s.points[i], s.points[j]))) > kOffLineWidths * width)
                return std::nullopt;
        return direction;
    };
    const bool shortStretch = shortDiagonal && freeEnd;
    if (shortStretch)
        for (const double share : {1.0, 1.25, 1.5, 1.75, 2.0, 2.25}) {
            double travelled = 0;
            const std::size_t j = stepIn(endIndex, share * width, travelled);
            if (travelled < share * width || j <= segment.first + 1 || j + 1 >= segment.last)
                break;
            if (const auto direction = chordFrom(j))
                places.push_back({j, perpendicular(*direction)});
        }
    // Through each corner of the outline near the end where a square cut there stands
    // nearly square (the inner corner where the straight stretch ends).
    {
        double reached = 0;
        const std::size_t far = stepIn(endIndex, 2 * width, reached);
        const auto& ring = piece.area.outline.points;
        for (std::size_t v = 0; v < ring.size(); ++v) {
            const FPoint before = unit(sub(ring[v], ring[(v + ring.size() - 1) % ring.size()]));
            const FPoint after = unit(sub(ring[(v + 1) % ring.size()], ring[v]));
            if (angleBetween(before, after) < 30.0)
                continue;
            std::optional<std::size_t> nearest;
            double nearestDistance = std::numeric_limits<double>::infinity();
            for (std::size_t j = std::min(endIndex, far); j <= std::max(endIndex, far); ++j) {
                if (j <= segment.first + 1 || j + 1 >= segment.last)
                    continue;
                const FPoint tangent =
                    tangentAt(s.points, j, std::max<std::size_t>(3, std::size_t(std::lround(s.radius[j] / cell))));
                const double off = std::fabs(dot(sub(ring[v], s.points[j]), tangent));
                if (off < nearestDistance && s.points[j].distance(ring[v]) <= 1.6 * s.radius[j] + 2 * cell) {
                    nearestDistance = off;
                    nearest = j;
                }
            }
            if (!nearest || nearestDistance > 2 * cell)
                continue;
            auto direction = straightFrom(*nearest);
            if (!direction && shortStretch)
                direction = chordFrom(*nearest);
            const FPoint across = unit(sub(ring[v], s.points[*nearest]));
            if (!direction || norm(across) == 0 || std::fabs(dot(across, *direction)) > std::sin(12 * kPi / 180))
                continue;
            places.push_back({*nearest, across});
        }
    }
    std::optional<EndCut> best;
    for (const auto& [j, across] : places) {
        if (at && j != *at)
            continue;
        const auto cut = cutAt(outline, s.points[j], across, 1.6 * s.radius[j] + 2 * cell);
        if (!cut || cut->a.distance(cut->b) > 1.3 * width)
            continue;
        const FPoint direction = perpendicular(across);
        const auto halves = cutInTwo(piece.area, *cut, cell);
        if (!halves)
            continue;
        const std::vector<PolygonGeometry::Region>& parts = *halves;
        Segment stretch = segment, end = segment;
        if (side == 0) {
            stretch.first = end.last = j;
            stretch.startCut = end.endCut = cut;
            stretch.startAlong = {0, 0};
            end.endAlong = {0, 0};
        } else {
            stretch.last = end.first = j;
            stretch.endCut = end.startCut = cut;
            stretch.endAlong = {0, 0};
            end.startAlong = {0, 0};
        }
        const FPoint probe = s.points[(stretch.first + stretch.last) / 2];
        const std::size_t m = Outline(ringsOf(parts[0])).inside(probe) ? 0 : 1;
        auto stretchRails = railsOf(parts[m], stretch, cell, flatEnds);
        // The end left as it was keeps its rails' ends: cut again, the piece's outline may
        // lose a point of the run along its old cut, and its rails would then close across
        // the corner there instead of along the cut.
        auto kept = [&](const SatinRails& rails, bool front) {
            auto at = [&](const Polyline& rail) { return front ? rail.points.front() : rail.points.back(); };
            const SatinRails& was = *piece.rails;
            return std::min(at(rails.left).distance(at(was.left)) + at(rails.right).distance(at(was.right)),
                            at(rails.left).distance(at(was.right)) + at(rails.right).distance(at(was.left))) <=
                   3 * cell;
        };
        if (!stretchRails || !kept(*stretchRails, side == 1))
            continue;
        Piece main{std::move(stretchRails), parts[m], nullptr};
        main.held = piece.held;
        if (!sewsCleanly(main, cell) || !rowsCover(main, cell) || widestSpan(*main.rails) > stretchReach.value_or(reach))
            continue;
        auto railsAlongTheStroke = [&](const PolygonGeometry::Region& part, const Segment& along) {
            auto rails = railsOf(part, along, cell, flatEnds);
            if (rails && !kept(*rails, side == 0))
                rails.reset();
            return rails;
        };
        Piece endPiece{std::nullopt, parts[1 - m], nullptr};
        endPiece.held = piece.held;
        double endLean = std::numeric_limits<double>::infinity();
        std::vector<std::optional<SatinRails>> ways;
        if (freeEnd) {
            // A free end's rails run from the cut down both sides of the stroke to the
            // corners of the end: the rows turn from square at the cut to along the slanted
            // end, so that their pull compensation runs along the letter's baseline or top
            // instead of out past it.
            ways.push_back(railsDownTheSides(parts[1 - m].outline.points, *cut, cell));
            // A head that turns over a rounded corner into a spur has no corner for the rails
            // to stop at: its rails run along the stroke from the square cut to the spur's
            // tip, the rows turning from square at the cut into the spur.
            if (hooked)
                ways.push_back(railsAlongTheStroke(parts[1 - m], end));
        } else {
            // A cut end's rails run along its stroke from the square cut to the slanted one,
            // the rows turning to lie along the slanted cut: the piece beyond it is met along
            // one line, and no rows close to a point at the outer corner (which left the
            // corner between the two pieces bare).
            ways.push_back(railsAlongTheStroke(parts[1 - m], end));
            // (With heads apart, a short end whose rails along the stroke would fan, the
            // triangle between a square cut and a mitre at a crossing, is sewn across its
            // narrowest.)
            if (headsApart)
                ways.push_back(railsAcrossNarrowest(parts[1 - m], cell, *headsApart));
        }
        // A hooked head's rows grow no longer than the column's own longest: its rows turn
        // into the spur, and where they would have to reach across the whole head the
        // column keeps it.
        const double endReach = hooked ? std::min(reach, widestSpan(*piece.rails)) : reach;
        for (auto& rails : ways) {
            if (!rails)
                continue;
            Piece trial{std::move(rails), parts[1 - m], nullptr};
            if (!sewsCleanly(trial, cell) || !rowsCover(trial, cell) || widestSpan(*trial.rails) > endReach)
                continue;
            // (A hooked head's rows are held against the stroke they turn into: square to
            // the spur in the spur.)
            const double lean = strokeRowLean(*trial.rails, s, end.first, end.last, cell,
                                              hooked ? std::nullopt : std::optional<FPoint>(direction));
            if (lean < endLean) {
                endLean = lean;
                trial.held = piece.held;
                endPiece = std::move(trial);
            }
        }
        // A diagonal's head beyond its side: the end between the sides sewn down them, the
        // head across its narrowest.
        std::vector<Piece> headPieces;
        if (headsApart && freeEnd && (!hooked || headsApart->partSpursOffHookedHeads)) {
            const FPoint outward = scaled(direction, dot(direction, sub(s.points[endIndex], s.points[j])) < 0 ? -1 : 1);
            if (const auto apart = headBeyondTheSide(parts[1 - m], *cut, outward, cell, hooked)) {
                auto fits = [&](const Piece& trial) {
                    return trial.rails && sewsCleanly(trial, cell) && rowsCover(trial, cell) &&
                           widestSpan(*trial.rails) <= reach;
                };
                // (A hooked head's end may round its outer corner over into its top, with no
                // corner for the rails to stop at: its rails then run along the stroke.)
                auto endRails = railsDownTheSides(apart->end.outline.points, *cut, cell);
                if (!endRails && hooked)
                    endRails = railsAlong(apart->end.outline.points, outward, cell);
                Piece endTrial{std::move(endRails), apart->end, nullptr, false, piece.held};
                bool fit = fits(endTrial);
                double lean = fit ? strokeRowLean(*endTrial.rails, s, end.first, end.last, cell, direction) : 0;
                std::vector<Piece> heads;
                for (const auto& head : apart->heads) {
                    // (A hooked head's spur runs from the stem's side out to its tip: its rails
                    // run from the knife along its top and its bracket, the rows turning from
                    // along the stem's side into the spur.)
                    std::optional<SatinRails> headRails;
                    for (std::size_t k = 0; hooked && !headRails && k < apart->sides.size(); ++k)
                        headRails = railsDownTheSides(head.outline.points, apart->sides[k], cell);
                    if (!headRails)
                        headRails = railsAcrossNarrowest(head, cell, *headsApart);
                    Piece headTrial{std::move(headRails), head, nullptr, false, piece.held};
                    fit = fit && fits(headTrial);
                    if (!fit)
                        break;
                    // (A head's rows lean over as far as it runs across them: its area over its
                    // longest row.)
                    lean += rowLean({headTrial}).degrees * std::fabs(ringArea(head.outline.points)) /
                            widestSpan(*headTrial.rails);
                    heads.push_back(std::move(headTrial));
                }
                if (fit && lean < endLean) {
                    endLean = lean;
                    endPiece = std::move(endTrial);
                    headPieces = std::move(heads);
                }
                // Or the end and its heads sewn together across their narrowest, as one slab (the
                // serif a short arm of "Y" runs into, its rows upright across the serif): the
                // end's last row no longer lies along the letter's edge beside the heads. (Its
                // rows lean as a head's are weighed.)
                Piece slab{railsAcrossNarrowest(parts[1 - m], cell, *headsApart), parts[1 - m], nullptr, false,
                           piece.held};
                if (fits(slab)) {
                    const double slabLean = rowLean({slab}).degrees * std::fabs(ringArea(parts[1 - m].outline.points)) /
                                            widestSpan(*slab.rails);
                    if (slabLean < endLean) {
                        endLean = slabLean;
                        endPiece = std::move(slab);
                        headPieces.clear();
                    }
                }
                // (With slabs parted off diagonals' ends, the end sewn as one piece is parted
                // along the slab's underside: the wedge below it sewn on square to the diagonal,
                // the slab across its narrowest, its rows no longer reaching down into the wedge.)
                if (headsApart->partSlabsOffDiagonalEnds && endPiece.rails && headPieces.empty()) {
                    if (auto wedged = wedgeUnderSlab(parts[1 - m], *cut, cell)) {
                        Piece& wedge = wedged->first;
                        wedge.held = piece.held;
                        Piece rest{railsAcrossNarrowest(wedged->second, cell, *headsApart), wedged->second, nullptr,
                                   false, piece.held};
                        // (The wedge's rows weighed against the stroke as the end's were, the
                        // slab's as a head's are: the cut is judged by what is sewn.)
                        if (fits(wedge) && fits(rest)) {
                            endLean = strokeRowLean(*wedge.rails, s, end.first, end.last, cell, direction) +
                                      rowLean({rest}).degrees * std::fabs(ringArea(wedged->second.outline.points)) /
                                          widestSpan(*rest.rails);
                            endPiece = std::move(wedge);
                            headPieces = {std::move(rest)};
                        }
                    }
                }
            }
        }
        // With `dropsApart`, a hooked end whose spur is a serif dropping off the arm (its rows,
        // turning into the spur, fan round the inner corner and run up to twice the arm's
        // width at the outer one) is parted along the line of the arm's side there: the arm's
        // end is sewn square across the arm and the drop with its rows across it, or the end
        // is sewn whole across its narrowest (a serif standing across the arm's end), whichever
        // leans less, its rows weighed as a diagonal's head's are. Such a cut is preferred to
        // any that keeps the fan.
        bool dropApart = false;
        if (dropsApart && freeEnd && hooked) {
            const FPoint outward = scaled(direction, dot(direction, sub(s.points[endIndex], s.points[j])) < 0 ? -1 : 1);
            auto fits = [&](const Piece& trial) {
                return trial.rails && sewsCleanly(trial, cell) && rowsCover(trial, cell) &&
                       widestSpan(*trial.rails) <= reach;
            };
            auto acrossLean = [&](const Piece& trial) {
                return rowLean({trial}).degrees * std::fabs(ringArea(trial.area.outline.points)) /
                       widestSpan(*trial.rails);
            };
            double dropLean = std::numeric_limits<double>::infinity();
            if (const auto apart = headBeyondTheSide(parts[1 - m], *cut, outward, cell, false, kDropCornerDegrees)) {
                // (The arm's end is sewn down its sides to its end's corners, or, where its end
                // runs on slanted past them (the top of a "1" along its flag), along the arm.)
                Piece endTrial{std::nullopt, apart->end, nullptr, false, piece.held};
                double lean = std::numeric_limits<double>::infinity();
                for (auto rails : {railsDownTheSides(apart->end.outline.points, *cut, cell),
                                   railsAlong(apart->end.outline.points, outward, cell)}) {
                    Piece trial{std::move(rails), apart->end, nullptr, false, piece.held};
                    if (!fits(trial))
                        continue;
                    if (const double trialLean = strokeRowLean(*trial.rails, s, end.first, end.last, cell, direction);
                        trialLean < lean) {
                        lean = trialLean;
                        endTrial = std::move(trial);
                    }
                }
                bool fit = endTrial.rails.has_value();
                auto drops = dropsSewnAcross(*apart, cell, *dropsApart, piece.held, fits);
                fit = fit && drops;
                if (fit)
                    for (const Piece& drop : *drops)
                        lean += acrossLean(drop);
                if (fit) {
                    dropLean = lean;
                    endPiece = std::move(endTrial);
                    headPieces = std::move(*drops);
                    dropApart = true;
                }
            }
            Piece slab{railsAcrossNarrowest(parts[1 - m], cell, *dropsApart), parts[1 - m], nullptr, false,
                       piece.held};
            if (fits(slab) && acrossLean(slab) < dropLean) {
                dropLean = acrossLean(slab);
                endPiece = std::move(slab);
                headPieces.clear();
                dropApart = true;
            }
            if (dropApart)
                endLean = dropLean;
        }
        if (!endPiece.rails)
            continue;
        const double stretchLean = strokeRowLean(*main.rails, s, stretch.first, stretch.last, cell);
        if (!best || (dropApart && !best->dropApart) ||
            (dropApart == best->dropApart && stretchLean + endLean < best->stretchLean + best->endLean))
            best = EndCut{std::move(main),      stretch,  std::move(endPiece), stretchLean, endLean,
                          std::move(headPieces), dropApart};
    }
    return best;
}

// A column whose rails differ in length at one end (it ends on a cut slanted to its stroke:
// a foot cut along the baseline, a mitre into an apex, a slanted serif) leans every row of
// it, the mismatch shared out over its whole length. Such a column is cut square across its
// stroke where its straight stretch ends, at one end or both: the stretch keeps rails of
// matching length and square rows, and the mismatch stays in a short end piece sewn as a
// satin of its own. A cut is kept only where the rows then lean clearly less, and only while
// the region keeps few enough pieces. Each end piece keeps the outline of the column's end,
// so the letter's heights hold.
void squareColumnEnds(const std::vector<Segment>& segments, double cell, const OutlineSatinConversion::Options& options,
                      std::vector<Piece>& pieces)
{
    constexpr double kLeanGain = 0.75;        // the rows lean at most this share of what they did
    constexpr double kLeanWorthDegrees = 8.0; // and at least this much less over a stroke width, per cut
    constexpr double kSlantDegrees = 12.0;    // a cut end turned this far off square is slanted
    constexpr double kShortestSquaredWidths = 4.0;
    constexpr double kShortestSquaredShortWidths = 2.8; // with short columns' ends squared
    constexpr double kShortestHookedWidths = 2.5;
    constexpr double kShortestHeadedWidths = 2.0;
    constexpr double kLeastMeanLeanDegrees = 12.0; // rows leaning less on the whole keep their column
    constexpr double kFootTurnDegrees = 9.0;       // a centre line turning less over its last stroke width runs straight
    constexpr double kFootShortfallWidths = 0.7;   // one side stopping this much short may have missed a corner
    // A serif parted off a diagonal leaves at most this share of the rows running this far over
    // their stroke, none much further over it than before, its rows leaning up to this share more.
    constexpr double kOverlongRatio = 1.25, kOverlongGain = 0.8, kOvershootSlack = 0.1, kSerifLeanGrowth = 1.2;
    for (const PlainColumn entry : PlainColumns(pieces, segments, 2, 1)) {
        const std::size_t p = entry.piece, column = entry.column;
        const Segment& segment = segments[column];
        const Stroke& s = *segment.stroke;
        const double width = segmentWidth(segment);
        const double worth = kLeanWorthDegrees * width;
        // A short column (an accent, a dot, a stub) keeps its rows: its end pieces would be
        // most of it, and their pull compensation would close the gap it keeps.
        double length = 0;
        for (std::size_t i = segment.first + 1; i <= segment.last; ++i)
            length += s.points[i].distance(s.points[i - 1]);
        // (A stem under a hooked head, the "i" of a slab serif, is squared from a shorter length.)
        const bool hooked = options.squareHookedEnds && (hookedEnd(pieces[p], segment, 0, width) ||
                                                         hookedEnd(pieces[p], segment, 1, width));
        // (With heads apart, so is a short diagonal under a head: the arm of a "Y" or a "K";
        // with short columns' ends squared, any column from a shorter length.)
        const double shortest = hooked                          ? kShortestHookedWidths
                                : options.squareHeadsOfDiagonals ? kShortestHeadedWidths
                                : options.squareShortColumnEnds  ? kShortestSquaredShortWidths
                                                                 : kShortestSquaredWidths;
        if (length < shortest * width)
            continue;
        const double before = strokeRowLean(*pieces[p].rails, s, segment.first, segment.last, cell);
        if (before <= worth || before <= kLeastMeanLeanDegrees * length)
            continue;
        // A cut end is squared only where the cut is slanted to the stroke (a cut square to it
        // already, where the column stops short of a junction, keeps its rows); a free end
        // where the outline runs slanted across it, as the lean gained shows. An end that runs
        // through a corner keeps its square end (with heads apart, it is judged as any other:
        // the stem of a slab serif "D" running through its corners into the serifs).
        auto slanted = [&](int side) {
            const auto& cut = side == 0 ? segment.startCut : segment.endCut;
            if (norm(side == 0 ? segment.startAlong : segment.endAlong) > 0 && !options.squareHeadsOfDiagonals &&
                !options.squareEndsThroughCorners)
                return false;
            const std::size_t i = side == 0 ? segment.first : segment.last;
            // The stretch's direction, taken from one stroke width to three in from the end
            // (the centre line runs out into a corner of a slanted end).
            auto inFrom = [&](double length) {
                double travelled = 0;
                return s.points[steppedAlong(s.points, i, side == 0 ? 1 : -1, side == 0 ? segment.last : segment.first,
                                             length, travelled)];
            };
            const FPoint tangent = side == 0 ? unit(sub(inFrom(3 * width), inFrom(width)))
                                             : unit(sub(inFrom(width), inFrom(3 * width)));
            if (norm(tangent) == 0)
                return false;
            // An end cut back from a junction is left as it is: another stroke's end piece
            // there would pile the thread up where the strokes meet. (Not one cut back to the
            // side of a stroke run through a narrow crossing, which meets no other end there.)
            const bool outermost = std::none_of(segments.begin(), segments.end(), [&](const Segment& other) {
                return &other != &segment && other.stroke == segment.stroke &&
                       (side == 0 ? other.last <= segment.first : other.first >= segment.last);
            });
            if (cut && outermost && !s.closed &&
                (side == 0 ? s.startTrim > 0 && !s.startAtCrossing : s.endTrim > 0 && !s.endAtCrossing))
                return false;
            if (cut) {
                // The column must end across the cut: where its rails close to a point on a
                // round corner instead, its end is the corner's, not the cut's.
                const SatinRails& rails = *pieces[p].rails;
                const bool front = side == 0;
                const FPoint l = front ? rails.left.points.front() : rails.left.points.back();
                const FPoint r = front ? rails.right.points.front() : rails.right.points.back();
                // (A leg through an acute corner closes to the corner's tip beyond its cut.)
                const bool throughCorner = options.squareEndsThroughCorners && norm(front ? segment.startAlong : segment.endAlong) > 0;
                return (throughCorner || l.distance(r) >= 0.5 * cut->a.distance(cut->b)) &&
                       std::fabs(dot(unit(sub(cut->b, cut->a)), tangent)) > std::sin(kSlantDegrees * kPi / 180);
            }
            if (options.squareHookedEnds && hookedEnd(pieces[p], segment, side, width))
                return true;
            // A free end: how much further the outline's corners reach on one side of the
            // stroke than on the other, beyond a stroke and a half in from its end. A corner
            // lies on the side it stands clearly off the centre line there.
            const FPoint out = side == 0 ? scaled(tangent, -1) : tangent, across = perpendicular(out);
            const FPoint origin = inFrom(1.5 * width), end = s.points[i];
            const double slantReach = width * std::tan(kSlantDegrees * kPi / 180);
            auto reaches = [&](bool sidedAtEnd) {
                std::pair<double, double> sides{-std::numeric_limits<double>::infinity(),
                                                -std::numeric_limits<double>::infinity()};
                for (const FPoint& q : pieces[p].area.outline.points) {
                    const FPoint d = sub(q, origin);
                    if (dot(d, out) < 0 || origin.distance(q) > 3 * width)
                        continue;
                    const double offThere = dot(d, across);
                    const double off = sidedAtEnd && std::fabs(offThere) <= 0.25 * width ? dot(sub(q, end), across)
                                                                                        : offThere;
                    if (off > 0.25 * width)
                        sides.first = std::max(sides.first, dot(d, out));
                    else if (off < -0.25 * width)
                        sides.second = std::max(sides.second, dot(d, out));
                }
                return sides;
            };
            auto slantedBy = [&](const std::pair<double, double>& sides) {
                return std::isfinite(sides.first) && std::isfinite(sides.second) &&
                       std::fabs(sides.first - sides.second) > slantReach;
            };
            const auto there = reaches(false);
            if (!slantedBy(there))
                return false;
            // A stem standing on a serif foot: the junction draws the centre line off the
            // middle a stroke and a half in, so that a corner of the end, cut square to the
            // stem, stands on neither side and one side seems to stop a whole stroke short.
            // There, where the line runs straight on to its end, a corner on neither side is
            // sided against where the line ends. Round a curved terminal the line's end has
            // swung across, and sided against it the corners of a slanted end would seem square.
            const FPoint lastWidth = unit(sub(end, inFrom(width)));
            const bool runsStraight = norm(lastWidth) > 0 && std::fabs(dot(lastWidth, across)) < std::sin(kFootTurnDegrees * kPi / 180);
            if (!runsStraight || std::fabs(there.first - there.second) < kFootShortfallWidths * width)
                return true;
            return slantedBy(reaches(true));
        };
        const double reach = std::min(options.maxSatinWidthMM, kLongestReach * widestSpan(*pieces[p].rails));
        // (With serifs parted off diagonals, a free end is cut where the rows lean no more but
        // run over their stroke clearly less, measured within the column's outline.)
        auto serifApart = [&](int side) {
            return options.squareHeadsOfDiagonals && options.partSerifsOffDiagonals &&
                   !(side == 0 ? segment.startCut : segment.endCut);
        };
        const Outline columnOutline(ringsOf(pieces[p].area));
        auto overlongOf = [&](const std::vector<Piece>& trial) {
            return overlongRows(trial, columnOutline, cell, kOverlongRatio);
        };
        std::vector<Piece> chosen;
        double lean = before;
        auto better = [&](double trial, std::size_t cuts) {
            const std::size_t had = chosen.empty() ? 0 : chosen.size() - 1;
            return trial <= kLeanGain * before &&
                   (cuts > had ? trial <= lean - double(cuts - had) * worth : trial < lean);
        };
        for (int side = 0; side < 2; ++side) {
            if (!slanted(side))
                continue;
            const OutlineSatinConversion::Options* headsApart = options.squareHeadsOfDiagonals ? &options : nullptr;
            auto throughCorner = [&](const Segment& seg, int end) {
                return options.squareEndsThroughCorners && norm(end == 0 ? seg.startAlong : seg.endAlong) > 0;
            };
            // (An end through a corner is cut as a diagonal's head is: the corner's wedge beyond
            // the square cut may be sewn across its narrowest.)
            // (With spurs parted off hooked heads, so is a hooked head's spur.)
            auto apartAt = [&](const Segment& seg, int end) {
                return throughCorner(seg, end) ||
                               (options.partSpursOffHookedHeads && options.squareHookedEnds &&
                                hookedEnd(pieces[p], seg, end, width))
                           ? &options
                           : headsApart;
            };
            const OutlineSatinConversion::Options* dropsApart = options.partDroppedSerifs ? &options : nullptr;
            auto once = bestEndCut(pieces[p], segment, side, cell, reach, freeEndsOf(options),
                                   options.squareHookedEnds, apartAt(segment, side), std::nullopt,
                                   throughCorner(segment, side), false, dropsApart);
            // (With heads apart, a first cut whose stretch stays too wide for the slanted end
            // still to come may be made on the way to cutting that end too.)
            const bool onceFits = once.has_value();
            if (!once && headsApart && pieces.size() + 2 < kMostPiecesPerRegion && slanted(1 - side))
                once = bestEndCut(pieces[p], segment, side, cell, reach, freeEndsOf(options),
                                  options.squareHookedEnds, headsApart, std::numeric_limits<double>::infinity(),
                                  throughCorner(segment, side));
            // (With serifs parted off diagonals, a free end whose cut stands its rows no clearly
            // squarer is cut where they lean no more and run over their stroke clearly less.)
            if (chosen.empty() && serifApart(side) && !(onceFits && better(once->stretchLean + once->endLean, 1))) {
                if (auto serif = bestEndCut(pieces[p], segment, side, cell, reach, freeEndsOf(options), false,
                                            headsApart, std::max(reach, widestSpan(*pieces[p].rails)), false, true);
                    serif && serif->stretchLean + serif->endLean <= kSerifLeanGrowth * lean) {
                    std::vector<Piece> trial = {serif->stretch, serif->end};
                    trial.insert(trial.end(), serif->heads.begin(), serif->heads.end());
                    const int had = overlongOf({pieces[p]});
                    if (had > 0 && overlongOf(trial) <= kOverlongGain * had &&
                        worstOvershoot(trial, columnOutline, cell) <=
                            worstOvershoot({pieces[p]}, columnOutline, cell) + kOvershootSlack) {
                        lean = serif->stretchLean + serif->endLean;
                        chosen = std::move(trial);
                        continue;
                    }
                }
            }
            if (!once)
                continue;
            const double oneLean = once->stretchLean + once->endLean;
            if (onceFits && better(oneLean, 1)) {
                lean = oneLean;
                chosen = {once->stretch, once->end};
                chosen.insert(chosen.end(), once->heads.begin(), once->heads.end());
            }
            if (pieces.size() + 2 >= kMostPiecesPerRegion || !slanted(1 - side))
                continue;
            auto twice = bestEndCut(once->stretch, once->stretchSegment, 1 - side, cell, reach, freeEndsOf(options),
                                    options.squareHookedEnds, apartAt(once->stretchSegment, 1 - side), std::nullopt,
                                    throughCorner(once->stretchSegment, 1 - side), false, dropsApart);
            if (!twice)
                continue;
            // The stretch cut at both ends, its two end pieces and their heads.
            auto cutTwice = [](const EndCut& stretch, const EndCut& firstEnd, const EndCut& secondEnd) {
                std::vector<Piece> out = {stretch.stretch, firstEnd.end, secondEnd.end};
                out.insert(out.end(), firstEnd.heads.begin(), firstEnd.heads.end());
                out.insert(out.end(), secondEnd.heads.begin(), secondEnd.heads.end());
                return out;
            };
            const std::vector<Piece> both = cutTwice(*twice, *once, *twice);
            const double twoLean = once->endLean + twice->stretchLean + twice->endLean;
            if (better(twoLean, 2)) {
                lean = twoLean;
                chosen = both;
            }
            // A free end's first cut was chosen while the other end still slanted, its mismatch
            // shared out over the stretch, which may draw the cut far in from its end (the cap
            // line end of a long diagonal, run through a crossing, whose end piece then fanned
            // its rows over two stroke widths): with the other end cut where it was, the free
            // end is cut again. (An end cut at a join keeps its first cut: the end piece there
            // runs along its stroke into the join, and cut nearer it, Bree Serif's "N" laid its
            // diagonal's rows along the head.)
            if (side == 0 ? segment.startCut : segment.endCut)
                continue;
            const Segment& second = twice->stretchSegment;
            const auto other = bestEndCut(pieces[p], segment, 1 - side, cell, reach, freeEndsOf(options),
                                          options.squareHookedEnds, apartAt(segment, 1 - side), std::nullopt,
                                          throughCorner(segment, 1 - side), false, dropsApart,
                                          side == 0 ? second.last : second.first);
            if (!other)
                continue;
            const auto first = bestEndCut(other->stretch, other->stretchSegment, side, cell, reach,
                                          freeEndsOf(options), options.squareHookedEnds,
                                          apartAt(other->stretchSegment, side), std::nullopt,
                                          throughCorner(other->stretchSegment, side), false, dropsApart);
            if (!first)
                continue;
            // (Only a cut nearer the free end than the first is taken.)
            const bool nearer = side == 0 ? first->stretchSegment.first < once->stretchSegment.first
                                          : first->stretchSegment.last > once->stretchSegment.last;
            const double againLean = other->endLean + first->stretchLean + first->endLean;
            if (!nearer || againLean >= twoLean || !better(againLean, 2))
                continue;
            // (Kept only where it lays no more overlong rows than the first way.)
            std::vector<Piece> again = cutTwice(*first, *first, *other);
            if (overlongOf(again) <= overlongOf(both)) {
                lean = againLean;
                chosen = std::move(again);
            }
        }
        if (chosen.empty() || pieces.size() + chosen.size() - 1 > kMostPiecesPerRegion)
            continue;
        pieces[p] = std::move(chosen.front());
        for (std::size_t k = 1; k < chosen.size(); ++k)
            pieces.push_back(std::move(chosen[k]));
    }
}

// The rails of a column parted along a line across it (`cut`, its ends on the outline): each
// rail is cut where the line crosses it, once; the parts before and after the line, or nothing
// where the line misses a rail or crosses one more than once.
std::optional<std::pair<SatinRails, SatinRails>> railsParted(const SatinRails& rails, const Cut& cut)
{
    const FPoint along = unit(sub(cut.b, cut.a));
    const FPoint a = sub(cut.a, scaled(along, kKnifeOverhangMM)), b = add(cut.b, scaled(along, kKnifeOverhangMM));
    auto part = [&](const Polyline& rail) -> std::optional<std::pair<Polyline, Polyline>> {
        const auto& q = rail.points;
        std::optional<std::pair<std::size_t, FPoint>> crossing;
        for (std::size_t i = 0; i + 1 < q.size(); ++i) {
            const FPoint d = sub(q[i + 1], q[i]), e = sub(b, a);
            const double denominator = cross(d, e);
            if (denominator == 0)
                continue;
            const double t = cross(sub(a, q[i]), e) / denominator, u = cross(sub(a, q[i]), d) / denominator;
            if (t < 0 || t >= 1 || u < 0 || u > 1)
                continue;
            if (crossing)
                return std::nullopt;
            crossing = {i, add(q[i], scaled(d, t))};
        }
        if (!crossing)
            return std::nullopt;
        Polyline before, after;
        before.points.assign(q.begin(), q.begin() + std::ptrdiff_t(crossing->first) + 1);
        before.points.push_back(crossing->second);
        after.points.push_back(crossing->second);
        after.points.insert(after.points.end(), q.begin() + std::ptrdiff_t(crossing->first) + 1, q.end());
        if (before.length() == 0 || after.length() == 0)
            return std::nullopt;
        return std::make_pair(std::move(before), std::move(after));
    };
    const auto left = part(rails.left), right = part(rails.right);
    if (!left || !right)
        return std::nullopt;
    return std::make_pair(SatinRails{left->first, right->first}, SatinRails{left->second, right->second});
}

// A column's rails parted along a line across it, and how far the parts' rows lean (infinite
// where a part is too short to stand).
struct LeanParting {
    std::optional<std::pair<SatinRails, SatinRails>> parts;
    double lean = std::numeric_limits<double>::infinity();
};

// The search of the passes that cut a column where its rows lean: `rails` parted along each of
// `cuts` (lines across the column, in order along it), with how far the two parts' rows lean by
// `leanOf` where both `fit`.
template <class LeanOf, class Fits>
std::vector<LeanParting> railsPartedAcross(const SatinRails& rails, const std::vector<Cut>& cuts,
                                           const LeanOf& leanOf, const Fits& fits)
{
    std::vector<LeanParting> once(cuts.size());
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        once[i].parts = railsParted(rails, cuts[i]);
        if (once[i].parts && fits(once[i].parts->first) && fits(once[i].parts->second))
            once[i].lean = leanOf({&once[i].parts->first, &once[i].parts->second});
    }
    return once;
}

// The same search cutting twice: what lies after each parting of `once` whose first part fits,
// parted again along each later cut that lies `apart(i, j)` from its own, where the three parts
// fit; `visit(i, j, lean, rest)` for each in turn, `rest` the two parts after the first cut.
template <class LeanOf, class Fits, class Apart, class Visit>
void forEachSecondCut(const std::vector<LeanParting>& once, const std::vector<Cut>& cuts, const LeanOf& leanOf,
                      const Fits& fits, const Apart& apart, const Visit& visit)
{
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (!once[i].parts || !fits(once[i].parts->first))
            continue;
        for (std::size_t j = i + 1; j < cuts.size(); ++j) {
            if (!apart(i, j))
                continue;
            auto rest = railsParted(once[i].parts->second, cuts[j]);
            if (!rest || !fits(rest->first) || !fits(rest->second))
                continue;
            visit(i, j, leanOf({&once[i].parts->first, &rest->first, &rest->second}), std::move(*rest));
        }
    }
}

// A long column whose rails share their length unevenly along it (the bowl of a "c", the spine
// of an "s", where one rail runs further round a bend than the other does round the next)
// pairs its rows by their share of each rail's length, and every row leans by as far as the
// rails have drifted apart there. Such a column is cut square across its stroke where the two
// parts' rows, each pairing its own rails, then lean least, again in each part while that
// gains enough: only where the rows lean clearly less, each part at least a stroke width and
// a half long and sewn cleanly, and while the region keeps few enough pieces. With `twice`, a
// column that no one cut stands clearly squarer is tried cut at two places together, where
// its rows lean one way near one end and the other way near the other (the beaks of a "C").
void cutColumnsWhereRowsLean(const std::vector<Segment>& segments, double cell, bool twice, std::vector<Piece>& pieces)
{
    constexpr double kLeanGain = 0.75;        // the rows lean at most this share of what they did
    constexpr double kLeanWorthDegrees = 6.0; // and at least this much less over a stroke width
    constexpr double kShortestPartWidths = 1.5;
    constexpr double kStepWidths = 0.25;      // candidate cuts this far apart along the stroke
    constexpr int kMostCutsPerColumn = 3;
    std::vector<std::pair<std::size_t, int>> queue;
    for (std::size_t p = 0; p < pieces.size(); ++p)
        queue.push_back({p, 0});
    while (!queue.empty() && pieces.size() < kMostPiecesPerRegion) {
        const auto [p, cuts] = queue.back();
        queue.pop_back();
        if (cuts >= kMostCutsPerColumn)
            continue;
        const auto column = plainColumnOf(pieces[p], segments, 2);
        if (!column)
            continue;
        const Segment& segment = segments[*column];
        const Stroke& s = *segment.stroke;
        const double width = segmentWidth(segment);
        const SatinRails& rails = *pieces[p].rails;
        const double before = strokeRowLean(rails, s, segment.first, segment.last, cell);
        if (before <= kLeanWorthDegrees * width)
            continue;
        const Outline outline(ringsOf(pieces[p].area));
        const FPoint startEnd = scaled(add(rails.left.points.front(), rails.right.points.front()), 0.5);
        const FPoint endEnd = scaled(add(rails.left.points.back(), rails.right.points.back()), 0.5);
        std::vector<Cut> candidates;
        double sinceLast = std::numeric_limits<double>::infinity();
        for (std::size_t j = segment.first + 1; j < segment.last; ++j) {
            sinceLast += s.points[j].distance(s.points[j - 1]);
            if (sinceLast < kStepWidths * width || !outline.inside(s.points[j]) ||
                s.points[j].distance(startEnd) < kShortestPartWidths * width ||
                s.points[j].distance(endEnd) < kShortestPartWidths * width)
                continue;
            sinceLast = 0;
            const std::size_t reach = std::max<std::size_t>(3, std::size_t(std::lround(s.radius[j] / cell)));
            const auto cut = cutAt(outline, s.points[j], perpendicular(tangentAt(s.points, j, reach)),
                                   1.6 * s.radius[j] + 2 * cell);
            if (!cut || cut->a.distance(cut->b) > 2.6 * s.radius[j] + 2 * cell)
                continue;
            candidates.push_back(*cut);
        }
        auto leanOf = [&](const std::vector<const SatinRails*>& parts) {
            double sum = 0;
            for (const SatinRails* part : parts)
                sum += strokeRowLean(*part, s, segment.first, segment.last, cell);
            return sum;
        };
        auto anyLength = [](const SatinRails&) { return true; };
        const auto partings = railsPartedAcross(rails, candidates, leanOf, anyLength);
        // The cuts by how little the parts' rows lean, each then tried in turn until one parts
        // the piece into two that sew cleanly.
        struct Trial {
            double lean;
            std::size_t cut;
        };
        std::vector<Trial> trials;
        const double enough = std::min(kLeanGain * before, before - kLeanWorthDegrees * width);
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (partings[i].parts && partings[i].lean < enough)
                trials.push_back({partings[i].lean, i});
        std::sort(trials.begin(), trials.end(), [](const Trial& a, const Trial& b) { return a.lean < b.lean; });
        // An area parted along `cut`: the part that the rails `first` run along, then the other.
        auto halvesOf = [&](const PolygonGeometry::Region& area, const Cut& cut,
                            const SatinRails& first) -> std::optional<std::pair<PolygonGeometry::Region, PolygonGeometry::Region>> {
            const auto halves = cutInTwo(area, cut, cell);
            if (!halves)
                return std::nullopt;
            const MeasuredRail firstLeft(first.left), firstRight(first.right);
            const FPoint probe = scaled(add(firstLeft.at(0.5), firstRight.at(0.5)), 0.5);
            const std::size_t m = Outline(ringsOf((*halves)[0])).inside(probe) ? 0 : 1;
            return std::make_pair((*halves)[m], (*halves)[1 - m]);
        };
        auto sound = [&](const Piece& piece) { return sewsCleanly(piece, cell) && rowsCover(piece, cell); };
        std::optional<std::pair<Piece, Piece>> best;
        for (const auto& trial : trials) {
            const auto& parted = *partings[trial.cut].parts;
            const auto halves = halvesOf(pieces[p].area, candidates[trial.cut], parted.first);
            if (!halves)
                continue;
            Piece one{parted.first, halves->first, nullptr, false, pieces[p].held};
            Piece two{parted.second, halves->second, nullptr, false, pieces[p].held};
            if (sound(one) && sound(two)) {
                best = std::make_pair(std::move(one), std::move(two));
                break;
            }
        }
        if (!best && twice && pieces.size() + 2 <= kMostPiecesPerRegion && cuts + 2 <= kMostCutsPerColumn) {
            // Two cuts together, their ends on the two sides a stroke width and a half apart on
            // the mean: the rows must lean clearly less for both cuts.
            const double enoughTwice = std::min(kLeanGain * before, before - 2 * kLeanWorthDegrees * width);
            struct Pair {
                double lean;
                std::size_t first, second;
                std::pair<SatinRails, SatinRails> rest;
            };
            std::vector<Pair> pairs;
            auto apart = [&](std::size_t i, std::size_t j) {
                const Cut& cut = candidates[j];
                return partings[j].parts && !(cut.a.distance(candidates[i].a) + cut.b.distance(candidates[i].b) <
                                              2 * kShortestPartWidths * width);
            };
            forEachSecondCut(partings, candidates, leanOf, anyLength, apart,
                             [&](std::size_t i, std::size_t j, double lean, std::pair<SatinRails, SatinRails>&& rest) {
                                 if (lean < enoughTwice)
                                     pairs.push_back({lean, i, j, std::move(rest)});
                             });
            std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.lean < b.lean; });
            for (auto& pair : pairs) {
                const SatinRails& first = partings[pair.first].parts->first;
                const auto halves = halvesOf(pieces[p].area, candidates[pair.first], first);
                if (!halves)
                    continue;
                const auto rest = halvesOf(halves->second, candidates[pair.second], pair.rest.first);
                if (!rest)
                    continue;
                Piece head{first, halves->first, nullptr, false, pieces[p].held};
                Piece middle{std::move(pair.rest.first), rest->first, nullptr, false, pieces[p].held};
                Piece tail{std::move(pair.rest.second), rest->second, nullptr, false, pieces[p].held};
                if (!sound(head) || !sound(middle) || !sound(tail))
                    continue;
                pieces[p] = std::move(head);
                pieces.push_back(std::move(middle));
                pieces.push_back(std::move(tail));
                queue.push_back({p, cuts + 2});
                queue.push_back({pieces.size() - 2, cuts + 2});
                queue.push_back({pieces.size() - 1, cuts + 2});
                break;
            }
            continue;
        }
        if (!best)
            continue;
        pieces[p] = std::move(best->first);
        pieces.push_back(std::move(best->second));
        queue.push_back({p, cuts + 1});
        queue.push_back({pieces.size() - 1, cuts + 1});
    }
}

RowLean rowLean(const std::vector<Piece>& pieces)
{
    RowLean out;
    double sum = 0, weight = 0;
    for (const Piece& piece : pieces) {
        if (!piece.rails) {
            out.fillArea += std::fabs(ringArea(piece.area.outline.points));
            continue;
        }
        const MeasuredRail left(piece.rails->left), right(piece.rails->right);
        const double length = (left.length + right.length) / 2;
        constexpr int kRows = 32;
        // The rows' ends, the rails' directions there and the rows' lengths.
        std::array<FPoint, kRows + 1> as, bs, ls, rs;
        std::vector<double> spans;
        for (int k = 0; k <= kRows; ++k) {
            ls[std::size_t(k)] = rs[std::size_t(k)] = FPoint{0, 0};
            as[std::size_t(k)] = left.at(double(k) / kRows, &ls[std::size_t(k)]);
            bs[std::size_t(k)] = right.at(double(k) / kRows, &rs[std::size_t(k)]);
            spans.push_back(as[std::size_t(k)].distance(bs[std::size_t(k)]));
        }
        // Rows where the rails close over a column's end are left out.
        const double shortest = 0.5 * medianOf(spans);
        for (int k = 0; k <= kRows; ++k) {
            const FPoint l = ls[std::size_t(k)], r = rs[std::size_t(k)];
            const FPoint a = as[std::size_t(k)], b = bs[std::size_t(k)];
            out.longest = std::max(out.longest, spans[std::size_t(k)]);
            if (spans[std::size_t(k)] < shortest)
                continue;
            const FPoint row = unit(sub(b, a));
            const FPoint side = unit(dot(l, r) < 0 ? sub(l, r) : add(l, r));
            if (norm(row) == 0 || norm(side) == 0)
                continue;
            sum += std::asin(std::min(1.0, std::fabs(dot(row, side)))) * 180.0 / kPi * length;
            weight += length;
        }
    }
    out.degrees = weight > 0 ? sum / weight : 0;
    return out;
}

// The rails of a serif cut off its stroke (`railsAcross`), or, where its ends are cut off
// flat (a slab serif), its outline split at those flat ends whole, its rails the slab's two
// long sides and its rows square across it. Split at one corner of each end, the rails pair
// the slab's top and bottom a whole end's height apart and every row leans across it (Bree
// Serif's feet leaned 43°). The flat ends are kept where their rows overshoot the letter no
// further and lean no more. `letter` is the whole region's outline.
std::optional<SatinRails> serifRails(const PolygonGeometry::Region& part, const Cut& cut, const Outline& letter,
                                     double cell, const OutlineSatinConversion::Options& options)
{
    auto rails = railsAcross(part, cut, cell);
    if (!rails)
        return rails;
    auto flat = railsAlong(part.outline.points, unit(sub(cut.b, cut.a)), cell);
    auto overshoot = [&](const SatinRails& trial) { return worstOvershoot({Piece{trial, part, nullptr}}, letter, cell); };
    auto lean = [&](const SatinRails& trial) { return rowLean({Piece{trial, part, nullptr}}).degrees; };
    if (flat && overshoot(*flat) <= overshoot(*rails) && lean(*flat) <= lean(*rails))
        rails = std::move(flat);
    // A head as thick as it is wide (the block of a comma) split at the ends of a slanted cut
    // pairs its top with its side, and every row runs diagonally across it: sewn across its
    // narrowest, its rows lie about as the cut does, square to the stroke it heads. Kept where
    // they stand clearly squarer to the stroke, run along the letter no further and sweep the
    // head once.
    const FPoint stroke = perpendicular(unit(sub(cut.b, cut.a)));
    auto offSquare = [&](const SatinRails& trial) {
        const MeasuredRail left(trial.left), right(trial.right);
        constexpr int kRows = 32;
        double sum = 0;
        for (int k = 0; k <= kRows; ++k) {
            const FPoint row = unit(sub(right.at(double(k) / kRows), left.at(double(k) / kRows)));
            sum += std::asin(std::min(1.0, std::fabs(dot(row, stroke)))) * 180.0 / kPi;
        }
        return sum / (kRows + 1);
    };
    constexpr double kSquarerToStrokeDegrees = 10.0;
    auto narrowest = railsAcrossNarrowest(part, cell, options);
    if (narrowest && offSquare(*narrowest) <= offSquare(*rails) - kSquarerToStrokeDegrees &&
        overshoot(*narrowest) <= overshoot(*rails) && rowsCover(Piece{*narrowest, part, nullptr}, cell))
        return narrowest;
    // With heads apart, a serif that a diagonal stands on (the feet of "A"), split at the
    // ends of the cut square to the diagonal, closes its rails at the corners of its flat
    // ends and fans its rows there: sewn across its narrowest, upright across the foot, where
    // its rows then run along the letter less far and lean no more.
    if (options.squareHeadsOfDiagonals && narrowest && overshoot(*narrowest) < overshoot(*rails) &&
        lean(*narrowest) <= lean(*rails) && rowsCover(Piece{*narrowest, part, nullptr}, cell))
        return narrowest;
    return rails;
}

// ---------------------------------------------------------------------------------------
// Stems that an arch or a bowl leaves.

// The length of a stroke's centre line from sample `from` to sample `to`.
double arcOf(const Stroke& s, std::size_t from, std::size_t to)
{
    double length = 0;
    for (std::size_t i = from + 1; i <= to; ++i)
        length += s.points[i].distance(s.points[i - 1]);
    return length;
}

// A column's straight stretches: at each of its centre line's samples `first` to `last` where
// the line runs straight (bending no more than `straightDegrees` over a stroke radius either
// way), the cut square across the stroke, where `accept(sample, cut)` takes it; and the runs
// of such samples at least `shortest` long.
struct StraightStretches {
    std::vector<std::optional<Cut>> cuts; // by sample, from `first`
    std::vector<std::pair<std::size_t, std::size_t>> runs;
};

template <typename Accept>
StraightStretches straightStretches(const Outline& outline, const Stroke& s, std::size_t first, std::size_t last,
                                    double cell, double straightDegrees, double shortest, Accept accept)
{
    StraightStretches out;
    out.cuts.resize(last - first + 1);
    for (std::size_t i = first; i <= last; ++i) {
        const std::size_t reach = std::max<std::size_t>(3, std::size_t(std::lround(s.radius[i] / cell)));
        const FPoint along = tangentAt(s.points, i, reach);
        const FPoint behind = tangentAt(s.points, i >= reach ? i - reach : 0, reach);
        const FPoint ahead = tangentAt(s.points, std::min(s.points.size() - 1, i + reach), reach);
        if (norm(along) == 0 || angleBetween(along, behind) > straightDegrees || angleBetween(along, ahead) > straightDegrees)
            continue;
        const auto cut = cutAt(outline, s.points[i], perpendicular(along), 1.3 * s.radius[i] + 2 * cell);
        if (cut && accept(i, *cut))
            out.cuts[i - first] = cut;
    }
    for (std::size_t i = first; i <= last;) {
        if (!out.cuts[i - first]) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 <= last && out.cuts[j + 1 - first])
            ++j;
        if (arcOf(s, i, j) >= shortest)
            out.runs.emplace_back(i, j);
        i = j + 1;
    }
    return out;
}

// Two neighbouring areas of `region` that a knife parted along `joint`, united again as one
// area (the strip the knife took out put back); nothing where they do not make one area
// without holes.
std::optional<PolygonGeometry::Region> unitedAcross(const PolygonGeometry::Region& region,
                                                    const PolygonGeometry::Region& one,
                                                    const PolygonGeometry::Region& other, const Cut& joint, double cell)
{
    std::vector<PolygonGeometry::Region> joined;
    try {
        // The strip the knife took out between them, a little wider so that the three overlap.
        const FPoint u = unit(sub(joint.b, joint.a));
        const FPoint v = scaled(perpendicular(u), 3 * kKnifeHalfWidthMM);
        const FPoint a = sub(joint.a, scaled(u, kKnifeOverhangMM)), b = add(joint.b, scaled(u, kKnifeOverhangMM));
        const Polyline strip{{add(a, v), add(b, v), sub(b, v), sub(a, v)}, true};
        std::vector<Polyline> rings{one.outline, other.outline, strip};
        // All one way round, so that where they overlap their windings add up.
        for (Polyline& ring : rings)
            if (ringArea(ring.points) < 0)
                std::reverse(ring.points.begin(), ring.points.end());
        std::vector<Polyline> whole{region.outline};
        whole.insert(whole.end(), region.holes.begin(), region.holes.end());
        std::vector<Polyline> united;
        for (const auto& u : PolygonGeometry::execute(PolygonGeometry::Operation::union_, rings, {}, 0,
                                                      PolygonGeometry::Join::round, PolygonGeometry::Winding::nonZero))
            united.push_back(u.outline);
        joined = PolygonGeometry::execute(PolygonGeometry::Operation::intersection, united, whole, 0,
                                          PolygonGeometry::Join::round, PolygonGeometry::Winding::evenOdd);
    } catch (const PolygonGeometry::Failure&) {
        return std::nullopt;
    }
    std::erase_if(joined, [&](const PolygonGeometry::Region& a) { return std::fabs(ringArea(a.outline.points)) < 4 * cell * cell; });
    if (joined.size() != 1 || !joined.front().holes.empty())
        return std::nullopt;
    return joined.front();
}

// A stem ending on a foot that runs through under it (the bracketed foot serif of an "i", an
// "l", an "E"'s stem) is cut back from the junction by about the foot's depth, and the foot's
// column sews the junction with rows running up under the stem as far as the cut: rows along
// the stem, longer than the stem is wide. The stem is run on down to the outline instead, the
// foot parted along the lines of the stem's sides from the stem's cut to the outline beyond,
// and what lies beside the stem on each side sewn as a short column of its own across the
// foot's thickness. Kept only where each new column sews cleanly and the stem's rows grow no
// longer than its squared ends' may.
void runStemsThroughFeet(const PolygonGeometry::Region& region, std::vector<Segment>& segments, double cell,
                         const OutlineSatinConversion::Options& options, std::vector<Piece>& pieces)
{
    constexpr double kFootDepth = 2.5;   // a foot runs at most this many stem widths beyond the cut
    constexpr double kSideShare = 0.2;   // a part beside the stem stands out this share of its width
    const Outline outline(ringsOf(region));
    const std::size_t count = pieces.size();
    for (std::size_t p = 0; p < count && pieces.size() < kMostPiecesPerRegion; ++p) {
        // (Each end run through adds a piece: a stem run through at both ends adds two.)
        for (int end = 0; end < 2 && pieces.size() < kMostPiecesPerRegion; ++end) {
            const auto column = plainColumnOf(pieces[p], segments, 4);
            if (!column)
                break;
            const std::size_t t = *column;
            const Segment segment = segments[t];
            const Stroke& s = *segment.stroke;
            const auto& cut = end == 0 ? segment.startCut : segment.endCut;
            if (!cut || s.closed || (end == 0 ? s.startTrim : s.endTrim) <= 0)
                continue;
            const bool outermost = std::none_of(segments.begin(), segments.end(), [&](const Segment& other) {
                return &other != &segments[t] && other.stroke == segment.stroke &&
                       (end == 0 ? other.last <= segment.first : other.first >= segment.last);
            });
            if (!outermost)
                continue;
            const double width = segmentWidth(segment);
            // The stem's way out, over a stem width in from its cut.
            const std::size_t at = end == 0 ? segment.first : segment.last;
            std::size_t k = at;
            while (k != (end == 0 ? segment.last : segment.first) && arcOf(s, std::min(at, k), std::max(at, k)) < width)
                k = end == 0 ? k + 1 : k - 1;
            const FPoint out = unit(sub(s.points[at], s.points[k]));
            if (norm(out) == 0)
                continue;
            const FPoint middle = scaled(add(cut->a, cut->b), 0.5);
            // The foot: the column across the stem's cut.
            std::optional<std::size_t> foot;
            for (std::size_t q = 0; q < pieces.size() && !foot; ++q)
                if (q != p && pieces[q].rails && !pieces[q].dot &&
                    Outline(ringsOf(pieces[q].area)).distance(middle) <= 3 * kKnifeHalfWidthMM)
                    foot = q;
            if (!foot)
                continue;
            // The stem's sides run on from the cut's ends: along the outline while it runs on
            // along the side's line (a side without a bracket), then on to the outline.
            std::vector<Cut> sides;
            for (const FPoint& from : {cut->a, cut->b}) {
                const double step = cell / 8, onSide = std::max(2 * kKnifeHalfWidthMM, cell / 4);
                double travelled = step;
                while (travelled < kFootDepth * width && outline.distance(add(from, scaled(out, travelled))) <= onSide)
                    travelled += step;
                const FPoint start = add(from, scaled(out, travelled));
                const auto hit = outline.ray(start, out);
                if (!hit || travelled + hit->first > kFootDepth * width)
                    break;
                sides.push_back(Cut{from, add(start, scaled(out, hit->first))});
            }
            if (sides.size() != 2)
                continue;
            const auto parts = cutAlong(pieces[*foot].area, sides, cell);
            if (!parts || parts->size() != 3)
                continue;
            // The part under the stem holds the way out from the cut's middle; the others lie
            // beside the stem and stand out from its sides.
            const FPoint under = add(middle, scaled(out, std::min(width / 4, sides[0].a.distance(sides[0].b) / 2)));
            std::optional<PolygonGeometry::Region> below;
            std::vector<Piece> beside;
            bool usable = true;
            for (const auto& part : *parts) {
                if (!part.holes.empty()) {
                    usable = false;
                    break;
                }
                if (Outline(ringsOf(part)).inside(under)) {
                    below = part;
                    continue;
                }
                FPoint outward = perpendicular(out);
                const FPoint centre = part.outline.points.front();
                if (dot(outward, sub(centre, middle)) < 0)
                    outward = scaled(outward, -1);
                double standsOut = 0;
                for (const FPoint& q : part.outline.points)
                    standsOut = std::max(standsOut, dot(outward, sub(q, middle)) - width / 2);
                // (Its rails run along the foot from the stem's side; where the foot's bracket
                // rises into the stem so that those rows would not cover it, across its narrowest.)
                Piece side{railsAlong(part.outline.points, outward, cell), part, nullptr};
                if (!side.rails || !sewsCleanly(side, cell) || !rowsCover(side, cell))
                    side.rails = railsAcrossNarrowest(part, cell, options);
                if (standsOut < kSideShare * width || !side.rails || !sewsCleanly(side, cell) || !rowsCover(side, cell) ||
                    widestSpan(*side.rails) > options.maxSatinWidthMM) {
                    usable = false;
                    break;
                }
                beside.push_back(std::move(side));
            }
            if (!usable || !below || beside.size() != 2)
                continue;
            const auto stemArea = unitedAcross(region, pieces[p].area, *below, *cut, cell);
            if (!stemArea)
                continue;
            Segment through = segment;
            if (end == 0) {
                through.startCut.reset();
                through.startAlong = {0, 0};
            } else {
                through.endCut.reset();
                through.endAlong = {0, 0};
            }
            Piece stem{railsOf(*stemArea, through, cell, freeEndsOf(options)), *stemArea, nullptr};
            if (!stem.rails || !sewsCleanly(stem, cell) || !rowsCover(stem, cell) ||
                widestSpan(*stem.rails) > kSquaredLongestGrowth * widestSpan(*pieces[p].rails))
                continue;
            stem.held = pieces[p].held;
            segments[t] = through;
            pieces[p] = std::move(stem);
            pieces[*foot] = std::move(beside[0]);
            pieces.push_back(std::move(beside[1]));
        }
    }
}

// A stem that an arch or a bowl leaves (the stems of "n", "h", "u", "d") is sewn as one column
// to its end, and where the branch widens it the rails part: one side runs on to the stem's end
// while the other turns off into the branch, and the mismatch leans every row of the stem. The
// stem is cut square across where its plain stretch ends (at the crotch), and what lies beyond
// (the stem's head, or the place where the branch leaves it) is sewn with the column across
// whose cut it lies: there the rows carry on square from the stem and turn over about a stroke
// width into the branch. A stem's head without such a column keeps its rows. The cuts are kept
// only where the rows of the columns changed stand clearly squarer and each sews cleanly.
void squareStemsAtBranches(const PolygonGeometry::Region& region, std::vector<Segment>& segments, double cell,
                           const OutlineSatinConversion::Options& options, std::vector<Piece>& pieces)
{
    constexpr double kPlainWidths = 2.0;    // a plain stretch runs at least this many stem widths
    constexpr double kPartWidths = 0.4;     // and leaves at least this much of the column beyond it
    constexpr double kOwnWidths = 1.5;      // a bend this long between stretches is a column of its own
    constexpr double kStraightDegrees = 8.0; // how far the centre line of a plain stretch bends
    constexpr double kWiderShare = 1.45;    // how much wider than the stem a plain cut may be
    constexpr double kSquarerDegrees = 3.0; // how much squarer the changed columns' rows stand
    const Outline outline(ringsOf(region));
    auto middleOf = [](const Cut& cut) { return scaled(add(cut.a, cut.b), 0.5); };
    for (const PlainColumn entry : PlainColumns(pieces, segments, 4)) {
        const std::size_t p = entry.piece, t = entry.column;
        const Segment segment = segments[t];
        const Stroke& s = *segment.stroke;
        const double width = segmentWidth(segment);
        // The samples where the stem runs straight and the cut square across it meets its two
        // sides about a stem's width apart.
        const std::size_t first = segment.first, last = segment.last;
        // (The plain stretches long enough to stand as columns of their own.)
        const auto [plain, runs] =
            straightStretches(outline, s, first, last, cell, kStraightDegrees, kPlainWidths * width,
                              [&](std::size_t, const Cut& cut) { return cut.a.distance(cut.b) <= kWiderShare * width; });
        if (runs.empty())
            continue;
        // The other columns' cuts that lie beside this column, each with the sample nearest it.
        struct Beside {
            std::size_t piece, segment;
            int side;
            std::size_t nearest;
        };
        std::vector<Beside> beside;
        for (std::size_t q = 0; q < pieces.size(); ++q) {
            if (q == p || !pieces[q].rails || pieces[q].dot || pieces[q].held.size() != 1)
                continue;
            const std::size_t k = pieces[q].held.front();
            const Segment& other = segments[k];
            if (other.fillReason || other.across || other.cap)
                continue;
            for (int side = 0; side < 2; ++side) {
                const auto& cut = side == 0 ? other.startCut : other.endCut;
                if (!cut || Outline(ringsOf(pieces[p].area)).distance(middleOf(*cut)) > 3 * kKnifeHalfWidthMM)
                    continue;
                std::size_t nearest = first;
                for (std::size_t i = first; i <= last; ++i)
                    if (s.points[i].distance(middleOf(*cut)) < s.points[nearest].distance(middleOf(*cut)))
                        nearest = i;
                beside.push_back({q, k, side, nearest});
            }
        }
        // The column's parts between the stretches' ends: plain stretches, and between or
        // beyond them the parts that go to a column beside them.
        std::vector<std::size_t> bounds;
        for (const auto& [a, b] : runs) {
            if (arcOf(s, first, a) >= kPartWidths * width)
                bounds.push_back(a);
            if (arcOf(s, b, last) >= kPartWidths * width)
                bounds.push_back(b);
        }
        struct Part {
            std::size_t lo, hi;
            bool plainStretch;
            std::optional<Beside> to;
            // Long enough to be a column of its own (a bend between two stretches).
            bool own = false;
            bool merged = false;
        };
        std::vector<Part> parts;
        {
            std::size_t lo = first;
            for (std::size_t k = 0; k <= bounds.size(); ++k) {
                const std::size_t hi = k < bounds.size() ? bounds[k] : last;
                if (hi <= lo && k < bounds.size())
                    continue;
                const bool stretch = std::any_of(runs.begin(), runs.end(),
                                                 [&](const auto& run) { return run.first >= lo && run.second <= hi; });
                Part part{lo, hi, stretch, std::nullopt};
                // (A free end that bends, the slanted tip of an arm, stays with its stretch.)
                part.own = !stretch && arcOf(s, lo, hi) >= kOwnWidths * width && (lo > first || segment.startCut) &&
                           (hi < last || segment.endCut);
                if (!stretch)
                    for (const Beside& b : beside)
                        if (b.nearest >= lo && b.nearest <= hi && (!part.to || b.piece == part.to->piece)) {
                            part.to = b;
                            break;
                        }
                parts.push_back(part);
                lo = hi;
            }
        }
        // A part that no column takes stays with the stretch before it (or after it), and so
        // does the place in the middle of a stretch where a stroke leaves it (the crossbar of
        // a "T" runs on through its stem).
        for (std::size_t k = 0; k < parts.size();) {
            const bool end = k == 0 || k + 1 == parts.size();
            if (parts[k].plainStretch || (parts[k].to && end) || parts[k].own) {
                ++k;
                continue;
            }
            if (k > 0) {
                parts[k - 1].hi = parts[k].hi;
                parts.erase(parts.begin() + std::ptrdiff_t(k));
            } else if (parts.size() > 1) {
                parts[1].lo = parts[0].lo;
                parts.erase(parts.begin());
            } else {
                break;
            }
        }
        // Neighbouring stretches join again; two parts for one column are not handled.
        for (std::size_t k = 0; k + 1 < parts.size();) {
            if (parts[k].plainStretch && parts[k + 1].plainStretch) {
                parts[k].hi = parts[k + 1].hi;
                parts.erase(parts.begin() + std::ptrdiff_t(k + 1));
            } else {
                ++k;
            }
        }
        if (parts.size() < 2 || pieces.size() + parts.size() - 1 > kMostPiecesPerRegion)
            continue;
        // The cuts between the parts, and the piece cut along them.
        std::vector<Cut> between;
        for (std::size_t k = 0; k + 1 < parts.size(); ++k)
            between.push_back(*plain[parts[k].hi - first]);
        const auto cutApart = cutAlong(pieces[p].area, between, cell);
        if (!cutApart)
            continue;
        std::vector<PolygonGeometry::Region> areas = *cutApart;
        if (areas.size() != parts.size() ||
            std::any_of(areas.begin(), areas.end(), [](const auto& area) { return !area.holes.empty(); }))
            continue;
        std::vector<Piece> made;      // the new pieces: stretches first, then the columns that grew
        std::vector<Segment> madeSegments;
        std::vector<std::size_t> grown; // the pieces replaced by the columns that grew
        std::vector<Piece> was{pieces[p]};
        bool ok = true;
        for (std::size_t k = 0; k < parts.size() && ok; ++k) {
            const Part& part = parts[k];
            const FPoint probe = s.points[(part.lo + part.hi) / 2];
            const auto area = std::find_if(areas.begin(), areas.end(), [&](const PolygonGeometry::Region& a) {
                return Outline(ringsOf(a)).inside(probe);
            });
            if (area == areas.end()) {
                ok = false;
                break;
            }
            const std::optional<Cut> before = k > 0 ? std::optional<Cut>(between[k - 1]) : segment.startCut;
            const std::optional<Cut> after = k + 1 < parts.size() ? std::optional<Cut>(between[k]) : segment.endCut;
            if (part.plainStretch || part.own) {
                Segment stretch = segment;
                stretch.first = part.lo;
                stretch.last = part.hi;
                stretch.startCut = before;
                stretch.endCut = after;
                if (k > 0)
                    stretch.startAlong = {0, 0};
                if (k + 1 < parts.size())
                    stretch.endAlong = {0, 0};
                auto rails = railsOf(*area, stretch, cell, freeEndsOf(options));
                if (part.own && part.to &&
                    (!rails || !sewsCleanly(Piece{rails, *area, nullptr}, cell) || !rowsCover(Piece{rails, *area, nullptr}, cell)))
                    rails.reset();
                else if (!rails) {
                    ok = false;
                    break;
                }
                if (rails) {
                    made.push_back(Piece{std::move(rails), *area, nullptr});
                    madeSegments.push_back(stretch);
                    continue;
                }
            }
            // The stem's head: its rows stand square to the stem up to its end, turning only
            // where the head's outline turns into the branch.
            if (k == 0 || k + 1 == parts.size()) {
                const Part& stretch = parts[k == 0 ? 1 : k - 1];
                const FPoint stem = unit(sub(s.points[stretch.hi], s.points[stretch.lo]));
                if (auto rails = railsAlong(area->outline.points, stem, cell)) {
                    Piece head{std::move(rails), *area, nullptr};
                    if (sewsCleanly(head, cell) && rowsCover(head, cell) && widestSpan(*head.rails) <= kWiderShare * width) {
                        Segment headSegment = segment;
                        headSegment.first = part.lo;
                        headSegment.last = part.hi;
                        headSegment.startCut = before;
                        headSegment.endCut = after;
                        made.push_back(std::move(head));
                        madeSegments.push_back(headSegment);
                        continue;
                    }
                }
            }
            if (!part.to || (k > 0 && k + 1 < parts.size()) ||
                std::find(grown.begin(), grown.end(), part.to->piece) != grown.end()) {
                ok = false;
                break;
            }
            parts[k].merged = true;
            // The column beside takes the stem's head in: its end moves from its own cut to the
            // cut across the stem.
            const Beside& to = *part.to;
            const Piece& other = pieces[to.piece];
            Segment grownSegment = segments[to.segment];
            const Cut& joint = *(to.side == 0 ? grownSegment.startCut : grownSegment.endCut);
            const auto joined = unitedAcross(region, *area, other.area, joint, cell);
            if (!joined) {
                ok = false;
                break;
            }
            // The stem's cut becomes the column's end there, its rows square to the stem.
            const Cut stemCut = k > 0 ? between[k - 1] : between[k];
            if (to.side == 0) {
                grownSegment.startCut = stemCut;
                grownSegment.startAlong = {0, 0};
                if (grownSegment.stroke == segment.stroke)
                    grownSegment.first = part.lo;
            } else {
                grownSegment.endCut = stemCut;
                grownSegment.endAlong = {0, 0};
                if (grownSegment.stroke == segment.stroke)
                    grownSegment.last = part.hi;
            }
            auto rails = railsOf(*joined, grownSegment, cell, freeEndsOf(options));
            if (!rails) {
                ok = false;
                break;
            }
            Piece piece{std::move(rails), *joined, nullptr};
            if (widestSpan(*piece.rails) >
                std::min(options.maxSatinWidthMM, kLongestReach * std::max(widestSpan(*other.rails),
                                                                           widestSpan(*pieces[p].rails)))) {
                ok = false;
                break;
            }
            made.push_back(std::move(piece));
            madeSegments.push_back(grownSegment);
            grown.push_back(to.piece);
            was.push_back(other);
        }
        if (!ok || std::any_of(made.begin(), made.end(), [&](const Piece& piece) {
                return !sewsCleanly(piece, cell) || !rowsCover(piece, cell);
            }))
            continue;
        if (rowLean(made).degrees > rowLean(was).degrees - kSquarerDegrees)
            continue;
        // The stretches replace the stem's column, the grown columns their pieces.
        std::size_t g = 0, stretches = 0;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (parts[k].merged) {
                const std::size_t q = grown[g++];
                const std::size_t k2 = pieces[q].held.front();
                segments[k2] = madeSegments[k];
                made[k].held = {k2};
                pieces[q] = std::move(made[k]);
                continue;
            }
            if (stretches++ == 0) {
                segments[t] = madeSegments[k];
                made[k].held = {t};
                pieces[p] = std::move(made[k]);
            } else {
                segments.push_back(madeSegments[k]);
                made[k].held = {segments.size() - 1};
                pieces.push_back(std::move(made[k]));
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Stubs standing out from a stem.

void squareStretchesAtBends(const PolygonGeometry::Region& region, std::vector<Segment>& segments, double cell,
                            const OutlineSatinConversion::Options& options, std::vector<Piece>& pieces);

// Where a bar crosses a stem and runs on a little way beyond it (the bar of a "4" right of its
// stem), the short stub beyond has no centre line of its own and is sewn with the stem: the
// stem's rail runs out round the stub and back, and the mismatch leans every row of the stem.
// Where the stem runs straight through the crossing, the stub is cut off along the line of the
// stem's side (from the stretch above the crossing to the one below) and sewn as a short
// column of its own, its rows square to the bar, the stem's rails then running straight past;
// so is a stub where the stem runs straight up to the crossing and turns beyond (the neck of
// "f" bending into its hook over the bar), up to where the stroke narrows to the stem again,
// and a bar standing out on both sides loses both stubs (its stem's rows need then stand only
// no less square: the stem may be cut where it turns into its bend).
// With stubs split off stems' ends, a stub beside the end of the stem's straight stretch (the
// spur of a slab serif's head, the bar of an "f" below its hook) is cut off the same way, from
// where it leaves the stem's side out to the outline; a stem whose column ended in the stub
// then ends square across its own end. Where the columns are then cut at their bends
// (`cutAtBends`), the stem is judged so cut, or cut square where its stretch ends, whichever
// stands squarer: the rows of a stem turning into a bowl lean until it is cut there.
// The cut is kept only where the rows of the stem and the stub stand clearly squarer than the
// stem's did and both sew cleanly.
void splitStubsOffStems(const PolygonGeometry::Region& region, std::vector<Segment>& segments, double cell,
                        const OutlineSatinConversion::Options& options, bool cutAtBends, std::vector<Piece>& pieces)
{
    constexpr double kStraightDegrees = 8.0; // how far the centre line of a stretch bends
    constexpr double kWiderShare = 1.45;     // how much wider than the stem a square cut may be
    constexpr double kCrossingWidths = 2.5;  // a crossing spans at most this many stem widths
    constexpr double kStubShare = 0.3;       // a stub stands out at least this share of the stem's width
    constexpr double kSquarerDegrees = 3.0;  // how much squarer the rows of stem and stub stand
    constexpr double kEndShare = 0.5;        // a stem's end cut is at least this share of its width
    constexpr double kEndRunShare = 0.5;     // a stretch with a stub beside its end runs this share of it
    const Outline outline(ringsOf(region));
    for (const PlainColumn entry : PlainColumns(pieces, segments, 4, 0)) {
        const std::size_t p = entry.piece, t = entry.column;
        const Segment segment = segments[t];
        const Stroke& s = *segment.stroke;
        const double width = segmentWidth(segment);
        const std::size_t first = segment.first, last = segment.last;
        const auto stretches =
            straightStretches(outline, s, first, last, cell, kStraightDegrees, width,
                              [&](std::size_t, const Cut& cut) { return cut.a.distance(cut.b) <= kWiderShare * width; });
        // (Named, not bound: the lambdas below read them.)
        const auto& plain = stretches.cuts;
        const auto& runs = stretches.runs;
        // The piece parted along `along`, the line of the stem's side, where what lies off it is
        // a stub; `middle` lies in the stem. With `end` (0 the column's start, 1 its end), the
        // stub stands beside the stem's end, past its straight stretch's sample `at` running
        // `out`: where the column's centre line ran off into the stub, the stem's column ends
        // across its own end from there.
        auto trySplit = [&](const Cut& along, FPoint middle, std::optional<int> end, std::size_t at, FPoint out,
                            FPoint inward, std::size_t far) {
            if (along.a.distance(along.b) < cell)
                return false;
            const auto parts = cutInTwo(pieces[p].area, along, cell);
            if (!parts)
                return false;
            const bool firstIsStem = Outline(ringsOf((*parts)[0])).inside(middle);
            const PolygonGeometry::Region& stem = (*parts)[firstIsStem ? 0 : 1];
            const PolygonGeometry::Region& stub = (*parts)[firstIsStem ? 1 : 0];
            // The stub stands out from the stem's side and meets nothing but the letter's
            // outline and that side: a place where another column joins is no stub.
            const FPoint u = unit(sub(along.b, along.a));
            double standsOut = 0;
            bool free = true;
            for (const FPoint& q : stub.outline.points) {
                const double off = std::fabs(cross(u, sub(q, along.a)));
                standsOut = std::max(standsOut, off);
                if (off > 4 * kKnifeHalfWidthMM && outline.distance(q) > cell)
                    free = false;
            }
            if (!free || standsOut < kStubShare * width)
                return false;
            Segment stemSegment = segment;
            const Outline stemOutline(ringsOf(stem));
            // (Whether the stem's column ran off into the stub and now ends across its own end.)
            bool endsAcross = false;
            if (end && !(*end == 0 ? segment.startCut : segment.endCut) &&
                !stemOutline.inside(s.points[*end == 0 ? first : last])) {
                const FPoint origin = add(sub(along.b, scaled(out, kKnifeHalfWidthMM)), scaled(inward, width / 2));
                const auto across = cutAt(stemOutline, origin, perpendicular(out), kWiderShare * width);
                if (!across || across->a.distance(across->b) < kEndShare * width)
                    return false;
                endsAcross = true;
                if (*end == 0) {
                    stemSegment.first = at;
                    stemSegment.startCut = across;
                    stemSegment.startAlong = {0, 0};
                } else {
                    stemSegment.last = at;
                    stemSegment.endCut = across;
                    stemSegment.endAlong = {0, 0};
                }
            }
            FPoint outward = perpendicular(u);
            if (dot(outward, sub(stub.outline.points.front(), along.a)) < 0)
                outward = scaled(outward, -1);
            Piece stemPiece{railsOf(stem, stemSegment, cell, freeEndsOf(options)), stem, nullptr};
            // A head that rises over a bracket past the end across it (the stem's end then lies
            // off its outline) is cut off the stem where the straight stretch ends, and sewn as
            // a short column along the stem: its rows run on across the stem and turn up to the
            // bracket.
            std::optional<Piece> headPiece;
            if (!stemPiece.rails && endsAcross && options.cutHeadsOffStemsUnderSpurs) {
                const Cut& square = *plain[at - first];
                const auto halves = cutInTwo(stem, square, cell);
                if (!halves)
                    return false;
                const bool firstIsRest = Outline(ringsOf((*halves)[0])).inside(middle);
                const PolygonGeometry::Region& rest = (*halves)[firstIsRest ? 0 : 1];
                const PolygonGeometry::Region& head = (*halves)[firstIsRest ? 1 : 0];
                (*end == 0 ? stemSegment.startCut : stemSegment.endCut) = square;
                stemPiece = Piece{railsOf(rest, stemSegment, cell, freeEndsOf(options)), rest, nullptr};
                headPiece = Piece{railsAlong(head.outline.points, out, cell), head, nullptr};
                if (!headPiece->rails || !sewsCleanly(*headPiece, cell) || !rowsCover(*headPiece, cell))
                    return false;
            }
            Piece stubPiece{railsAlong(stub.outline.points, outward, cell), stub, nullptr};
            // (A spur whose underside runs round into the stem's side has no square end there:
            // its rails run from the cut along its sides to the corners of its end.)
            if (end && (!stubPiece.rails || !rowsCover(stubPiece, cell)))
                stubPiece.rails = railsDownTheSides(stub.outline.points, along, cell);
            if (!stemPiece.rails || !stubPiece.rails || !sewsCleanly(stemPiece, cell) || !rowsCover(stemPiece, cell) ||
                !sewsCleanly(stubPiece, cell) || !rowsCover(stubPiece, cell) ||
                widestSpan(*stubPiece.rails) > options.maxSatinWidthMM)
                return false;
            const std::vector<Piece> was{pieces[p]};
            // (A stem cut off its spur may still lean where it turns into a bend beyond: where
            // the columns are then cut at their bends, it is judged cut there, or cut square
            // where its stretch ends, whichever stands squarer.)
            std::vector<Piece> best{stemPiece, stubPiece};
            if (headPiece)
                best.push_back(*headPiece);
            std::vector<Segment> bestSegments = segments;
            bestSegments[t] = stemSegment;
            best.front().held = pieces[p].held;
            if (end && cutAtBends) {
                std::vector<Segment> trialSegments = bestSegments;
                std::vector<Piece> cut{best.front()};
                squareStretchesAtBends(region, trialSegments, cell, options, cut);
                cut.push_back(stubPiece);
                if (rowLean(cut).degrees < rowLean(best).degrees) {
                    best = std::move(cut);
                    bestSegments = std::move(trialSegments);
                }
                const Cut& square = *plain[far - first];
                if (const auto halves = cutInTwo(stem, square, cell)) {
                    Segment head = stemSegment, rest = stemSegment;
                    if (*end == 0) {
                        head.last = rest.first = far;
                        head.endCut = rest.startCut = square;
                        head.endAlong = rest.startAlong = {0, 0};
                    } else {
                        head.first = rest.last = far;
                        head.startCut = rest.endCut = square;
                        head.startAlong = rest.endAlong = {0, 0};
                    }
                    std::vector<Piece> cut;
                    for (const Segment* part : {&head, &rest}) {
                        const FPoint probe = s.points[(part->first + part->last) / 2];
                        const auto area = std::find_if(halves->begin(), halves->end(), [&](const auto& a) {
                            return Outline(ringsOf(a)).inside(probe);
                        });
                        if (area == halves->end())
                            break;
                        Piece piece{railsOf(*area, *part, cell, freeEndsOf(options)), *area, nullptr};
                        if (!piece.rails || !sewsCleanly(piece, cell) || !rowsCover(piece, cell))
                            break;
                        cut.push_back(std::move(piece));
                    }
                    if (cut.size() == 2) {
                        std::vector<Segment> trialSegments = bestSegments;
                        trialSegments[t] = head;
                        trialSegments.push_back(rest);
                        cut[0].held = {t};
                        cut[1].held = {trialSegments.size() - 1};
                        cut.push_back(stubPiece);
                        if (rowLean(cut).degrees < rowLean(best).degrees) {
                            best = std::move(cut);
                            bestSegments = std::move(trialSegments);
                        }
                    }
                }
            }
            if (rowLean(best).degrees > rowLean(was).degrees - kSquarerDegrees ||
                pieces.size() + best.size() - 1 > kMostPiecesPerRegion)
                return false;
            segments = std::move(bestSegments);
            pieces[p] = std::move(best.front());
            for (std::size_t k = 1; k < best.size(); ++k)
                pieces.push_back(std::move(best[k]));
            return true;
        };
        bool split = false;
        for (std::size_t r = 0; r + 1 < runs.size() && options.splitStubsOffStems && !split; ++r) {
            const std::size_t i = runs[r].second, j = runs[r + 1].first;
            const std::size_t reach = std::max<std::size_t>(3, std::size_t(std::lround(s.radius[i] / cell)));
            if (arcOf(s, i, j) > kCrossingWidths * width ||
                angleBetween(tangentAt(s.points, i, reach), tangentAt(s.points, j, reach)) > kStraightDegrees)
                continue;
            const Cut& above = *plain[i - first];
            const Cut& below = *plain[j - first];
            for (int side = 0; side < 2 && !split; ++side)
                split = trySplit(side == 0 ? Cut{above.a, below.a} : Cut{above.b, below.b}, s.points[(i + j) / 2],
                                 std::nullopt, 0, {0, 0}, {0, 0}, 0);
        }
        if (!split && options.splitStubsOffStems) {
            // The crossings: between two straight stretches where the stem runs straight through,
            // or where a straight stretch ends at a bar and the stroke beyond turns (the bar of "f",
            // its neck bending into the hook), up to where the stroke narrows to the stem again.
            struct Crossing {
                std::size_t i, j;
                Cut above, below;
            };
            std::vector<Crossing> crossings;
            for (std::size_t r = 0; r + 1 < runs.size(); ++r) {
                const std::size_t i = runs[r].second, j = runs[r + 1].first;
                const std::size_t reach = std::max<std::size_t>(3, std::size_t(std::lround(s.radius[i] / cell)));
                if (arcOf(s, i, j) <= kCrossingWidths * width &&
                    angleBetween(tangentAt(s.points, i, reach), tangentAt(s.points, j, reach)) <= kStraightDegrees)
                    crossings.push_back({i, j, *plain[i - first], *plain[j - first]});
            }
            auto pastBar = [&](std::size_t from, bool forward) -> std::optional<std::pair<std::size_t, Cut>> {
                bool crossed = false;
                for (std::size_t k = from; forward ? k < last : k > first;) {
                    k = forward ? k + 1 : k - 1;
                    if (arcOf(s, std::min(from, k), std::max(from, k)) > kCrossingWidths * width)
                        break;
                    const std::size_t reach = std::max<std::size_t>(3, std::size_t(std::lround(s.radius[k] / cell)));
                    const auto cut = cutAt(outline, s.points[k], perpendicular(tangentAt(s.points, k, reach)),
                                           1.3 * s.radius[k] + 2 * cell);
                    if (!cut || cut->a.distance(cut->b) > kWiderShare * width)
                        crossed = true;
                    else if (crossed)
                        return std::pair{k, *cut};
                }
                return std::nullopt;
            };
            if (!runs.empty()) {
                const std::size_t lo = runs.front().first, hi = runs.back().second;
                if (const auto beyond = pastBar(lo, false))
                    crossings.push_back({beyond->first, lo, beyond->second, *plain[lo - first]});
                if (const auto beyond = pastBar(hi, true))
                    crossings.push_back({hi, beyond->first, *plain[hi - first], beyond->second});
            }
            for (std::size_t c = 0; c < crossings.size() && !split; ++c) {
                const std::size_t i = crossings[c].i, j = crossings[c].j;
                const Cut& above = crossings[c].above;
                const Cut& below = crossings[c].below;
                // A bar may stand out on both sides of the stem (the bar of "f"): both stubs are cut
                // off where the stem and both sew cleanly, else either alone.
                const std::vector<Piece> was{pieces[p]};
                auto cutOff = [&](int sides) -> std::optional<std::vector<Piece>> {
                    Piece stemNow = pieces[p];
                    std::vector<Piece> made;
                    for (int side = 0; side < 2; ++side) {
                        if (!(sides & (1 << side)))
                            continue;
                        const Cut along = side == 0 ? Cut{above.a, below.a} : Cut{above.b, below.b};
                        if (along.a.distance(along.b) < cell)
                            return std::nullopt;
                        const auto parts = cutInTwo(stemNow.area, along, cell);
                        if (!parts)
                            return std::nullopt;
                        const FPoint middle = s.points[(i + j) / 2];
                        const bool firstIsStem = Outline(ringsOf((*parts)[0])).inside(middle);
                        const PolygonGeometry::Region& stem = (*parts)[firstIsStem ? 0 : 1];
                        const PolygonGeometry::Region& stub = (*parts)[firstIsStem ? 1 : 0];
                        // The stub stands out from the stem's side and meets nothing but the letter's
                        // outline and that side: a place where another column joins is no stub.
                        const FPoint u = unit(sub(along.b, along.a));
                        double standsOut = 0;
                        for (const FPoint& q : stub.outline.points) {
                            const double off = std::fabs(cross(u, sub(q, along.a)));
                            standsOut = std::max(standsOut, off);
                            if (off > 4 * kKnifeHalfWidthMM && outline.distance(q) > cell)
                                return std::nullopt;
                        }
                        if (standsOut < kStubShare * width)
                            return std::nullopt;
                        FPoint outward = perpendicular(u);
                        if (dot(outward, sub(stub.outline.points.front(), along.a)) < 0)
                            outward = scaled(outward, -1);
                        Piece stubPiece{railsAlong(stub.outline.points, outward, cell), stub, nullptr};
                        if (!stubPiece.rails || !sewsCleanly(stubPiece, cell) || !rowsCover(stubPiece, cell) ||
                            widestSpan(*stubPiece.rails) > options.maxSatinWidthMM)
                            return std::nullopt;
                        stemNow = Piece{std::nullopt, stem, nullptr};
                        made.push_back(std::move(stubPiece));
                    }
                    Piece stemPiece{railsOf(stemNow.area, segment, cell, freeEndsOf(options)), stemNow.area, nullptr};
                    if (!stemPiece.rails || !sewsCleanly(stemPiece, cell) || !rowsCover(stemPiece, cell))
                        return std::nullopt;
                    made.insert(made.begin(), std::move(stemPiece));
                    // (A bar cut off on both sides frees the stem to be cut where its straight
                    // stretch turns into a bend beyond the bar: its rows need only stand no less square.)
                    if (rowLean(made).degrees > rowLean(was).degrees - (sides == 3 ? 0 : kSquarerDegrees))
                        return std::nullopt;
                    return made;
                };
                std::optional<std::vector<Piece>> made;
                for (const int sides : {3, 1, 2})
                    if (!made)
                        made = cutOff(sides);
                if (!made)
                    continue;
                (*made)[0].held = pieces[p].held;
                pieces[p] = std::move((*made)[0]);
                for (std::size_t k = 1; k < made->size(); ++k)
                    pieces.push_back(std::move((*made)[k]));
                split = true;
            }
        }
        if (split || !options.splitStubsOffStemEnds)
            continue;
        // A stub beside the end of a straight stretch, where the stem runs on too short to
        // stretch straight again (the bar of an "f" below its hook) or ends (the spur of a
        // slab serif's head): parted along the line of the stem's side from where the stub
        // leaves it out to the outline beyond. (A stem under a spurred head may run straight
        // for less than its width before it turns into its bowl.)
        const auto endRuns = straightStretches(outline, s, first, last, cell, kStraightDegrees, kEndRunShare * width,
                                               [&](std::size_t, const Cut& cut) {
                                                   return cut.a.distance(cut.b) <= kWiderShare * width;
                                               }).runs;
        for (std::size_t r = 0; r < endRuns.size() && !split; ++r)
            for (int end = 0; end < 2 && !split; ++end) {
                const std::size_t i = end == 0 ? endRuns[r].first : endRuns[r].second;
                const Cut& square = *plain[i - first];
                // (The side's line is taken from a cut a stroke width back along the stretch:
                // its far end may lie where another column joins it.)
                std::size_t k = i;
                while (k != (end == 0 ? endRuns[r].second : endRuns[r].first) &&
                       arcOf(s, std::min(i, k), std::max(i, k)) < width)
                    k = end == 0 ? k + 1 : k - 1;
                const Cut& back = *plain[k - first];
                for (int side = 0; side < 2 && !split; ++side) {
                    // The side's line, from its point on the stretch's far cut.
                    const FPoint from = side == 0 ? square.a : square.b;
                    const FPoint out = unit(sub(from, side == 0 ? back.a : back.b));
                    const FPoint inward = unit(sub(side == 0 ? square.b : square.a, from));
                    if (norm(out) == 0 || norm(inward) == 0)
                        continue;
                    // Along the side's line while the outline runs on it, then on to the outline.
                    const double step = cell / 8;
                    double travelled = step;
                    while (travelled < kCrossingWidths * width &&
                           outline.distance(add(from, scaled(out, travelled))) <= 2 * kKnifeHalfWidthMM)
                        travelled += step;
                    FPoint leaves = add(from, scaled(out, travelled));
                    auto hit = outline.ray(leaves, out);
                    // (Where the stem's side bends off the line under a spur, the line runs on
                    // outside the letter up to the spur's underside and through the spur.)
                    if (hit && options.cutHeadsOffStemsUnderSpurs &&
                        !outline.inside(add(leaves, scaled(out, std::min(step, hit->first / 2))))) {
                        travelled += hit->first + step;
                        leaves = add(leaves, scaled(out, hit->first + step));
                        hit = outline.ray(leaves, out);
                    }
                    if (travelled >= kCrossingWidths * width || !hit || travelled + hit->first > kCrossingWidths * width)
                        continue;
                    // (The stub ends where the line meets the outline: past a corner the line
                    // may run on along the stem's side.)
                    double reached = step;
                    while (reached < hit->first &&
                           outline.distance(add(leaves, scaled(out, reached))) > 2 * kKnifeHalfWidthMM)
                        reached += step;
                    if (reached >= hit->first - 2 * step)
                        reached = hit->first;
                    split = trySplit(Cut{from, add(leaves, scaled(out, reached))},
                                     s.points[(endRuns[r].first + endRuns[r].second) / 2], end, i, out, inward,
                                     end == 0 ? endRuns[r].second : endRuns[r].first);
                }
            }
    }
}

// The rails of a piece between two runs of its ring (each a run of points on a cut, or one
// point, a tip): one side from the first run to the second, the other back; as railsOf takes
// them.
std::optional<SatinRails> railsBetweenRuns(const std::vector<FPoint>& ring, std::pair<std::size_t, std::size_t> start,
                                           std::pair<std::size_t, std::size_t> end, double cell)
{
    const std::size_t n = ring.size();
    auto inRun = [&](std::size_t i, std::pair<std::size_t, std::size_t> run) {
        return (i + n - run.first) % n <= (run.second + n - run.first) % n;
    };
    if (inRun(end.first, start) || inRun(start.first, end))
        return std::nullopt;
    std::vector<FPoint> one, other;
    for (std::size_t i = start.second;; i = (i + 1) % n) {
        one.push_back(ring[i]);
        if (i == end.first)
            break;
    }
    for (std::size_t i = end.second;; i = (i + 1) % n) {
        other.push_back(ring[i]);
        if (i == start.first)
            break;
    }
    std::reverse(other.begin(), other.end());
    return railsFromSides(one, other, cell);
}

// Where a bowl's end meets a stem (the joins of a "q" or a "p"), the stem's column takes in
// the wedge that the join flares out into beside the stem, and its rail on that side runs
// out round the wedge: the rows of the whole stem lean. Each wedge is cut off along the line
// of the stem's straight side (where it runs beside the head's notch or the stem beyond the
// join), from where that line leaves the outline to where it meets it again or the wedge
// beside it runs thin (the counter close to the stem's side: that thin stretch stays with the
// stem, the wedge cut off across there), and sewn with the bowl whose end it meets. The
// stem's rails then run about straight. With `cutAtBends`, a stem that still leans for the bend
// it turns into beyond the wedges (the tail of a "g") is cut square where its stretch ends, as
// columns are cut at their bends. Kept only where every column sews cleanly and their rows
// stand clearly squarer than before.
void giveJoinWedgesToBowls(const PolygonGeometry::Region& region, std::vector<Segment>& segments, double cell,
                           const OutlineSatinConversion::Options& options, bool cutAtBends, std::vector<Piece>& pieces)
{
    constexpr double kStraightDegrees = 8.0; // how far the centre line of a stretch bends
    constexpr double kWiderShare = 1.45;     // how much wider than the stem a square cut may be
    constexpr double kSideDegrees = 2.0;     // how far a straight side may lie off the stretch
    constexpr double kSideShare = 0.3;       // and how long it runs at least, in stem widths
    constexpr double kWedgeShare = 0.6;      // how long a wedge runs along the side at least
    constexpr double kThinShare = 0.1;       // and how thin it runs out, in stem widths
    constexpr double kSquarerDegrees = 3.0;  // how much squarer the rows of stem and bowls stand
    constexpr double kNotchShare = 0.5;      // how deep a notch in the stem's outline may be
    const Outline outline(ringsOf(region));
    auto middleOf = [](const Cut& cut) { return scaled(add(cut.a, cut.b), 0.5); };
    for (const PlainColumn entry : PlainColumns(pieces, segments, 4)) {
        const std::size_t p = entry.piece, column = entry.column;
        const Segment segment = segments[column];
        const Stroke& s = *segment.stroke;
        const double width = segmentWidth(segment);
        const std::size_t first = segment.first, last = segment.last;
        const auto runs =
            straightStretches(outline, s, first, last, cell, kStraightDegrees, width, [&](std::size_t, const Cut& cut) {
                return cut.a.distance(cut.b) <= kWiderShare * width;
            }).runs;
        if (runs.empty())
            continue;
        // The stem's direction along its longest stretch.
        const auto longest = *std::max_element(runs.begin(), runs.end(), [&](const auto& x, const auto& y) {
            return arcOf(s, x.first, x.second) < arcOf(s, y.first, y.second);
        });
        const FPoint along = unit(sub(s.points[longest.second], s.points[longest.first]));
        const FPoint origin = s.points[(longest.first + longest.second) / 2];
        const FPoint across = perpendicular(along);
        const PolygonGeometry::Region area = pieces[p].area;
        const Outline pieceOutline(ringsOf(area));
        const auto& ring = area.outline.points;
        for (int side = 0; side < 2; ++side) {
            const FPoint out = scaled(across, side == 0 ? 1.0 : -1.0);
            // The stem's straight side: the longest edge of its outline along the stretch on
            // this side, within the stem's width of its centre line.
            bool found = false;
            FPoint sideAlong = along, sidePoint = origin;
            double longestSide = kSideShare * width;
            for (std::size_t k = 0; k < ring.size(); ++k) {
                const FPoint a = ring[k], b = ring[(k + 1) % ring.size()];
                const double length = a.distance(b);
                const double off = dot(sub(a, origin), out);
                if (length < longestSide ||
                    (angleBetween(sub(b, a), along) > kSideDegrees && angleBetween(sub(a, b), along) > kSideDegrees))
                    continue;
                if (off <= 0.25 * width || off >= width)
                    continue;
                longestSide = length;
                found = true;
                sideAlong = unit(dot(sub(b, a), along) > 0 ? sub(b, a) : sub(a, b));
                sidePoint = a;
            }
            if (!found)
                continue;
            // The line along that edge, over the piece's length.
            double lo = std::numeric_limits<double>::infinity(), hi = -lo;
            for (const FPoint& q : ring) {
                lo = std::min(lo, dot(sub(q, sidePoint), sideAlong));
                hi = std::max(hi, dot(sub(q, sidePoint), sideAlong));
            }
            const FPoint base = sidePoint;
            const double step = cell / 4;
            const double clear = std::max(0.5 * cell, kThinShare * width);
            // How far the line lies inside the piece at each step along it (nothing outside or
            // on the outline).
            std::vector<std::optional<double>> depth;
            for (double t = lo; t <= hi; t += step) {
                const FPoint q = add(base, scaled(sideAlong, t));
                const double d = pieceOutline.inside(q) ? pieceOutline.distance(q) : 0.0;
                depth.push_back(d > 2 * kKnifeHalfWidthMM ? std::optional<double>(d) : std::nullopt);
            }
            auto pointAt = [&](std::size_t k) { return add(base, scaled(sideAlong, lo + double(k) * step)); };
            auto deep = [&](std::size_t k) { return depth[k] && *depth[k] > clear; };
            // Where the line meets the outline beyond sample `k` going `way`: the ray's hit, or
            // the next sample.
            auto meets = [&](std::size_t k, double way) {
                const FPoint dir = scaled(sideAlong, way);
                std::size_t off = 1;
                while (k + off < depth.size() && off <= k && depth[way > 0 ? k + off : k - off])
                    ++off;
                const auto hit = pieceOutline.ray(pointAt(k), dir);
                return hit && hit->first <= double(off + 1) * step
                           ? std::pair{add(pointAt(k), scaled(dir, hit->first)), true}
                           : std::pair{add(pointAt(k), scaled(dir, double(off) * step)), false};
            };
            // A cut from the line across to the outline on the wedge's side.
            auto acrossFrom = [&](FPoint at) {
                const auto outward = pieceOutline.ray(at, out);
                return Cut{at, add(at, scaled(out, outward ? std::min(outward->first, 2 * clear) : 2 * clear))};
            };
            // The stretches where the line runs clear inside the piece, from where it leaves the
            // outline to where it meets it again or comes near it: each a cut along the line,
            // and at an end near the outline (where the wedge beside it runs thin) a cut across
            // to the outline there.
            struct Chain {
                Cut along;
                std::vector<Cut> across;
            };
            std::vector<Chain> chains;
            std::optional<FPoint> chainFrom;
            std::vector<Cut> chainAcross;
            for (std::size_t k = 0; k < depth.size();) {
                if (!deep(k)) {
                    ++k;
                    continue;
                }
                std::size_t j = k;
                while (j + 1 < depth.size() && deep(j + 1))
                    ++j;
                if (!chainFrom) {
                    chainAcross.clear();
                    const auto [from, met] = meets(k, -1);
                    chainFrom = from;
                    // (Where the line runs on beside the outline without meeting it.)
                    if (!met)
                        chainAcross.push_back(acrossFrom(from));
                }
                std::size_t m = j + 1;
                while (m < depth.size() && depth[m] && !deep(m))
                    ++m;
                const bool clearAgain = m < depth.size() && depth[m];
                const auto [to, met] = clearAgain ? std::pair{pointAt(j), false} : meets(m - 1, 1);
                if (!met)
                    chainAcross.push_back(acrossFrom(to));
                const Cut chain{*chainFrom, to};
                if (chain.a.distance(chain.b) >= kWedgeShare * width)
                    chains.push_back({chain, chainAcross});
                chainFrom.reset();
                if (clearAgain) {
                    // Near the outline and clear again: the thin stretch between stays with the
                    // stem, the wedges on either side cut off across it at its ends.
                    chainFrom = pointAt(m);
                    chainAcross = {acrossFrom(pointAt(m))};
                }
                k = m;
            }
            // The stem and the wedges a set of chains parts from it; nothing where they do not
            // part it.
            const FPoint probe = s.points[(longest.first + longest.second) / 2];
            auto partsOf = [&](const std::vector<Chain>& with)
                -> std::optional<std::pair<PolygonGeometry::Region, std::vector<PolygonGeometry::Region>>> {
                std::vector<Cut> cuts;
                for (const Chain& chain : with) {
                    cuts.push_back(chain.along);
                    cuts.insert(cuts.end(), chain.across.begin(), chain.across.end());
                }
                const auto cutApart = cutAlongJoined(area, cuts, cell);
                if (!cutApart || cutApart->size() < 2)
                    return std::nullopt;
                std::optional<PolygonGeometry::Region> stem;
                std::vector<PolygonGeometry::Region> wedges;
                for (const auto& part : *cutApart) {
                    if (!stem && Outline(ringsOf(part)).inside(probe))
                        stem = part;
                    else
                        wedges.push_back(part);
                }
                if (!stem || !stem->holes.empty() || wedges.empty() ||
                    std::any_of(wedges.begin(), wedges.end(), [](const auto& w) { return !w.holes.empty(); }))
                    return std::nullopt;
                return std::pair{*stem, wedges};
            };
            // The column whose end a wedge meets, and which end.
            auto bowlOf = [&](const PolygonGeometry::Region& wedge) -> std::optional<std::pair<std::size_t, int>> {
                const Outline wedgeOutline(ringsOf(wedge));
                for (std::size_t q = 0; q < pieces.size(); ++q) {
                    if (q == p || !pieces[q].rails || pieces[q].dot || pieces[q].held.size() != 1)
                        continue;
                    const Segment& other = segments[pieces[q].held.front()];
                    if (other.fillReason || other.across || other.cap)
                        continue;
                    for (int at = 0; at < 2; ++at) {
                        const auto& joint = at == 0 ? other.startCut : other.endCut;
                        if (joint && wedgeOutline.distance(middleOf(*joint)) <= 3 * kKnifeHalfWidthMM)
                            return std::pair{q, at};
                    }
                }
                return std::nullopt;
            };
            // Only the chains whose wedges each meet a bowl's end.
            std::erase_if(chains, [&](const Chain& chain) {
                const auto parted = partsOf({chain});
                return !parted || std::any_of(parted->second.begin(), parted->second.end(),
                                              [&](const auto& w) { return !bowlOf(w); });
            });
            if (chains.empty())
                continue;
            const auto parted = partsOf(chains);
            if (!parted)
                continue;
            const PolygonGeometry::Region* stem = &parted->first;
            const std::vector<PolygonGeometry::Region>& wedges = parted->second;
            // Each wedge to the column whose end meets it; the bowls grown, by piece.
            struct Grown {
                std::size_t piece;
                PolygonGeometry::Region area;
                Segment segment;
                std::optional<FPoint> tips[2];
            };
            std::vector<Grown> grown;
            bool ok = true;
            for (const auto& wedge : wedges) {
                const auto bowl = bowlOf(wedge);
                if (!bowl) {
                    ok = false;
                    break;
                }
                // (Named, not bound: a lambda below reads the bowl's piece.)
                const std::size_t q = bowl->first;
                const auto at = bowl->second;
                auto g = std::find_if(grown.begin(), grown.end(), [&](const Grown& x) { return x.piece == q; });
                if (g == grown.end()) {
                    grown.push_back({q, pieces[q].area, segments[pieces[q].held.front()], {}});
                    g = grown.end() - 1;
                }
                const Cut joint = *(at == 0 ? g->segment.startCut : g->segment.endCut);
                const auto joined = unitedAcross(region, wedge, g->area, joint, cell);
                if (!joined || g->tips[at]) {
                    ok = false;
                    break;
                }
                g->area = *joined;
                // The wedge's point: where it lies furthest from the joint.
                FPoint tip = wedge.outline.points.front();
                for (const FPoint& w : wedge.outline.points)
                    if (w.distance(middleOf(joint)) > tip.distance(middleOf(joint)))
                        tip = w;
                g->tips[at] = tip;
            }
            if (!ok)
                continue;
            std::vector<Piece> made, was{pieces[p]};
            for (Grown& g : grown) {
                std::vector<FPoint> grownRing = g.area.outline.points;
                std::optional<std::pair<std::size_t, std::size_t>> ends[2];
                for (int at = 0; at < 2; ++at) {
                    if (g.tips[at])
                        continue;
                    const auto& cut = at == 0 ? g.segment.startCut : g.segment.endCut;
                    if (cut)
                        ends[at] = runOnCut(grownRing, *cut);
                }
                for (int at = 0; at < 2; ++at) {
                    if (!g.tips[at])
                        continue;
                    std::size_t nearestPoint = 0;
                    for (std::size_t k = 0; k < grownRing.size(); ++k)
                        if (grownRing[k].distance(*g.tips[at]) < grownRing[nearestPoint].distance(*g.tips[at]))
                            nearestPoint = k;
                    ends[at] = std::pair{nearestPoint, nearestPoint};
                }
                if (!ends[0] || !ends[1]) {
                    ok = false;
                    break;
                }
                Piece bowlPiece{railsBetweenRuns(grownRing, *ends[0], *ends[1], cell), g.area, nullptr};
                const double reachMM =
                    std::min(options.maxSatinWidthMM, kLongestReach * std::max(widestSpan(*pieces[p].rails),
                                                                               widestSpan(*pieces[g.piece].rails)));
                if (!bowlPiece.rails || !sewsCleanly(bowlPiece, cell) || !rowsCover(bowlPiece, cell) ||
                    widestSpan(*bowlPiece.rails) > reachMM) {
                    ok = false;
                    break;
                }
                made.push_back(std::move(bowlPiece));
                was.push_back(pieces[g.piece]);
            }
            if (!ok)
                continue;
            // The stem's ends at the bowls' joints, now parts of the wedges, are free.
            Segment stemSegment = segment;
            auto onAWedge = [&](const std::optional<Cut>& c) {
                return c && std::any_of(wedges.begin(), wedges.end(), [&](const auto& w) {
                           return Outline(ringsOf(w)).distance(middleOf(*c)) <= 3 * kKnifeHalfWidthMM;
                       });
            };
            if (onAWedge(stemSegment.startCut)) {
                stemSegment.startCut.reset();
                stemSegment.startAlong = {0, 0};
            }
            if (onAWedge(stemSegment.endCut)) {
                stemSegment.endCut.reset();
                stemSegment.endAlong = {0, 0};
            }
            Piece stemPiece{railsOf(*stem, stemSegment, cell, freeEndsOf(options)), *stem, nullptr};
            if (!stemPiece.rails || !sewsCleanly(stemPiece, cell) || !rowsCover(stemPiece, cell)) {
                // A free end of the stem's stroke that ran off into the wedge: the stem's end is
                // found from the last sample of the stroke that lies in the stem and runs along it.
                const Outline stemOutline(ringsOf(*stem));
                // (Past the wedge, the stroke may still be turning into the join.)
                auto alongTheStem = [&](std::size_t i, bool turning) {
                    const std::size_t reach = std::max<std::size_t>(3, std::size_t(std::lround(s.radius[i] / cell)));
                    return stemOutline.inside(s.points[i]) &&
                           (!turning || angleBetween(tangentAt(s.points, i, reach), along) <= kStraightDegrees);
                };
                Segment trimmed = stemSegment;
                if (!trimmed.startCut && !alongTheStem(trimmed.first, false))
                    while (trimmed.first + 4 < trimmed.last && !alongTheStem(trimmed.first, true))
                        ++trimmed.first;
                if (!trimmed.endCut && !alongTheStem(trimmed.last, false))
                    while (trimmed.last > trimmed.first + 4 && !alongTheStem(trimmed.last, true))
                        --trimmed.last;
                Piece trimmedPiece{railsOf(*stem, trimmed, cell, freeEndsOf(options)), *stem, nullptr};
                if (trimmedPiece.rails && sewsCleanly(trimmedPiece, cell) && rowsCover(trimmedPiece, cell)) {
                    stemPiece = std::move(trimmedPiece);
                    stemSegment = trimmed;
                }
            }
            if (!stemPiece.rails || !sewsCleanly(stemPiece, cell) || !rowsCover(stemPiece, cell))
                stemPiece.rails = railsAlong(stem->outline.points, along, cell, kNotchShare * width);
            if (!stemPiece.rails || !sewsCleanly(stemPiece, cell) || !rowsCover(stemPiece, cell))
                continue;
            made.insert(made.begin(), stemPiece);
            // A stem freed of its wedges that still leans, turning into a bend beyond them (the
            // stem of a "g" into its tail), is judged cut square where its stretch ends, where
            // the columns are cut at their bends: the parts beyond the first sewn after it.
            std::vector<Piece> beyond;
            std::optional<std::vector<Segment>> cutSegments;
            if (rowLean(made).degrees > rowLean(was).degrees - kSquarerDegrees && cutAtBends) {
                std::vector<Segment> trialSegments = segments;
                trialSegments[pieces[p].held.front()] = stemSegment;
                std::vector<Piece> cut{stemPiece};
                cut.front().held = pieces[p].held;
                squareStretchesAtBends(region, trialSegments, cell, options, cut);
                std::vector<Piece> all = cut;
                all.insert(all.end(), made.begin() + 1, made.end());
                if (cut.size() > 1 && pieces.size() + cut.size() - 1 <= kMostPiecesPerRegion &&
                    rowLean(all).degrees <= rowLean(was).degrees - kSquarerDegrees) {
                    made.front() = cut.front();
                    beyond.assign(cut.begin() + 1, cut.end());
                    stemSegment = trialSegments[pieces[p].held.front()];
                    cutSegments = std::move(trialSegments);
                }
            }
            if (!cutSegments && rowLean(made).degrees > rowLean(was).degrees - kSquarerDegrees)
                continue;
            if (cutSegments)
                segments = std::move(*cutSegments);
            made.front().held = pieces[p].held;
            segments[pieces[p].held.front()] = stemSegment;
            pieces[p] = std::move(made.front());
            for (std::size_t k = 0; k < grown.size(); ++k) {
                Segment bowlSegment = grown[k].segment;
                for (int at = 0; at < 2; ++at)
                    if (grown[k].tips[at]) {
                        // (A tip: its end is free, at the wedge's point.)
                        (at == 0 ? bowlSegment.startCut : bowlSegment.endCut).reset();
                        (at == 0 ? bowlSegment.startAlong : bowlSegment.endAlong) = {0, 0};
                    }
                made[k + 1].held = pieces[grown[k].piece].held;
                segments[pieces[grown[k].piece].held.front()] = bowlSegment;
                pieces[grown[k].piece] = std::move(made[k + 1]);
            }
            pieces.insert(pieces.end(), beyond.begin(), beyond.end());
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Straight stretches that turn into a bend.

// A column whose stroke runs straight and then turns (the stems of "U" and "J" into their
// bowl, the stem of "t" into its hook, the stem of "d" or "q" into its tail) has its outer
// rail running round the bend further than its inner one, and the satin shares that out over
// the whole column: every row of the stretch leans. The column is cut square across its
// stroke where a straight stretch ends, and the bend beyond sewn as a column of its own: the
// rows stand square along the stretch and turn only round the bend. Of the ways of cutting
// at the stretches' ends, the one whose rows stand squarest is kept, where they stand
// clearly squarer than before and every new column sews cleanly.
void squareStretchesAtBends(const PolygonGeometry::Region& region, std::vector<Segment>& segments, double cell,
                            const OutlineSatinConversion::Options& options, std::vector<Piece>& pieces)
{
    constexpr double kPlainWidths = 2.0;     // a straight stretch runs at least this many stroke widths
    constexpr double kStemWidths = 1.1;      // or this many, running on straight to the column's end
    constexpr double kStemToEndWidths = 1.5; // that lies at least this many stroke widths beyond the bend
    constexpr double kFootWidths = 1.0;      // and at most this far beyond the stretch,
    constexpr double kTaperShare = 0.7;      // where the bend narrows to this share of the stroke
    constexpr double kBeyondWidths = 0.5;    // and leaves at least this much of the column beyond its end
    constexpr double kStraightDegrees = 8.0; // how far the centre line of a straight stretch bends
    constexpr double kWiderShare = 1.45;     // how much wider than the stroke a square cut may be
    constexpr double kThickShare = 2.0;
    constexpr double kBendDegrees = 20.0;     // how far the centre line beyond an end turns off the stretch
    constexpr double kLeastLeanDegrees = 8.0; // rows leaning less than this on average keep their column
    constexpr double kLeanGain = 0.8;         // the rows lean at most this share of what they did
    constexpr double kSquarerDegrees = 2.0;   // and their mean stands at least this much squarer
    constexpr std::size_t kMostCuts = 4;
    constexpr double kNotchShare = 0.25; // how deep a notch passed over may be, in stroke widths
    const Outline outline(ringsOf(region));
    for (const PlainColumn entry : PlainColumns(pieces, segments, 4, 1)) {
        const std::size_t p = entry.piece, t = entry.column;
        const Segment segment = segments[t];
        const Stroke& s = *segment.stroke;
        const double width = segmentWidth(segment);
        const std::size_t first = segment.first, last = segment.last;
        const double length = arcOf(s, first, last);
        if (length < (kPlainWidths + kBeyondWidths) * width)
            continue;
        const double before = strokeRowLean(*pieces[p].rails, s, first, last, cell);
        if (before < kLeastLeanDegrees * length)
            continue;
        // The samples where the stroke runs straight and the cut square across it meets its
        // two sides about a stroke's width apart.
        // (A stroke of changing width, as in a serif face, is held against its own width
        // there, up to twice its median.)
        const Outline pieceOutline(ringsOf(pieces[p].area));
        // (Past joins, the cuts are taken across the column's own piece: where another
        // column's end meets the stretch's side, the cut ends there, and the stretch runs on.)
        const auto [plain, found] =
            straightStretches(options.squareStretchesPastJoins ? pieceOutline : outline, s, first, last, cell,
                              kStraightDegrees, kStemWidths * width, [&](std::size_t i, const Cut& cut) {
                                  const double stroke = std::clamp(2 * s.radius[i], width, kThickShare * width);
                                  return cut.a.distance(cut.b) <= kWiderShare * stroke &&
                                         pieceOutline.inside(scaled(add(cut.a, cut.b), 0.5));
                              });
        // Whether the centre line from sample `from` on to the column's end `to` turns off the
        // stretch's direction there: an end that runs straight on (a slanted foot) is left to
        // the squaring of the columns' ends. (The line runs off into a corner over the last
        // stroke width of a free end.)
        auto turns = [&](std::size_t from, std::size_t to) {
            const std::size_t reach = std::max<std::size_t>(3, std::size_t(std::lround(s.radius[from] / cell)));
            const FPoint stretch = tangentAt(s.points, from, reach);
            const bool free = to == first ? !segment.startCut : !segment.endCut;
            for (std::size_t k = std::min(from, to); k <= std::max(from, to); ++k)
                if ((!free || arcOf(s, std::min(k, to), std::max(k, to)) >= width) &&
                    angleBetween(stretch, tangentAt(s.points, k, reach)) >= kBendDegrees)
                    return true;
            return false;
        };
        // The ends of the stretches with enough of the column beyond them, where that turns or
        // runs on to another stretch. A shorter stretch is a stem only where it leaves a bend
        // and runs on straight to the column's end (the stem of a slab serif's "n" from its
        // tapering arch down to the foot): it is cut only where it leaves the bend.
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        std::copy_if(found.begin(), found.end(), std::back_inserter(runs),
                     [&](const auto& run) { return arcOf(s, run.first, run.second) >= kPlainWidths * width; });
        std::vector<std::size_t> places;
        auto tapers = [&](std::size_t from, std::size_t to) {
            double narrowest = std::numeric_limits<double>::infinity();
            for (std::size_t k = from; k <= to; ++k)
                narrowest = std::min(narrowest, 2 * s.radius[k]);
            return narrowest <= kTaperShare * width;
        };
        if (runs.empty() && found.size() == 1 && region.holes.empty()) {
            const auto [i, j] = found.front();
            if (segment.endCut && arcOf(s, i, last) >= kStemToEndWidths * width &&
                arcOf(s, j, last) <= kFootWidths * width && arcOf(s, first, i) >= kBeyondWidths * width &&
                turns(i, first) && tapers(first, i) && !turns(j, last))
                places.push_back(i);
            else if (segment.startCut && arcOf(s, first, j) >= kStemToEndWidths * width &&
                     arcOf(s, first, i) <= kFootWidths * width && arcOf(s, j, last) >= kBeyondWidths * width &&
                     turns(j, last) && tapers(j, last) && !turns(i, first))
                places.push_back(j);
        }
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const auto [i, j] = runs[r];
            if (arcOf(s, first, i) >= kBeyondWidths * width && (r > 0 || turns(i, first)))
                places.push_back(i);
            if (arcOf(s, j, last) >= kBeyondWidths * width && (r + 1 < runs.size() || turns(j, last)))
                places.push_back(j);
        }
        if (places.empty() || places.size() > kMostCuts)
            continue;
        const double reach = std::min(options.maxSatinWidthMM, kLongestReach * widestSpan(*pieces[p].rails));
        const std::vector<Piece> was{pieces[p]};
        const double wasDegrees = rowLean(was).degrees;
        // A column that did not sew cleanly as a whole (a spur fanned its rows) may leave a
        // part that does not either.
        const bool wasClean = sewsCleanly(pieces[p], cell);
        std::optional<std::pair<std::vector<Piece>, std::vector<Segment>>> best;
        double bestLean = before;
        // Each way of cutting at some of the places, as a mask over them.
        for (unsigned mask = 1; mask < (1u << places.size()); ++mask) {
            std::vector<std::size_t> at;
            for (std::size_t k = 0; k < places.size(); ++k)
                if (mask & (1u << k))
                    at.push_back(places[k]);
            if (pieces.size() + at.size() > kMostPiecesPerRegion)
                continue;
            std::vector<Cut> between;
            for (std::size_t i : at)
                between.push_back(*plain[i - first]);
            const auto cutApart = cutAlong(pieces[p].area, between, cell);
            if (!cutApart)
                continue;
            std::vector<PolygonGeometry::Region> areas = *cutApart;
            if (areas.size() != at.size() + 1 ||
                std::any_of(areas.begin(), areas.end(), [](const auto& area) { return !area.holes.empty(); }))
                continue;
            std::vector<Piece> made;
            std::vector<Segment> madeSegments;
            double lean = 0;
            bool ok = true;
            for (std::size_t k = 0; k <= at.size() && ok; ++k) {
                Segment part = segment;
                part.first = k > 0 ? at[k - 1] : first;
                part.last = k < at.size() ? at[k] : last;
                if (k > 0) {
                    part.startCut = between[k - 1];
                    part.startAlong = {0, 0};
                }
                if (k < at.size()) {
                    part.endCut = between[k];
                    part.endAlong = {0, 0};
                }
                const FPoint probe = s.points[(part.first + part.last) / 2];
                const auto area = std::find_if(areas.begin(), areas.end(), [&](const PolygonGeometry::Region& a) {
                    return Outline(ringsOf(a)).inside(probe);
                });
                if (area == areas.end()) {
                    ok = false;
                    break;
                }
                auto fits = [&](const Piece& piece) {
                    return piece.rails && (sewsCleanly(piece, cell) || !wasClean) && rowsCover(piece, cell) &&
                           widestSpan(*piece.rails) <= reach;
                };
                Piece piece{railsOf(*area, part, cell, freeEndsOf(options)), *area, nullptr};
                std::optional<FPoint> square;
                if (!fits(piece) && (k == 0 || k == at.size())) {
                    // What lies beyond the stretch at the column's end (a spur, a tail, the
                    // place where a bowl meets the stem's end) sews its rows square to the
                    // stretch, turning only where its outline does.
                    const std::size_t j = k == 0 ? at.front() : at.back();
                    square = tangentAt(s.points, j,
                                       std::max<std::size_t>(3, std::size_t(std::lround(s.radius[j] / cell))));
                    // (Past joins, a notch where a bowl meets the stem's foot is passed over.)
                    piece.rails = railsAlong(area->outline.points, *square, cell,
                                             options.squareStretchesPastJoins ? kNotchShare * width : 0.0);
                    // Or from the square cut down the sides to the end's corners (an end
                    // mitred into an acute corner).
                    if (!fits(piece))
                        piece.rails = railsDownTheSides(area->outline.points, between[k == 0 ? 0 : k - 1], cell);
                }
                if (!fits(piece)) {
                    ok = false;
                    break;
                }
                lean += strokeRowLean(*piece.rails, s, part.first, part.last, cell, square);
                made.push_back(std::move(piece));
                madeSegments.push_back(part);
            }
            if (!ok || lean > kLeanGain * before || lean >= bestLean ||
                rowLean(made).degrees > wasDegrees - kSquarerDegrees)
                continue;
            bestLean = lean;
            best = std::make_pair(std::move(made), std::move(madeSegments));
        }
        if (!best)
            continue;
        auto& [made, madeSegments] = *best;
        for (std::size_t k = 0; k < made.size(); ++k) {
            if (k == 0) {
                segments[t] = madeSegments[k];
                made[k].held = {t};
                pieces[p] = std::move(made[k]);
            } else {
                segments.push_back(madeSegments[k]);
                made[k].held = {segments.size() - 1};
                pieces.push_back(std::move(made[k]));
            }
        }
    }
}

// How many times longer a row from `a` to `b` is than the widest place of the stroke it
// crosses (twice the furthest the outline lies from a point of it); 0 for a row not to judge:
// one lying on the outline (an edge), a short one, one that plainly fits, one ending on a cut
// inside the letter. A row whose line leaves the outline just past its ends spans its stroke
// from side to side: beside a column's square end (the stroke running on square to it for
// half as long again) it crosses the column; beside the flat end of a shorter piece (the last
// row of a dot, of a foot cut along the baseline, of an apex) it is as wide as the largest
// circle in the outline, found square to it, that holds a point of it. A row whose line runs
// on inside the outline lies along its stroke (a corner's cap sewn along a bar, beside the
// bar's edge), unless the stroke runs on square to it for two and a half times its length (a
// column's end beside a stroke that butts against it): it is as wide as the sliver it leaves.
// Lengths in cells: an edge's sliver under two, the slack four, an end off the outline three.
// The letters' survey measures sewn stitches the same way. `below` is a ratio already
// known: a row that cannot exceed it is not measured further.
double rowOvershoot(FPoint a, FPoint b, const Outline& outline, double cell, double below = 0)
{
    const double length = a.distance(b);
    if (length <= 4 * cell)
        return 0;
    const FPoint middle = scaled(add(a, b), 0.5);
    const double inner = outline.distance(middle);
    const double slack = 4 * cell;
    if (inner < 2 * cell || length <= 2 * inner + slack || length <= below * 2 * inner ||
        outline.distance(a) > 3 * cell || outline.distance(b) > 3 * cell)
        return 0;
    auto extent = [&](FPoint q, FPoint d) {
        const auto forward = outline.ray(q, d), backward = outline.ray(q, scaled(d, -1));
        return forward && backward ? forward->first + backward->first : std::numeric_limits<double>::infinity();
    };
    const FPoint along = unit(sub(b, a)), normal = perpendicular(along);
    const bool spans = extent(middle, along) <= length + slack;
    if (extent(middle, normal) > (spans ? 1.5 : 2.5) * length)
        return 0;
    constexpr int kSamples = 16;
    double widest = inner;
    for (int i = 1; i < kSamples; ++i)
        widest = std::max(widest, outline.distance(add(a, scaled(sub(b, a), double(i) / kSamples))));
    if (spans)
        for (int i = 1; i < kSamples && length > below * 2 * widest; ++i) {
            const FPoint p = add(a, scaled(sub(b, a), double(i) / kSamples));
            for (int k = -kSamples; k <= kSamples; ++k) {
                const double off = length / 2 * k / kSamples;
                const FPoint centre = add(p, scaled(normal, off));
                const double radius = outline.distance(centre);
                if (radius > widest && radius >= std::fabs(off) && outline.inside(centre))
                    widest = radius;
            }
        }
    return length / (2 * widest);
}

// Whether the row at `share` of a column's rails crosses a stroke that runs on straight and
// square to it: both rails go on the same way, straight, for half the row's length within 10°
// of its normal (the first rows of an "r"'s arm that runs through to the letter's outer corner,
// beside the stem's edge): such a row lies across its stroke, not along a bar, however its
// line runs on inside the letter, provided the column ends the other way on the outline, along
// it (the arm's end on the stem's outer edge). A fan is too slanted for it.
bool runsThroughSquare(const MeasuredRail& left, const MeasuredRail& right, double share, const Outline& outline,
                       double cell)
{
    const FPoint a = left.at(share), b = right.at(share);
    const double length = a.distance(b);
    if (!(length > 0) || !(left.length > 0) || !(right.length > 0))
        return false;
    const FPoint along = unit(sub(b, a));
    const double reach = length / 2;
    auto squareOn = [&](const MeasuredRail& rail, double from, double sign) {
        const double to = from + sign * reach / rail.length;
        if (to < 0 || to > 1)
            return false;
        const FPoint start = rail.at(from);
        // Straight: the chord nearly as long as the way along the rail, every point of the way
        // within a tenth of the row's length of it.
        const FPoint end = rail.at(to), chord = unit(sub(end, start));
        if (end.distance(start) < 0.9 * reach || std::fabs(dot(chord, along)) > std::sin(10 * kPi / 180))
            return false;
        const FPoint side = perpendicular(chord);
        for (int i = 1; i < 8; ++i) {
            const FPoint p = rail.at(from + (to - from) * i / 8);
            if (std::fabs(dot(sub(p, start), side)) > 0.1 * length)
                return false;
        }
        return true;
    };
    // The column ends the other way on the letter's outline, along it: the stroke runs through
    // to the outer edge. (A corner's cap sewn across a leg ends inside the letter, beside the
    // other bar.)
    auto endsOnOutline = [&](double end) {
        const FPoint p = left.at(end), q = right.at(end);
        return p.distance(q) > 0 && outline.distance(scaled(add(p, q), 0.5)) <= cell &&
               std::fabs(cross(unit(sub(q, p)), along)) <= std::sin(10 * kPi / 180);
    };
    // And the letter runs on square to the row for nearly twice its length (a corner's cap sewn
    // across a leg, its rows beside the bar's edge, has little more than the leg's width).
    const FPoint middle = scaled(add(a, b), 0.5), normal = perpendicular(along);
    const auto forward = outline.ray(middle, normal), backward = outline.ray(middle, scaled(normal, -1));
    if (!forward || !backward || forward->first + backward->first < 1.9 * length)
        return false;
    for (const double sign : {1.0, -1.0})
        if (squareOn(left, share, sign) && squareOn(right, share, sign) && endsOnOutline(sign > 0 ? 0.0 : 1.0))
            return true;
    return false;
}

// Each row of the columns that their rows' overshoot is judged by, its ends given to
// `visit`: rows joining the rails at equal shares of their lengths, a cell apart along the
// longer rail (a column's rows fan out over its last stroke width, between rows much further
// apart), but for rows of a stroke running on square to them (`runsThroughSquare`).
template <typename Visit>
void forEachJudgedRow(const std::vector<Piece>& pieces, const Outline& outline, double cell, Visit&& visit)
{
    for (const Piece& piece : pieces) {
        if (!piece.rails)
            continue;
        const MeasuredRail left(piece.rails->left), right(piece.rails->right);
        const int rows = std::max(32, int(std::ceil(std::max(left.length, right.length) / cell)));
        for (int k = 0; k <= rows; ++k)
            if (!runsThroughSquare(left, right, double(k) / rows, outline, cell))
                visit(left.at(double(k) / rows), right.at(double(k) / rows));
    }
}

// The furthest a column's rows run along their stroke rather than across it: the worst of
// `rowOvershoot` over the rows judged (`forEachJudgedRow`). A mitre's diagonal at a square
// corner comes to about 1.4; a corner's cap sewn along a bar, its last rows beside the bar's
// edge, to several times that. `enough` is a ratio below which the answer does not matter.
double worstOvershoot(const std::vector<Piece>& pieces, const Outline& outline, double cell, double enough)
{
    double worst = 0;
    forEachJudgedRow(pieces, outline, cell, [&](FPoint a, FPoint b) {
        worst = std::max(worst, rowOvershoot(a, b, outline, cell, std::max(enough, worst)));
    });
    return worst;
}

// How many of the rows judged (`forEachJudgedRow`) run over their stroke by more than `ratio`.
int overlongRows(const std::vector<Piece>& pieces, const Outline& outline, double cell, double ratio)
{
    int count = 0;
    forEachJudgedRow(pieces, outline, cell, [&](FPoint a, FPoint b) {
        if (rowOvershoot(a, b, outline, cell, ratio) > ratio)
            ++count;
    });
    return count;
}

// With dropped serifs parted off their arms: a column cut off an arm at one end that turns
// at its free end round a corner into a serif dropping off the arm (the bracketed ends of a
// serif "T"'s bar or an "E"'s arms, the centre line running on round the corner down the
// drop) fans its rows round the inner corner, the rows at the outer corner running along the
// arm. It is parted along the line of the arm's side (see droppedSerifApart): the arm's end
// sewn on square to the arm, the drop with its rows across it, where its rows then run over
// their stroke less. The side is parted where it has turned most of the way into the drop,
// or, round a long bracket, where it leaves the arm's line: of those, where the rows run
// over their stroke least. `letter` is the region's outline.
void partDropsOffColumns(const std::vector<Segment>& segments, const Outline& letter, double cell,
                         const OutlineSatinConversion::Options& options, std::vector<Piece>& pieces)
{
    constexpr double kArmStraightDegrees = 45.0; // the arm turns this little about the cut
    constexpr double kDropWidths = 0.5;          // the free end hangs this far off its line
    constexpr double kFannedOver = 1.1;          // and its rows, fanned, run this far over their stroke
    for (const PlainColumn entry : PlainColumns(pieces, segments, 2, 1)) {
        const std::size_t p = entry.piece, column = entry.column;
        const Segment& segment = segments[column];
        if (bool(segment.startCut) == bool(segment.endCut))
            continue;
        // The arm's way, taken a stroke width back from the cut on the stroke it was cut off
        // (at the cut the centre line already bends down into the drop); half a stroke width in
        // from the cut the column must still run that way.
        const Stroke& s = *segment.stroke;
        const int inwards = segment.startCut ? 1 : -1;
        const double width = segmentWidth(segment);
        auto stepped = [&](std::size_t from, int way, double length) {
            double travelled = 0;
            return steppedAlong(s.points, from, way, way < 0 ? 0 : s.points.size() - 1, length, travelled);
        };
        auto tangent = [&](std::size_t i) {
            return scaled(tangentAt(s.points, i, std::max<std::size_t>(3, std::size_t(std::lround(s.radius[i] / cell)))),
                          inwards);
        };
        const std::size_t cutAt = segment.startCut ? segment.first : segment.last;
        const FPoint arm = tangent(stepped(cutAt, -inwards, width));
        // (Only where the column was cut off an arm running on fairly straight beyond the cut,
        // not at a corner, and its free end hangs off the arm's line by half a stroke width or more.)
        const FPoint tip = s.points[segment.startCut ? segment.last : segment.first];
        if (angleBetween(arm, tangent(stepped(cutAt, inwards, width / 2))) > kArmStraightDegrees ||
            std::fabs(cross(arm, sub(tip, s.points[cutAt]))) < kDropWidths * width)
            continue;
        const double was = worstOvershoot({pieces[p]}, letter, cell);
        if (was < kFannedOver)
            continue;
        std::optional<std::vector<Piece>> apart;
        double now = was;
        for (const double corner : {kDropCornerDegrees, 45.0, 30.0, 20.0}) {
            auto trial = droppedSerifApart(pieces[p].area, *(segment.startCut ? segment.startCut : segment.endCut), cell,
                                           options, arm, corner, widestSpan(*pieces[p].rails));
            const double over = trial ? worstOvershoot(*trial, letter, cell) : 0;
            if (trial && over < now) {
                now = over;
                apart = std::move(trial);
            }
        }
        if (!apart)
            continue;
        const std::vector<std::size_t> held = pieces[p].held;
        for (Piece& piece : *apart) {
            piece.held = held;
            piece.parted = true;
        }
        pieces[p] = std::move(apart->front());
        for (std::size_t k = 1; k < apart->size(); ++k)
            pieces.push_back(std::move((*apart)[k]));
    }
}

// ---------------------------------------------------------------------------------------
// Vertices parted between their legs.

// The seam's foot halfway along a vertex's outer edge (two points at least), and the index of
// the first point of the edge past it.
std::pair<FPoint, std::size_t> halfwayAlong(const std::vector<FPoint>& edge)
{
    const double half = pathLength(edge) / 2;
    std::size_t k = 1;
    double travelled = 0;
    while (k + 1 < edge.size() && travelled + edge[k].distance(edge[k - 1]) < half) {
        travelled += edge[k].distance(edge[k - 1]);
        ++k;
    }
    const double step = edge[k].distance(edge[k - 1]);
    return {step > 0 ? add(edge[k - 1], scaled(sub(edge[k], edge[k - 1]), (half - travelled) / step)) : edge[k], k};
}

// A leg among a letter's satin columns met at one of its ends, at a vertex: `reversed` turns it
// to end there (sewn the other way, its rails trading sides), `swapped` then sets its left rail
// at the vertex's outer corner.
struct VertexLeg {
    std::size_t index;
    bool reversed, swapped;
};

// The leg (not `self`) one of whose ends runs from `outer` to `crotch`, each within `near`.
// Where more than one reading meets them (a leg's end narrower than twice `near` reads both ways
// round, a short leg's at both its ends), the one whose rails' ends lie nearest them.
std::optional<VertexLeg> legEndingAt(const std::vector<std::optional<SatinRails>>& columns, std::size_t self,
                                     FPoint outer, FPoint crotch, double near)
{
    std::optional<VertexLeg> found;
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < columns.size(); ++j) {
        if (j == self || !columns[j])
            continue;
        const SatinRails& r = *columns[j];
        if (r.left.points.size() < 2 || r.right.points.size() < 2)
            continue;
        for (const bool reversed : {false, true}) {
            const FPoint a = reversed ? r.right.points.front() : r.left.points.back();
            const FPoint b = reversed ? r.left.points.front() : r.right.points.back();
            for (const bool swapped : {false, true}) {
                const double toOuter = (swapped ? b : a).distance(outer), toCrotch = (swapped ? a : b).distance(crotch);
                if (toOuter <= near && toCrotch <= near && toOuter + toCrotch < nearest) {
                    nearest = toOuter + toCrotch;
                    found = VertexLeg{j, reversed, swapped};
                }
            }
        }
    }
    return found;
}

// The column sewn the other way round, end to start, its rails swapped so that each stays on
// its side of the stroke.
SatinRails turnedRound(SatinRails r)
{
    std::reverse(r.left.points.begin(), r.left.points.end());
    std::reverse(r.right.points.begin(), r.right.points.end());
    std::swap(r.left, r.right);
    return r;
}

// Which way a column's rows run round from its start to its end (the side its left rail lies on).
bool leftHanded(const SatinRails& r)
{
    const FPoint start = scaled(add(r.left.points.front(), r.right.points.front()), 0.5);
    const FPoint end = scaled(add(r.left.points.back(), r.right.points.back()), 0.5);
    return cross(sub(end, start), sub(r.left.points.front(), r.right.points.front())) > 0;
}

// The way on of the side of a stem among `columns` (other than the one at `index`) that ends
// at `side` and `corner`, its side's end within `nearMM` of `side` and its other rail's of
// `corner`: the direction its side runs on out of that end. Nothing where no column so ends.
// With `sideThrough`, the side's end may lie anywhere within `nearMM` of the stretch from
// `side` to `corner` (a stem cut square across a fillet into the stroke it joins, its side's
// end on the fillet), its way on read over its straight stretch, from the first of its points
// at least half the stretch's length in up to its point next to the end; `sideThrough` is set
// to that first point, on the line of the side.
std::optional<FPoint> stemSideEndingAt(const std::vector<std::optional<SatinRails>>& columns, std::size_t index,
                                       FPoint side, FPoint corner, double nearMM, FPoint* sideThrough = nullptr)
{
    const double reach = sideThrough ? side.distance(corner) / 2 : 0.0;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (k == index || !columns[k] || columns[k]->left.points.size() < 2 || columns[k]->right.points.size() < 2)
            continue;
        for (const bool front : {true, false})
            for (const bool sideLeft : {true, false}) {
                const auto& a = sideLeft ? columns[k]->left.points : columns[k]->right.points;
                const auto& b = sideLeft ? columns[k]->right.points : columns[k]->left.points;
                const FPoint aEnd = front ? a.front() : a.back(), bEnd = front ? b.front() : b.back();
                if (bEnd.distance(corner) > nearMM ||
                    (sideThrough ? distanceToSegment(aEnd, side, corner) > nearMM ||
                                       aEnd.distance(side) >= aEnd.distance(corner)
                                 : aEnd.distance(side) > nearMM))
                    continue;
                std::size_t in = 1;
                while (in + 1 < a.size() && (front ? a[in] : a[a.size() - 1 - in]).distance(aEnd) < reach)
                    ++in;
                const FPoint inner = front ? a[in] : a[a.size() - 1 - in];
                if (!sideThrough)
                    return unit(sub(aEnd, inner));
                // (Read up to the side's point next to its end, short of the fillet it ends on.)
                *sideThrough = inner;
                const FPoint next = front ? a[1] : a[a.size() - 2];
                return unit(sub(in > 1 ? next : aEnd, inner));
            }
    }
    return std::nullopt;
}

// The leg's rails turned to end at the vertex, its left rail at the outer corner.
SatinRails turnedToVertex(SatinRails r, const VertexLeg& leg)
{
    if (leg.reversed)
        r = turnedRound(std::move(r));
    if (leg.swapped)
        std::swap(r.left, r.right);
    return r;
}

// Back to the way the leg was sewn (a leg sewn from the vertex starts there).
SatinRails turnedBackFromVertex(SatinRails r, const VertexLeg& leg)
{
    if (leg.swapped)
        std::swap(r.left, r.right);
    if (leg.reversed)
        r = turnedRound(std::move(r));
    return r;
}

// A vertex's piece between two legs that end on it (the point of a "V", sewn across from leg
// to leg or down from the crotch), read from the leg ending at `first` across the crotch to the
// leg ending at `last`: its outer edge between the same corners, and the foot halfway along it,
// `past` the first point of the edge beyond the foot.
struct VertexBetweenLegs {
    VertexLeg one, other;
    FPoint first, crotch, last;
    std::vector<FPoint> edge;
    FPoint foot;
    std::size_t past;
};

// Each reading of the column at `p` as a vertex between two legs among `columns` (ends within
// `near` meet), offered to `take` until it takes one (returns true). Whether one was taken.
template <typename Take>
bool takeVertexBetweenLegs(const std::vector<std::optional<SatinRails>>& columns, std::size_t p, double near, Take&& take)
{
    if (!columns[p])
        return false;
    const SatinRails& vertex = *columns[p];
    const auto& l = vertex.left.points;
    const auto& r = vertex.right.points;
    if (l.size() < 2 || r.size() < 2)
        return false;
    // The crotch side (outer corner of one leg, crotch, outer corner of the other) and the
    // vertex's outer edge between the same corners.
    std::vector<std::pair<std::vector<FPoint>, std::vector<FPoint>>> readings;
    const bool startsTogether = l.front().distance(r.front()) <= near;
    const bool endsTogether = l.back().distance(r.back()) <= near;
    if (startsTogether && endsTogether) {
        readings.emplace_back(l, r);
        readings.emplace_back(r, l);
    } else if (startsTogether != endsTogether) {
        std::vector<FPoint> a = l, b = r;
        if (endsTogether) {
            std::reverse(a.begin(), a.end());
            std::reverse(b.begin(), b.end());
        }
        std::vector<FPoint> edge(b.begin() + 1, b.end());
        edge.insert(edge.end(), a.rbegin(), a.rend() - 1);
        readings.emplace_back(std::vector<FPoint>{b[1], a[0], a[1]}, std::move(edge));
    }
    for (auto& [side, edge] : readings) {
        const FPoint first = side.front(), last = side.back();
        const FPoint chord = sub(last, first);
        if (norm(chord) <= 2 * near || edge.size() < 2)
            continue;
        // The crotch: the point of the crotch side furthest from the chord between the corners.
        std::size_t c = 0;
        double deepest = 0;
        for (std::size_t i = 1; i + 1 < side.size(); ++i) {
            const double depth = std::fabs(cross(chord, sub(side[i], first))) / norm(chord);
            if (depth > deepest) {
                deepest = depth;
                c = i;
            }
        }
        if (c == 0 || deepest <= 2 * near)
            continue;
        const FPoint crotch = side[c];
        const auto one = legEndingAt(columns, p, first, crotch, near);
        if (!one)
            continue;
        const auto other = legEndingAt(columns, p, last, crotch, near);
        if (!other || other->index == one->index)
            continue;
        const auto [foot, past] = halfwayAlong(edge);
        if (take(VertexBetweenLegs{*one, *other, first, crotch, last, std::move(edge), foot, past}))
            return true;
    }
    return false;
}

// The piece at the vertex where two legs meet is parted along the line from the crotch to the
// middle of its outer edge, and each half sewn on with the leg it finishes: the legs' rows run
// on across them up to the seam, where rows across the whole vertex stack row upon row as wide
// as both legs together.
// Columns left empty are the vertices sewn on with their legs; ends within `near` meet.
void partVertices(std::vector<std::optional<SatinRails>>& columns, double near)
{
    for (std::size_t p = 0; p < columns.size(); ++p) {
        takeVertexBetweenLegs(columns, p, near, [&](const VertexBetweenLegs& v) {
            const auto& edge = v.edge;
            // Each leg runs on round its outer corner to the foot's side of the edge, its inner
            // rail down the seam: its last row lies along the edge's middle.
            auto runOn = [&](SatinRails& leg, std::vector<FPoint> outer) {
                if (outer.empty())
                    outer.push_back(v.foot);
                leg.left.points.insert(leg.left.points.end(), outer.begin(), outer.end());
                leg.right.points.push_back(v.foot);
            };
            const SatinRails wasA = turnedToVertex(*columns[v.one.index], v.one),
                             wasB = turnedToVertex(*columns[v.other.index], v.other);
            SatinRails a = wasA, b = wasB;
            runOn(a, std::vector<FPoint>(edge.begin() + 1, edge.begin() + std::ptrdiff_t(v.past)));
            std::vector<FPoint> back(edge.rbegin() + 1, edge.rend() - std::ptrdiff_t(v.past));
            runOn(b, std::move(back));
            // Only where the legs' rows stay no longer than they were, and run on the way the
            // legs do.
            auto runsOn = [&](const SatinRails& now, const SatinRails& was) {
                const FPoint endWas = scaled(add(was.left.points.back(), was.right.points.back()), 0.5);
                const FPoint startWas = scaled(add(was.left.points.front(), was.right.points.front()), 0.5);
                const FPoint endNow = scaled(add(now.left.points.back(), now.right.points.back()), 0.5);
                return widestSpan(now) <= widestSpan(was) + near &&
                       angleBetween(sub(endWas, startWas), sub(endNow, endWas)) <= kLegRunsOnDegrees;
            };
            if (!runsOn(a, wasA) || !runsOn(b, wasB))
                return false;
            columns[v.one.index] = turnedBackFromVertex(std::move(a), v.one);
            columns[v.other.index] = turnedBackFromVertex(std::move(b), v.other);
            columns[p].reset();
            return true;
        });
    }
}

void partVerticesBetweenLegs(std::vector<Piece>& pieces, double cell)
{
    std::vector<std::optional<SatinRails>> columns;
    for (const Piece& piece : pieces)
        columns.push_back(piece.rails && !piece.dot ? piece.rails : std::nullopt);
    partVertices(columns, std::max(cell, 1e-6));
    std::vector<Piece> kept;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].rails && !pieces[i].dot && !columns[i])
            continue;
        if (columns[i])
            pieces[i].rails = std::move(columns[i]);
        kept.push_back(std::move(pieces[i]));
    }
    pieces = std::move(kept);
}

// A region ended by two straight edges facing each other across its length (the level top and
// foot of an accent's wedge) as one satin from one to the other: its rails the outline's two
// sides between the edges, its first and last rows along them. Of the edges that so end it,
// the longest is taken; nothing where no edge does (where the outline runs into a point
// opposite an edge, its end row would close to the point), where the piece is not longer
// between its ends than it is wide (a bar's long sides face each other too), or where its
// rows would leave it.
std::optional<SatinRails> railsBetweenParallelEnds(const PolygonGeometry::Region& region, double cell,
                                                   const OutlineSatinConversion::Options& options)
{
    constexpr double kLeastEndShare = 0.4; // each end row at least this share of the widest row
    const auto& ring = region.outline.points;
    const std::size_t n = ring.size();
    if (!region.holes.empty() || n < 4)
        return std::nullopt;
    std::optional<SatinRails> best;
    double bestEdge = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const FPoint a = ring[i], b = ring[(i + 1) % n];
        const double edge = a.distance(b);
        if (edge <= bestEdge || edge < 4 * cell)
            continue;
        auto rails = railsAlong(ring, perpendicular(unit(sub(b, a))), cell);
        if (!rails)
            continue;
        const double widest = widestSpan(*rails);
        const double first = rails->left.points.front().distance(rails->right.points.front());
        const double last = rails->left.points.back().distance(rails->right.points.back());
        if (std::min(first, last) < kLeastEndShare * widest || widest > options.maxSatinWidthMM ||
            std::min(rails->left.length(), rails->right.length()) <= widest)
            continue;
        const Piece piece{rails, region, nullptr};
        if (!sewsCleanly(piece, cell) || !rowsCover(piece, cell))
            continue;
        best = std::move(rails);
        bestEdge = edge;
    }
    return best;
}

// A wedge ended by two parallel edges slanted to it (railsBetweenParallelEnds) as a column
// cut square across it at each end, through the end's corner nearer the other end, and the
// sliver beyond each cut sewn across its narrowest (with `wedgeFeetLevel`, the foot's level
// with the foot and the top's on square as the column's): the column's rows stand square to
// the wedge from cut to cut, where pairing its sides from end to end laid every row at the
// ends' slant, longer than the wedge is wide. Nothing where the wedge has no such ends or a
// piece would not sew cleanly.
std::optional<std::vector<Piece>> wedgeBetweenParallelEnds(const PolygonGeometry::Region& region, double cell,
                                                           const OutlineSatinConversion::Options& options)
{
    const auto rails = railsBetweenParallelEnds(region, cell, options);
    if (!rails)
        return std::nullopt;
    const FPoint front = scaled(add(rails->left.points.front(), rails->right.points.front()), 0.5);
    const FPoint back = scaled(add(rails->left.points.back(), rails->right.points.back()), 0.5);
    const FPoint axis = unit(sub(back, front));
    // (Ends square to the wedge already keep its rows square.)
    constexpr double kLeastSlantDegrees = 10.0;
    const FPoint end = unit(sub(rails->right.points.front(), rails->left.points.front()));
    if (norm(axis) == 0 || norm(end) == 0 || std::fabs(dot(end, axis)) < std::sin(kLeastSlantDegrees * kPi / 180))
        return std::nullopt;
    const double reach = 2 * widestSpan(*rails);
    // The cut square across the wedge through the corner of one end that lies further in.
    auto cutThroughCorner = [&](bool atFront) -> std::optional<Cut> {
        const FPoint l = atFront ? rails->left.points.front() : rails->left.points.back();
        const FPoint r = atFront ? rails->right.points.front() : rails->right.points.back();
        const FPoint inward = atFront ? axis : scaled(axis, -1);
        const FPoint middle = atFront ? front : back;
        const double in = std::max(dot(sub(l, middle), inward), dot(sub(r, middle), inward));
        const FPoint origin = add(middle, scaled(inward, in + cell));
        return cutAt(Outline(ringsOf(region)), origin, perpendicular(axis), reach);
    };
    const auto frontCut = cutThroughCorner(true), backCut = cutThroughCorner(false);
    if (!frontCut || !backCut)
        return std::nullopt;
    // Which of the two parts a cut leaves holds `p`.
    auto partHolding = [](const std::vector<PolygonGeometry::Region>& parts, FPoint p) {
        return Outline(ringsOf(parts[0])).distance(p) <= Outline(ringsOf(parts[1])).distance(p) ? 0 : 1;
    };
    const auto first = cutInTwo(region, *frontCut, cell);
    if (!first)
        return std::nullopt;
    const std::size_t f = partHolding(*first, front);
    const auto second = cutInTwo((*first)[1 - f], *backCut, cell);
    const auto partedFront = railsParted(*rails, *frontCut);
    if (!second || !partedFront)
        return std::nullopt;
    const auto partedBack = railsParted(partedFront->second, *backCut);
    if (!partedBack)
        return std::nullopt;
    const std::size_t e = partHolding(*second, back);
    const PolygonGeometry::Region& frontSliver = (*first)[f];
    const PolygonGeometry::Region& backSliver = (*second)[e];
    // (The slivers are sewn without underlay: on cloth the column's underlay holds beside them,
    // theirs would stack on the column's end.)
    auto sliverRails = [&](const PolygonGeometry::Region& sliver, bool lower) {
        if (!options.wedgeFeetLevel)
            return railsAcrossNarrowest(sliver, cell, options);
        // (The foot's rows level with it, from the corner where the cut meets the side; the
        // top's on square to the wedge, narrowing to its corner.)
        return railsAlong(sliver.outline.points, lower ? perpendicular(end) : axis, cell);
    };
    // (y grows downwards: the foot is the end further down.)
    const bool frontLower = front.y > back.y;
    std::vector<Piece> pieces{{sliverRails(frontSliver, frontLower), frontSliver, nullptr},
                              {partedBack->first, (*second)[1 - e], nullptr},
                              {sliverRails(backSliver, !frontLower), backSliver, nullptr}};
    pieces[0].bare = pieces[2].bare = true;
    for (const Piece& piece : pieces)
        if (!piece.rails || !sewsCleanly(piece, cell) || !rowsCover(piece, cell))
            return std::nullopt;
    return pieces;
}

// One region into satin and fill pieces, in sewing order.
std::vector<Piece> convertRegion(const PolygonGeometry::Region& region, const OutlineSatinConversion::Options& options,
                                 std::int64_t& necks)
{
    std::vector<Piece> pieces;
    const auto bounds = region.outline.bounds();
    if (!bounds || region.outline.points.size() < 3)
        return pieces;
    const double longest = std::max(bounds->width(), bounds->height());
    // Cells of a quarter of the narrowest satin, at most 256 and at least 48 across the region.
    const Outline outline(ringsOf(region));
    // Strokes many cells wide gain nothing from a finer grid: the cell is at most a tenth of
    // the mean stroke width.
    const double meanWidth = meanWidthOf(region);
    const double cell = std::max({std::clamp(options.minSatinWidthMM / 4, longest / 256, longest / 48), 0.005,
                                  std::min(meanWidth / kCellsAcrossStroke, longest / 48)});
    Grid grid = rasterise(outline, *bounds, cell);
    SkeletonGraph graph = centreLine(grid, outline);
    if (options.straightThroughCrossings)
        graph = withCrossingsJoined(std::move(graph), outline, cell);
    std::vector<Stroke> strokes =
        strokesOf(graph, outline, cell, options.branchesToThroughStroke, options.straightThroughCrossings,
                  options.stemsThroughHeads);
    if (strokes.empty()) {
        pieces.push_back(dotPiece(region, kDot, nullptr, cell, options));
        return pieces;
    }

    // Each stroke cut once for each way of joining the corners it holds: a trial that joins
    // one corner otherwise cuts again only the stroke holding it. A stroke's cut depends on
    // the joins only through those it reads, one for each of its corners in turn, from the
    // first corner it holds.
    struct StrokeCut {
        std::size_t firstCorner = 0;
        std::vector<CornerJoin> read;
        std::unique_ptr<Stroke> stroke;
        std::vector<Segment> segments;
        std::int64_t necks = 0;
    };
    std::vector<std::vector<StrokeCut>> strokeCuts(strokes.size());
    // Whether the columns' slanted ends are squared (once the corners' joins are chosen), and
    // whether the last attempt butt joined an acute corner.
    bool squareEnds = false, acuteJoined = false;
    // Of each piece the last attempt made, whether it sews a spur's butt join.
    std::vector<char> atSpurs;
    // Whether stems are cut square where an arch or a bowl leaves them.
    bool stemsAtBranches = false;
    // Whether columns are cut square where a straight stretch turns into a bend.
    bool stretchesAtBends = false;
    // The region cut with the corners joined as given; `columns` is false when it became one
    // piece without columns to compare.
    auto attempt = [&](const std::vector<CornerJoin>& joins, std::int64_t& regionNecks, std::size_t& corners,
                       bool& columns) {
        std::vector<Piece> out;
        std::vector<Segment> segments;
        corners = 0;
        columns = false;
        atSpurs.clear();
        auto joinAt = [&](std::size_t c) { return c < joins.size() ? joins[c] : CornerJoin::mitre; };
        for (std::size_t k = 0; k < strokes.size(); ++k) {
            checkCancellation();
            auto& known = strokeCuts[k];
            auto found = std::find_if(known.begin(), known.end(), [&](const StrokeCut& cut) {
                if (cut.firstCorner != corners)
                    return false;
                for (std::size_t c = 0; c < cut.read.size(); ++c)
                    if (cut.read[c] != joinAt(corners + c))
                        return false;
                return true;
            });
            if (found == known.end()) {
                StrokeCut made;
                made.firstCorner = corners;
                made.stroke = std::make_unique<Stroke>(strokes[k]);
                std::size_t corner = corners;
                made.segments = segmentsOf(*made.stroke, outline, cell, options, made.necks, joins, corner);
                for (std::size_t c = corners; c < corner; ++c)
                    made.read.push_back(joinAt(c));
                known.push_back(std::move(made));
                found = known.end() - 1;
            }
            regionNecks += found->necks;
            corners += found->read.size();
            segments.insert(segments.end(), found->segments.begin(), found->segments.end());
        }
        acuteJoined = std::any_of(segments.begin(), segments.end(), [](const Segment& s) { return s.acuteJoin; });
        if (segments.size() == 1 && !segments[0].startCut && !segments[0].endCut) {
            // One stroke without cuts: the whole region is its piece.
            if (segments[0].fillReason || !region.holes.empty()) {
                out.push_back(dotPiece(region, !region.holes.empty() ? kHole : segments[0].fillReason, &segments[0],
                                       cell, options));
                return out;
            }
        }
        auto cut = piecesOf(region, segments, cell, options);
        if (!cut) {
            fillWhole(region, kNoRails, out);
            return out;
        }
        out = std::move(*cut);
        sewJunctionsAsSatin(region, segments, cell, options, out);
        if (options.runStemsThroughFeet)
            runStemsThroughFeet(region, segments, cell, options, out);
        if (options.splitStubsOffStems || options.splitStubsOffStemEnds)
            splitStubsOffStems(region, segments, cell, options, stretchesAtBends, out);
        if (stemsAtBranches)
            squareStemsAtBranches(region, segments, cell, options, out);
        if (stretchesAtBends)
            squareStretchesAtBends(region, segments, cell, options, out);
        if (options.giveJoinWedgesToBowls)
            giveJoinWedgesToBowls(region, segments, cell, options, stretchesAtBends, out);
        if (squareEnds)
            squareColumnEnds(segments, cell, options, out);
        if (options.partDroppedSerifs)
            partDropsOffColumns(segments, outline, cell, options, out);
        if (options.cutColumnsWhereRowsLean)
            cutColumnsWhereRowsLean(segments, cell, options.cutColumnsTwiceWhereRowsLean, out);
        if (out.size() > kMostPiecesPerRegion) {
            out.clear();
            fillWhole(region, kNoRails, out);
            return out;
        }
        for (const Piece& piece : out)
            atSpurs.push_back(std::any_of(piece.held.begin(), piece.held.end(), [&](std::size_t k) {
                return k < segments.size() && segments[k].spurJoin;
            }));
        columns = true;
        return out;
    };
    std::int64_t regionNecks = 0;
    std::size_t corners = 0;
    bool columns = false;
    std::vector<CornerJoin> joins;
    pieces = attempt(joins, regionNecks, corners, columns);
    if (!columns)
        return pieces;
    // Corners are mitred unless a butt join makes the columns' stitches stand measurably
    // squarer, with nothing more sewn as fill, no stitch longer and every column clean.
    joins.assign(corners, CornerJoin::mitre);
    const RowLean mitred = rowLean(pieces);
    RowLean best = mitred;
    std::vector<Piece> mitrePieces = pieces;
    const std::int64_t mitreNecks = regionNecks;
    // Each way of joining the corners is cut and measured once, however often it is tried.
    struct Trial {
        std::vector<Piece> pieces;
        std::int64_t necks = 0;
        bool usable = false;
        RowLean lean;
        std::optional<bool> clean;
        std::optional<bool> overshootWithin;
        std::vector<char> atSpurs;
    };
    // No join may make a row run further along its stroke than the mitred corners' worst, or
    // than a fanned end's; nor the pieces sewing a spur's butt join further than that or a
    // spur's rows across the stem's head.
    auto mostOvershootOver = [&](double fanned) {
        return std::max(worstOvershoot(mitrePieces, outline, cell, fanned), fanned) + 0.05;
    };
    const double mostOvershoot = mostOvershootOver(kFannedOvershoot);
    std::optional<double> mostOvershootAtSpurs;
    std::map<std::vector<CornerJoin>, Trial> trials;
    // The corners joined as `trial`, kept where the rows stand squarer than the best so far.
    auto tryJoins = [&](const std::vector<CornerJoin>& trial) {
        auto found = trials.find(trial);
        if (found == trials.end()) {
            Trial made;
            std::size_t trialCorners = 0;
            bool trialColumns = false;
            made.pieces = attempt(trial, made.necks, trialCorners, trialColumns);
            made.usable = trialColumns && trialCorners == corners;
            made.atSpurs = atSpurs;
            if (made.usable)
                made.lean = rowLean(made.pieces);
            found = trials.emplace(trial, std::move(made)).first;
        }
        Trial& tried = found->second;
        if (!tried.usable)
            return;
        // A join that adds a piece (a cap) must gain as much as a butt join must overall.
        const RowLean& lean = tried.lean;
        const double gain = tried.pieces.size() > pieces.size() ? kSquarerByDegrees : 0.05;
        if (lean.fillArea > mitred.fillArea + cell * cell || lean.longest > mitred.longest + cell ||
            lean.degrees > best.degrees - gain)
            return;
        if (!tried.clean)
            tried.clean = std::all_of(tried.pieces.begin(), tried.pieces.end(), [&](const Piece& piece) {
                return !piece.rails || sewsCleanly(piece, cell);
            });
        if (!*tried.clean)
            return;
        if (!tried.overshootWithin) {
            if (std::find(tried.atSpurs.begin(), tried.atSpurs.end(), 1) == tried.atSpurs.end()) {
                tried.overshootWithin = worstOvershoot(tried.pieces, outline, cell, mostOvershoot) <= mostOvershoot;
            } else {
                if (!mostOvershootAtSpurs)
                    mostOvershootAtSpurs = mostOvershootOver(kSpurHeadOvershoot);
                std::vector<Piece> atSpur, elsewhere;
                for (std::size_t i = 0; i < tried.pieces.size(); ++i)
                    (tried.atSpurs[i] ? atSpur : elsewhere).push_back(tried.pieces[i]);
                tried.overshootWithin =
                    worstOvershoot(elsewhere, outline, cell, mostOvershoot) <= mostOvershoot &&
                    worstOvershoot(atSpur, outline, cell, *mostOvershootAtSpurs) <= *mostOvershootAtSpurs;
            }
        }
        if (!*tried.overshootWithin)
            return;
        best = lean;
        joins = trial;
        pieces = tried.pieces;
        regionNecks = tried.necks;
    };
    // Every other way of joining corner `c`, the rest as chosen.
    auto tryEachJoinAt = [&](std::size_t c) {
        for (CornerJoin join : {CornerJoin::mitre, CornerJoin::throughBefore, CornerJoin::throughAfter, CornerJoin::cap}) {
            if (join == joins[c])
                continue;
            std::vector<CornerJoin> trial = joins;
            trial[c] = join;
            tryJoins(trial);
        }
    };
    // Each corner in turn, twice over: a leg running through two corners (the stem of a "D")
    // stands square only once both are joined. (A second pass after a first that kept every
    // corner as it was would try the same joins again.)
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<CornerJoin> before = joins;
        for (std::size_t c = 0; c < corners; ++c)
            tryEachJoinAt(c);
        if (joins == before)
            break;
    }
    // A stem between two corners that turn round into serifs (the stem of a slab serif "E")
    // sews square only once both its ends butt: joined one at a time, the end still mitred
    // fans its rows out into the serif and its longest stitch grows. Neighbouring corners are
    // tried butt joined together, and every corner once more after a pair is kept.
    {
        const std::vector<CornerJoin> before = joins;
        constexpr std::array<CornerJoin, 3> butts{CornerJoin::throughBefore, CornerJoin::throughAfter, CornerJoin::cap};
        for (std::size_t c = 0; c + 1 < corners; ++c)
            for (CornerJoin one : butts)
                for (CornerJoin two : butts) {
                    if (one == joins[c] && two == joins[c + 1])
                        continue;
                    std::vector<CornerJoin> trial = joins;
                    trial[c] = one;
                    trial[c + 1] = two;
                    tryJoins(trial);
                }
        if (joins != before)
            for (std::size_t c = 0; c < corners; ++c)
                tryEachJoinAt(c);
    }
    if (best.degrees > mitred.degrees - kSquarerByDegrees) {
        pieces = std::move(mitrePieces);
        regionNecks = mitreNecks;
    }
    // The columns' slanted ends squared, with the corners joined as chosen; kept where nothing
    // more is sewn as fill and no stitch grows longer.
    std::vector<CornerJoin> chosen =
        best.degrees > mitred.degrees - kSquarerByDegrees ? std::vector<CornerJoin>(corners, CornerJoin::mitre) : joins;
    // The region cut again with the corners joined as given and its ends squared or its stems
    // cut as asked; nothing where it came out without columns or with other corners.
    auto alternative = [&](const std::vector<CornerJoin>& trial, bool ends, bool stems,
                           std::int64_t& trialNecks) -> std::optional<std::vector<Piece>> {
        trialNecks = 0;
        std::size_t trialCorners = 0;
        bool trialColumns = false;
        squareEnds = ends;
        stemsAtBranches = stems;
        auto out = attempt(trial, trialNecks, trialCorners, trialColumns);
        squareEnds = stemsAtBranches = false;
        if (!trialColumns || trialCorners != corners)
            return std::nullopt;
        return out;
    };
    bool endsSquared = false;
    if (options.squareSlantedEnds) {
        std::int64_t squaredNecks = 0;
        auto squared = alternative(chosen, true, false, squaredNecks);
        const bool chosenAcute = acuteJoined;
        // (An end piece cut off an acute apex may hold a row a little longer than the column
        // did, across the apex's slanted end: within a twentieth, where the rows then stand
        // clearly squarer.)
        if (squared && squared->size() > pieces.size()) {
            const RowLean was = rowLean(pieces), now = rowLean(*squared);
            const bool squarer = now.degrees <= was.degrees - kSquarerByDegrees;
            if (now.fillArea <= was.fillArea + cell * cell &&
                now.longest <= std::max(was.longest + cell, squarer ? kSquaredLongestGrowth * was.longest : 0.0)) {
                pieces = std::move(*squared);
                regionNecks = squaredNecks;
                endsSquared = true;
            }
        }
        // A leg running through an acute corner keeps its slanted end, while the same leg
        // mitred there may be squared where its straight length ends: the corners stay mitred
        // where their squared ends stand the rows clearly squarer than the joins do.
        const std::vector<CornerJoin> allMitred(corners, CornerJoin::mitre);
        if (chosenAcute && chosen != allMitred) {
            auto mitredSquared = alternative(allMitred, true, false, squaredNecks);
            if (mitredSquared && mitredSquared->size() > mitrePieces.size()) {
                const RowLean now = rowLean(*mitredSquared);
                if (now.fillArea <= mitred.fillArea + cell * cell && now.longest <= mitred.longest + cell &&
                    now.degrees < rowLean(pieces).degrees - kSquarerByDegrees) {
                    pieces = std::move(*mitredSquared);
                    regionNecks = squaredNecks;
                    endsSquared = true;
                    chosen = allMitred;
                }
            }
        }
    }
    // Stems cut square where an arch or a bowl leaves them, with the corners and ends as
    // chosen; kept where the rows stand squarer, nothing more is sewn as fill and no stitch
    // grows longer.
    bool stemsCut = false;
    if (options.squareStemsAtBranches) {
        std::int64_t stemNecks = 0;
        if (auto stems = alternative(chosen, endsSquared, true, stemNecks)) {
            const RowLean was = rowLean(pieces), now = rowLean(*stems);
            if (now.degrees <= was.degrees - kSquarerByDegrees && now.fillArea <= was.fillArea + cell * cell &&
                now.longest <= was.longest + cell) {
                pieces = std::move(*stems);
                regionNecks = stemNecks;
                stemsCut = true;
            }
        }
    }
    // Straight stretches cut square where they turn into a bend, with the corners, ends and
    // stems as chosen; kept on the same terms.
    if (options.squareStretchesAtBends) {
        std::int64_t bendNecks = 0;
        stretchesAtBends = true;
        auto bends = alternative(chosen, endsSquared, stemsCut, bendNecks);
        stretchesAtBends = false;
        if (bends && bends->size() > pieces.size()) {
            const RowLean was = rowLean(pieces), now = rowLean(*bends);
            if (now.degrees <= was.degrees - kSquarerByDegrees && now.fillArea <= was.fillArea + cell * cell &&
                now.longest <= was.longest + cell) {
                pieces = std::move(*bends);
                regionNecks = bendNecks;
            }
        }
    }
    necks += regionNecks;
    if (options.partVerticesBetweenLegs)
        partVerticesBetweenLegs(pieces, cell);
    // (One straight stroke free at both ends whose ends stand parallel: sewn square between them.)
    if (options.wedgesBetweenParallelEnds && strokes.size() == 1 && !strokes[0].closed && strokes[0].startTrim == 0 &&
        strokes[0].endTrim == 0) {
        // (The centre line's chord over its length: the line veers off into the ends' corners.)
        constexpr double kStraightShare = 0.9;
        const auto& line = strokes[0].points;
        if (line.size() >= 2 && line.front().distance(line.back()) >= kStraightShare * pathLength(line))
            if (auto wedge = wedgeBetweenParallelEnds(region, cell, options)) {
                std::vector<std::size_t> held;
                for (const Piece& piece : pieces)
                    held.insert(held.end(), piece.held.begin(), piece.held.end());
                for (Piece& piece : *wedge)
                    piece.held = held;
                pieces = std::move(*wedge);
            }
    }

    // Sewing order: from the leftmost end, always on to the nearest end of what is left.
    auto ends = [](const Piece& piece) {
        if (piece.rails) {
            const auto& r = *piece.rails;
            return std::make_pair(scaled(add(r.left.points.front(), r.right.points.front()), 0.5),
                                  scaled(add(r.left.points.back(), r.right.points.back()), 0.5));
        }
        const auto b = *piece.area.outline.bounds();
        const FPoint centre{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
        return std::make_pair(centre, centre);
    };
    auto reverse = [](Piece& piece) {
        if (!piece.rails)
            return;
        std::reverse(piece.rails->left.points.begin(), piece.rails->left.points.end());
        std::reverse(piece.rails->right.points.begin(), piece.rails->right.points.end());
        std::swap(piece.rails->left, piece.rails->right);
    };
    std::vector<Piece> ordered;
    std::vector<char> done(pieces.size(), 0);
    std::optional<FPoint> at;
    for (std::size_t step = 0; step < pieces.size(); ++step) {
        std::size_t best = 0;
        bool flip = false;
        double bestScore = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (done[i])
                continue;
            const auto [a, b] = ends(pieces[i]);
            const double scoreA = at ? a.distance(*at) : a.x;
            const double scoreB = at ? b.distance(*at) : b.x;
            if (scoreA < bestScore) {
                bestScore = scoreA;
                best = i;
                flip = false;
            }
            if (scoreB < bestScore) {
                bestScore = scoreB;
                best = i;
                flip = true;
            }
        }
        done[best] = 1;
        if (flip)
            reverse(pieces[best]);
        at = ends(pieces[best]).second;
        ordered.push_back(std::move(pieces[best]));
    }
    return ordered;
}

double ringDistance(const Polyline& a, const Polyline& b)
{
    auto oneWay = [](const Polyline& from, const Polyline& to) {
        const Outline outline({&to});
        double best = std::numeric_limits<double>::infinity();
        for (const FPoint& p : from.points)
            best = std::min(best, outline.distance(p));
        return best;
    };
    return std::min(oneWay(a, b), oneWay(b, a));
}

void moveRegion(PolygonGeometry::Region& region, FPoint by)
{
    auto move = [&](Polyline& ring) {
        for (FPoint& p : ring.points)
            p = add(p, by);
    };
    move(region.outline);
    for (auto& hole : region.holes)
        move(hole);
}

double regionArea(const PolygonGeometry::Region& region)
{
    double area = std::fabs(ringArea(region.outline.points));
    for (const auto& hole : region.holes)
        area -= std::fabs(ringArea(hole.points));
    return area;
}

// How much further than the gap a mark above its letter stands.
constexpr double kMarkAboveGapShare = 7.0 / 6.0;

// Sets parts drawn apart at least `gap` apart (y grows downwards, the baseline at 0): the
// smaller of two parts that lie one above the other is the mark. A mark above moves up, a
// mark centred below the baseline (a cedilla) moves down, and a mark resting under the other part (the
// dot of "!") cuts that part back around it. Side by side parts are left as drawn.
std::vector<PolygonGeometry::Region> partsSetApart(std::vector<PolygonGeometry::Region> shapes, double gap)
{
    if (shapes.size() < 2 || !(gap > 0))
        return shapes;
    std::vector<std::size_t> bySize(shapes.size());
    std::iota(bySize.begin(), bySize.end(), std::size_t(0));
    std::stable_sort(bySize.begin(), bySize.end(),
                     [&](std::size_t a, std::size_t b) { return regionArea(shapes[a]) < regionArea(shapes[b]); });
    for (std::size_t m = 0; m < bySize.size(); ++m) {
        PolygonGeometry::Region& mark = shapes[bySize[m]];
        for (std::size_t o = m + 1; o < bySize.size(); ++o) {
            PolygonGeometry::Region& other = shapes[bySize[o]];
            const auto mb = mark.outline.bounds(), ob = other.outline.bounds();
            if (!mb || !ob || other.outline.points.size() < 3)
                continue;
            const double overlapX = std::min(mb->maxX, ob->maxX) - std::max(mb->minX, ob->minX);
            const bool above = mb->maxY <= ob->minY + 0.5 * (mb->maxY - mb->minY);
            const bool below = mb->minY >= ob->maxY - 0.5 * (mb->maxY - mb->minY);
            if (overlapX <= 0 || (!above && !below))
                continue;
            // (A mark above stands a sixth further off: its pointed ends, widened to the narrowest
            // satin at small sizes, reach down towards the letter.)
            const double need = above ? kMarkAboveGapShare * gap : gap;
            double distance = ringDistance(mark.outline, other.outline);
            if (distance >= need)
                continue;
            if (above || mb->minY + mb->maxY > 0) {
                // The distance grows by at most the move: a few steps reach the gap.
                for (int step = 0; step < 8 && distance < need; ++step) {
                    moveRegion(mark, {0, (above ? -1 : 1) * (need - distance + 1e-3)});
                    distance = ringDistance(mark.outline, other.outline);
                }
                continue;
            }
            std::vector<Polyline> subject{other.outline};
            subject.insert(subject.end(), other.holes.begin(), other.holes.end());
            std::vector<Polyline> clip;
            for (const auto& grown : PolygonGeometry::execute(PolygonGeometry::Operation::offset, {mark.outline}, {},
                                                              gap, PolygonGeometry::Join::round,
                                                              PolygonGeometry::Winding::nonZero))
                clip.push_back(grown.outline);
            auto rest = PolygonGeometry::execute(PolygonGeometry::Operation::difference, subject, clip, 0,
                                                 PolygonGeometry::Join::round, PolygonGeometry::Winding::evenOdd);
            // Only a cut that leaves the part whole is taken.
            if (rest.size() == 1)
                other = std::move(rest.front());
        }
    }
    return shapes;
}

// The column cut across where its rows, each pairing its own rails by their share of length,
// lean clearly less (a bend whose outer rail runs round further than its inner one, its rows
// leaning by as far as the rails drift apart): once, or at two places together where that
// stands them squarer still. The cuts are tried square to the rails at the middles of the
// column's rows, each part at least a stroke width and a half long. The column alone where no
// cut gains enough.
std::vector<SatinRails> railsCutWhereRowsLean(const SatinRails& column)
{
    constexpr int kCandidates = 40;
    constexpr double kLeanGain = 0.75;        // the rows lean at most this share of what they did
    constexpr double kLeanWorthDegrees = 1.5; // and at least this much less
    constexpr double kTwiceWorthDegrees = 1.0; // two cuts: this much less than one
    constexpr double kShortestPartWidths = 1.5;
    auto leanOf = [](const std::vector<const SatinRails*>& parts) {
        std::vector<Piece> pieces;
        for (const SatinRails* part : parts)
            pieces.push_back(Piece{*part, {}, nullptr});
        return rowLean(pieces).degrees;
    };
    const MeasuredRail left(column.left), right(column.right);
    if (left.points.size() < 2 || right.points.size() < 2 || left.length <= 0 || right.length <= 0)
        return {column};
    const double width = medianSpan(column);
    if (!(width > 0))
        return {column};
    // The crossing of the line through `middle` along `across` with the rail nearest `middle`.
    auto crossing = [&](const Polyline& rail, FPoint middle, FPoint across) -> std::optional<FPoint> {
        std::optional<FPoint> best;
        double nearest = 1.5 * width;
        for (std::size_t i = 0; i + 1 < rail.points.size(); ++i) {
            const FPoint d = sub(rail.points[i + 1], rail.points[i]);
            const double denominator = cross(d, across);
            if (denominator == 0)
                continue;
            const FPoint w = sub(middle, rail.points[i]);
            const double t = cross(w, across) / denominator;
            if (t < 0 || t > 1)
                continue;
            const FPoint q = add(rail.points[i], scaled(d, t));
            if (q.distance(middle) < nearest) {
                nearest = q.distance(middle);
                best = q;
            }
        }
        return best;
    };
    auto longEnough = [&](const SatinRails& part) {
        return (part.left.length() + part.right.length()) / 2 >= kShortestPartWidths * width;
    };
    std::vector<Cut> cuts;
    for (int k = 1; k < kCandidates; ++k) {
        FPoint dl{0, 0}, dr{0, 0};
        const FPoint a = left.at(double(k) / kCandidates, &dl), b = right.at(double(k) / kCandidates, &dr);
        const FPoint side = unit(dot(dl, dr) < 0 ? sub(dl, dr) : add(dl, dr));
        if (norm(side) == 0)
            continue;
        const FPoint middle = scaled(add(a, b), 0.5), across = perpendicular(side);
        const auto onLeft = crossing(column.left, middle, across), onRight = crossing(column.right, middle, across);
        if (onLeft && onRight && onLeft->distance(*onRight) > 0)
            cuts.push_back(Cut{*onLeft, *onRight});
    }
    const double before = leanOf({&column});
    std::vector<SatinRails> best = {column};
    double bestLean = std::min(kLeanGain * before, before - kLeanWorthDegrees);
    const auto once = railsPartedAcross(column, cuts, leanOf, longEnough);
    for (const auto& parting : once)
        if (parting.lean < bestLean) {
            bestLean = parting.lean;
            best = {parting.parts->first, parting.parts->second};
        }
    const double onceLean = best.size() > 1 ? bestLean - kTwiceWorthDegrees : bestLean;
    std::vector<SatinRails> twice;
    double twiceLean = onceLean;
    forEachSecondCut(once, cuts, leanOf, longEnough, [](std::size_t, std::size_t) { return true; },
                     [&](std::size_t i, std::size_t, double lean, std::pair<SatinRails, SatinRails>&& rest) {
                         if (lean < twiceLean) {
                             twiceLean = lean;
                             twice = {once[i].parts->first, std::move(rest.first), std::move(rest.second)};
                         }
                     });
    return twice.empty() ? best : twice;
}

// The rails run the other way, end to start.
SatinRails reversed(SatinRails r)
{
    std::reverse(r.left.points.begin(), r.left.points.end());
    std::reverse(r.right.points.begin(), r.right.points.end());
    return r;
}

// The pieces of a column worked out on its rails run end to start (`reversed`), put back in
// the column's own sewing order.
std::vector<SatinRails> backInSewingOrder(std::vector<SatinRails> pieces)
{
    std::reverse(pieces.begin(), pieces.end());
    for (SatinRails& piece : pieces)
        piece = reversed(std::move(piece));
    return pieces;
}

// The column's front or back end sewn to a point: the rail `leftRunsOn` names runs on to the
// other rail's end. False where it ends there already.
bool pointedEnd(SatinRails& rails, bool front, bool leftRunsOn)
{
    auto& on = leftRunsOn ? rails.left.points : rails.right.points;
    const auto& other = leftRunsOn ? rails.right.points : rails.left.points;
    const FPoint corner = front ? other.front() : other.back();
    if (corner.distance(front ? on.front() : on.back()) <= 0)
        return false;
    if (front)
        on.insert(on.begin(), corner);
    else
        on.push_back(corner);
    return true;
}

// A column's rails as the points along its outer side and along its inner one (`outerLeft`:
// the outer side is the left rail).
std::pair<const std::vector<FPoint>&, const std::vector<FPoint>&> sidesOf(const SatinRails& rails, bool outerLeft)
{
    return {(outerLeft ? rails.left : rails.right).points, (outerLeft ? rails.right : rails.left).points};
}

// Rails from the points along a column's outer side and its inner one, the outer on the left
// where `outerLeft`.
SatinRails railsFromSides(std::vector<FPoint> outer, std::vector<FPoint> inner, bool outerLeft)
{
    Polyline first{std::move(outer), false}, second{std::move(inner), false};
    return outerLeft ? SatinRails(std::move(first), std::move(second)) : SatinRails(std::move(second), std::move(first));
}

// Where a rail crosses the line square to `way` at `level` along it, climbing past it (the first
// such crossing from the rail's start, or with `last` the last): the segment crossed (it ends at
// points[segment]), the point, and the rail's points up to it and from it on, none repeated.
struct RailCrossing {
    std::size_t segment;
    FPoint at;
    std::vector<FPoint> before, after;
};

std::optional<RailCrossing> railCrossingLevel(const std::vector<FPoint>& points, FPoint way, double level, bool last)
{
    for (std::size_t n = 1; n < points.size(); ++n) {
        const std::size_t i = last ? points.size() - n : n;
        const double from = dot(points[i - 1], way), to = dot(points[i], way);
        if (!(from < level && level <= to))
            continue;
        RailCrossing crossing{i, add(points[i - 1], scaled(sub(points[i], points[i - 1]), (level - from) / (to - from))),
                              std::vector<FPoint>(points.begin(), points.begin() + std::ptrdiff_t(i)), {}};
        if (crossing.at.distance(crossing.before.back()) > 0)
            crossing.before.push_back(crossing.at);
        crossing.after.push_back(crossing.at);
        for (std::size_t k = i; k < points.size(); ++k)
            if (points[k].distance(crossing.after.back()) > 0)
                crossing.after.push_back(points[k]);
        return crossing;
    }
    return std::nullopt;
}

} // namespace

double OutlineSatinConversion::longestCoverStitchMM(const Options& options, const SatinParameters& satin)
{
    return options.maxSatinWidthMM * (1 + satin.pullCompensationPercent.value_or(0) / 100) + 2 * satin.pullCompensation;
}

void OutlineSatinConversion::partVerticesBetweenLegs(std::vector<std::optional<SatinRails>>& columns, double nearMM)
{
    partVertices(columns, nearMM);
}

std::vector<SatinRails> OutlineSatinConversion::partVertexIntoHalves(const std::vector<std::optional<SatinRails>>& columns,
                                                                    std::size_t index, double nearMM)
{
    std::vector<SatinRails> halves;
    takeVertexBetweenLegs(columns, index, nearMM, [&](const VertexBetweenLegs& v) {
        // Each half heading into the vertex from its leg's end, on the leg's sides: its outer
        // rail round the leg's corner along the edge to the foot, its inner rail down the seam.
        auto half = [&](const VertexLeg& leg, std::vector<FPoint> outer) {
            outer.push_back(v.foot);
            SatinRails rails{Polyline{std::move(outer), false}, Polyline{{v.crotch, v.foot}, false}};
            if (leg.swapped)
                std::swap(rails.left, rails.right);
            return rails;
        };
        SatinRails a = half(v.one, std::vector<FPoint>(v.edge.begin(), v.edge.begin() + std::ptrdiff_t(v.past)));
        SatinRails b = half(v.other, std::vector<FPoint>(v.edge.rbegin(), v.edge.rend() - std::ptrdiff_t(v.past)));
        // The half finishing the leg sewn first is sewn from it down to the foot, the other
        // from the foot on up to its leg.
        if (v.other.index < v.one.index)
            std::swap(a, b);
        halves = {std::move(a), turnedRound(std::move(b))};
        return true;
    });
    if (halves.empty())
        return {*columns[index]};
    return halves;
}

void OutlineSatinConversion::partVerticesLegsRunThrough(std::vector<std::optional<SatinRails>>& columns, double nearMM)
{
    for (std::size_t q = 0; q < columns.size(); ++q) {
        if (!columns[q])
            continue;
        bool parted = false;
        for (const bool backwards : {false, true}) {
            for (const bool swapped : {false, true}) {
                SatinRails through = *columns[q];
                if (backwards)
                    through = reversed(std::move(through));
                if (swapped)
                    std::swap(through.left, through.right);
                // The through leg's rail `x` runs round the vertex from its tip, along the
                // other leg's outer side to its outer corner and on into the crotch.
                const auto& x = through.left.points;
                const auto& y = through.right.points;
                if (x.size() < 4 || y.size() < 2 || x.front().distance(y.front()) > nearMM)
                    continue;
                for (std::size_t i = 1; i + 2 < x.size() && !parted; ++i) {
                    const FPoint outer = x[i], crotch = x[i + 1];
                    const auto leg = legEndingAt(columns, q, outer, crotch, nearMM);
                    if (!leg)
                        continue;
                    // The through leg's outer corner: the point of its outer rail nearest the crotch.
                    std::size_t j = 0;
                    FPoint corner = y.front();
                    double nearest = crotch.distance(corner);
                    for (std::size_t k = 0; k + 1 < y.size(); ++k) {
                        const FPoint d = sub(y[k + 1], y[k]);
                        const double l2 = dot(d, d);
                        const double t = l2 > 0 ? std::clamp(dot(sub(crotch, y[k]), d) / l2, 0.0, 1.0) : 0.0;
                        const FPoint p = add(y[k], scaled(d, t));
                        if (crotch.distance(p) < nearest) {
                            nearest = crotch.distance(p);
                            corner = p;
                            j = k;
                        }
                    }
                    if (j == 0 && corner.distance(y.front()) <= nearMM)
                        continue;
                    // The vertex's outer edge, from the other leg's outer corner round the tip
                    // to the through leg's, and the seam's foot halfway along it.
                    std::vector<FPoint> edge(x.rend() - std::ptrdiff_t(i) - 1, x.rend());
                    edge.insert(edge.end(), y.begin() + 1, y.begin() + std::ptrdiff_t(j) + 1);
                    edge.push_back(corner);
                    const auto [foot, k] = halfwayAlong(edge);
                    // The leg runs on round its outer corner to the foot, its inner rail down the
                    // seam; the through leg starts at the seam, its outer rail along the rest of
                    // the edge.
                    const SatinRails wasLeg = turnedToVertex(*columns[leg->index], *leg);
                    SatinRails ended = wasLeg;
                    ended.left.points.insert(ended.left.points.end(), edge.begin() + 1, edge.begin() + std::ptrdiff_t(k));
                    ended.left.points.push_back(foot);
                    ended.right.points.push_back(foot);
                    SatinRails started;
                    started.left.points = {foot};
                    started.left.points.insert(started.left.points.end(), x.begin() + std::ptrdiff_t(i) + 1, x.end());
                    started.right.points = {foot};
                    started.right.points.insert(started.right.points.end(), edge.begin() + std::ptrdiff_t(k), edge.end());
                    started.right.points.insert(started.right.points.end(), y.begin() + std::ptrdiff_t(j) + 1, y.end());
                    // Only where neither leg's rows grow longer than they were.
                    if (widestSpan(ended) > widestSpan(wasLeg) + nearMM || widestSpan(started) > widestSpan(through) + nearMM)
                        continue;
                    if (swapped)
                        std::swap(started.left, started.right);
                    if (backwards)
                        started = reversed(std::move(started));
                    columns[q] = std::move(started);
                    columns[leg->index] = turnedBackFromVertex(std::move(ended), *leg);
                    parted = true;
                }
                if (parted)
                    break;
            }
            if (parted)
                break;
        }
    }
}

void OutlineSatinConversion::seamsAlongStemSides(std::vector<std::optional<SatinRails>>& columns, double nearMM)
{
    constexpr double kSeamTurnDegrees = 15.0;  // the seam turns at least this far off the stem's side
    constexpr double kOnLineShare = 0.05;      // of the stem's width: a point this near a line lies on it
    for (std::size_t i = 0; i < columns.size(); ++i)
        for (std::size_t j = 0; j < columns.size() && columns[i]; ++j) {
            if (j == i || !columns[j])
                continue;
            bool parted = false;
            for (int way = 0; way < 16 && !parted; ++way) {
                // Each column read either way round, with either rail on the left.
                const VertexLeg atStem{i, !(way & 1), !(way & 2)}, atNext{j, !(way & 4), !(way & 8)};
                // The stem ends at the seam, its left rail turning off its side up the seam.
                const SatinRails stem = turnedToVertex(*columns[i], atStem);
                // The column beside it starts at the seam, its left rail running on up the stem's
                // side from the seam's foot into the crotch.
                const SatinRails next = turnedRound(turnedToVertex(*columns[j], atNext));
                const auto& sl = stem.left.points;
                const auto& nl = next.left.points;
                const auto& nr = next.right.points;
                if (sl.size() < 3 || stem.right.points.size() < 2 || nl.size() < 3 || nr.size() < 2)
                    continue;
                const FPoint foot = sl[sl.size() - 2], top = sl.back();
                const FPoint u = unit(sub(foot, sl[sl.size() - 3]));
                const double width = foot.distance(stem.right.points.back());
                if (norm(u) == 0 || width <= 0 || nl.front().distance(foot) > nearMM ||
                    nr.front().distance(top) > nearMM || angleBetween(sub(top, foot), u) < kSeamTurnDegrees)
                    continue;
                const double tolerance = std::max(nearMM, kOnLineShare * width);
                auto off = [&](FPoint q) { return std::fabs(cross(u, sub(q, foot))); };
                auto depth = [&](FPoint q) { return dot(sub(q, foot), u); };
                // The crotch: the last of the next column's points running on along the side.
                std::size_t c = 0;
                while (c + 1 < nl.size() && off(nl[c + 1]) <= tolerance && depth(nl[c + 1]) > depth(nl[c]))
                    ++c;
                if (c == 0 || c + 1 >= nl.size() || depth(nl[c]) <= nearMM)
                    continue;
                // Where the side's line, run on from the crotch, meets the next column's outer rail.
                std::optional<std::pair<FPoint, std::size_t>> hit;
                for (std::size_t k = 0; k + 1 < nr.size() && !hit; ++k) {
                    const FPoint a = nr[k], e = sub(nr[k + 1], nr[k]);
                    const double d = cross(u, e);
                    if (d == 0)
                        continue;
                    const double t = -cross(u, sub(a, nl[c])) / d;
                    const FPoint q = add(a, scaled(e, t));
                    if (t >= 0 && t <= 1 && depth(q) > depth(nl[c]))
                        hit = std::pair{q, k};
                }
                if (!hit)
                    continue;
                const auto [p, k] = *hit;
                // The stem's end, from that point to its other rail's end, must lie along the outline
                // there: the outer rail's points up to it lie on the line between.
                const FPoint endFrom = stem.right.points.back();
                const FPoint along = unit(sub(p, endFrom));
                bool flat = norm(along) > 0;
                for (std::size_t m = 0; m <= k && flat; ++m)
                    flat = std::fabs(cross(along, sub(nr[m], endFrom))) <= tolerance;
                if (!flat)
                    continue;
                SatinRails ended = stem;
                ended.left.points.pop_back();
                ended.left.points.insert(ended.left.points.end(), nl.begin() + 1, nl.begin() + std::ptrdiff_t(c) + 1);
                ended.left.points.push_back(p);
                SatinRails started;
                started.left.points = {p};
                started.left.points.insert(started.left.points.end(), nl.begin() + std::ptrdiff_t(c), nl.end());
                started.right.points.assign(nr.begin() + std::ptrdiff_t(k) + 1, nr.end());
                if (started.right.points.size() < 2 || started.right.points.front().distance(p) <= nearMM)
                    started.right.points.insert(started.right.points.begin(), p);
                // Only where neither column's rows grow longer, and the next column's shorten.
                if (widestSpan(ended) > widestSpan(stem) + nearMM || widestSpan(started) >= widestSpan(next))
                    continue;
                columns[i] = turnedBackFromVertex(std::move(ended), atStem);
                columns[j] = turnedBackFromVertex(turnedRound(std::move(started)), atNext);
                parted = true;
            }
        }
}

void OutlineSatinConversion::bridgeBranchRoots(std::vector<std::optional<SatinRails>>& columns, double nearMM)
{
    constexpr double kWiderRootShare = 1.5; // the bridge is at most this much longer than the root
    for (std::size_t i = 0; i < columns.size(); ++i)
        for (const bool onLeft : {true, false}) {
            if (!columns[i])
                break;
            const auto& rail = (onLeft ? columns[i]->left : columns[i]->right).points;
            for (std::size_t k = 1; k + 2 < rail.size(); ++k) {
                const FPoint before = rail[k - 1], first = rail[k], second = rail[k + 1], after = rail[k + 2];
                const double root = first.distance(second);
                if (root <= nearMM || before.distance(after) > kWiderRootShare * root)
                    continue;
                // The branch starting or ending at the root, its rails' ends there at the root's corners.
                struct Branch {
                    std::size_t index;
                    bool atBack, leftAtFirst;
                };
                std::optional<Branch> branch;
                for (std::size_t j = 0; j < columns.size() && !branch; ++j) {
                    if (j == i || !columns[j] || columns[j]->left.points.size() < 2 ||
                        columns[j]->right.points.size() < 2)
                        continue;
                    for (const bool atBack : {false, true}) {
                        const auto& l = columns[j]->left.points;
                        const auto& r = columns[j]->right.points;
                        const FPoint a = atBack ? l.back() : l.front(), b = atBack ? r.back() : r.front();
                        if (a.distance(first) <= nearMM && b.distance(second) <= nearMM)
                            branch = Branch{j, atBack, true};
                        else if (a.distance(second) <= nearMM && b.distance(first) <= nearMM)
                            branch = Branch{j, atBack, false};
                        if (branch)
                            break;
                    }
                }
                if (!branch)
                    continue;
                SatinRails bridged = *columns[i];
                auto& points = (onLeft ? bridged.left : bridged.right).points;
                points.erase(points.begin() + std::ptrdiff_t(k), points.begin() + std::ptrdiff_t(k) + 2);
                SatinRails grown = *columns[branch->index];
                for (auto& [rail, corner] : {std::pair{&grown.left.points, branch->leftAtFirst ? before : after},
                                             std::pair{&grown.right.points, branch->leftAtFirst ? after : before}})
                    rail->insert(branch->atBack ? rail->end() : rail->begin(), corner);
                // Only where the column's rows shorten and the branch's grow no longer.
                if (widestSpan(bridged) >= widestSpan(*columns[i]) - nearMM ||
                    widestSpan(grown) > widestSpan(*columns[branch->index]) + nearMM)
                    continue;
                columns[i] = std::move(bridged);
                columns[branch->index] = std::move(grown);
                break;
            }
        }
}

std::vector<SatinRails> OutlineSatinConversion::partBeaksOffBends(const SatinRails& column, bool capsApart,
                                                                 bool cutBendWhereRowsLean, bool notchedBeaks)
{
    constexpr double kCornerTurnDegrees = 40.0; // the outer rail turns this far into the beak's straight side
    constexpr double kSquareEndDegrees = 20.0;  // the end lies within this of square to that side
    constexpr double kOnLineShare = 0.03;       // of the beak's width: a point this near a side's line lies on it
    constexpr double kLongerShare = 0.25;       // of its width: the outer side runs on this much past the inner
    // The beak at the column's end, with `outerLeft` its outer side on the left rail: the column
    // up to the beak, and the beak. Nothing where the end is not such a beak.
    auto partEnd = [&](const SatinRails& rails, bool outerLeft) -> std::optional<std::vector<SatinRails>> {
        const auto& [o, in] = sidesOf(rails, outerLeft);
        if (o.size() < 3 || in.size() < 2)
            return std::nullopt;
        const FPoint end = o.back(), innerEnd = in.back();
        const FPoint u = unit(sub(end, o[o.size() - 2]));
        const FPoint across = sub(end, innerEnd);
        const double width = std::fabs(cross(across, u));
        if (norm(u) == 0 || width <= 0 ||
            std::fabs(dot(unit(across), u)) > std::sin(kSquareEndDegrees * kPi / 180))
            return std::nullopt;
        const double tolerance = kOnLineShare * width;
        // How far in from the end a point lies along the beak, and how far off a line along it.
        auto depth = [&](FPoint q) { return dot(sub(end, q), u); };
        auto off = [&](FPoint q, FPoint on) { return cross(u, sub(q, on)); };
        // The outer side's straight stretch, back to the corner where the bend turns into it.
        std::size_t c = o.size() - 2;
        while (c > 0 && std::fabs(off(o[c - 1], end)) <= tolerance && depth(o[c - 1]) > depth(o[c]))
            --c;
        if (c == 0 || angleBetween(sub(o[c], o[c - 1]), u) < kCornerTurnDegrees)
            return std::nullopt;
        const double reach = depth(o[c]);
        // The inner side's straight stretch along the same line, back from its end.
        std::size_t s = in.size() - 1;
        while (s > 0 && std::fabs(off(in[s - 1], innerEnd)) <= tolerance && depth(in[s - 1]) > depth(in[s]))
            --s;
        if (s == 0 || depth(in[s]) - depth(innerEnd) < kLongerShare * width ||
            depth(in[s]) + kLongerShare * width > reach)
            return std::nullopt;
        // The inner side's line run on past the corner's depth to the outer rail, back round the
        // bend from the corner: the inner rail beyond its stretch turns away from the beak there.
        const double outward = off(end, innerEnd) > 0 ? 1 : -1;
        std::size_t x = c;
        while (x > 0 && outward * off(o[x - 1], innerEnd) > 0 && depth(o[x - 1]) >= reach - tolerance)
            --x;
        if (x == 0 || depth(o[x - 1]) < reach - tolerance)
            return std::nullopt;
        const double a = outward * off(o[x - 1], innerEnd), b = outward * off(o[x], innerEnd);
        const FPoint meet = add(o[x - 1], scaled(sub(o[x], o[x - 1]), a / (a - b)));
        // (Back from its stretch only until it has turned a beak's width away from the line: the
        // inner rail of a bowl with a beak at each end, a "C", comes back across the line at
        // its other end.)
        for (std::size_t k = s; k-- > 0;) {
            const double beyond = outward * off(in[k], innerEnd);
            if (beyond < -width)
                break;
            if (depth(in[k]) <= depth(meet) + tolerance && beyond > tolerance)
                return std::nullopt;
        }
        // The bend ends along that line. The beak's straight stretch runs from the corner's depth
        // to the end, both rails as long, its rows square across it; the cap above it, between
        // the line and the corner, is sewn from the line into the corner, its rows short.
        const FPoint square = add(innerEnd, scaled(u, depth(innerEnd) - reach));
        std::vector<FPoint> bendOuter(o.begin(), o.begin() + std::ptrdiff_t(x));
        bendOuter.push_back(meet);
        std::vector<FPoint> bendInner(in.begin(), in.begin() + std::ptrdiff_t(s) + 1);
        std::vector<FPoint> capOuter = {meet};
        capOuter.insert(capOuter.end(), o.begin() + std::ptrdiff_t(x), o.begin() + std::ptrdiff_t(c) + 1);
        std::vector<FPoint> capInner = {square, o[c]};
        std::vector<FPoint> beakOuter(o.begin() + std::ptrdiff_t(c), o.end());
        std::vector<FPoint> beakInner = {square};
        beakInner.insert(beakInner.end(), in.begin() + std::ptrdiff_t(s), in.end());
        std::vector<SatinRails> parted = {railsFromSides(std::move(bendOuter), std::move(bendInner), outerLeft)};
        if (!capsApart || depth(meet) - reach <= tolerance) {
            // (The beak sewn whole from the line: its rails start together where the line meets
            // the outer rail, the inner one down the line.)
            beakOuter.insert(beakOuter.begin(), capOuter.begin(), capOuter.end() - 1);
            beakInner.front() = meet;
        } else {
            parted.push_back(railsFromSides(std::move(capOuter), std::move(capInner), outerLeft));
        }
        parted.push_back(railsFromSides(std::move(beakOuter), std::move(beakInner), outerLeft));
        return parted;
    };
    // A beak standing up past the bend's outer side at a notch, its inner side the bend's own
    // inner side run on round into it (the terminals of a serif "S"): the outer rail runs along
    // the bend to the notch's foot, up the beak's inner side beside it, across the beak's top to
    // its corner and down the beak's straight side. The bend ends square across itself from the
    // notch's foot to its inner side; the beak is sewn from its top down, its inner rail running
    // down its side beside the notch, along the bend's end and on down the inner side, its rows
    // square across its straight side. One column fanned its rows from the inner side round the
    // beak's top corner.
    auto partNotched = [&](const SatinRails& rails, bool outerLeft) -> std::optional<std::vector<SatinRails>> {
        constexpr double kNotchSideDegrees = 25.0; // the beak's inner side runs within this of its outer side
        constexpr double kTopDegrees = 30.0;       // the beak's top runs within this of square to its side
        const auto& [o, in] = sidesOf(rails, outerLeft);
        if (o.size() < 5 || in.size() < 3)
            return std::nullopt;
        const FPoint end = o.back(), innerEnd = in.back();
        const FPoint u = unit(sub(end, o[o.size() - 2]));
        const FPoint across = sub(end, innerEnd);
        const double width = std::fabs(cross(across, u));
        if (norm(u) == 0 || width <= 0 || std::fabs(dot(unit(across), u)) > std::sin(kSquareEndDegrees * kPi / 180))
            return std::nullopt;
        auto depth = [&](FPoint q) { return dot(sub(end, q), u); };
        auto off = [&](FPoint q) { return cross(u, sub(q, end)); };
        const double outward = off(innerEnd) < 0 ? 1 : -1;
        // The straight side, back to the beak's outer top corner.
        std::size_t c = o.size() - 2;
        while (c > 3 && std::fabs(off(o[c - 1])) <= kOnLineShare * width && depth(o[c - 1]) > depth(o[c]))
            --c;
        if (c < 3)
            return std::nullopt;
        // The beak's top from its inner corner `top` to its outer corner, and its inner side down
        // from there to the notch's foot, beside the beak's outer side but well in from it and
        // well above the end.
        const FPoint corner = o[c], top = o[c - 1], foot = o[c - 2];
        if (std::fabs(90 - angleBetween(sub(corner, top), u)) > kTopDegrees ||
            angleBetween(sub(foot, top), u) > kNotchSideDegrees || outward * off(top) > -width / 2 ||
            outward * off(foot) > -width / 2 || depth(foot) < 2 * width || depth(top) <= depth(foot))
            return std::nullopt;
        // The bend's end, square to its outer side at the notch's foot, across to its inner side.
        FPoint inward = perpendicular(unit(sub(foot, o[c - 3])));
        if (outward * cross(u, inward) > 0)
            inward = scaled(inward, -1);
        std::optional<FPoint> meet;
        std::size_t j = 0;
        double nearest = 2 * width + foot.distance(top);
        for (std::size_t k = 0; k + 1 < in.size(); ++k) {
            const FPoint d = sub(in[k + 1], in[k]);
            const double denominator = cross(inward, d);
            if (denominator == 0)
                continue;
            const double t = cross(sub(in[k], foot), d) / denominator, v = cross(sub(in[k], foot), inward) / denominator;
            if (t > 0 && t < nearest && v >= 0 && v < 1) {
                nearest = t;
                meet = add(foot, scaled(inward, t));
                j = k;
            }
        }
        if (!meet || meet->distance(foot) <= 0 || depth(*meet) <= depth(innerEnd) + width)
            return std::nullopt;
        std::vector<FPoint> bendOuter(o.begin(), o.begin() + std::ptrdiff_t(c) - 1);
        std::vector<FPoint> bendInner(in.begin(), in.begin() + std::ptrdiff_t(j) + 1);
        bendInner.push_back(*meet);
        std::vector<FPoint> beakOuter(o.begin() + std::ptrdiff_t(c), o.end());
        std::vector<FPoint> beakInner = {top, foot, *meet};
        beakInner.insert(beakInner.end(), in.begin() + std::ptrdiff_t(j) + 1, in.end());
        std::vector<SatinRails> parted = {railsFromSides(std::move(bendOuter), std::move(bendInner), outerLeft),
                                          railsFromSides(std::move(beakOuter), std::move(beakInner), outerLeft)};
        // (Neither piece a sliver: each runs on along both its rails.)
        for (const auto& piece : parted)
            if (std::min(piece.left.length(), piece.right.length()) <
                kShortestRailShare * std::max(piece.left.length(), piece.right.length()))
                return std::nullopt;
        return parted;
    };
    // (An end split at its tip, its rails closing to a point on the line between the end's
    // corners, is taken from those corners: the beak then starts its rails there. So, for a
    // notched beak, is an end whose rails each run on a step along it.)
    auto partAtEnd = [&](SatinRails rails) {
        auto& l = rails.left.points;
        auto& r = rails.right.points;
        if (l.size() > 2 && r.size() > 2 && l.back().distance(r.back()) < 1e-9) {
            const FPoint a = l[l.size() - 2], b = r[r.size() - 2], tip = l.back();
            if (std::fabs(cross(unit(sub(b, a)), sub(tip, a))) <= kOnLineShare * a.distance(b)) {
                l.pop_back();
                r.pop_back();
            }
        }
        for (const bool outerLeft : {true, false})
            if (auto parted = partEnd(rails, outerLeft))
                return parted;
        if (notchedBeaks && l.size() > 2 && r.size() > 2) {
            const FPoint a = l[l.size() - 2], b = r[r.size() - 2];
            if (a.distance(b) > 0 && std::fabs(cross(unit(sub(b, a)), sub(l.back(), a))) <= kOnLineShare * a.distance(b) &&
                std::fabs(cross(unit(sub(b, a)), sub(r.back(), a))) <= kOnLineShare * a.distance(b)) {
                l.pop_back();
                r.pop_back();
            }
            for (const bool outerLeft : {true, false})
                if (auto parted = partNotched(rails, outerLeft))
                    return parted;
        }
        return std::optional<std::vector<SatinRails>>();
    };
    std::vector<SatinRails> after;
    SatinRails bend = column;
    if (auto atEnd = partAtEnd(bend)) {
        bend = atEnd->front();
        after.assign(atEnd->begin() + 1, atEnd->end());
    }
    std::vector<SatinRails> out;
    if (auto atStart = partAtEnd(reversed(bend))) {
        for (std::size_t k = atStart->size(); k-- > 1;)
            out.push_back(reversed((*atStart)[k]));
        bend = reversed(atStart->front());
    }
    if (cutBendWhereRowsLean && (!out.empty() || !after.empty())) {
        for (auto& part : railsCutWhereRowsLean(bend))
            out.push_back(std::move(part));
    } else {
        out.push_back(std::move(bend));
    }
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

void OutlineSatinConversion::endStemsLevelWithFeet(std::vector<std::optional<SatinRails>>& columns, double shortOfTopMM,
                                                  bool downBrackets, bool uprightOnly, bool sidesRunOn)
{
    // A stem's end meets a cut in the foot's rail within this of its corners; the notch is at
    // most this share of the stem's width deep; a side's first step out of the cut runs within
    // this of square to it to be a step.
    constexpr double kMeetMM = 0.08, kDeepestShare = 0.07, kStepDegrees = 25.0, kShallowestMM = 0.02;
    // Down brackets: the foot's other rail, its baseline, runs straight within this share of the
    // stem's width and level within this of the letter's baseline, and the stem stands within
    // this of square on it; the rail runs down a bracket while its steps fall at least this
    // steeply off the baseline; the stem's end drops by at most this share of its width and
    // comes out at most this share as wide as it was.
    constexpr double kStraightShare = 0.02, kLevelDegrees = 10.0, kStandsDegrees = 35.0, kBracketDegrees = 25.0,
                     kDeepestBracketShare = 0.5, kWidestEndShare = 1.3;
    // (A corner may stand past the level by this share of the stem's width.)
    constexpr double kPastLevelShare = 0.02;
    // (Upright only: a stem standing within this of square on the baseline.)
    constexpr double kUprightDegrees = 5.0;
    // (Sides run on: the foot's rail runs on along a stem's side while its steps run within
    // this of the side's line.)
    constexpr double kSideDegrees = 6.0;
    const double standsDegrees = uprightOnly ? kUprightDegrees : kStandsDegrees;
    // A foot whose rails start together at the stem's near corner, where a bowl's end meets the
    // stem (the foot of a "u" or a "d" under its stem, its rails running from the crotch along the
    // stem's end and down the bowl's end): the stem runs on down through it to its baseline, its
    // near rail down the bowl's end and the foot's near side, its far rail on along its side; the
    // foot beyond the stem's far side is sewn from there, its end across its own end. Its rows
    // fanned from the stem's far corner across the whole foot.
    auto runThroughCrotch = [&](SatinRails& stem, bool front, bool leftFirst, std::vector<FPoint>& top,
                                std::vector<FPoint>& base) {
        // The baseline: the longest stretch of the other rail, level, the rail reaching it past the crotch.
        std::size_t m = 0;
        for (std::size_t i = 1; i + 1 < base.size(); ++i)
            if (base[i].distance(base[i + 1]) > base[m].distance(base[m + 1]))
                m = i;
        if (m == 0)
            return false;
        const FPoint along = unit(sub(base[m + 1], base[m]));
        if (std::fabs(along.y) > std::sin(kLevelDegrees * kPi / 180))
            return false;
        auto& nearRail = leftFirst ? stem.left.points : stem.right.points;
        auto& farRail = leftFirst ? stem.right.points : stem.left.points;
        if (nearRail.size() < 2 || farRail.size() < 2)
            return false;
        const FPoint nearCorner = front ? nearRail.front() : nearRail.back();
        const FPoint farCorner = front ? farRail.front() : farRail.back();
        const FPoint farNext = front ? farRail[1] : farRail[farRail.size() - 2];
        const double width = nearCorner.distance(farCorner);
        const FPoint down = unit(sub(farCorner, farNext));
        if (width <= 0 || norm(down) == 0 ||
            std::min(angleBetween(down, perpendicular(along)), angleBetween(down, scaled(perpendicular(along), -1))) >
                standsDegrees)
            return false;
        // The far side runs on down over the foot's bracket as far as it falls steeply, then
        // straight down to the baseline.
        const double steep = std::tan(kBracketDegrees * kPi / 180);
        std::size_t b = 1;
        while (b + 1 < top.size()) {
            const FPoint step = sub(top[b + 1], top[b]);
            const double fall = dot(step, down);
            if (fall <= 0 || fall < steep * std::fabs(dot(step, along)) || top[b + 1].distance(top[1]) > width / 2)
                break;
            ++b;
        }
        if (b + 1 >= top.size())
            return false;
        const FPoint d = sub(base[m + 1], base[m]);
        const double denominator = cross(down, d);
        if (denominator == 0)
            return false;
        const double t = cross(sub(base[m], top[b]), d) / denominator, u = cross(sub(base[m], top[b]), down) / denominator;
        if (t <= 0 || t > width || u <= kShortestRailShare * 0.5 || u >= 1 - kShortestRailShare * 0.5)
            return false;
        const FPoint foot = add(top[b], scaled(down, t));
        if (foot.distance(base[m]) > kWidestEndShare * width)
            return false;
        std::vector<FPoint> nearAdded, farAdded;
        for (std::size_t i = 2; i <= b; ++i)
            farAdded.push_back(add(top[i], sub(farCorner, top[1])));
        farAdded.push_back(add(foot, sub(farCorner, top[1])));
        for (std::size_t i = 1; i <= m; ++i)
            nearAdded.push_back(add(base[i], sub(nearCorner, top[0])));
        if (front) {
            nearRail.insert(nearRail.begin(), nearAdded.rbegin(), nearAdded.rend());
            farRail.insert(farRail.begin(), farAdded.rbegin(), farAdded.rend());
        } else {
            nearRail.insert(nearRail.end(), nearAdded.begin(), nearAdded.end());
            farRail.insert(farRail.end(), farAdded.begin(), farAdded.end());
        }
        std::vector<FPoint> newTop(top.begin() + std::ptrdiff_t(b), top.end());
        std::vector<FPoint> newBase = {foot};
        newBase.insert(newBase.end(), base.begin() + std::ptrdiff_t(m) + 1, base.end());
        if (newBase.size() > 2 && newBase.back().distance(newTop.back()) <= kMeetMM)
            newBase.pop_back();
        top = std::move(newTop);
        base = std::move(newBase);
        return true;
    };
    for (std::size_t s = 0; s < columns.size(); ++s) {
        if (!columns[s] || columns[s]->left.points.size() < 2 || columns[s]->right.points.size() < 2)
            continue;
        for (const bool front : {true, false}) {
            auto& stem = *columns[s];
            const auto& sl = stem.left.points;
            const auto& sr = stem.right.points;
            const FPoint cornerL = front ? sl.front() : sl.back(), cornerR = front ? sr.front() : sr.back();
            const double width = cornerL.distance(cornerR);
            if (width <= 0)
                continue;
            const FPoint nextL = front ? sl[1] : sl[sl.size() - 2], nextR = front ? sr[1] : sr[sr.size() - 2];
            const FPoint inward = sub(scaled(add(nextL, nextR), 0.5), scaled(add(cornerL, cornerR), 0.5));
            bool done = false;
            for (std::size_t f = 0; f < columns.size() && !done; ++f) {
                if (f == s || !columns[f])
                    continue;
                for (auto* rail : {&columns[f]->left.points, &columns[f]->right.points}) {
                    auto& p = *rail;
                    const auto& base = rail == &columns[f]->left.points ? columns[f]->right.points : columns[f]->left.points;
                    std::size_t k = 1;
                    bool leftFirst = false;
                    for (; k < p.size(); ++k) {
                        if (p[k - 1].distance(cornerL) <= kMeetMM && p[k].distance(cornerR) <= kMeetMM) {
                            leftFirst = true;
                            break;
                        }
                        if (p[k - 1].distance(cornerR) <= kMeetMM && p[k].distance(cornerL) <= kMeetMM)
                            break;
                    }
                    if (downBrackets && k == 1 && p.size() > 2 && base.size() > 2 && p[0].distance(base[0]) <= kMeetMM) {
                        auto& other = rail == &columns[f]->left.points ? columns[f]->right.points : columns[f]->left.points;
                        if (runThroughCrotch(stem, front, leftFirst, p, other)) {
                            done = true;
                            break;
                        }
                        continue;
                    }
                    if (k >= p.size() || k < 2 || k + 1 >= p.size())
                        continue;
                    // The points each side where the rail has run `depth` down along `down` from
                    // the corner, and the points passed.
                    struct Side {
                        std::vector<FPoint> passed;
                        FPoint level;
                        std::ptrdiff_t next = 0;
                    };
                    // Where the foot's rail, leaving the stem's corner at `corner`, stops running
                    // straight on along the stem's side (the corner itself without `sidesRunOn`):
                    // the stem cut short of a foot it meets at a corner, the rail carrying its
                    // side on up to the foot's top, is the stem's own.
                    auto sideRunsTo = [&](std::size_t corner, int way) {
                        if (!sidesRunOn)
                            return corner;
                        const bool atL = (corner == k - 1) == leftFirst;
                        const FPoint outward = atL ? sub(cornerL, nextL) : sub(cornerR, nextR);
                        std::size_t i = corner;
                        while (way < 0 ? i > 0 : i + 1 < p.size()) {
                            const std::size_t j = way < 0 ? i - 1 : i + 1;
                            if (angleBetween(sub(p[j], p[i]), outward) > kSideDegrees)
                                break;
                            i = j;
                        }
                        return i;
                    };
                    auto levelAlong = [&](std::size_t corner, int way, FPoint down, double depth) -> std::optional<Side> {
                        Side side;
                        const FPoint origin = p[corner], reachFrom = p[sideRunsTo(corner, way)];
                        if (depth <= 1e-9) {
                            side.level = origin;
                            side.next = std::ptrdiff_t(corner) + way;
                            return side;
                        }
                        for (std::size_t i = corner;;) {
                            if (way < 0 ? i == 0 : i + 1 >= p.size())
                                return std::nullopt;
                            const std::size_t j = way < 0 ? i - 1 : i + 1;
                            const double di = dot(sub(p[i], origin), down), dj = dot(sub(p[j], origin), down);
                            if (p[j].distance(reachFrom) > width / 2 || dj < di)
                                return std::nullopt;
                            if (dj >= depth - 1e-9) {
                                const double t = dj - di > 0 ? (depth - di) / (dj - di) : 1;
                                const bool atPoint = t >= 1 - 1e-6;
                                side.level = atPoint ? p[j] : add(p[i], scaled(sub(p[j], p[i]), t));
                                side.next = std::ptrdiff_t(j) + (atPoint ? way : 0);
                                return side;
                            }
                            side.passed.push_back(p[j]);
                            i = j;
                        }
                    };
                    std::optional<Side> lower, upper;
                    if (!downBrackets) {
                        // Down out of the stem, square to the cut.
                        FPoint u = unit(perpendicular(sub(p[k], p[k - 1])));
                        if (dot(u, inward) > 0)
                            u = scaled(u, -1);
                        // How deep the foot's rail runs down each side at its first step, where that
                        // step runs square to the cut: the foot's top beside the stem.
                        auto firstStep = [&](std::size_t from, std::size_t to) -> std::optional<double> {
                            const FPoint step = sub(p[to], p[from]);
                            if (norm(step) <= 0 || angleBetween(step, u) > kStepDegrees)
                                return std::nullopt;
                            return dot(step, u);
                        };
                        const auto before = firstStep(k - 1, k - 2), after = firstStep(k, k + 1);
                        if (!before && !after)
                            continue;
                        const double depth = std::min(before.value_or(std::numeric_limits<double>::infinity()),
                                                      after.value_or(std::numeric_limits<double>::infinity())) -
                                             shortOfTopMM;
                        if (depth < kShallowestMM || depth > kDeepestShare * width)
                            continue;
                        lower = levelAlong(k - 1, -1, u, depth);
                        upper = levelAlong(k, +1, u, depth);
                    } else {
                        // Down square to the foot's other rail (its baseline), the stem standing on it.
                        if (base.size() < 2 || base.front().distance(base.back()) <= 0)
                            continue;
                        const FPoint along = unit(sub(base.back(), base.front()));
                        if (std::fabs(along.y) > std::sin(kLevelDegrees * kPi / 180) ||
                            std::any_of(base.begin(), base.end(), [&](FPoint q) {
                                return std::fabs(cross(along, sub(q, base.front()))) > kStraightShare * width;
                            }))
                            continue;
                        FPoint down = perpendicular(along);
                        if (dot(down, inward) > 0)
                            down = scaled(down, -1);
                        if (angleBetween(inward, scaled(down, -1)) > standsDegrees)
                            continue;
                        // How far down each side's rail runs over its bracket, its steps falling
                        // steeply: the foot's top beside the stem there.
                        const double steep = std::tan(kBracketDegrees * kPi / 180);
                        auto bracketDepth = [&](std::size_t corner, int way) {
                            double depth = 0;
                            const std::size_t from = sideRunsTo(corner, way);
                            for (std::size_t i = corner; way < 0 ? i > 0 : i + 1 < p.size();) {
                                const std::size_t j = way < 0 ? i - 1 : i + 1;
                                const FPoint step = sub(p[j], p[i]);
                                const double fall = dot(step, down);
                                if (fall <= 0 || fall < steep * std::fabs(dot(step, along)) ||
                                    p[j].distance(p[from]) > width / 2)
                                    break;
                                depth += fall;
                                i = j;
                            }
                            return depth;
                        };
                        // The level: the higher of the two tops, each corner's height over it.
                        const double heightBefore = -dot(sub(p[k - 1], base.front()), down),
                                     heightAfter = -dot(sub(p[k], base.front()), down);
                        const double level = std::max(heightBefore - bracketDepth(k - 1, -1),
                                                      heightAfter - bracketDepth(k, +1)) +
                                             shortOfTopMM;
                        // (How far each side runs on down the stem's own side does not count as bracket.)
                        const double sideBefore = dot(sub(p[sideRunsTo(k - 1, -1)], p[k - 1]), down),
                                     sideAfter = dot(sub(p[sideRunsTo(k, +1)], p[k]), down);
                        // (Sides run on, a slanted stem's end is held to its width along the level.)
                        const double across =
                            sidesRunOn ? width / std::max(std::fabs(dot(unit(inward), down)), 0.5) : width;
                        // The stem's end run down to `at`: its sides along the rail, where it drops
                        // no more than the bracket's depth allows and comes out no wider than the
                        // stem allows.
                        enum class Fit { fits, tooShallow, tooFar, unreached };
                        auto endAt = [&](double at) {
                            // (A corner standing a little past the level, where the bracket beside
                            // the other rounds off just short of the foot's top, is at it: the
                            // diagonal of a slab serif "v" meeting its slab's level underside at
                            // its inner corner.)
                            auto depthOf = [&](double height) {
                                const double depth = height - at;
                                return depth < 0 && depth >= -kPastLevelShare * width ? 0.0 : depth;
                            };
                            const double depthBefore = depthOf(heightBefore), depthAfter = depthOf(heightAfter);
                            if (std::max(depthBefore, depthAfter) < kShallowestMM || std::min(depthBefore, depthAfter) < 0)
                                return Fit::tooShallow;
                            if (std::max(depthBefore - sideBefore, depthAfter - sideAfter) > kDeepestBracketShare * width)
                                return Fit::tooFar;
                            lower = levelAlong(k - 1, -1, down, depthBefore);
                            upper = levelAlong(k, +1, down, depthAfter);
                            if (!lower || !upper)
                                return Fit::unreached;
                            return lower->level.distance(upper->level) > kWidestEndShare * across ? Fit::tooFar
                                                                                                 : Fit::fits;
                        };
                        // Where the stem run down to the foot's top would drop too far or come out
                        // too wide (a thin stem over a tall bracketed foot, the left stem of an
                        // "M"), it runs down its brackets only as far as it may: the foot's rows
                        // under it were as long as the stem's end stood high, longer than the stem
                        // is wide. (Not where its sides run on: Lora's "w", its thick leg run on up
                        // its side and part way down the bracket beside it, leaned its rows the
                        // more at 10 mm for no stitch the shorter.)
                        if (const Fit fit = endAt(level); fit == Fit::tooShallow || fit == Fit::unreached)
                            continue;
                        else if (fit == Fit::tooFar) {
                            if (sidesRunOn)
                                continue;
                            double deep = level, shallow = std::min(heightBefore, heightAfter);
                            for (int step = 0; step < 24; ++step) {
                                const double middle = (deep + shallow) / 2;
                                const Fit there = endAt(middle);
                                (there == Fit::fits || there == Fit::tooShallow ? shallow : deep) = middle;
                            }
                            if (endAt(shallow) != Fit::fits)
                                continue;
                        }
                    }
                    if (!lower || !upper)
                        continue;
                    // The foot's rail along its top beside the stem; the stem run on down to it,
                    // its ends kept as far from the foot's as they were.
                    std::vector<FPoint> foot(p.begin(), p.begin() + (lower->next + 1));
                    foot.push_back(lower->level);
                    foot.push_back(upper->level);
                    if (upper->next < std::ptrdiff_t(p.size()))
                        foot.insert(foot.end(), p.begin() + upper->next, p.end());
                    const Side& atL = leftFirst ? *lower : *upper;
                    const Side& atR = leftFirst ? *upper : *lower;
                    const FPoint cutL = leftFirst ? p[k - 1] : p[k], cutR = leftFirst ? p[k] : p[k - 1];
                    auto runOn = [&](std::vector<FPoint>& r, const Side& side, FPoint corner, FPoint cut) {
                        const FPoint gap = sub(corner, cut);
                        std::vector<FPoint> added;
                        for (const FPoint& q : side.passed)
                            added.push_back(add(q, gap));
                        if (side.level.distance(cut) > 1e-9)
                            added.push_back(add(side.level, gap));
                        if (front)
                            r.insert(r.begin(), added.rbegin(), added.rend());
                        else
                            r.insert(r.end(), added.begin(), added.end());
                    };
                    runOn(stem.left.points, atL, cornerL, cutL);
                    runOn(stem.right.points, atR, cornerR, cutR);
                    p = std::move(foot);
                    done = true;
                    break;
                }
            }
        }
    }
}

std::vector<SatinRails> OutlineSatinConversion::partRunOnEndsOff(const SatinRails& before, const SatinRails& after,
                                                                double inWidths)
{
    // A stem standing within this of upright keeps its run on end (its rails run on alike).
    constexpr double kUprightDegrees = 5.0;
    // The cut reaches this share of the stem's width out past its middle each way.
    constexpr double kCutReachShare = 1.5;
    if (before.left.points.size() < 2 || before.right.points.size() < 2)
        return {after};
    // The point a stroke's width in along the rail's points from its front, and how straight
    // the rail runs there (the chord over the length run).
    struct Inward {
        FPoint at;
        double straightness = 0;
    };
    auto inwardAlong = [](const std::vector<FPoint>& q, double distance) {
        const double whole = distance;
        for (std::size_t i = 0; i + 1 < q.size(); ++i) {
            const double step = q[i].distance(q[i + 1]);
            if (step >= distance && step > 0) {
                const FPoint at = add(q[i], scaled(sub(q[i + 1], q[i]), distance / step));
                return Inward{at, at.distance(q.front()) / whole};
            }
            distance -= step;
        }
        return Inward{q.back(), 0.0};
    };
    std::vector<SatinRails> out = {after};
    for (const bool front : {false, true}) {
        const SatinRails old = front ? before : reversed(before);
        const SatinRails now = front ? out.front() : reversed(out.back());
        const FPoint cornerL = old.left.points.front(), cornerR = old.right.points.front();
        const double width = cornerL.distance(cornerR);
        if (width <= 0 || (now.left.points.front().distance(cornerL) <= 1e-9 &&
                           now.right.points.front().distance(cornerR) <= 1e-9))
            continue;
        // The stem's way in, along both its sides where both run straight, else along the
        // straighter (the other may turn round a junction: the notch of an "A"'s leg round its
        // bar's end).
        constexpr double kStraightAlike = 0.01;
        const Inward l = inwardAlong(old.left.points, width), r = inwardAlong(old.right.points, width);
        const FPoint inL = unit(sub(l.at, cornerL)), inR = unit(sub(r.at, cornerR));
        const FPoint inward = std::fabs(l.straightness - r.straightness) <= kStraightAlike ? unit(add(inL, inR))
                              : l.straightness > r.straightness                         ? inL
                                                                                         : inR;
        if (norm(inward) == 0 || std::min(angleBetween(inward, {0, 1}), angleBetween(inward, {0, -1})) <= kUprightDegrees)
            continue;
        // Square across the stem, `inWidths` of its width in past the end's inner corner.
        const FPoint middle = scaled(add(cornerL, cornerR), 0.5);
        const double depth = std::max(dot(sub(cornerL, middle), inward), dot(sub(cornerR, middle), inward)) + inWidths * width;
        const FPoint centre = add(middle, scaled(inward, depth)), across = scaled(perpendicular(inward), kCutReachShare * width);
        const auto parts = railsParted(now, Cut{sub(centre, across), add(centre, across)});
        if (!parts)
            continue;
        if (front) {
            out.front() = parts->second;
            out.insert(out.begin(), parts->first);
        } else {
            out.back() = reversed(parts->second);
            out.push_back(reversed(parts->first));
        }
    }
    return out;
}

std::vector<SatinRails> OutlineSatinConversion::partDropsOffBends(const SatinRails& column, bool curvedDrops,
                                                                 bool startRunsThrough, std::optional<double> partDegrees)
{
    constexpr double kCornerDegrees = 60.0;    // the outer rail turns this far at its corner, this short of back
    constexpr double kOnLineShare = 0.1;       // of the arm's width: the outer sides keep this near their lines
    constexpr double kSquareCutDegrees = 20.0; // the column's end rows lie within this of square to their sides
    constexpr double kShorterShare = 0.9;      // the longest row must come out at most this share of what it was
    // The inner side is parted where it has turned this far off the arm: near the arm, half
    // way round its bracket, or near the drop.
    constexpr double kPartDegrees[] = {20.0, 30.0, 45.0, 60.0, 70.0};
    // The column with its arm at the start and its outer side on the left rail (`outerLeft`)
    // parted where its inner side has turned `degrees` off the arm: the arm and the drop.
    struct Parted {
        SatinRails arm, drop;
        // The longest row of each over the width of its stroke at the column's end.
        double over = 0;
    };
    auto part = [&](const SatinRails& rails, bool outerLeft, double degrees) -> std::optional<Parted> {
        const auto& [o, in] = sidesOf(rails, outerLeft);
        if (o.size() < 3 || in.size() < 2)
            return std::nullopt;
        // The outer corner, where the outer rail turns most, with a straight side on either hand.
        std::size_t c = 0;
        double turn = 0;
        for (std::size_t k = 1; k + 1 < o.size(); ++k)
            if (const double t = angleBetween(sub(o[k], o[k - 1]), sub(o[k + 1], o[k])); t > turn) {
                turn = t;
                c = k;
            }
        if (c == 0 || turn < kCornerDegrees || turn > 180 - kCornerDegrees)
            return std::nullopt;
        const FPoint corner = o[c];
        // (A drop curving round a bowl runs at its end as its outer side's last step runs.)
        const FPoint arm = unit(sub(corner, o.front())),
                     drop = unit(curvedDrops ? sub(o.back(), o[o.size() - 2]) : sub(o.back(), corner));
        const double armWidth = std::fabs(cross(arm, sub(in.front(), corner)));
        const double dropWidth = std::fabs(cross(drop, sub(in.back(), curvedDrops ? o.back() : corner)));
        if (norm(arm) == 0 || norm(drop) == 0 || armWidth <= 0 || dropWidth <= 0)
            return std::nullopt;
        const double tolerance = kOnLineShare * armWidth;
        for (std::size_t k = 0; k <= c; ++k)
            if (std::fabs(cross(arm, sub(o[k], corner))) > tolerance)
                return std::nullopt;
        if (curvedDrops) {
            // The drop's outer side bends one way only, round towards its inner side, by less
            // than a right angle.
            const double inward = cross(sub(o[c + 1], corner), sub(in.back(), corner)) > 0 ? 1 : -1;
            for (std::size_t k = c + 1; k + 1 < o.size(); ++k)
                if (inward * cross(sub(o[k], o[k - 1]), sub(o[k + 1], o[k])) < -1e-9)
                    return std::nullopt;
            if (angleBetween(sub(o[c + 1], corner), drop) >= 90)
                return std::nullopt;
        } else {
            for (std::size_t k = c + 1; k < o.size(); ++k)
                if (std::fabs(cross(drop, sub(o[k], corner))) > tolerance)
                    return std::nullopt;
        }
        const double square = std::sin(kSquareCutDegrees * kPi / 180);
        if (std::fabs(dot(unit(sub(in.front(), o.front())), arm)) > square ||
            std::fabs(dot(unit(sub(in.back(), o.back())), drop)) > square)
            return std::nullopt;
        // Where the inner side has turned that far off the arm, and the line of the arm's side
        // from there out to the drop's outer side.
        std::size_t m = 0;
        while (m + 1 < in.size() && angleBetween(arm, sub(in[m + 1], in[m])) < degrees)
            ++m;
        if (m + 1 >= in.size())
            return std::nullopt;
        const FPoint meet = in[m];
        // (`after`: the first outer point past it.)
        std::optional<FPoint> knife;
        std::size_t after = c + 1;
        for (std::size_t k = c; k + 1 < o.size() && !knife; ++k) {
            const FPoint d = sub(o[k + 1], o[k]);
            const double denominator = cross(arm, d);
            if (denominator == 0)
                continue;
            const double t = cross(sub(o[k], meet), d) / denominator, u = cross(sub(o[k], meet), arm) / denominator;
            if (t > 0 && u >= 0 && u < 1 && (k > c || u > 0)) {
                knife = add(meet, scaled(arm, t));
                after = k + 1;
            }
        }
        if (!knife || knife->distance(o.back()) <= tolerance)
            return std::nullopt;
        // (The inner side keeps to the arm's side of the line up to there and to the drop's beyond.)
        const double dropSide = cross(arm, drop) > 0 ? 1 : -1;
        for (std::size_t k = 0; k < in.size(); ++k)
            if (const double off = dropSide * cross(arm, sub(in[k], meet)); k < m ? off > tolerance : off < -tolerance)
                return std::nullopt;
        // The arm runs on square to its end along the drop's outer side, its inner rail along
        // the line from the inner side; the drop starts along that line.
        std::vector<FPoint> armOuter(o.begin(), o.begin() + std::ptrdiff_t(c) + 1);
        std::vector<FPoint> armInner(in.begin(), in.begin() + std::ptrdiff_t(m) + 1);
        armInner.push_back(*knife);
        std::vector<FPoint> dropOuter = {*knife};
        dropOuter.insert(dropOuter.end(), o.begin() + std::ptrdiff_t(after), o.end());
        std::vector<FPoint> dropInner(in.begin() + std::ptrdiff_t(m), in.end());
        Parted out{railsFromSides(std::move(armOuter), std::move(armInner), outerLeft),
                   railsFromSides(std::move(dropOuter), std::move(dropInner), outerLeft)};
        // (Neither piece a sliver along the line: each runs on along both its rails for a share
        // of the other rail and of the narrower stroke's width at least.)
        for (const SatinRails* piece : {&out.arm, &out.drop})
            if (const double shorter = std::min(piece->left.length(), piece->right.length());
                shorter < kShortestRailShare * std::max(piece->left.length(), piece->right.length()) ||
                shorter < kShortestRailShare * std::min(armWidth, dropWidth))
                return std::nullopt;
        out.over = std::max(widestSpan(out.arm) / armWidth, widestSpan(out.drop) / dropWidth);
        return out;
    };
    // (Of the ways to part it, the one whose rows run least over their strokes: the stroke
    // running through the corner lays rows along the other stroke over the square between them.)
    // (Parted at one turn only, no row may come out longer than the column's longest.)
    const double longest = (partDegrees ? 1.0 : kShorterShare) * widestSpan(column);
    std::vector<SatinRails> best = {column};
    double bestOver = std::numeric_limits<double>::infinity();
    for (const bool turned : {false, true})
        for (const bool outerLeft : {true, false})
            for (const double degrees : kPartDegrees) {
                if ((turned && startRunsThrough) || (partDegrees && degrees != *partDegrees))
                    continue;
                const auto parted = part(turned ? reversed(column) : column, outerLeft, degrees);
                if (!parted || parted->over >= bestOver ||
                    std::max(widestSpan(parted->arm), widestSpan(parted->drop)) > longest)
                    continue;
                bestOver = parted->over;
                best = turned ? std::vector<SatinRails>{reversed(parted->drop), reversed(parted->arm)}
                              : std::vector<SatinRails>{parted->arm, parted->drop};
            }
    return best;
}

std::vector<SatinRails> OutlineSatinConversion::partBallsOffEnds(const SatinRails& column,
                                                                 std::optional<std::size_t> nth)
{
    constexpr double kPointedShare = 0.15; // of the column's widest span: the rails meet at the end
    constexpr double kBallReach = 0.9;     // the parting lies within this share of each rail from the end
    // The rows are judged on cells of this share of the stroke's width: a row runs over its
    // stroke where it is longer than the stroke is wide by four cells, about the satin's pull
    // compensation at both ends less the slack the letters' survey allows.
    constexpr double kCellsAcross = 80.0;
    if (column.left.points.size() < 3 || column.right.points.size() < 3)
        return {column};
    const double widest = widestSpan(column);
    if (!(widest > 0))
        return {column};
    // The column's own outline, which the rows of its pieces are judged against.
    const Polyline ring = ringOf(column);
    const Outline outline({&ring});
    const double cell = medianSpan(column) / kCellsAcross;
    if (!(cell > 0))
        return {column};
    const int was = nth ? 1 : overlongRows({Piece{column, {}, nullptr}}, outline, cell, 1.0);
    if (was == 0)
        return {column};
    std::vector<SatinRails> best = {column};
    // (A parting must leave fewer rows over their stroke than the column's.)
    int bestCount = was - 1;
    double bestOver = std::numeric_limits<double>::infinity();
    std::size_t tried = 0;
    auto consider = [&](std::vector<SatinRails> pieces, bool back) {
        std::vector<Piece> judged;
        for (const SatinRails& piece : pieces) {
            // (Neither piece a fan from a point of one side, but for the piece run on from the
            // ball where the nth parting is asked.)
            if ((!nth || &piece == &pieces.front()) &&
                std::min(piece.left.length(), piece.right.length()) <
                    kShortestRailShare * std::max(piece.left.length(), piece.right.length()))
                return;
            judged.push_back(Piece{piece, {}, nullptr});
        }
        if (nth) {
            if (tried++ == *nth)
                best = back ? backInSewingOrder(std::move(pieces)) : std::move(pieces);
            return;
        }
        const int count = overlongRows(judged, outline, cell, 1.0);
        if (count > bestCount)
            return;
        const double over = worstOvershoot(judged, outline, cell);
        if (count == bestCount && over >= bestOver)
            return;
        bestCount = count;
        bestOver = over;
        best = back ? backInSewingOrder(std::move(pieces)) : std::move(pieces);
    };
    for (const bool back : {false, true}) {
        const SatinRails rails = back ? reversed(column) : column;
        const auto& l = rails.left.points;
        const auto& r = rails.right.points;
        if (l.front().distance(r.front()) > kPointedShare * widest)
            continue;
        const MeasuredRail left(rails.left), right(rails.right);
        for (std::size_t i = 1; i + 1 < l.size() && left.along[i] <= kBallReach * left.length; ++i)
            for (std::size_t j = 1; j + 1 < r.size() && right.along[j] <= kBallReach * right.length; ++j) {
                SatinRails ball{Polyline{std::vector<FPoint>(l.begin(), l.begin() + std::ptrdiff_t(i) + 1), false},
                                Polyline{std::vector<FPoint>(r.begin(), r.begin() + std::ptrdiff_t(j) + 1), false}};
                // (A ball no narrower than its neck.)
                if (widestSpan(ball) < l[i].distance(r[j]))
                    continue;
                SatinRails rest{Polyline{std::vector<FPoint>(l.begin() + std::ptrdiff_t(i), l.end()), false},
                                Polyline{std::vector<FPoint>(r.begin() + std::ptrdiff_t(j), r.end()), false}};
                consider({std::move(ball), std::move(rest)}, back);
            }
    }
    return best;
}

SatinRails OutlineSatinConversion::ballTipSlid(const SatinRails& column, std::size_t count)
{
    constexpr double kPointedShare = 0.15; // of the column's widest span: the rails meet at the end
    constexpr double kRoundTipDegrees = 135.0; // and leave it nearly opposite ways, on the ball's round
    const double widest = widestSpan(column);
    if (count == 0 || !(widest > 0))
        return column;
    for (const bool back : {false, true}) {
        SatinRails rails = back ? reversed(column) : column;
        auto& l = rails.left.points;
        auto& r = rails.right.points;
        // (Each rail's way off the tip, taken to its first point clear of it.)
        auto away = [&](const std::vector<FPoint>& rail) {
            for (const FPoint& p : rail)
                if (p.distance(rail.front()) > kPointedShare * widest)
                    return sub(p, rail.front());
            return FPoint{0, 0};
        };
        const FPoint awayL = away(l), awayR = away(r);
        if (l.size() < 2 || r.size() < 2 || l.front().distance(r.front()) > kPointedShare * widest ||
            widest <= l.back().distance(r.back()) || norm(awayL) == 0 || norm(awayR) == 0 ||
            angleBetween(awayL, awayR) < kRoundTipDegrees)
            continue;
        // (Back along the shorter rail, onto the longer, the tip still a point.)
        const bool leftShorter = rails.left.length() < rails.right.length();
        auto& from = leftShorter ? l : r;
        auto& onto = leftShorter ? r : l;
        if (from.size() < count + 2)
            return column;
        onto.insert(onto.begin(), std::make_reverse_iterator(from.begin() + std::ptrdiff_t(count) + 1),
                    std::make_reverse_iterator(from.begin() + 1));
        from.erase(from.begin(), from.begin() + std::ptrdiff_t(count));
        return back ? reversed(std::move(rails)) : rails;
    }
    return column;
}

std::vector<SatinRails> OutlineSatinConversion::partSlantedTopsOffStems(const SatinRails& column)
{
    constexpr double kCornerDegrees = 45.0; // the slant turns at least this sharply down the side
    constexpr double kAcrossDegrees = 60.0; // the slant, from the end to the corner, lies at least this far off the side
    constexpr double kNarrowEndShare = 0.5; // the end is at most this share of the parting wide
    constexpr double kSlantShare = 1.5;     // the slant is at most this many partings long
    constexpr double kShortestStretchShare = 0.05; // of the column's width
    // (The parting is about as long as the column is wide.)
    constexpr double kNarrowestParting = 0.7, kWidestParting = 1.3;
    const double width = medianSpan(column);
    if (column.left.points.size() < 2 || column.right.points.size() < 2 || !(width > 0))
        return {column};
    for (const bool back : {false, true})
        for (const bool slantLeft : {true, false}) {
            const SatinRails rails = back ? reversed(column) : column;
            const std::vector<FPoint>& a = slantLeft ? rails.left.points : rails.right.points;
            const std::vector<FPoint>& b = slantLeft ? rails.right.points : rails.left.points;
            // The corner: the first point where the rail turns sharply.
            double along = 0;
            for (std::size_t j = 1; j + 1 < a.size(); ++j) {
                along += a[j].distance(a[j - 1]);
                const FPoint in = sub(a[j], a[j - 1]), out = sub(a[j + 1], a[j]);
                // (Stretches far shorter than the column is wide turn no corner.)
                if (norm(in) < kShortestStretchShare * width || norm(out) < kShortestStretchShare * width ||
                    angleBetween(in, out) < kCornerDegrees)
                    continue;
                if (angleBetween(sub(a[j], a.front()), out) < kAcrossDegrees)
                    break;
                // The parting, square across the side from the corner to the other rail.
                const FPoint across = perpendicular(unit(out));
                std::optional<std::pair<std::size_t, FPoint>> meet;
                for (std::size_t m = 0; m + 1 < b.size() && !meet; ++m) {
                    const FPoint d = sub(b[m + 1], b[m]);
                    const double denominator = cross(across, d);
                    if (std::fabs(denominator) < 1e-12)
                        continue;
                    const double t = cross(sub(b[m], a[j]), across) / denominator;
                    if (t >= 0 && t <= 1)
                        meet = std::pair{m, add(b[m], scaled(d, t))};
                }
                if (!meet)
                    break;
                const auto [m, at] = *meet;
                const double parting = at.distance(a[j]);
                if (parting < kNarrowestParting * width || parting > kWidestParting * width ||
                    a.front().distance(b.front()) > kNarrowEndShare * parting || along > kSlantShare * parting ||
                    at.distance(b.front()) == 0 || at.distance(b.back()) == 0)
                    break;
                std::vector<FPoint> topB(b.begin(), b.begin() + std::ptrdiff_t(m) + 1), stemB{at};
                if (at.distance(topB.back()) > 0)
                    topB.push_back(at);
                for (std::size_t k = m + 1; k < b.size(); ++k)
                    if (b[k].distance(stemB.back()) > 0)
                        stemB.push_back(b[k]);
                std::vector<FPoint> topA(a.begin(), a.begin() + std::ptrdiff_t(j) + 1), stemA(a.begin() + std::ptrdiff_t(j), a.end());
                if (topB.size() < 2 || stemB.size() < 2)
                    break;
                auto railsOf = [&](std::vector<FPoint> onA, std::vector<FPoint> onB) {
                    return slantLeft ? SatinRails{Polyline{std::move(onA), false}, Polyline{std::move(onB), false}}
                                     : SatinRails{Polyline{std::move(onB), false}, Polyline{std::move(onA), false}};
                };
                std::vector<SatinRails> pieces{railsOf(std::move(topA), std::move(topB)),
                                               railsOf(std::move(stemA), std::move(stemB))};
                return back ? backInSewingOrder(std::move(pieces)) : pieces;
            }
        }
    return {column};
}

std::vector<SatinRails> OutlineSatinConversion::partAcuteCornersOffFreeEnds(
    const std::vector<std::optional<SatinRails>>& columns, std::size_t index, double nearMM, double lastRowShare)
{
    constexpr double kParallelDegrees = 5.0; // the rails' last stretches run the same way
    constexpr double kSlantDegrees = 15.0;   // the end lies at least this far off square to them
    const SatinRails& column = *columns[index];
    // Whether another column's rails come within `nearMM` of the end between `p` and `q`.
    auto butted = [&](FPoint p, FPoint q) {
        const FPoint middle = scaled(add(p, q), 0.5);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (k == index || !columns[k])
                continue;
            for (const Polyline* rail : {&columns[k]->left, &columns[k]->right})
                for (std::size_t i = 0; i + 1 < rail->points.size(); ++i)
                    if (distanceToSegment(middle, rail->points[i], rail->points[i + 1]) <= nearMM)
                        return true;
        }
        return false;
    };
    // The column's back end parted so, or nothing where it is no slanted free end.
    auto partedAtBack = [&](const SatinRails& rails) -> std::optional<std::pair<SatinRails, SatinRails>> {
        const auto& l = rails.left.points;
        const auto& r = rails.right.points;
        if (l.size() < 2 || r.size() < 2)
            return std::nullopt;
        const FPoint wayL = unit(sub(l.back(), l[l.size() - 2])), wayR = unit(sub(r.back(), r[r.size() - 2]));
        if (norm(wayL) == 0 || norm(wayR) == 0 || angleBetween(wayL, wayR) > kParallelDegrees)
            return std::nullopt;
        const FPoint way = unit(add(wayL, wayR));
        // The obtuse corner stands nearer in along the stroke than the acute one.
        const bool obtuseLeft = dot(l.back(), way) < dot(r.back(), way);
        const auto& inner = obtuseLeft ? l : r;
        const auto& outer = obtuseLeft ? r : l;
        const FPoint corner = inner.back(), tip = outer.back();
        const double along = dot(sub(tip, corner), way), across = std::fabs(cross(sub(tip, corner), way));
        if (!(across > 2 * nearMM) || along < std::tan(kSlantDegrees * kPi / 180) * across || butted(corner, tip))
            return std::nullopt;
        // Where the square across the stroke from the corner meets the outer rail.
        const double level = dot(corner, way);
        auto crossing = railCrossingLevel(outer, way, level, true);
        if (!crossing || crossing->at.distance(outer.front()) <= nearMM)
            return std::nullopt;
        std::vector<FPoint> kept = std::move(crossing->before), beyond = std::move(crossing->after);
        if (kept.size() < 2 || beyond.size() < 2)
            return std::nullopt;
        // (The corner's triangle: one rail along the end from the corner towards the tip, the
        // other down the outer side to the tip, its rows turning from square across the stroke
        // to its last along the end, as wide as lettering sews a satin at the font's size or
        // `lastRowShare` of the end: sewn to a point, its rows were widened there about the
        // centre line, up past the end's line.)
        const double endLength = corner.distance(tip);
        const double lastRow = std::max(kNarrowestLetteringSatinMM, lastRowShare * endLength);
        if (endLength <= 2 * kNarrowestLetteringSatinMM || lastRow >= endLength)
            return std::nullopt;
        std::vector<FPoint> alongEnd{corner, add(tip, scaled(sub(corner, tip), lastRow / endLength))};
        auto railsOf = [&](std::vector<FPoint> onInner, std::vector<FPoint> onOuter) {
            return obtuseLeft ? SatinRails{Polyline{std::move(onInner), false}, Polyline{std::move(onOuter), false}}
                              : SatinRails{Polyline{std::move(onOuter), false}, Polyline{std::move(onInner), false}};
        };
        return std::pair{railsOf(inner, std::move(kept)), railsOf(std::move(alongEnd), std::move(beyond))};
    };
    std::vector<SatinRails> pieces;
    SatinRails rest = column;
    if (const auto front = partedAtBack(reversed(column))) {
        pieces.push_back(reversed(front->second));
        rest = reversed(front->first);
    }
    if (const auto back = partedAtBack(rest)) {
        pieces.push_back(back->first);
        pieces.push_back(back->second);
    } else
        pieces.push_back(std::move(rest));
    return pieces;
}

std::vector<SatinRails> OutlineSatinConversion::partStemsAtInnerCorners(const SatinRails& column)
{
    constexpr double kCornerDegrees = 35.0;   // the inner side turns at least this sharply at the corner
    constexpr double kStraightDegrees = 5.0;  // the stem's sides run this straight
    constexpr double kStemWidths = 0.8;       // the inner side runs straight this many widths up to the corner
    constexpr double kBeyondWidths = 1.0;     // and each rail runs on at least this far past the parting
    constexpr double kWiderShare = 1.15;      // the parting is at most this much wider than the stem's top
    // The column's rails parted so behind the stem at their front, or nothing where they turn
    // at no such corner.
    auto partedAfterStem = [&](const SatinRails& rails) -> std::optional<std::pair<SatinRails, SatinRails>> {
        for (const bool innerLeft : {true, false}) {
            const std::vector<FPoint>& inner = innerLeft ? rails.left.points : rails.right.points;
            const std::vector<FPoint>& outer = innerLeft ? rails.right.points : rails.left.points;
            if (inner.size() < 3 || outer.size() < 2)
                continue;
            // The inner side's straight stretch from its front, and the corner where it ends.
            std::size_t k = 1;
            const FPoint way = unit(sub(inner[1], inner[0]));
            while (k + 1 < inner.size() && angleBetween(way, sub(inner[k + 1], inner[k])) <= kStraightDegrees)
                ++k;
            if (k + 1 >= inner.size() || norm(way) == 0)
                continue;
            const FPoint corner = inner[k], turn = sub(inner[k + 1], corner);
            if (angleBetween(way, turn) < kCornerDegrees)
                continue;
            // The stem turns away from its other side, into the bend.
            if (cross(way, turn) * cross(way, sub(outer.front(), inner.front())) >= 0)
                continue;
            const double level = dot(corner, way);
            auto crossing = railCrossingLevel(outer, way, level, false);
            if (!crossing)
                continue;
            const std::size_t i = crossing->segment;
            const FPoint d = sub(outer[i], outer[i - 1]);
            const double width = corner.distance(crossing->at), top = inner.front().distance(outer.front());
            if (angleBetween(way, d) > kStraightDegrees || width > kWiderShare * top ||
                corner.distance(inner.front()) < kStemWidths * width)
                continue;
            std::vector<FPoint> outerBefore = std::move(crossing->before), outerAfter = std::move(crossing->after);
            std::vector<FPoint> innerBefore(inner.begin(), inner.begin() + std::ptrdiff_t(k) + 1);
            std::vector<FPoint> innerAfter(inner.begin() + std::ptrdiff_t(k), inner.end());
            const Polyline afterOuter{outerAfter, false}, afterInner{innerAfter, false};
            if (outerBefore.size() < 2 || outerAfter.size() < 2 || afterOuter.length() < kBeyondWidths * width ||
                afterInner.length() < kBeyondWidths * width)
                continue;
            auto railsOf = [&](std::vector<FPoint> onInner, std::vector<FPoint> onOuter) {
                Polyline in{std::move(onInner), false}, out{std::move(onOuter), false};
                return innerLeft ? SatinRails{std::move(in), std::move(out)} : SatinRails{std::move(out), std::move(in)};
            };
            return std::pair{railsOf(std::move(innerBefore), std::move(outerBefore)),
                             railsOf(std::move(innerAfter), std::move(outerAfter))};
        }
        return std::nullopt;
    };
    if (const auto parted = partedAfterStem(column))
        return {parted->first, parted->second};
    if (const auto parted = partedAfterStem(reversed(column)))
        return backInSewingOrder({parted->first, parted->second});
    return {column};
}

SatinRails OutlineSatinConversion::endsSquaredOffCorners(const SatinRails& column)
{
    constexpr double kCornerDegrees = 60.0;   // the rail turns at least this sharply off the end down the side
    constexpr double kParallelDegrees = 15.0; // the sides leave the end this nearly the same way
    constexpr double kAcrossDegrees = 70.0;   // and the end lies at least this far off them
    SatinRails out = column;
    for (const bool back : {false, true}) {
        SatinRails rails = back ? reversed(out) : out;
        for (const bool acrossLeft : {true, false}) {
            std::vector<FPoint>& a = acrossLeft ? rails.left.points : rails.right.points;
            const std::vector<FPoint>& b = acrossLeft ? rails.right.points : rails.left.points;
            if (a.size() < 3 || b.size() < 2 || a.front().distance(b.front()) > 1e-9)
                continue;
            const FPoint across = sub(a[1], a[0]), side = sub(a[2], a[1]), other = sub(b[1], b[0]);
            if (norm(across) == 0 || norm(side) == 0 || norm(other) == 0 ||
                angleBetween(across, side) < kCornerDegrees || angleBetween(side, other) > kParallelDegrees ||
                angleBetween(across, other) < kAcrossDegrees)
                continue;
            a.erase(a.begin());
            out = back ? reversed(rails) : rails;
            break;
        }
    }
    return out;
}

void OutlineSatinConversion::pointEndsAlongCuts(std::vector<std::optional<SatinRails>>& columns)
{
    // (The longest row must come out at most this share of what it was.)
    constexpr double kShorterShare = 0.6;
    for (auto& column : columns) {
        if (!column || column->left.points.size() < 2 || column->right.points.size() < 2)
            continue;
        const double was = widestSpan(*column);
        std::optional<SatinRails> best;
        double bestSpan = kShorterShare * was;
        for (const bool front : {true, false})
            for (const bool leftRunsOn : {true, false}) {
                SatinRails trial = *column;
                if (!pointedEnd(trial, front, leftRunsOn))
                    continue;
                if (const double span = widestSpan(trial); span < bestSpan) {
                    bestSpan = span;
                    best = std::move(trial);
                }
            }
        if (best)
            column = std::move(best);
    }
}

std::vector<SatinRails> OutlineSatinConversion::partHeadOverStem(const std::vector<std::optional<SatinRails>>& columns,
                                                                std::size_t index, double nearMM)
{
    const SatinRails& head = *columns[index];
    for (const bool fromEnd : {false, true})
        for (const bool topLeft : {true, false}) {
            // The head turned to run from the spur's tip to the corner over the stem's end.
            const SatinRails turned = fromEnd ? turnedRound(head) : head;
            const std::vector<FPoint>& top = topLeft ? turned.left.points : turned.right.points;
            const std::vector<FPoint>& under = topLeft ? turned.right.points : turned.left.points;
            if (top.size() < 3 || under.size() < 3 || top.back().distance(under.back()) > nearMM)
                continue;
            const FPoint side = under[under.size() - 2], corner = under.back();
            // The stem: a column one of whose ends is the under rail's last stretch; its side
            // runs on up from `side`.
            const std::optional<FPoint> up = stemSideEndingAt(columns, index, side, corner, nearMM);
            if (!up || norm(*up) == 0)
                continue;
            // Where the stem's side, run on up, meets the top rail short of its last stretch.
            std::optional<std::pair<std::size_t, FPoint>> meet;
            for (std::size_t j = 0; j + 2 < top.size() && !meet; ++j) {
                const FPoint d = sub(top[j + 1], top[j]);
                const double denominator = cross(*up, d);
                if (std::fabs(denominator) < 1e-12)
                    continue;
                const FPoint w = sub(top[j], side);
                const double along = cross(w, d) / denominator, t = cross(w, *up) / denominator;
                if (along > nearMM && t > 0 && t <= 1)
                    meet = std::pair{j, add(top[j], scaled(d, t))};
            }
            if (!meet)
                continue;
            const auto [j, at] = *meet;
            if (at.distance(top.front()) <= nearMM || at.distance(top[j + 1]) <= nearMM)
                continue;
            // The spur, from its tip to the line; the stem's top, from the top down to the stem's end.
            std::vector<FPoint> spurTop(top.begin(), top.begin() + std::ptrdiff_t(j) + 1);
            spurTop.push_back(at);
            // (The spur's underside ends where it first reaches the line: sewn on up the line to
            // the stem's end, its last rows piled along it.)
            std::vector<FPoint> spurUnder(under.begin(), under.end() - 1);
            while (spurUnder.size() > 2 && std::fabs(cross(*up, sub(spurUnder[spurUnder.size() - 2], side))) <= nearMM / 2)
                spurUnder.pop_back();
            std::vector<FPoint> outer(top.begin() + std::ptrdiff_t(j) + 1, top.end() - 1);
            outer.push_back(corner);
            const std::vector<FPoint> inner{at, side};
            SatinRails spur = topLeft ? SatinRails{Polyline{spurTop, false}, Polyline{spurUnder, false}}
                                      : SatinRails{Polyline{spurUnder, false}, Polyline{spurTop, false}};
            SatinRails stemTop{Polyline{outer, false}, Polyline{inner, false}};
            if (leftHanded(stemTop) != leftHanded(turned))
                std::swap(stemTop.left, stemTop.right);
            if (fromEnd)
                return {turnedRound(std::move(stemTop)), turnedRound(std::move(spur))};
            return {std::move(spur), std::move(stemTop)};
        }
    return {head};
}

std::vector<SatinRails> OutlineSatinConversion::runLegOnThroughVertex(const std::vector<std::optional<SatinRails>>& columns,
                                                                     std::size_t index, double nearMM)
{
    const SatinRails& vertex = *columns[index];
    std::vector<FPoint> ring = ringOf(vertex).points;
    for (std::size_t i = 0; i < ring.size() && ring.size() > 1;)
        if (ring[i].distance(ring[(i + 1) % ring.size()]) <= 1e-9)
            ring.erase(ring.begin() + std::ptrdiff_t(i));
        else
            ++i;
    const std::size_t n = ring.size();
    if (n < 5)
        return {vertex};
    auto nearestOnRing = [&](FPoint p) {
        std::size_t at = 0;
        for (std::size_t i = 1; i < n; ++i)
            if (ring[i].distance(p) < ring[at].distance(p))
                at = i;
        return at;
    };
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (k == index || !columns[k] || columns[k]->left.points.size() < 2 || columns[k]->right.points.size() < 2)
            continue;
        for (const bool front : {true, false})
            for (const bool innerLeft : {true, false}) {
                // The leg's end: its outer corner and its inner one, both on the vertex's outline
                // next to each other, and the leg's inner side's way on into the vertex.
                const auto& in = innerLeft ? columns[k]->left.points : columns[k]->right.points;
                const auto& out = innerLeft ? columns[k]->right.points : columns[k]->left.points;
                const FPoint innerCorner = front ? in.front() : in.back(), outerCorner = front ? out.front() : out.back();
                const double width = innerCorner.distance(outerCorner);
                if (width <= 2 * nearMM)
                    continue;
                const std::size_t b = nearestOnRing(innerCorner), a = nearestOnRing(outerCorner);
                if (ring[b].distance(innerCorner) > nearMM || ring[a].distance(outerCorner) > nearMM)
                    continue;
                // The outline runs from the inner corner on round the outer one (`way`), the
                // other way into the crotch.
                int way = 0;
                if (a == (b + 1) % n)
                    way = 1;
                else if (b == (a + 1) % n)
                    way = -1;
                else
                    continue;
                // The inner side's last stretch, up to a width back from the end.
                std::size_t back = front ? 1 : in.size() - 2;
                const int inward = front ? 1 : -1;
                while (back > 0 && back + 1 < in.size() && in[back].distance(innerCorner) < width)
                    back = std::size_t(std::ptrdiff_t(back) + inward);
                const FPoint along = unit(sub(innerCorner, in[back]));
                if (norm(along) == 0)
                    continue;
                const FPoint normal = perpendicular(along);
                const FPoint origin = ring[b];
                auto off = [&](FPoint p) { return dot(sub(p, origin), normal); };
                // Where the inner side, run on, leaves the vertex: its furthest crossing of the outline.
                double furthest = nearMM;
                std::optional<std::pair<std::size_t, FPoint>> exit;
                for (std::size_t i = 0; i < n; ++i) {
                    const FPoint p = ring[i], q = ring[(i + 1) % n];
                    const double sp = off(p), sq = off(q);
                    if (std::min(sp, sq) > nearMM || std::max(sp, sq) < -nearMM ||
                        (std::fabs(sp) <= nearMM && std::fabs(sq) <= nearMM))
                        continue;
                    FPoint hit = std::fabs(sp) <= nearMM ? p : std::fabs(sq) <= nearMM ? q : add(p, scaled(sub(q, p), sp / (sp - sq)));
                    const double t = dot(sub(hit, origin), along);
                    if (t > furthest) {
                        furthest = t;
                        exit = std::pair{i, hit};
                    }
                }
                if (!exit || furthest < width)
                    continue;
                // The outline with the exit on it.
                std::vector<FPoint> around = ring;
                std::size_t bb = b, ee = exit->first;
                if (const std::size_t next = (exit->first + 1) % n; exit->second.distance(ring[exit->first]) > nearMM) {
                    if (exit->second.distance(ring[next]) <= nearMM)
                        ee = next;
                    else {
                        around.insert(around.begin() + std::ptrdiff_t(exit->first) + 1, exit->second);
                        ee = exit->first + 1;
                        if (b > exit->first)
                            ++bb;
                    }
                }
                const std::size_t m = around.size();
                auto stepM = [&](std::size_t i, int by) {
                    return std::size_t((std::ptrdiff_t(i) + by + std::ptrdiff_t(m)) % std::ptrdiff_t(m));
                };
                // The leg run on: round the outer corner to the exit; the rest, from the exit back
                // into the crotch, ending where it meets the line again.
                std::vector<FPoint> onward, rest;
                for (std::size_t i = stepM(bb, way); i != ee; i = stepM(i, way))
                    onward.push_back(around[i]);
                for (std::size_t i = stepM(ee, way); i != bb; i = stepM(i, way))
                    rest.push_back(around[i]);
                while (!rest.empty() && std::fabs(off(rest.back())) <= nearMM && rest.size() > 1 &&
                       std::fabs(off(rest[rest.size() - 2])) <= nearMM)
                    rest.pop_back();
                if (onward.size() < 2 || rest.size() < 3 || std::fabs(off(rest.back())) > nearMM)
                    continue;
                const FPoint exitPoint = around[ee];
                SatinRails runOn{Polyline{onward, false}, Polyline{{around[bb], exitPoint}, false}};
                // The rest sewn from the other leg's end where it lies along it, else from the
                // crotch, to a point at the exit.
                std::size_t from = rest.size() - 2;
                for (std::size_t i = 0; i + 1 < rest.size(); ++i)
                    if (rest[i].distance(rest[i + 1]) > 2 * nearMM)
                        for (std::size_t j = 0; j < columns.size(); ++j) {
                            if (j == k || j == index || !columns[j] || columns[j]->left.points.size() < 2 ||
                                columns[j]->right.points.size() < 2)
                                continue;
                            const auto& l = columns[j]->left.points;
                            const auto& r = columns[j]->right.points;
                            for (const auto& [p, q] : {std::pair{l.front(), r.front()}, std::pair{l.back(), r.back()}})
                                if ((p.distance(rest[i]) <= nearMM && q.distance(rest[i + 1]) <= nearMM) ||
                                    (q.distance(rest[i]) <= nearMM && p.distance(rest[i + 1]) <= nearMM))
                                    from = i;
                        }
                std::vector<FPoint> one(rest.begin(), rest.begin() + std::ptrdiff_t(from) + 1);
                std::reverse(one.begin(), one.end());
                one.push_back(exitPoint);
                std::vector<FPoint> other(rest.begin() + std::ptrdiff_t(from) + 1, rest.end());
                other.push_back(exitPoint);
                SatinRails wedge{Polyline{one, false}, Polyline{other, false}};
                // Only where neither piece's rows run longer than the leg is wide, nor the
                // rest's longer than its start.
                if (widestSpan(runOn) > width + 2 * nearMM ||
                    widestSpan(wedge) > wedge.left.points.front().distance(wedge.right.points.front()) + nearMM)
                    continue;
                if (leftHanded(runOn) != leftHanded(vertex))
                    std::swap(runOn.left, runOn.right);
                if (leftHanded(wedge) != leftHanded(vertex))
                    std::swap(wedge.left, wedge.right);
                // Sewn on from the leg's neighbour before the vertex: the rest after the column
                // sewn before, the leg's run on end last where the leg comes after.
                if (k > index)
                    return {std::move(wedge), turnedRound(std::move(runOn))};
                return {std::move(runOn), std::move(wedge)};
            }
    }
    return {vertex};
}

std::vector<SatinRails> OutlineSatinConversion::partStemTopsOffDiagonals(
    const std::vector<std::optional<SatinRails>>& columns, std::size_t index, double nearMM, bool endAlongLine)
{
    constexpr double kSquareCutDegrees = 70.0; // the stem's side meets its cut at least this squarely
    constexpr double kShortestLineShare = 0.5; // of the cut's width: the line up the head is at least this long
    const SatinRails& column = *columns[index];
    for (const bool back : {false, true})
        for (const bool cutLeft : {true, false}) {
            const SatinRails rails = back ? reversed(column) : column;
            const std::vector<FPoint>& a = cutLeft ? rails.left.points : rails.right.points;
            const std::vector<FPoint>& b = cutLeft ? rails.right.points : rails.left.points;
            if (a.size() < 4 || b.size() < 2)
                continue;
            for (std::size_t i = 1; i + 2 < a.size(); ++i) {
                // The stem: a column one of whose ends lies along this stretch of the rail, its
                // side at `a[i]` running on up along `up`.
                // (A stem whose side ends on a fillet, off the cut's corner or turning off square
                // to the cut, is read over its side's straight stretch, and taken only under a
                // flat top, below: a bowl leaving a stem's foot over a fillet, the shoulder of a
                // "5", had its rows cut along the line where they turned round into the bowl.)
                const FPoint cut = sub(a[i + 1], a[i]);
                const double width = norm(cut);
                auto squareToCut = [&](const std::optional<FPoint>& way) {
                    return way && norm(*way) > 0 && angleBetween(*way, cut) >= kSquareCutDegrees &&
                           angleBetween(*way, cut) <= 180 - kSquareCutDegrees;
                };
                FPoint through;
                std::optional<FPoint> up = stemSideEndingAt(columns, index, a[i], a[i + 1], nearMM);
                const bool onFillet = !squareToCut(up);
                if (onFillet)
                    up = stemSideEndingAt(columns, index, a[i], a[i + 1], nearMM, &through);
                if (width <= 2 * nearMM || !squareToCut(up))
                    continue;
                // The line starts where the stem's side, run on straight, crosses the cut (the
                // cut's corner, or further along it where the stem's side ends on a fillet).
                FPoint from = a[i];
                if (const double t = cross(sub(through, a[i]), *up) / cross(cut, *up);
                    onFillet && t * width > nearMM && t < 0.5)
                    from = add(a[i], scaled(cut, t));
                // The nearest place the line meets the rest of the column's outline: the other
                // rail, or the column's end between the rails (not the rail beyond the cut).
                struct Meet {
                    double along = std::numeric_limits<double>::infinity();
                    std::size_t segment = 0;
                    FPoint at;
                    bool onOther = false;
                };
                Meet meet;
                auto consider = [&](FPoint p, FPoint q, std::size_t segment, bool onOther) {
                    const FPoint d = sub(q, p);
                    const double denominator = cross(*up, d);
                    if (std::fabs(denominator) < 1e-12)
                        return;
                    const FPoint w = sub(p, from);
                    const double along = cross(w, d) / denominator, t = cross(w, *up) / denominator;
                    if (along > nearMM && t >= 0 && t <= 1 && along < meet.along)
                        meet = Meet{along, segment, add(p, scaled(d, t)), onOther};
                };
                for (std::size_t j = i + 1; j + 1 < a.size(); ++j)
                    consider(a[j], a[j + 1], j, false);
                const double pastRail = meet.along;
                meet = Meet{};
                consider(a.back(), b.back(), 0, false);
                for (std::size_t j = 0; j + 1 < b.size(); ++j)
                    consider(b[j], b[j + 1], j, true);
                if (!std::isfinite(meet.along) || pastRail < meet.along || meet.along < kShortestLineShare * width)
                    continue;
                // The diagonal's end, sewn to the line; the stem's head, from its cut up to the end.
                std::vector<FPoint> endA(a.begin(), a.begin() + std::ptrdiff_t(i) + 1), endB;
                if (from != a[i])
                    endA.push_back(from);
                endA.push_back(meet.at);
                std::vector<FPoint> headA(a.begin() + std::ptrdiff_t(i) + 1, a.end()), headB{from, meet.at};
                bool flatTop = false;
                if (meet.onOther) {
                    endB.assign(b.begin(), b.begin() + std::ptrdiff_t(meet.segment) + 1);
                    endB.push_back(meet.at);
                    // Where the other rail runs on from the line straight across the stem's
                    // head, square to its side, up to the column's end (the flat top over the
                    // stem of a "1", its flag's top edge running on over it), that stretch is
                    // the head's end: its rails end at the top's corners, its rows level with
                    // the stem's, where paired round the top they fanned from it to the side.
                    const FPoint top = sub(b.back(), meet.at);
                    flatTop = norm(top) > 2 * nearMM && angleBetween(*up, top) >= kSquareCutDegrees &&
                              angleBetween(*up, top) <= 180 - kSquareCutDegrees;
                    for (std::size_t j = meet.segment + 1; j < b.size() && flatTop; ++j)
                        flatTop = distanceToSegment(b[j], meet.at, b.back()) <= nearMM;
                    // (With `endAlongLine`, the diagonal's end then ends along the line, its
                    // rows turning to lie along it, where sewn to a point at the top they fan
                    // from the line.)
                    if (flatTop) {
                        headA.push_back(b.back());
                        if (endAlongLine)
                            endA.pop_back();
                    } else
                        headB.insert(headB.end(), b.begin() + std::ptrdiff_t(meet.segment) + 1, b.end());
                } else {
                    endB = b;
                }
                if ((onFillet || endAlongLine) && !flatTop)
                    continue;
                auto railsOf = [&](std::vector<FPoint> onA, std::vector<FPoint> onB) {
                    return cutLeft ? SatinRails{Polyline{std::move(onA), false}, Polyline{std::move(onB), false}}
                                   : SatinRails{Polyline{std::move(onB), false}, Polyline{std::move(onA), false}};
                };
                // (Neither piece a sliver: each rail runs on further than the stem's end lies off it.)
                const SatinRails endPiece = railsOf(endA, endB), headPiece = railsOf(headA, headB);
                if (std::min({endPiece.left.length(), endPiece.right.length(), headPiece.left.length(),
                              headPiece.right.length()}) <= nearMM)
                    continue;
                // (Each sewn from its far end: the diagonal's end from the line back down the
                // diagonal, the head from its top down to the cut, where the stem goes on.)
                std::vector<SatinRails> pieces{turnedRound(endPiece), turnedRound(headPiece)};
                return back ? backInSewingOrder(std::move(pieces)) : pieces;
            }
        }
    return {column};
}

void OutlineSatinConversion::seatEndsAcrossStrokes(std::vector<std::optional<SatinRails>>& columns, double shorterShare)
{
    // (An end is slid by at most this many of a rail's points.)
    constexpr std::size_t kMostSlid = 4;
    // (Slid opposite a pointed end, an end keeps at least this share of its width: a column
    // closed at both ends, a lens, cannot be widened to the narrowest satin lettering sews at
    // small sizes and sews as a run along its middle, leaving its area bare.)
    constexpr double kOpenEndShare = 0.25;
    auto endWidth = [](const SatinRails& rails, bool front) {
        return front ? rails.left.points.front().distance(rails.right.points.front())
                     : rails.left.points.back().distance(rails.right.points.back());
    };
    // The end's corner on `from` moved `count` points along it onto the other rail.
    auto slid = [](SatinRails rails, bool front, bool fromLeft, std::size_t count) {
        auto& from = fromLeft ? rails.left.points : rails.right.points;
        auto& onto = fromLeft ? rails.right.points : rails.left.points;
        if (front) {
            onto.insert(onto.begin(), std::make_reverse_iterator(from.begin() + std::ptrdiff_t(count)),
                        std::make_reverse_iterator(from.begin()));
            from.erase(from.begin(), from.begin() + std::ptrdiff_t(count));
        } else {
            onto.insert(onto.end(), from.rbegin(), from.rbegin() + std::ptrdiff_t(count));
            from.erase(from.end() - std::ptrdiff_t(count), from.end());
        }
        return rails;
    };
    for (auto& column : columns) {
        if (!column || column->left.points.size() < 2 || column->right.points.size() < 2)
            continue;
        const double was = widestSpan(*column);
        std::optional<SatinRails> best;
        double bestSpan = shorterShare * was;
        auto consider = [&](SatinRails trial) {
            if (const double span = widestSpan(trial); span < bestSpan) {
                bestSpan = span;
                best = std::move(trial);
            }
        };
        // Each end pointed (or neither), the other slid either way.
        for (int pointed = -1; pointed < 4; ++pointed) {
            SatinRails start = *column;
            const bool pointedFront = pointed < 2;
            if (pointed >= 0 && !pointedEnd(start, pointedFront, pointed % 2 == 0))
                continue;
            for (const bool front : {true, false}) {
                if (pointed >= 0 && front == pointedFront)
                    continue;
                for (const bool fromLeft : {true, false}) {
                    const auto& from = fromLeft ? start.left.points : start.right.points;
                    for (std::size_t count = 1; count <= kMostSlid && count + 2 <= from.size(); ++count) {
                        SatinRails trial = slid(start, front, fromLeft, count);
                        if (pointed < 0 || endWidth(trial, front) >= kOpenEndShare * endWidth(start, front))
                            consider(std::move(trial));
                    }
                }
            }
        }
        if (best)
            column = std::move(best);
    }
}

SatinRails OutlineSatinConversion::pairedFromSeam(const SatinRails& column, const std::vector<Polyline>& seam, double nearMM,
                                                  double shorterShare)
{
    std::vector<FPoint> ring;
    for (const FPoint& p : ringOf(column).points)
        if (ring.empty() || ring.back().distance(p) > 1e-9)
            ring.push_back(p);
    while (ring.size() > 1 && ring.back().distance(ring.front()) <= 1e-9)
        ring.pop_back();
    const std::size_t n = ring.size();
    if (n < 5 || seam.empty())
        return column;
    std::vector<const Polyline*> seamRings;
    for (const Polyline& line : seam)
        seamRings.push_back(&line);
    const Outline letter(seamRings);
    std::vector<bool> near(n);
    for (std::size_t i = 0; i < n; ++i)
        near[i] = letter.distance(ring[i]) <= nearMM;
    // The longest run of points along the seam, going round the ring: the column's new start.
    std::size_t runStart = 0, runLength = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!near[i] || near[(i + n - 1) % n])
            continue;
        std::size_t length = 0;
        while (length < n && near[(i + length) % n])
            ++length;
        if (length > runLength) {
            runStart = i;
            runLength = length;
        }
    }
    if (runLength < 2 || runLength + 4 > n)
        return column;
    // The rest of the ring, from the run's last point round to its first.
    std::vector<FPoint> rest;
    for (std::size_t k = runLength - 1; k <= n; ++k)
        rest.push_back(ring[(runStart + k) % n]);
    const std::size_t m = rest.size();
    // The end: a nearly straight stretch of the rest, its points within a tenth of its length
    // of the line across it, whose widest span comes out least.
    // (A column whose widest row is the one across its start, along the seam, stands its rows
    // across the stroke from the seam and is kept where it comes out narrower at all: Noto
    // Sans's "Ç", its neck as wide where it meets the bowl as its diagonal rows were long.)
    constexpr double kStraightShare = 0.1, kSeamRowSlackMM = 1e-6;
    const double was = widestSpan(column), seamRow = rest.front().distance(rest.back());
    std::optional<SatinRails> best;
    double bestSpan = was;
    for (std::size_t k = 1; k + 2 < m; ++k)
        for (std::size_t l = k + 1; l + 1 < m; ++l) {
            const double across = rest[k].distance(rest[l]);
            bool straight = across > 0;
            for (std::size_t i = k + 1; i < l && straight; ++i) {
                const FPoint d = sub(rest[l], rest[k]);
                straight = std::fabs(cross(d, sub(rest[i], rest[k]))) / across <= kStraightShare * across &&
                           dot(d, sub(rest[i], rest[k])) >= 0 && dot(d, sub(rest[i], rest[l])) <= 0;
            }
            if (!straight)
                continue;
            SatinRails trial = column;
            trial.left.points.assign(rest.begin(), rest.begin() + std::ptrdiff_t(k) + 1);
            trial.right.points.assign(rest.rbegin(), rest.rbegin() + std::ptrdiff_t(m - l));
            if (const double span = widestSpan(trial);
                span < bestSpan && (span <= shorterShare * was || span <= seamRow + kSeamRowSlackMM)) {
                bestSpan = span;
                best = std::move(trial);
            }
        }
    return best ? *best : column;
}

OutlineSatinConversion::Result OutlineSatinConversion::convert(const std::vector<PolygonGeometry::Region>& regions,
                                                               const Options& options, const std::string& name)
{
    if (!std::isfinite(options.maxSatinWidthMM) || !(options.maxSatinWidthMM > options.minSatinWidthMM) ||
        !(options.minSatinWidthMM >= 0) || !std::isfinite(options.weightMM) || std::fabs(options.weightMM) > 5.0 ||
        !std::isfinite(options.partGapMM) || options.partGapMM < 0)
        throw GenerationError::invalidParameter("Use a positive satin width range and a weight within ±5 mm.");

    std::vector<PolygonGeometry::Region> shapes = regions;
    if (options.weightMM != 0 && !regions.empty()) {
        std::vector<Polyline> rings;
        for (const auto& region : regions) {
            rings.push_back(region.outline);
            rings.insert(rings.end(), region.holes.begin(), region.holes.end());
        }
        shapes = PolygonGeometry::execute(PolygonGeometry::Operation::offset, rings, {}, options.weightMM / 2,
                                          PolygonGeometry::Join::round, PolygonGeometry::Winding::nonZero);
    }
    try {
        auto apart = partsSetApart(shapes, options.partGapMM);
        shapes = std::move(apart);
    } catch (const PolygonGeometry::Failure&) {
        // The parts stay as drawn.
    }

    Result result;
    for (const auto& region : shapes) {
        checkCancellation();
        if (region.outline.points.size() < 3)
            continue;
        for (Piece& piece : convertRegion(region, options, result.necks)) {
            const std::size_t n = result.objects.size();
            ObjectBase base(Uuid::random(), n == 0 ? name : name + " " + formatInteger(std::int64_t(n) + 1), 0,
                            Provenance::authored, true, false);
            if (piece.rails) {
                SatinParameters parameters = options.satin;
                if (piece.dot) {
                    parameters.pullCompensation = 0;
                    parameters.pullCompensationPercent.reset();
                }
                if (piece.bare)
                    parameters.underlay.kinds.clear();
                // Where rows come out longer than the widest satin (rails paired at equal
                // shares of their lengths part further than the stroke is wide round a serif or
                // into a junction, or the letter is sewn larger than converted), the satin
                // divides them.
                parameters.maxColumnWidth = std::min(parameters.maxColumnWidth, longestCoverStitchMM(options, parameters));
                result.objects.emplace_back(SatinObject(std::move(base), std::move(*piece.rails), std::move(parameters)));
            } else {
                result.objects.emplace_back(
                    FillObject(std::move(base), piece.area.outline, piece.area.holes, options.fill));
                result.fallbacks.emplace_back(piece.reason);
            }
        }
    }
    // The pieces of one call form one letter or shape; the thread is cut before it.
    if (!result.objects.empty())
        result.objects.front().modifyBase([](ObjectBase& base) { base.trimBefore = true; });
    return result;
}

} // namespace qm
