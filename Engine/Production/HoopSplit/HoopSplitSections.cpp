/*
 * Turns a split plan into one design per hooping. Control runs from preparedDesigns through
 * clippedSectionDesign to design: design picks the section's listed objects and adds alignment
 * marks, clippedSectionDesign cuts that selection by sewing clip or by rectangle, and
 * preparedDesigns generates the stitches to check their extent against the hoop. One
 * UnclippedBlocks cache travels through the whole run, so an object listed in several sections
 * need not be generated anew for each. clippedDesign takes the same path for a single section,
 * with a cache of its own and no extent check.
 */
#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/SewingClipCutting.h"
#include "Engine/Generation/TravelTrims.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Production/HoopSplit/HoopSplitting.h"
#include "Engine/Production/HoopSplit/ObjectBounds.h"

namespace qm {

namespace {

// Slack on each axis of the hoop check: a hoop 100 mm wide accepts up to 100.1 mm of sewn width.
constexpr double kFitToleranceMM = 0.1;
// An entry or exit point this close to a cut edge still belongs to the piece, so rounding in the
// intersection does not drop a point lying on the seam.
constexpr double kEntryToleranceMM = 0.01;

// Ids count from 0 and names from 1, so the section with id 0 is shown as "1".
std::string sectionNumber(const HoopSplitSection& section)
{
    return formatInteger(section.id + 1);
}

void appendDecision(ObjectBase& base, std::string title, std::string detail)
{
    // The trail is optional and is created with its first entry; entries already there are kept.
    if (!base.decisionTrail)
        base.decisionTrail.emplace();
    base.decisionTrail->emplace_back(std::move(title), std::move(detail));
}

// Swaps the object list under a fresh design id. The palette is carried over unchanged, so the
// objects' colour indices keep their meaning.
Design rebuilt(const Design& from, std::vector<DesignObject> objects)
{
    Design result(Uuid::random(), from.name, from.colors, std::move(objects), from.hoop, from.metadata);
    return result;
}

// The stitches of source objects generated without their sewing clip, each at most once per
// split: every section clips the same generated block to its own boundary.
class UnclippedBlocks {
public:
    // A hit needs both the same id and an equal unclipped object; an object changed under the same
    // id is generated again and replaces its entry. The returned reference points into the map:
    // entries for other ids leave it valid, but a replacement under the same id overwrites what it
    // refers to.
    const StitchBlock& of(const DesignObject& object)
    {
        DesignObject unclipped = object;
        // The clip is removed before the comparison, so copies that differ only in their clip
        // share one block.
        unclipped.modifyBase([](ObjectBase& b) { b.sewingClip.reset(); });
        auto found = blocks_.find(object.id());
        if (found != blocks_.end() && found->second.first == unclipped)
            return found->second.second;
        StitchBlock block = generateStitches(unclipped, GenerationContext{});
        return blocks_.insert_or_assign(object.id(), std::make_pair(std::move(unclipped), std::move(block)))
            .first->second.second;
    }

private:
    // The unclipped object is stored beside its stitches so that a later lookup can tell whether
    // they still match.
    std::unordered_map<Uuid, std::pair<DesignObject, StitchBlock>> blocks_;
};

// Declared ahead because clippedDesign calls it before its definition further down.
Design clippedSectionDesign(const HoopSplitSection& section, const Design& source, const HoopSplitPlan& plan,
                            bool includeMarks, UnclippedBlocks& unclippedBlocks);

} // namespace

// Two open runs crossing at the given point, each twice the radius long. Radius 3 at (10, 10)
// gives arms from (7, 10) to (13, 10) and from (10, 7) to (10, 13).
std::vector<DesignObject> HoopSplitting::alignmentMark(const FPoint& at, double radiusMM, std::int64_t colorIndex)
{
    std::vector<DesignObject> arms;
    auto arm = [&](FPoint a, FPoint b) {
        RunObject run;
        run.base = ObjectBase(Uuid::random(), "Alignment Mark", colorIndex, Provenance::authored, true, false);
        run.path = Polyline{{a, b}, false};
        // The first parameter is half the radius but at least 0.5: radius 3 gives 1.5, radius 0.8
        // gives 0.5 instead of 0.4.
        run.parameters = RunParameters(std::max(radiusMM * 0.5, 0.5), 1, false, false, 1.0);
        arms.emplace_back(std::move(run));
    };
    arm({at.x - radiusMM, at.y}, {at.x + radiusMM, at.y});
    arm({at.x, at.y - radiusMM}, {at.x, at.y + radiusMM});
    return arms;
}

Design HoopSplitting::design(const HoopSplitSection& section, const Design& source, const HoopSplitPlan& plan,
                             double markRadiusMM, bool includeMarks)
{
    // Objects come out in source order, not in the order of objectIDs, and an id the source lacks
    // is ignored. The copies keep their source ids, which clippedSectionDesign needs to recognise
    // them.
    std::unordered_set<Uuid> listed(section.objectIDs.begin(), section.objectIDs.end());
    std::vector<DesignObject> objects;
    for (const auto& object : source.objects)
        if (listed.count(object.id()))
            objects.push_back(object);
    std::vector<ColorStop> colors = source.colors;
    if (includeMarks) {
        std::vector<FPoint> points;
        const auto& r = section.rectMM;
        // Both limits are inclusive, so a point on an edge shared by two sections is marked in
        // both.
        for (const auto& p : plan.alignmentPointsMM)
            if (r.minX <= p.x && p.x <= r.maxX && r.minY <= p.y && p.y <= r.maxY)
                points.push_back(p);
        if (!points.empty()) {
            // Read before the mark colour is appended, so it is that colour's index: with 4 source
            // colours the marks get index 4.
            auto markColor = static_cast<std::int64_t>(colors.size());
            colors.push_back(ColorStop{RGB{255, 0, 200}, std::string("Alignment Mark"), std::nullopt});
            std::vector<DesignObject> marks;
            for (const auto& p : points)
                for (auto& arm : alignmentMark(p, markRadiusMM, markColor))
                    marks.push_back(std::move(arm));
            // Marks lie a seam's spacing apart: the thread is trimmed between them rather than
            // left lying loose across the fabric.
            markTrimsBeforeLongTravel(marks);
            objects.insert(objects.end(), std::make_move_iterator(marks.begin()), std::make_move_iterator(marks.end()));
        }
    }
    return Design(Uuid::random(), source.name + " \u2014 Section " + sectionNumber(section), std::move(colors),
                  std::move(objects), plan.hoop, source.metadata);
}

Design HoopSplitting::clippedDesign(const HoopSplitSection& section, const Design& source, const HoopSplitPlan& plan,
                                    bool includeMarks)
{
    UnclippedBlocks unclippedBlocks;
    return clippedSectionDesign(section, source, plan, includeMarks, unclippedBlocks);
}

namespace {

Design clippedSectionDesign(const HoopSplitSection& section, const Design& source, const HoopSplitPlan& plan,
                            bool includeMarks, UnclippedBlocks& unclippedBlocks)
{
    Design base = HoopSplitting::design(section, source, plan, HoopSplitting::defaultMarkRadiusMM, includeMarks);
    const std::string number = sectionNumber(section);
    // Marks carry fresh random ids and so are not in this set; that is how they are told from
    // source objects below.
    std::unordered_set<Uuid> listed(section.objectIDs.begin(), section.objectIDs.end());

    // A sewing clip takes precedence over a cut rectangle. With neither, the selection is returned
    // as design built it.
    if (section.sewingClip) {
        std::vector<DesignObject> clipped;
        std::vector<DesignObject> kept;
        for (const auto& object : base.objects) {
            if (!listed.count(object.id())) {
                kept.push_back(object);
                continue;
            }
            checkCancellation();
            DesignObject copy = object;
            const auto& own = object.base().sewingClip;
            // An object that already has a clip may sew only where both clips allow it.
            SewingClip clip = own ? own->intersecting(*section.sewingClip) : *section.sewingClip;
            // The same as generating the copy, which applies its clip to the unclipped stitches.
            if (cutToSewingClip(unclippedBlocks.of(object), clip).stitchCount() < 1)
                continue;
            // Objects left without a single stitch have been skipped by now. The geometry of the
            // copy stays whole; only the clip limits what it sews.
            copy.modifyBase([&](ObjectBase& b) { b.sewingClip = clip; });
            copy.modifyBase([&](ObjectBase& b) {
                // The same source object can end up in several section designs, so each copy gets
                // its own id. The cache was asked under the source id, which stays untouched.
                b.id = Uuid::random();
                b.name += " \u00B7 Section " + number;
                b.jumpBefore = true;
                appendDecision(b, "Hoop sewing boundary",
                               "Source geometry and parameters remain editable. Sewing is clipped to this section; "
                               "gaps insert trims and jumps. Review new boundaries and test sew before production.");
            });
            clipped.push_back(std::move(copy));
        }
        clipped.insert(clipped.end(), kept.begin(), kept.end());
        return rebuilt(base, std::move(clipped));
    }
    if (!section.cutRectMM)
        return base;

    const FBounds& cut = *section.cutRectMM;
    Polyline rect{{{cut.minX, cut.minY}, {cut.maxX, cut.minY}, {cut.maxX, cut.maxY}, {cut.minX, cut.maxY}}, true};
    std::vector<DesignObject> objects;
    for (const auto& object : base.objects) {
        checkCancellation();
        const auto* fill = object.as<FillObject>();
        // Anything that is not a fill passes through whole with its id, the marks included.
        if (!fill) {
            objects.push_back(object);
            continue;
        }
        using PG = PolygonGeometry;
        auto rings = PG::rings(fill->outline, fill->holes);
        // The result may hold several regions or none. A U-shaped fill cut across its arms can
        // give two pieces, named 2.1 and 2.2 in the second section; a fill wholly outside the
        // rectangle gives none and drops out of this section.
        auto regions = PG::execute(PG::Operation::intersection, rings, {rect}, 0, PG::Join::round, PG::Winding::evenOdd);
        std::size_t k = 0;
        for (const auto& region : regions) {
            ++k;
            FillObject piece = *fill;
            piece.base.id = Uuid::random();
            piece.base.name += " \u00B7 Section " + number + "." + formatInteger(static_cast<std::int64_t>(k));
            piece.outline = region.outline;
            piece.holes = region.holes;
            // The three origins listed become authored; every other one, including one added to
            // the enum later, falls to recoveredFromStitches.
            switch (fill->base.provenance) {
            case Provenance::authored:
            case Provenance::vectorImport:
            case Provenance::autoDigitized:
                piece.base.provenance = Provenance::authored;
                break;
            default:
                piece.base.provenance = Provenance::recoveredFromStitches;
                break;
            }
            appendDecision(piece.base, "Hoop boundary",
                           "Fill geometry intersected with section " + number +
                               ". Test sew the new seam and underlay before production.");
            // Holes are tested along with the outline, so a point inside a hole does not count as
            // on the piece.
            std::vector<Polyline> pieceRings{piece.outline};
            pieceRings.insert(pieceRings.end(), piece.holes.begin(), piece.holes.end());
            // Clears a point that lies off this piece. When a fill falls into two pieces, each
            // keeps only the entry and exit points on its own area.
            auto keep = [&](std::optional<FPoint>& point) {
                if (point && !ringsContainPoint(pieceRings, point->x, point->y, kEntryToleranceMM))
                    point.reset();
            };
            keep(piece.parameters.entryPoint);
            keep(piece.parameters.exitPoint);
            objects.emplace_back(std::move(piece));
        }
    }
    return rebuilt(base, std::move(objects));
}

} // namespace

std::vector<Design> HoopSplitting::preparedDesigns(const Design& source, const HoopSplitPlan& plan, bool includeMarks)
{
    UnclippedBlocks unclippedBlocks;
    std::vector<Design> designs;
    // Taken from the source, not from the prepared design, whose palette may have grown by the
    // mark colour.
    const auto paletteSize = static_cast<std::int64_t>(source.colors.size());
    for (const auto& section : plan.sections) {
        checkCancellation();
        Design prepared = clippedSectionDesign(section, source, plan, includeMarks, unclippedBlocks);
        // With 4 source colours only indices 0 to 3 count as sewing, so a section left with
        // nothing but marks is skipped. The result can therefore be shorter than plan.sections,
        // and positions in the two lists need not match.
        bool sewsSomething = std::any_of(prepared.objects.begin(), prepared.objects.end(), [&](const DesignObject& o) {
            return o.base().colorIndex < paletteSize;
        });
        if (!sewsSomething)
            continue;
        Bounds sewn = generateDetailedSequence(prepared, GenerationContext{}).sequence.sewnBounds();
        double width = 0, height = 0;
        // Inverted bounds mean there is no extent; width and height then stay 0 and pass the
        // check.
        if (sewn.maxX >= sewn.minX && sewn.maxY >= sewn.minY) {
            // Stitch coordinates are tenths of a millimetre: -500 to 505 is 100.5 mm, too wide for
            // a 100 mm hoop.
            width = (static_cast<double>(sewn.maxX) - sewn.minX) / 10;
            height = (static_cast<double>(sewn.maxY) - sewn.minY) / 10;
        }
        // One oversize section fails the whole call; designs prepared before it are not returned.
        if (width > plan.hoop.widthMM + kFitToleranceMM || height > plan.hoop.heightMM + kFitToleranceMM)
            throw HoopSplitError(HoopSplitError::Case::sectionTooLarge);
        designs.push_back(std::move(prepared));
    }
    return designs;
}

} // namespace qm
