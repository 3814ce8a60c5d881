/*
 * Turns stitch records into strokes in millimetres and supplies the geometry and statistics for
 * judging them. A block is first split at its jumps, and a stroke can then be cut into straight
 * parallel rows; the remaining helpers rate spacings, turns and row order. Nothing is shared
 * between calls, as each function works on its arguments or on copies of them. An empty optional
 * can mean either an unsuitable shape or a cancelled task, so a caller has to check for
 * cancellation to tell them apart.
 */
#include "Engine/Recovery/RecoveryAnalysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "Engine/Foundation/Cancellation.h"

namespace qm::recovery {

namespace {

constexpr double degreesPerRadian = 180.0 / std::numbers::pi;

// Closes a stroke into the list: an empty one is dropped, a one-point one fails the split.
bool closeStroke(Stroke& current, std::vector<Stroke>& result)
{
    if (current.empty()) {
        return true;
    }
    // Such a stroke is, for example, a jump followed directly by another jump: nothing was sewn
    // from the landing point.
    if (current.size() == 1) {
        return false;
    }
    result.push_back(std::move(current));
    // A moved-from vector has unspecified contents, so it is cleared before the next stroke is
    // gathered.
    current.clear();
    return true;
}

} // namespace

ObjectBase preparedBase(const ObjectBase& importedBase)
{
    ObjectBase base = importedBase;
    base.provenance = Provenance::recoveredFromStitches;
    return base;
}

FPoint pointMM(const Point& point)
{
    return FPoint{point.x / 10.0, point.y / 10.0};
}

// A jump opens a stroke with its landing point, while a block that begins with a stitch opens one
// with that stitch's point. A block without records gives an empty list, not a failure.
std::optional<std::vector<Stroke>> strokes(const StitchBlock& block, bool allowingRepeats)
{
    std::vector<Stroke> result;
    Stroke current;
    bool landedByJump = false;
    bool repeatSinceLanding = false;
    const auto& records = block.stitches();
    // A stop gives no strokes; the caller looks for it before going on.
    constexpr std::size_t kRecordsBetweenChecks = 4096;
    for (std::size_t index = 0; index < records.size(); ++index) {
        if ((index + 1) % kRecordsBetweenChecks == 0) {
            reportWork(static_cast<std::int64_t>(kRecordsBetweenChecks));
            if (isCancelled())
                return std::nullopt;
        }
        const Stitch& record = records[index];
        const FPoint p = pointMM(record.point);
        switch (record.kind) {
        case Stitch::Kind::stitch:
            if (!current.empty() && current.back() == p) {
                // One stitch on the landing point is accepted even when repeats are not allowed:
                // jump A, stitch A, stitch B gives the stroke A, B. A second stitch on A fails.
                // Accepted repeats are not stored, so a stroke has no zero-length steps.
                const bool firstAfterLanding = landedByJump && current.size() == 1 && !repeatSinceLanding;
                if (!allowingRepeats && !firstAfterLanding) {
                    return std::nullopt;
                }
                repeatSinceLanding = true;
            } else {
                current.push_back(p);
            }
            break;
        case Stitch::Kind::jump:
            // The finished stroke has to be stored before the landing point overwrites `current`.
            if (!closeStroke(current, result)) {
                return std::nullopt;
            }
            current.assign(1, p);
            landedByJump = true;
            repeatSinceLanding = false;
            break;
        case Stitch::Kind::trim:
        case Stitch::Kind::stop:
        case Stitch::Kind::colorChange:
            return std::nullopt;
        case Stitch::Kind::end:
            // An end record is accepted only in last place; anything after it fails the split.
            if (index + 1 != records.size()) {
                return std::nullopt;
            }
            break;
        }
    }
    if (!closeStroke(current, result)) {
        return std::nullopt;
    }
    return result;
}

// Works in three passes: a histogram finds the dominant direction, an average around it refines
// the angle, and a walk along the stroke collects the steps that follow it. Steps that do not
// follow it separate the rows and are left out of them.
std::optional<std::vector<Stroke>> directionRows(const Stroke& stroke)
{
    if (stroke.size() < 16 || stroke.size() > 200'000) {
        return std::nullopt;
    }
    const std::size_t stepCount = stroke.size() - 1;
    // Folds opposite headings together, so rows sewn there and back share one angle: -170° becomes
    // 10°. The second test also catches a tiny negative angle that rounds to 180 when shifted.
    auto undirectedAngle = [](double dx, double dy) {
        double a = std::atan2(dy, dx) * degreesPerRadian;
        if (a < 0) {
            a += 180.0;
        }
        if (a >= 180.0) {
            a -= 180.0;
        }
        return a;
    };
    auto usable = [](double length) { return length >= 0.6 && length <= 20.0; };

    std::array<double, 90> bins{};
    for (std::size_t i = 0; i < stepCount; ++i) {
        const double dx = stroke[i + 1].x - stroke[i].x;
        const double dy = stroke[i + 1].y - stroke[i].y;
        const double length = std::hypot(dx, dy);
        if (usable(length)) {
            // Bins are 2° wide and weighted by length, so a few long stitches can outweigh many
            // short ones.
            const auto bin = std::min<std::size_t>(static_cast<std::size_t>(undirectedAngle(dx, dy) / 2.0), 89);
            bins[bin] += length;
        }
    }
    std::size_t best = 0;
    for (std::size_t bin = 1; bin < bins.size(); ++bin) {
        if (bins[bin] > bins[best]) {
            best = bin;
        }
    }
    if (!(bins[best] > 0)) {
        return std::nullopt;
    }
    const double centre = (static_cast<double>(best) + 0.5) * 2.0;
    double sumSin = 0;
    double sumCos = 0;
    for (std::size_t i = 0; i < stepCount; ++i) {
        const double dx = stroke[i + 1].x - stroke[i].x;
        const double dy = stroke[i + 1].y - stroke[i].y;
        const double length = std::hypot(dx, dy);
        if (!usable(length)) {
            continue;
        }
        const double a = undirectedAngle(dx, dy);
        double d = std::abs(a - centre);
        // Undirected angles wrap at 180°: 179° and 1° are 2° apart, not 178°.
        d = std::min(d, 180.0 - d);
        if (d <= 7.5) {
            // Doubling the angle lets directions on both sides of the wrap average correctly: 179°
            // and 1° become 358° and 2°, whose mean is 0°, where a plain mean would give 90°. The
            // result is halved below.
            sumSin += length * std::sin(2.0 * a / degreesPerRadian);
            sumCos += length * std::cos(2.0 * a / degreesPerRadian);
        }
    }
    const double theta = std::atan2(sumSin, sumCos) / 2.0;
    const double ux = std::cos(theta);
    const double uy = std::sin(theta);

    std::vector<Stroke> rows;
    Stroke row;
    double rowSign = 0;
    auto closeRow = [&] {
        // Runs shorter than 1.5 mm from end to end are dropped, but the row is cleared either way
        // so the next one starts fresh.
        if (row.size() >= 2 && row.front().distance(row.back()) >= 1.5) {
            rows.push_back(row);
        }
        row.clear();
    };
    for (std::size_t i = 0; i < stepCount; ++i) {
        if (i % 1024 == 0) {
            reportWork(1024);
            if (isCancelled())
                return std::nullopt;
        }
        const FPoint& p = stroke[i];
        const FPoint& q = stroke[i + 1];
        const double dx = q.x - p.x;
        const double dy = q.y - p.y;
        const double t = ux * dx + uy * dy;
        const double c = std::abs(ux * dy - uy * dx);
        // `t` is the advance along the rows and `c` the drift across them. The relative limit
        // governs steps under 1 mm, so 0.5 mm along allows 0.09 mm across; the fixed limit governs
        // longer ones.
        const bool rowStep = std::abs(t) >= 0.3 && c <= 0.18 && c <= 0.18 * std::abs(t);
        if (!rowStep) {
            closeRow();
            continue;
        }
        if (!row.empty()) {
            const FPoint& first = row.front();
            // Drift is taken from the row's first point, not the previous one, so small deviations
            // cannot add up: two steps of 0.1 mm to the same side already end the row.
            const double across = std::abs(ux * (q.y - first.y) - uy * (q.x - first.x));
            if ((t > 0) == (rowSign > 0) && across <= 0.18) {
                row.push_back(q);
                continue;
            }
            closeRow();
        }
        // The step that reversed or drifted opens the next row, so its start point belongs to both
        // rows.
        row = {p, q};
        rowSign = t > 0 ? 1.0 : -1.0;
    }
    closeRow();
    if (rows.size() < 4 || rows.size() > 1024) {
        return std::nullopt;
    }
    const auto longRows = std::count_if(rows.begin(), rows.end(), [](const Stroke& r) { return r.size() >= 3; });
    // At least half the rows need an inner needle point: of five rows, three pass and two fail.
    if (2 * static_cast<std::size_t>(longRows) < rows.size()) {
        return std::nullopt;
    }
    return rows;
}

// An even count takes the upper of the two middle values, so 1, 2, 3, 4 gives 3. The list must not
// be empty.
double upperMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The list must not be empty, and the fraction must not be negative. The cap on the index lets a
// fraction of 1 return the largest value.
double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(static_cast<double>(values.size()) * fraction);
    return values[std::min(values.size() - 1, index)];
}

// Demands that every step lie near the median, and returns that median. A median of 0.4 has a
// tolerance of 0.11 and accepts 0.29 to 0.51; above 0.55 the 20 % share takes over.
std::optional<double> regularStep(const std::vector<double>& steps)
{
    if (steps.empty()) {
        return std::nullopt;
    }
    // Checked before sorting, because a NaN breaks the ordering that std::sort relies on.
    for (double step : steps) {
        if (!std::isfinite(step)) {
            return std::nullopt;
        }
    }
    const double m = upperMedian(steps);
    const double tolerance = std::max(0.2 * m, 0.11);
    for (double step : steps) {
        if (!(step > 0.05) || std::abs(step - m) > tolerance) {
            return std::nullopt;
        }
    }
    return m;
}

// Looser than regularStep: the median must lie from 0.1 to 3.0, and only the 90th percentile is
// held to three times it. Among 11 steps index 9 is tested, so one very long step is tolerated.
std::optional<double> steadyStep(const std::vector<double>& steps)
{
    if (steps.size() < 4) {
        return std::nullopt;
    }
    for (double step : steps) {
        if (!std::isfinite(step)) {
            return std::nullopt;
        }
    }
    std::vector<double> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    const double m = sorted[sorted.size() / 2];
    if (m < 0.1 || m > 3.0) {
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(static_cast<double>(sorted.size() - 1) * 0.9);
    if (sorted[index] > 3.0 * m) {
        return std::nullopt;
    }
    return m;
}

double maxTurnDegrees(const std::vector<FPoint>& points)
{
    double largest = 0;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const double a = std::atan2(points[i].y - points[i - 1].y, points[i].x - points[i - 1].x);
        const double b = std::atan2(points[i + 1].y - points[i].y, points[i + 1].x - points[i].x);
        double turn = std::fmod(std::abs((b - a) * degreesPerRadian), 360.0);
        // Headings of 170° and -170° differ by 340°, which is really a turn of 20°.
        if (turn > 180.0) {
            turn = 360.0 - turn;
        }
        largest = std::max(largest, turn);
    }
    return largest;
}

// Gives the share of neighbouring sharp turns that change side: left, right, left gives 1, a
// steady curl gives 0, and left, right, right gives 0.5. Fewer than two sharp turns also give 0.
double zigzagRatio(const std::vector<FPoint>& points)
{
    std::vector<int> turns;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const double ax = points[i].x - points[i - 1].x;
        const double ay = points[i].y - points[i - 1].y;
        const double bx = points[i + 1].x - points[i].x;
        const double by = points[i + 1].y - points[i].y;
        const double la = std::hypot(ax, ay);
        const double lb = std::hypot(bx, by);
        if (!(la > 0) || !(lb > 0)) {
            continue;
        }
        const double s = (ax * by - ay * bx) / (la * lb);
        // `s` is the sine of the turn, so turns of roughly 25° to 155° count; gentle bends and
        // near reversals are both passed over.
        if (std::abs(s) > 0.42) {
            turns.push_back(s > 0 ? 1 : -1);
        }
    }
    if (turns.size() < 2) {
        return 0;
    }
    std::size_t changes = 0;
    for (std::size_t i = 1; i < turns.size(); ++i) {
        if (turns[i] != turns[i - 1]) {
            ++changes;
        }
    }
    return static_cast<double>(changes) / static_cast<double>(turns.size() - 1);
}

std::vector<double> differences(const std::vector<double>& values)
{
    std::vector<double> result;
    // The guard keeps size() - 1 from wrapping on an empty list.
    if (values.size() > 1) {
        result.reserve(values.size() - 1);
        for (std::size_t i = 0; i + 1 < values.size(); ++i) {
            result.push_back(values[i + 1] - values[i]);
        }
    }
    return result;
}

std::vector<double> stepLengths(const std::vector<FPoint>& points)
{
    std::vector<double> result;
    if (points.size() > 1) {
        result.reserve(points.size() - 1);
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            result.push_back(points[i].distance(points[i + 1]));
        }
    }
    return result;
}

// Pairs points by index; the surplus of the longer list is ignored.
std::vector<double> pairDistances(const std::vector<FPoint>& a, const std::vector<FPoint>& b)
{
    std::vector<double> result;
    const std::size_t count = std::min(a.size(), b.size());
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        result.push_back(a[i].distance(b[i]));
    }
    return result;
}

// Takes the rows in the order given, so gaps come out negative unless the rows are sorted by
// centre first.
std::vector<double> centerDifferences(const std::vector<Row>& rows)
{
    std::vector<double> centres;
    centres.reserve(rows.size());
    for (const Row& row : rows) {
        centres.push_back(row.center);
    }
    return differences(centres);
}

// The stable sort keeps rows with equal centres in their incoming order.
std::vector<Row> sortedByCenter(std::vector<Row> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.center < b.center; });
    return rows;
}

std::vector<Row> sortedByLow(std::vector<Row> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.low < b.low; });
    return rows;
}

// Rotates each point, then shifts it by the origin: with cos 0 and sin 1, (1,0) lands at the
// origin plus (0,1). The two factors must belong to the same angle, or the shape is distorted.
std::vector<FPoint> framePoints(const std::vector<FPoint>& frame, const FPoint& origin, double cos, double sin)
{
    std::vector<FPoint> result;
    result.reserve(frame.size());
    for (const FPoint& p : frame) {
        result.push_back(FPoint{origin.x + p.x * cos - p.y * sin, origin.y + p.x * sin + p.y * cos});
    }
    return result;
}

} // namespace qm::recovery
