/*
 * Converts between handle positions on the canvas and the parameters of a lettering object.
 * Finding a handle computes its point in the lettering's own frame and then applies the transform.
 * Dragging takes the opposite path: the canvas movement goes back through the inverse transform,
 * changes one parameter of a copy, and the copy is laid out once before it is returned. The bend
 * handle relies on one measurement, the extent of the text laid out straight, both to place itself
 * and to choose a new radius.
 */
#include "Engine/Editing/LetteringBaselineEditing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Foundation/ObjectTransformError.h"

namespace qm {

namespace {

using Handle = LetteringBaselineEditing::Handle;

constexpr double largestRadiusMM = 10'000;

[[noreturn]] void refuse(const char* message)
{
    throw GenerationError::invalidParameter(message);
}

FPoint originOf(const LetteringObject& lettering)
{
    return lettering.parameters.origin.value_or(FPoint{0, 0});
}

AffineTransformMM transformOf(const LetteringObject& lettering)
{
    return lettering.transform.value_or(AffineTransformMM{});
}

// The handle's point in the lettering's own frame.
std::optional<FPoint> framePoint(Handle handle, const LetteringObject& lettering)
{
    const FPoint o = originOf(lettering);
    const double h = lettering.parameters.heightMM;
    const Baseline& baseline = lettering.parameters.baseline;
    switch (handle) {
    case Handle::origin: return o;
    // Y grows downwards in this frame, so the cap height lies at a smaller y than the origin.
    case Handle::height: return FPoint{o.x, o.y - h};
    case Handle::radius:
        // An arc's centre lies one radius below the origin and a circle's centre is the origin
        // itself. Either way the handle is the rightmost point of the circle, so its x changes one
        // for one with the radius.
        if (const auto* arc = baseline.asArc())
            return FPoint{o.x + arc->radiusMM, o.y + arc->radiusMM};
        if (const auto* circle = baseline.asCircle())
            return FPoint{o.x + circle->radiusMM, o.y};
        return std::nullopt;
    case Handle::bend: {
        if (baseline.asCircle() || lettering.text.find('\n') != std::string::npos)
            return std::nullopt;
        double j = 0;
        try {
            j = LetteringBaselineEditing::bendExtent(lettering);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        // The far end of the text after walking j along the arc, which turns by j / r. With r =
        // 100 and j = 50 the handle stands about 47.9 to the right of the origin and 12.2 below
        // it.
        if (const auto* arc = baseline.asArc()) {
            const double r = arc->radiusMM;
            return FPoint{o.x + r * std::sin(j / r), o.y + r * (1 - std::cos(j / r))};
        }
        return FPoint{o.x + j, o.y};
    }
    }
    return std::nullopt;
}

} // namespace

std::string_view LetteringBaselineEditing::rawText(Handle handle)
{
    switch (handle) {
    case Handle::origin: return "origin";
    case Handle::radius: return "radius";
    case Handle::height: return "height";
    case Handle::bend: return "bend";
    }
    return {};
}

std::optional<LetteringBaselineEditing::Handle> LetteringBaselineEditing::handle(std::string_view text)
{
    for (auto h : allHandles)
        if (rawText(h) == text)
            return h;
    return std::nullopt;
}

std::optional<FPoint> LetteringBaselineEditing::position(Handle handle, const LetteringObject& lettering)
{
    auto point = framePoint(handle, lettering);
    if (!point)
        return std::nullopt;
    return transformOf(lettering).applying(*point);
}

double LetteringBaselineEditing::bendExtent(const LetteringObject& lettering)
{
    // Measured without baseline and transform, so the extent does not depend on the present bend
    // and re-bending an arc starts from the same length as bending straight text.
    LetteringObject straight = lettering;
    straight.parameters.baseline = Baseline::straight();
    straight.transform.reset();
    std::optional<double> left, right;
    for (const auto& object : layOutLettering(straight, false)) {
        auto b = geometryBounds(object);
        if (!b)
            continue;
        left = left ? std::min(*left, b->minX) : b->minX;
        right = right ? std::max(*right, b->maxX) : b->maxX;
    }
    if (!left)
        refuse("Lettering has no glyphs to bend.");
    const double ox = originOf(lettering).x;
    // Text that ends at or left of its origin is measured to its left edge. With the origin at x =
    // 10, bounds 10 to 60 give 50 and bounds -40 to 10 give -50.
    return *right - ox <= 0.5 ? *left - ox : *right - ox;
}

double LetteringBaselineEditing::bendRadius(const LetteringObject& lettering, double s, double extent)
{
    const double length = std::fabs(extent);
    if (!(length > 0) || !std::isfinite(s))
        refuse("Lettering has no length to bend.");
    // Centred text reaches only half its length from the origin, hence the doubling. The smallest
    // radius then keeps the whole text within half a circle and is no less than the cap height.
    const double k = lettering.parameters.alignment == TextAlignment::center ? 2 : 1;
    const double smallest = 1.001 * std::max(lettering.parameters.heightMM, length * k / std::numbers::pi);
    auto drop = [&](double r) { return r * (1 - std::cos(length / r)); };
    if (s >= drop(smallest))
        return smallest;
    if (s <= drop(largestRadiusMM))
        return largestRadiusMM;
    // The drop at lo stays above s and the drop at hi at or below it, which the two early returns
    // establish. An extent of 50 and a drop of 12.24 close in on a radius of about 100.
    double lo = smallest, hi = largestRadiusMM;
    for (int i = 0; i < 60; ++i) {
        const double m = (lo + hi) / 2;
        if (s < drop(m))
            lo = m;
        else
            hi = m;
    }
    return (lo + hi) / 2;
}

LetteringObject LetteringBaselineEditing::dragging(Handle handle, const LetteringObject& lettering, FPoint from,
                                                   FPoint to)
{
    if (lettering.base.locked)
        throw ObjectTransformError(ObjectTransformError::Case::lockedObject);
    const AffineTransformMM t = transformOf(lettering);
    checkInvertible(t);
    const double det = t.a * t.d - t.b * t.c;
    const double moveX = to.x - from.x, moveY = to.y - from.y;
    // Only the linear part is inverted, because a movement has no translation. At a scale of 2,
    // det is 4 and a canvas move of 10 becomes 5 in the lettering's frame.
    const double dx = (t.d * moveX - t.c * moveY) / det;
    const double dy = (t.a * moveY - t.b * moveX) / det;
    if (!std::isfinite(dx) || !std::isfinite(dy))
        throw ObjectTransformError(ObjectTransformError::Case::invalidTransform);

    LetteringObject out = lettering;
    auto& parameters = out.parameters;
    switch (handle) {
    case Handle::origin: {
        const FPoint o = originOf(lettering);
        parameters.origin = FPoint{o.x + dx, o.y + dy};
        break;
    }
    case Handle::radius:
        if (const auto* arc = parameters.baseline.asArc())
            parameters.baseline = Baseline::arc(arc->radiusMM + dx);
        else if (const auto* circle = parameters.baseline.asCircle())
            parameters.baseline = Baseline::circle(circle->radiusMM + dx, circle->clockwise);
        else
            refuse("Straight text has no radius handle.");
        break;
    case Handle::height: {
        const double height = parameters.heightMM - dy;
        // Written as a negated range so that NaN is refused too.
        if (!(height >= 1 && height <= 500))
            refuse("Cap height must be between 1 and 500 mm.");
        parameters.heightMM = height;
        break;
    }
    case Handle::bend: {
        auto b = position(Handle::bend, lettering);
        auto p = position(Handle::origin, lettering);
        if (!b || !p)
            refuse("Circle text is resized with its radius handle.");
        checkInvertible(t);
        const double extent = bendExtent(lettering);
        // The handle's present drop below the origin, taken back into the lettering's frame, plus
        // the dragged dy; sideways movement in that frame has no effect. A drop of 12.24 dragged
        // by -12 leaves 0.24, which is under 0.5 and straightens the text.
        const double s = dy + (t.a * (b->y - p->y) - t.b * (b->x - p->x)) / det;
        parameters.baseline = s < 0.5 ? Baseline::straight() : Baseline::arc(bendRadius(lettering, s, extent));
        break;
    }
    }
    (void)layOutLettering(out, false);
    // The layout above is run only for its errors, so lettering that it rejects is not returned.
    return out;
}

} // namespace qm
