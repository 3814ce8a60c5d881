#include "Engine/Lettering/OutlineSatinConversion.h"

#include <cmath>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Model/DesignObject.h"

namespace qm {

OutlineSatinConversion::Result OutlineSatinConversion::convert(const std::vector<PolygonGeometry::Region>& regions,
                                                               const Options& options, const std::string& name)
{
    if (!std::isfinite(options.maxSatinWidthMM) || !(options.maxSatinWidthMM > options.minSatinWidthMM) ||
        !(options.minSatinWidthMM >= 0) || !std::isfinite(options.weightMM) || std::fabs(options.weightMM) > 5.0)
        throw GenerationError::invalidParameter("Use a positive satin width range and a weight within ±5 mm.");

    std::vector<PolygonGeometry::Region> shapes = regions;
    if (options.weightMM != 0 && !regions.empty()) {
        std::vector<Polyline> rings;
        for (const auto& region : regions) {
            rings.push_back(region.outline);
            rings.insert(rings.end(), region.holes.begin(), region.holes.end());
        }
        shapes = PolygonGeometry::execute(PolygonGeometry::Operation::offset, rings, {}, options.weightMM / 2,
                                          PolygonGeometry::Join::round, PolygonGeometry::Winding::nonZero);
    }

    Result result;
    for (const auto& region : shapes) {
        checkCancellation();
        if (region.outline.points.size() < 3)
            continue;
        const std::size_t n = result.objects.size();
        const std::string objectName = n == 0 ? name : name + " " + formatInteger(std::int64_t(n) + 1);
        result.objects.emplace_back(FillObject(ObjectBase(Uuid::random(), objectName, 0, Provenance::authored, true, false),
                                               region.outline, region.holes, options.fill));
        result.fallbacks.emplace_back("Outline sewn as fill.");
    }
    // The pieces of one call form one letter or shape; the thread is cut before it.
    if (!result.objects.empty())
        result.objects.front().modifyBase([](ObjectBase& base) { base.trimBefore = true; });
    return result;
}

} // namespace qm
