#pragma once

// The two faults an embroiderer sees first on a sew-out of a whole design: stitches shorter
// than 0.3 mm (they pile up and break thread) and travels longer than 3 mm that no trim cuts
// and that lie over bare fabric (a travel inside the area the design sews is covered).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Model/Design.h"
#include "Engine/Stitches/StitchSequence.h"
#include "tests/Engine/Lettering/SewingInspection.h"

namespace qm::test {

struct SewingFaults {
    std::size_t stitches = 0;
    std::size_t shortStitches = 0;
    std::size_t untrimmedJumps = 0;
    // Untrimmed travels over 3 mm inside the sewn area.
    std::size_t coveredJumps = 0;
    // Where the faults are: "short 0.21 mm at (x, y)", "jump 5.0 mm from (x, y)".
    std::string where;
};

// The area the design's objects sew, lettering by its laid-out pieces. An appliqué's fabric,
// laid at its placement stop, covers its outline: travel after that stop lies on the fabric.
inline TravelCoverage sewnArea(const Design& design)
{
    TravelCoverage coverage;
    for (const auto& object : design.objects) {
        if (const auto* applique = object.as<AppliqueObject>()) {
            std::vector<Polyline> rings{applique->outline};
            rings.insert(rings.end(), applique->holes.begin(), applique->holes.end());
            coverage.push_back(std::move(rings));
            continue;
        }
        std::vector<DesignObject> pieces{object};
        if (const auto* lettering = object.as<LetteringObject>())
            pieces = LetteringLayout::objects(*lettering, false);
        for (const auto& piece : pieces)
            if (auto rings = clippedCoverageRings(piece); !rings.empty())
                coverage.push_back(std::move(rings));
    }
    return coverage;
}

inline SewingFaults sewingFaults(const Design& design)
{
    const auto sequence = generateSequence(design, GenerationContext::defaultContext());
    // One stream of records; a change of thread cuts the thread like a trim.
    std::vector<Stitch> records;
    for (std::size_t b = 0; b < sequence.blocks.size(); ++b) {
        if (b > 0 && sequence.blocks[b].colorIndex != sequence.blocks[b - 1].colorIndex)
            records.push_back(Stitch(Stitch::Kind::trim, records.empty() ? Point{} : records.back().point));
        const auto& block = sequence.blocks[b].stitches();
        records.insert(records.end(), block.begin(), block.end());
    }
    SewingFaults out;
    const auto coverage = sewnArea(design);
    for (const auto& travel : sewingtest::travels(records)) {
        if (travel.trimmed || sewingtest::lengthMM(travel.from, travel.to) <= 3.0)
            continue;
        // Ends on the edge of a covered area (a placement line on its outline, rounded to the
        // machine grid) are taken to the covered point within 0.3 mm, as hidden travel snaps them.
        auto snapped = travel;
        const auto from = nearestCoveredPoint(sewingtest::inMM(travel.from), coverage);
        const auto to = nearestCoveredPoint(sewingtest::inMM(travel.to), coverage);
        if (from && to) {
            snapped.from = Point(static_cast<std::int32_t>(std::lround(from->x * 10)),
                                 static_cast<std::int32_t>(std::lround(from->y * 10)));
            snapped.to = Point(static_cast<std::int32_t>(std::lround(to->x * 10)),
                               static_cast<std::int32_t>(std::lround(to->y * 10)));
        }
        if (sewingtest::overBareFabric(snapped, coverage)) {
            ++out.untrimmedJumps;
            out.where += " jump " + std::to_string(sewingtest::lengthMM(travel.from, travel.to)) + " mm from (" +
                         std::to_string(travel.from.x / 10.0) + ", " + std::to_string(travel.from.y / 10.0) + ")";
        } else {
            ++out.coveredJumps;
        }
    }
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (records[i].kind != Stitch::Kind::stitch || records[i - 1].kind != Stitch::Kind::stitch)
            continue;
        ++out.stitches;
        const double d = sewingtest::lengthMM(records[i].point, records[i - 1].point);
        if (d > 0 && d < 0.3) {
            ++out.shortStitches;
            out.where += " short " + std::to_string(d) + " mm at (" + std::to_string(records[i].point.x / 10.0) +
                         ", " + std::to_string(records[i].point.y / 10.0) + ") record " + std::to_string(i);
        }
    }
    return out;
}

} // namespace qm::test
