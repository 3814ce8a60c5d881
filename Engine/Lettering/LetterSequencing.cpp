#include "Engine/Lettering/LetterSequencing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <queue>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "Engine/Generation/EntryExitTravel.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Generation/TravelTrims.h"
#include "Engine/Geometry/PathLength.h"
#include "Engine/Geometry/PathSimplification.h"
#include "Engine/Lettering/SatinWidth.h"
#include "Engine/Model/DesignObject.h"

namespace qm {
namespace {

FPoint midpoint(const FPoint& a, const FPoint& b)
{
    return FPoint{(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// Room for rounding where a box or a bound decides what need not be worked out.
constexpr double kRoundingMM = 1e-9;
// Pieces whose ends are this close follow each other without travel worth the name.
constexpr double kTouchingMM = 0.5;
// Samples along a column's centre line for routed travel.
constexpr double kCentreSampleMM = 2.0;
// The most nodes a route along columns is searched over (its search grows as their square).
constexpr std::size_t kMostRouteNodes = 600;
// The longest straight step of routed travel between two columns: from the centre of one
// wide column across to that of another it abuts (a "K"'s arm to its stem at 25 mm).
constexpr double kLongestLinkMM = 5.0;
// What a cut costs an order of pieces; an order is mended only for a gain worth a jump or
// more (not for a column turned round to save a fraction of a millimetre).
constexpr double kCutCost = 30;
constexpr double kWorthMending = 3;
// An order taken from among the others found is then mended for any gain above this.
constexpr double kWorthPolishing = 0.5;
// An order is mended where a step costs this or more: a cut, a jump, or travel on top of
// stitching already sewn.
constexpr double kMendedStepCost = 3;
// How many orders found before the cheapest are mended too where it keeps such a step.
constexpr std::size_t kMendedOrders = 3;
// Travel longer than this is trimmed wherever it lies.
constexpr double kLongestUncutTravelMM = 10.0;
// Points along a travel's straight line tested for cover while ordering, half a sample
// counted bare where the travel leaves from bare cloth. (Sampled as finely as hidden travel
// is, without that half sample, the orders found cut or jump more often.)
constexpr BareSampling kCoverSampling{0.5, 0.25};
// The widest gap between pieces of a letter that travel under them may cross: strokes this
// close read as touching (the layout's router steps across as much).
constexpr double kLetterGapMM = 1.2;
// Pieces whose outlines come this close touch (those cut from one outline share their cut).
constexpr double kTouchingPiecesMM = 0.1;

struct Box {
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    void add(const FPoint& p)
    {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    bool holds(const FPoint& p) const { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; }
    // Whether `p` lies within `room` of the box.
    bool holds(const FPoint& p, double room) const
    {
        return p.x >= minX - room && p.x <= maxX + room && p.y >= minY - room && p.y <= maxY + room;
    }
    // Whether `other` comes within `room` of the box.
    bool meets(const Box& other, double room) const
    {
        return minX <= other.maxX + room && maxX >= other.minX - room && minY <= other.maxY + room &&
               maxY >= other.minY - room;
    }
};

// The part of the letter each piece belongs to: the first of `parts` (the areas of the parts
// the glyph draws apart, each as rings) that holds the piece's start, else the one nearest it.
// All 0 without parts.
std::vector<std::size_t> partsOfLetter(const std::vector<DesignObject>& pieces,
                                       const std::vector<std::vector<Polyline>>& parts)
{
    std::vector<std::size_t> out(pieces.size(), 0);
    if (parts.size() < 2)
        return out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto ends = pieceEnds(pieces[i]);
        if (!ends)
            continue;
        const FPoint p = ends->start;
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t part = 0; part < parts.size(); ++part)
            for (const auto& ring : parts[part]) {
                bool inside = false;
                double d = std::numeric_limits<double>::infinity();
                for (std::size_t a = 0, b = ring.points.size() - 1; a < ring.points.size(); b = a++) {
                    const FPoint u = ring.points[b], v = ring.points[a];
                    if ((u.y > p.y) != (v.y > p.y) && p.x < u.x + (p.y - u.y) * (v.x - u.x) / (v.y - u.y))
                        inside = !inside;
                    const FPoint e{v.x - u.x, v.y - u.y};
                    const double ee = e.x * e.x + e.y * e.y;
                    const double t = ee > 0 ? std::clamp(((p.x - u.x) * e.x + (p.y - u.y) * e.y) / ee, 0.0, 1.0) : 0.0;
                    d = std::min(d, p.distance(FPoint{u.x + t * e.x, u.y + t * e.y}));
                }
                if (inside)
                    d = 0;
                if (d < nearest) {
                    nearest = d;
                    out[i] = part;
                }
            }
    }
    return out;
}

// The point of `path` nearest `p`, with the index of the segment it lies on and its distance.
struct PathPoint {
    FPoint point;
    std::size_t segment = 0;
    double distance = std::numeric_limits<double>::infinity();
};

PathPoint nearestOnPath(const std::vector<FPoint>& path, const FPoint& p)
{
    // (Compared squared; the root is taken once, of the nearest.)
    PathPoint out;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const FPoint& a = path[i - 1];
        const FPoint& b = path[i];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length2 = dx * dx + dy * dy;
        const double t =
            length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
        const FPoint q{a.x + dx * t, a.y + dy * t};
        const double ex = q.x - p.x, ey = q.y - p.y;
        if (const double d2 = ex * ex + ey * ey; d2 < out.distance)
            out = {q, i - 1, d2};
    }
    if (out.distance < std::numeric_limits<double>::infinity())
        out.distance = out.point.distance(p);
    return out;
}

// Another piece's end this near an open run sewn out and back is where the run is entered.
constexpr double kRunEntryReachMM = 2.5;
// Run stitches shorter than this pile thread up.
constexpr double kShortestRunStitchMM = 0.35;
// A run split shorter than this would sew stitches too short to lie cleanly.
constexpr double kShortestSplitRunMM = 1.0;
// How far beside a column's centre line a piece's end may lie for travel to step onto it: a
// gap travel crosses, beyond half a column's width.
constexpr double kColumnReachMM = kLetterGapMM + 0.5;
// The most pieces of a letter that are ordered: a serif capital converted at a small size
// sews its stems, bars and slab serifs as pieces of their own (two dozen at most).
constexpr std::size_t kMostOrderedPieces = 24;
// The most pieces a letter is sequenced in once its runs are split: 16, or a few more than a
// letter of more than 12 pieces was given.
constexpr std::size_t kMostSequencedPieces = 16;
constexpr std::size_t kMostSplitPieces = kMostOrderedPieces + 4;
std::size_t mostSequencedPieces(std::size_t given)
{
    return std::clamp(given + 4, kMostSequencedPieces, kMostSplitPieces);
}

// An open run sewn out and back (an even number of passes) ends where it starts, so entered
// at a tip it leaves the needle there, far from the stem a serif drawn apart from it belongs
// to. Sewn out and back each way from the point nearest where another piece starts or ends,
// it covers the same line and ends at that point instead: such a run is split there into two
// (or turned to start at the tip another piece comes near, or parted into its passes).
// Another piece's end may come near inside the run elsewhere too: each such place is
// returned as another way to split it, and `forced` splits one run there instead (each part
// sewn from it parted into its passes where a piece lies near the part's far tip).
struct SplitChoice {
    std::size_t run = 0;
    FPoint anchor;
};
// The most other ways to split a letter's runs that are tried.
constexpr std::size_t kMostSplitChoices = 6;

std::vector<SplitChoice> splitOutAndBackRuns(std::vector<DesignObject>& pieces, const std::optional<SplitChoice>& forced)
{
    std::vector<SplitChoice> choices;
    std::vector<std::vector<FPoint>> anchors;
    for (const auto& piece : pieces) {
        std::vector<FPoint> points;
        if (const auto e = pieceEnds(piece)) {
            points.push_back(e->start);
            points.push_back(e->end);
            if (const auto* run = piece.as<RunObject>(); run && !run->path.points.empty())
                points.push_back(run->path.points.back());
        }
        anchors.push_back(std::move(points));
    }
    // The lines each piece lies along: a run's path, a satin's rails.
    std::vector<std::vector<const std::vector<FPoint>*>> lines(pieces.size());
    for (std::size_t j = 0; j < pieces.size(); ++j) {
        if (const auto* run = pieces[j].as<RunObject>(); run && !run->curve)
            lines[j].push_back(&run->path.points);
        if (const auto* satin = pieces[j].as<SatinObject>())
            lines[j] = {&satin->rails.left.points, &satin->rails.right.points};
    }
    // How near the point comes to another piece than `i`: its ends or the lines it lies along.
    auto reach = [&](std::size_t i, const FPoint& p) {
        double out = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < pieces.size(); ++j)
            if (j != i) {
                for (const auto& a : anchors[j])
                    out = std::min(out, a.distance(p));
                for (const auto* line : lines[j])
                    out = std::min(out, nearestOnPath(*line, p).distance);
            }
        return out;
    };
    std::vector<DesignObject> out;
    out.reserve(pieces.size() + 4);
    const std::size_t most = mostSequencedPieces(pieces.size());
    std::size_t left = most - std::min(most, pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto* run = pieces[i].as<RunObject>();
        if (!run || left == 0 || run->curve || run->path.closed || run->parameters.passes % 2 != 0 ||
            run->path.points.size() < 2) {
            out.push_back(pieces[i]);
            continue;
        }
        const auto& q = run->path.points;
        // The run parted at a point of it: the way from there to each tip. A corner next to
        // the point is left out: the first stitch from it would be too short to sew cleanly.
        auto halves = [&](const PathPoint& at) {
            std::pair<std::vector<FPoint>, std::vector<FPoint>> parts{{at.point}, {at.point}};
            for (std::size_t k = at.segment + 1; k-- > 0;)
                if (q[k].distance(at.point) >= kShortestRunStitchMM || k == 0)
                    parts.first.push_back(q[k]);
            for (std::size_t k = at.segment + 1; k < q.size(); ++k)
                if (q[k].distance(at.point) >= kShortestRunStitchMM || k + 1 == q.size())
                    parts.second.push_back(q[k]);
            return parts;
        };
        auto tooShort = [](const std::vector<FPoint>& path) {
            return path.size() < 2 || pathLength(path) < kShortestSplitRunMM;
        };
        // Where another piece's end comes nearest the run, or where a tip of the run comes
        // nearest another piece (a bowl drawn up to its stem).
        PathPoint best;
        for (std::size_t j = 0; j < pieces.size(); ++j)
            if (j != i)
                for (const auto& p : anchors[j])
                    if (const auto found = nearestOnPath(q, p); found.distance < best.distance)
                        best = found;
        for (const bool front : {true, false}) {
            const FPoint& tip = front ? q.front() : q.back();
            if (const double d = reach(i, tip); d < best.distance)
                best = {tip, front ? 0 : q.size() - 2, d};
        }
        const bool isForced = forced && forced->run == i;
        if (isForced)
            best = nearestOnPath(q, forced->anchor);
        if (best.distance > kRunEntryReachMM) {
            out.push_back(pieces[i]);
            continue;
        }
        // The other places inside the run that another piece's end comes near.
        if (!forced)
            for (std::size_t j = 0; j < pieces.size(); ++j)
                for (const auto& p : anchors[j]) {
                    if (j == i)
                        break;
                    const auto found = nearestOnPath(q, p);
                    if (found.distance > kRunEntryReachMM || found.point.distance(best.point) < kShortestSplitRunMM)
                        continue;
                    const auto [front, back] = halves(found);
                    if (tooShort(front) || tooShort(back))
                        continue;
                    const bool known = std::any_of(choices.begin(), choices.end(), [&](const SplitChoice& c) {
                        return c.run == i && nearestOnPath(q, c.anchor).point.distance(found.point) < kShortestSplitRunMM;
                    });
                    if (!known)
                        choices.push_back({i, p});
                }
        auto [toFront, toBack] = halves(best);
        const bool atFront = tooShort(toFront);
        const bool atBack = tooShort(toBack);
        // The run sewn out and back along `path` from its first point; where a piece lies
        // near its far tip (a hairline between two strokes) and the letter has room, as two
        // passes of their own, so that what lies at that tip is sewn between them.
        auto emit = [&](std::vector<FPoint> path, bool first, bool parted) {
            DesignObject there = pieces[i];
            if (!first)
                there.modifyBase([](ObjectBase& base) {
                    base.trimBefore.reset();
                    base.jumpBefore.reset();
                });
            const bool farTip = parted && left > 0 && reach(i, path.back()) <= kRunEntryReachMM;
            there.as<RunObject>()->path.points = path;
            if (!farTip) {
                out.push_back(std::move(there));
                return;
            }
            there.as<RunObject>()->parameters.passes /= 2;
            DesignObject back = there;
            std::reverse(path.begin(), path.end());
            back.as<RunObject>()->path.points = std::move(path);
            back.modifyBase([](ObjectBase& base) {
                base.trimBefore.reset();
                base.jumpBefore.reset();
            });
            out.push_back(std::move(there));
            out.push_back(std::move(back));
            --left;
        };
        if (atFront || atBack) {
            // Entered at a tip.
            std::vector<FPoint> path = q;
            if (atBack)
                std::reverse(path.begin(), path.end());
            emit(std::move(path), true, true);
            continue;
        }
        --left;
        emit(std::move(toFront), true, isForced);
        emit(std::move(toBack), false, isForced);
    }
    pieces = std::move(out);
    if (choices.size() > kMostSplitChoices)
        choices.resize(kMostSplitChoices);
    return choices;
}

// A column that another stroke's end meets part way along it (the crossbar of an "H" at its
// stem) may be sewn as two columns parted there, both rails cut at the same fraction so that
// the stitches lie as the whole column's do: travel may then run under the part still to come
// instead of on top of the part already sewn.
struct ColumnJunction {
    std::size_t column = 0;
    double fraction = 0;
};
// How far beyond a column's edge another piece's end may lie for the column to be parted there.
constexpr double kJunctionReachMM = 0.5;
// Neither part of a parted column is shorter than this along its middle, nor than its width.
constexpr double kShortestColumnPartMM = 1.5;
// A column is parted only where it is no wider than this many times its median width; a
// stem (a column this many times longer than its median width, parted no nearer either end
// than this many times that width) where it is no wider than the next: a bar joining it
// widens it a little there.
constexpr double kWidestJunctionToMedian = 1.1;
constexpr double kStemLengthToMedian = 3.5;
constexpr double kStemPartToMedian = 1.5;
constexpr double kWidestStemJunctionToMedian = 1.2;
// The most junctions tried in a letter, and the most pieces a letter is sequenced in once
// its columns are parted.
constexpr std::size_t kMostJunctions = 6;
constexpr std::size_t kMorePartedPieces = 4;
constexpr std::size_t kMostPartedPieces = kMostSplitPieces + kMorePartedPieces;

std::vector<ColumnJunction> columnJunctions(const std::vector<DesignObject>& pieces)
{
    constexpr int kSamples = 64;
    std::vector<ColumnJunction> out;
    for (std::size_t c = 0; c < pieces.size() && out.size() < kMostJunctions; ++c) {
        const auto* satin = pieces[c].as<SatinObject>();
        if (!satin)
            continue;
        const auto& l = satin->rails.left.points;
        const auto& r = satin->rails.right.points;
        const auto& p = satin->parameters;
        if (satin->rails.left.closed || satin->rails.right.closed || l.size() < 2 || r.size() < 2 ||
            !(pathLength(l) > 0) || !(pathLength(r) > 0) || p.entryPoint || p.exitPoint || p.blendProfile ||
            p.endDensity)
            continue;
        // The column's middle and half width at evenly spaced fractions of its rails.
        const RailArcLengths left = railArcLengths(l), right = railArcLengths(r);
        std::vector<FPoint> middle;
        std::vector<double> half, along;
        Box box;
        double widestHalf = 0;
        for (int k = 0; k <= kSamples; ++k) {
            const double f = double(k) / kSamples;
            const FPoint a = pointAlongRail(left.points, left.arcLengths, f, left.totalLength);
            const FPoint b = pointAlongRail(right.points, right.arcLengths, f, right.totalLength);
            middle.push_back(midpoint(a, b));
            half.push_back(a.distance(b) / 2);
            along.push_back(k == 0 ? 0.0 : along.back() + middle[std::size_t(k)].distance(middle[std::size_t(k) - 1]));
            box.add(middle.back());
            widestHalf = std::max(widestHalf, half.back());
        }
        const double length = along.back();
        std::optional<double> median;
        // (A tip further outside the box of the middle than the widest half and the reach lies
        // further from the middle than a junction may; a little more for rounding.)
        const double reach = widestHalf + kJunctionReachMM + kRoundingMM;
        for (std::size_t j = 0; j < pieces.size() && out.size() < kMostJunctions; ++j) {
            const auto ends = j == c ? std::nullopt : pieceEnds(pieces[j]);
            if (!ends)
                continue;
            std::vector<FPoint> tips{ends->start, ends->end};
            if (const auto* run = pieces[j].as<RunObject>(); run && !run->path.points.empty())
                tips.push_back(run->path.points.back());
            for (const auto& tip : tips) {
                if (!box.holds(tip, reach))
                    continue;
                const PathPoint at = nearestOnPath(middle, tip);
                const std::size_t k = std::min(at.segment + 1, std::size_t(kSamples));
                const double t = along[k] > along[at.segment]
                                     ? at.point.distance(middle[at.segment]) / (along[k] - along[at.segment])
                                     : 0.0;
                const double width = 2 * std::max(half[at.segment], half[k]);
                const double part = along[at.segment] + t * (along[k] - along[at.segment]);
                const double shortest = std::max(kShortestColumnPartMM, width);
                if (at.distance > width / 2 + kJunctionReachMM || part < shortest || length - part < shortest)
                    continue;
                if (!median)
                    median = satinMedianWidthMM(*satin).value_or(0);
                // (A serif flaring into the stem that stands on it is not parted there: its
                // two parts would meet under the stem's end, piling thread up.)
                const bool stem = length >= kStemLengthToMedian * *median &&
                                  std::min(part, length - part) >= kStemPartToMedian * *median;
                if (width > (stem ? kWidestStemJunctionToMedian : kWidestJunctionToMedian) * *median)
                    continue;
                const double fraction = (double(at.segment) + t) / kSamples;
                const bool known = std::any_of(out.begin(), out.end(), [&](const ColumnJunction& seen) {
                    return seen.column == c && std::abs(seen.fraction - fraction) * length < kShortestColumnPartMM;
                });
                if (!known)
                    out.push_back({c, fraction});
            }
        }
    }
    return out;
}

// The column at `at` parted into two there, the second sewn on from the first with no cut or
// jump before it. Returns the seam where the column may be turned (its parts then may be too).
std::optional<FPoint> splitColumn(std::vector<DesignObject>& pieces, const ColumnJunction& at)
{
    const auto ends = pieceEnds(pieces[at.column]);
    DesignObject first = pieces[at.column];
    DesignObject second = first;
    const SatinObject whole = *first.as<SatinObject>();
    auto& a = *first.as<SatinObject>();
    auto& b = *second.as<SatinObject>();
    a = satinStretch(whole, 0, at.fraction);
    b = satinStretch(whole, at.fraction, 1);
    // Each part stops a little short of the seam, so that no two rows lie on it. The rows of one
    // column zigzag, each meeting the next at a rail; the rows either side of the seam do not
    // meet, and parts stopping half the row spacing short left them three times as far apart
    // across the column's middle as elsewhere, a slot of bare cloth (the slab of a slab serif
    // "w" parted where its stem runs on up under it). Nearer than this, the rows beside the seam
    // of a crossing diagonal lean (Bree Serif's "X").
    constexpr double kSeamShortOfRows = 0.3;
    a.parameters.endCompensationMM = -whole.parameters.density * kSeamShortOfRows;
    b.parameters.startCompensationMM = -whole.parameters.density * kSeamShortOfRows;
    b.base.trimBefore.reset();
    b.base.jumpBefore.reset();
    const FPoint seam = pieceEnds(first)->end;
    pieces[at.column] = std::move(first);
    pieces.insert(pieces.begin() + std::ptrdiff_t(at.column) + 1, std::move(second));
    return ends && ends->reversible ? std::optional<FPoint>(seam) : std::nullopt;
}

// touchingStepsApart over each piece's outline rings.
std::vector<std::size_t> touchingStepsApartOf(const std::vector<const std::vector<Polyline>*>& rings)
{
    const std::size_t n = rings.size();
    std::vector<Box> boxes(n);
    for (std::size_t i = 0; i < n; ++i)
        for (const auto& ring : *rings[i])
            for (const auto& p : ring.points)
                boxes[i].add(p);
    // Whether a point of the outline of `i` comes within touching of a side of that of `j`.
    // (A point further than touching, and rounding, outside a side's box is further from it.)
    constexpr double reach = kTouchingPiecesMM + kRoundingMM;
    auto near = [&](std::size_t i, std::size_t j) {
        for (const auto& ring : *rings[i])
            for (const auto& p : ring.points) {
                if (!boxes[j].holds(p, kTouchingPiecesMM))
                    continue;
                for (const auto& other : *rings[j])
                    for (std::size_t a = 0, b = other.points.size() - 1; a < other.points.size(); b = a++) {
                        const FPoint& u = other.points[b];
                        const FPoint& v = other.points[a];
                        if (p.x < std::min(u.x, v.x) - reach || p.x > std::max(u.x, v.x) + reach ||
                            p.y < std::min(u.y, v.y) - reach || p.y > std::max(u.y, v.y) + reach)
                            continue;
                        if (distanceToSegment(p, u, v) <= kTouchingPiecesMM)
                            return true;
                    }
            }
        return false;
    };
    // (Pieces whose boxes lie further apart than touching cannot touch.)
    auto boxesMeet = [&](std::size_t i, std::size_t j) {
        return boxes[i].minX <= boxes[j].maxX + kTouchingPiecesMM && boxes[j].minX <= boxes[i].maxX + kTouchingPiecesMM &&
               boxes[i].minY <= boxes[j].maxY + kTouchingPiecesMM && boxes[j].minY <= boxes[i].maxY + kTouchingPiecesMM;
    };
    std::vector<bool> touch(n * n, false);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            touch[i * n + j] = touch[j * n + i] = boxesMeet(i, j) && (near(i, j) || near(j, i));
    std::vector<std::size_t> apart(n * n, std::numeric_limits<std::size_t>::max());
    for (std::size_t i = 0; i < n; ++i) {
        apart[i * n + i] = 0;
        for (std::vector<std::size_t> reached{i}; !reached.empty();) {
            std::vector<std::size_t> next;
            for (const std::size_t at : reached)
                for (std::size_t j = 0; j < n; ++j)
                    if (touch[at * n + j] && apart[i * n + j] == std::numeric_limits<std::size_t>::max()) {
                        apart[i * n + j] = apart[i * n + at] + 1;
                        next.push_back(j);
                    }
            reached.swap(next);
        }
    }
    return apart;
}

} // namespace

std::vector<std::size_t> touchingStepsApart(const std::vector<DesignObject>& pieces)
{
    std::vector<std::vector<Polyline>> rings;
    rings.reserve(pieces.size());
    for (const auto& piece : pieces)
        rings.push_back(coverageOutlineRings(piece));
    std::vector<const std::vector<Polyline>*> ringsOf;
    for (const auto& pieceRings : rings)
        ringsOf.push_back(&pieceRings);
    return touchingStepsApartOf(ringsOf);
}

bool farApartInLetter(std::size_t stepsApart)
{
    return stepsApart >= 3 && stepsApart != std::numeric_limits<std::size_t>::max();
}

std::optional<PieceEnds> pieceEnds(const DesignObject& object)
{
    if (const auto* satin = object.as<SatinObject>()) {
        const auto& l = satin->rails.left.points;
        const auto& r = satin->rails.right.points;
        if (l.empty() || r.empty())
            return std::nullopt;
        const auto& p = satin->parameters;
        // A column is not turned to start at a narrower end than it does: the first stitches
        // of a pass at a pointed end are too short to sew cleanly.
        const bool reversible = !satin->rails.left.closed && !satin->rails.right.closed && !p.entryPoint &&
                                !p.exitPoint && !p.blendProfile &&
                                l.back().distance(r.back()) + 0.05 >= l.front().distance(r.front());
        return PieceEnds{midpoint(l.front(), r.front()), midpoint(l.back(), r.back()), reversible};
    }
    if (const auto* run = object.as<RunObject>()) {
        const auto& q = run->path.points;
        if (run->curve || q.empty())
            return std::nullopt;
        // A run sewn out and back ends where it starts: turned round, it would start and end
        // at its other end, which its ends cannot say, so it keeps its direction.
        const bool back = run->path.closed || run->parameters.passes % 2 == 0;
        return PieceEnds{q.front(), back ? q.front() : q.back(), !back};
    }
    if (const auto* fill = object.as<FillObject>()) {
        if (fill->outline.points.empty() || fill->parameters.entryPoint || fill->parameters.exitPoint)
            return std::nullopt;
        Box box;
        for (const auto& p : fill->outline.points)
            box.add(p);
        const FPoint middle{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2};
        return PieceEnds{middle, middle, false};
    }
    return std::nullopt;
}

namespace {

// The piece sewn the other way round, whatever its ends.
DesignObject turnedPiece(const DesignObject& object)
{
    DesignObject out = object;
    if (auto* satin = out.as<SatinObject>()) {
        std::reverse(satin->rails.left.points.begin(), satin->rails.left.points.end());
        std::reverse(satin->rails.right.points.begin(), satin->rails.right.points.end());
        auto& p = satin->parameters;
        std::swap(p.startCompensationMM, p.endCompensationMM);
        if (p.endDensity) {
            const double start = p.density;
            p.density = *p.endDensity;
            p.endDensity = start;
        }
    } else if (auto* run = out.as<RunObject>()) {
        std::reverse(run->path.points.begin(), run->path.points.end());
    }
    return out;
}

} // namespace

DesignObject reversedPiece(const DesignObject& object)
{
    const auto ends = pieceEnds(object);
    if (!ends || !ends->reversible)
        return object;
    return turnedPiece(object);
}

namespace {

// Values worked out for a pair of piece ends (coded below 64 each) and a set of pieces (a
// mask), kept in one open-addressed table: ordering a letter looks them up millions of times.
class EndsAndPiecesMemo {
public:
    const double* find(int ends, std::uint64_t pieces) const
    {
        if (slots_.empty())
            return nullptr;
        for (std::size_t i = slotOf(ends, pieces);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (slot.ends < 0)
                return nullptr;
            if (slot.ends == ends && slot.pieces == pieces)
                return &slot.value;
        }
    }

    // For a key not yet held.
    void insert(int ends, std::uint64_t pieces, double value)
    {
        if (2 * (used_ + 1) > slots_.size())
            grow();
        place({pieces, ends, value});
        ++used_;
    }

private:
    struct Slot {
        std::uint64_t pieces = 0;
        int ends = -1;
        double value = 0;
    };

    std::size_t slotOf(int ends, std::uint64_t pieces) const
    {
        const std::uint64_t h = (pieces ^ std::uint64_t(ends) << 52 ^ std::uint64_t(ends)) * 0x9e3779b97f4a7c15ull;
        return std::size_t(h >> shift_);
    }
    void place(const Slot& slot)
    {
        std::size_t i = slotOf(slot.ends, slot.pieces);
        while (slots_[i].ends >= 0)
            i = (i + 1) & (slots_.size() - 1);
        slots_[i] = slot;
    }
    void grow()
    {
        std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        shift_ = 64 - std::countr_zero(slots_.size());
        for (const Slot& slot : old)
            if (slot.ends >= 0)
                place(slot);
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    int shift_ = 64;
};

// A hash `h` taking in one more part of its key.
constexpr std::uint64_t hashedOn(std::uint64_t h, std::uint64_t part)
{
    return (h ^ part) * 0x9e3779b97f4a7c15ull;
}

// A straight line between two points, as a key (the points' coordinates bit for bit).
struct LineKey {
    std::array<std::uint64_t, 4> bits;
    static LineKey of(const FPoint& a, const FPoint& b)
    {
        return {{std::bit_cast<std::uint64_t>(a.x), std::bit_cast<std::uint64_t>(a.y),
                 std::bit_cast<std::uint64_t>(b.x), std::bit_cast<std::uint64_t>(b.y)}};
    }
    bool operator==(const LineKey&) const = default;
};
struct LineKeyHash {
    std::size_t operator()(const LineKey& key) const
    {
        std::uint64_t h = 0;
        for (const std::uint64_t part : key.bits)
            h = hashedOn(h, part);
        return std::size_t(h ^ h >> 29);
    }
};

// Values by key in one open-addressed table (`slots`, a power of two, when first asked):
// ordering a letter looks them up hundreds of thousands of times.
template <class Key, class Value, class Hash, std::size_t slots>
class OpenTable {
public:
    // The value held for `key`, or `make()`, kept for it.
    template <class Make>
    Value get(const Key& key, const Make& make)
    {
        if (slots_.empty())
            slots_.resize(slots);
        std::size_t i = Hash{}(key) & (slots_.size() - 1);
        for (; slots_[i].used; i = (i + 1) & (slots_.size() - 1))
            if (slots_[i].key == key)
                return slots_[i].value;
        const Value value = make();
        slots_[i] = {key, value, true};
        if (2 * ++used_ > slots_.size()) {
            std::vector<Slot> old(2 * slots_.size());
            old.swap(slots_);
            for (const Slot& slot : old)
                if (slot.used) {
                    std::size_t k = Hash{}(slot.key) & (slots_.size() - 1);
                    while (slots_[k].used)
                        k = (k + 1) & (slots_.size() - 1);
                    slots_[k] = slot;
                }
        }
        return value;
    }

private:
    struct Slot {
        Key key{};
        Value value{};
        bool used = false;
    };
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// The fewest pieces of a letter whose cover tests are kept for its other trials.
constexpr std::size_t kLeastPiecesToKeepCover = 7;

// Whether pieces cover points, as tested while ordering one letter, kept for the letter's other
// trials (the letter with a column parted elsewhere, its pieces numbered anew): they test the
// same points (the ends of the pieces they share, the lines between them) against the same
// pieces. A piece is known by its outline rings, bit for bit: its cover is theirs.
class LetterCoverMemo {
public:
    // The same id for rings equal bit for bit.
    int idOfRings(const std::vector<Polyline>& rings)
    {
        std::uint64_t h = rings.size();
        for (const auto& ring : rings) {
            h = hashedOn(h, ring.closed ? 1 : 2);
            for (const auto& p : ring.points)
                h = hashedOn(hashedOn(h, bits(p.x)), bits(p.y));
        }
        auto same = [&](int id) {
            const auto& known = rings_[std::size_t(id)];
            if (known.size() != rings.size())
                return false;
            for (std::size_t k = 0; k < rings.size(); ++k)
                if (known[k].closed != rings[k].closed || known[k].points.size() != rings[k].points.size() ||
                    !std::equal(known[k].points.begin(), known[k].points.end(), rings[k].points.begin(),
                                [](const FPoint& u, const FPoint& v) {
                                    return bits(u.x) == bits(v.x) && bits(u.y) == bits(v.y);
                                }))
                    return false;
            return true;
        };
        auto& ids = ringIds_[h];
        for (const int id : ids)
            if (same(id))
                return id;
        ids.push_back(int(rings_.size()));
        rings_.push_back(rings);
        return ids.back();
    }

    // Whether the piece of rings `id` covers `p`: `test()` where not yet known.
    template <class Test>
    bool covers(int id, const FPoint& p, const Test& test)
    {
        return tested_.get({std::uint64_t(id), bits(p.x), bits(p.y)}, test);
    }

private:
    // A point of a piece's rings: their id, the point's coordinates bit for bit.
    struct PointKey {
        std::uint64_t id = 0, x = 0, y = 0;
        bool operator==(const PointKey&) const = default;
    };
    struct PointKeyHash {
        std::size_t operator()(const PointKey& key) const
        {
            const std::uint64_t h = hashedOn(hashedOn(key.id, key.x), key.y);
            return std::size_t(h ^ h >> 31);
        }
    };
    static std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

    std::vector<std::vector<Polyline>> rings_;
    std::unordered_map<std::uint64_t, std::vector<int>> ringIds_;
    OpenTable<PointKey, bool, PointKeyHash, 1024> tested_;
};

// The pieces, their runs split, ordered and turned; `total` what the order's travel costs
// (infinite where no order is found, the pieces left as they are), `dearestStep` its dearest
// step between pieces. `polished`: the order is mended for any gain worth a little (a column
// parted to be sewn in two pieces gains what travel under its second part saves). A part of a
// column that may be turned, ending at one of `seams` (where the column was parted), may be
// turned too: it starts either at the column's own end or at the seam, as wide as the column.
// `coverMemo` holds what the letter's other trials found of the pieces' cover.
std::optional<FPoint> orderPieces(std::vector<DesignObject>& pieces, std::optional<FPoint> from,
                                  const std::vector<std::vector<Polyline>>& parts, double& total, double& dearestStep,
                                  LetterCoverMemo& coverMemo, bool polished = false, const std::vector<FPoint>& seams = {})
{
    total = std::numeric_limits<double>::infinity();
    dearestStep = total;
    const std::size_t n = pieces.size();
    // Travel between parts drawn apart is cut, whatever lies between them.
    const std::vector<std::size_t> partOf = partsOfLetter(pieces, parts);
    std::vector<PieceEnds> ends;
    for (const auto& piece : pieces) {
        ends.push_back(*pieceEnds(piece));
        if (piece.as<SatinObject>() && !ends.back().reversible)
            for (const auto& seam : seams)
                if (seam == ends.back().start || seam == ends.back().end)
                    ends.back().reversible = true;
    }

    // Each piece's cover (a coverage of one ring list), for testing whether travel lies under
    // the pieces still to come.
    std::vector<TravelCoverage> cover(n);
    std::vector<Box> boxes(n);
    double right = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        cover[i] = {coverageOutlineRings(pieces[i])};
        for (const auto& ring : cover[i].front())
            for (const auto& p : ring.points)
                boxes[i].add(p);
        right = std::max({right, ends[i].start.x, ends[i].end.x});
    }
    // (Worked out when first asked: most letters' travel never crosses bare cloth.)
    std::vector<std::size_t> piecesApart;
    auto stepsApart = [&](std::size_t i, std::size_t j) {
        if (piecesApart.empty()) {
            std::vector<const std::vector<Polyline>*> rings;
            for (const auto& c : cover)
                rings.push_back(&c.front());
            piecesApart = touchingStepsApartOf(rings);
        }
        return piecesApart[i * n + j];
    };
    // (Each indexed when first tested; known across trials by its rings, in letters of enough
    // pieces that keeping what was tested costs less than testing it again.)
    std::vector<std::unique_ptr<CoveragePointIndex>> tests(n);
    std::vector<int> ringsId(n >= kLeastPiecesToKeepCover ? n : 0);
    for (std::size_t i = 0; i < ringsId.size(); ++i)
        ringsId[i] = coverMemo.idOfRings(cover[i].front());
    // Whether piece `i` covers `p` (a point within its box).
    auto coveredBy = [&](std::size_t i, const FPoint& p) {
        auto test = [&] {
            if (!tests[i])
                tests[i] = std::make_unique<CoveragePointIndex>(cover[i]);
            return tests[i]->holds(p);
        };
        return ringsId.empty() ? test() : coverMemo.covers(ringsId[i], p, test);
    };
    // The lines travel may follow: a column's centre line, under the column while it is
    // still to come and on top of it once sewn; an open run's path while it is still to
    // come, its stitches sewn over the travel (a sewn run hides nothing). Each with its
    // length up to every point.
    struct TravelLine {
        std::vector<FPoint> points;
        std::vector<double> along;
        bool run = false;
        Box box;
    };
    std::vector<TravelLine> lines(n);
    auto measure = [](TravelLine& line) {
        if (line.points.size() < 2) {
            line.points.clear();
            return;
        }
        line.along.assign(1, 0.0);
        for (std::size_t k = 1; k < line.points.size(); ++k)
            line.along.push_back(line.along.back() + line.points[k].distance(line.points[k - 1]));
        for (const auto& p : line.points)
            line.box.add(p);
    };
    // (A column's centre line is worked out when travel first comes near the column: it lies
    // within the box of its rails' points, within rounding.)
    std::vector<std::optional<Box>> railsToMeasure(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (const auto* satin = pieces[i].as<SatinObject>()) {
            auto& rails = railsToMeasure[i].emplace();
            for (const auto* rail : {&satin->rails.left, &satin->rails.right})
                for (const auto& p : rail->points)
                    rails.add(p);
        } else if (const auto* run = pieces[i].as<RunObject>(); run && !run->curve && !run->path.closed) {
            lines[i].points = run->path.points;
            lines[i].run = true;
            measure(lines[i]);
        }
    }
    // Works out the centre line of column `c` where it is not yet.
    auto measureCentre = [&](std::size_t c) {
        if (auto& rails = railsToMeasure[c]) {
            if (auto centre = satinCentreLine(*pieces[c].as<SatinObject>()))
                lines[c].points = std::move(centre->points);
            measure(lines[c]);
            rails.reset();
        }
    };
    // The way from `a` to `b` along the line of piece `c`, the steps onto and off it included
    // (mm); nothing when either end lies further beside it than travel steps (a column's
    // half width and a gap, a run's gap alone).
    auto alongLine = [&](const FPoint& a, const FPoint& b, std::size_t c,
                         std::pair<FPoint, FPoint>* steps = nullptr) -> std::optional<double> {
        auto& line = lines[c];
        const double reach = line.run ? kLetterGapMM : kColumnReachMM;
        // (An end further than that outside the line's box is further from the line.)
        if (auto& rails = railsToMeasure[c]) {
            if (!rails->holds(a, reach + kRoundingMM) || !rails->holds(b, reach + kRoundingMM))
                return std::nullopt;
            measureCentre(c);
        }
        if (line.points.empty())
            return std::nullopt;
        if (!line.box.holds(a, reach) || !line.box.holds(b, reach))
            return std::nullopt;
        const PathPoint pa = nearestOnPath(line.points, a), pb = nearestOnPath(line.points, b);
        if (pa.distance > reach || pb.distance > reach)
            return std::nullopt;
        auto along = [&](const PathPoint& p) {
            return line.along[p.segment] + p.point.distance(line.points[p.segment]);
        };
        if (steps)
            *steps = {pa.point, pb.point};
        return pa.distance + pb.distance + std::abs(along(pa) - along(pb));
    };
    auto startOf = [&](std::size_t i, bool reversed) { return reversed ? ends[i].end : ends[i].start; };
    auto endOf = [&](std::size_t i, bool reversed) { return reversed ? ends[i].start : ends[i].end; };
    // The distance from a piece's end to a piece's start, each end coded as twice the piece's
    // place, one more where the piece is turned (worked out once for each pair).
    const std::size_t codes = 2 * n;
    std::vector<double> gaps(codes * codes, std::numeric_limits<double>::quiet_NaN());
    auto gapBetween = [&](std::size_t fromCode, std::size_t toCode) {
        double& gap = gaps[fromCode * codes + toCode];
        if (std::isnan(gap))
            gap = endOf(fromCode / 2, fromCode % 2).distance(startOf(toCode / 2, toCode % 2));
        return gap;
    };
    using Mask = std::uint64_t;
    static_assert(2 * kMostPartedPieces <= 64);
    const Mask all = (Mask(1) << n) - 1;
    EndsAndPiecesMemo bareMemo, costMemo;
    // Of each point tested along the line between two ends, which pieces are known to cover
    // it or not: the orders tried test the same line for many sets of pieces still to come,
    // and each piece is tested at a point once.
    struct SampleCover {
        Mask known = 0, covering = 0;
    };
    // (All lines' points in one store, with room for the points of the longest travel tested
    // taken for each line when it is first tested; `lineSamples` one more than where each
    // line's room starts, 0 while it has none.)
    constexpr std::size_t kLineSamples = std::size_t(kLongestUncutTravelMM / kCoverSampling.sampleMM) + 2;
    std::vector<SampleCover> sampleCovers;
    std::vector<std::size_t> lineSamples;
    // Of each line between two ends, the pieces whose box meets the line's: no other covers a
    // point of it, so the sets of pieces still to come that differ only in others leave the
    // line as bare (worked out once for each pair of ends).
    std::vector<std::optional<Mask>> nearLine;
    // The pieces whose boxes come within `room` of the box of the line from `a` to `b`.
    auto piecesMeeting = [&](const FPoint& a, const FPoint& b, double room) {
        Box line;
        line.add(a);
        line.add(b);
        Mask near = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (boxes[i].meets(line, room))
                near |= Mask(1) << i;
        return near;
    };
    auto piecesNearLine = [&](const FPoint& a, int fromCode, const FPoint& b, int toCode) {
        if (nearLine.empty())
            nearLine.resize(codes * codes);
        auto& near = nearLine[std::size_t(fromCode) * codes + std::size_t(toCode)];
        // (Grown a little: the points tested along the line are rounded.)
        if (!near)
            near = piecesMeeting(a, b, kRoundingMM);
        return *near;
    };
    // The longest stretch of the straight line from `a` (coded `fromCode`) to `b` (`toCode`)
    // that the pieces of `mask` leave bare, tested at points along it.
    auto bareStretch = [&](const FPoint& a, int fromCode, const FPoint& b, int toCode, Mask mask) {
        mask &= piecesNearLine(a, fromCode, b, toCode);
        const int endsCode = fromCode * 64 + toCode;
        if (const double* found = bareMemo.find(endsCode, mask))
            return *found;
        if (lineSamples.empty())
            lineSamples.assign(codes * codes, 0);
        std::size_t& room = lineSamples[std::size_t(fromCode) * codes + std::size_t(toCode)];
        if (room == 0) {
            room = sampleCovers.size() + 1;
            sampleCovers.resize(sampleCovers.size() + kLineSamples);
        }
        SampleCover* const samples = sampleCovers.data() + (room - 1);
        // (The points are tested in order along the line, one call each; a point beyond the
        // room, were there one, is tested without being kept.)
        std::size_t sample = 0;
        const auto covered = [&](const FPoint& p) {
            SampleCover beyond;
            SampleCover& at = sample < kLineSamples ? samples[sample] : beyond;
            ++sample;
            if (at.covering & mask)
                return true;
            for (Mask unknown = mask & ~at.known; unknown != 0; unknown &= unknown - 1) {
                const auto i = std::size_t(std::countr_zero(unknown));
                at.known |= Mask(1) << i;
                if (boxes[i].holds(p) && coveredBy(i, p)) {
                    at.covering |= Mask(1) << i;
                    return true;
                }
            }
            return false;
        };
        const double longest = longestBareStretchMM(a, b, kLetterGapMM, covered, kCoverSampling);
        bareMemo.insert(endsCode, mask, longest);
        return longest;
    };
    // The longest stretch of the straight line from `a` to `b` that no piece of the letter
    // covers, or the first found longer than kOpenStretchMM; worked out once for each line
    // (the routes searched for one letter step along the same lines between its columns), and
    // tested only against the pieces whose boxes meet the line's (grown a little: the points
    // tested along the line are rounded).
    OpenTable<LineKey, double, LineKeyHash, 256> openMemo;
    auto bareOfLetter = [&](const FPoint& a, const FPoint& b) {
        return openMemo.get(LineKey::of(a, b), [&] {
            const Mask near = piecesMeeting(a, b, kRoundingMM);
            // (The piece that covered the point before is tested first: the next point along
            // most often lies in it too.)
            std::size_t last = 0;
            const auto covers = [&](const FPoint& p) {
                if ((near >> last & 1u) && boxes[last].holds(p) && coveredBy(last, p))
                    return true;
                for (Mask left = near & ~(Mask(1) << last); left != 0; left &= left - 1) {
                    const auto k = std::size_t(std::countr_zero(left));
                    if (boxes[k].holds(p) && coveredBy(k, p)) {
                        last = k;
                        return true;
                    }
                }
                return false;
            };
            return longestBareStretchMM(a, b, kOpenStretchMM, covers, kCoverSampling);
        });
    };
    // Whether the step from `a` (coded `fromCode`) onto the line of piece `c`, or that off it
    // to `b` (`toCode`), crosses open cloth: a stretch longer than kOpenStretchMM that no piece
    // of the letter covers (worked out once for each pair of ends and piece).
    std::vector<std::int8_t> stepsBareMemo;
    auto stepsBare = [&](const FPoint& a, int fromCode, const FPoint& b, int toCode, std::size_t c) {
        if (stepsBareMemo.empty())
            stepsBareMemo.assign(codes * codes * n, -1);
        std::int8_t& known = stepsBareMemo[(std::size_t(fromCode) * codes + std::size_t(toCode)) * n + c];
        if (known < 0) {
            std::pair<FPoint, FPoint> steps;
            known = !alongLine(a, b, c, &steps) || bareOfLetter(a, steps.first) > kOpenStretchMM ||
                    bareOfLetter(steps.second, b) > kOpenStretchMM;
        }
        return known == 1;
    };
    // The way from `a` (coded `fromCode`) to `b` (`toCode`) under the columns and runs of
    // `mask`, along their lines and across steps between them that cross no open cloth (mm;
    // infinite where there is none), worked out once for each pair of ends and set of pieces.
    // Only the pieces whose boxes come within a column's reach of the travel's box carry it.
    // (The way under all those pieces is found first, with the pieces it follows: where they
    // are all still to come, it is the way under those that are; where there is none, there
    // is none under fewer.)
    struct RoutedWay {
        bool known = false, tooLarge = false;
        double length = std::numeric_limits<double>::infinity();
        Mask follows = 0;
    };
    std::vector<RoutedWay> routedUnderAll;
    EndsAndPiecesMemo routedMemo;
    auto routeUnder = [&](const FPoint& a, const FPoint& b, Mask mask, Mask* follows, bool* tooLarge = nullptr) {
        std::vector<TravelColumn> columns;
        std::vector<std::size_t> of;
        for (std::size_t c = 0; c < n; ++c)
            if (mask >> c & 1u) {
                measureCentre(c);
                if (lines[c].points.size() >= 2) {
                    columns.push_back({Polyline{lines[c].points, false}, 1.0});
                    of.push_back(c);
                }
            }
        double length = std::numeric_limits<double>::infinity();
        if (columns.empty())
            return length;
        if (tooLarge)
            *tooLarge = !routableAlongColumns(columns);
        // (The route asks for no stretch beyond the hop: one found longer than that is longer
        // than any it asks for.)
        const auto route =
            routeAlongColumns(a, b, columns, kOpenStretchMM,
                              [&](const FPoint& u, const FPoint& v, double) { return bareOfLetter(u, v); });
        if (!route)
            return length;
        length = 0;
        FPoint at = a;
        for (const auto& p : *route) {
            length += at.distance(p);
            at = p;
            if (follows)
                for (std::size_t k = 0; k < columns.size(); ++k)
                    if (nearestOnPath(columns[k].centre.points, p).distance <= kRoundingMM)
                        *follows |= Mask(1) << of[k];
        }
        return length;
    };
    auto routedUnder = [&](const FPoint& a, int fromCode, const FPoint& b, int toCode, Mask mask) {
        const Mask near = piecesMeeting(a, b, kColumnReachMM);
        mask &= near;
        if (routedUnderAll.empty())
            routedUnderAll.resize(codes * codes);
        RoutedWay& whole = routedUnderAll[std::size_t(fromCode) * codes + std::size_t(toCode)];
        if (!whole.known) {
            whole.length = routeUnder(a, b, near, &whole.follows, &whole.tooLarge);
            whole.known = true;
        }
        // (Where the way under all of them was too large to search, fewer are searched.)
        if ((!std::isfinite(whole.length) && !whole.tooLarge) || (whole.follows & ~mask) == 0)
            return whole.length;
        const int endsCode = fromCode * 64 + toCode;
        if (const double* found = routedMemo.find(endsCode, mask))
            return *found;
        const double length = routeUnder(a, b, mask, nullptr);
        routedMemo.insert(endsCode, mask, length);
        return length;
    };
    // The way from `a` (coded `fromCode`) to `b` (`toCode`) along the line of each piece
    // (infinite where there is none), and the pieces along whose line it is short enough to be
    // uncut; worked out once for each pair of ends.
    std::vector<double> wayMemo;
    std::vector<std::optional<Mask>> uncutWays;
    auto waysAlong = [&](const FPoint& a, int fromCode, const FPoint& b, int toCode, Mask& uncut) -> const double* {
        if (wayMemo.empty()) {
            wayMemo.resize(codes * codes * n);
            uncutWays.resize(codes * codes);
        }
        const std::size_t pair = std::size_t(fromCode) * codes + std::size_t(toCode);
        double* ways = wayMemo.data() + pair * n;
        auto& known = uncutWays[pair];
        if (!known) {
            known = 0;
            for (std::size_t c = 0; c < n; ++c) {
                ways[c] = alongLine(a, b, c).value_or(std::numeric_limits<double>::infinity());
                if (ways[c] <= kLongestUncutTravelMM)
                    *known |= Mask(1) << c;
            }
        }
        uncut = *known;
        return ways;
    };
    // What travel costs: nothing between touching ends, little under pieces still to come
    // (a little more where it crosses a narrow gap between them, as between a serif and its
    // stem), more as a short jump and most as a cut.
    auto travelCost = [&](const FPoint& a, int fromCode, std::size_t i, bool reversed, Mask mask) {
        const FPoint b = startOf(i, reversed);
        const int toCode = int(2 * i + reversed);
        const double d = gapBetween(std::size_t(fromCode), std::size_t(toCode));
        if (partOf[std::size_t(fromCode) / 2] != partOf[i])
            return kCutCost + d;
        if (d <= kTouchingMM)
            return 0.02 * d;
        // Longer travel is cut however hidden: laid out into objects, the quality check
        // reports it untrimmed.
        if (d > kLongestUncutTravelMM)
            return kCutCost + d;
        // (Worked out once for each pair of ends and set of pieces still to come.)
        if (const double* known = costMemo.find(fromCode * 64 + toCode, mask))
            return *known;
        const double cost = [&] {
            const double bare = bareStretch(a, fromCode, b, toCode, mask);
            if (bare == 0)
                return 0.3 + 0.05 * d;
            // Between strokes that meet only far round the letter, travel that crosses cloth no
            // piece of the letter covers lies over the open cloth between them, however narrow
            // the gap: it is neither stepped across, nor carried along a column it must step
            // across to, nor jumped; where it would have been, it may still be routed under
            // the columns still to come, from one to the next.
            const bool acrossOpening = farApartInLetter(stepsApart(std::size_t(fromCode) / 2, i)) &&
                                       bareStretch(a, fromCode, b, toCode, all) > kOpenStretchMM;
            if (bare <= kLetterGapMM && !acrossOpening)
                return 1 + 0.1 * d;
            // Along the centre line of a column: under it while it is still to come, else on top
            // of it, but with no cut.
            Mask uncut = 0;
            const double* ways = waysAlong(a, fromCode, b, toCode, uncut);
            double under = std::numeric_limits<double>::infinity(), over = under;
            bool steppedAcross = bare <= kLetterGapMM;
            for (; uncut != 0; uncut &= uncut - 1) {
                const auto c = std::size_t(std::countr_zero(uncut));
                const bool toCome = mask >> c & 1u;
                if (lines[c].run && !toCome)
                    continue;
                if (acrossOpening && stepsBare(a, fromCode, b, toCode, c)) {
                    steppedAcross = steppedAcross || toCome;
                    continue;
                }
                (toCome ? under : over) = std::min(toCome ? under : over, ways[c]);
            }
            if (acrossOpening && !std::isfinite(under) && steppedAcross)
                if (const double routed = routedUnder(a, fromCode, b, toCode, mask); routed <= kLongestUncutTravelMM)
                    under = routed;
            if (std::isfinite(under))
                return 1.5 + 0.1 * under;
            if (d <= kShortTravelMM && !acrossOpening)
                return 3 + d;
            // Back along the pieces already sewn: on top of them, but no cut.
            if (bareStretch(a, fromCode, b, toCode, all) == 0)
                return 4 + 0.3 * d;
            // (Travel into a piece that covers nothing, a hairline, is not routed along the
            // stitching sewn before it.)
            if (std::isfinite(over) && !cover[i].front().empty())
                return 4 + 0.3 * over;
            return kCutCost + d;
        }();
        costMemo.insert(fromCode * 64 + toCode, mask, cost);
        return cost;
    };
    auto lowestCost = [](double d) { return d <= kTouchingMM ? 0.02 * d : 0.3 + 0.05 * d; };

    double bestTotal = std::numeric_limits<double>::infinity();
    std::vector<std::pair<std::size_t, bool>> best;
    // The cheapest order found, nearest piece first from each start, then mended.
    // The orders found cheaper than all before them, with their costs.
    std::vector<std::pair<double, std::vector<std::pair<std::size_t, bool>>>> found;
    std::vector<std::tuple<double, std::size_t, bool>> candidates;
    candidates.reserve(2 * n);
    auto search = [&]() {
        bestTotal = std::numeric_limits<double>::infinity();
        best.clear();
        found.clear();
        for (std::size_t first = 0; first < n; ++first)
            for (const bool firstReversed : {false, true}) {
                if (firstReversed && !ends[first].reversible)
                    continue;
                std::vector<std::pair<std::size_t, bool>> order;
                order.reserve(n);
                order.emplace_back(first, firstReversed);
                double total = from ? 0.1 * from->distance(startOf(first, firstReversed)) : 0.0;
                Mask left = all & ~(Mask(1) << first);
                while (left != 0 && total < bestTotal) {
                    const auto [last, lastReversed] = order.back();
                    const FPoint at = endOf(last, lastReversed);
                    const int code = int(2 * last + lastReversed);
                    // Travel from an end that no piece still to come covers starts on bare
                    // cloth: beyond touching, it costs at least what travel across a gap does.
                    bool atCovered = false;
                    for (Mask unknown = left; unknown != 0 && !atCovered; unknown &= unknown - 1) {
                        const auto i = std::size_t(std::countr_zero(unknown));
                        atCovered = boxes[i].holds(at) && coveredBy(i, at);
                    }
                    auto leastCost = [&](double d) {
                        return atCovered || d <= kTouchingMM ? lowestCost(d) : 1 + 0.1 * d;
                    };
                    // Candidates nearest first: a far one cannot beat a touching one.
                    candidates.clear();
                    for (std::size_t i = 0; i < n; ++i)
                        if (left >> i & 1u)
                            for (const bool reversed : {false, true})
                                if (!reversed || ends[i].reversible)
                                    candidates.emplace_back(gapBetween(std::size_t(code), 2 * i + reversed), i, reversed);
                    std::sort(candidates.begin(), candidates.end());
                    double chosenCost = std::numeric_limits<double>::infinity();
                    std::pair<std::size_t, bool> chosen{};
                    for (const auto& [d, i, reversed] : candidates) {
                        if (leastCost(d) >= chosenCost)
                            break;
                        const double cost = travelCost(at, code, i, reversed, left);
                        if (cost < chosenCost) {
                            chosenCost = cost;
                            chosen = {i, reversed};
                        }
                    }
                    total += chosenCost;
                    order.push_back(chosen);
                    left &= ~(Mask(1) << chosen.first);
                }
                if (left != 0)
                    continue;
                // Ending towards the next letter shortens the travel to it.
                const auto [last, lastReversed] = order.back();
                total += 0.05 * (right - endOf(last, lastReversed).x);
                if (total < bestTotal - 1e-9) {
                    bestTotal = total;
                    found.emplace_back(total, order);
                    best = std::move(order);
                }
            }
        if (best.size() != n)
            return false;

        // Where a step of the order found still cuts, jumps or travels on top of stitching,
        // the order is mended by moving runs of up to three of its pieces (turned round or
        // not) elsewhere in it while that lowers its cost: picking the nearest next piece may
        // strand one (a serif left for last, or one reached back along a sewn stem).
        using Order = std::vector<std::pair<std::size_t, bool>>;
        // An order costed up to a position: its total, the pieces still to come, its dearest
        // step and how many of its steps cost kMendedStepCost or more, and its step there.
        struct CostSoFar {
            double total = 0;
            Mask left = 0;
            double dearest = 0;
            int dearSteps = 0;
            double step = 0;
        };
        // (An order is read through `placed(k)`, the piece at place `k` and whether it is
        // turned, so that a candidate need not be written out.)
        auto firstPlaced = [&](const auto& placed) {
            const auto [first, reversed] = placed(std::size_t(0));
            return CostSoFar{from ? 0.1 * from->distance(startOf(first, reversed)) : 0.0, all & ~(Mask(1) << first)};
        };
        // The order costed on from its step to position `k`, the steps before as `so` (while
        // under `enough`); each position's cost so far appended to `costs` where given. The
        // steps to positions after `sameFrom` are those costed in `same` (of an order that
        // places the same pieces there and before); where they and the steps costed so far
        // already reach `enough`, the order is costed no further and its total is infinite.
        auto costOn = [&](const auto& placed, std::size_t k, CostSoFar so, double enough, std::vector<CostSoFar>* costs,
                          std::size_t sameFrom = std::numeric_limits<std::size_t>::max(),
                          const std::vector<CostSoFar>* same = nullptr) {
            if (k < n && so.total < enough) {
                // (No step costs less than nothing: what those steps cost in all bounds the total.)
                const double rest = same && sameFrom + 1 < n ? (*same)[n - 1].total - (*same)[sameFrom].total : 0.0;
                auto [last, lastReversed] = placed(k - 1);
                for (; k < n && so.total < enough; ++k) {
                    if (same && k <= sameFrom && so.total + rest > enough + kRoundingMM) {
                        so.total = std::numeric_limits<double>::infinity();
                        return so;
                    }
                    const auto [next, nextReversed] = placed(k);
                    const double step = k > sameFrom ? (*same)[k].step
                                                     : travelCost(endOf(last, lastReversed), int(2 * last + lastReversed),
                                                                  next, nextReversed, so.left);
                    so.step = step;
                    // (The cut between parts drawn apart is no step to mend.)
                    if (partOf[last] == partOf[next]) {
                        so.dearest = std::max(so.dearest, step);
                        so.dearSteps += step >= kMendedStepCost;
                    }
                    so.total += step;
                    so.left &= ~(Mask(1) << next);
                    if (costs)
                        costs->push_back(so);
                    last = next;
                    lastReversed = nextReversed;
                }
            }
            return so;
        };
        auto finished = [&](const auto& placed, const CostSoFar& so) {
            const auto [last, reversed] = placed(n - 1);
            return so.total + 0.05 * (right - endOf(last, reversed).x);
        };
        auto inOrder = [](const Order& order) { return [&order](std::size_t k) { return order[k]; }; };
        auto orderCost = [&](const Order& order, double enough, double* dearest) {
            const CostSoFar so = costOn(inOrder(order), 1, firstPlaced(inOrder(order)), enough, nullptr);
            if (dearest)
                *dearest = std::max(*dearest, so.dearest);
            return finished(inOrder(order), so);
        };
        // Mends an order in place; returns its dearest step once mended. A move that leaves
        // fewer such steps is worth a little less than one that does not: doing without travel
        // on top of a stem sewn may cost travel under another piece.
        // (A move changes the order only from the first place it takes a piece from or puts
        // one at to the last: the steps before and after are those of the order mended,
        // costed once per order. The costs only grow along an order, so a candidate whose
        // first steps already reach the order's cost is refused as it would be costed in full.)
        // (Where a mend ends on a round that takes no move, every move was costed against the
        // order as it stays, as far as polishing costs it: the first move that polishing would
        // take is kept, so that polishing that order takes it without costing them all again.)
        struct LastRound {
            bool tookNone = false;
            std::optional<std::pair<Order, double>> polishing;
        };
        std::vector<CostSoFar> costs;
        Order candidate;
        auto mend = [&](Order& mended, double& mendedTotal, double dearestMended, double worth,
                        LastRound* ending = nullptr, const LastRound* before = nullptr) {
            double dearest = 0;
            int dearSteps = 0;
            auto costMended = [&] {
                costs.assign(1, firstPlaced(inOrder(mended)));
                const CostSoFar so =
                    costOn(inOrder(mended), 1, costs.front(), std::numeric_limits<double>::infinity(), &costs);
                dearest = so.dearest;
                dearSteps = so.dearSteps;
            };
            if (ending)
                *ending = {};
            int round = 0;
            if (before && before->tookNone && worth == kWorthPolishing && dearestMended == 0) {
                // (Polishing: the first round takes the move kept, or none.)
                if (!before->polishing)
                    return dearestMended;
                mended = before->polishing->first;
                mendedTotal = before->polishing->second;
                round = 1;
            }
            costMended();
            for (; dearest >= dearestMended && round < 24; ++round) {
                // (A move is taken only for a gain worth at least this much.)
                const double enough = mendedTotal - std::min(worth, kWorthPolishing);
                bool improved = false;
                std::optional<std::pair<Order, double>> polishing;
                for (std::size_t length = 1; length <= 3 && !improved; ++length)
                    for (std::size_t at = 0; at + length <= n && !improved; ++at) {
                        bool turnable = true;
                        for (std::size_t k = at; k < at + length; ++k)
                            turnable = turnable && ends[mended[k].first].reversible;
                        // The order without the pieces moved, and those put back at `to`.
                        auto rest = [&](std::size_t j) { return mended[j < at ? j : j + length]; };
                        for (std::size_t to = 0; to + length <= n && !improved; ++to)
                            for (const bool turned : {false, true}) {
                                // (Moving pieces on by fewer places than there are of them is
                                // moving the pieces they pass back, a move of fewer pieces tried
                                // before; moving them back by no more places than there are of
                                // them is moving those they pass on, tried before too, or no move.
                                // The order and its cost would be those of that move.)
                                if ((turned && !turnable) ||
                                    (!turned && (to > at ? to - at < length : at - to <= length)))
                                    continue;
                                auto placed = [&](std::size_t j) -> std::pair<std::size_t, bool> {
                                    if (j < to)
                                        return rest(j);
                                    if (j >= to + length)
                                        return rest(j - length);
                                    const auto [piece, reversed] =
                                        turned ? mended[at + length - 1 - (j - to)] : mended[at + (j - to)];
                                    return {piece, turned ? !reversed : reversed};
                                };
                                const std::size_t first = std::min(at, to), last = std::max(at, to) + length;
                                const CostSoFar so =
                                    first == 0 ? costOn(placed, 1, firstPlaced(placed), enough, nullptr, last, &costs)
                                               : costOn(placed, first, costs[first - 1], enough, nullptr, last, &costs);
                                const double total = finished(placed, so);
                                if (ending && !polishing && total < mendedTotal - kWorthPolishing) {
                                    polishing.emplace(Order{}, total);
                                    for (std::size_t j = 0; j < n; ++j)
                                        polishing->first.push_back(placed(j));
                                }
                                if (total < mendedTotal - worth ||
                                    (so.dearSteps < dearSteps && total < mendedTotal - kWorthPolishing)) {
                                    mendedTotal = total;
                                    candidate.clear();
                                    for (std::size_t j = 0; j < n; ++j)
                                        candidate.push_back(placed(j));
                                    std::swap(mended, candidate);
                                    improved = true;
                                    break;
                                }
                            }
                    }
                if (!improved) {
                    if (ending)
                        *ending = {true, std::move(polishing)};
                    break;
                }
                costMended();
            }
            return dearest;
        };
        // Where the cheapest order found still has such a step once mended, the orders found
        // before it (from other first pieces) are mended too: the nearest next piece may have
        // led the cheapest one where no move of a few pieces mends it.
        // One of those taken is then freed of any travel a move saves (a piece reached by
        // travel there and back).
        LastRound lastOfBest, lastOfFound;
        const double dearest = mend(best, bestTotal, kMendedStepCost, kWorthMending, &lastOfBest);
        bool other = false;
        double bestDearest = dearest;
        if (dearest >= kMendedStepCost)
            for (std::size_t k = 1; k < std::min(found.size(), kMendedOrders + 1); ++k) {
                auto& [total, order] = found[found.size() - 1 - k];
                const double dearestFound = mend(order, total, kMendedStepCost, kWorthMending, &lastOfFound);
                // An order without such a step is taken over one with, whatever it costs.
                const bool clears = dearestFound < kMendedStepCost && bestDearest >= kMendedStepCost;
                const bool cheaper = total < bestTotal - kWorthMending &&
                                     (dearestFound < kMendedStepCost || bestDearest >= kMendedStepCost);
                if (clears || cheaper) {
                    bestTotal = total;
                    bestDearest = dearestFound;
                    best = order;
                    other = true;
                    lastOfBest = std::move(lastOfFound);
                }
            }
        if (other || polished)
            mend(best, bestTotal, 0, kWorthPolishing, nullptr, &lastOfBest);
        dearestStep = 0;
        orderCost(best, std::numeric_limits<double>::infinity(), &dearestStep);
        return true;
    };
    if (!search())
        return endOf(n - 1, false);

    // The travel and trim flags belong to the positions.
    std::vector<std::pair<std::optional<bool>, std::optional<bool>>> flags;
    for (const auto& piece : pieces)
        flags.emplace_back(piece.base().trimBefore, piece.base().jumpBefore);
    std::vector<DesignObject> sequenced;
    sequenced.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const auto [i, reversed] = best[k];
        sequenced.push_back(reversed ? turnedPiece(pieces[i]) : pieces[i]);
        sequenced.back().modifyBase([&](ObjectBase& base) {
            base.trimBefore = flags[k].first;
            base.jumpBefore = flags[k].second;
        });
    }
    pieces = std::move(sequenced);
    total = bestTotal;
    return endOf(best.back().first, best.back().second);
}

} // namespace

std::optional<FPoint> sequenceLetterPieces(std::vector<DesignObject>& pieces, std::optional<FPoint> from,
                                           const std::vector<std::vector<Polyline>>& parts)
{
    if (pieces.empty())
        return from;
    const bool orderable = pieces.size() >= 2 && pieces.size() <= kMostOrderedPieces &&
                           std::all_of(pieces.begin(), pieces.end(), [](const DesignObject& piece) {
                               return pieceEnds(piece).has_value();
                           });
    if (!orderable) {
        const auto last = pieceEnds(pieces.back());
        return last ? std::optional<FPoint>(last->end) : std::nullopt;
    }
    const std::vector<DesignObject> given = pieces;
    const auto choices = splitOutAndBackRuns(pieces, std::nullopt);
    double total = 0, dearest = 0;
    LetterCoverMemo covers;
    auto end = orderPieces(pieces, from, parts, total, dearest, covers);
    // Where the order still cuts, a run split elsewhere may let travel reach its pieces.
    if (total >= kCutCost)
        for (const auto& choice : choices) {
            std::vector<DesignObject> tried = given;
            splitOutAndBackRuns(tried, choice);
            double triedTotal = 0, triedDearest = 0;
            const auto triedEnd = orderPieces(tried, from, parts, triedTotal, triedDearest, covers);
            if (triedTotal < total - kWorthMending) {
                pieces = std::move(tried);
                end = triedEnd;
                total = triedTotal;
                dearest = triedDearest;
            }
        }
    // Where a step still cuts, jumps or lies on top of stitching sewn, a column that another
    // stroke meets part way along is parted there when the order then does without any such
    // step (the cheapest such order of those tried).
    std::vector<FPoint> seams;
    const std::size_t mostParted = mostSequencedPieces(given.size()) + kMorePartedPieces;
    for (int round = 0; round < 6 && dearest >= kMendedStepCost && pieces.size() < mostParted; ++round) {
        std::optional<std::vector<DesignObject>> split;
        double splitTotal = total, splitDearest = dearest;
        std::optional<FPoint> splitEnd, splitSeam;
        for (const auto& junction : columnJunctions(pieces)) {
            std::vector<DesignObject> tried = pieces;
            const auto seam = splitColumn(tried, junction);
            std::vector<FPoint> triedSeams = seams;
            if (seam)
                triedSeams.push_back(*seam);
            double triedTotal = 0, triedDearest = 0;
            const auto triedEnd = orderPieces(tried, from, parts, triedTotal, triedDearest, covers, true, triedSeams);
            // (The first order found without such a step is taken whatever it costs.)
            if (triedDearest < kMendedStepCost &&
                (splitDearest >= kMendedStepCost || triedTotal < splitTotal - kWorthPolishing)) {
                split = std::move(tried);
                splitTotal = triedTotal;
                splitDearest = triedDearest;
                splitEnd = triedEnd;
                splitSeam = seam;
            }
        }
        if (!split)
            break;
        if (splitSeam)
            seams.push_back(*splitSeam);
        pieces = std::move(*split);
        total = splitTotal;
        dearest = splitDearest;
        end = splitEnd;
    }
    // The thread is cut before each part drawn apart from the piece sewn before it: travel
    // to an accent or a dot would lie across the bare gap between them, stitched or not.
    const auto partOf = partsOfLetter(pieces, parts);
    for (std::size_t k = 1; k < pieces.size(); ++k)
        if (partOf[k] != partOf[k - 1])
            pieces[k].modifyBase([](ObjectBase& base) { base.trimBefore = true; });
    return end;
}

bool routableAlongColumns(const std::vector<TravelColumn>& columns)
{
    std::size_t nodes = 2;
    for (const auto& column : columns) {
        const auto& q = column.centre.points;
        nodes += q.size();
        for (std::size_t i = 1; i < q.size(); ++i)
            nodes += std::size_t(std::max(0, int(std::ceil(q[i].distance(q[i - 1]) / kCentreSampleMM)) - 1));
    }
    return nodes <= kMostRouteNodes;
}

std::optional<std::vector<FPoint>>
routeAlongColumns(const FPoint& from, const FPoint& to, const std::vector<TravelColumn>& columns, double hopMM,
                  const std::function<double(const FPoint&, const FPoint&, double)>& bareMM)
{
    if (!routableAlongColumns(columns))
        return std::nullopt;
    // Nodes: the start, the end, and points along every centre line.
    std::vector<FPoint> nodes{from, to};
    std::vector<int> line{-1, -2};
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto& q = columns[c].centre.points;
        for (std::size_t i = 0; i < q.size(); ++i) {
            if (i > 0) {
                const double length = q[i].distance(q[i - 1]);
                const int steps = int(std::ceil(length / kCentreSampleMM));
                for (int k = 1; k < steps; ++k) {
                    nodes.push_back({q[i - 1].x + (q[i].x - q[i - 1].x) * k / steps,
                                     q[i - 1].y + (q[i].y - q[i - 1].y) * k / steps});
                    line.push_back(int(c));
                }
            }
            nodes.push_back(q[i]);
            line.push_back(int(c));
        }
    }
    auto near = [](const FPoint& a, const FPoint& b) {
        const double dx = a.x - b.x, dy = a.y - b.y;
        // A little beyond the longest link: the exact test below decides.
        return dx * dx + dy * dy <= (kLongestLinkMM + 1e-6) * (kLongestLinkMM + 1e-6);
    };
    const std::size_t count = nodes.size();
    std::vector<double> distance(count, std::numeric_limits<double>::infinity());
    std::vector<std::size_t> previous(count, count);
    std::vector<bool> done(count, false);
    // No way from a node to the end weighs less than the straight line between them (no
    // edge weighs less than its length): a step that cannot come within that of the best
    // way to the end found so far cannot be on the way found, and is not weighed (its bare
    // stretch is what costs). (With room for rounding, so that no step of the way found is
    // passed over: the way is the one found weighing every step.)
    std::vector<double> toEnd(count);
    for (std::size_t v = 0; v < count; ++v)
        toEnd[v] = nodes[v].distance(to);
    auto hopeless = [&](double d, std::size_t v) { return d + toEnd[v] > distance[1] + kRoundingMM; };
    using Entry = std::pair<double, std::size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    distance[0] = 0;
    queue.push({0, 0});
    while (!queue.empty()) {
        const auto [d, u] = queue.top();
        queue.pop();
        if (done[u])
            continue;
        done[u] = true;
        if (u == 1)
            break;
        if (hopeless(d, u))
            continue;
        for (std::size_t v = 1; v < count; ++v) {
            if (done[v])
                continue;
            const bool along = line[u] >= 0 && line[u] == line[v] && (v == u + 1 || u == v + 1);
            // Only neighbours along a centre line, steps to another column and the last
            // step into the piece's start are edges; a step no shorter than what reaches
            // the node already cannot shorten it (no edge weighs less than its length).
            if (!along && (line[u] == line[v] || (v != 1 && !near(nodes[u], nodes[v]))))
                continue;
            const double length = nodes[u].distance(nodes[v]);
            if (d + length >= distance[v] || hopeless(d + length, v))
                continue;
            bool usable = along;
            double weight = along ? length * columns[std::size_t(line[u])].weight : length;
            // Steps between columns are short, except the last one into the piece's start.
            if (!usable && line[u] != line[v] && (length <= kLongestLinkMM || v == 1)) {
                // A step no longer than the hop may be bare all the way. (A bare stretch longer
                // than what would leave the step shorter than the way to the node found, by
                // more than rounding, need not be measured to its end: the step is not taken.)
                const double worthMM = std::min(hopMM, (distance[v] - d - length) / 4 + kRoundingMM);
                const double bare = length <= hopMM ? length / 2 : bareMM(nodes[u], nodes[v], worthMM);
                usable = bare <= hopMM;
                weight = length + 4 * bare;
            }
            if (usable && d + weight < distance[v]) {
                distance[v] = d + weight;
                previous[v] = u;
                queue.push({distance[v], v});
            }
        }
    }
    if (!done[1])
        return std::nullopt;
    std::vector<FPoint> path;
    for (std::size_t v = 1; v != 0; v = previous[v])
        path.push_back(nodes[v]);
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace qm
