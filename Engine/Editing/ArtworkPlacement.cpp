/*
 * Measures, hit-tests, moves, rotates and resizes an artwork layer through its affine matrix. The
 * matrix maps the unit square to the page: (a, b) is the side along u, (c, d) the side along v,
 * and (tx, ty) the corner at (0, 0). No state is kept; the editing functions return a changed copy
 * and leave the given layer as it is. Dragging goes through scaled(), which answers an unusable
 * result with nothing, while typed values go through setting(), which throws.
 */
#include "Engine/Editing/ArtworkPlacement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Generation/GenerationError.h"

namespace qm {

namespace {

// Degrees per radian: multiply to get degrees, divide to get radians.
constexpr double degrees = 180.0 / std::numbers::pi;

// Names the handle that stays put while the given one is dragged. `rotate` has no counterpart and
// maps to itself.
SelectionHandle oppositeHandle(SelectionHandle handle)
{
    switch (handle) {
    case SelectionHandle::topLeft: return SelectionHandle::bottomRight;
    case SelectionHandle::bottomRight: return SelectionHandle::topLeft;
    case SelectionHandle::top: return SelectionHandle::bottom;
    case SelectionHandle::bottom: return SelectionHandle::top;
    case SelectionHandle::topRight: return SelectionHandle::bottomLeft;
    case SelectionHandle::bottomLeft: return SelectionHandle::topRight;
    case SelectionHandle::left: return SelectionHandle::right;
    case SelectionHandle::right: return SelectionHandle::left;
    case SelectionHandle::rotate: return SelectionHandle::rotate;
    }
    return handle;
}

} // namespace

double ArtworkPlacement::width(const ArtworkLayer& l)
{
    return std::hypot(l.a, l.b);
}

double ArtworkPlacement::height(const ArtworkLayer& l)
{
    return std::hypot(l.c, l.d);
}

// Taken from the u side alone, so a skewed or mirrored layer reports only the direction of that
// side.
double ArtworkPlacement::angle(const ArtworkLayer& l)
{
    return std::atan2(l.b, l.a) * degrees;
}

FPoint ArtworkPlacement::center(const ArtworkLayer& l)
{
    return FPoint{l.tx + (l.a + l.c) / 2, l.ty + (l.b + l.d) / 2};
}

FPoint ArtworkPlacement::point(const ArtworkLayer& l, double u, double v)
{
    return FPoint{l.tx + l.a * u + l.c * v, l.ty + l.b * u + l.d * v};
}

// Here v = 0 is the top edge and v = 1 the bottom one. `rotate` maps to the middle.
std::pair<double, double> ArtworkPlacement::unitPosition(SelectionHandle handle)
{
    switch (handle) {
    case SelectionHandle::topLeft: return {0, 0};
    case SelectionHandle::top: return {0.5, 0};
    case SelectionHandle::topRight: return {1, 0};
    case SelectionHandle::right: return {1, 0.5};
    case SelectionHandle::bottomRight: return {1, 1};
    case SelectionHandle::bottom: return {0.5, 1};
    case SelectionHandle::bottomLeft: return {0, 1};
    case SelectionHandle::left: return {0, 0.5};
    case SelectionHandle::rotate: return {0.5, 0.5};
    }
    return {0.5, 0.5};
}

// Inverts the matrix to turn the page point into u and v, then tests them against the unit square,
// edges included.
bool ArtworkPlacement::contains(const ArtworkLayer& l, FPoint p)
{
    const double det = l.a * l.d - l.b * l.c;
    // Written as a negation so that a NaN determinant is refused along with a collapsed layer.
    if (!(std::fabs(det) > 1e-12))
        return false;
    const double u = (l.d * (p.x - l.tx) - l.c * (p.y - l.ty)) / det;
    const double v = (l.a * (p.y - l.ty) - l.b * (p.x - l.tx)) / det;
    return u >= 0 && u <= 1 && v >= 0 && v <= 1;
}

ArtworkLayer ArtworkPlacement::moved(const ArtworkLayer& layer, double dx, double dy)
{
    ArtworkLayer out = layer;
    out.tx += dx;
    out.ty += dy;
    return out;
}

// Turns both sides and also the corner's offset from the centre, so the layer spins in place.
ArtworkLayer ArtworkPlacement::rotated(const ArtworkLayer& l, double angleDegrees)
{
    const double cosA = std::cos(angleDegrees / degrees);
    const double sinA = std::sin(angleDegrees / degrees);
    const FPoint c = center(l);
    ArtworkLayer out = l;
    out.a = cosA * l.a - sinA * l.b;
    out.b = sinA * l.a + cosA * l.b;
    out.c = cosA * l.c - sinA * l.d;
    out.d = sinA * l.c + cosA * l.d;
    out.tx = c.x + cosA * (l.tx - c.x) - sinA * (l.ty - c.y);
    out.ty = c.y + sinA * (l.tx - c.x) + cosA * (l.ty - c.y);
    return out;
}

double ArtworkPlacement::rotation(const ArtworkLayer& layer, FPoint from, FPoint to, bool snap)
{
    const FPoint c = center(layer);
    double m = (std::atan2(to.y - c.y, to.x - c.x) - std::atan2(from.y - c.y, from.x - c.x)) * degrees;
    // Brings the turn into (-180, 180], so crossing the ±180° seam stays a small step: from 170°
    // to -170° gives -340, which becomes 20. Snapping then makes it 15.
    while (m > 180)
        m -= 360;
    while (m <= -180)
        m += 360;
    if (snap)
        m = std::round(m / 15) * 15;
    return m;
}

// Expresses the dragged handle in the layer's own axes, so it works for rotated layers too. With
// sides 10 and 20 and no rotation, pulling `right` by dx = 5 gives nu = 1.5 and du = 1, so the
// width becomes 15 and the left edge stays.
std::optional<ArtworkLayer> ArtworkPlacement::scaled(const ArtworkLayer& l, SelectionHandle handle, double dx,
                                                     double dy, bool free, bool fromCentre)
{
    const double det = l.a * l.d - l.b * l.c;
    if (handle == SelectionHandle::rotate || !(std::fabs(det) > 1e-12))
        return std::nullopt;
    const auto [hu, hv] = unitPosition(handle);
    const auto [pu, pv] = fromCentre ? std::pair<double, double>{0.5, 0.5} : unitPosition(oppositeHandle(handle));
    const double du = hu - pu, dv = hv - pv;
    const FPoint o{du * l.a + dv * l.c, du * l.b + dv * l.d};
    const FPoint n{o.x + dx, o.y + dy};
    const double nu = (l.d * n.x - l.c * n.y) / det;
    const double nv = (l.a * n.y - l.b * n.x) / det;
    const bool vertical = handle == SelectionHandle::top || handle == SelectionHandle::bottom;
    const bool horizontal = handle == SelectionHandle::left || handle == SelectionHandle::right;
    // An edge handle changes one direction only. The other factor stays 1, where du or dv could be
    // 0 as the divisor.
    double su = vertical || std::fabs(du) <= 1e-12 ? 1 : nu / du;
    double sv = horizontal || std::fabs(dv) <= 1e-12 ? 1 : nv / dv;
    // The factor that brings a side to length 1: 0.1 for a side of 10. As a lower bound it also
    // keeps factors positive, so dragging past the fixed point cannot mirror the layer.
    const double minU = 1 / std::max(std::hypot(l.a, l.b), 1e-12);
    const double minV = 1 / std::max(std::hypot(l.c, l.d), 1e-12);
    if (isCorner(handle) && !free) {
        // Projects the dragged corner onto the original diagonal to get one factor for both sides:
        // o = (10, 20) and n = (20, 20) give 600 / 500 = 1.2.
        double s = (o.x * n.x + o.y * n.y) / std::max(o.x * o.x + o.y * o.y, 1e-12);
        s = std::max({s, minU, minV});
        su = sv = s;
    } else {
        if (!vertical)
            su = std::max(su, minU);
        if (!horizontal)
            sv = std::max(sv, minV);
    }
    ArtworkLayer out = l;
    out.a = l.a * su;
    out.b = l.b * su;
    out.c = l.c * sv;
    out.d = l.d * sv;
    // Shifts the corner so that the point (pu, pv) keeps its page position. Scaling a width of 10
    // by 2 from the centre moves tx by -5.
    out.tx = l.tx + l.a * pu * (1 - su) + l.c * pv * (1 - sv);
    out.ty = l.ty + l.b * pu * (1 - su) + l.d * pv * (1 - sv);
    try {
        RasterArtwork::validate(out);
    } catch (const RasterArtwork::Error&) {
        return std::nullopt;
    }
    return out;
}

// Both sides turn by the same amount, so any skew between them is kept, and the centre stays where
// it was.
ArtworkLayer ArtworkPlacement::setting(const ArtworkLayer& l, double w, double h, double angleDegrees)
{
    RasterArtwork::validate(l);
    if (l.locked)
        throw GenerationError::invalidParameter("Unlock this artwork before changing its size or rotation.");
    auto inRange = [](double v) { return std::isfinite(v) && v >= 0.01 && v <= 100'000; };
    if (!inRange(w) || !inRange(h) || !std::isfinite(angleDegrees) || std::fabs(angleDegrees) > 36'000)
        throw GenerationError::invalidParameter("Use finite artwork dimensions from 0.01 to 100,000 mm and a rotation "
                                                "between −36,000° and 36,000°.");
    const double cw = width(l), ch = height(l);
    // Returning the layer untouched keeps rounding from altering it when the present values are
    // entered again.
    if (w == cw && h == ch && angleDegrees == angle(l))
        return l;
    // The turn is relative to the present angle, with whole turns removed first: asking for 390°
    // at 30° gives a delta of about 0.
    const double delta = (std::fmod(angleDegrees, 360.0) - angle(l)) / degrees;
    const double cosD = std::cos(delta), sinD = std::sin(delta);
    ArtworkLayer out = l;
    out.a = (w / cw) * (l.a * cosD - l.b * sinD);
    out.b = (w / cw) * (l.a * sinD + l.b * cosD);
    out.c = (h / ch) * (l.c * cosD - l.d * sinD);
    out.d = (h / ch) * (l.c * sinD + l.d * cosD);
    out.tx = l.tx + (l.a + l.c) / 2 - (out.a + out.c) / 2;
    out.ty = l.ty + (l.b + l.d) / 2 - (out.b + out.d) / 2;
    RasterArtwork::validate(out);
    return out;
}

} // namespace qm
