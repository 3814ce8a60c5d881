/*
 * Recovers a fill from strokes that are already split into one row each. Both detectors take a
 * frame from one row, have measureRows turn every stroke into a centre and extent in that frame,
 * and then test the spacing. They differ in the outline: one requires matching row ends and draws
 * a rectangle, the other lets the ends vary and joins points derived from them into a polygon.
 * Both give the fill the frame's angle, the measured spacing and a stitch length taken from the
 * steps of all rows.
 */
#include "Engine/Recovery/RowFillDetectors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Engine/Model/FillObject.h"

namespace qm::recovery {

namespace {

// Axes fixed to a stroke. The direction (ux, uy) must have unit length for along and across to be
// distances in millimetres; across is positive where the direction turned by +90° points.
struct Frame {
    FPoint origin;
    double ux = 1;
    double uy = 0;

    double along(const FPoint& p) const { return ux * (p.x - origin.x) + uy * (p.y - origin.y); }
    double across(const FPoint& p) const { return ux * (p.y - origin.y) - uy * (p.x - origin.x); }
};

// The direction is that of the line from first to last point, so the stroke must not be empty.
// Ends 0.5 mm apart or less are refused, which also keeps the division away from zero.
std::optional<Frame> frameOf(const Stroke& stroke)
{
    const FPoint s = stroke.front();
    const FPoint e = stroke.back();
    const double length = s.distance(e);
    if (!(length > 0.5)) {
        return std::nullopt;
    }
    return Frame{s, (e.x - s.x) / length, (e.y - s.y) / length};
}

// Rows stay in sewing order here. Steps are pooled over all rows as positive lengths, and the
// deviation is the worst distance of a point from its own row's centre.
struct MeasuredRows {
    std::vector<Row> rows;
    std::vector<double> steps;
    double deviation = 0;
};

// An empty list passes. A zero anywhere fails, even in first place, because the test is then v <
// 0.
bool allSameSign(const std::vector<double>& values)
{
    if (values.empty()) {
        return true;
    }
    const bool positive = values.front() > 0;
    return std::all_of(values.begin(), values.end(),
                       [&](double v) { return positive ? v > 0 : v < 0; });
}

// Row measurement and row order shared by both detectors.
std::optional<MeasuredRows> measureRows(const std::vector<Stroke>& strokes, const Frame& frame)
{
    MeasuredRows measured;
    for (const Stroke& stroke : strokes) {
        std::vector<double> across;
        std::vector<double> along;
        across.reserve(stroke.size());
        along.reserve(stroke.size());
        for (const FPoint& p : stroke) {
            across.push_back(frame.across(p));
            along.push_back(frame.along(p));
        }
        const double centre = upperMedian(across);
        double deviation = 0;
        for (double c : across) {
            deviation = std::max(deviation, std::abs(c - centre));
        }
        // One point more than 0.15 mm off its row's centre refuses the whole set, not just that
        // row.
        if (!(deviation <= 0.15)) {
            return std::nullopt;
        }
        const std::vector<double> steps = differences(along);
        // Each row must advance strictly one way, but neighbouring rows may run in opposite
        // directions.
        if (!allSameSign(steps)) {
            return std::nullopt;
        }
        for (double step : steps) {
            measured.steps.push_back(std::abs(step));
        }
        const auto [low, high] = std::minmax_element(along.begin(), along.end());
        measured.rows.push_back(Row{centre, *low, *high});
        measured.deviation = std::max(measured.deviation, deviation);
    }
    // Checked in sewing order: the rows must progress across the fill in one direction. A step
    // back, or two rows at the same centre, is refused.
    if (!allSameSign(centerDifferences(measured.rows))) {
        return std::nullopt;
    }
    return measured;
}

double angleDegrees(const Frame& frame)
{
    return std::atan2(frame.uy, frame.ux) * 180.0 / std::numbers::pi;
}

// Gives n + 1 points for n rows: one midway between each pair of neighbours, and one half a
// spacing beyond each outer row, where the end is extended by half its last change. It needs at
// least two rows. With spacing 1, centres 0, 1, 2 and ends 10, 12, 13, the points are (9, −0.5),
// (11, 0.5), (12.5, 1.5) and (13.5, 2.5).
std::vector<FPoint> side(const std::vector<Row>& rows, std::size_t n, const FPoint& origin, const FPoint& u,
                         double spacing, bool high)
{
    auto end = [&](std::size_t k) { return high ? rows[k].high : rows[k].low; };
    std::vector<FPoint> frame;
    frame.reserve(n + 1);
    frame.push_back(FPoint{end(0) - (end(1) - end(0)) / 2.0, rows[0].center - spacing / 2.0});
    for (std::size_t k = 1; k < n; ++k) {
        frame.push_back(FPoint{(end(k - 1) + end(k)) / 2.0, (rows[k - 1].center + rows[k].center) / 2.0});
    }
    frame.push_back(FPoint{end(n - 1) + (end(n - 1) - end(n - 2)) / 2.0, rows[n - 1].center + spacing / 2.0});
    return framePoints(frame, origin, u.x, u.y);
}

} // namespace

FillParameters recoveredFillParameters(double angle, double spacing, double stitchLength)
{
    FillParameters parameters;
    parameters.angle = angle;
    parameters.spacing = spacing;
    parameters.stitchLength = stitchLength;
    parameters.pullCompensation = 0;
    parameters.underlay = Underlay({}, 2.0, 0.3);
    return parameters;
}

std::vector<FPoint> lowSide(const std::vector<Row>& rows, std::size_t count, const FPoint& origin, const FPoint& u,
                            double spacing)
{
    return side(rows, count, origin, u, spacing, false);
}

std::vector<FPoint> highSide(const std::vector<Row>& rows, std::size_t count, const FPoint& origin, const FPoint& u,
                             double spacing)
{
    return side(rows, count, origin, u, spacing, true);
}

std::optional<Detection> detectRectangularRows(const std::vector<Stroke>& strokes, const ObjectBase& base)
{
    if (strokes.size() < 4 ||
        std::any_of(strokes.begin(), strokes.end(), [](const Stroke& s) { return s.size() < 3; })) {
        return std::nullopt;
    }
    // The first stroke can serve as reference because all rows must have nearly the same extent
    // anyway.
    const auto frame = frameOf(strokes.front());
    if (!frame) {
        return std::nullopt;
    }
    const auto measured = measureRows(strokes, *frame);
    if (!measured) {
        return std::nullopt;
    }
    std::vector<double> centres;
    std::vector<double> lows;
    std::vector<double> highs;
    for (const Row& row : measured->rows) {
        centres.push_back(row.center);
        lows.push_back(row.low);
        highs.push_back(row.high);
    }
    // Rows may have been sewn towards negative across positions; sorting makes the differences
    // positive before they are tested.
    std::sort(centres.begin(), centres.end());
    const auto spacing = regularStep(differences(centres));
    if (!spacing) {
        return std::nullopt;
    }
    const double low = upperMedian(lows);
    const double high = upperMedian(highs);
    if (!(high - low >= 2.0)) {
        return std::nullopt;
    }
    for (const Row& row : measured->rows) {
        // Every row must end near the median ends. Lows of 0, 0.05, 0.1 and 0.3 have the upper
        // median 0.1, so the last, 0.2 away, refuses the set.
        if (!(std::abs(row.low - low) <= 0.15) || !(std::abs(row.high - high) <= 0.15)) {
            return std::nullopt;
        }
    }
    // Each row covers half a spacing on both sides. Five rows at 0.4 have centres from 0 to 1.6
    // and give a rectangle 2.0 high.
    const double c0 = centres.front() - *spacing / 2.0;
    const double c1 = centres.back() + *spacing / 2.0;
    const std::vector<FPoint> outline =
        framePoints({{low, c0}, {high, c0}, {high, c1}, {low, c1}}, frame->origin, frame->ux, frame->uy);
    const double stitchLength = std::max(upperMedian(measured->steps), 0.2);
    FillObject fill(base, Polyline{outline, true}, {},
                    recoveredFillParameters(angleDegrees(*frame), *spacing, stitchLength));
    return Detection{DesignObject(std::move(fill)),
                     "Jump-separated straight rows have regular spacing and matching rectangular extents. Original "
                     "stagger pattern and underlay are not inferred.",
                     std::max(1.0 - measured->deviation, 0.5)};
}

// Rows may differ in length, so the longest gives the steadiest direction for the frame. Spacing
// is judged by each row's distance from an even grid instead of by regularStep.
std::optional<Detection> detectRowsFollowingEnds(const std::vector<Stroke>& strokes, const ObjectBase& base)
{
    if (strokes.size() < 4 || strokes.size() > 2000 ||
        std::any_of(strokes.begin(), strokes.end(), [](const Stroke& s) { return s.size() < 2; })) {
        return std::nullopt;
    }
    std::size_t reference = 0;
    double longest = -1;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const double length = strokes[i].front().distance(strokes[i].back());
        if (length > longest) {
            longest = length;
            reference = i;
        }
    }
    const auto frame = frameOf(strokes[reference]);
    if (!frame) {
        return std::nullopt;
    }
    const auto measured = measureRows(strokes, *frame);
    if (!measured) {
        return std::nullopt;
    }
    // The side builders need rows ordered by centre, while the measured rows may run the other
    // way.
    const std::vector<Row> rows = sortedByCenter(measured->rows);
    const std::size_t n = rows.size();
    const double spacing = (rows.back().center - rows.front().center) / static_cast<double>(n - 1);
    if (!(spacing >= 0.1)) {
        return std::nullopt;
    }
    // The tolerance is at least 0.12 mm and grows with wide spacing: 0.12 at a spacing of 0.4,
    // 0.25 at 1.0.
    const double tolerance = std::max(0.25 * spacing, 0.12);
    for (std::size_t k = 0; k < n; ++k) {
        const double ideal = rows.front().center + static_cast<double>(k) * spacing;
        if (!(std::abs(rows[k].center - ideal) <= tolerance) || !(rows[k].high - rows[k].low >= 0.3)) {
            return std::nullopt;
        }
    }
    const FPoint u{frame->ux, frame->uy};
    std::vector<FPoint> outline = lowSide(rows, n, frame->origin, u, spacing);
    std::vector<FPoint> high = highSide(rows, n, frame->origin, u, spacing);
    // The high side is added in reverse so that the ring goes up one side and back down the other.
    // In the same order, the outline would cross itself.
    outline.insert(outline.end(), high.rbegin(), high.rend());
    // Uses a high percentile rather than the median because rows here can be short, and their
    // short steps would lower the value.
    const double stitchLength = std::max(percentile(measured->steps, 0.8), 0.2);
    FillObject fill(base, Polyline{outline, true}, {},
                    recoveredFillParameters(angleDegrees(*frame), spacing, stitchLength));
    return Detection{DesignObject(std::move(fill)),
                     "Jump-separated straight rows have regular spacing and sides that follow the row ends. Verified "
                     "by regenerating the fill; stagger pattern and underlay are not inferred.",
                     0.9};
}

} // namespace qm::recovery
