/*
 * Walks a block's records once, transforming jumps, copying other non-stitch records and sending
 * each unbroken run of stitches through resampleRun. A run starts from the anchor, the last needle
 * position in untransformed millimetres. resampleRun splits it at the corners of the old path and
 * spaces new points evenly along the transformed path between them. Positions are rounded only on
 * output, so rounding errors do not build up along a run.
 */
#include "Engine/Editing/BlockResampling.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "Engine/Editing/ResizeError.h"

namespace qm {

namespace {

constexpr double cornerCosine = 0.9396926207859084; // cos 20°
constexpr double lengthTolerance = 1e-9;
constexpr double zeroStep = 1e-12;

double length(const FPoint& a, const FPoint& b)
{
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

Point quantize(const FPoint& p)
{
    return Point{static_cast<std::int32_t>(std::round(p.x * 10.0)), static_cast<std::int32_t>(std::round(p.y * 10.0))};
}

FPoint millimetres(const Point& p)
{
    return FPoint{p.x / 10.0, p.y / 10.0};
}

} // namespace

std::vector<Point> resampleRun(const std::vector<FPoint>& p, const AffineTransformMM& transform, std::int64_t limit,
                               std::int64_t recordLimit)
{
    const std::size_t n = p.size();
    std::vector<FPoint> t;
    t.reserve(n);
    for (const auto& point : p)
        t.push_back(transform.applying(point));
    std::vector<Point> out;
    if (n < 2)
        return out;

    // Corners are judged on the untransformed path, so a transform that changes angles does not
    // change which points are kept. The two ends of the run always count as corners.
    std::vector<std::size_t> corners{0};
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const double inX = p[k].x - p[k - 1].x, inY = p[k].y - p[k - 1].y;
        const double outX = p[k + 1].x - p[k].x, outY = p[k + 1].y - p[k].y;
        const double inLength = std::sqrt(inX * inX + inY * inY);
        const double outLength = std::sqrt(outX * outX + outY * outY);
        // A step of almost no length has no usable direction, so its point is kept as a corner;
        // the length tests also prevent a division by zero.
        const bool straight = inLength > lengthTolerance && outLength > lengthTolerance &&
                              (inX * outX + inY * outY) / (inLength * outLength) >= cornerCosine;
        if (!straight)
            corners.push_back(k);
    }
    corners.push_back(n - 1);

    auto overLimit = [&](std::size_t extra) { return static_cast<std::int64_t>(out.size() + extra) > limit; };

    for (std::size_t c = 0; c + 1 < corners.size(); ++c) {
        const std::size_t a = corners[c], b = corners[c + 1];
        double oldLength = 0, newLength = 0;
        std::vector<double> steps;
        steps.reserve(b - a);
        for (std::size_t k = a; k < b; ++k) {
            oldLength += length(p[k], p[k + 1]);
            steps.push_back(length(t[k], t[k + 1]));
            newLength += steps.back();
        }
        if (oldLength > lengthTolerance && newLength > lengthTolerance) {
            // Four old stitches covering 10 mm average 2.5 mm; if the section becomes 15 mm long,
            // it gets six stitches. If it shrinks to 1 mm the count rounds to zero, and only the
            // end point is written.
            const double average = oldLength / static_cast<double>(b - a);
            const double count = std::round(newLength / average);
            const double m = std::max(count, 1.0);
            // Tested as a double before the conversion below, because an infinite or huge count
            // cannot be converted to an integer, and before the points are generated.
            if (!std::isfinite(m) || static_cast<double>(out.size()) + m > static_cast<double>(limit))
                throw ResizeError::recordLimit(recordLimit);
            const auto total = static_cast<std::int64_t>(count);
            std::size_t k = 0;
            double covered = 0;
            for (std::int64_t j = 1; j < total; ++j) {
                const double target = newLength * static_cast<double>(j) / m;
                // The targets only increase, so k and covered carry over from one point to the
                // next. The last step is never passed, which absorbs small rounding differences in
                // the summed lengths.
                while (k + 1 < steps.size() && covered + steps[k] < target) {
                    covered += steps[k];
                    ++k;
                }
                double f = steps[k] <= zeroStep ? 0.0 : std::clamp((target - covered) / steps[k], 0.0, 1.0);
                const FPoint& from = t[a + k];
                const FPoint& to = t[a + k + 1];
                out.push_back(quantize(FPoint{from.x + f * (to.x - from.x), from.y + f * (to.y - from.y)}));
            }
            // The corner itself is written instead of an interpolated point, so it stays exactly
            // on the transformed position.
            out.push_back(quantize(t[b]));
        } else {
            // Without a usable length before or after the transform there is no average to divide
            // by, so each old stitch keeps its own point.
            for (std::size_t k = a + 1; k <= b; ++k)
                out.push_back(quantize(t[k]));
            if (overLimit(0))
                throw ResizeError::recordLimit(recordLimit);
        }
    }
    return out;
}

StitchBlock resampledBlock(const StitchBlock& block, const AffineTransformMM& transform, std::int64_t recordLimit)
{
    // The new records are collected in a list and the block's statistics built in one pass at
    // the end: the same block as appending them one by one, at a fraction of the cost.
    std::vector<Stitch> out;
    // Kept untransformed because resampleRun applies the transform itself; a transformed anchor
    // would be transformed twice. Trims, stops and similar records leave it unchanged.
    std::optional<FPoint> anchor;
    const auto& records = block.stitches();
    auto tooMany = [&] { return static_cast<std::int64_t>(out.size()) > recordLimit; };
    std::size_t i = 0;
    while (i < records.size()) {
        const Stitch& record = records[i];
        if (record.kind == Stitch::Kind::jump) {
            const FPoint old = millimetres(record.point);
            out.push_back(Stitch(Stitch::Kind::jump, quantize(transform.applying(old))));
            anchor = old;
            ++i;
            continue;
        }
        if (record.kind != Stitch::Kind::stitch) {
            out.push_back(record);
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < records.size() && records[end].kind == Stitch::Kind::stitch)
            ++end;
        std::size_t next = i;
        // With no earlier position to start from, the first stitch is carried over singly and
        // becomes the anchor.
        if (!anchor) {
            const FPoint first = millimetres(records[i].point);
            out.push_back(Stitch(Stitch::Kind::stitch, transform.applying(first).quantized()));
            anchor = first;
            ++next;
        }
        if (next < end) {
            std::vector<FPoint> run{*anchor};
            run.reserve(end - next + 1);
            for (std::size_t k = next; k < end; ++k)
                run.push_back(millimetres(records[k].point));
            // Records already written reduce what the run may add, while the error still reports
            // the limit for the whole block.
            const std::int64_t free = recordLimit - static_cast<std::int64_t>(out.size());
            for (const Point& point : resampleRun(run, transform, free, recordLimit))
                out.push_back(Stitch(Stitch::Kind::stitch, point));
            anchor = run.back();
        }
        if (tooMany())
            throw ResizeError::recordLimit(recordLimit);
        i = end;
    }
    // Jumps and copied records skip the check inside the loop, so a block ending in them is caught
    // here.
    if (tooMany())
        throw ResizeError::recordLimit(recordLimit);
    return StitchBlock(block.colorIndex, std::move(out));
}

} // namespace qm
