#include "Engine/Lettering/BuiltInFonts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Lettering/BundledAssetCatalog.h"
#include "Engine/Lettering/OutlineSatinConversion.h"
#include "Engine/Lettering/SansStrokes.h"
#include "Engine/Model/DesignObject.h"

namespace qm {

const char* const kQuillmarshFontLicense =
    "Copyright Quillmarsh contributors. This embroidery font is part of Quillmarsh. You may sew, sell and "
    "share designs stitched with it, and copy, modify and redistribute the font itself, provided this notice "
    "stays with every copy of the font. It is provided \"as is\", without warranty of any kind.";

namespace {

constexpr double kSatinWidth = 3.2;

bool isDot(const SansStroke& stroke)
{
    return stroke.points.size() == 2 && stroke.points[0].distance(stroke.points[1]) < 1.0;
}

ObjectBase componentBase(const std::string& name)
{
    return ObjectBase(Uuid::random(), name, 0, Provenance::authored, true, false);
}

// The first other open stroke of the glyph that starts or ends at `point` (with `unitedOnly`,
// of those united with the glyph's others, not sewn apart).
std::optional<std::size_t> strokeEndingAt(const std::vector<SansStroke>& strokes, std::size_t self, const FPoint& point,
                                          bool unitedOnly = false)
{
    for (std::size_t k = 0; k < strokes.size(); ++k) {
        const auto& other = strokes[k];
        if (k == self || other.closed || other.points.empty() || (unitedOnly && other.apart))
            continue;
        if (other.points.front().distance(point) < 1e-6 || other.points.back().distance(point) < 1e-6)
            return k;
    }
    return std::nullopt;
}

// Whether `point` is where some other open stroke of the glyph starts or ends.
bool endsAnotherStroke(const std::vector<SansStroke>& strokes, std::size_t self, const FPoint& point)
{
    return strokeEndingAt(strokes, self, point).has_value();
}

// Whether `point` is where another open stroke united with the glyph's others starts or ends
// (not one sewn apart, which butts onto the end instead).
bool endsAUnitedStroke(const std::vector<SansStroke>& strokes, std::size_t self, const FPoint& point)
{
    return strokeEndingAt(strokes, self, point, true).has_value();
}

// The points with `length` cut off the front of the line (at least its last segment kept).
std::vector<FPoint> cutFront(std::vector<FPoint> points, double length)
{
    while (points.size() > 2 && points[0].distance(points[1]) <= length) {
        length -= points[0].distance(points[1]);
        points.erase(points.begin());
    }
    const double segment = points[0].distance(points[1]);
    if (segment > length) {
        const double t = length / segment;
        points[0] = {points[0].x + (points[1].x - points[0].x) * t, points[0].y + (points[1].y - points[0].y) * t};
    }
    return points;
}

// The guide lines the Sans strokes end on (font units, y down) and the ink line half a
// stroke beyond each, in the direction the stroke leaves it: baseline, cap height and
// ascenders, x-height, descenders.
struct Guide {
    double centre;
    double ink;
};
constexpr Guide kGuides[] = {{-1.6, 0.0}, {-18.4, -20.0}, {-12.4, -14.0}, {4.4, 6.0}};

// A stroke that ends on a guide line with a butt end stops half a stroke short of the ink
// box: capitals would sew short of the asked height and stems would stand above the
// baseline while bowls reach it. The end is carried on to the ink line and cut off level
// with it, so the letter's foot or top lies on the line. So is the end of a stem where only
// a stroke sewn apart meets it (the tops of "M", the V butting onto them): its round end
// stopped a tenth of a millimetre short at 10 mm.
// A stroke whose level ends are sewn apart gets the carried-on end as the rails of a satin
// of its own in `apart` instead: one rail along each side of the stroke, from the butt end's
// corner to the ink line.
void reachGuide(std::vector<Polyline>& rings, const std::vector<SansStroke>& strokes, std::size_t self,
                const FPoint& end, const FPoint& inward, std::vector<SatinRails>* apart = nullptr)
{
    const double length = end.distance(inward);
    if (!(length > 0) || endsAUnitedStroke(strokes, self, end))
        return;
    const double dx = (end.x - inward.x) / length, dy = (end.y - inward.y) / length;
    for (const auto& guide : kGuides) {
        const double beyond = guide.ink - guide.centre;
        // Only ends that leave the guide towards its ink line, steeply enough to stop short.
        if (std::fabs(end.y - guide.centre) > 1e-6 || dy * beyond < 0.3 * std::fabs(beyond))
            continue;
        const double half = kSatinWidth / 2;
        const double reach = 2 * kSatinWidth / std::fabs(dy);
        const FPoint n{-dy * half, dx * half};
        std::vector<FPoint> quad{{end.x + n.x, end.y + n.y},
                                 {end.x + n.x + dx * reach, end.y + n.y + dy * reach},
                                 {end.x - n.x + dx * reach, end.y - n.y + dy * reach},
                                 {end.x - n.x, end.y - n.y}};
        // Cut at the ink line (the half-plane beyond it removed).
        std::vector<FPoint> clipped;
        auto inside = [&](const FPoint& p) { return (p.y - guide.ink) * beyond <= 0; };
        for (std::size_t i = 0; i < quad.size(); ++i) {
            const FPoint& a = quad[i];
            const FPoint& b = quad[(i + 1) % quad.size()];
            if (inside(a))
                clipped.push_back(a);
            if (inside(a) != inside(b)) {
                const double t = (guide.ink - a.y) / (b.y - a.y);
                clipped.push_back({a.x + (b.x - a.x) * t, guide.ink});
            }
        }
        if (apart && clipped.size() == 4) {
            apart->emplace_back(Polyline{{clipped[0], clipped[1]}, false}, Polyline{{clipped[3], clipped[2]}, false});
            return;
        }
        // Wound as the outlines are, so that the union adds it rather than cutting it out.
        if (clipped.size() >= 3 && !rings.empty()) {
            Polyline ring{std::move(clipped), true};
            if ((ring.signedAreaMM2() > 0) != (rings.front().signedAreaMM2() > 0))
                std::reverse(ring.points.begin(), ring.points.end());
            rings.push_back(std::move(ring));
        }
        return;
    }
}

// Whether another open stroke drawn before stroke `k` starts or ends at `point`.
bool metEarlier(const std::vector<SansStroke>& strokes, std::size_t k, const FPoint& point)
{
    const auto other = strokeEndingAt(strokes, k, point);
    return other && *other < k;
}

double segmentDistance(const FPoint& p, const FPoint& a, const FPoint& b, double* along = nullptr)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
    if (along)
        *along = t;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The distance from `point` to the centre line of the stroke.
double distanceToStroke(const SansStroke& stroke, const FPoint& point)
{
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < stroke.points.size(); ++i)
        nearest = std::min(nearest, segmentDistance(point, stroke.points[i], stroke.points[i + 1]));
    return nearest;
}

// How much of the front of the line lies on the side of an earlier open stroke whose centre
// line its first point lies on (not at that stroke's end): the length along it to where it is
// half a stroke from that line. Nothing where it starts on no such line.
double lengthOnEarlierSide(const std::vector<SansStroke>& strokes, std::size_t k, const std::vector<FPoint>& path)
{
    for (std::size_t other = 0; other < k; ++other) {
        const auto& stroke = strokes[other];
        if (stroke.closed || stroke.points.size() < 2 || distanceToStroke(stroke, path.front()) > 1e-6)
            continue;
        double length = 0;
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            const double segment = path[i].distance(path[i + 1]);
            constexpr int steps = 20;
            for (int n = 1; n <= steps; ++n) {
                const double t = double(n) / steps;
                const FPoint p{path[i].x + (path[i + 1].x - path[i].x) * t, path[i].y + (path[i + 1].y - path[i].y) * t};
                if (distanceToStroke(stroke, p) >= kSatinWidth / 2)
                    return length + segment * t;
            }
            length += segment;
        }
    }
    return 0;
}

// The centre line of a stroke sewn apart: it butts onto the edge of a stroke drawn before it
// that it meets end to end (the bowl of "e" sits on its bar), its end cut back half a stroke.
// One that starts on the centre line of a stroke drawn before it (the arch of "h" on its stem)
// starts where it leaves that stroke's side: from the stem's middle its first rows lay across
// the stem, over the stem's own.
std::vector<FPoint> buttedPath(const std::vector<SansStroke>& strokes, std::size_t k)
{
    std::vector<FPoint> path = strokes[k].points;
    if (metEarlier(strokes, k, path.front()))
        path = cutFront(std::move(path), kSatinWidth / 2);
    else if (const double onSide = lengthOnEarlierSide(strokes, k, path); onSide > 0)
        path = cutFront(std::move(path), onSide);
    if (metEarlier(strokes, k, path.back())) {
        std::reverse(path.begin(), path.end());
        path = cutFront(std::move(path), kSatinWidth / 2);
        std::reverse(path.begin(), path.end());
    }
    return path;
}

// The rails of a stroke sewn along its centre line: the butted line set off half a stroke to
// either side, square to the line at each point (the mean of its two segments' directions
// there), so that every row stands square across it. The left rail lies on the line's right
// (y down), so that the column winds as the outline conversion's columns do: a column wound
// the other way cancels another where the two overlap, and the glyph's united outline showed
// a counter there (under the "C" where its cedilla starts, which the layout then kept open).
SatinRails centreLineRails(const std::vector<SansStroke>& strokes, std::size_t k)
{
    const auto path = buttedPath(strokes, k);
    Polyline left, right;
    for (std::size_t i = 0; i < path.size(); ++i) {
        FPoint direction{0, 0};
        for (const auto& [a, b] : {std::pair{i == 0 ? i : i - 1, i}, std::pair{i, std::min(i + 1, path.size() - 1)}}) {
            const double length = path[a].distance(path[b]);
            if (length > 0)
                direction = {direction.x + (path[b].x - path[a].x) / length, direction.y + (path[b].y - path[a].y) / length};
        }
        const double length = std::hypot(direction.x, direction.y);
        if (!(length > 0))
            continue;
        const double half = kSatinWidth / 2 / length;
        left.points.push_back({path[i].x + direction.y * half, path[i].y - direction.x * half});
        right.points.push_back({path[i].x - direction.y * half, path[i].y + direction.x * half});
    }
    return SatinRails(std::move(left), std::move(right));
}

// A dot of the satin font (font units): a short column whose stitches run across it, as
// wide in its middle as it is tall and narrower at its flat ends, so that it sews as a round
// satin dot (a dot as wide as a stroke at its ends read as a dash, two of them side by side
// over a letter as two dashes). Its rows are not pulled out past its rails, which would
// widen it again.
constexpr double kDotEndHalfWidth = 1.0;
constexpr double kDotMiddleHalfWidth = 1.6;
constexpr double kDotHalfHeight = 1.6;

SatinRails dotRails(const FPoint& centre)
{
    Polyline left, right;
    constexpr int steps = 8;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double bulge = std::sqrt(std::max(0.0, 1 - (2 * t - 1) * (2 * t - 1)));
        const double half = kDotEndHalfWidth + (kDotMiddleHalfWidth - kDotEndHalfWidth) * bulge;
        const double y = centre.y - kDotHalfHeight + 2 * kDotHalfHeight * t;
        left.points.push_back({centre.x - half, y});
        right.points.push_back({centre.x + half, y});
    }
    return SatinRails(std::move(left), std::move(right));
}

// How far a stroke cut along another's side reaches under it: a little, so that no fabric
// shows between the two once the rows pull in.
constexpr double kSideTuck = 0.3;

// The rings of stroke `k` less the strokes drawn before it that it meets end to end, each
// as wide as drawn less the tuck on either side and carried on square half a stroke past
// its ends (to the ink line, as its own ends are). Only the largest piece left is kept: a
// sliver of the end left beyond the far side of a narrowed stroke lies under that stroke.
std::vector<Polyline> cutAlongSides(std::vector<Polyline> rings, const std::vector<SansStroke>& strokes, std::size_t k)
{
    std::vector<Polyline> met;
    for (const auto& end : {strokes[k].points.front(), strokes[k].points.back()})
        if (const auto other = strokeEndingAt(strokes, k, end); other && *other < k) {
            try {
                for (auto& region : PolygonGeometry::stroke(Polyline{strokes[*other].points, strokes[*other].closed},
                                                            kSatinWidth - 2 * kSideTuck, PolygonGeometry::Join::round,
                                                            PolygonGeometry::Cap::square))
                    met.push_back(std::move(region.outline));
            } catch (const PolygonGeometry::Failure&) {
                // That stroke cuts nothing away.
            }
        }
    if (met.empty() || rings.empty())
        return rings;
    std::vector<PolygonGeometry::Region> pieces;
    try {
        pieces = PolygonGeometry::execute(PolygonGeometry::Operation::difference, rings, met, 0,
                                          PolygonGeometry::Join::round, PolygonGeometry::Winding::nonZero);
    } catch (const PolygonGeometry::Failure&) {
        return rings;
    }
    const auto largest = std::max_element(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) {
        return std::fabs(a.outline.signedAreaMM2()) < std::fabs(b.outline.signedAreaMM2());
    });
    if (largest == pieces.end())
        return rings;
    std::vector<Polyline> out{std::move(largest->outline)};
    for (auto& hole : largest->holes)
        out.push_back(std::move(hole));
    return out;
}

// The outline of one stroke 3.2 units wide, with butt caps (round for the comma). At an end
// where another stroke starts or ends, a united glyph gets a round end (two butt ends at a
// corner would leave a square notch in its outer corner); a stroke converted on its own gets
// a square end instead, which reaches across the notch and lies under the other stroke.
// Ends on a guide line are carried on to the ink line.
// A stroke drawn with its level ends apart leaves them out, their rails added to `levelEnds`.
// A stroke drawn with its ends on sides is cut along the strokes it meets (cutAlongSides).
std::vector<Polyline> strokeRings(const std::string& character, const std::vector<SansStroke>& strokes,
                                  std::size_t k, bool alone, std::vector<SatinRails>* levelEnds = nullptr)
{
    std::vector<Polyline> rings;
    auto outline = [&](const Polyline& path, PolygonGeometry::Cap cap) {
        try {
            for (auto& region : PolygonGeometry::stroke(path, kSatinWidth, PolygonGeometry::Join::round, cap)) {
                rings.push_back(std::move(region.outline));
                for (auto& hole : region.holes)
                    rings.push_back(std::move(hole));
            }
        } catch (const PolygonGeometry::Failure&) {
            // This piece contributes nothing.
        }
    };
    const auto& stroke = strokes[k];
    const bool round = character == ",";
    // A stroke sewn apart carries a square cap across the corner where one drawn after it starts.
    const bool apart = stroke.apart && !stroke.closed && stroke.points.size() >= 2;
    auto earlier = [&](const FPoint& end) { return metEarlier(strokes, k, end); };
    const bool onSides = apart && stroke.endsOnSides;
    const std::vector<FPoint> path = apart && !onSides ? buttedPath(strokes, k) : stroke.points;
    outline(Polyline{path, stroke.closed}, round ? PolygonGeometry::Cap::round : PolygonGeometry::Cap::butt);
    if (onSides)
        return cutAlongSides(std::move(rings), strokes, k);
    if (round || stroke.closed || stroke.points.size() < 2)
        return rings;
    // A cap on a short piece of the stroke's own end segment, so it turns like the rest of
    // the stroke's outline.
    auto capEnd = [&](const FPoint& end, const FPoint& inward) {
        const double length = end.distance(inward);
        if (length <= 0 || !endsAnotherStroke(strokes, k, end) || (apart && earlier(end)))
            return;
        const double f = std::min(0.05 / length, 1.0);
        const FPoint near{end.x + (inward.x - end.x) * f, end.y + (inward.y - end.y) * f};
        outline(Polyline{{end, near}, false},
                alone || apart ? PolygonGeometry::Cap::square : PolygonGeometry::Cap::round);
    };
    capEnd(stroke.points.front(), stroke.points[1]);
    capEnd(stroke.points.back(), stroke.points[stroke.points.size() - 2]);
    std::vector<SatinRails> ends;
    auto* apartEnds = stroke.levelEndsApart ? &ends : nullptr;
    reachGuide(rings, strokes, k, stroke.points.front(), stroke.points[1], apartEnds);
    reachGuide(rings, strokes, k, stroke.points.back(), stroke.points[stroke.points.size() - 2], apartEnds);
    if (levelEnds)
        levelEnds->insert(levelEnds->end(), ends.begin(), ends.end());
    return rings;
}

// A stroke sewn apart has flat ends: its rails start at the corners of its butt ends.
std::vector<DesignObject> converted(const std::string& character, const std::vector<Polyline>& rings, bool flatEnds,
                                    bool squareAtBends)
{
    // The point of "V", sewn round its turn, stacked level rows under the crotch as wide as
    // both legs (up to 7.8 mm at 25 mm): it is parted between the legs.
    const bool partVertices = character == "V";
    std::vector<PolygonGeometry::Region> regions;
    if (rings.empty())
        return {};
    try {
        regions = PolygonGeometry::execute(PolygonGeometry::Operation::union_, rings, {}, 0,
                                           PolygonGeometry::Join::round, PolygonGeometry::Winding::nonZero);
        // Strokes of even width with round joins: the columns stay whole (squared ends
        // narrowed the counters once the rows pushed their compensation square into them).
        OutlineSatinConversion::Options options;
        options.squareSlantedEnds = false;
        options.squareStemsAtBranches = false;
        options.squareStretchesAtBends = squareAtBends;
        options.flatEnds = flatEnds;
        options.partVerticesBetweenLegs = partVertices;
        return OutlineSatinConversion::convert(regions, options, character).objects;
    } catch (const PolygonGeometry::Failure&) {
        return {};
    } catch (const Error&) {
        return {};
    }
}

// The conversions of one font build: glyphs that share a stroke drawn the same (a letter and
// its accented forms, the quotes) convert it once. A conversion taken again gets fresh ids;
// its names and cut are set by the glyph.
class Conversions {
public:
    std::vector<DesignObject> of(const std::string& character, const std::vector<Polyline>& rings,
                                 bool flatEnds = false, bool squareAtBends = false)
    {
        const std::tuple key{rings, flatEnds, squareAtBends};
        for (const auto& [known, objects] : done_)
            if (known == key) {
                auto copy = objects;
                for (auto& object : copy)
                    object.modifyBase([](ObjectBase& base) { base.id = Uuid::random(); });
                return copy;
            }
        auto objects = converted(character, rings, flatEnds, squareAtBends);
        done_.emplace_back(key, objects);
        return objects;
    }

private:
    std::vector<std::pair<std::tuple<std::vector<Polyline>, bool, bool>, std::vector<DesignObject>>> done_;
};

// Whether an accent stroke is drawn onto its letter (the cedilla hangs from the foot of
// "c"): its centre line comes within `reach` (a satin stroke's width) of a stroke of the
// letter.
bool attachedAccent(const std::vector<SansStroke>& strokes, const SansStroke& accent, double reach)
{
    if (!accent.accent || isDot(accent))
        return false;
    for (const auto& other : strokes) {
        if (other.accent)
            continue;
        for (const auto& p : accent.points)
            if (distanceToStroke(other, p) < reach)
                return true;
    }
    return false;
}

bool holdsFill(const std::vector<DesignObject>& objects)
{
    return std::any_of(objects.begin(), objects.end(),
                       [](const DesignObject& object) { return object.as<FillObject>() != nullptr; });
}

// The strokes outlined 3.2 units wide, united, and cut into satin columns by the outline
// conversion; dots are small satins of their own. Where the united outline holds a place no
// column can cover (strokes that cross, as in "t", "k", "4", "8"), each stroke is converted
// on its own instead and the strokes' satins lie over one another there, as a digitizer sews
// a crossing: a satin alphabet shows no patch of fill. An accent drawn onto its letter (the
// cedilla) is converted on its own, its end lying over the letter's foot, and so is a stroke
// drawn to be sewn apart.
std::vector<EmbroideryFont::Component> satinComponents(const std::string& character,
                                                       const std::vector<SansStroke>& strokes, Conversions& conversions)
{
    std::vector<Polyline> united, accents;
    std::vector<std::size_t> lines, attached, alongLines;
    std::vector<SatinRails> levelEnds;
    for (std::size_t k = 0; k < strokes.size(); ++k) {
        if (isDot(strokes[k]))
            continue;
        if (strokes[k].apart && strokes[k].railsOffItsLine && !strokes[k].closed && strokes[k].points.size() >= 2) {
            alongLines.push_back(k);
            continue;
        }
        if (strokes[k].apart || attachedAccent(strokes, strokes[k], kSatinWidth)) {
            attached.push_back(k);
            continue;
        }
        lines.push_back(k);
        auto rings = strokeRings(character, strokes, k, false, &levelEnds);
        auto& into = strokes[k].accent ? accents : united;
        into.insert(into.end(), rings.begin(), rings.end());
    }
    // A column that ends where its level end is sewn apart starts at the butt end's corners,
    // its first row along the end the short satin starts from. The accents keep their ends
    // (cut flat, a grave over "A" sewed as a square block).
    std::vector<DesignObject> objects;
    const bool squareAtBends =
        std::any_of(lines.begin(), lines.end(), [&](std::size_t k) { return strokes[k].squareAtBends; });
    if (levelEnds.empty()) {
        united.insert(united.end(), accents.begin(), accents.end());
        objects = conversions.of(character, united, false, squareAtBends);
    } else {
        objects = conversions.of(character, united, true, squareAtBends);
        for (auto& object : conversions.of(character, accents))
            objects.push_back(std::move(object));
    }
    if (holdsFill(objects)) {
        std::vector<DesignObject> apart;
        for (const std::size_t k : lines)
            for (auto& object : conversions.of(character, strokeRings(character, strokes, k, true), false,
                                               strokes[k].squareAtBends))
                apart.push_back(std::move(object));
        if (!holdsFill(apart))
            objects = std::move(apart);
    }
    for (const std::size_t k : attached)
        for (auto& object :
             conversions.of(character, strokeRings(character, strokes, k, true, &levelEnds), strokes[k].apart,
                            strokes[k].squareAtBends))
            objects.push_back(std::move(object));
    for (const std::size_t k : alongLines)
        objects.emplace_back(SatinObject(componentBase(character), centreLineRails(strokes, k), SatinParameters{}));
    for (auto& rails : levelEnds)
        objects.emplace_back(SatinObject(componentBase(character), std::move(rails), SatinParameters{}));
    for (const auto& stroke : strokes)
        if (isDot(stroke)) {
            const FPoint c{(stroke.points[0].x + stroke.points[1].x) / 2, (stroke.points[0].y + stroke.points[1].y) / 2};
            // Too small for underlay: the cover alone sews it.
            SatinParameters parameters;
            parameters.underlay = Underlay({}, 2.0, 0.3);
            parameters.pullCompensation = 0;
            objects.emplace_back(SatinObject(componentBase(character), dotRails(c), std::move(parameters)));
        }
    // Named after the character in sewing order; the thread is cut before the glyph only. The
    // columns made here divide their rows as the conversion's do, past the widest satin (the
    // glyphs are drawn at 20 mm and sewn larger).
    std::vector<EmbroideryFont::Component> out;
    for (std::size_t n = 0; n < objects.size(); ++n) {
        objects[n].modifyBase([&](ObjectBase& base) {
            base.name = n == 0 ? character : character + " " + formatInteger(std::int64_t(n) + 1);
            base.trimBefore = n == 0 ? std::optional<bool>(true) : std::nullopt;
        });
        if (auto* satin = objects[n].as<SatinObject>()) {
            satin->parameters.maxColumnWidth = std::min(satin->parameters.maxColumnWidth,
                                                        OutlineSatinConversion::longestCoverStitchMM({}, satin->parameters));
            out.emplace_back(std::move(*satin));
        } else if (auto* fill = objects[n].as<FillObject>()) {
            out.emplace_back(std::move(*fill));
        }
    }
    return out;
}

// How close (font units) two strokes of a run glyph must come to be one piece of thread.
constexpr double kRunJoinTolerance = 0.05;
// Strokes that end this close (font units) to another are joined to it (the crossbar of "A"
// stops 0.6 units short of its legs), and cuts this close to a point of a stroke are made
// at the point.
constexpr double kRunSnap = 0.8;
// The diameter of a run glyph's dot (font units): a few stitches across it, so that it
// shows once sewn at every size.
constexpr double kRunDotDiameter = 2.4;

// Where segment a–b strictly crosses c–d, as the fraction along a–b.
std::optional<double> crossing(const FPoint& a, const FPoint& b, const FPoint& c, const FPoint& d)
{
    const double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
    const double m = rx * sy - ry * sx;
    if (std::fabs(m) < 1e-12)
        return std::nullopt;
    const double t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / m;
    const double u = ((c.x - a.x) * ry - (c.y - a.y) * rx) / m;
    if (t <= 1e-9 || t >= 1 - 1e-9 || u <= 1e-9 || u >= 1 - 1e-9)
        return std::nullopt;
    return t;
}

// The strokes of a run glyph as one path per piece of thread: where strokes touch or cross
// they are one piece, walked from its leftmost point so that every stretch is sewn out and
// back (a double run) and the needle never leaves the fabric inside the piece. A letter of
// two strokes (the stem and arch of "n") is sewn without a cut.
std::vector<std::vector<FPoint>> runWalks(const std::vector<SansStroke>& strokes)
{
    // Each stroke as an open point list, with every place another stroke meets it added.
    std::vector<std::vector<FPoint>> lines;
    for (const auto& stroke : strokes) {
        auto points = stroke.points;
        if (stroke.closed && !points.empty())
            points.push_back(points.front());
        lines.push_back(std::move(points));
    }
    std::vector<std::vector<std::pair<std::size_t, double>>> cuts(lines.size()); // (segment, fraction)
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = 0; j < lines.size(); ++j) {
            if (i == j)
                continue;
            for (std::size_t a = 0; a + 1 < lines[i].size(); ++a) {
                // A point of stroke j on segment a of stroke i.
                for (std::size_t v = 0; v < lines[j].size(); ++v) {
                    double t = 0;
                    if (segmentDistance(lines[j][v], lines[i][a], lines[i][a + 1], &t) < kRunSnap) {
                        cuts[i].emplace_back(a, t);
                        // The touching stroke meets this one at its own point too.
                        if (v + 1 < lines[j].size())
                            cuts[j].emplace_back(v, 0.0);
                        else if (v > 0)
                            cuts[j].emplace_back(v - 1, 1.0);
                    }
                }
                if (j < i)
                    continue;
                for (std::size_t c = 0; c + 1 < lines[j].size(); ++c)
                    if (auto t = crossing(lines[i][a], lines[i][a + 1], lines[j][c], lines[j][c + 1])) {
                        cuts[i].emplace_back(a, *t);
                        double u = 0;
                        const FPoint x{lines[i][a].x + (lines[i][a + 1].x - lines[i][a].x) * *t,
                                       lines[i][a].y + (lines[i][a + 1].y - lines[i][a].y) * *t};
                        segmentDistance(x, lines[j][c], lines[j][c + 1], &u);
                        cuts[j].emplace_back(c, u);
                    }
            }
        }

    // Nodes (merged within the tolerance) and edges (the stroke pieces between them).
    std::vector<FPoint> nodes;
    auto nodeAt = [&](const FPoint& p) {
        for (std::size_t n = 0; n < nodes.size(); ++n)
            if (nodes[n].distance(p) < kRunSnap)
                return n;
        nodes.push_back(p);
        return nodes.size() - 1;
    };
    struct Edge {
        std::size_t from, to;
        std::vector<FPoint> points;
    };
    std::vector<Edge> edges;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        if (line.size() < 2)
            continue;
        // Places along the line as segment index plus fraction: its ends and every cut.
        std::vector<double> places{0.0, double(line.size() - 1)};
        for (auto [segment, t] : cuts[i]) {
            // A cut next to a point of the line is made at the point: no stitch shorter
            // than a needle can sew at a join.
            const double length = line[segment].distance(line[segment + 1]);
            if (t * length < kRunSnap)
                t = 0;
            else if ((1 - t) * length < kRunSnap)
                t = 1;
            places.push_back(double(segment) + t);
        }
        std::sort(places.begin(), places.end());
        auto pointAt = [&](double place) {
            const std::size_t a = std::min(std::size_t(place), line.size() - 2);
            const double t = place - double(a);
            return FPoint{line[a].x + (line[a + 1].x - line[a].x) * t, line[a].y + (line[a + 1].y - line[a].y) * t};
        };
        for (std::size_t k = 0; k + 1 < places.size(); ++k) {
            const double p0 = places[k], p1 = places[k + 1];
            if (p1 - p0 < 1e-9)
                continue;
            std::vector<FPoint> piece{pointAt(p0)};
            for (std::size_t v = std::size_t(std::floor(p0)) + 1; double(v) < p1 - 1e-9; ++v)
                if (double(v) > p0 + 1e-9)
                    piece.push_back(line[v]);
            piece.push_back(pointAt(p1));
            double length = 0;
            for (std::size_t q = 1; q < piece.size(); ++q)
                length += piece[q].distance(piece[q - 1]);
            const std::size_t from = nodeAt(piece.front()), to = nodeAt(piece.back());
            if (length <= kRunJoinTolerance || (from == to && length < 2 * kRunSnap))
                continue;
            edges.push_back(Edge{from, to, std::move(piece)});
        }
    }

    // Each piece of thread walked depth first from its leftmost (then lowest) node: every edge
    // out and back.
    std::vector<std::vector<std::size_t>> incident(nodes.size());
    for (std::size_t e = 0; e < edges.size(); ++e) {
        incident[edges[e].from].push_back(e);
        incident[edges[e].to].push_back(e);
    }
    std::vector<bool> used(edges.size(), false), reached(nodes.size(), false);
    std::vector<std::vector<FPoint>> walks;
    while (true) {
        std::optional<std::size_t> first;
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            if (reached[n] || incident[n].empty())
                continue;
            if (!first || nodes[n].x < nodes[*first].x - 1e-9 ||
                (std::fabs(nodes[n].x - nodes[*first].x) <= 1e-9 && nodes[n].y > nodes[*first].y))
                first = n;
        }
        if (!first)
            break;
        std::vector<FPoint> walk{nodes[*first]};
        auto visit = [&](auto& self, std::size_t node) -> void {
            reached[node] = true;
            for (const std::size_t e : incident[node]) {
                if (used[e])
                    continue;
                used[e] = true;
                const Edge& edge = edges[e];
                const bool forwards = edge.from == node;
                std::vector<FPoint> out = edge.points;
                if (!forwards)
                    std::reverse(out.begin(), out.end());
                walk.insert(walk.end(), out.begin() + 1, out.end());
                self(self, forwards ? edge.to : edge.from);
                walk.insert(walk.end(), out.rbegin() + 1, out.rend());
            }
        };
        visit(visit, *first);
        walks.push_back(std::move(walk));
    }
    return walks;
}

// A dot: stitches across a small circle through its centre, at three angles.
std::vector<FPoint> runDot(const FPoint& centre)
{
    const double r = kRunDotDiameter / 2;
    std::vector<FPoint> out;
    for (const double degrees : {0.0, 60.0, 120.0}) {
        const double a = degrees * std::numbers::pi / 180;
        out.push_back({centre.x - r * std::cos(a), centre.y - r * std::sin(a)});
        out.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
    out.push_back(centre);
    return out;
}

std::vector<EmbroideryFont::Component> runComponents(const std::string& character,
                                                     const std::vector<SansStroke>& strokes)
{
    std::vector<EmbroideryFont::Component> out;
    std::vector<SansStroke> lines;
    for (const auto& stroke : strokes) {
        if (isDot(stroke)) {
            const FPoint c{(stroke.points[0].x + stroke.points[1].x) / 2, (stroke.points[0].y + stroke.points[1].y) / 2};
            out.emplace_back(RunObject(componentBase(character + " dot"), Polyline{runDot(c), false},
                                       RunParameters(2.0, 1, false, false, 1.0)));
        } else {
            lines.push_back(stroke);
        }
    }
    // Pieces of thread in the order of the strokes drawn, the dots after them: a letter's
    // main shape is sewn first.
    std::vector<EmbroideryFont::Component> pieces;
    for (auto& walk : runWalks(lines))
        pieces.emplace_back(RunObject(componentBase(character + " stroke"), Polyline{std::move(walk), false},
                                      RunParameters(2.0, 1, false, false, 1.0)));
    pieces.insert(pieces.end(), out.begin(), out.end());
    return pieces;
}

// A run's thread is its centre line, which the table draws 0.8 units inside the ink box (for
// a satin 1.6 units wide): run glyphs are scaled about the baseline so that the lines reach
// the box, and capitals sew at the asked height.
constexpr double kRunScale = 10.0 / 8.4;

// Strokes shifted so the leftmost point lies at 1.5 table units, then doubled; the advance
// leaves 3.0 font units beyond the rightmost point. Run strokes are first scaled so that
// their centre lines reach the ink box.
std::pair<std::vector<SansStroke>, double> placed(const std::vector<SansStroke>& strokes, bool run = false)
{
    auto scaled = [&](const FPoint& p) { return run ? FPoint{p.x * kRunScale, (p.y + 0.8) * kRunScale - 0.8} : p; };
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
    for (const auto& stroke : strokes)
        for (const auto& q : stroke.points) {
            const FPoint p = scaled(q);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
        }
    double shift = 1.5 - minX;
    if (!std::isfinite(minX)) {
        shift = 1.5;
        maxX = 0;
    }
    // The run's baseline: centre lines that ended 0.8 above it now end on it.
    const double lift = run ? 0.8 : 0.0;
    std::vector<SansStroke> out;
    for (const auto& stroke : strokes) {
        SansStroke moved = stroke;
        moved.points.clear();
        for (const auto& q : stroke.points) {
            const FPoint p = scaled(q);
            moved.points.push_back({2 * (p.x + shift), 2 * (p.y + lift)});
        }
        out.push_back(std::move(moved));
    }
    return {out, 2 * (maxX + shift + 0.8 + 0.7)};
}

// The table sets an accent a satin stroke's width (1.6 table units: half a stroke on each
// side) further from its letter than the bare gap between them. A run's thread is its centre
// line, so its accents are moved that much towards their letter, its dots less their radius:
// the run keeps the satin's gap. An accent drawn onto its letter (the cedilla, from the end
// of the letter's ink) moves half that, onto the letter's line, and is sewn with it.
std::vector<SansStroke> runAccentsCloser(std::vector<SansStroke> strokes)
{
    const auto table = strokes;
    double top = std::numeric_limits<double>::infinity();
    for (const auto& stroke : strokes)
        if (!stroke.accent)
            for (const auto& p : stroke.points)
                top = std::min(top, p.y);
    for (auto& stroke : strokes) {
        if (!stroke.accent)
            continue;
        double lowest = -std::numeric_limits<double>::infinity();
        for (const auto& p : stroke.points)
            lowest = std::max(lowest, p.y);
        const bool attached = attachedAccent(table, stroke, kSatinWidth / 2);
        const double shift = attached ? kSatinWidth / 4
                                      : kSatinWidth / 2 - (isDot(stroke) ? kRunDotDiameter / 4 / kRunScale : 0.0);
        const double towards = lowest <= top ? shift : -shift;
        for (auto& p : stroke.points)
            p.y += towards;
        // Its end on a point of the letter's line, so that the thread goes out and back
        // along the same stitches.
        if (attached && !stroke.points.empty()) {
            const FPoint* nearest = nullptr;
            for (const auto& other : table)
                if (!other.accent)
                    for (const auto& p : other.points)
                        if (!nearest || p.distance(stroke.points.front()) < nearest->distance(stroke.points.front()))
                            nearest = &p;
            if (nearest && nearest->distance(stroke.points.front()) < kSatinWidth / 4)
                stroke.points.front() = *nearest;
        }
    }
    return strokes;
}

EmbroideryFont makeTechnicalDigits()
{
    const auto& table = BuiltInFonts::sansStrokes();
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"0", "0"}, {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"},
        {"6", "6"}, {"7", "7"}, {"8", "8"}, {"9", "9"}, {"-", "-"}, {"−", "-"}};
    double widest = 0;
    for (const auto& [key, source] : keys) {
        auto [strokes, advance] = placed(table.at(source), true);
        widest = std::max(widest, advance);
    }
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs[" "] = EmbroideryFont::Glyph(7.2, {});
    for (const auto& [key, source] : keys) {
        auto [strokes, advance] = placed(table.at(source), true);
        // Centre the ink within the common advance.
        const double shift = (widest - advance) / 2;
        for (auto& stroke : strokes)
            for (auto& p : stroke.points)
                p.x += shift;
        glyphs[key] = EmbroideryFont::Glyph(widest, runComponents(key, strokes));
    }
    return EmbroideryFont("quillmarsh-technical-digits-run-1", "Technical Digits (run)", kQuillmarshFontLicense, 20.0,
                          std::move(glyphs), {});
}

} // namespace

EmbroideryFont BuiltInFonts::makeSans(bool satin)
{
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs[" "] = EmbroideryFont::Glyph(7.2, {});
    Conversions conversions;
    for (const auto& [character, strokes] : sansStrokes()) {
        auto [moved, advance] = placed(satin ? strokes : runAccentsCloser(strokes), !satin);
        glyphs[character] = EmbroideryFont::Glyph(advance, satin ? satinComponents(character, moved, conversions)
                                                                 : runComponents(character, moved));
    }
    if (satin)
        return EmbroideryFont("quillmarsh-sans-satin-1", "Quillmarsh Sans (satin)", kQuillmarshFontLicense, 20.0,
                              std::move(glyphs), {});
    return EmbroideryFont("quillmarsh-sans-run-1", "Quillmarsh Sans (run)", kQuillmarshFontLicense, 20.0,
                          std::move(glyphs), {});
}

const EmbroideryFont& BuiltInFonts::satinSans()
{
    // The font is built once for the whole process: a cancelled task that happens to read it
    // first must not leave it with letters missing, so the build ignores that task's token.
    static const EmbroideryFont font = [] {
        const CancellationScope uncancellable{std::stop_token{}};
        return makeSans(true);
    }();
    return font;
}

const EmbroideryFont& BuiltInFonts::runSans()
{
    static const EmbroideryFont font = makeSans(false);
    return font;
}

std::vector<EmbroideryFont> BuiltInFonts::all()
{
    std::vector<EmbroideryFont> out{satinSans(), runSans(), TechnicalDigits::font()};
    for (const auto& font : BundledAssetCatalog::fonts())
        out.push_back(font);
    return out;
}

const EmbroideryFont& TechnicalDigits::font()
{
    static const EmbroideryFont font = makeTechnicalDigits();
    return font;
}

} // namespace qm
