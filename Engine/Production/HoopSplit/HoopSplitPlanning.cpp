/*
 * Plans how a design is divided into sections for a hoop: as an even grid, along one straight
 * seam, or by a closed boundary. Each planner checks the hoop, measures the design with
 * splitExtent and lays its sections over that extent. Objects are then either given whole to one
 * section by their centre, or listed in several sections with a clip or cut rectangle that limits
 * what each one sews. The result is a plan of sections, alignment points and oversized object ids;
 * the design is only read. Unusable input throws HoopSplitError.
 */
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Production/HoopSplit/HoopSplitting.h"
#include "Engine/Production/HoopSplit/ObjectBounds.h"

namespace qm {

namespace {

using Case = HoopSplitError::Case;

// Absorbs floating-point rounding, so an object exactly as wide as the limit is not reported as
// oversized over a stray last digit.
constexpr double kOversizeTolerance = 0.000000001;
constexpr std::int64_t kMaxSections = 100;

void validateHoop(const Hoop& hoop)
{
    if (!(std::isfinite(hoop.widthMM) && hoop.widthMM > 0 && std::isfinite(hoop.heightMM) && hoop.heightMM > 0))
        throw HoopSplitError(Case::invalidHoop);
}

// The bounds an object is planned by: its geometry, cut to its own sewing clip's box.
std::optional<FBounds> splitBounds(const DesignObject& object)
{
    // Nothing is returned for objects that are hidden, have no bounds, or lie wholly outside their
    // clip's box; the planners leave those out when placing by bounds.
    if (!object.base().visible)
        return std::nullopt;
    auto bounds = splitObjectBounds(object);
    if (!bounds)
        return std::nullopt;
    if (const auto& clip = object.base().sewingClip) {
        auto box = clip->bounds();
        if (!box)
            return std::nullopt;
        // The overlap of the two boxes. An object from 0 to 50 with a clip box from 30 to 80 is
        // planned as 30 to 50, so its centre is 40 and not 25.
        FBounds cut{std::max(bounds->minX, box->minX), std::max(bounds->minY, box->minY),
                    std::min(bounds->maxX, box->maxX), std::min(bounds->maxY, box->maxY)};
        // Boxes that merely touch give a flat result of zero width or height, which still counts;
        // only a real gap drops the object.
        if (cut.maxX < cut.minX || cut.maxY < cut.minY)
            return std::nullopt;
        return cut;
    }
    return bounds;
}

std::vector<Uuid> visibleIDs(const Design& design)
{
    std::vector<Uuid> ids;
    for (const auto& object : design.objects)
        if (object.base().visible)
            ids.push_back(object.id());
    return ids;
}

Polyline segment(double x0, double y0, double x1, double y1)
{
    return Polyline{{{x0, y0}, {x1, y1}}, false};
}

} // namespace

std::optional<std::string> HoopSplitError::errorDescription() const
{
    switch (case_) {
    case Case::emptyDesign:
        return "This design has no visible objects to split.";
    case Case::invalidHoop:
        return "Enter a hoop with a finite, positive width and height.";
    case Case::invalidOverlap:
        return "Overlap must be finite, at least 0 mm and less than the hoop's smaller dimension.";
    case Case::invalidPosition:
        return "Enter a split position inside the design's sewn extent.";
    case Case::tooManySections:
        return "This split exceeds 100 sections. Choose a larger hoop or a smaller design.";
    case Case::invalidBoundary:
        return "Choose a closed boundary that leaves sewing on both sides. Self-intersections use even-odd regions.";
    case Case::sectionTooLarge:
        return "A generated section, including registration marks, exceeds the selected hoop. Use an automatic grid, "
               "a larger hoop, or a different boundary.";
    }
    return std::nullopt;
}

std::string HoopSplitError::caseText() const
{
    static const char* names[] = {"emptyDesign",     "invalidHoop",     "invalidOverlap", "invalidPosition",
                                  "tooManySections", "invalidBoundary", "sectionTooLarge"};
    // Indexed by the enum's numeric value, so this list must keep the order in which the cases are
    // declared.
    return names[static_cast<int>(case_)];
}

// Measures in one of two ways. When all objects are to be split it generates the stitches and
// takes what is really sewn; otherwise it joins the geometry boxes of the visible objects. Both
// throw emptyDesign when there is nothing to measure.
FBounds HoopSplitting::splitExtent(const Design& design, bool splitAllObjects)
{
    if (splitAllObjects) {
        StitchSequence sequence = generateDetailedSequence(design, GenerationContext{}).sequence;
        std::int64_t stitches = 0;
        for (const auto& block : sequence.blocks)
            stitches += block.stitchCount();
        if (stitches < 1)
            throw HoopSplitError(Case::emptyDesign);
        Bounds box = sequence.sewnBounds();
        for (const auto& block : sequence.blocks) {
            // Starts empty for each block, so no stitch is measured from a point in the block
            // before.
            std::optional<Point> previous;
            for (const auto& record : block.stitches()) {
                // Thread runs from the previous needle position to the stitch, so the start point
                // belongs to the extent as well. After a jump to x = 0 and a stitch to x = 50, the
                // 0 must count too.
                if (record.kind == Stitch::Kind::stitch && previous) {
                    box.minX = std::min(box.minX, previous->x);
                    box.minY = std::min(box.minY, previous->y);
                    box.maxX = std::max(box.maxX, previous->x);
                    box.maxY = std::max(box.maxY, previous->y);
                }
                if (record.movesNeedle())
                    previous = record.point;
            }
        }
        // Stitch coordinates are tenths of a millimetre while hoops and sections use millimetres:
        // 250 becomes 25.0.
        return FBounds{box.minX / 10.0, box.minY / 10.0, box.maxX / 10.0, box.maxY / 10.0};
    }
    std::optional<FBounds> bounds;
    for (const auto& object : design.objects) {
        if (!object.base().visible)
            continue;
        // Takes the box before any sewing clip is applied. The cut boxes from splitBounds lie
        // inside it, so every centre used for placing falls within the extent.
        auto own = splitObjectBounds(object);
        if (!own)
            continue;
        bounds = bounds ? FBounds{std::min(bounds->minX, own->minX), std::min(bounds->minY, own->minY),
                                  std::max(bounds->maxX, own->maxX), std::max(bounds->maxY, own->maxY)}
                        : *own;
    }
    if (!bounds)
        throw HoopSplitError(Case::emptyDesign);
    return *bounds;
}

Polyline HoopSplitting::sectionRing(double minX, double minY, double maxX, double maxY)
{
    // A flat extent would give a ring without area. It is widened to 0.1 mm around its line: 10 to
    // 10 becomes 9.95 to 10.05.
    if (maxX - minX == 0) {
        minX -= 0.05;
        maxX += 0.05;
    }
    if (maxY - minY == 0) {
        minY -= 0.05;
        maxY += 0.05;
    }
    return Polyline{{{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}}, true};
}

// Lays the smallest even grid whose cells, with the overlap added, still fit the hoop. With
// `splitAllObjects` each section lists every visible object behind a clip. Otherwise objects are
// placed whole by their centre, except that `splitFills` shares fills among the cells they reach.
HoopSplitPlan HoopSplitting::autoSplit(const Design& design, const Hoop& hoop, double overlapMM, bool splitFills,
                                       bool splitAllObjects)
{
    validateHoop(hoop);
    // An overlap below the smaller hoop side keeps U and V above zero, which the divisions below
    // depend on.
    if (!std::isfinite(overlapMM) || overlapMM < 0 || !(overlapMM < std::min(hoop.widthMM, hoop.heightMM)))
        throw HoopSplitError(Case::invalidOverlap);
    if (overlapMM == 0)
        overlapMM = 0; // negative zero counts as zero
    FBounds extent = splitExtent(design, splitAllObjects);
    double W = extent.width(), H = extent.height();
    // The largest cell that leaves room for the overlap. A 250 mm extent, a 100 mm hoop and 10 mm
    // overlap give U = 90, so 3 columns of about 83.3 mm; a middle section with its overlap is
    // about 93.3 mm wide.
    double U = hoop.widthMM - overlapMM, V = hoop.heightMM - overlapMM;
    // Must come before the casts: converting a huge or non-finite double to an integer is
    // undefined. It also keeps columns and rows at 100 or less, so their product cannot overflow.
    if (!std::isfinite(W) || !std::isfinite(H) || W / U > kMaxSections || H / V > kMaxSections)
        throw HoopSplitError(Case::tooManySections);
    // A flat extent divides to 0, and at least one column is needed for the cell width below.
    std::int64_t columns = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(W / U)));
    std::int64_t rows = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(H / V)));
    if (columns * rows > kMaxSections)
        throw HoopSplitError(Case::tooManySections);
    double cellWidth = W / static_cast<double>(columns);
    double cellHeight = H / static_cast<double>(rows);

    HoopSplitPlan plan;
    plan.hoop = hoop;
    // One list per cell, row by row: column + row * columns. The section ids below use the same
    // numbering.
    std::vector<std::vector<Uuid>> assigned(static_cast<std::size_t>(columns * rows));
    if (!splitAllObjects) {
        for (const auto& object : design.objects) {
            // Left out here because the section loop below adds each fill to every cell it
            // touches.
            if (splitFills && object.kind() == DesignObject::Kind::fill)
                continue;
            auto bounds = splitBounds(object);
            if (!bounds)
                continue;
            // Finds the cell holding a centre. With min 0, size 50 and 2 cells, a centre of 50
            // goes to cell 1, and one of 100 computes 2 and is held to 1. A zero size or an index
            // that is NaN or not positive gives cell 0, and the cap at 1e9 keeps the cast in
            // range.
            auto cell = [](double centre, double min, double size, std::int64_t count) -> std::int64_t {
                if (!(size > 0))
                    return 0;
                double index = std::trunc((centre - min) / size);
                if (!(index > 0))
                    return 0;
                return std::min<std::int64_t>(count - 1, static_cast<std::int64_t>(std::min(index, 1e9)));
            };
            std::int64_t column = cell((bounds->minX + bounds->maxX) / 2, extent.minX, cellWidth, columns);
            std::int64_t row = cell((bounds->minY + bounds->maxY) / 2, extent.minY, cellHeight, rows);
            assigned[static_cast<std::size_t>(column + row * columns)].push_back(object.id());
            // Compared with the hoop less the overlap, not the full hoop. The object stays in its
            // section; the list only reports it.
            if (bounds->width() > U + kOversizeTolerance || bounds->height() > V + kOversizeTolerance)
                plan.oversizedObjectIDs.push_back(object.id());
        }
    }

    // Starts at 1 because only seams between cells get marks, not the outer edges. The marks step
    // from the low end, so the far end gets one only if the spacing lands on it.
    for (std::int64_t i = 1; i < columns; ++i) {
        double x = extent.minX + cellWidth * static_cast<double>(i);
        for (double y = extent.minY; y <= extent.maxY; y += alignmentMarkSpacingMM)
            plan.alignmentPointsMM.push_back({x, y});
    }
    for (std::int64_t i = 1; i < rows; ++i) {
        double y = extent.minY + cellHeight * static_cast<double>(i);
        for (double x = extent.minX; x <= extent.maxX; x += alignmentMarkSpacingMM)
            plan.alignmentPointsMM.push_back({x, y});
    }

    const std::vector<Uuid> everyVisible = splitAllObjects ? visibleIDs(design) : std::vector<Uuid>{};
    const double half = overlapMM / 2;
    for (std::int64_t r = 0; r < rows; ++r) {
        for (std::int64_t c = 0; c < columns; ++c) {
            double x0 = extent.minX + cellWidth * static_cast<double>(c);
            double x1 = extent.minX + cellWidth * static_cast<double>(c + 1);
            double y0 = extent.minY + cellHeight * static_cast<double>(r);
            double y1 = extent.minY + cellHeight * static_cast<double>(r + 1);
            bool lastColumn = c == columns - 1, lastRow = r == rows - 1;
            // Half the overlap is added on inner sides only, so neighbours share the whole of it:
            // cells 0 to 50 and 50 to 100 with 10 mm overlap become 0 to 55 and 45 to 100.
            FBounds rect{c > 0 ? x0 - half : x0, r > 0 ? y0 - half : y0, lastColumn ? x1 : x1 + half,
                         lastRow ? y1 : y1 + half};
            std::vector<Uuid> ids = assigned[static_cast<std::size_t>(c + r * columns)];
            std::optional<SewingClip> clip;
            std::optional<FBounds> cut;
            if (splitAllObjects) {
                ids.insert(ids.end(), everyVisible.begin(), everyVisible.end());
                // An inner edge is excluded only in the section on its low side, never in the
                // neighbour beyond it, so the two do not both claim the seam. Edges without length
                // are left out.
                std::vector<Polyline> excluded;
                if (!lastColumn && y1 - y0 > 0)
                    excluded.push_back(segment(x1, y0, x1, y1));
                if (!lastRow && x1 - x0 > 0)
                    excluded.push_back(segment(x0, y1, x1, y1));
                // The clip follows the bare cell, while `rect` above includes the overlap.
                clip = SewingClip({sectionRing(x0, y0, x1, y1)}, std::move(excluded));
            } else if (splitFills) {
                for (const auto& object : design.objects) {
                    if (object.kind() != DesignObject::Kind::fill)
                        continue;
                    auto bounds = splitBounds(object);
                    // Edges count as touching, so a fill from 40 to 60 is listed in the cells on
                    // both sides of a seam at 50, and one that ends exactly at 50 is as well.
                    if (bounds && x0 <= bounds->maxX && bounds->minX <= x1 && y0 <= bounds->maxY &&
                        bounds->minY <= y1)
                        ids.push_back(object.id());
                }
                // The bare cell without overlap, so that fills listed in several sections are
                // divided at the seam.
                cut = FBounds{x0, y0, x1, y1};
            }
            plan.sections.emplace_back(r * columns + c, rect, std::move(ids), cut, std::move(clip));
        }
    }
    return plan;
}

// Cuts the extent in two at one coordinate. With `splitAllObjects` both sections list every
// visible object and clip it to their half; otherwise each object goes whole to one side.
HoopSplitPlan HoopSplitting::manualSplit(const Design& design, SplitAxis axis, double positionMM, const Hoop& hoop,
                                         bool splitAllObjects)
{
    validateHoop(hoop);
    FBounds extent = splitExtent(design, splitAllObjects);
    bool vertical = axis == SplitAxis::vertical;
    double low = vertical ? extent.minX : extent.minY;
    double high = vertical ? extent.maxX : extent.maxY;
    // The position is a design coordinate, not a distance from the edge. Both comparisons are
    // strict so that neither half is empty, which also means an extent flat along this direction
    // cannot be split.
    if (!std::isfinite(positionMM) || !(positionMM > low && positionMM < high))
        throw HoopSplitError(Case::invalidPosition);

    std::vector<Uuid> first, second, oversized;
    for (const auto& object : design.objects) {
        auto bounds = splitBounds(object);
        if (!bounds)
            continue;
        // A centre exactly on the seam goes to the first section. An object from 30 to 80 with the
        // seam at 60 has its centre at 55 and goes there whole, though 20 mm of it lie beyond.
        double centre = vertical ? (bounds->minX + bounds->maxX) / 2 : (bounds->minY + bounds->maxY) / 2;
        (centre <= positionMM ? first : second).push_back(object.id());
        // This split has no overlap, so the full hoop size is the limit.
        if (bounds->width() > hoop.widthMM || bounds->height() > hoop.heightMM)
            oversized.push_back(object.id());
    }
    HoopSplitPlan plan;
    plan.hoop = hoop;
    if (vertical)
        for (double y = extent.minY; y <= extent.maxY; y += alignmentMarkSpacingMM)
            plan.alignmentPointsMM.push_back({positionMM, y});
    else
        for (double x = extent.minX; x <= extent.maxX; x += alignmentMarkSpacingMM)
            plan.alignmentPointsMM.push_back({x, positionMM});
    Polyline seam = vertical ? segment(positionMM, extent.minY, positionMM, extent.maxY)
                             : segment(extent.minX, positionMM, extent.maxX, positionMM);
    FBounds a = vertical ? FBounds{extent.minX, extent.minY, positionMM, extent.maxY}
                         : FBounds{extent.minX, extent.minY, extent.maxX, positionMM};
    FBounds b = vertical ? FBounds{positionMM, extent.minY, extent.maxX, extent.maxY}
                         : FBounds{extent.minX, positionMM, extent.maxX, extent.maxY};
    if (splitAllObjects) {
        auto everyVisible = visibleIDs(design);
        std::vector<Polyline> excluded;
        // The seam has no length when the design is flat along it, such as a level line split by a
        // vertical seam.
        if (seam.length() > 0)
            excluded.push_back(seam);
        // Only the first section excludes the seam; the second keeps it, so it is not claimed
        // twice.
        plan.sections.emplace_back(0, a, everyVisible, std::nullopt,
                                   SewingClip({sectionRing(a.minX, a.minY, a.maxX, a.maxY)}, excluded));
        plan.sections.emplace_back(1, b, everyVisible, std::nullopt,
                                   SewingClip({sectionRing(b.minX, b.minY, b.maxX, b.maxY)}, {}));
    } else {
        plan.sections.emplace_back(0, a, first, std::nullopt, std::nullopt);
        plan.sections.emplace_back(1, b, second, std::nullopt, std::nullopt);
        plan.oversizedObjectIDs = std::move(oversized);
    }
    return plan;
}

// Splits along a free closed boundary. The parts of the extent inside and outside it become
// separate sections, possibly several of each, and every section lists all visible objects and
// relies on its clip.
HoopSplitPlan HoopSplitting::polygonSplit(const Design& design, const Polyline& boundary, const Hoop& hoop)
{
    validateHoop(hoop);
    FBounds extent = splitExtent(design, true);
    // Goes through sectionRing so that even a flat design has an area to intersect.
    Polyline extentRing = sectionRing(extent.minX, extent.minY, extent.maxX, extent.maxY);
    using PG = PolygonGeometry;
    // Only closed rings take part: an open boundary encloses nothing.
    if (!boundary.closed)
        throw HoopSplitError(Case::invalidBoundary);
    // Even-odd means a spot enclosed twice by a self-crossing boundary counts as outside and falls
    // to the difference below.
    auto inside = PG::execute(PG::Operation::intersection, {extentRing}, {boundary}, 0, PG::Join::round,
                              PG::Winding::evenOdd);
    auto outside = PG::execute(PG::Operation::difference, {extentRing}, {boundary}, 0, PG::Join::round,
                               PG::Winding::evenOdd);
    // A boundary around the whole extent leaves nothing outside, and one that misses it leaves
    // nothing inside; neither divides the design.
    if (inside.empty() || outside.empty())
        throw HoopSplitError(Case::invalidBoundary);
    if (inside.size() + outside.size() > static_cast<std::size_t>(kMaxSections))
        throw HoopSplitError(Case::tooManySections);

    std::vector<Polyline> edges;
    const auto& points = boundary.points;
    // The modulo adds the closing edge: three points give 0 to 1, 1 to 2 and 2 to 0.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const FPoint& a = points[i];
        const FPoint& b = points[(i + 1) % points.size()];
        edges.push_back(segment(a.x, a.y, b.x, b.y));
    }
    HoopSplitPlan plan;
    plan.hoop = hoop;
    auto everyVisible = visibleIDs(design);
    std::int64_t id = 0;
    // Turns each region into one section. `id` is shared by both calls, so numbering runs on: one
    // region inside and two outside get 0, then 1 and 2.
    auto addRegions = [&](const std::vector<PG::Region>& regions, bool excludeBoundary) {
        for (const auto& region : regions) {
            // Seeded with the first outline point, so an outline must not be empty. Holes lie
            // within the outline and cannot widen the box.
            FBounds rect{region.outline.points.front().x, region.outline.points.front().y,
                         region.outline.points.front().x, region.outline.points.front().y};
            for (const auto& p : region.outline.points) {
                rect.minX = std::min(rect.minX, p.x);
                rect.minY = std::min(rect.minY, p.y);
                rect.maxX = std::max(rect.maxX, p.x);
                rect.maxY = std::max(rect.maxY, p.y);
            }
            // Holes go in as further rings after the outline, so the clip knows the gaps and not
            // just the outer shape.
            std::vector<Polyline> rings{region.outline};
            rings.insert(rings.end(), region.holes.begin(), region.holes.end());
            plan.sections.emplace_back(id++, rect, everyVisible, std::nullopt,
                                       SewingClip(std::move(rings), excludeBoundary ? edges : std::vector<Polyline>{}));
        }
    };
    // Inner sections exclude the boundary's edges and outer ones keep them, the same one-sided
    // rule as for straight seams.
    addRegions(inside, true);
    addRegions(outside, false);
    // Here the marks are the boundary's own corners, not evenly spaced points. Corners outside the
    // measured extent are dropped, so a boundary with all its corners beyond it gives no marks.
    for (const auto& p : points)
        if (p.x >= extent.minX && p.x <= extent.maxX && p.y >= extent.minY && p.y <= extent.maxY)
            plan.alignmentPointsMM.push_back(p);
    return plan;
}

} // namespace qm
