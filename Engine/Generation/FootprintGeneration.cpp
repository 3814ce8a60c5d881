/*
 * Turns a footprint's contours into an offset area, that area into ordinary fill or run objects,
 * and those objects into one stitch block. Each stage calls the one before it, so the parameter
 * checks in footprintRegions guard all three entry points. The derived objects carry the
 * footprint's own base with a new identity, and their blocks are joined in the order the objects
 * were made.
 */
#include "Engine/Generation/FootprintGeneration.h"

#include <cmath>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

namespace {

const char* const kInvalidFootprint = "Invalid footprint parameters or missing stitch-derived provenance.";
const char* const kFootprintIslands = "Offset removes the footprint or produces too many islands.";
const char* const kFootprintRecordLimit = "Footprint exceeds two million generated records.";
const char* const kFootprintNoStitches =
    "These footprint settings produce no stitches. Increase the offset or reduce fill spacing.";

bool finiteWithin(double value, double low, double high)
{
    // Both bounds are accepted; NaN and infinities are refused.
    return std::isfinite(value) && value >= low && value <= high;
}

// The footprint's id with its last eight bytes (a little-endian number) xor k: stable
// identities for the k-th derived object.
Uuid derivedID(const Uuid& id, std::uint64_t k)
{
    std::uint64_t tail = 0;
    for (int i = 0; i < 8; ++i)
        tail |= static_cast<std::uint64_t>(id.bytes[8 + i]) << (8 * i);
    // Xor with different k gives different ids for one footprint, and k = 0 would give back the
    // footprint's own id. A low byte of 0x05 becomes 0x04 for k = 1 and 0x07 for k = 2.
    tail ^= k;
    Uuid derived = id;
    for (int i = 0; i < 8; ++i)
        derived.bytes[8 + i] = static_cast<std::uint8_t>(tail >> (8 * i));
    return derived;
}

} // namespace

std::vector<PolygonGeometry::Region> footprintRegions(const FootprintObject& footprint)
{
    // Checked before the polygon operation, so that it runs only on finite settings within these
    // ranges.
    if (footprint.base.provenance != Provenance::recoveredFromStitches || !finiteWithin(footprint.offsetMM, -100, 100) ||
        !finiteWithin(footprint.threadWidthMM, 0.1, 2) || !finiteWithin(footprint.simplificationMM, 0.001, 0.5) ||
        static_cast<std::int64_t>(footprint.sourceIDs.size()) > kFootprintMaxSources)
        throw GenerationError::invalidParameter(kInvalidFootprint);
    auto result = PolygonGeometry::execute(PolygonGeometry::Operation::offset, footprint.contours, {},
                                           footprint.offsetMM, footprint.join,
                                           PolygonGeometry::Winding::nonZero);
    // An empty result means that the offset left no area to sew.
    if (result.empty() || static_cast<std::int64_t>(result.size()) > kFootprintMaxRegions)
        throw GenerationError::invalidParameter(kFootprintIslands);
    return result;
}

std::vector<DesignObject> footprintEditableObjects(const FootprintObject& footprint)
{
    const auto areas = footprintRegions(footprint);
    std::vector<DesignObject> objects;
    auto nextBase = [&] {
        ObjectBase copy = footprint.base;
        // The number comes from the objects already in the list, so each base must be taken just
        // before its object is added. A border region with two holes uses 1, 2 and 3, and the next
        // region starts at 4. Changing the order of creation changes the ids.
        copy.id = derivedID(footprint.base.id, static_cast<std::uint64_t>(objects.size()) + 1);
        return copy;
    };
    for (const auto& region : areas) {
        if (footprint.mode == FootprintObject::Mode::knockdown) {
            objects.emplace_back(FillObject(nextBase(), region.outline, region.holes, footprint.fill));
        } else {
            // A border has no holes of its own: the outline and each hole become separate closed
            // runs.
            Polyline outline = region.outline;
            outline.closed = true;
            objects.emplace_back(RunObject(nextBase(), outline, footprint.run));
            for (const auto& hole : region.holes) {
                Polyline ring = hole;
                ring.closed = true;
                objects.emplace_back(RunObject(nextBase(), ring, footprint.run));
            }
        }
    }
    return objects;
}

StitchBlock generateStitches(const FootprintObject& footprint, const GenerationContext& context)
{
    StitchBlock gathered(footprint.base.colorIndex);
    for (const auto& object : footprintEditableObjects(footprint)) {
        checkCancellation();
        const StitchBlock part = generateStitches(object, context);
        const auto& records = part.stitches();
        // The extra one leaves room for the joining jump below. The check comes before anything of
        // this part is appended.
        if (static_cast<std::int64_t>(gathered.stitches().size() + records.size()) + 1 > kGeneratedRecordLimit)
            throw GenerationError::invalidParameter(kFootprintRecordLimit);
        // The jump goes ahead of the whole part and aims at its first record that moves the
        // needle, passing over leading records that do not. A part without such a record gets no
        // jump, and neither does the first part.
        if (!gathered.isEmpty())
            for (const auto& record : records)
                if (record.movesNeedle()) {
                    gathered.append(Stitch::jumpTo(record.point));
                    break;
                }
        for (const auto& record : records)
            gathered.append(record);
    }
    // Counts stitches rather than records, so a block holding only jumps or other commands is
    // refused too.
    if (gathered.stitchCount() == 0)
        throw GenerationError::invalidParameter(kFootprintNoStitches);
    return gathered;
}

} // namespace qm
