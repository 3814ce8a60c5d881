/*
 * Builds, splits, serialises and hashes one cubic curve segment. Decoding and splitting both go
 * through the one public constructor, so its finiteness check covers their results too. Splitting
 * works purely by repeated interpolation between the four points and leaves the source segment
 * unchanged.
 */
#include "Engine/Geometry/CubicBezierSegment.h"

#include <cmath>

#include "Engine/Geometry/BezierPathError.h"

namespace qm {

namespace {

bool finite(const FPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The weights come in as a pair with u = 1 - t, computed once by split so that all six
// interpolations use identical values.
FPoint interpolate(const FPoint& a, const FPoint& b, double t, double u)
{
    return FPoint{a.x * u + b.x * t, a.y * u + b.y * t};
}

} // namespace

CubicBezierSegment::CubicBezierSegment(Uuid id, FPoint start, FPoint control1, FPoint control2, FPoint end)
    : id_(id), start_(start), control1_(control1), control2_(control2), end_(end)
{
    if (!finite(start_) || !finite(control1_) || !finite(control2_) || !finite(end_))
        throw BezierPathError(BezierPathError::Case::nonFiniteCoordinate);
}

CubicBezierSegment::Halves CubicBezierSegment::split(double t, const Uuid& rightID) const
{
    // Written as a negated range test because each comparison with NaN is false, so NaN is refused
    // here as well.
    if (!(t >= 0.0 && t <= 1.0))
        throw BezierPathError(BezierPathError::Case::invalidParameter);
    if (rightID == id_)
        throw BezierPathError(BezierPathError::Case::duplicateSegmentID);
    const double u = 1.0 - t;
    // Three rounds reduce four points to one. For x values 0, 0, 3, 3 at t = 0.5 the first round
    // gives 0, 1.5, 3, the second 0.75, 2.25, the last 1.5; the left half is then 0, 0, 0.75, 1.5
    // and the right half 1.5, 2.25, 3, 3.
    const FPoint p01 = interpolate(start_, control1_, t, u);
    const FPoint p12 = interpolate(control1_, control2_, t, u);
    const FPoint p23 = interpolate(control2_, end_, t, u);
    const FPoint p012 = interpolate(p01, p12, t, u);
    const FPoint p123 = interpolate(p12, p23, t, u);
    const FPoint p0123 = interpolate(p012, p123, t, u);
    // The constructors check the left half before the right one.
    CubicBezierSegment left(id_, start_, p01, p012, p0123);
    // Both halves take the same p0123, so the left one ends exactly where the right one starts,
    // with no rounding gap between them.
    CubicBezierSegment right(rightID, p0123, p123, p23, end_);
    return Halves{std::move(left), std::move(right)};
}

Json CubicBezierSegment::toJson() const
{
    return JsonWriter()
        .set("id", id_)
        .set("start", start_)
        .set("control1", control1_)
        .set("control2", control2_)
        .set("end", end_)
        .take();
}

CubicBezierSegment CubicBezierSegment::fromJson(const Json& json)
{
    JsonReader r(json);
    return CubicBezierSegment(r.required<Uuid>("id"), r.required<FPoint>("start"), r.required<FPoint>("control1"),
                              r.required<FPoint>("control2"), r.required<FPoint>("end"));
}

} // namespace qm

std::size_t std::hash<qm::CubicBezierSegment>::operator()(const qm::CubicBezierSegment& segment) const noexcept
{
    std::size_t h = std::hash<qm::Uuid>()(segment.id());
    for (const auto* point : {&segment.start(), &segment.control1(), &segment.control2(), &segment.end()})
        h = qm::detail::hashCombine(h, std::hash<qm::FPoint>()(*point));
    return h;
}
