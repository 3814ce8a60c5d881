#include "Engine/Generation/SatinGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Generation/RunPathShaping.h"
#include "Engine/Generation/EntryExitTravel.h"
#include "Engine/Generation/SatinBlendCoverage.h"
#include "Engine/Generation/TravelTrims.h"
#include "Engine/Model/SatinBlendProfile.h"
#include "Engine/Model/Underlay.h"

namespace qm {

namespace {

constexpr std::size_t kMaxSplitFractions = 8;
constexpr std::size_t kMaxSplitPaths = 8;
constexpr std::size_t kMaxSplitPathPoints = 512;
constexpr double kMaxPullCompensationPercent = 100;
constexpr double kMaxEndpointCompensationMM = 100;
constexpr double kRailCornerSetbackShare = 0.25;
constexpr int kRoundedRailCornerPoints = 7;
constexpr double kCenterRunStitchMM = 2.5;
constexpr double kEdgeRunStitchMM = 2.5;
constexpr double kTatamiStitchMM = 3.0;
// The most of a column's length the centre-line underlay stops short of each of its ends.
constexpr double kLongestCentreEndInsetShare = 0.25;
// Stitch length of the run that carries the thread back under the column between passes.
constexpr double kReturnStitchMM = 3.0;
constexpr double kShortestReturnStitchMM = 0.3;
constexpr std::size_t kCancellationInterval = 2048;
constexpr std::int64_t kSplitRecordLimit = 2000000;
constexpr std::int64_t kSeamWorkLimit = 5000000;

double cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// A rail after corner treatment, measured along its length.
RailArcLengths measuredRail(const Polyline& rail, CornerStyle corner)
{
    return railArcLengths(treatSatinRailCorners(rail.points, rail.closed, corner).points);
}

RailArcLengths compensatedRail(const Polyline& rail, CornerStyle corner, double startMM, double endMM)
{
    const Polyline treated = treatSatinRailCorners(rail.points, rail.closed, corner);
    return railArcLengths(compensatingEndpoints(treated, startMM, endMM).points);
}

FPoint at(const RailArcLengths& rail, double fraction)
{
    return pointAlongRail(rail.points, rail.arcLengths, fraction, rail.totalLength);
}

// The rail points at one fraction of the column, moved `inset` towards each other (never
// past the middle of the row).
struct Row {
    FPoint left;
    FPoint right;
};

Row insetRow(const RailArcLengths& left, const RailArcLengths& right, double t, double inset)
{
    Row row{at(left, t), at(right, t)};
    const double dx = row.right.x - row.left.x;
    const double dy = row.right.y - row.left.y;
    const double w = std::sqrt(dx * dx + dy * dy);
    if (w > 0) {
        const double ux = dx / w;
        const double uy = dy / w;
        const double i = std::min(inset, w / 2);
        row.left = FPoint{row.left.x + ux * i, row.left.y + uy * i};
        row.right = FPoint{row.right.x - ux * i, row.right.y - uy * i};
    }
    return row;
}

// Fails with the shared record-limit message before a pass is built when even one record
// per point would overflow the block, so no oversized point list is allocated.
void reserveRecords(const StitchBlock& block, std::int64_t points)
{
    const auto existing = static_cast<std::int64_t>(block.stitches().size());
    const std::int64_t minimum = existing + (existing > 0 ? 1 : 0) + points;
    if (minimum > kGeneratedRecordLimit)
        throw GenerationError::invalidParameter("Too many generated stitches");
}

void checkSplitFractions(const std::vector<double>& fractions)
{
    bool valid = fractions.size() <= kMaxSplitFractions;
    for (std::size_t i = 0; valid && i < fractions.size(); ++i) {
        const double f = fractions[i];
        valid = std::isfinite(f) && f > 0 && f < 1 && (i == 0 || f > fractions[i - 1]);
    }
    if (!valid)
        throw GenerationError::invalidParameter(
            "Use up to eight increasing satin split positions strictly between 0 and 100 percent.");
}

void checkBasicSettings(const SatinParameters& p)
{
    const bool valid = std::isfinite(p.density) && p.density > 0 && std::isfinite(p.pullCompensation) &&
                       p.pullCompensation >= 0 && std::isfinite(p.maxColumnWidth) && p.maxColumnWidth > 0 &&
                       std::isfinite(p.underlay.inset) && p.underlay.inset >= 0 && std::isfinite(p.underlay.density) &&
                       p.underlay.density > 0;
    if (!valid)
        throw GenerationError::invalidParameter("Satin parameters");
}

// Cover row positions as fractions of the cover length, with the row spacing changing
// linearly from `density` at the start to `endSpacing` at the end; the last one is 1.
std::vector<double> gradientRowFractions(double length, double density, double endSpacing)
{
    std::vector<double> fractions{0.0};
    if (!(length > 0))
        return fractions;
    double s = 0;
    while (true) {
        const double next = s + (density + (endSpacing - density) * s / length) / 2;
        // Cannot happen after the step guard; keeps the loop finite regardless.
        if (!(next > s))
            throw GenerationError::invalidParameter("Spacing would exceed the generation limit");
        s = next;
        fractions.push_back(std::min(s, length) / length);
        if (s >= length)
            break;
    }
    return fractions;
}

FPoint centreAt(const RailArcLengths& left, const RailArcLengths& right, double t)
{
    const FPoint l = at(left, t);
    const FPoint r = at(right, t);
    return FPoint{(l.x + r.x) / 2, (l.y + r.y) / 2};
}

// The stretch of a column, as fractions of its length, that the underlay sewn along its centre
// line (the centre run, and the returns between passes) keeps to: short of each end by the
// underlay's inset, as the other passes keep inside its sides, so that columns butted end to
// end (a stem and its head) do not pile their centre-line underlay at the joint. A column
// shorter than four insets keeps its middle half.
struct Stretch {
    double from = 0, to = 1;

    double clamped(double t) const { return std::clamp(t, from, to); }
};

Stretch centreStretch(double length, double insetMM)
{
    const double share = length > 0 ? std::min(insetMM / length, kLongestCentreEndInsetShare) : 0;
    return {share, 1 - share};
}

// Where the passes of one column meet: the rails, and how long a return from one pass's end
// to the next pass's start may be before it is sewn under the column instead of jumped.
struct Passes {
    const RailArcLengths& left;
    const RailArcLengths& right;
    double length;
    Stretch centre;
    double longestReturnJumpMM;
    // The cover's rails (the column's rails lengthened or shortened by endpoint
    // compensation): what the column covers once sewn.
    const RailArcLengths& coverLeft;
    const RailArcLengths& coverRight;
};

// Appends `points` to the block as running stitches continuing from where the needle is
// (no jump, the first point not sewn twice).
void continueRun(const std::vector<FPoint>& points, StitchBlock& block, double stitchLengthMM)
{
    StitchBlock piece(block.colorIndex);
    appendRunStitches(points, piece, stitchLengthMM);
    const auto& records = piece.stitches();
    // (Its first stitch is left out where the needle is there already.)
    const std::size_t first = !records.empty() && records.front().point == block.stitches().back().point ? 1 : 0;
    block.append(records.data() + first, records.data() + records.size());
}

// Whether a straight return from `here` to `start` shows: its middle lies outside the column,
// underlay and cover rails alike (on a bent column the chord leaves it), over fabric that no
// stitching covers.
bool returnShows(const Passes& passes, Point here, Point start)
{
    const FPoint middle{(double(here.x) + start.x) / 20.0, (double(here.y) + start.y) / 20.0};
    for (const auto& [left, right] : {std::pair{&passes.left, &passes.right}, {&passes.coverLeft, &passes.coverRight}}) {
        Polyline ring;
        ring.points = left->points;
        ring.points.insert(ring.points.end(), right->points.rbegin(), right->points.rend());
        ring.closed = true;
        if (classifyPoint(middle, ring) != RingPointClass::outside)
            return false;
    }
    return true;
}

// Whether two needle points, where the machine puts them, are nearer than a stitch the
// machine sews cleanly.
bool tooNear(const FPoint& a, const FPoint& b)
{
    const double dx = std::round(a.x * 10) - std::round(b.x * 10);
    const double dy = std::round(a.y * 10) - std::round(b.y * 10);
    return std::hypot(dx, dy) < 10 * kShortStitchMM;
}

// The needle points of one pass with every stitch shorter than the machine sews cleanly merged
// into its neighbour: a point that lands too near the one before is left out, except the pass's
// last point, which takes the place of the points before it that lie too near it. The pass
// starts and ends where it did; where a column narrows to a point or an inset row closes up,
// its last few penetrations no longer pile into one hole.
std::vector<FPoint> mergedShortStitches(const std::vector<FPoint>& points)
{
    std::vector<FPoint> out;
    out.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const FPoint& p = points[i];
        if (out.empty() || !tooNear(out.back(), p)) {
            out.push_back(p);
            continue;
        }
        if (i + 1 < points.size())
            continue;
        while (out.size() > 1 && tooNear(out.back(), p))
            out.pop_back();
        if (!tooNear(out.back(), p))
            out.push_back(p);
    }
    return out;
}

// Appends one pass that begins at `points.front()`, at fraction `to` of the column. The first
// pass starts the block; each later one follows a jump from where the one before ended (at
// fraction `from`), or, where that jump would be longer than the column's limit or would show
// over bare fabric beside a curved column, a run along the column's centre line (within its
// centre-line stretch) towards `to` and on to the pass's first point: under the stitching
// still to come, where no loose thread shows.
void emitPass(StitchBlock& block, const Passes& passes, double from, double to, const std::vector<FPoint>& passPoints,
              double stitchLengthMM)
{
    validateStitchableGeometry(passPoints);
    const std::vector<FPoint> points = mergedShortStitches(passPoints);
    if (block.isEmpty() || points.empty()) {
        appendRunStitches(points, block, stitchLengthMM);
        return;
    }
    const Point here = block.stitches().back().point;
    const Point start = points.front().quantized();
    // Measured as the quality check measures a jump.
    const double jumpMM = std::hypot(double(here.x) - start.x, double(here.y) - start.y) / 10.0;
    const double alongMM = passes.length * std::fabs(from - to);
    if (!(jumpMM > passes.longestReturnJumpMM) && !(jumpMM > kShortTravelMM && returnShows(passes, here, start))) {
        appendRunStitches(points, block, stitchLengthMM);
        return;
    }
    const std::int64_t n = segmentStepCount(alongMM, kReturnStitchMM);
    reserveRecords(block, n + 2 + static_cast<std::int64_t>(points.size()));
    std::vector<FPoint> back{FPoint{here.x / 10.0, here.y / 10.0}};
    auto add = [&](const FPoint& p) {
        // No stitch of the return shorter than a needle sews cleanly.
        if (p.distance(back.back()) >= kShortestReturnStitchMM)
            back.push_back(p);
    };
    for (std::int64_t k = 0; k <= n; ++k)
        add(centreAt(passes.left, passes.right,
                     passes.centre.clamped(from + (to - from) * static_cast<double>(k) / static_cast<double>(n))));
    while (back.size() > 1 && back.back().distance(points.front()) < kShortestReturnStitchMM)
        back.pop_back();
    back.push_back(points.front());
    continueRun(back, block, kReturnStitchMM);
    continueRun(points, block, stitchLengthMM);
}

// One underlay pass: its needle points, their stitch length, and the fractions of the column
// where it starts and ends.
struct Pass {
    std::vector<FPoint> points;
    double stitchLengthMM = 0;
    double startFraction = 0;
    double endFraction = 1;
};

Pass centerRun(const StitchBlock& block, const Underlay& underlay, const Passes& passes)
{
    const double s = underlay.settings(UnderlayKind::centerRun, kCenterRunStitchMM).stitchLengthMM;
    const std::int64_t n = segmentStepCount(passes.length, s);
    reserveRecords(block, n + 1);
    Pass pass{{}, s, 0, 1};
    pass.points.reserve(static_cast<std::size_t>(n) + 1);
    for (std::int64_t k = 0; k <= n; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(n);
        // (A step that falls within the inset of an end is left out.)
        if (k == 0 || k == n || (t > passes.centre.from && t < passes.centre.to))
            pass.points.push_back(centreAt(passes.left, passes.right, passes.centre.clamped(t)));
    }
    return pass;
}

Pass edgeRun(const StitchBlock& block, const Underlay& underlay, const RailArcLengths& left,
             const RailArcLengths& right)
{
    const UnderlayOverride settings = underlay.settings(UnderlayKind::edgeRun, kEdgeRunStitchMM);
    const double s = settings.stitchLengthMM;
    const std::int64_t n = segmentStepCount(std::max(left.totalLength, right.totalLength), s);
    reserveRecords(block, 2 * (n + 1));
    // Up the left side and back down the right: it ends where the column starts.
    Pass pass{std::vector<FPoint>(2 * (static_cast<std::size_t>(n) + 1)), s, 0, 0};
    auto& path = pass.points;
    for (std::int64_t k = 0; k <= n; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(n);
        const Row row = insetRow(left, right, t, settings.insetMM);
        path[static_cast<std::size_t>(k)] = row.left;
        path[path.size() - 1 - static_cast<std::size_t>(k)] = row.right;
    }
    return pass;
}

// Sewn from the end of the column the needle is nearer (`from`): after a centre run it comes
// back down the column, where the cover starts, with no return along the column before it.
Pass zigzag(const StitchBlock& block, const Underlay& underlay, UnderlayKind kind, double defaultStitchLength,
            const RailArcLengths& left, const RailArcLengths& right, double length, double from)
{
    const UnderlayOverride settings = underlay.settings(kind, defaultStitchLength);
    const std::int64_t n = segmentStepCount(length, settings.spacingMM / 2);
    reserveRecords(block, n + 1);
    const bool back = from > 0.5;
    Pass pass{{}, settings.stitchLengthMM, back ? 1.0 : 0.0, back ? 0.0 : 1.0};
    pass.points.reserve(static_cast<std::size_t>(n) + 1);
    for (std::int64_t k = 0; k <= n; ++k) {
        const double t = static_cast<double>(back ? n - k : k) / static_cast<double>(n);
        const Row row = insetRow(left, right, t, settings.insetMM);
        pass.points.push_back(k % 2 == 0 ? row.left : row.right);
    }
    return pass;
}

} // namespace

Polyline treatSatinRailCorners(const std::vector<FPoint>& points, bool closed, CornerStyle style)
{
    if (style == CornerStyle::miter || points.size() < 3)
        return Polyline{points, closed};
    std::vector<FPoint> out;
    out.reserve(style == CornerStyle::rounded ? points.size() * 9 : points.size() * 2);
    out.push_back(points.front());
    for (std::size_t m = 1; m + 1 < points.size(); ++m) {
        const FPoint& a0 = points[m - 1];
        const FPoint& p = points[m];
        const FPoint& b0 = points[m + 1];
        const double lenIn = p.distance(a0);
        const double lenOut = b0.distance(p);
        const double s = kRailCornerSetbackShare * std::min(lenIn, lenOut);
        if (!(s > 0)) {
            out.push_back(p);
            continue;
        }
        const FPoint a{p.x + (a0.x - p.x) * s / lenIn, p.y + (a0.y - p.y) * s / lenIn};
        const FPoint b{p.x + (b0.x - p.x) * s / lenOut, p.y + (b0.y - p.y) * s / lenOut};
        out.push_back(a);
        if (style == CornerStyle::rounded) {
            for (int j = 1; j <= kRoundedRailCornerPoints; ++j) {
                const double w = j / 8.0;
                const double wa = (1 - w) * (1 - w);
                const double wp = 2 * w * (1 - w);
                const double wb = w * w;
                out.push_back(FPoint{wa * a.x + wp * p.x + wb * b.x, wa * a.y + wp * p.y + wb * b.y});
            }
        }
        out.push_back(b);
    }
    out.push_back(points.back());
    return Polyline{std::move(out), false};
}

std::vector<SatinSeamSegment> prepareSatinSplitPaths(const std::vector<Polyline>& paths)
{
    std::size_t total = 0;
    for (const auto& path : paths)
        total += path.points.size();
    if (paths.size() > kMaxSplitPaths || total > kMaxSplitPathPoints)
        throw GenerationError::invalidParameter("Use up to eight satin split paths with at most 512 points in total.");
    std::vector<SatinSeamSegment> segments;
    for (const auto& path : paths) {
        if (path.points.size() < 2 || path.closed)
            throw GenerationError::invalidParameter("Satin split paths must be open paths with at least two points.");
        validateStitchableGeometry(path.points);
        for (std::size_t i = 1; i < path.points.size(); ++i)
            if (!(path.points[i - 1] == path.points[i]))
                segments.push_back(SatinSeamSegment{path.points[i - 1], path.points[i]});
    }
    return segments;
}

std::vector<double> satinSplitParameters(const std::vector<SatinSeamSegment>& seams,
                                         const std::vector<double>& fixedFractions, const FPoint& a, const FPoint& b)
{
    std::vector<double> values = fixedFractions;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    for (const auto& seam : seams) {
        const double ex = seam.end.x - seam.start.x;
        const double ey = seam.end.y - seam.start.y;
        const double m = cross(dx, dy, ex, ey);
        if (!(std::fabs(m) > 1e-10))
            continue;
        const double px = seam.start.x - a.x;
        const double py = seam.start.y - a.y;
        const double t = cross(px, py, ex, ey) / m;
        const double v = cross(px, py, dx, dy) / m;
        if (t > 1e-9 && t < 0.999999999 && v >= -1e-9 && v <= 1.000000001)
            values.push_back(t);
    }
    std::sort(values.begin(), values.end());
    std::vector<double> kept;
    kept.reserve(values.size());
    for (const double value : values)
        if (kept.empty() || value - kept.back() > 1e-9)
            kept.push_back(value);
    return kept;
}

StitchBlock generateSatinStitches(const SatinObject& satin, bool includeCover, double longestReturnJumpMM)
{
    const SatinParameters& p = satin.parameters;
    const Underlay& underlay = p.underlay;

    underlay.validateOverrides();
    const std::vector<SatinSeamSegment> seams =
        prepareSatinSplitPaths(p.splitPaths.value_or(std::vector<Polyline>{}));
    const std::vector<double> fractions = p.splitFractions.value_or(std::vector<double>{});
    checkSplitFractions(fractions);
    checkBasicSettings(p);

    const double percent = p.pullCompensationPercent.value_or(0.0);
    if (!std::isfinite(percent) || percent < 0 || percent > kMaxPullCompensationPercent)
        throw GenerationError::invalidParameter("Satin pull compensation percentage must be 0–100");

    double endSpacing = p.density;
    if (!p.blendProfile) {
        endSpacing = p.endDensity.value_or(p.density);
        if (!std::isfinite(endSpacing) || !(endSpacing > 0))
            throw GenerationError::invalidParameter("Satin end density");
    } else {
        p.blendProfile->validate();
        if (p.endDensity)
            throw GenerationError::invalidParameter(
                "A satin blend uses its coverage profile; turn off the separate density gradient.");
    }

    validateStitchableGeometry(satin.rails.left.points);
    validateStitchableGeometry(satin.rails.right.points);

    const RailArcLengths left = measuredRail(satin.rails.left, p.corner);
    const RailArcLengths right = measuredRail(satin.rails.right, p.corner);

    const double startComp = p.startCompensationMM.value_or(0.0);
    const double endComp = p.endCompensationMM.value_or(0.0);
    if (!std::isfinite(startComp) || !std::isfinite(endComp) || std::fabs(startComp) > kMaxEndpointCompensationMM ||
        std::fabs(endComp) > kMaxEndpointCompensationMM)
        throw GenerationError::invalidParameter("Satin endpoint compensation must be within ±100 mm");
    const bool compensated = startComp != 0 || endComp != 0;
    const RailArcLengths coverLeft =
        compensated ? compensatedRail(satin.rails.left, p.corner, startComp, endComp) : left;
    const RailArcLengths coverRight =
        compensated ? compensatedRail(satin.rails.right, p.corner, startComp, endComp) : right;

    const double underlayLength = (left.totalLength + right.totalLength) / 2;
    const double coverLength = (coverLeft.totalLength + coverRight.totalLength) / 2;

    StitchBlock block(satin.base.colorIndex);
    const double centreInsetMM = underlay.settings(UnderlayKind::centerRun, kCenterRunStitchMM).insetMM;
    const Stretch centre = centreStretch(underlayLength, centreInsetMM);
    const Passes passes{left, right, underlayLength, centre, longestReturnJumpMM, coverLeft, coverRight};
    // Where along the column the needle is after the last pass.
    double needleAt = 0;
    auto emit = [&](const Pass& pass) {
        emitPass(block, passes, needleAt, pass.startFraction, pass.points, pass.stitchLengthMM);
        needleAt = pass.endFraction;
    };

    if (underlay.kinds.count(UnderlayKind::centerRun))
        emit(centerRun(block, underlay, passes));
    if (underlay.kinds.count(UnderlayKind::edgeRun))
        emit(edgeRun(block, underlay, left, right));
    if (underlay.kinds.count(UnderlayKind::zigzag))
        emit(zigzag(block, underlay, UnderlayKind::zigzag, p.maxColumnWidth, left, right, underlayLength, needleAt));
    if (underlay.kinds.count(UnderlayKind::tatami))
        emit(zigzag(block, underlay, UnderlayKind::tatami, kTatamiStitchMM, left, right, underlayLength, needleAt));

    if (!includeCover)
        return block;

    segmentStepCount(coverLength, std::min(endSpacing, p.density) / 2);

    const std::vector<double> rows =
        p.blendProfile ? satinBlendCoverageFractions(coverLength, p.density, p.blendProfile->startWeight,
                                                     p.blendProfile->endWeight)
                       : gradientRowFractions(coverLength, p.density, endSpacing);

    std::vector<FPoint> cover;
    cover.reserve(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        FPoint l = at(coverLeft, rows[k]);
        FPoint r = at(coverRight, rows[k]);
        const double dx = r.x - l.x;
        const double dy = r.y - l.y;
        const double w = std::sqrt(dx * dx + dy * dy);
        if (w > 0) {
            const double e = std::max(-w / 2, p.pullCompensation + percent * w / 200);
            const double ux = dx / w;
            const double uy = dy / w;
            l = FPoint{l.x - ux * e, l.y - uy * e};
            r = FPoint{r.x + ux * e, r.y + uy * e};
        }
        cover.push_back(k % 2 == 0 ? l : r);
    }

    const auto coverCount = static_cast<std::int64_t>(cover.size());
    const auto fractionCount = static_cast<std::int64_t>(fractions.size());
    if ((coverCount - 1) * (fractionCount + 1) >= kSplitRecordLimit)
        throw GenerationError::invalidParameter("Satin splits exceed the stitch record limit.");
    const auto seamCount = static_cast<std::int64_t>(seams.size());
    if (seamCount > 0 && kSeamWorkLimit / seamCount < coverCount)
        throw GenerationError::invalidParameter(
            "Simplify the satin split paths or increase row spacing; the seam intersection work limit was exceeded.");

    std::vector<double> mirrored;
    mirrored.reserve(fractions.size());
    for (auto it = fractions.rbegin(); it != fractions.rend(); ++it)
        mirrored.push_back(1 - *it);

    std::vector<FPoint> split;
    split.reserve(cover.size() * (fractions.size() + 1));
    for (std::size_t i = 0; i < cover.size(); ++i) {
        if (i % kCancellationInterval == 0)
            checkCancellation();
        if (i == 0) {
            split.push_back(cover[0]);
            continue;
        }
        const FPoint& a = cover[i - 1];
        const FPoint& b = cover[i];
        const std::vector<double> positions = satinSplitParameters(seams, i % 2 == 1 ? fractions : mirrored, a, b);
        if (static_cast<std::int64_t>(split.size() + positions.size()) >= kSplitRecordLimit)
            throw GenerationError::invalidParameter("Satin split paths exceed the stitch record limit.");
        // A split that would leave a piece shorter than the machine sews cleanly (where the
        // column narrows, or a seam crosses near a rail) is not made.
        for (const double t : positions)
            if (const FPoint cut{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
                !tooNear(split.back(), cut) && !tooNear(cut, b))
                split.push_back(cut);
        split.push_back(b);
    }

    reserveRecords(block, static_cast<std::int64_t>(split.size()));
    emitPass(block, passes, needleAt, 0, split, p.maxColumnWidth);
    return block;
}

} // namespace qm
