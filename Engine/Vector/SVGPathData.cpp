/*
 * Turns SVG path text and basic shapes into chains of cubic curves. parsePathData reads the text
 * through a Scanner and feeds a PathBuilder command by command, while the shape functions call the
 * same builder directly. A drawing call starts at the builder's current point, so callers move
 * first, and segments gather in one open subpath until a move, a close or finish stores it. Past
 * the segment budget the builder drops segments and raises a flag, which the parsing and
 * point-list loops test to stop early. finish moves the result out, so it is the last call on a
 * builder.
 */
#include "Engine/Vector/SVGPathData.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Engine/Vector/SVGSyntax.h"

namespace qm::svg {

std::size_t PathData::segmentCount() const
{
    std::size_t count = 0;
    for (const auto& subpath : subpaths)
        count += subpath.segments.size();
    return count;
}

namespace {

FPoint lerp(const FPoint& a, const FPoint& b, double t) { return FPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

} // namespace

void PathBuilder::append(const Cubic& cubic)
{
    // Set before the tests below, so that a command whose segment is dropped for having no length
    // still counts as drawn and endSubpath can leave a dot for it.
    drawn_ = true;
    if (cubic.p0 == cubic.p1 && cubic.p0 == cubic.p2 && cubic.p0 == cubic.p3)
        return;
    // The count runs over all subpaths of the builder. With a budget of 8, the ninth segment that
    // has length sets the flag and is dropped; segments without length returned above and cost
    // nothing.
    if (used_ >= budget_) {
        result_.overBudget = true;
        return;
    }
    ++used_;
    open_.segments.push_back(cubic);
}

void PathBuilder::endSubpath(bool closed)
{
    // Segments make a stored subpath. Without them, a drawing command or a close leaves a dot at
    // the start point, and a bare move leaves nothing: "M 1 1 M 5 5 L 9 5" gives one subpath and
    // no dot.
    if (!open_.segments.empty()) {
        open_.closed = closed;
        result_.subpaths.push_back(std::move(open_));
    } else if (drawn_ || closed) {
        result_.dots.push_back(start_);
    }
    // The move above leaves open_ in an unspecified state, so a fresh subpath is assigned before
    // anything is appended again.
    open_ = Subpath{};
    drawn_ = false;
}

void PathBuilder::moveTo(FPoint p)
{
    // Must run before start_ changes, because a dot for the ending subpath is placed at the old
    // start point.
    endSubpath(false);
    start_ = current_ = p;
}

void PathBuilder::lineTo(FPoint p)
{
    // Control points at the thirds give the straight line exactly, at even speed: from x = 0 to x
    // = 9 they lie at 3 and 6.
    append(Cubic{current_, lerp(current_, p, 1.0 / 3), lerp(current_, p, 2.0 / 3), p});
    current_ = p;
}

void PathBuilder::cubicTo(FPoint c1, FPoint c2, FPoint p)
{
    append(Cubic{current_, c1, c2, p});
    current_ = p;
}

void PathBuilder::quadTo(FPoint c, FPoint p)
{
    // The same curve with its degree raised: each cubic control point lies two thirds of the way
    // from its end point to the quadratic one. Ends at x = 0 and 6 with control 3 give 2 and 4.
    append(Cubic{current_, lerp(current_, c, 2.0 / 3), lerp(p, c, 2.0 / 3), p});
    current_ = p;
}

void PathBuilder::arcTo(double rx, double ry, double rotationDegrees, bool largeArc, bool sweep, FPoint p)
{
    // Endpoint to centre parameterisation, with radii scaled up when they cannot span the
    // two end points.
    FPoint p0 = current_;
    // Equal end points fix no ellipse, so nothing is appended; the command still counts as drawn
    // and can leave a dot.
    if (p0 == p) {
        drawn_ = true;
        return;
    }
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // SVG draws an arc with a zero radius as a straight line, and the divisions by rx and ry below
    // need both nonzero.
    if (rx == 0 || ry == 0) {
        lineTo(p);
        return;
    }
    double phi = std::fmod(rotationDegrees, 360.0) * std::numbers::pi / 180;
    double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes: (x1, y1) is the start point as seen from
    // the chord's midpoint.
    double dx = (p0.x - p.x) / 2, dy = (p0.y - p.y) / 2;
    double x1 = cosPhi * dx + sinPhi * dy;
    double y1 = -sinPhi * dx + cosPhi * dy;
    // Above 1 the ellipse is too small to reach both points. Radii of 1 over a chord of length 4
    // give lambda 4, so both double to 2 and the chord becomes a diameter.
    double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    double rx2 = rx * rx, ry2 = ry * ry;
    double numerator = rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1;
    double denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
    // Rounding can push the numerator just below zero when the radii were scaled up; max keeps the
    // square root from giving NaN.
    double factor = denominator > 0 ? std::sqrt(std::max(0.0, numerator / denominator)) : 0;
    // Two centres fit the end points, mirrored about the chord's midpoint. The sign picks the one
    // from which the flags' arc runs.
    if (largeArc == sweep)
        factor = -factor;
    double cxp = factor * rx * y1 / ry;
    double cyp = -factor * ry * x1 / rx;
    double cx = cosPhi * cxp - sinPhi * cyp + (p0.x + p.x) / 2;
    double cy = sinPhi * cxp + cosPhi * cyp + (p0.y + p.y) / 2;
    // Signed angle from u to v in the range -pi to pi; atan2 takes the cross and dot products, so
    // the vectors need no normalising.
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    double theta1 = angle(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
    double delta = angle((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
    // The direction of travel must follow the sweep flag: a delta of +90 degrees without sweep
    // becomes -270.
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;
    // Overflowing or NaN input ends as a straight line. The test must come before the cast to int
    // below, which is undefined for such values.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(delta)) {
        lineTo(p);
        return;
    }
    // One piece per started quarter turn: 200 degrees give 3. The small tolerance keeps a quarter
    // that rounds slightly above 90 degrees in one piece.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9)));
    double step = delta / pieces;
    // Handle length as a share of the derivative, about 0.5523 for a quarter turn. It takes the
    // sign of step, which turns the handles round for arcs running backwards.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    auto pointAt = [&](double t) {
        double x = rx * std::cos(t), y = ry * std::sin(t);
        return FPoint{cosPhi * x - sinPhi * y + cx, sinPhi * x + cosPhi * y + cy};
    };
    auto derivativeAt = [&](double t) {
        double x = -rx * std::sin(t), y = ry * std::cos(t);
        return FPoint{cosPhi * x - sinPhi * y, sinPhi * x + cosPhi * y};
    };
    double t = theta1;
    for (int i = 0; i < pieces; ++i) {
        double t2 = t + step;
        // Starting from the builder's point and ending the last piece on p itself, not on computed
        // positions, keeps rounding from opening gaps in the chain.
        FPoint a = current_;
        FPoint b = i + 1 == pieces ? p : pointAt(t2);
        FPoint da = derivativeAt(t), db = derivativeAt(t2);
        cubicTo(FPoint{a.x + k * da.x, a.y + k * da.y}, FPoint{b.x - k * db.x, b.y - k * db.y}, b);
        t = t2;
    }
}

void PathBuilder::close()
{
    if (!(current_ == start_))
        lineTo(start_);
    endSubpath(true);
    // start_ stays as it is, so drawing on after a close without a move begins a new subpath at
    // the same point.
    current_ = start_;
}

PathData PathBuilder::finish()
{
    endSubpath(false);
    return std::move(result_);
}

namespace {

bool isCommand(char c) { return std::string_view("MmLlHhVvCcSsQqTtAaZz").find(c) != std::string_view::npos; }

} // namespace

PathData parsePathData(std::string_view text, std::size_t segmentBudget)
{
    PathBuilder builder(segmentBudget);
    Scanner scanner(text);
    char command = 0;
    bool first = true;
    // The reflection points of S/s and T/t: the previous second control point.
    FPoint lastCubicControl, lastQuadControl;
    char previous = 0;
    bool malformed = false;
    scanner.skipSpace();
    while (!scanner.atEnd() && !builder.overBudget()) {
        char c = scanner.peek();
        // Without a new letter the previous command repeats with further numbers. That is an error
        // before the first command and after Z, which takes no numbers.
        if (isCommand(c)) {
            command = c;
            scanner.advance();
            scanner.skipSpace();
        } else if (command == 0 || command == 'Z' || command == 'z') {
            malformed = true;
            break;
        }
        // A path must begin with a move.
        if (first && command != 'M' && command != 'm') {
            malformed = true;
            break;
        }
        first = false;
        bool relative = command >= 'a' && command <= 'z';
        char upper = static_cast<char>(relative ? command - 'a' + 'A' : command);
        // Zero for absolute commands, so point() serves both forms.
        FPoint origin = relative ? builder.current() : FPoint{};
        auto numbers = [&](int count, double* out) {
            for (int i = 0; i < count; ++i) {
                if (i > 0)
                    scanner.skipSeparator();
                auto value = scanner.number();
                if (!value)
                    return false;
                out[i] = *value;
            }
            scanner.skipSeparator();
            return true;
        };
        auto point = [&](double x, double y) { return FPoint{origin.x + x, origin.y + y}; };
        double v[7];
        FPoint cur = builder.current();
        switch (upper) {
        case 'Z':
            builder.close();
            scanner.skipSpace();
            break;
        case 'M':
            if (!numbers(2, v)) {
                malformed = true;
                break;
            }
            builder.moveTo(point(v[0], v[1]));
            // Further pairs are lines.
            command = relative ? 'l' : 'L';
            break;
        case 'L':
            if (!numbers(2, v)) {
                malformed = true;
                break;
            }
            builder.lineTo(point(v[0], v[1]));
            break;
        case 'H':
            if (!numbers(1, v)) {
                malformed = true;
                break;
            }
            // The unchanged coordinate comes from cur, not origin, because origin is zero for an
            // absolute H; V does the same for x.
            builder.lineTo(FPoint{origin.x + v[0], cur.y});
            break;
        case 'V':
            if (!numbers(1, v)) {
                malformed = true;
                break;
            }
            builder.lineTo(FPoint{cur.x, origin.y + v[0]});
            break;
        case 'C':
            if (!numbers(6, v)) {
                malformed = true;
                break;
            }
            lastCubicControl = point(v[2], v[3]);
            builder.cubicTo(point(v[0], v[1]), lastCubicControl, point(v[4], v[5]));
            break;
        case 'S': {
            if (!numbers(4, v)) {
                malformed = true;
                break;
            }
            // Mirrors the previous second control point about the current point: at (10, 0) with
            // control (8, 3) it gives (12, -3). After any command but C or S the current point
            // serves instead.
            FPoint c1 = (previous == 'C' || previous == 'S')
                            ? FPoint{2 * cur.x - lastCubicControl.x, 2 * cur.y - lastCubicControl.y}
                            : cur;
            lastCubicControl = point(v[0], v[1]);
            builder.cubicTo(c1, lastCubicControl, point(v[2], v[3]));
            break;
        }
        case 'Q':
            if (!numbers(4, v)) {
                malformed = true;
                break;
            }
            lastQuadControl = point(v[0], v[1]);
            builder.quadTo(lastQuadControl, point(v[2], v[3]));
            break;
        case 'T': {
            if (!numbers(2, v)) {
                malformed = true;
                break;
            }
            // The mirrored point is stored, so a following T mirrors it in turn and a chain of T
            // commands stays smooth.
            lastQuadControl = (previous == 'Q' || previous == 'T')
                                  ? FPoint{2 * cur.x - lastQuadControl.x, 2 * cur.y - lastQuadControl.y}
                                  : cur;
            builder.quadTo(lastQuadControl, point(v[0], v[1]));
            break;
        }
        case 'A': {
            bool ok = true;
            for (int i = 0; i < 3 && ok; ++i) {
                auto value = scanner.number();
                ok = value.has_value();
                if (ok)
                    v[i] = *value;
                scanner.skipSeparator();
            }
            std::optional<bool> large, sweep;
            if (ok) {
                // SVG lets flags run together with what follows, as in "0110 5", where reading a
                // number would swallow the flags and the x coordinate in one.
                large = scanner.flag();
                scanner.skipSeparator();
                sweep = scanner.flag();
                scanner.skipSeparator();
            }
            if (!ok || !large || !sweep || !numbers(2, v + 3)) {
                malformed = true;
                break;
            }
            builder.arcTo(v[0], v[1], v[2], *large, *sweep, point(v[3], v[4]));
            break;
        }
        default:
            malformed = true;
            break;
        }
        // The breaks above leave only the switch; this one leaves the loop, with the subpaths
        // built so far kept.
        if (malformed)
            break;
        previous = upper;
    }
    PathData data = builder.finish();
    data.malformed = malformed;
    return data;
}

PathData rectanglePath(double x, double y, double width, double height, double rx, double ry)
{
    PathBuilder builder(16);
    // Each radius is held to half its side: a width of 10 with rx 8 uses 5, and the top and bottom
    // edges shrink to no length and are left out by append.
    rx = std::min(rx, width / 2);
    ry = std::min(ry, height / 2);
    if (rx > 0 && ry > 0) {
        builder.moveTo(FPoint{x + rx, y});
        builder.lineTo(FPoint{x + width - rx, y});
        builder.arcTo(rx, ry, 0, false, true, FPoint{x + width, y + ry});
        builder.lineTo(FPoint{x + width, y + height - ry});
        builder.arcTo(rx, ry, 0, false, true, FPoint{x + width - rx, y + height});
        builder.lineTo(FPoint{x + rx, y + height});
        builder.arcTo(rx, ry, 0, false, true, FPoint{x, y + height - ry});
        builder.lineTo(FPoint{x, y + ry});
        builder.arcTo(rx, ry, 0, false, true, FPoint{x + rx, y});
    } else {
        builder.moveTo(FPoint{x, y});
        builder.lineTo(FPoint{x + width, y});
        builder.lineTo(FPoint{x + width, y + height});
        builder.lineTo(FPoint{x, y + height});
    }
    // Adds the left side of a sharp rectangle; the rounded outline has already returned to its
    // start.
    builder.close();
    return builder.finish();
}

PathData ellipsePath(double cx, double cy, double rx, double ry)
{
    PathBuilder builder(8);
    // Four quarter arcs, because an arc whose end points are equal draws nothing and so cannot
    // make the full turn.
    builder.moveTo(FPoint{cx + rx, cy});
    builder.arcTo(rx, ry, 0, false, true, FPoint{cx, cy + ry});
    builder.arcTo(rx, ry, 0, false, true, FPoint{cx - rx, cy});
    builder.arcTo(rx, ry, 0, false, true, FPoint{cx, cy - ry});
    builder.arcTo(rx, ry, 0, false, true, FPoint{cx + rx, cy});
    builder.close();
    return builder.finish();
}

PathData polyPath(const std::vector<double>& coordinates, bool closed, std::size_t segmentBudget)
{
    PathBuilder builder(segmentBudget);
    // An odd coordinate at the end has no partner and is dropped.
    std::size_t pairs = coordinates.size() / 2;
    for (std::size_t i = 0; i < pairs && !builder.overBudget(); ++i) {
        FPoint p{coordinates[2 * i], coordinates[2 * i + 1]};
        if (i == 0)
            builder.moveTo(p);
        else
            builder.lineTo(p);
    }
    // Closing an empty list would leave a dot at the builder's initial point, hence the test for
    // pairs.
    if (closed && pairs > 0)
        builder.close();
    return builder.finish();
}

} // namespace qm::svg
