/*
 * Checks that cubic segments form an unbroken chain with distinct ids, and turns such a chain into
 * a polyline. Flattening relies on that check: as each segment starts exactly where the last one
 * ended, it adds end points only. Decoding goes through the same constructor, so a path read from
 * JSON meets the same rules.
 */
#include "Engine/Geometry/BezierPath.h"

#include <cmath>
#include <unordered_set>

namespace qm {

namespace {

constexpr std::int64_t maxFlatteningDepth = 64;
constexpr std::int64_t maxFlatteningPoints = 1000000;
constexpr double twoThirds = 0.6666666666666666;

// Part of a segment with the number of halvings that led to it; depth 0 is the whole segment.
struct Piece {
    FPoint p0, p1, p2, p3;
    std::int64_t depth;
};

FPoint midpoint(const FPoint& a, const FPoint& b)
{
    // Halving before adding keeps the sum of two very large coordinates from overflowing.
    return FPoint{a.x * 0.5 + b.x * 0.5, a.y * 0.5 + b.y * 0.5};
}

// True when both handles lie within `tolerance` of the points one and two thirds along
// the chord. A flatness that is not finite never passes.
bool isFlat(const Piece& piece, double tolerance)
{
    // With handles exactly on the thirds a cubic runs evenly along its chord, and the curve strays
    // from that by at most three quarters of the larger handle distance. The test is stricter than
    // straightness: on a chord from (0, 0) to (9, 0) a first handle at (1, 0) is 2 mm from its
    // third at (3, 0), so the piece is split although it is straight.
    const FPoint third1{piece.p0.x * twoThirds + piece.p3.x / 3.0, piece.p0.y * twoThirds + piece.p3.y / 3.0};
    const FPoint third2{piece.p0.x / 3.0 + piece.p3.x * twoThirds, piece.p0.y / 3.0 + piece.p3.y * twoThirds};
    const double d1 = std::hypot(piece.p1.x - third1.x, piece.p1.y - third1.y);
    const double d2 = std::hypot(piece.p2.x - third2.x, piece.p2.y - third2.y);
    return std::isfinite(d1) && std::isfinite(d2) && d1 <= tolerance && d2 <= tolerance;
}

} // namespace

BezierPath::BezierPath(Uuid id, std::vector<CubicBezierSegment> segments, bool closed)
    : id_(id), segments_(std::move(segments)), closed_(closed)
{
    std::unordered_set<Uuid> ids;
    ids.reserve(segments_.size());
    for (const auto& segment : segments_)
        ids.insert(segment.id());
    // The set drops repeats, so fewer ids than segments means that at least two segments share
    // one.
    if (ids.size() < segments_.size())
        throw BezierPathError(BezierPathError::Case::duplicateSegmentID);
    for (std::size_t k = 0; k + 1 < segments_.size(); ++k)
        if (!(segments_[k].end() == segments_[k + 1].start()))
            throw BezierPathError(BezierPathError::Case::disconnectedSegments);
}

Polyline BezierPath::flattened(double tolerance, std::int64_t maxDepth, std::int64_t maxPoints) const
{
    if (!(std::isfinite(tolerance) && tolerance > 0) || maxDepth < 0 || maxDepth > maxFlatteningDepth ||
        maxPoints < 1 || maxPoints > maxFlatteningPoints)
        throw BezierPathError(BezierPathError::Case::invalidFlatteningOptions);

    Polyline out;
    out.closed = closed_;
    if (segments_.empty())
        return out;
    // This point counts toward maxPoints, so a limit of 1 fails for any path that has a segment.
    out.points.push_back(segments_.front().start());

    // Pieces are halved depth-first, left half first, so points come out in curve order;
    // at most one pending right half waits per depth level.
    std::vector<Piece> stack;
    stack.reserve(static_cast<std::size_t>(maxDepth) + 1);
    for (const auto& segment : segments_) {
        stack.push_back(Piece{segment.start(), segment.control1(), segment.control2(), segment.end(), 0});
        while (!stack.empty()) {
            Piece piece = stack.back();
            stack.pop_back();
            while (!isFlat(piece, tolerance)) {
                if (piece.depth >= maxDepth)
                    throw BezierPathError(BezierPathError::Case::depthLimitExceeded);
                // De Casteljau's construction at the middle: p0123 lies on the curve and is shared
                // by both halves, so no gap opens. Handle heights 0, 4, 4, 0 give 2, 4, 2, then 3,
                // 3, then 3 as the middle point. The right half waits on the stack while the left
                // is worked on.
                const FPoint p01 = midpoint(piece.p0, piece.p1);
                const FPoint p12 = midpoint(piece.p1, piece.p2);
                const FPoint p23 = midpoint(piece.p2, piece.p3);
                const FPoint p012 = midpoint(p01, p12);
                const FPoint p123 = midpoint(p12, p23);
                const FPoint p0123 = midpoint(p012, p123);
                const std::int64_t depth = piece.depth + 1;
                stack.push_back(Piece{p0123, p123, p23, piece.p3, depth});
                piece = Piece{piece.p0, p01, p012, p0123, depth};
            }
            // Tested before the point is added, so the output never grows past the limit.
            if (static_cast<std::int64_t>(out.points.size()) >= maxPoints)
                throw BezierPathError(BezierPathError::Case::outputLimitExceeded);
            out.points.push_back(piece.p3);
        }
    }
    // No closing point is added for a closed path; if the last segment ends at the start, the
    // first and last points coincide.
    return out;
}

Json BezierPath::toJson() const
{
    return JsonWriter().set("id", id_).set("segments", segments_).set("closed", closed_).take();
}

BezierPath BezierPath::fromJson(const Json& json)
{
    JsonReader r(json);
    return BezierPath(r.required<Uuid>("id"), r.required<std::vector<CubicBezierSegment>>("segments"),
                      r.required<bool>("closed"));
}

} // namespace qm

std::size_t std::hash<qm::BezierPath>::operator()(const qm::BezierPath& path) const noexcept
{
    std::size_t h = std::hash<qm::Uuid>()(path.id());
    h = qm::detail::hashCombine(h, path.segments().size());
    for (const auto& segment : path.segments())
        h = qm::detail::hashCombine(h, std::hash<qm::CubicBezierSegment>()(segment));
    return qm::detail::hashCombine(h, std::hash<bool>()(path.closed()));
}
