#include "Engine/Lettering/SatinWidth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Geometry/PathSimplification.h"
#include "Engine/Model/SatinObject.h"

namespace qm {
namespace {

FPoint pointAt(const Polyline& line, double fraction, double total)
{
    double target = fraction * total;
    for (std::size_t i = 1; i < line.points.size(); ++i) {
        const double seg = line.points[i - 1].distance(line.points[i]);
        if (target <= seg && seg > 0) {
            const double t = target / seg;
            return {line.points[i - 1].x + t * (line.points[i].x - line.points[i - 1].x),
                    line.points[i - 1].y + t * (line.points[i].y - line.points[i - 1].y)};
        }
        target -= seg;
    }
    return line.points.back();
}

// The line's length up to each of its points (the first 0).
std::vector<double> arcLengthsOf(const Polyline& line)
{
    std::vector<double> out{0};
    out.reserve(line.points.size());
    for (std::size_t i = 1; i < line.points.size(); ++i)
        out.push_back(out.back() + line.points[i - 1].distance(line.points[i]));
    return out;
}

double openLength(const Polyline& line)
{
    double total = 0;
    for (std::size_t i = 1; i < line.points.size(); ++i)
        total += line.points[i - 1].distance(line.points[i]);
    return total;
}

} // namespace

std::optional<double> satinMedianWidthMM(const SatinObject& satin)
{
    const auto& left = satin.rails.left;
    const auto& right = satin.rails.right;
    if (left.points.size() < 2 || right.points.size() < 2)
        return std::nullopt;
    const double leftLength = openLength(left), rightLength = openLength(right);
    if (!(leftLength > 0) || !(rightLength > 0) || !std::isfinite(leftLength) || !std::isfinite(rightLength))
        return std::nullopt;
    std::vector<double> widths;
    for (int i = 0; i <= 32; ++i) {
        const double f = i / 32.0;
        widths.push_back(pointAt(left, f, leftLength).distance(pointAt(right, f, rightLength)));
    }
    std::nth_element(widths.begin(), widths.begin() + 16, widths.end());
    return widths[16];
}

std::optional<double> satinNarrowestWidthMM(const SatinObject& satin)
{
    RailArcLengths left;
    RailArcLengths right;
    try {
        left = railArcLengths(satin.rails.left.points);
        right = railArcLengths(satin.rails.right.points);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::vector<double> fractions;
    fractions.reserve(left.arcLengths.size() + right.arcLengths.size());
    for (double length : left.arcLengths)
        fractions.push_back(length / left.totalLength);
    for (double length : right.arcLengths)
        fractions.push_back(length / right.totalLength);
    std::sort(fractions.begin(), fractions.end());
    fractions.erase(std::unique(fractions.begin(), fractions.end()), fractions.end());

    double width = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < fractions.size(); ++i) {
        double t0 = fractions[i];
        double t1 = fractions[i + 1];
        FPoint p0 = pointAlongRail(left.points, left.arcLengths, t0, left.totalLength);
        FPoint q0 = pointAlongRail(right.points, right.arcLengths, t0, right.totalLength);
        FPoint p1 = pointAlongRail(left.points, left.arcLengths, t1, left.totalLength);
        FPoint q1 = pointAlongRail(right.points, right.arcLengths, t1, right.totalLength);
        double ax = p0.x - q0.x, ay = p0.y - q0.y;
        double ex = (p1.x - q1.x) - ax, ey = (p1.y - q1.y) - ay;
        double g = ex * ex + ey * ey;
        double c = 0;
        if (g > 0)
            c = std::clamp(-(ax * ex + ay * ey) / g, 0.0, 1.0);
        width = std::min(width, std::hypot(ax + c * ex, ay + c * ey));
    }
    return width;
}

namespace {

// The part of an open line from fraction f0 to f1 of its length.
std::vector<FPoint> subLine(const Polyline& line, double total, double f0, double f1)
{
    std::vector<FPoint> out{pointAt(line, f0, total)};
    double along = 0;
    for (std::size_t i = 1; i + 1 < line.points.size(); ++i) {
        along += line.points[i - 1].distance(line.points[i]);
        const double f = along / total;
        if (f > f0 + 1e-9 && f < f1 - 1e-9)
            out.push_back(line.points[i]);
    }
    out.push_back(pointAt(line, f1, total));
    return out;
}

// Both rails with a point at every place either had one (and, with `evenSteps`, at that many
// even steps along them besides).
void matchRails(const Polyline& left, double leftLength, const Polyline& right, double rightLength,
                std::vector<FPoint>& l, std::vector<FPoint>& r, int evenSteps = 0)
{
    // (Each rail measured once: a point is looked up along both for every point of either.)
    const std::vector<double> leftAlong = arcLengthsOf(left), rightAlong = arcLengthsOf(right);
    std::vector<double> fractions;
    fractions.reserve(leftAlong.size() + rightAlong.size() + std::size_t(std::max(0, evenSteps)));
    for (const double along : leftAlong)
        fractions.push_back(std::min(along / leftLength, 1.0));
    for (const double along : rightAlong)
        fractions.push_back(std::min(along / rightLength, 1.0));
    for (int k = 1; k < evenSteps; ++k)
        fractions.push_back(double(k) / evenSteps);
    std::sort(fractions.begin(), fractions.end());
    std::vector<double> places;
    for (const double f : fractions)
        if (places.empty() || f - places.back() > 1e-9)
            places.push_back(f);
    places.back() = 1;
    l.clear();
    r.clear();
    l.reserve(places.size());
    r.reserve(places.size());
    std::size_t leftSegment = 0, rightSegment = 0;
    for (const double f : places) {
        l.push_back(pointAlongRail(left.points, leftAlong, f, leftLength, leftSegment));
        r.push_back(pointAlongRail(right.points, rightAlong, f, rightLength, rightSegment));
    }
}

// The smallest radius the middle between the rails bends at, measured over three of its
// points at least `spanMM` apart along it (infinite for a straight column).
double tightestBend(const std::vector<FPoint>& l, const std::vector<FPoint>& r, double spanMM)
{
    std::vector<FPoint> c;
    for (std::size_t i = 0; i < l.size() && i < r.size(); ++i)
        c.push_back(FPoint{(l[i].x + r[i].x) / 2, (l[i].y + r[i].y) / 2});
    const std::vector<double> along = arcLengthsOf(Polyline{c, false});
    double tightest = std::numeric_limits<double>::infinity();
    std::size_t j = 0, k = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        while (j + 1 < i && along[i] - along[j + 1] >= spanMM)
            ++j;
        k = std::max(k, i);
        while (k < c.size() && along[k] - along[i] < spanMM)
            ++k;
        if (k >= c.size() || along[i] - along[j] < spanMM)
            continue;
        const FPoint a = c[j], b = c[i], d = c[k];
        const double ab = a.distance(b), bd = b.distance(d), ad = a.distance(d);
        const double twiceArea = std::abs((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x));
        if (twiceArea > 1e-12)
            tightest = std::min(tightest, ab * bd * ad / (2 * twiceArea));
    }
    return tightest;
}

} // namespace

std::optional<Polyline> satinCentreLine(const SatinObject& satin)
{
    const auto& left = satin.rails.left;
    const auto& right = satin.rails.right;
    if (left.points.size() < 2 || right.points.size() < 2)
        return std::nullopt;
    const double leftLength = openLength(left), rightLength = openLength(right);
    if (!(leftLength > 0) || !(rightLength > 0) || !std::isfinite(leftLength) || !std::isfinite(rightLength))
        return std::nullopt;
    std::vector<FPoint> l, r;
    matchRails(left, leftLength, right, rightLength, l, r);
    Polyline out;
    out.points.reserve(l.size());
    for (std::size_t i = 0; i < l.size(); ++i)
        out.points.push_back(FPoint{(l[i].x + r[i].x) / 2, (l[i].y + r[i].y) / 2});
    return out;
}

SatinObject satinStretch(const SatinObject& satin, double from, double to)
{
    SatinObject out = satin;
    for (auto* rail : {&out.rails.left, &out.rails.right}) {
        const double total = openLength(*rail);
        if (rail->closed || rail->points.size() < 2 || !(total > 0) || !std::isfinite(total))
            return satin;
        rail->points = subLine(*rail, total, from, to);
    }
    return out;
}

namespace {

// (Lettering sews a column this much under the minimum as a column.)
constexpr double kWidenedSlackMM = 0.02;

// Widens the column as widenNarrowSatin does, an end narrower than `endsOffBelowMM` left off
// for no more than about a satin's width where the column grows to the minimum within it.
void widenLeavingEndsOff(SatinObject& satin, double minimumMM, double endsOffBelowMM, std::optional<HeightBand> within,
                         std::pair<double, double>* keptOfTurned, bool pointOnly = false)
{
    auto& left = satin.rails.left;
    auto& right = satin.rails.right;
    const double leftLength = openLength(left), rightLength = openLength(right);
    if (!(leftLength > 0) || !(rightLength > 0) || !std::isfinite(leftLength) || !std::isfinite(rightLength))
        return;

    constexpr int kProbes = 64;
    auto widthAt = [&](double f) { return pointAt(left, f, leftLength).distance(pointAt(right, f, rightLength)); };
    const double length = (leftLength + rightLength) / 2;
    const double tip = std::min(0.25, 1.5 * minimumMM / length);
    // An end that does not grow to the minimum within the tip keeps all of it, or, with
    // `pointOnly`, leaves off only its point, up to where it is `endsOffBelowMM` wide.
    auto endOff = [&](double end, double towards) {
        double off = end;
        for (int k = 1; k <= kProbes; ++k) {
            const double f = end + towards * tip * k / kProbes, w = widthAt(f);
            if (w >= minimumMM)
                return f;
            if (pointOnly && off == end && w >= endsOffBelowMM)
                off = f;
        }
        return off;
    };
    double f0 = 0, f1 = 1;
    if (widthAt(0) < endsOffBelowMM)
        f0 = endOff(0, 1);
    if (widthAt(1) < endsOffBelowMM)
        f1 = endOff(1, -1);
    if (f0 > 0 || f1 < 1) {
        left = Polyline{subLine(left, leftLength, f0, f1), false};
        right = Polyline{subLine(right, rightLength, f0, f1), false};
        const auto trimmed = satinNarrowestWidthMM(satin);
        if (trimmed && *trimmed >= minimumMM)
            return;
    }

    // What stays narrow is widened about the centre line, across it.
    const auto drawnWidth = satinMedianWidthMM(satin);
    const double newLeftLength = openLength(left), newRightLength = openLength(right);
    if (!(newLeftLength > 0) || !(newRightLength > 0))
        return;
    std::vector<FPoint> l, r;
    matchRails(left, newLeftLength, right, newRightLength, l, r);
    const std::size_t n = l.size();
    double acrossX = 0, acrossY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        acrossX += r[i].x - l[i].x;
        acrossY += r[i].y - l[i].y;
    }
    auto centre = [&](std::size_t i) { return FPoint{(l[i].x + r[i].x) / 2, (l[i].y + r[i].y) / 2}; };
    const std::vector<FPoint> l0 = l, r0 = r;
    constexpr double kLeastTangentShare = 0.25;
    // (How near a line of the band a rail point lies on it.)
    constexpr double kOnLineMM = 0.02;
    // Each row is set to point from the left rail to the right as the rows do together. In a
    // bowl the rows turn round with the stroke, and at its ends stand square to their sum: a
    // column that cannot be widened so (its rows turned over, its rails crossed) is widened
    // with each row set to its own drawn side, where it gives one.
    bool reached = false;
    std::vector<FPoint> lTogether, rTogether;
    for (const bool drawnSide : {false, true}) {
        l = l0;
        r = r0;
        // Narrow rows first; where rails cross or twist that is not enough, and every row is set
        // across the centre line.
        for (double target = minimumMM; target < 2.5 * minimumMM; target *= 1.1) {
            const bool everyRow = target > 1.6 * minimumMM;
            for (std::size_t i = 0; i < n; ++i) {
                l[i] = l0[i];
                r[i] = r0[i];
                if (!everyRow && l0[i].distance(r0[i]) >= target)
                    continue;
                // The centre line's direction from neighbours far enough apart to give one: where
                // both rails start together on the middle of a square end and part along it, the
                // centres close by all lie on the end, and a row set across them would turn along
                // the stroke.
                std::size_t ia = i == 0 ? 0 : i - 1, ib = i + 1 < n ? i + 1 : i;
                while (centre(ia).distance(centre(ib)) < kLeastTangentShare * minimumMM && (ia > 0 || ib + 1 < n)) {
                    ia = ia > 0 ? ia - 1 : ia;
                    ib = ib + 1 < n ? ib + 1 : ib;
                }
                const FPoint a = centre(ia), b = centre(ib);
                double tx = b.x - a.x, ty = b.y - a.y;
                double t = std::hypot(tx, ty);
                double ux = 0, uy = 0;
                // A row lying along a line of the band (the end of a stroke cut along the baseline
                // or the cap line) is widened along it, so that the end stays on its line.
                const double rowWidth = l0[i].distance(r0[i]);
                auto onLine = [&](double y) {
                    return std::abs(l0[i].y - y) <= kOnLineMM && std::abs(r0[i].y - y) <= kOnLineMM;
                };
                if (within && rowWidth > 1e-9 && (onLine(within->topMM) || onLine(within->bottomMM))) {
                    ux = (r0[i].x - l0[i].x) / rowWidth;
                    uy = (r0[i].y - l0[i].y) / rowWidth;
                } else if (t > 1e-9) {
                    ux = -ty / t;
                    uy = tx / t;
                } else {
                    const double w = l0[i].distance(r0[i]);
                    ux = w > 1e-9 ? (r0[i].x - l0[i].x) / w : 1;
                    uy = w > 1e-9 ? (r0[i].y - l0[i].y) / w : 0;
                }
                const double side = (r0[i].x - l0[i].x) * ux + (r0[i].y - l0[i].y) * uy;
                if (drawnSide && rowWidth > 1e-9 && std::abs(side) > 0.2 * rowWidth ? side < 0
                                                                                    : ux * acrossX + uy * acrossY < 0) {
                    ux = -ux;
                    uy = -uy;
                }
                const FPoint c{(l0[i].x + r0[i].x) / 2, (l0[i].y + r0[i].y) / 2};
                const double w = everyRow ? std::max(minimumMM * 1.05, l0[i].distance(r0[i])) : target;
                l[i] = FPoint{c.x - ux * w / 2, c.y - uy * w / 2};
                r[i] = FPoint{c.x + ux * w / 2, c.y + uy * w / 2};
            }
            SatinObject trial = satin;
            trial.rails.left.points = l;
            trial.rails.right.points = r;
            const auto width = satinNarrowestWidthMM(trial);
            if (width && *width >= minimumMM) {
                reached = true;
                break;
            }
        }
        // Turned to their drawn sides, the rows of a bowl tighter than the satin is wide (the
        // ring of "å", the eye of "e" at a small size) would sew its counter shut: it keeps to
        // runs.
        if (reached && drawnSide && tightestBend(l, r, minimumMM) < 2 * minimumMM)
            reached = false;
        if (reached) {
            if (drawnSide && keptOfTurned)
                *keptOfTurned = {f0, f1};
            break;
        }
        if (!drawnSide) {
            lTogether = l;
            rTogether = r;
        } else {
            l = std::move(lTogether);
            r = std::move(rTogether);
        }
    }
    // Set across the centre line, the rows by a narrow end cut aslant (a hairline leaving a
    // stem) turn against their neighbours and cross them: each narrow row is lengthened along
    // itself instead, about its middle (one too short to have a direction set across the
    // centre line as above).
    for (double target = minimumMM; !reached && target < 1.5 * minimumMM; target *= 1.1) {
        std::vector<FPoint> la = l0, ra = r0;
        for (std::size_t i = 0; i < n; ++i) {
            const double w = l0[i].distance(r0[i]);
            if (w >= target)
                continue;
            const FPoint c{(l0[i].x + r0[i].x) / 2, (l0[i].y + r0[i].y) / 2};
            FPoint u{w > 0 ? (r0[i].x - l0[i].x) / w : 0, w > 0 ? (r0[i].y - l0[i].y) / w : 0};
            if (w < kLeastTangentShare * minimumMM) {
                u = FPoint{(r[i].x - l[i].x), (r[i].y - l[i].y)};
                const double across = std::hypot(u.x, u.y);
                if (!(across > 0))
                    continue;
                u = FPoint{u.x / across, u.y / across};
            }
            la[i] = FPoint{c.x - u.x * target / 2, c.y - u.y * target / 2};
            ra[i] = FPoint{c.x + u.x * target / 2, c.y + u.y * target / 2};
        }
        SatinObject trial = satin;
        trial.rails.left.points = la;
        trial.rails.right.points = ra;
        const auto width = satinNarrowestWidthMM(trial);
        if (width && *width >= minimumMM) {
            l = std::move(la);
            r = std::move(ra);
            reached = true;
        }
    }
    // A column narrower than the minimum along most of it that stood on the band's foot or top
    // (a serif or an arm on the baseline or the cap line, at a small size), widened about its
    // middle past that line, moves back onto it as far as the band leaves room, whole: moved
    // row by row, the rails would no longer pair where they were widened. (A column widened
    // only at a narrow end stays where it joins its neighbours; a round foot dipping below the
    // line and an accent above the cap line grow as they are.) One that stood on both lines (a
    // leg run on from the cap line down to a vertex on the baseline), still widened past either
    // by more than half a needle step, is drawn back between them, its heights scaled to the
    // band: moved whole, it would leave one line as it came back onto the other. With the
    // band's `scaleWidenedBetween`, every column drawn between the lines is so (below).
    auto heightOf = [](const std::vector<FPoint>& a, const std::vector<FPoint>& b) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const auto* rail : {&a, &b})
            for (const auto& q : *rail) {
                lo = std::min(lo, q.y);
                hi = std::max(hi, q.y);
            }
        return std::pair{lo, hi};
    };
    const auto [drawnTop, drawnFoot] = heightOf(l0, r0);
    // (Half a needle step.)
    constexpr double kPastLineMM = 0.05;
    const bool scaleBetween = within && within->scaleWidenedBetween;
    if (within && drawnWidth && *drawnWidth < minimumMM) {
        const auto [lo, hi] = heightOf(l, r);
        const double top = within->topMM, bottom = within->bottomMM;
        double dy = 0;
        if (std::abs(drawnFoot - bottom) <= kOnLineMM && hi > bottom)
            dy = std::min(0.0, std::max(bottom - hi, top - lo));
        else if (std::abs(drawnTop - top) <= kOnLineMM && lo < top)
            dy = std::max(0.0, std::min(top - lo, bottom - hi));
        if (dy != 0)
            for (auto* rail : {&l, &r})
                for (auto& q : *rail)
                    q.y += dy;
        const double from = std::min(lo + dy, top), to = std::max(hi + dy, bottom);
        if (!scaleBetween && std::abs(drawnFoot - bottom) <= kOnLineMM && std::abs(drawnTop - top) <= kOnLineMM &&
            to - from > bottom - top + kPastLineMM && bottom > top)
            for (auto* rail : {&l, &r})
                for (auto& q : *rail)
                    q.y = top + (q.y - from) * (bottom - top) / (to - from);
    }
    // A column drawn between the lines, still widened past either by more than half a needle
    // step (one standing on both; a leg wide enough along most of it whose top, cut aslant along
    // the cap line, turned its corner row up past it as it was set square to the stroke) is
    // drawn back between them, its heights scaled to the band, where that leaves it as wide as
    // lettering sews it and takes no more than a twentieth off its height: a short one (a quote
    // mark on the cap line) would turn its rows.
    constexpr double kLeastHeightShare = 0.95;
    if (const auto [lo, hi] = heightOf(l, r);
        scaleBetween && drawnTop >= within->topMM - kOnLineMM && drawnFoot <= within->bottomMM + kOnLineMM &&
        (lo < within->topMM - kPastLineMM || hi > within->bottomMM + kPastLineMM) &&
        std::min(hi, within->bottomMM) - std::max(lo, within->topMM) >= kLeastHeightShare * (hi - lo)) {
        const std::vector<FPoint> lWidened = l, rWidened = r;
        const double top = std::max(lo, within->topMM), bottom = std::min(hi, within->bottomMM);
        for (auto* rail : {&l, &r})
            for (auto& q : *rail)
                q.y = top + (q.y - lo) * (bottom - top) / (hi - lo);
        SatinObject trial = satin;
        trial.rails.left.points = l;
        trial.rails.right.points = r;
        if (const auto width = satinNarrowestWidthMM(trial); !width || *width < minimumMM - kWidenedSlackMM) {
            l = lWidened;
            r = rWidened;
        }
    }
    left.points = std::move(l);
    right.points = std::move(r);
}

} // namespace

bool keepOffCounters(SatinObject& satin, const std::vector<Polyline>& counters, const std::vector<Polyline>& others,
                     double clearMM, double movedClearMM, double minimumMM, double taperMM, double moveShare,
                     double mostMoveMM)
{
    auto& left = satin.rails.left;
    auto& right = satin.rails.right;
    if (counters.empty() || left.closed || right.closed || left.points.size() < 2 || right.points.size() < 2)
        return false;
    const double leftLength = openLength(left), rightLength = openLength(right);
    if (!(leftLength > 0) || !(rightLength > 0) || !std::isfinite(leftLength) || !std::isfinite(rightLength))
        return false;
    // (Rows looked at no further apart than this along the column, and no more of them.)
    constexpr double kRowStepMM = 0.1;
    constexpr int kMostRowSteps = 10000;
    std::vector<FPoint> l, r;
    matchRails(left, leftLength, right, rightLength, l, r,
               int(std::min(std::ceil(std::max(leftLength, rightLength) / kRowStepMM), double(kMostRowSteps))));
    const std::size_t n = l.size();
    // How far past `from`, going along `d`, the row first enters a counter (negative where
    // `from` already lies inside one); nothing when it enters none before `reachMM`. The row
    // starts at `start`, on the other rail, outside every counter.
    auto entry = [&](FPoint start, FPoint from, FPoint d, double reachMM,
                     const std::vector<Polyline>& rings) -> std::optional<double> {
        std::optional<double> best;
        for (const auto& counter : rings) {
            const auto& q = counter.points;
            std::vector<double> crossings;
            for (std::size_t i = 0, j = q.size() - 1; i < q.size(); j = i++) {
                const double ex = q[i].x - q[j].x, ey = q[i].y - q[j].y;
                const double denominator = d.x * ey - d.y * ex;
                if (std::abs(denominator) < 1e-12)
                    continue;
                const double fx = q[j].x - from.x, fy = q[j].y - from.y;
                const double t = (fx * ey - fy * ex) / denominator;
                const double s = (fx * d.y - fy * d.x) / denominator;
                if (s >= 0 && s < 1)
                    crossings.push_back(t);
            }
            std::sort(crossings.begin(), crossings.end());
            const double startAt = (start.x - from.x) * d.x + (start.y - from.y) * d.y;
            bool inside = false;
            for (const double t : crossings) {
                if (t > startAt + 1e-9 && !inside) {
                    if (t < reachMM)
                        best = std::min(best.value_or(t), t);
                    break;
                }
                inside = !inside;
            }
        }
        return best;
    };
    // Whether the step from `a` to `b` comes within a hair of one of the rings (or lies inside).
    auto nearAny = [](FPoint a, FPoint b, const std::vector<Polyline>& rings) {
        constexpr double kHairMM = 0.01;
        auto cross = [](FPoint o, FPoint p, FPoint q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
        for (const auto& ring : rings) {
            const auto& q = ring.points;
            bool inside = false;
            for (std::size_t i = 0, j = q.size() - 1; i < q.size(); j = i++) {
                if (distanceToSegment(a, q[j], q[i]) < kHairMM || distanceToSegment(b, q[j], q[i]) < kHairMM ||
                    distanceToSegment(q[i], a, b) < kHairMM)
                    return true;
                const double d1 = cross(a, b, q[j]), d2 = cross(a, b, q[i]), d3 = cross(q[j], q[i], a),
                             d4 = cross(q[j], q[i], b);
                if (((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)))
                    return true;
                if ((q[i].y > b.y) != (q[j].y > b.y) && b.x < q[i].x + (b.y - q[i].y) * (q[j].x - q[i].x) / (q[j].y - q[i].y))
                    inside = !inside;
            }
            if (inside)
                return true;
        }
        return false;
    };
    // Per row: how far each rail point is set back, and how far the row moves towards the right
    // rail (negative: towards the left one).
    std::vector<double> backL(n, 0), backR(n, 0), shift(n, 0);
    // Each row's width and its direction from the left rail to the right, as the rails stand.
    std::vector<double> width(n, 0);
    std::vector<FPoint> across(n, FPoint{0, 0});
    for (std::size_t i = 0; i < n; ++i) {
        width[i] = l[i].distance(r[i]);
        if (width[i] > 1e-9)
            across[i] = FPoint{(r[i].x - l[i].x) / width[i], (r[i].y - l[i].y) / width[i]};
    }
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = width[i];
        if (!(w > 1e-9))
            continue;
        const FPoint u = across[i];
        const auto atLeft = entry(r[i], l[i], FPoint{-u.x, -u.y}, clearMM, counters);
        const auto atRight = entry(l[i], r[i], u, clearMM, counters);
        // (Never set back further than the column is wide.)
        const double needL = atLeft ? std::min(clearMM - *atLeft, w) : 0;
        const double needR = atRight ? std::min(clearMM - *atRight, w) : 0;
        if (needL <= 0 && needR <= 0)
            continue;
        any = true;
        const double room = std::max(0.0, w - minimumMM);
        if (needL > 0 && needR > 0) {
            const double share = std::min(1.0, room / (needL + needR));
            backL[i] = needL * share;
            backR[i] = needR * share;
        } else if (needL > 0) {
            backL[i] = std::min(needL, room);
            shift[i] = std::min(mostMoveMM, std::max(0.0, needL - (clearMM - movedClearMM) - backL[i]));
        } else {
            backR[i] = std::min(needR, room);
            shift[i] = -std::min(mostMoveMM, std::max(0.0, needR - (clearMM - movedClearMM) - backR[i]));
        }
        // (Not moved towards another counter: between two, the column only narrows.)
        if (shift[i] != 0) {
            const FPoint from = shift[i] > 0 ? r[i] : l[i];
            const double reach = std::abs(shift[i]) + clearMM, sign = shift[i] > 0 ? 1 : -1;
            if (nearAny(from, FPoint{from.x + sign * u.x * reach, from.y + sign * u.y * reach}, others))
                shift[i] = 0;
        }
    }
    if (!any)
        return false;
    // The rows nearby follow, less the further off along the column.
    std::vector<double> along(n, 0);
    for (std::size_t i = 1; i < n; ++i) {
        const FPoint a{(l[i - 1].x + r[i - 1].x) / 2, (l[i - 1].y + r[i - 1].y) / 2};
        const FPoint b{(l[i].x + r[i].x) / 2, (l[i].y + r[i].y) / 2};
        along[i] = along[i - 1] + a.distance(b);
    }
    auto tapered = [&](const std::vector<double>& moved) {
        std::vector<double> out(n, 0);
        for (std::size_t j = 0; j < n; ++j) {
            if (moved[j] == 0)
                continue;
            for (std::size_t i = 0; i < n; ++i) {
                const double weight = taperMM > 0 ? 1 - std::abs(along[i] - along[j]) / taperMM : (i == j ? 1 : 0);
                if (weight > 0 && std::abs(moved[j] * weight) > std::abs(out[i]))
                    out[i] = moved[j] * weight;
            }
        }
        return out;
    };
    for (auto& moved : shift)
        moved *= moveShare;
    const auto followL = tapered(backL), followR = tapered(backR), followShift = tapered(shift);
    bool moved = false;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = width[i];
        if (!(w > 1e-9))
            continue;
        const FPoint u = across[i];
        // (A row that follows is set back no further than its own width leaves room for.)
        double bl = followL[i], br = followR[i];
        const double room = std::max(0.0, w - minimumMM);
        if (bl + br > room) {
            const double share = room / (bl + br);
            bl *= share;
            br *= share;
        }
        const double dl = bl + followShift[i], dr = -br + followShift[i];
        moved = moved || dl != 0 || dr != 0;
        l[i] = FPoint{l[i].x + u.x * dl, l[i].y + u.y * dl};
        r[i] = FPoint{r[i].x + u.x * dr, r[i].y + u.y * dr};
    }
    if (!moved)
        return false;
    // (The points added where nothing turns are dropped again.)
    constexpr double kStraightMM = 1e-6;
    left.points = simplifiedPoints(l, kStraightMM);
    right.points = simplifiedPoints(r, kStraightMM);
    return true;
}

bool widenNarrowSatin(SatinObject& satin, double minimumMM, std::optional<HeightBand> within,
                      std::pair<double, double>* keptOfTurned)
{
    if (satin.rails.left.closed || satin.rails.right.closed || satin.rails.left.points.size() < 2 ||
        satin.rails.right.points.size() < 2)
        return false;
    const auto narrowest = satinNarrowestWidthMM(satin);
    if (!narrowest || *narrowest >= minimumMM)
        return false;
    const double leftLength = openLength(satin.rails.left), rightLength = openLength(satin.rails.right);
    if (!(leftLength > 0) || !(rightLength > 0) || !std::isfinite(leftLength) || !std::isfinite(rightLength))
        return false;
    // A pointed end (narrower than half the minimum) is left off: widened, it would stick out
    // beyond the letter's outline. An end only narrow, not pointed (where a hairline meets
    // the next column of its stroke, at a small size), is widened with the rest: left off, it
    // would leave a gap between the two. Where the column cannot then be widened (its rails
    // step back and forth there), every narrow end is left off, as is the pointed one.
    constexpr double kPointedEndShare = 0.5;
    SatinObject joined = satin;
    // (Set only where the rows were turned to their drawn sides.)
    constexpr std::pair<double, double> kNotTurned{-1, -1};
    std::pair<double, double> kept = kNotTurned;
    widenLeavingEndsOff(joined, minimumMM, kPointedEndShare * minimumMM, within, &kept);
    if (const auto width = satinNarrowestWidthMM(joined); width && *width >= minimumMM - kWidenedSlackMM) {
        satin = std::move(joined);
        if (keptOfTurned && kept != kNotTurned)
            *keptOfTurned = kept;
        return true;
    }
    SatinObject endsOff = satin;
    kept = kNotTurned;
    widenLeavingEndsOff(endsOff, minimumMM, minimumMM, within, &kept);
    // A hairline tapering to a point that stays under the minimum for longer than a tip (the
    // arc of a "C", the hook of a "t" at a small size) is widened once only its point is left
    // off: kept whole to the point, its rows cross there and the column sewed as runs.
    // (Round a bend tighter than this, its inner rail bent tighter than the column is wide, the
    // rows pile up on the inside and sew a small counter shut: the eye of "e" at a small size.)
    constexpr double kLeastBendShare = 1.5;
    if (const auto width = satinNarrowestWidthMM(endsOff); !width || *width < minimumMM - kWidenedSlackMM) {
        SatinObject pointOff = satin;
        std::pair<double, double> pointKept = kNotTurned;
        widenLeavingEndsOff(pointOff, minimumMM, kPointedEndShare * minimumMM, within, &pointKept, true);
        const auto w = satinNarrowestWidthMM(pointOff);
        if (w && *w >= minimumMM - kWidenedSlackMM &&
            tightestBend(pointOff.rails.left.points, pointOff.rails.right.points, minimumMM) >=
                kLeastBendShare * minimumMM) {
            endsOff = std::move(pointOff);
            kept = pointKept;
        }
    }
    satin = std::move(endsOff);
    if (keptOfTurned && kept != kNotTurned)
        *keptOfTurned = kept;
    return true;
}

} // namespace qm
