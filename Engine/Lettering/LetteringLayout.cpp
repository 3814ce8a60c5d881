#include "Engine/Lettering/LetteringLayout.h"

#include "Engine/Editing/ObjectTransforms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <variant>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/EntryExitTravel.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/Ties.h"
#include "Engine/Generation/TravelTrims.h"
#include "Engine/Geometry/PathLength.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Geometry/PathSimplification.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringGeometry.h"
#include "Engine/Lettering/LetteringOverrideRules.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Lettering/LetterSequencing.h"
#include "Engine/Lettering/RecentlyUsedCache.h"
#include "Engine/Lettering/SatinWidth.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {
namespace {

constexpr double kRunPathToleranceMM = 0.05;
// Travel longer than this is always trimmed: the quality check reports longer untrimmed
// jumps as loose thread, wherever they lie.
constexpr double kTrimmedJumpMM = 10.0;
constexpr std::size_t kMostLetteringRecords = 2'000'000;
// How far beside the straight line hidden travel may wander to stay under later stitching.
constexpr double kTravelDetourMM = 5.0;
// Lettering sews no stitch shorter than this, ties apart: shorter ones pile thread up in
// one hole and break it.
constexpr double kShortestStitchMM = 0.3;
// Nor are a run's needle points closer than this (the quality check reports stitches under
// 0.2 mm), once both ends are rounded to the machine's 0.1 mm grid, which can bring them up
// to 0.14 mm nearer.
constexpr double kClosestRunPointsMM = kShortestStitchMM + 0.15;
// Half the thread's width: how far it spreads either side of the needle's line (mm).
constexpr double kHalfThreadMM = 0.2;
// The counters columns keep off: drawn between these areas (mm²; a smaller hole is a crack
// left between pieces) and leaving less than the least open area (mm²) once shrunk by how far
// the pull compensation and the thread's spread reach into them (mm); and how far along a
// column the rows by one follow the rows that keep off it (mm).
constexpr double kSmallCounterMM2 = 3.0;
constexpr double kSmallestCounterMM2 = 0.2;
constexpr double kLeastOpenCounterMM2 = 0.5;
constexpr double kCounterReachMM = 0.4;
constexpr double kCounterTaperMM = 0.8;
// The least area (mm²) a counter left between the pieces, shrunk by that reach, that reads
// as open once sewn.
constexpr double kLeastSewnOpenMM2 = 0.1;
// The longest step travel takes over a gap nothing covers, from the edge of one piece to the
// next piece of a letter: strokes this close read as touching.
constexpr double kLetterHopMM = 1.2;
// What a millimetre of travel along a column already sewn costs against one still to come:
// on top of the stitching, it is taken only where nothing hides the way.
constexpr double kSewnTravelWeight = 4.0;

// The thread a run lays: a band along each of its steps, as wide as the thread.
std::vector<Polyline> runThreadBands(const RunObject& run)
{
    std::vector<Polyline> out;
    const auto& q = run.path.points;
    for (std::size_t i = 1; i < q.size(); ++i) {
        const double length = q[i].distance(q[i - 1]);
        if (length <= 0)
            continue;
        const FPoint n{-(q[i].y - q[i - 1].y) / length * kHalfThreadMM, (q[i].x - q[i - 1].x) / length * kHalfThreadMM};
        const FPoint t{(q[i].x - q[i - 1].x) / length * kHalfThreadMM, (q[i].y - q[i - 1].y) / length * kHalfThreadMM};
        const FPoint a{q[i - 1].x - t.x, q[i - 1].y - t.y}, b{q[i].x + t.x, q[i].y + t.y};
        out.push_back(Polyline{{{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y},
                                {a.x - n.x, a.y - n.y}},
                               true});
    }
    return out;
}

// The stretch of a rail between two fractions of its length.
std::vector<FPoint> stretchAlong(const RailArcLengths& rail, double from, double to)
{
    std::vector<FPoint> out{pointAlongRail(rail.points, rail.arcLengths, from, rail.totalLength)};
    for (std::size_t i = 1; i + 1 < rail.points.size(); ++i) {
        const double f = rail.arcLengths[i] / rail.totalLength;
        if (f > from && f < to)
            out.push_back(rail.points[i]);
    }
    out.push_back(pointAlongRail(rail.points, rail.arcLengths, to, rail.totalLength));
    return out;
}

// A column that cannot be widened to the narrowest satin (its rails twist or cross at a
// hairline, as at the thin ends of a bowl) keeps its longest stretch wide enough as a satin,
// and the narrow stretches on either side sew as double runs along its middle, from the
// satin's ends outwards; nothing when no stretch of it is long enough to sew as a column.
std::optional<std::vector<DesignObject>> satinWithHairlineEnds(const SatinObject& satin,
                                                               std::optional<HeightBand> within)
{
    constexpr int kSamples = 128;
    // The shortest stretch kept as a column, and the margin its width keeps above the
    // narrowest satin where it is cut.
    constexpr double kShortestColumnMM = 1.5;
    constexpr double kWidthMarginMM = 0.03;
    const auto& l = satin.rails.left.points;
    const auto& r = satin.rails.right.points;
    if (satin.rails.left.closed || satin.rails.right.closed || l.size() < 2 || r.size() < 2)
        return std::nullopt;
    if (!(pathLength(l) > 0) || !(pathLength(r) > 0))
        return std::nullopt;
    const RailArcLengths left = railArcLengths(l), right = railArcLengths(r);
    std::vector<FPoint> centre;
    std::vector<bool> wide;
    for (int k = 0; k <= kSamples; ++k) {
        const double f = double(k) / kSamples;
        const FPoint a = pointAlongRail(left.points, left.arcLengths, f, left.totalLength);
        const FPoint b = pointAlongRail(right.points, right.arcLengths, f, right.totalLength);
        centre.push_back(FPoint{(a.x + b.x) / 2, (a.y + b.y) / 2});
        wide.push_back(a.distance(b) >= kNarrowestLetteringSatinMM + kWidthMarginMM);
    }
    int first = 0, last = -1;
    for (int k = 0; k <= kSamples;) {
        if (!wide[std::size_t(k)]) {
            ++k;
            continue;
        }
        int end = k;
        while (end + 1 <= kSamples && wide[std::size_t(end + 1)])
            ++end;
        if (end - k > last - first) {
            first = k;
            last = end;
        }
        k = end + 1;
    }
    if (last < first || (first == 0 && last == kSamples))
        return std::nullopt;
    const std::vector<FPoint> middle(centre.begin() + first, centre.begin() + last + 1);
    if (pathLength(middle) < kShortestColumnMM)
        return std::nullopt;
    const double f0 = double(first) / kSamples, f1 = double(last) / kSamples;
    SatinObject column = satin;
    column.rails.left.points = stretchAlong(left, f0, f1);
    column.rails.right.points = stretchAlong(right, f0, f1);
    widenNarrowSatin(column, kNarrowestLetteringSatinMM, within);
    if (const auto width = satinNarrowestWidthMM(column); !width || *width < kNarrowestLetteringSatinMM - 0.02)
        return std::nullopt;
    std::vector<DesignObject> out{DesignObject(std::move(column))};
    // (Sewn on from the column, with no cut or jump before them.)
    ObjectBase base = satin.base;
    base.trimBefore.reset();
    base.jumpBefore.reset();
    auto hairline = [&](std::vector<FPoint> path) {
        if (path.size() >= 2 && pathLength(path) >= kShortestStitchMM)
            out.emplace_back(
                RunObject(base, Polyline{std::move(path), false}, RunParameters(2.0, 2, false, false, 1.0)));
    };
    hairline(std::vector<FPoint>(centre.rend() - first - 1, centre.rend()));
    hairline(std::vector<FPoint>(centre.begin() + last, centre.end()));
    return out;
}

double machineDistanceMM(const Point& a, const Point& b)
{
    return std::hypot(double(a.x) - double(b.x), double(a.y) - double(b.y)) / 10.0;
}

// The needle points of travel along the straight line from `from` to `to` (mm), in stitches
// no longer than travel sews, on the machine's grid; the last one is `to`.
std::vector<Point> travelAlong(const FPoint& from, const FPoint& to)
{
    const int steps = std::max(1, int(std::ceil(from.distance(to) / kTravelStitchLengthMM)));
    std::vector<Point> out;
    for (int i = 1; i <= steps; ++i)
        out.push_back(FPoint{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps}.quantized());
    return out;
}

FPoint inMM(const Point& p)
{
    return FPoint{p.x / 10.0, p.y / 10.0};
}

// A tie's step is at most 1 mm (rounded to the machine grid); a longer back and forth is
// just stitching that happens to return to a point, and a much shorter one only piles
// thread up (a dot far smaller than a stitch).
constexpr double kLongestTieStepMM = 1.1;
constexpr double kShortestTieStepMM = 0.2;

// Whether the three stitches from `first` step away from a point and back to it, as a tie.
bool isLock(const std::vector<Stitch>& records, std::size_t first)
{
    if (first + 2 >= records.size())
        return false;
    for (std::size_t i = first; i <= first + 2; ++i)
        if (records[i].kind != Stitch::Kind::stitch)
            return false;
    const Point anchor = records[first].point;
    const double step = machineDistanceMM(anchor, records[first + 1].point);
    return records[first + 2].point == anchor && step >= kShortestTieStepMM && step <= kLongestTieStepMM;
}

// Whether the stitch at `k` steps out of a lock or back into it.
bool inLock(const std::vector<Stitch>& records, std::size_t k)
{
    return (k >= 1 && isLock(records, k - 1)) || (k >= 2 && isLock(records, k - 2));
}

// Whether the records end with a lock.
bool endsLocked(const std::vector<Stitch>& records)
{
    return records.size() >= 3 && isLock(records, records.size() - 3);
}

// Where a tie at the stitch `k` steps: along the needle points next to it (forwards or
// backwards, never across a trim), the first a whole tie step away, else the farthest of
// the first few; nothing when the needle does not move. A tie toward a nearer point would
// sew stitches too short to hold.
std::optional<Point> tieDirection(const std::vector<Stitch>& records, std::size_t k, bool forwards)
{
    constexpr std::size_t kLookedAt = 16;
    const Point anchor = records[k].point;
    std::optional<Point> farthest;
    double farthestMM = 0;
    for (std::size_t step = 1; step <= kLookedAt; ++step) {
        if (forwards ? k + step >= records.size() : step > k)
            break;
        const Stitch& record = records[forwards ? k + step : k - step];
        if (!record.movesNeedle())
            break;
        const double distance = machineDistanceMM(anchor, record.point);
        if (distance >= kLongestTieStepMM - 0.1)
            return record.point;
        if (distance > farthestMM) {
            farthest = record.point;
            farthestMM = distance;
        }
    }
    // Around a piece smaller than a stitch (a dot at a small size) the tie steps a shortest
    // stitch out along the same direction.
    if (farthest && farthestMM < kShortestStitchMM) {
        const double f = kShortestStitchMM / farthestMM;
        farthest = Point(static_cast<std::int32_t>(std::lround(anchor.x + (double(farthest->x) - anchor.x) * f)),
                         static_cast<std::int32_t>(std::lround(anchor.y + (double(farthest->y) - anchor.y) * f)));
    }
    return farthest;
}

const char* const kLimitsMessage = "Use 1–512 characters, finite height/spacing and line spacing from 0.5 to 5.";

// The first character (as UTF-8) written right to left: Hebrew, Arabic, Syriac, Thaana and
// the other scripts of strong right-to-left direction.
std::optional<std::string> firstRightToLeftCharacter(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            continue;
        const auto direction = u_charDirection(c);
        if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC)
            return text.substr(std::size_t(start), std::size_t(i - start));
    }
    return std::nullopt;
}

[[noreturn]] void refuse(std::string message)
{
    throw GenerationError::invalidParameter(std::move(message));
}

bool isSourceProvenance(Provenance p)
{
    return p == Provenance::authored || p == Provenance::vectorImport || p == Provenance::autoDigitized;
}

Uuid derivedID(const Uuid& id, std::uint64_t n)
{
    Uuid out = id;
    std::uint64_t low = 0;
    for (int i = 0; i < 8; ++i)
        low |= std::uint64_t(out.bytes[std::size_t(8 + i)]) << (8 * i);
    low ^= n + 1;
    for (int i = 0; i < 8; ++i)
        out.bytes[std::size_t(8 + i)] = std::uint8_t(low >> (8 * i));
    return out;
}

void forceCoverSpacing(DesignObject& object, double spacingMM)
{
    if (auto* satin = object.as<SatinObject>()) {
        satin->parameters.density = spacingMM;
        satin->parameters.endDensity.reset();
    } else if (auto* fill = object.as<FillObject>()) {
        fill->parameters.spacing = spacingMM;
    }
}

void adaptUnderlay(SatinObject& satin)
{
    const auto width = satinMedianWidthMM(satin);
    if (!width)
        return;
    if (*width < kNarrowSatinBelowMM)
        satin.parameters.underlay.kinds = {UnderlayKind::centerRun};
    else if (*width >= 2 * kNarrowSatinBelowMM)
        satin.parameters.underlay.kinds = {UnderlayKind::edgeRun, UnderlayKind::zigzag};
    else
        satin.parameters.underlay.kinds = {UnderlayKind::centerRun, UnderlayKind::zigzag};
}

// The parts a glyph draws apart (an accent and its letter, the dots of a diaeresis, the dot
// of "i"), each as the boxes of its components in the glyph's units; nothing for a glyph in
// one part. The conversion cuts one outline into columns that share their cuts, and sets a mark
// above or below its letter 12% of the cap height apart: columns whose outlines come within
// 5% of the cap height (directly or through others) are one part. A hairline run may stop a
// little short of the stroke it joins (the serifs of a letter converted at a small size): it
// is of the part of any piece within a tenth of the cap height.
// (The part of each component, numbered from 0, with the boxes of the components; nothing for a
// glyph in one part.)
struct GlyphPartition {
    std::vector<std::size_t> partOf;
    std::vector<FBounds> boxes;
    std::size_t parts = 0;
};

GlyphPartition glyphPartition(const EmbroideryFont::Glyph& glyph, double capHeight)
{
    constexpr double kTouchingShare = 0.05, kHairlineTouchingShare = 0.1;
    const std::size_t n = glyph.components.size();
    if (n < 2)
        return {};
    std::vector<std::vector<FPoint>> outlines;
    std::vector<FBounds> boxes;
    for (const auto& component : glyph.components) {
        std::vector<FPoint> points;
        if (const auto* satin = std::get_if<SatinObject>(&component.value)) {
            points = satin->rails.left.points;
            points.insert(points.end(), satin->rails.right.points.rbegin(), satin->rails.right.points.rend());
        } else if (const auto* fill = std::get_if<FillObject>(&component.value)) {
            points = fill->outline.points;
        } else if (const auto* run = std::get_if<RunObject>(&component.value)) {
            points = run->path.points;
        }
        if (points.empty())
            return {};
        FBounds box{points.front().x, points.front().y, points.front().x, points.front().y};
        for (const auto& p : points)
            box = {std::min(box.minX, p.x), std::min(box.minY, p.y), std::max(box.maxX, p.x), std::max(box.maxY, p.y)};
        boxes.push_back(box);
        outlines.push_back(std::move(points));
    }
    // Whether any point of one outline comes within `touching` of a step of the other.
    auto near = [](const std::vector<FPoint>& a, const std::vector<FPoint>& b, double touching) {
        for (const auto& p : a)
            for (std::size_t k = 0; k < b.size(); ++k) {
                const FPoint u = b[k], v = b[(k + 1) % b.size()];
                const FPoint e{v.x - u.x, v.y - u.y};
                const double ee = e.x * e.x + e.y * e.y;
                const double t = ee > 0 ? std::clamp(((p.x - u.x) * e.x + (p.y - u.y) * e.y) / ee, 0.0, 1.0) : 0.0;
                if (p.distance(FPoint{u.x + t * e.x, u.y + t * e.y}) <= touching)
                    return true;
            }
        return false;
    };
    // Whether the outlines cross (a bar drawn through a stem).
    auto cross = [](const std::vector<FPoint>& a, const std::vector<FPoint>& b) {
        auto side = [](FPoint p, FPoint q, FPoint r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
        for (std::size_t i = 0; i < a.size(); ++i)
            for (std::size_t k = 0; k < b.size(); ++k) {
                const FPoint p = a[i], q = a[(i + 1) % a.size()], r = b[k], t = b[(k + 1) % b.size()];
                if ((side(p, q, r) > 0) != (side(p, q, t) > 0) && (side(r, t, p) > 0) != (side(r, t, q) > 0))
                    return true;
            }
        return false;
    };
    auto touches = [&](std::size_t i, std::size_t j) {
        const bool hairline = std::holds_alternative<RunObject>(glyph.components[i].value) ||
                              std::holds_alternative<RunObject>(glyph.components[j].value);
        const double touching = (hairline ? kHairlineTouchingShare : kTouchingShare) * capHeight;
        const FBounds &a = boxes[i], &b = boxes[j];
        if (b.minX > a.maxX + touching || a.minX > b.maxX + touching || b.minY > a.maxY + touching ||
            a.minY > b.maxY + touching)
            return false;
        // (Overlapping boxes of pieces cut from one outline mostly share their cut.)
        return near(outlines[i], outlines[j], touching) || near(outlines[j], outlines[i], touching) ||
               cross(outlines[i], outlines[j]);
    };
    std::vector<std::size_t> part(n, n);
    std::size_t parts = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (part[i] != n)
            continue;
        part[i] = parts;
        for (std::vector<std::size_t> reached{i}; !reached.empty();) {
            const std::size_t at = reached.back();
            reached.pop_back();
            for (std::size_t j = 0; j < n; ++j)
                if (part[j] == n && touches(at, j)) {
                    part[j] = parts;
                    reached.push_back(j);
                }
        }
        ++parts;
    }
    if (parts < 2)
        return {};
    return {std::move(part), std::move(boxes), parts};
}

std::vector<std::vector<Polyline>> glyphParts(const EmbroideryFont::Glyph& glyph, double capHeight)
{
    const auto partition = glyphPartition(glyph, capHeight);
    std::vector<std::vector<Polyline>> out(partition.parts);
    for (std::size_t i = 0; i < partition.partOf.size(); ++i) {
        const FBounds& b = partition.boxes[i];
        out[partition.partOf[i]].push_back(
            Polyline{{{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}}, true});
    }
    return out;
}

// The regions a glyph's pieces cover united, grown and shrunk back a little so that they
// close over the cuts they share (the letter's parts, with its counters as holes). Every
// column's ring and every run's band is wound the one way first: a column whose rails run
// the other way (reversed to sew the other way, or so drawn in a user's font) would
// otherwise cancel the columns it overlaps and leave a false counter there.
std::vector<PolygonGeometry::Region> unitedPieces(const std::vector<DesignObject>& placed)
{
    std::vector<Polyline> rings, fillRings;
    auto add = [&rings](Polyline ring) {
        if (ring.signedAreaMM2() < 0)
            std::reverse(ring.points.begin(), ring.points.end());
        rings.push_back(std::move(ring));
    };
    for (const auto& object : placed) {
        if (const auto* satin = object.as<SatinObject>()) {
            Polyline ring{satin->rails.left.points, true};
            ring.points.insert(ring.points.end(), satin->rails.right.points.rbegin(), satin->rails.right.points.rend());
            add(std::move(ring));
        } else if (const auto* fill = object.as<FillObject>()) {
            fillRings.push_back(fill->outline);
            fillRings.insert(fillRings.end(), fill->holes.begin(), fill->holes.end());
        } else if (const auto* run = object.as<RunObject>()) {
            for (auto& band : runThreadBands(*run))
                add(std::move(band));
        }
    }
    // (A fill's holes stay holes.)
    if (!fillRings.empty())
        for (const auto& region : PolygonGeometry::execute(PolygonGeometry::Operation::union_, fillRings, {}, 0,
                                                           PolygonGeometry::Join::miter,
                                                           PolygonGeometry::Winding::evenOdd)) {
            rings.push_back(region.outline);
            rings.insert(rings.end(), region.holes.begin(), region.holes.end());
        }
    if (rings.empty())
        return {};
    std::vector<Polyline> grown;
    for (const auto& region : PolygonGeometry::execute(PolygonGeometry::Operation::offset, rings, {}, 0.05,
                                                       PolygonGeometry::Join::miter, PolygonGeometry::Winding::nonZero)) {
        grown.push_back(region.outline);
        grown.insert(grown.end(), region.holes.begin(), region.holes.end());
    }
    return PolygonGeometry::execute(PolygonGeometry::Operation::offset, grown, {}, -0.05, PolygonGeometry::Join::miter,
                                    PolygonGeometry::Winding::nonZero);
}

// The components of a glyph that sew as one triple run along their middle at `scale` (mm per
// unit), per ring: the columns of a ring drawn apart from its letter (the ring of "Å") narrower
// than lettering sews, where the ring's hole is so small that widening them would all but close
// it (at 10 mm the catalog's rings draw holes of 1.1–2.8 mm², which widened columns leave
// 0.1–0.5 mm² of, or close).
std::vector<std::vector<std::size_t>> ringRunComponents(const EmbroideryFont::Glyph& glyph, double capHeight,
                                                        double scale)
{
    constexpr double kLargestClosingHoleMM2 = 3.0;
    std::vector<std::vector<std::size_t>> out;
    const auto partition = glyphPartition(glyph, capHeight);
    if (partition.parts < 2)
        return out;
    // (The letter is the part of the largest extent; a ring is one of its marks.)
    std::vector<FBounds> extent(partition.parts);
    std::vector<bool> seen(partition.parts, false);
    for (std::size_t i = 0; i < partition.partOf.size(); ++i) {
        auto& e = extent[partition.partOf[i]];
        const auto& b = partition.boxes[i];
        e = seen[partition.partOf[i]]
                ? FBounds{std::min(e.minX, b.minX), std::min(e.minY, b.minY), std::max(e.maxX, b.maxX), std::max(e.maxY, b.maxY)}
                : b;
        seen[partition.partOf[i]] = true;
    }
    std::size_t letter = 0;
    for (std::size_t k = 1; k < partition.parts; ++k)
        if (extent[k].width() * extent[k].height() > extent[letter].width() * extent[letter].height())
            letter = k;
    for (std::size_t part = 0; part < partition.parts; ++part) {
        if (part == letter)
            continue;
        std::vector<DesignObject> columns;
        std::vector<std::size_t> narrow;
        for (std::size_t i = 0; i < partition.partOf.size(); ++i) {
            if (partition.partOf[i] != part)
                continue;
            const auto* satin = std::get_if<SatinObject>(&glyph.components[i].value);
            if (!satin)
                continue;
            columns.push_back(transformedObject(DesignObject(*satin), AffineTransformMM{scale, 0, 0, scale, 0, 0}));
            if (const auto width = satinNarrowestWidthMM(*columns.back().as<SatinObject>());
                width && *width < kNarrowestLetteringSatinMM)
                narrow.push_back(i);
        }
        if (narrow.empty())
            continue;
        // The columns united as drawn.
        bool closing = false;
        for (const auto& region : unitedPieces(columns))
            for (const auto& hole : region.holes)
                closing = closing || hole.enclosedAreaMM2() < kLargestClosingHoleMM2;
        if (closing)
            out.push_back(std::move(narrow));
    }
    return out;
}

// A glyph's small counters as placed: no larger than `largestMM2` and all but closed once
// the pull compensation and the thread's spread reach into them, unless the columns round
// them keep off (the counters of "A" and "4" and the eye of "e" at 5 mm). Its other counters
// are put in `larger`.
std::vector<Polyline> smallCounters(const std::vector<DesignObject>& placed, double largestMM2,
                                    std::vector<Polyline>& larger)
{
    std::vector<Polyline> out;
    // (Only satin columns keep off a counter: a glyph of runs has none to find.)
    if (std::none_of(placed.begin(), placed.end(), [](const DesignObject& o) { return o.as<SatinObject>() != nullptr; }))
        return out;
    try {
        for (const auto& region : unitedPieces(placed))
            for (const auto& hole : region.holes) {
                // (A crack left between pieces is no counter.)
                const double area = hole.enclosedAreaMM2();
                if (hole.points.size() < 3 || area < kSmallestCounterMM2)
                    continue;
                // (What the thread leaves of it: the counter shrunk by the pull compensation and
                // the thread's spread.)
                double left = 0;
                if (area <= largestMM2)
                    for (const auto& open : PolygonGeometry::execute(PolygonGeometry::Operation::offset, {hole}, {},
                                                                     -kCounterReachMM, PolygonGeometry::Join::round,
                                                                     PolygonGeometry::Winding::nonZero))
                        left += open.outline.enclosedAreaMM2();
                (area <= largestMM2 && left < kLeastOpenCounterMM2 ? out : larger).push_back(hole);
            }
    } catch (const PolygonGeometry::Failure&) {
        // No counter is kept off.
        out.clear();
    }
    return out;
}

// The area (mm²) each of `counters` leaves open between the letter's pieces as placed, once
// the pull compensation and the thread's spread reach into it: the pieces' holes shrunk by
// that reach, within the counter. Nothing where the pieces cannot be united.
std::optional<std::vector<double>> openCounterAreas(const std::vector<DesignObject>& pieces,
                                                    const std::vector<Polyline>& counters)
{
    try {
        std::vector<Polyline> open;
        for (const auto& region : unitedPieces(pieces))
            for (const auto& hole : region.holes)
                if (hole.points.size() >= 3)
                    for (auto& left : PolygonGeometry::execute(PolygonGeometry::Operation::offset, {hole}, {},
                                                               -kCounterReachMM, PolygonGeometry::Join::round,
                                                               PolygonGeometry::Winding::nonZero))
                        open.push_back(std::move(left.outline));
        std::vector<double> out;
        for (const auto& counter : counters) {
            double left = 0;
            if (!open.empty())
                for (const auto& area : PolygonGeometry::execute(PolygonGeometry::Operation::intersection, open,
                                                                 {counter}, 0, PolygonGeometry::Join::miter,
                                                                 PolygonGeometry::Winding::nonZero))
                    left += area.outline.enclosedAreaMM2();
            out.push_back(left);
        }
        return out;
    } catch (const PolygonGeometry::Failure&) {
        return std::nullopt;
    }
}

// The glyph's prepared columns keep off its small counters (moved away from one where they
// cannot be narrowed, else only narrowed), each only where the letter stays whole: a column
// moved off the end of another that met it would leave a gap between them. A moved column
// keeps its pull compensation's reach off the counter, and the thread's spread reaches in;
// where that still leaves a counter all but shut (the eye of "e" between a bar and a bowl
// both as narrow as lettering sews, the slit of a "g" at 5 mm), the columns round it move on,
// by no more than the thread's spread, until that keeps off too, where this leaves more
// counters open or the least open one wider.
void keepOffSmallCounters(std::vector<DesignObject>& pieces, const std::vector<Polyline>& counters,
                          const std::vector<Polyline>& larger)
{
    if (counters.empty())
        return;
    auto partsOf = [](const std::vector<DesignObject>& objects) -> std::optional<std::size_t> {
        try {
            return unitedPieces(objects).size();
        } catch (const PolygonGeometry::Failure&) {
            return std::nullopt;
        }
    };
    const auto parts = partsOf(pieces);
    if (!parts)
        return;
    auto keptOff = [&](std::vector<DesignObject> objects, const std::vector<Polyline>& rings,
                       const std::vector<Polyline>& others, bool clearOfThread) {
        for (auto& piece : objects) {
            const auto* satin = piece.as<SatinObject>();
            if (!satin)
                continue;
            const double clearMM = satin->parameters.pullCompensation + kHalfThreadMM;
            const double movedClearMM = clearOfThread ? clearMM : satin->parameters.pullCompensation;
            // (Moved on by no more than the thread's spread.)
            const double mostMoveMM = clearOfThread ? kHalfThreadMM : std::numeric_limits<double>::infinity();
            // (Moved the whole way, half of it, or only narrowed.)
            for (const double moveShare : {1.0, 0.5, 0.0}) {
                SatinObject trial = *satin;
                if (!keepOffCounters(trial, rings, others, clearMM, movedClearMM, kNarrowestLetteringSatinMM,
                                     kCounterTaperMM, moveShare, mostMoveMM))
                    break;
                if (const auto width = satinNarrowestWidthMM(trial);
                    !width || *width < kNarrowestLetteringSatinMM - 0.02)
                    continue;
                DesignObject given = std::exchange(piece, DesignObject(std::move(trial)));
                if (const auto now = partsOf(objects); now && *now <= *parts)
                    break;
                piece = std::move(given);
                satin = piece.as<SatinObject>();
            }
        }
        return objects;
    };
    auto kept = keptOff(pieces, counters, larger, false);
    // The counters still sewn shut: the columns round them move on, clear of the others.
    const auto open = openCounterAreas(kept, counters);
    std::vector<Polyline> shut, others = larger;
    for (std::size_t i = 0; open && i < counters.size(); ++i)
        ((*open)[i] < kLeastSewnOpenMM2 ? shut : others).push_back(counters[i]);
    if (!shut.empty()) {
        auto clear = keptOff(kept, shut, others, true);
        // (Taken where that leaves more counters open, or as many, the least of them wider.)
        auto opened = [](const std::vector<double>& areas) {
            return std::count_if(areas.begin(), areas.end(), [](double area) { return area >= kLeastSewnOpenMM2; });
        };
        if (const auto more = openCounterAreas(clear, counters);
            more && (opened(*more) > opened(*open) ||
                     (opened(*more) == opened(*open) &&
                      *std::min_element(more->begin(), more->end()) > *std::min_element(open->begin(), open->end()))))
            kept = std::move(clear);
    }
    pieces = std::move(kept);
}

// One triple (bean) run along the middle of the ring's columns (as placed), their centre
// lines joined end to end, so that the needle goes round the ring without crossing its hole:
// each stitch sewn forward, back and forward, three threads that read as a ring where a
// single or double line reads as a hair. Its first and last stitches, sewn so, are its locks
// (a tie a whole tie step long would cut across a ring this small, and one sewn on top of
// them would pile twice as much thread there as anywhere round it); they are shorter than a
// tie step, so that sewing reads them as locks too.
std::optional<RunObject> ringRun(const std::vector<const SatinObject*>& columns)
{
    std::vector<std::vector<FPoint>> lines;
    for (const auto* column : columns)
        if (auto centre = satinCentreLine(*column); centre && centre->points.size() >= 2)
            lines.push_back(std::move(centre->points));
    if (lines.empty())
        return std::nullopt;
    std::vector<FPoint> path = std::move(lines.front());
    std::vector<bool> used(lines.size(), false);
    used[0] = true;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        std::size_t best = 0;
        bool reversed = false;
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (used[k])
                continue;
            for (const bool r : {false, true}) {
                const double d = path.back().distance(r ? lines[k].back() : lines[k].front());
                if (d < nearest) {
                    nearest = d;
                    best = k;
                    reversed = r;
                }
            }
        }
        used[best] = true;
        auto& next = lines[best];
        if (reversed)
            std::reverse(next.begin(), next.end());
        path.insert(path.end(), next.begin() + (next.front().distance(path.back()) < kShortestStitchMM ? 1 : 0), next.end());
    }
    // Round the ring to where it starts, its needle points spaced evenly along it, about 0.6 mm
    // apart and at least six where they can stand that far apart, so that a ring at 5 mm reads
    // round too (thinned as other runs are, it kept four needle points and sewed as a square).
    constexpr double kRingStitchMM = 0.6;
    if (path.back().distance(path.front()) >= kShortestStitchMM)
        path.push_back(path.front());
    else
        path.back() = path.front();
    const double length = pathLength(path);
    const auto stitches = std::min(std::max<long>(6, std::lround(length / kRingStitchMM)), long(length / kClosestRunPointsMM));
    if (stitches < 3)
        return std::nullopt;
    std::vector<FPoint> round{path.front()};
    double along = 0;
    for (std::size_t i = 1, k = 1; i < path.size() && k < std::size_t(stitches); ++i) {
        const double step = path[i].distance(path[i - 1]);
        for (; k < std::size_t(stitches) && length * double(k) / double(stitches) <= along + step; ++k) {
            const double t = step > 0 ? (length * double(k) / double(stitches) - along) / step : 0;
            round.push_back({path[i - 1].x + (path[i].x - path[i - 1].x) * t, path[i - 1].y + (path[i].y - path[i - 1].y) * t});
        }
        along += step;
    }
    round.push_back(path.front());
    std::vector<FPoint> bean{round.front()};
    for (std::size_t i = 1; i < round.size(); ++i)
        bean.insert(bean.end(), {round[i], round[i - 1], round[i]});
    return RunObject(columns.front()->base, Polyline{std::move(bean), false}, RunParameters(2.0, 1, false, false, 1.0));
}

struct Placement {
    double theta = 0;
    double x = 0;
    double y = 0;
};

// The narrowest gap lettering leaves between the stitches of two neighbouring letters (mm,
// needle to needle): the thread spreads about 0.2 mm beyond its needle points on each side,
// so closer letters sew as one band.
constexpr double kNarrowestLetterGapMM = 0.6;
// How deep (per text height) the white beside an open side or a bowl reads as space between
// letters beyond where they come nearest, and how much wider and narrower (per text height)
// than the font sets a pair even spacing may make it.
constexpr double kWhiteDepthShare = 0.1;
constexpr double kWiderThanFontShare = 0.08;
constexpr double kNarrowerThanFontShare = 0.25;

// Bands a glyph's ink is measured in: at most this many per cap height, none thinner than
// the finest step a needle position is given in; and the heights they span, in cap heights
// from the baseline (accents above, descenders below).
constexpr double kInkBandsPerCap = 60;
constexpr double kThinnestInkBandMM = 0.15;
constexpr int kInkCapsAbove = 2;
constexpr int kInkCaps = 3;

// Where a glyph's ink lies across each band of its height as it sews at one size (from its
// pieces prepared at that size, hairlines widened): the leftmost and rightmost ink (mm from
// the glyph's origin; NaN without ink), and how far its stitches reach beyond the satin
// rails and fill outlines (mm, the pull compensation).
struct InkProfile {
    std::vector<double> left, right;
    double bandMM = 1;
    int bandsAbove = 0;
    double reachMM = 0;
    bool any = false;
};

InkProfile inkProfile(const std::vector<DesignObject>& pieces, double capMM)
{
    InkProfile out;
    out.bandMM = std::max(kThinnestInkBandMM, capMM / kInkBandsPerCap);
    out.bandsAbove = int(std::ceil(kInkCapsAbove * capMM / out.bandMM));
    const auto bands = std::size_t(std::ceil(kInkCaps * capMM / out.bandMM));
    out.left.assign(bands, std::numeric_limits<double>::quiet_NaN());
    out.right = out.left;
    const double band = out.bandMM;
    auto mark = [&](const FPoint& p) {
        const double b = std::floor(p.y / band) + out.bandsAbove;
        if (!(b >= 0 && b < double(bands)))
            return;
        const auto i = std::size_t(b);
        out.any = true;
        out.left[i] = std::isnan(out.left[i]) ? p.x : std::min(out.left[i], p.x);
        out.right[i] = std::isnan(out.right[i]) ? p.x : std::max(out.right[i], p.x);
    };
    auto line = [&](const std::vector<FPoint>& q, bool closed) {
        const std::size_t n = q.size();
        for (std::size_t i = 0; i < n; ++i) {
            mark(q[i]);
            if (i + 1 == n && !closed)
                break;
            const FPoint& a = q[i];
            const FPoint& b = q[(i + 1) % n];
            const int steps = int(std::min(4000.0, std::ceil(a.distance(b) / (band / 2))));
            for (int k = 1; k < steps; ++k)
                mark({a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps});
        }
    };
    for (const auto& piece : pieces) {
        if (const auto* run = piece.as<RunObject>()) {
            line(run->path.points, run->path.closed);
        } else if (const auto* satin = piece.as<SatinObject>()) {
            line(satin->rails.left.points, satin->rails.left.closed);
            line(satin->rails.right.points, satin->rails.right.closed);
            out.reachMM = std::max(out.reachMM, satin->parameters.pullCompensation);
        } else if (const auto* fill = piece.as<FillObject>()) {
            line(fill->outline.points, true);
            out.reachMM = std::max(out.reachMM, fill->parameters.pullCompensation);
        }
    }
    return out;
}

// The ink of a glyph's satin and fill pieces alone, its runs (hairlines) left out; nothing
// when it has no runs, or nothing else.
std::optional<InkProfile> columnInk(const std::vector<DesignObject>& pieces, double capMM)
{
    std::vector<DesignObject> columns;
    for (const auto& piece : pieces)
        if (!piece.as<RunObject>())
            columns.push_back(piece);
    if (columns.empty() || columns.size() == pieces.size())
        return std::nullopt;
    return inkProfile(columns, capMM);
}

// How far the glyph placed at `right` must move on so that its ink comes nowhere nearer than
// the narrowest letter gap (plus both glyphs' reach) to the ink of the glyph placed at
// `left`, measured across as well as along: ink of neighbouring bands is as near as their
// height apart allows. 0 when it is far enough.
double separation(const InkProfile& a, double left, const InkProfile& b, double right)
{
    if (!a.any || !b.any || a.left.size() != b.left.size())
        return 0;
    const double need = kNarrowestLetterGapMM + a.reachMM + b.reachMM;
    const double band = a.bandMM;
    const int reach = int(std::ceil(need / band)) + 1;
    const int bands = int(a.left.size());
    double push = 0;
    for (int i = 0; i < bands; ++i) {
        if (std::isnan(a.right[std::size_t(i)]))
            continue;
        for (int j = std::max(0, i - reach); j <= std::min(bands - 1, i + reach); ++j) {
            if (std::isnan(b.left[std::size_t(j)]))
                continue;
            const double across = std::max(0, std::abs(i - j) - 1) * band;
            if (across >= need)
                continue;
            const double along = std::sqrt(need * need - across * across);
            const double gap = (right + b.left[std::size_t(j)]) - (left + a.right[std::size_t(i)]);
            push = std::max(push, along - gap);
        }
    }
    return push;
}

// The white a reader sees between two glyphs whose origins are `offset` apart, per unit of
// height (mm): the mean over the `heightBands` bands above the baseline where both have ink
// of the white between their facing sides, each band's white counted no deeper than
// `depthMM` beyond where the two come nearest, across bands as well as along them (the open
// side of an "r" or an "L" reads as space only so far, and a thin bar comes near in its own
// band only). It grows as the glyphs move apart. Nothing when no band holds ink of both.
std::optional<double> opticalGapMM(const InkProfile& a, const InkProfile& b, double offset, int heightBands,
                                   double depthMM)
{
    if (!a.any || !b.any || a.left.size() != b.left.size())
        return std::nullopt;
    // (With the band just under the baseline, where a foot drawn on it lies.)
    const int top = std::max(0, a.bandsAbove - heightBands);
    const int bottom = std::min(int(a.left.size()), a.bandsAbove + 1);
    double nearest = std::numeric_limits<double>::infinity();
    double sum = 0;
    int count = 0;
    for (int i = top; i < bottom; ++i) {
        const auto k = std::size_t(i);
        if (!std::isnan(a.right[k]) && !std::isnan(b.left[k]))
            nearest = std::min(nearest, offset + b.left[k] - a.right[k]);
    }
    if (!std::isfinite(nearest))
        return std::nullopt;
    // Ink of other bands comes nearer only where the glyphs stand apart (compared squared).
    if (nearest > 0) {
        double nearest2 = nearest * nearest;
        // No band of the second glyph reaches further left than this: a band of the first
        // whose ink stops short of it by the nearest distance comes no nearer in any band.
        double leftmost = std::numeric_limits<double>::infinity();
        for (int j = top; j < bottom; ++j)
            if (!std::isnan(b.left[std::size_t(j)]))
                leftmost = std::min(leftmost, b.left[std::size_t(j)]);
        for (int i = top; i < bottom; ++i) {
            const double right = a.right[std::size_t(i)];
            if (std::isnan(right))
                continue;
            const double closest = std::max(0.0, offset + leftmost - right);
            if (closest * closest >= nearest2)
                continue;
            const int reach = int(std::sqrt(nearest2) / a.bandMM) + 1;
            for (int j = std::max(top, i - reach); j < std::min(bottom, i + reach + 1); ++j) {
                const double up = std::max(0, std::abs(i - j) - 1) * a.bandMM;
                const double left = b.left[std::size_t(j)];
                if (i == j || up * up >= nearest2 || std::isnan(left))
                    continue;
                const double along = std::max(0.0, offset + left - right);
                nearest2 = std::min(nearest2, along * along + up * up);
            }
        }
        nearest = std::sqrt(nearest2);
    }
    for (int i = top; i < bottom; ++i) {
        const auto k = std::size_t(i);
        if (std::isnan(a.right[k]) || std::isnan(b.left[k]))
            continue;
        sum += std::min(offset + b.left[k] - a.right[k], nearest + depthMM);
        ++count;
    }
    return sum / count;
}

// How far from where the font sets it (`offset` apart) the second glyph moves so that the
// white a reader sees is `targetMM`, within [−`closerMM`, `furtherMM`]. The white grows at
// most as fast as the move, mostly as fast: each step moves by what is still missing, and
// approaches the answer from one side.
double opticalShift(const InkProfile& a, const InkProfile& b, double offset, int heightBands, double depthMM,
                    double targetMM, double closerMM, double furtherMM)
{
    double shift = 0;
    for (int step = 0; step < 8; ++step) {
        const auto seen = opticalGapMM(a, b, offset + shift, heightBands, depthMM);
        if (!seen)
            return 0;
        const double next = std::clamp(shift + targetMM - *seen, -closerMM, furtherMM);
        if (std::fabs(next - shift) < 0.005)
            return next;
        shift = next;
    }
    return shift;
}

// What a glyph's preparation depends on besides the glyph: the scale from font units, the
// text height (for its ink), the lettering's stitch settings and the font's cap height (for
// the parts it draws apart).
struct PreparedGlyphSettings {
    double scale = 1;
    double heightMM = 0;
    std::optional<double> satinWidthCompensationPercent;
    std::optional<double> coverRowSpacingMM;
    bool adaptUnderlay = false;
    double capHeight = 0;

    bool operator==(const PreparedGlyphSettings&) const = default;
};

// A glyph's pieces as lettering sews them at one size, with the glyph they were prepared from,
// and the parts the glyph draws apart (in its own units).
struct PreparedGlyph {
    EmbroideryFont::Glyph glyph;
    PreparedGlyphSettings settings;
    std::vector<DesignObject> pieces;
    InkProfile ink;
    std::vector<std::vector<Polyline>> parts;
};

void combineHash(std::size_t& seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Picks the cache slot: the settings, and of the glyph its advance and where each of its
// pieces starts (the slot's glyph is compared in full before it is used).
std::size_t preparedGlyphSlot(const EmbroideryFont::Glyph& glyph, const PreparedGlyphSettings& settings)
{
    const std::hash<double> h;
    std::size_t seed = h(settings.scale);
    combineHash(seed, h(settings.heightMM));
    combineHash(seed, h(settings.satinWidthCompensationPercent.value_or(-1)));
    combineHash(seed, h(settings.coverRowSpacingMM.value_or(-1)));
    combineHash(seed, settings.adaptUnderlay);
    combineHash(seed, h(settings.capHeight));
    combineHash(seed, h(glyph.advance));
    for (const auto& component : glyph.components) {
        combineHash(seed, component.value.index());
        const Polyline* line = nullptr;
        if (const auto* run = std::get_if<RunObject>(&component.value))
            line = &run->path;
        else if (const auto* satin = std::get_if<SatinObject>(&component.value))
            line = &satin->rails.left;
        else if (const auto* fill = std::get_if<FillObject>(&component.value))
            line = &fill->outline;
        if (line && !line->points.empty()) {
            combineHash(seed, line->points.size());
            combineHash(seed, h(line->points.front().x));
            combineHash(seed, h(line->points.front().y));
        }
    }
    return seed;
}

// Lettering is laid out again on every edit and redraw, mostly in the same few glyphs and
// sizes: their prepared pieces are kept, up to a bound (the glyph used longest ago giving way
// to a new one), and shared between threads.
constexpr std::size_t kMostPreparedGlyphs = 1024;

std::shared_ptr<const PreparedGlyph> cachedPreparedGlyph(const EmbroideryFont::Glyph& glyph,
                                                         const PreparedGlyphSettings& settings,
                                                         const std::function<std::vector<DesignObject>()>& prepare)
{
    static RecentlyUsedCache<std::size_t, PreparedGlyph> cache(kMostPreparedGlyphs);
    const std::size_t slot = preparedGlyphSlot(glyph, settings);
    if (auto found = cache.find(slot); found && found->settings == settings && found->glyph == glyph)
        return found;
    auto entry = std::make_shared<PreparedGlyph>();
    entry->pieces = prepare();
    entry->ink = inkProfile(entry->pieces, settings.heightMM);
    entry->parts = glyphParts(glyph, settings.capHeight);
    entry->glyph = glyph;
    entry->settings = settings;
    cache.insert(slot, entry);
    return entry;
}

// A letter laid out again where it was, after the same letter end, sews in the same order:
// the orders sequenceLetterPieces finds are kept, up to a bound (the order used longest ago
// giving way to a new one), and shared between threads. Each is found by a slot of its pieces'
// ends and its start, and taken only where its pieces, start and parts are those given, in full.
constexpr std::size_t kMostSequencedLetters = 512;

struct SequencedLetter {
    std::vector<DesignObject> given, sequenced;
    std::optional<FPoint> from, end;
    std::vector<std::vector<Polyline>> parts;
};

std::optional<FPoint> sequencedLetter(std::vector<DesignObject>& pieces, std::optional<FPoint> from,
                                      const std::vector<std::vector<Polyline>>& parts)
{
    if (pieces.size() < 2)
        return sequenceLetterPieces(pieces, from, parts);
    static RecentlyUsedCache<std::size_t, SequencedLetter> cache(kMostSequencedLetters);
    const std::hash<double> h;
    std::size_t slot = pieces.size();
    combineHash(slot, parts.size());
    if (from) {
        combineHash(slot, h(from->x));
        combineHash(slot, h(from->y));
    }
    for (const auto& piece : pieces) {
        combineHash(slot, std::size_t(piece.kind()));
        if (const auto ends = pieceEnds(piece))
            for (const FPoint& p : {ends->start, ends->end}) {
                combineHash(slot, h(p.x));
                combineHash(slot, h(p.y));
            }
    }
    const auto kept = cache.find(slot);
    if (kept && kept->from == from && kept->given == pieces && kept->parts == parts) {
        pieces = kept->sequenced;
        return kept->end;
    }
    auto entry = std::make_shared<SequencedLetter>();
    entry->given = pieces;
    entry->from = from;
    entry->parts = parts;
    const auto end = sequenceLetterPieces(pieces, from, parts);
    entry->end = end;
    entry->sequenced = pieces;
    cache.insert(slot, std::move(entry));
    return end;
}

// Validating a font walks every glyph and piece of it: a font laid out again unchanged (the
// same content, whatever copy of it) was validated already. The last few fonts that passed
// are kept, shared with the letterings that hold them: a lettering's own font, kept here, is
// the font that passed until the lettering changes it, which gives it a font of its own (so
// the same font is known without comparing every glyph again).
constexpr std::size_t kValidatedFontsKept = 4;

void validateFontOnce(const EmbeddedFont& embedded)
{
    static std::mutex mutex;
    static std::vector<std::shared_ptr<const EmbroideryFont>> validated;
    const auto font = embedded.shared();
    bool known = false;
    {
        // (The font itself first: an equal copy kept before it would be compared in full.)
        const std::lock_guard lock(mutex);
        if (std::find(validated.begin(), validated.end(), font) != validated.end())
            return;
        known = std::any_of(validated.begin(), validated.end(), [&](const auto& kept) { return *kept == *font; });
    }
    // (A copy equal to one that passed is kept as well: it is not compared in full again.)
    if (!known)
        validateFont(*font);
    const std::lock_guard lock(mutex);
    if (validated.size() >= kValidatedFontsKept)
        validated.erase(validated.begin());
    validated.push_back(font);
}

} // namespace

namespace {

// The laid-out objects in sewing order, and for each the index of the letter it belongs to.
std::vector<DesignObject> sequencedObjects(const LetteringObject& lettering, bool coveredTravel,
                                           std::vector<std::size_t>* letters)
{
    checkCancellation();
    const auto& font = lettering.embeddedFont;
    if (!font || font->id != lettering.fontID)
        refuse("This lettering needs its embedded embroidery font.");
    validateFontOnce(font);
    if (lettering.transform)
        checkInvertible(*lettering.transform);

    const auto& p = lettering.parameters;
    const double lineSpacing = p.lineSpacing.value_or(1.3);
    const std::size_t characterCount = graphemeCount(lettering.text);
    if (lettering.text.empty() || lettering.text.size() > 8192 || characterCount > 512 || !std::isfinite(p.heightMM) ||
        p.heightMM < 0.1 || p.heightMM > 500.0 || !std::isfinite(p.letterSpacing) || p.letterSpacing < -1.0 ||
        p.letterSpacing > 5.0 || !std::isfinite(lineSpacing) || lineSpacing < 0.5 || lineSpacing > 5.0 ||
        (p.origin && (!std::isfinite(p.origin->x) || !std::isfinite(p.origin->y))))
        refuse(kLimitsMessage);
    if (p.coverRowSpacingMM &&
        (!std::isfinite(*p.coverRowSpacingMM) || *p.coverRowSpacingMM < 0.2 || *p.coverRowSpacingMM > 2.0))
        refuse("Choose a lettering cover row spacing from 0.2 to 2 mm, or restore font spacing.");
    if (p.satinWidthCompensationPercent &&
        (!std::isfinite(*p.satinWidthCompensationPercent) || *p.satinWidthCompensationPercent < 0 ||
         *p.satinWidthCompensationPercent > 100.0))
        refuse("Use satin width compensation from 0 to 100 percent, or restore Font Settings.");

    // Glyphs are placed left to right in the order the text is stored; a right-to-left script
    // would come out reversed, so it is refused rather than sewn backwards.
    if (auto rtl = firstRightToLeftCharacter(lettering.text))
        refuse("‘" + quotedForDisplay(*rtl) +
               "’ belongs to a right-to-left script, which lettering does not lay out. Use left-to-right text.");

    // Lines of characters; every line break counts as one character for the overrides.
    const auto characters = letteringCharacters(lettering.text);
    std::vector<std::vector<std::pair<std::int64_t, std::string>>> lines(1);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (characters[i] == "\n")
            lines.emplace_back();
        else
            lines.back().emplace_back(std::int64_t(i), characters[i]);
    }
    if (lines.size() > 32)
        refuse("Use at most 32 text lines.");
    const auto baselineCase = p.baseline.baselineCase();
    if (baselineCase != Baseline::Case::straight && lines.size() != 1)
        refuse("Arc and circle baselines support one line.");

    std::map<std::int64_t, LetteringOverrides::Item> overrides;
    if (p.letterOverrides)
        overrides = validatedOverrides(*p.letterOverrides, lettering.text);

    std::map<std::string, std::map<std::string, double>> kerning;
    for (const auto& entry : font->kerning)
        kerning[entry.left][entry.right] = entry.adjustment;
    auto kerningOf = [&](const std::string& left, const std::string& right) {
        auto outer = kerning.find(left);
        if (outer == kerning.end())
            return 0.0;
        auto inner = outer->second.find(right);
        return inner == outer->second.end() ? 0.0 : inner->second;
    };

    const double s = p.heightMM / font->capHeight;
    const double gap = p.letterSpacing * p.heightMM;
    const FPoint origin = p.origin.value_or(FPoint{});
    const bool sourceLettering = isSourceProvenance(lettering.base.provenance);

    // A glyph's piece as lettering sews it, once placed: slivers dropped (false), hairlines
    // widened, pieces too thin for a column sewn as runs, run points thinned, and the
    // lettering's stitch settings applied. Unchanged by moving or turning the piece.
    // (The narrow stretches of a column split off as runs are added to `hairlines`, still to
    // be prepared.) Columns are widened between the lines `within` (none for a letter placed
    // by an override or turned with the lettering).
    auto prepare = [&](DesignObject& object, std::vector<DesignObject>& hairlines, std::optional<HeightBand> within) {
        if (auto* satin = object.as<SatinObject>()) {
            // A sliver shorter than a stitch the machine sews cleanly (left
            // between pieces that meet) is covered by its neighbours: not sewn.
            if (const auto centre = satinCentreLine(*satin)) {
                double length = 0;
                for (std::size_t i = 1; i < centre->points.size(); ++i)
                    length += centre->points[i].distance(centre->points[i - 1]);
                if (length < kShortestStitchMM)
                    return false;
            }
            // (Measured once where it is wide enough, as nearly every piece is.)
            auto width = satinNarrowestWidthMM(*satin);
            std::optional<SatinObject> given;
            std::pair<double, double> kept{0.0, 1.0};
            if (width && *width < kNarrowestLetteringSatinMM) {
                given = *satin;
                widenNarrowSatin(*satin, kNarrowestLetteringSatinMM, within, &kept);
                width = satinNarrowestWidthMM(*satin);
            }
            // A bowl widened with its rows turned to their drawn sides sews the pointed ends it
            // left off as double runs along their middle, from the column outwards, as a
            // column kept only where it is wide enough does: they reach the stroke they join.
            if (given && width && *width >= kNarrowestLetteringSatinMM - 0.02 && (kept.first > 0 || kept.second < 1)) {
                ObjectBase base = satin->base;
                base.trimBefore.reset();
                base.jumpBefore.reset();
                auto tip = [&](double from, double to, bool outwards) {
                    auto centre = satinCentreLine(satinStretch(*given, from, to));
                    if (!centre || centre->points.size() < 2 || pathLength(centre->points) < kShortestStitchMM)
                        return;
                    if (outwards)
                        std::reverse(centre->points.begin(), centre->points.end());
                    hairlines.emplace_back(
                        RunObject(base, std::move(*centre), RunParameters(2.0, 2, false, false, 1.0)));
                };
                if (kept.first > 0)
                    tip(0, kept.first, true);
                if (kept.second < 1)
                    tip(kept.second, 1, false);
            }
            // A piece that cannot be widened (a twisted sliver at a join, a hair
            // too small to be a column) sews as a double run along its middle; one wide
            // enough along most of it only where it is narrow.
            if (width && *width < kNarrowestLetteringSatinMM - 0.02) {
                auto parts = given ? satinWithHairlineEnds(*given, within) : std::nullopt;
                // A column widened all along but where its rails pinch (a bowl's hairline
                // running into its beak) keeps the widened stretch up to the pinch as its
                // column, where the column as drawn is wide enough only before its hairline.
                if (given) {
                    auto columnLength = [](const std::vector<DesignObject>& p) {
                        const auto* column = p.front().as<SatinObject>();
                        const auto centre = column ? satinCentreLine(*column) : std::nullopt;
                        return centre ? pathLength(centre->points) : 0.0;
                    };
                    if (auto widened = satinWithHairlineEnds(*satin, within);
                        widened && (!parts || columnLength(*widened) > columnLength(*parts)))
                        parts = std::move(widened);
                }
                if (parts) {
                    object = std::move(parts->front());
                    for (std::size_t k = 1; k < parts->size(); ++k)
                        hairlines.push_back(std::move((*parts)[k]));
                } else if (auto centre = satinCentreLine(*satin)) {
                    RunObject run(satin->base, std::move(*centre), RunParameters(2.0, 2, false, false, 1.0));
                    object = DesignObject(std::move(run));
                }
            }
        }
        // Stroke points drawn for the font's own size are not needle points at this
        // size: thinned within 0.05 mm, the run's stitches follow its stitch length.
        if (auto* run = object.as<RunObject>(); run && !run->curve) {
            run->path = simplifiedPolyline(run->path, kRunPathToleranceMM);
            // Nor closer than a needle sews cleanly (kClosestRunPointsMM).
            // The last point is kept in place of the one before it where that comes too
            // close; where more points lie that close round it (a dot's rim round its centre,
            // at a small size), the run ends at the last one kept, so that it keeps its shape.
            auto& points = run->path.points;
            std::vector<FPoint> kept;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const bool last = i + 1 == points.size();
                if (kept.empty() || kept.back().distance(points[i]) >= kClosestRunPointsMM)
                    kept.push_back(points[i]);
                else if (last && kept.size() > 1 && kept[kept.size() - 2].distance(points[i]) >= kClosestRunPointsMM)
                    kept.back() = points[i];
                else if (last && kept.size() == 1)
                    kept.push_back(points[i]);
            }
            if (kept.size() >= 2)
                points = std::move(kept);
        }
        if (p.satinWidthCompensationPercent)
            if (auto* satin = object.as<SatinObject>()) {
                satin->parameters.pullCompensation = 0;
                satin->parameters.pullCompensationPercent = *p.satinWidthCompensationPercent;
            }
        if (p.coverRowSpacingMM)
            forceCoverSpacing(object, *p.coverRowSpacingMM);
        if (p.adaptUnderlayToWidth.value_or(false))
            if (auto* satin = object.as<SatinObject>())
                adaptUnderlay(*satin);
        return true;
    };
    // A glyph's piece prepared, with the runs split off it.
    auto preparedPieces = [&](DesignObject object, std::optional<HeightBand> within) {
        std::vector<DesignObject> out, hairlines, none;
        if (prepare(object, hairlines, within))
            out.push_back(std::move(object));
        for (auto& hairline : hairlines)
            if (prepare(hairline, none, within))
                out.push_back(std::move(hairline));
        return out;
    };
    // Each glyph's pieces prepared at the lettering's scale, at the glyph's origin, its ink and
    // its parts (kept across layouts for the same glyph, size and settings).
    const PreparedGlyphSettings settings{s, p.heightMM, p.satinWidthCompensationPercent, p.coverRowSpacingMM,
                                         p.adaptUnderlayToWidth.value_or(false), font->capHeight};
    std::map<const EmbroideryFont::Glyph*, std::shared_ptr<const PreparedGlyph>> prepared;
    // The components of each glyph's small rings, sewn as runs (found once per glyph).
    std::map<const EmbroideryFont::Glyph*, std::vector<std::vector<std::size_t>>> ringsOfGlyph;
    auto ringComponentsOf = [&](const EmbroideryFont::Glyph* glyph) -> const std::vector<std::vector<std::size_t>>& {
        auto known = ringsOfGlyph.find(glyph);
        if (known == ringsOfGlyph.end())
            known = ringsOfGlyph.emplace(glyph, ringRunComponents(*glyph, font->capHeight, s)).first;
        return known->second;
    };
    // A small ring's columns, which widening would sew shut, sew as one triple run along their
    // middle, in place of the first of them: that run is sewn as it is made (spaced to needle
    // points already, whose steps back simplifying would drop), the others are dropped.
    enum class RingPiece { other, run, dropped };
    auto ringsAsRuns = [](std::vector<DesignObject>& objects, const std::vector<std::vector<std::size_t>>& rings) {
        std::vector<RingPiece> role(objects.size(), RingPiece::other);
        for (const auto& ring : rings) {
            std::vector<const SatinObject*> columns;
            for (const std::size_t i : ring)
                if (const auto* satin = objects[i].as<SatinObject>())
                    columns.push_back(satin);
            if (columns.size() != ring.size())
                continue;
            auto run = ringRun(columns);
            if (!run)
                continue;
            objects[ring.front()] = DesignObject(std::move(*run));
            role[ring.front()] = RingPiece::run;
            for (std::size_t k = 1; k < ring.size(); ++k)
                role[ring[k]] = RingPiece::dropped;
        }
        return role;
    };
    auto preparedEntry = [&](const EmbroideryFont::Glyph* glyph) -> const PreparedGlyph& {
        auto found = prepared.find(glyph);
        if (found != prepared.end())
            return *found->second;
        auto entry = cachedPreparedGlyph(*glyph, settings, [&] {
            std::vector<DesignObject> pieces;
            // Widened, the glyph's feet stay on the baseline and its tops on the cap line.
            const HeightBand lines{-p.heightMM, 0, glyph->widenedBetweenLines};
            std::vector<DesignObject> placed;
            for (const auto& component : glyph->components) {
                checkCancellation();
                DesignObject object = component.object();
                object.modifyBase([](ObjectBase& base) { base.locked = false; });
                placed.push_back(transformedObject(object, AffineTransformMM{s, 0, 0, s, 0, 0}));
            }
            std::vector<Polyline> largerCounters;
            const auto counters = smallCounters(placed, kSmallCounterMM2, largerCounters);
            const auto role = ringsAsRuns(placed, ringComponentsOf(glyph));
            for (std::size_t i = 0; i < placed.size(); ++i)
                if (role[i] == RingPiece::run)
                    pieces.push_back(std::move(placed[i]));
                else if (role[i] == RingPiece::other)
                    for (auto& piece : preparedPieces(std::move(placed[i]), lines))
                        pieces.push_back(std::move(piece));
            keepOffSmallCounters(pieces, counters, largerCounters);
            return pieces;
        });
        return *prepared.emplace(glyph, std::move(entry)).first->second;
    };
    auto preparedGlyph = [&](const EmbroideryFont::Glyph* glyph) -> const std::vector<DesignObject>& {
        return preparedEntry(glyph).pieces;
    };

    std::vector<DesignObject> out;
    std::size_t letterCount = 0;
    std::optional<FPoint> letterEnd;
    auto inkOf = [&](const EmbroideryFont::Glyph* glyph) -> const InkProfile& { return preparedEntry(glyph).ink; };
    // Even spacing as a reader sees it: each pair is set so that the white between its
    // sewn outlines reads as the white between two "n" over the x-height, or two "H" over
    // the cap height where both are capitals or figures (a capital beside a lowercase letter
    // halfway between), within a little of the font's own spacing either way, and never
    // nearer than the narrowest letter gap. A font with neither letter (figures set on equal
    // advances) keeps its own spacing.
    const double depthMM = kWhiteDepthShare * p.heightMM;
    const double furtherMM = kWiderThanFontShare * p.heightMM;
    const double closerMM = kNarrowerThanFontShare * p.heightMM;
    // The bands of the cap height and of the x-height (the top of the "x", else of the "n").
    const double bandMM = std::max(kThinnestInkBandMM, p.heightMM / kInkBandsPerCap);
    const int capBands = int(std::ceil(p.heightMM / bandMM));
    int xBands = capBands;
    for (const char* letter : {"x", "n"})
        if (const auto* glyph = findGlyph(*font, letter); glyph && inkOf(glyph).any) {
            const auto& ink = inkOf(glyph);
            for (int i = 0; i < ink.bandsAbove; ++i)
                if (!std::isnan(ink.left[std::size_t(i)])) {
                    xBands = std::min(capBands, ink.bandsAbove - i);
                    break;
                }
            break;
        }
    std::optional<double> lowerTargetMM, capitalTargetMM;
    if (p.letterSpacing >= 0) {
        auto white = [&](const char* reference, int bands, bool columnsOnly) -> std::optional<double> {
            const auto* glyph = findGlyph(*font, reference);
            if (!glyph)
                return std::nullopt;
            if (columnsOnly)
                if (const auto columns = columnInk(preparedGlyph(glyph), p.heightMM))
                    return opticalGapMM(*columns, *columns, s * glyph->advance + gap, bands, depthMM);
            const auto& ink = inkOf(glyph);
            return opticalGapMM(ink, ink, s * glyph->advance + gap, bands, depthMM);
        };
        // The "n" is measured on its columns alone: the thin tips of its feet, which sew as
        // runs (or not at all) depending on how the conversion cut its stems, would otherwise
        // move the spacing of every lowercase letter. (The "H" is measured as it sews: its
        // serif tips sew as runs however it is cut, and its capitals are fitted to them.)
        lowerTargetMM = white("n", xBands, true);
        capitalTargetMM = white("H", capBands, false);
        if (!lowerTargetMM)
            lowerTargetMM = capitalTargetMM;
        if (!capitalTargetMM)
            capitalTargetMM = lowerTargetMM;
    }
    auto codePoint = [](const std::string& character) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(character.data());
        std::int32_t i = 0;
        UChar32 c = 0;
        U8_NEXT(bytes, i, static_cast<std::int32_t>(character.size()), c);
        return c;
    };
    auto capitalOrFigure = [&](const std::string& character) {
        const UChar32 c = codePoint(character);
        return c >= 0 && (u_isupper(c) || u_isdigit(c));
    };
    auto lowercase = [&](const std::string& character) {
        const UChar32 c = codePoint(character);
        return c >= 0 && u_islower(c);
    };
    // How far from where the font sets it the glyph after `left` moves so that the white
    // between them reads as the reference pair's.
    auto evenShift = [&](const InkProfile& leftInk, const std::string& left, const InkProfile& rightInk,
                         const std::string& right, double offset) {
        const bool lowerLeft = lowercase(left), lowerRight = lowercase(right);
        const bool capitalLeft = capitalOrFigure(left), capitalRight = capitalOrFigure(right);
        std::optional<double> target;
        if (lowerLeft || lowerRight) {
            target = (capitalLeft || capitalRight) && lowerTargetMM && capitalTargetMM
                         ? (*lowerTargetMM + *capitalTargetMM) / 2
                         : lowerTargetMM;
        } else {
            target = capitalTargetMM;
        }
        if (!target)
            return 0.0;
        return opticalShift(leftInk, rightInk, offset, lowerLeft || lowerRight ? xBands : capBands, depthMM, *target,
                            closerMM, furtherMM);
    };
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const auto& line = lines[j];
        std::vector<const EmbroideryFont::Glyph*> glyphs;
        std::vector<double> positions;
        double pen = 0;
        // The ink of the glyph before, for the narrowest letter gap.
        const InkProfile* previousInk = nullptr;
        for (std::size_t k = 0; k < line.size(); ++k) {
            checkCancellation();
            const auto* glyph = findGlyph(*font, line[k].second);
            if (!glyph)
                refuse("Font has no glyph for ‘" + quotedForDisplay(line[k].second) + "’.");
            const InkProfile& ink = inkOf(glyph);
            if (k > 0) {
                pen += gap + s * kerningOf(line[k - 1].second, line[k].second);
                if (pen < positions.back())
                    refuse("Spacing and kerning reverse glyph order. Increase letter spacing.");
                // Letter spacing below 0 asks for letters closer than the font sets them (to
                // join a script): it is kept as asked.
                if (previousInk && p.letterSpacing >= 0) {
                    pen += evenShift(*previousInk, line[k - 1].second, ink, line[k].second, pen - positions.back());
                    pen += separation(*previousInk, positions.back(), ink, pen);
                }
            }
            positions.push_back(pen);
            glyphs.push_back(glyph);
            pen += s * glyph->advance;
            previousInk = ink.any ? &ink : nullptr;
        }
        const double width = line.empty() ? 0.0 : pen;
        const auto alignment = p.alignment.value_or(TextAlignment::left);
        const double offset = alignment == TextAlignment::center ? -width / 2
                              : alignment == TextAlignment::right ? -width
                                                                  : 0.0;
        double radius = 0;
        bool radiusValid = false;
        if (const auto* arc = p.baseline.asArc())
            radius = arc->radiusMM;
        if (const auto* circle = p.baseline.asCircle())
            radius = circle->radiusMM;
        radiusValid = std::isfinite(radius) && radius >= p.heightMM && radius <= 10000.0;

        for (std::size_t k = 0; k < line.size(); ++k) {
            checkCancellation();
            const double u = positions[k] + offset;
            Placement place;
            if (baselineCase == Baseline::Case::straight) {
                place = {0, u, double(j) * lineSpacing * p.heightMM};
            } else if (baselineCase == Baseline::Case::arc) {
                if (!radiusValid || width > std::numbers::pi * radius)
                    refuse("Arc radius must be at least the text height and text must fit within a semicircle.");
                const double theta = u / radius;
                place = {theta, radius * std::sin(theta), radius * (1 - std::cos(theta))};
            } else {
                if (!radiusValid || width > 2 * std::numbers::pi * radius)
                    refuse("Circle radius must be at least the text height and text must fit one circumference.");
                const bool clockwise = p.baseline.asCircle()->clockwise;
                const double phi = clockwise ? u / radius : -u / radius;
                place = {clockwise ? phi : phi + std::numbers::pi, radius * std::sin(phi), -radius * std::cos(phi)};
            }
            const AffineTransformMM placement{s * std::cos(place.theta), s * std::sin(place.theta),
                                              -s * std::sin(place.theta), s * std::cos(place.theta),
                                              origin.x + place.x,          origin.y + place.y};
            const std::int64_t characterIndex = line[k].first;
            const std::string& character = line[k].second;
            const auto overrideItem = overrides.find(characterIndex);

            std::vector<DesignObject> letter;
            if (overrideItem == overrides.end() && !lettering.transform) {
                // Prepared once per glyph, then turned and moved into place.
                const AffineTransformMM rigid{std::cos(place.theta), std::sin(place.theta), -std::sin(place.theta),
                                              std::cos(place.theta), placement.tx,          placement.ty};
                for (const auto& object : preparedGlyph(glyphs[k])) {
                    if (out.size() + letter.size() >= 2048)
                        refuse("Lettering exceeds 2,048 components.");
                    letter.push_back(transformedObject(object, rigid));
                }
            }
            std::vector<DesignObject> placedComponents;
            if (overrideItem != overrides.end() || lettering.transform)
                for (const auto& component : glyphs[k]->components) {
                    DesignObject placed = component.object();
                    placed.modifyBase([](ObjectBase& base) { base.locked = false; });
                    placedComponents.push_back(transformedObject(placed, placement));
                }
            // A letter turned with the lettering keeps off its small counters as one placed
            // plainly does.
            std::vector<Polyline> counters, largerCounters;
            if (overrideItem == overrides.end() && lettering.transform) {
                std::vector<DesignObject> drawn;
                for (const auto& placed : placedComponents)
                    drawn.push_back(transformedObject(placed, *lettering.transform));
                counters = smallCounters(drawn, kSmallCounterMM2, largerCounters);
            }
            // (A letter placed by an override sews as the override says, its ring included.)
            const auto role = overrideItem == overrides.end() && lettering.transform
                                  ? ringsAsRuns(placedComponents, ringComponentsOf(glyphs[k]))
                                  : std::vector<RingPiece>(placedComponents.size(), RingPiece::other);
            for (std::size_t i = 0; i < placedComponents.size(); ++i) {
                if (role[i] == RingPiece::dropped)
                    continue;
                checkCancellation();
                DesignObject& placed = placedComponents[i];
                std::vector<DesignObject> produced;
                if (overrideItem != overrides.end())
                    produced = applyOverride(overrideItem->second.style, placed, overrideItem->second.widthMM);
                else
                    produced.push_back(std::move(placed));

                for (auto& object : produced) {
                    if (out.size() + letter.size() >= 2048)
                        refuse("Lettering exceeds 2,048 components.");
                    if (lettering.transform)
                        object = transformedObject(object, *lettering.transform);
                    if (role[i] == RingPiece::run)
                        letter.push_back(std::move(object));
                    else
                        for (auto& piece : preparedPieces(std::move(object), std::nullopt))
                            letter.push_back(std::move(piece));
                }
            }
            keepOffSmallCounters(letter, counters, largerCounters);
            // The letter's pieces follow each other from where the letter before ended (the
            // first letter from its origin on the baseline, where the design starts).
            if (!letterEnd)
                letterEnd = FPoint{placement.tx, placement.ty};
            std::vector<std::vector<Polyline>> parts = preparedEntry(glyphs[k]).parts;
            for (auto& part : parts)
                for (auto& ring : part)
                    for (auto& point : ring.points)
                        point = lettering.transform ? lettering.transform->applying(placement.applying(point))
                                                    : placement.applying(point);
            letterEnd = sequencedLetter(letter, letterEnd, parts);
            for (auto& object : letter) {
                const std::size_t n = out.size();
                object.modifyBase([&](ObjectBase& base) {
                        base.id = derivedID(lettering.base.id, n);
                        base.name = character + " · " + formatInteger(std::int64_t(n) + 1);
                        base.colorIndex = lettering.base.colorIndex;
                        base.visible = lettering.base.visible;
                        base.locked = false;
                        base.provenance = sourceLettering && isSourceProvenance(base.provenance)
                                              ? Provenance::authored
                                              : Provenance::recoveredFromStitches;
                        if (n == 0)
                            base.jumpBefore = lettering.base.jumpBefore;
                        else if (!coveredTravel)
                            base.jumpBefore = true;
                        auto trail = base.decisionTrail.value_or(std::vector<DigitizingDecision>{});
                        trail.emplace_back("Placed glyph",
                                           font->name + " (" + font->id + "), character ‘" + character +
                                               "’. Layout uses supplied geometry. Authored stitch settings remain "
                                               "except for recorded letter type, cover spacing or width-based "
                                               "underlay overrides.");
                        if (overrideItem != overrides.end())
                            trail.emplace_back(
                                "Letter override",
                                "Character position " + formatInteger(characterIndex + 1) + ": " +
                                    std::string(enumText(overrideItem->second.style)) + ", run-source stroke width " +
                                    formatNumber(overrideItem->second.widthMM) +
                                    " mm before Arrange transforms. Supplied vector geometry only.");
                        base.decisionTrail = std::move(trail);
                    });
                out.push_back(std::move(object));
                letters->push_back(letterCount);
            }
            ++letterCount;
        }
    }
    return out;
}

} // namespace

std::vector<DesignObject> LetteringLayout::objects(const LetteringObject& lettering, bool coveredTravel)
{
    std::vector<std::size_t> letters;
    return sequencedObjects(lettering, coveredTravel, &letters);
}

std::vector<DesignObject> LetteringLayout::objectsByCharacter(const LetteringObject& lettering, bool coveredTravel,
                                                             std::vector<std::size_t>& characterOfObject)
{
    characterOfObject.clear();
    return sequencedObjects(lettering, coveredTravel, &characterOfObject);
}

std::vector<DesignObject> LetteringLayout::convertedObjects(const LetteringObject& lettering)
{
    auto out = objects(lettering, false);
    markTrimsBeforeVisibleTravelBetweenPieces(out);
    return out;
}

StitchBlock LetteringLayout::generate(const LetteringObject& lettering, const GenerationContext& context)
{
    std::vector<std::size_t> letterOf;
    const auto laidOut = sequencedObjects(lettering, context.hideLetteringTravel, &letterOf);
    const TiePolicy ties = trimTiePolicy(context.tiePolicy);
    // A satin's passes return to its start under the column, however short the way back:
    // lettering leaves no loose thread, cuts none inside a stroke and jumps none there.
    GenerationContext pieceContext = context;
    pieceContext.satinReturnJumpMM = 0;

    // Every piece's records in sewing order, joined by the travel between pieces, with the
    // piece each record belongs to.
    std::vector<const DesignObject*> pieces;
    // The letter of each piece.
    std::vector<std::size_t> pieceLetter;
    std::vector<Stitch> stream;
    std::vector<std::uint32_t> owner;
    std::optional<Point> lastStitch;
    std::vector<Polyline> previousRings;
    for (std::size_t index = 0; index < laidOut.size(); ++index) {
        const auto& object = laidOut[index];
        checkCancellation();
        StitchBlock block = generateStitches(object, pieceContext);
        if (block.isEmpty())
            continue;
        const auto piece = static_cast<std::uint32_t>(pieces.size());
        pieces.push_back(&object);
        pieceLetter.push_back(letterOf[index]);
        // Where the design hides travel, letters a hop apart are joined under the stitching
        // still to come instead of cut.
        const bool joinLetters = context.hideLetteringTravel && piece > 0 && pieceLetter[piece - 1] != letterOf[index];
        std::vector<Polyline> currentRings;
        if (context.hideLetteringTravel)
            currentRings = clippedCoverageRings(object);

        const std::vector<Stitch>& records = block.stitches();
        std::vector<Stitch> travel;
        auto from = records.begin();
        const auto firstNeedle =
            std::find_if(records.begin(), records.end(), [](const Stitch& r) { return r.movesNeedle(); });
        if (!stream.empty() && firstNeedle != records.end()) {
            const ObjectBase& base = object.base();
            bool hidden = false;
            const auto firstStitch = std::find_if(records.begin(), records.end(),
                                                  [](const Stitch& r) { return r.kind == Stitch::Kind::stitch; });
            if (context.hideLetteringTravel && !base.jumpBefore.value_or(false) && !base.trimBefore.value_or(false) &&
                firstStitch != records.end() && lastStitch && stream.back().kind == Stitch::Kind::stitch &&
                std::all_of(records.begin(), firstStitch, [&](const Stitch& r) {
                    return r.kind == Stitch::Kind::jump && r.point == firstStitch->point;
                })) {
                TravelCoverage coverage;
                if (!previousRings.empty())
                    coverage.push_back(previousRings);
                if (!currentRings.empty())
                    coverage.push_back(currentRings);
                if (auto route = routeHiddenTravel(*lastStitch, firstStitch->point, coverage)) {
                    for (const auto& point : *route)
                        travel.push_back(Stitch::stitchTo(point));
                    from = firstStitch;
                    hidden = true;
                }
            }
            if (!hidden) {
                if (base.trimBefore.value_or(false) && !joinLetters)
                    travel.push_back(Stitch::trim);
                travel.push_back(Stitch::jumpTo(firstNeedle->point));
            }
        }
        if (stream.size() + travel.size() + std::size_t(records.end() - from) > kMostLetteringRecords)
            refuse("Lettering exceeds two million stitch records.");
        stream.insert(stream.end(), travel.begin(), travel.end());
        stream.insert(stream.end(), from, records.end());
        owner.resize(stream.size(), piece);
        for (auto it = stream.rbegin(); it != stream.rend(); ++it)
            if (it->kind == Stitch::Kind::stitch) {
                lastStitch = it->point;
                break;
            }
        previousRings = std::move(currentRings);
    }

    // Where each piece lies, and the rings its stitches cover once they are needed.
    std::vector<std::optional<FBounds>> pieceBounds(pieces.size());
    std::vector<std::optional<std::vector<Polyline>>> pieceRings(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i)
        pieceBounds[i] = objectGeometryBounds(*pieces[i]);
    // The area that stitching sewn from piece `landing` on covers around the travel from `a`
    // to `b` (within the travel's bounds grown by a margin). Consecutive travels often meet
    // the same pieces: the coverage is gathered again only when they change.
    struct LaterCoverage {
        std::vector<std::size_t> pieces, found;
        TravelCoverage rings;
        bool gathered = false;
    };
    auto laterCoverage = [&](LaterCoverage& later, Point a, Point b, std::size_t landing,
                             double marginMM) -> const TravelCoverage& {
        const FBounds span{std::min(a.x, b.x) / 10.0 - marginMM, std::min(a.y, b.y) / 10.0 - marginMM,
                           std::max(a.x, b.x) / 10.0 + marginMM, std::max(a.y, b.y) / 10.0 + marginMM};
        later.found.clear();
        for (std::size_t j = landing; j < pieces.size(); ++j) {
            const auto& box = pieceBounds[j];
            if (!box || box->maxX < span.minX || box->minX > span.maxX || box->maxY < span.minY ||
                box->minY > span.maxY)
                continue;
            if (!pieceRings[j])
                pieceRings[j] = clippedCoverageRings(*pieces[j]);
            if (!pieceRings[j]->empty())
                later.found.push_back(j);
        }
        if (!later.gathered || later.found != later.pieces) {
            later.pieces.swap(later.found);
            later.rings.clear();
            for (const std::size_t j : later.pieces)
                later.rings.push_back(*pieceRings[j]);
            later.gathered = true;
        }
        return later.rings;
    };

    // The thread of a letter's pieces, for short travel inside it: their cover, and a run's
    // steps as bands as wide as the thread. Gathered once per letter.
    struct LetterThread {
        TravelCoverage rings;
        std::optional<CoveragePointIndex> test;
    };
    std::map<std::size_t, LetterThread> letterThreads;
    auto threadOfLetter = [&](std::size_t letter) -> const CoveragePointIndex& {
        auto& thread = letterThreads[letter];
        if (!thread.test) {
            for (std::size_t j = 0; j < pieces.size(); ++j)
                if (pieceLetter[j] == letter) {
                    if (!pieceRings[j])
                        pieceRings[j] = clippedCoverageRings(*pieces[j]);
                    if (!pieceRings[j]->empty())
                        thread.rings.push_back(*pieceRings[j]);
                    else if (const auto* run = pieces[j]->as<RunObject>())
                        for (auto& band : runThreadBands(*run))
                            thread.rings.push_back({std::move(band)});
                }
            thread.test.emplace(thread.rings);
        }
        return *thread.test;
    };

    // Whether two pieces of one letter are strokes that meet only far round it (the gap
    // between them open cloth). Worked out once per letter.
    // (Each piece indexed among its letter's own, gathered once for all letters.)
    std::vector<std::size_t> indexInLetter;
    struct LetterSteps {
        std::size_t count = 0;
        std::vector<std::size_t> apart;
    };
    std::map<std::size_t, LetterSteps> letterSteps;
    auto farApart = [&](std::size_t i, std::size_t j) {
        const std::size_t letter = pieceLetter[i];
        if (pieceLetter[j] != letter)
            return false;
        if (indexInLetter.empty()) {
            std::map<std::size_t, std::size_t> counted;
            indexInLetter.resize(pieces.size());
            for (std::size_t k = 0; k < pieces.size(); ++k)
                indexInLetter[k] = counted[pieceLetter[k]]++;
        }
        auto& steps = letterSteps[letter];
        if (steps.count == 0) {
            std::vector<DesignObject> own;
            for (std::size_t k = 0; k < pieces.size(); ++k)
                if (pieceLetter[k] == letter)
                    own.push_back(*pieces[k]);
            steps.apart = touchingStepsApart(own);
            steps.count = own.size();
        }
        return farApartInLetter(steps.apart[indexInLetter[i] * steps.count + indexInLetter[j]]);
    };

    // Travel from `a` to `b` along the centre lines of the columns sewn from piece `landing`
    // on (those near the travel) and the paths of the letter's runs still to come, over steps
    // under `around`: machine points no further apart than a travel stitch, ending at `b`.
    std::vector<std::optional<Polyline>> pieceCentres(pieces.size());
    // The coverage a route's steps are tested against, indexed: the pieces it is gathered
    // from (those `around` holds, a separator, the letter's own) name it, and the travels of
    // one letter often gather the same pieces.
    struct ReachIndex {
        TravelCoverage rings;
        std::optional<CoveragePointIndex> index;
    };
    std::map<std::vector<std::size_t>, std::unique_ptr<ReachIndex>> reachIndexes;
    auto columnRoute = [&](Point a, Point b, std::size_t landing, const LaterCoverage& around,
                           double hopMM) -> std::optional<std::vector<Point>> {
        const FBounds span{std::min(a.x, b.x) / 10.0 - kTravelDetourMM, std::min(a.y, b.y) / 10.0 - kTravelDetourMM,
                           std::max(a.x, b.x) / 10.0 + kTravelDetourMM, std::max(a.y, b.y) / 10.0 + kTravelDetourMM};
        std::vector<TravelColumn> columns;
        // The letter's pieces already sewn may carry the travel back along them, on top; its
        // pieces still to come carry it wherever they lie.
        std::vector<std::size_t> reachPieces;
        const std::size_t letter = pieceLetter[landing];
        std::size_t first = landing;
        while (first > 0 && pieceLetter[first - 1] == letter)
            --first;
        for (std::size_t j = first; j < pieces.size(); ++j) {
            const auto& box = pieceBounds[j];
            const bool inLetter = pieceLetter[j] == letter;
            if (!box || (!inLetter && (box->maxX < span.minX || box->minX > span.maxX || box->maxY < span.minY ||
                                       box->minY > span.maxY)))
                continue;
            if (inLetter && (j < landing || box->maxX < span.minX || box->minX > span.maxX || box->maxY < span.minY ||
                             box->minY > span.maxY)) {
                if (!pieceRings[j])
                    pieceRings[j] = clippedCoverageRings(*pieces[j]);
                if (!pieceRings[j]->empty())
                    reachPieces.push_back(j);
            }
            // A run of the letter still to come sews over travel along its path.
            if (const auto* run = pieces[j]->as<RunObject>()) {
                if (inLetter && j >= landing && !run->curve && !run->path.closed && run->path.points.size() >= 2)
                    columns.push_back({run->path, 1.0});
                continue;
            }
            const auto* satin = pieces[j]->as<SatinObject>();
            if (!satin)
                continue;
            if (!pieceCentres[j])
                pieceCentres[j] = satinCentreLine(*satin).value_or(Polyline{});
            if (pieceCentres[j]->points.size() >= 2)
                columns.push_back({*pieceCentres[j], j < landing ? kSewnTravelWeight : 1.0});
        }
        if (columns.empty())
            return std::nullopt;
        std::vector<std::size_t> key = around.pieces;
        key.push_back(std::numeric_limits<std::size_t>::max());
        key.insert(key.end(), reachPieces.begin(), reachPieces.end());
        auto& reach = reachIndexes[key];
        if (!reach) {
            reach = std::make_unique<ReachIndex>();
            reach->rings = around.rings;
            for (const std::size_t j : reachPieces)
                reach->rings.push_back(*pieceRings[j]);
            reach->index.emplace(reach->rings);
        }
        const CoveragePointIndex& index = *reach->index;
        const auto path =
            routeAlongColumns(inMM(a), inMM(b), columns, hopMM, [&](const FPoint& u, const FPoint& v, double enoughMM) {
                return index.coversSegment(u, v) ? 0.0 : index.longestBareMM(u, v, enoughMM);
            });
        if (!path)
            return std::nullopt;
        std::vector<Point> out;
        FPoint at = inMM(a);
        for (const auto& next : *path) {
            for (const auto& point : travelAlong(at, next))
                out.push_back(point);
            at = next;
        }
        out.back() = b;
        return out;
    };

    // The stream sewn: a travel that would leave a loose thread over bare fabric is cut, and
    // every cut is locked on both sides whatever the design's tie policy, so no trimmed
    // thread end of a letter can pull out.
    lastStitch.reset();
    std::vector<Stitch> sewing;
    sewing.reserve(stream.size());
    bool tieInPending = false;
    // Travels over the same later stitching (the passes of one letter) share its search.
    LaterCoverage underLine, aroundLine;
    TravelRouteCache lineCache, routeCache;
    for (std::size_t k = 0; k < stream.size();) {
        if (k % 2048 == 0)
            checkCancellation();
        const Stitch& record = stream[k];
        if (record.kind == Stitch::Kind::stitch) {
            // A stitch too short to sew cleanly (at the pointed end of a column, a dot at a
            // small size) is sewn as part of the next one, and one onto the needle's own point
            // (where such a short stitch came back, as a hairline sewn there and back) is no
            // stitch; a lock keeps its short steps.
            if (lastStitch && !sewing.empty() && sewing.back().kind == Stitch::Kind::stitch &&
                machineDistanceMM(*lastStitch, record.point) < kShortestStitchMM && !inLock(stream, k)) {
                ++k;
                continue;
            }
            sewing.push_back(record);
            lastStitch = record.point;
            if (tieInPending) {
                tieInPending = false;
                if (const auto toward = tieDirection(stream, k, true); toward && !isLock(stream, k))
                    for (const auto& tie : tieStitches(record.point, *toward, ties))
                        sewing.push_back(tie);
            }
            ++k;
            continue;
        }
        if (record.kind != Stitch::Kind::jump && record.kind != Stitch::Kind::trim) {
            sewing.push_back(record);
            ++k;
            continue;
        }
        // One travel: the jumps and trims up to the next stitch.
        std::size_t end = k;
        bool trimmed = false;
        std::optional<Point> landing;
        for (; end < stream.size() &&
               (stream[end].kind == Stitch::Kind::jump || stream[end].kind == Stitch::Kind::trim);
             ++end) {
            trimmed = trimmed || stream[end].kind == Stitch::Kind::trim;
            if (stream[end].kind == Stitch::Kind::jump)
                landing = stream[end].point;
        }
        if (!lastStitch || end == stream.size() || stream[end].kind != Stitch::Kind::stitch) {
            for (; k < end; ++k)
                sewing.push_back(stream[k]);
            continue;
        }
        const Point to = landing.value_or(stream[end].point);
        const double length = machineDistanceMM(*lastStitch, to);
        bool cut = trimmed;
        // Travel shorter than a clean stitch is no travel: the landing stitch, as near to the
        // needle, is left out too, and the needle goes on to the stitch after it.
        if (!trimmed && length < kShortestStitchMM && stream[end].point == to) {
            k = end + 1;
            continue;
        }
        // Short travel under the stitching still to come is a stitch, not a jump; so is short
        // travel inside a letter across a gap between its strokes no wider than a hop (from a
        // serif to its stem), the rest of it under the letter's stitching, or routed so.
        bool routeShort = false, hopUnrouted = false;
        if (!trimmed && length <= kShortTravelMM && length >= kShortestStitchMM && owner[end] > 0) {
            const auto& straight = laterCoverage(underLine, *lastStitch, to, owner[end], 0);
            bool stitched = !straight.empty() && segmentInCoverage(inMM(*lastStitch), inMM(to), straight, lineCache);
            const std::size_t letter = pieceLetter[owner[end]];
            if (!stitched && pieceLetter[owner[k - 1]] == letter) {
                // (Not across the open cloth between strokes that meet only far round the letter.
                // A hop over more than a sliver of bare cloth is taken only where the travel
                // cannot be routed along the letter's columns instead.)
                const double hop = farApart(owner[k - 1], owner[end]) ? kOpenStretchMM : kLetterHopMM;
                const double bare = threadOfLetter(letter).longestBareMM(inMM(*lastStitch), inMM(to), hop);
                stitched = bare <= std::min(hop, kOpenStretchMM);
                hopUnrouted = !stitched && bare <= hop;
                routeShort = !stitched;
            }
            if (stitched) {
                sewing.push_back(Stitch::stitchTo(to));
                lastStitch = to;
                k = stream[end].point == to ? end + 1 : end;
                continue;
            }
        }
        if (!trimmed && (length > kShortTravelMM || routeShort)) {
            // Travel under stitching still to come stays hidden: as running stitches along the
            // straight line where it lies under that stitching, else routed under it; otherwise
            // it is cut. (Jumped, the straight travel counted against a letter where travel
            // routed round a column's end had not: a column's underlay begins a little inside
            // its end, and the line to it lies under the column where the line to the end did
            // not.)
            const auto& straight = laterCoverage(underLine, *lastStitch, to, owner[end], 0);
            if (!(length > kTrimmedJumpMM) && !straight.empty() &&
                segmentInCoverage(inMM(*lastStitch), inMM(to), straight, lineCache)) {
                auto along = travelAlong(inMM(*lastStitch), inMM(to));
                along.back() = to;
                for (const auto& point : along)
                    sewing.push_back(Stitch::stitchTo(point));
                lastStitch = to;
                k = stream[end].point == to ? end + 1 : end;
                continue;
            }
            const auto& around = laterCoverage(aroundLine, *lastStitch, to, owner[end], kTravelDetourMM);
            auto route = around.empty() ? std::nullopt : routeHiddenTravel(*lastStitch, to, around, routeCache);
            if (!route)
                checkCancellation();
            // (Where nothing still to come covers anything, the run landed on may still
            // carry the travel along its path.)
            if (!route && owner[end] > 0 && (!around.empty() || pieces[owner[end]]->as<RunObject>())) {
                // Under the columns still to come, along their centre lines; from a
                // piece of the same letter (or of the letter before, where travel is
                // hidden) a short first step may cross a narrow gap.
                const std::size_t landingPiece = owner[end];
                const bool sameLetter = pieceLetter[owner[k > 0 ? k - 1 : 0]] == pieceLetter[landingPiece];
                const double hop =
                    sameLetter && (hopUnrouted || farApart(owner[k > 0 ? k - 1 : 0], landingPiece)) ? kOpenStretchMM
                    : sameLetter || context.hideLetteringTravel                                   ? kLetterHopMM
                                                                                                  : 0.0;
                route = columnRoute(*lastStitch, to, landingPiece, aroundLine, hop);
            }
            if (route && !route->empty() && route->back() == to) {
                // Route points closer than a stitch the machine sews cleanly are left out
                // (never the landing point).
                Point at = *lastStitch;
                std::vector<Point> kept;
                for (const auto& point : *route) {
                    if (point != to && machineDistanceMM(at, point) < kShortestStitchMM)
                        continue;
                    while (point == to && !kept.empty() && machineDistanceMM(kept.back(), to) < kShortestStitchMM)
                        kept.pop_back();
                    kept.push_back(point);
                    at = point;
                }
                for (const auto& point : kept)
                    sewing.push_back(Stitch::stitchTo(point));
                lastStitch = to;
                // The landing stitch is the route's last point: not sewn twice.
                k = stream[end].point == to ? end + 1 : end;
                continue;
            }
            // A hop with no routed way is sewn as a stitch after all; other short travel with
            // no hidden way stays a jump.
            if (hopUnrouted) {
                sewing.push_back(Stitch::stitchTo(to));
                lastStitch = to;
                k = stream[end].point == to ? end + 1 : end;
                continue;
            }
            cut = length > kShortTravelMM;
        }
        if (cut) {
            if (!sewing.empty() && sewing.back().kind == Stitch::Kind::stitch && !endsLocked(sewing))
                if (const auto toward = tieDirection(sewing, sewing.size() - 1, false))
                    for (const auto& tie : tieStitches(sewing.back().point, *toward, ties))
                        sewing.push_back(tie);
            sewing.push_back(Stitch::trim);
            tieInPending = true;
        }
        // Jumps in a row move the frame once: one record, so that no reader takes a chain of
        // them for a trim.
        if (landing)
            sewing.push_back(Stitch::jumpTo(*landing));
        k = end;
    }
    if (sewing.size() > kMostLetteringRecords)
        refuse("Lettering exceeds two million stitch records.");
    return StitchBlock(lettering.base.colorIndex, std::move(sewing));
}

std::optional<FBounds> LetteringLayout::bounds(const LetteringObject& lettering)
{
    std::vector<DesignObject> laidOut;
    try {
        laidOut = objects(lettering, false);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::optional<FBounds> out;
    for (const auto& object : laidOut)
        unite(out, objectGeometryBounds(object));
    return out;
}

std::vector<PolygonGeometry::Region> LetteringLayout::unitedOutline(const std::vector<DesignObject>& objects)
{
    return unitedPieces(objects);
}

void registerLetteringGeneration()
{
    static std::once_flag once;
    std::call_once(once, [] {
        setLetteringGenerator(&LetteringLayout::generate);
        // Editing measures, transforms and bends lettering through its laid-out objects.
        setLetteringLayoutObjects(&LetteringLayout::objects);
    });
}

namespace {
// Linking the layout makes lettering generate: this object file is always pulled in by any
// program that lays lettering out, adds lettering or uses the built-in fonts.
const bool letteringGenerationRegistered = (registerLetteringGeneration(), true);
} // namespace

} // namespace qm
