/*
 * Turns a run path into a satin, into fills or, for the run mapping, into a plain copy of itself.
 * convert checks the source and the width, settles the target mapping, reduces the curve or
 * polygon to points, and then builds rails for a satin, a polygon union for fills or a stroke for
 * an outline. buildRails serves both the satin and the open fill, so both refuse the same corners
 * and crossings. Refusals decided here leave through fail as a Failure, and no state is kept
 * between calls.
 */
#include "Engine/Editing/VectorPathConversion.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationOperations.h"

namespace qm {

namespace {

using Mapping = VectorPathConversion::Mapping;
using Failure = VectorPathConversion::Failure;

[[noreturn]] void fail(Failure::Case c)
{
    throw Failure(c);
}

struct Rails {
    Polyline left;
    Polyline right;
};

// Two segments touch or cross: overlapping boxes (touching counts) and each one's end
// points on opposite sides of, or on, the other's line.
bool segmentsMeet(const FPoint& a, const FPoint& b, const FPoint& c, const FPoint& d)
{
    // The boxes come first because the side test alone cannot separate collinear segments: for
    // (0,0)-(1,0) and (2,0)-(3,0) all four side values are 0, which would count as meeting, but 1
    // < 2 on x rules them out.
    if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
        std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y))
        return false;
    auto side = [](const FPoint& p, const FPoint& q, const FPoint& r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    const double d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return d1 * d2 <= 0 && d3 * d4 <= 0;
}

// Offsets an open centre line by half the width to each side. Each source point yields one left
// and one right point, so the rails stay paired by index.
Rails buildRails(const std::vector<FPoint>& points, bool closed, double width)
{
    if (closed || points.size() < 2 || points.size() > 512)
        fail(Failure::Case::invalidPath);
    const std::size_t n = points.size();
    std::vector<FPoint> normals;
    normals.reserve(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double dx = points[i + 1].x - points[i].x, dy = points[i + 1].y - points[i].y;
        const double length = std::sqrt(dx * dx + dy * dy);
        // The negated form refuses a NaN length too, and the minimum keeps the division below away
        // from zero.
        if (!(length >= 0.001))
            fail(Failure::Case::invalidPath);
        normals.push_back(FPoint{-dy / length, dx / length});
    }
    Rails rails;
    for (std::size_t i = 0; i < n; ++i) {
        FPoint offset;
        if (i == 0) {
            offset = normals.front();
        } else if (i + 1 == n) {
            offset = normals.back();
        } else {
            const FPoint& a = normals[i - 1];
            const FPoint& b = normals[i];
            // For unit normals a and b, (a + b) / (1 + a·b) is the miter vector, 1 / cos(half the
            // turn) long. For a right-angle turn with a = (0, 1) and b = (-1, 0) the denominator
            // is 1 and the offset (-1, 1), about 1.414 long. A full reversal makes the denominator
            // 0, hence the check before dividing.
            const double denominator = 1 + a.x * b.x + a.y * b.y;
            if (!(denominator > 0.000001))
                fail(Failure::Case::sharpCorner);
            offset = FPoint{(a.x + b.x) / denominator, (a.y + b.y) / denominator};
            // The length reaches 2 at a turn of 120 degrees; a sharper one would put the rail
            // point more than a full width from the centre line.
            if (std::sqrt(offset.x * offset.x + offset.y * offset.y) > 2.000000001)
                fail(Failure::Case::sharpCorner);
        }
        const double h = width / 2;
        rails.left.points.push_back(FPoint{points[i].x + offset.x * h, points[i].y + offset.y * h});
        rails.right.points.push_back(FPoint{points[i].x - offset.x * h, points[i].y - offset.y * h});
    }
    validateStitchableGeometry(rails.left.points);
    validateStitchableGeometry(rails.right.points);

    // The band's outline runs out along the left rail and back along the right; n source points
    // give 2n edges, the modulo below supplying the closing one.
    std::vector<FPoint> ring = rails.left.points;
    ring.insert(ring.end(), rails.right.points.rbegin(), rails.right.points.rend());
    const std::size_t edges = ring.size();
    for (std::size_t i = 0; i < edges; ++i) {
        for (std::size_t j = i + 1; j < edges; ++j) {
            // Edges sharing a point (neighbours, and the closing edge with the first).
            if (j == i + 1 || (i == 0 && j == edges - 1))
                continue;
            if (segmentsMeet(ring[i], ring[(i + 1) % edges], ring[j], ring[(j + 1) % edges]))
                fail(Failure::Case::selfIntersection);
        }
    }
    return rails;
}

std::string capitalised(std::string_view text)
{
    std::string out(text);
    if (!out.empty())
        out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

std::string_view joinName(PolygonGeometry::Join join)
{
    switch (join) {
    case PolygonGeometry::Join::miter: return "miter";
    case PolygonGeometry::Join::round: return "round";
    case PolygonGeometry::Join::square: return "square";
    }
    return "miter";
}

std::string_view capName(PolygonGeometry::Cap cap)
{
    switch (cap) {
    case PolygonGeometry::Cap::butt: return "butt";
    case PolygonGeometry::Cap::round: return "round";
    case PolygonGeometry::Cap::square: return "square";
    }
    return "butt";
}

} // namespace

std::string VectorPathConversion::Failure::caseText() const
{
    switch (case_) {
    case Case::unavailableSource: return "unavailableSource";
    case Case::invalidWidth: return "invalidWidth";
    case Case::invalidPath: return "invalidPath";
    case Case::sharpCorner: return "sharpCorner";
    case Case::selfIntersection: return "selfIntersection";
    case Case::emptyResult: return "emptyResult";
    }
    return "unknown";
}

std::string_view VectorPathConversion::rawText(Mapping mapping)
{
    switch (mapping) {
    case Mapping::automatic: return "automatic";
    case Mapping::run: return "run";
    case Mapping::satin: return "satin";
    case Mapping::fill: return "fill";
    case Mapping::outline: return "outline";
    }
    return {};
}

// Searches through rawText, so the two directions cannot disagree. A mapping added to the
// enumeration must join this list too, or its text gives none.
std::optional<VectorPathConversion::Mapping> VectorPathConversion::mapping(std::string_view text)
{
    for (auto m : {Mapping::automatic, Mapping::run, Mapping::satin, Mapping::fill, Mapping::outline})
        if (rawText(m) == text)
            return m;
    return std::nullopt;
}

// join and cap matter only to the outline mapping. For a closed path that becomes a fill, the
// width is still checked and recorded in the trail, but the shape itself is filled, whatever the
// width.
std::vector<DesignObject> VectorPathConversion::convert(const RunObject& source, Mapping mapping, double widthMM,
                                                        const SatinParameters& satin, const FillParameters& fill,
                                                        PolygonGeometry::Join join, PolygonGeometry::Cap cap)
{
    if (!source.base.visible || source.base.locked)
        fail(Failure::Case::unavailableSource);
    // NaN would pass both range comparisons, as each is false for it, so finiteness is tested
    // separately.
    if (!std::isfinite(widthMM) || widthMM < 0.1 || widthMM > 100)
        fail(Failure::Case::invalidWidth);
    const bool closed = source.curve ? source.curve->closed() : source.path.closed;

    Mapping target = mapping;
    if (mapping == Mapping::automatic) {
        // Both limits belong to satin: an open path of 0.79 mm stays a run, 0.8 and 10 mm become
        // satin, and 10.1 mm becomes a fill.
        if (closed)
            target = Mapping::fill;
        else
            target = widthMM < 0.8 ? Mapping::run : widthMM <= 10 ? Mapping::satin : Mapping::fill;
    }
    // Returns before flattening and before the trail is extended, so the run keeps its curve and
    // its trail.
    if (target == Mapping::run)
        return {DesignObject(source)};

    std::vector<FPoint> raw;
    if (source.curve) {
        // 512 matches the point limit of buildRails, which open satins and open fills go through
        // next.
        const std::int64_t budget = target == Mapping::outline || closed ? 2048 : 512;
        raw = source.curve->flattened(0.01, 20, budget).points;
    } else {
        raw = source.path.points;
    }
    // Drops exact repeats of the preceding point, whose zero-length segments buildRails would
    // refuse. The last point is not compared with the first.
    std::vector<FPoint> points;
    points.reserve(raw.size());
    for (const auto& p : raw)
        if (points.empty() || !(points.back() == p))
            points.push_back(p);
    validateStitchableGeometry(points);

    ObjectBase base = source.base;
    // Starts from the source's own trail so that new entries follow the earlier ones; it goes back
    // into base once the geometry has succeeded.
    auto trail = base.decisionTrail.value_or(std::vector<DigitizingDecision>{});
    const std::string explanation =
        mapping == Mapping::automatic
            ? "Automatic mapping: closed paths become fills; open widths below 0.8 mm remain runs, 0.8–10 mm become "
              "satin, wider strokes become fills."
            : "The user explicitly selected " + std::string(rawText(mapping)) + " mapping.";
    trail.emplace_back("Path conversion", capitalised(rawText(target)) + " from " + (closed ? "closed" : "open") +
                                              " source; width " + formatNumber(widthMM) + " mm. " + explanation);
    trail.emplace_back("Source approximation",
                       source.curve ? "Cubic source converted at 0.01 mm tolerance. Undo restores the original cubic "
                                      "source."
                                    : "Existing polygon points were used directly.");

    std::vector<PolygonGeometry::Region> regions;
    if (target == Mapping::satin) {
        if (closed)
            fail(Failure::Case::invalidPath);
        Rails rails = buildRails(points, closed, widthMM);
        base.decisionTrail = std::move(trail);
        return {DesignObject(SatinObject(base, SatinRails(rails.left, rails.right), satin))};
    }
    if (target == Mapping::fill) {
        Polyline ring;
        ring.closed = true;
        if (closed) {
            ring.points = points;
        } else {
            Rails rails = buildRails(points, closed, widthMM);
            ring.points = rails.left.points;
            ring.points.insert(ring.points.end(), rails.right.points.rbegin(), rails.right.points.rend());
        }
        // There is nothing to combine the ring with: the union serves to resolve it into regions
        // with outlines and holes. Under the even-odd rule, an area the path encloses twice is
        // left out.
        regions = PolygonGeometry::execute(PolygonGeometry::Operation::union_, {ring}, {}, 0,
                                           PolygonGeometry::Join::round, PolygonGeometry::Winding::evenOdd);
    } else {
        regions = PolygonGeometry::stroke(Polyline{points, closed}, widthMM, join, cap);
        trail.emplace_back("Stroke outline", "Symmetric vector stroke with " + std::string(joinName(join)) +
                                                 " corners and " +
                                                 (closed ? std::string("closed joins")
                                                         : std::string(capName(cap)) + " caps") +
                                                 "; 0.001 mm coordinate grid, 0.01 mm arc tolerance.");
    }
    if (regions.empty() || regions.size() > 128)
        fail(Failure::Case::emptyResult);
    base.decisionTrail = std::move(trail);
    std::vector<DesignObject> out;
    out.reserve(regions.size());
    for (std::size_t k = 0; k < regions.size(); ++k) {
        ObjectBase pieceBase = base;
        // The first piece keeps the source's id and name, and later ones get their own: three
        // regions of "Leaf" become "Leaf", "Leaf 2" and "Leaf 3", with the same trail.
        if (k >= 1) {
            pieceBase.id = Uuid::random();
            pieceBase.name = base.name + " " + std::to_string(k + 1);
        }
        out.emplace_back(FillObject(pieceBase, regions[k].outline, regions[k].holes, fill));
    }
    return out;
}

} // namespace qm
