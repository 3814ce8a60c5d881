/*
 * Collects the drawable outlines of stitch objects and works out the scale and origin that fit
 * them into a frame. The first function picks the polylines out of the object list, and
 * `SourceFit::of` takes such a list, measures its bounds and gives the mapping whose `map` turns
 * millimetres into frame points.
 */
#include "App/Sheets/Kit/LetteringSourceGeometry.h"

#include <algorithm>
#include <limits>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Model/DesignObject.h"

namespace qm {

std::vector<Polyline> sourceGeometryPaths(const std::vector<DesignObject>& objects, bool strict)
{
    std::vector<Polyline> paths;
    for (const auto& object : objects) {
        checkCancellation();
        if (const auto* run = object.as<RunObject>()) {
            if (!run->curve) {
                paths.push_back(run->path);
                continue;
            }
            try {
                paths.push_back(run->curve->flattened(0.05, 20, 100000));
            } catch (const CancellationError&) {
                // Caught ahead of the general handler, so a cancelled flattening ends the call
                // even when not strict instead of yielding the stored path.
                throw;
            } catch (const std::exception&) {
                if (strict)
                    throw;
                paths.push_back(run->path);
            }
        } else if (const auto* satin = object.as<SatinObject>()) {
            paths.push_back(satin->rails.left);
            paths.push_back(satin->rails.right);
        } else if (const auto* fill = object.as<FillObject>()) {
            paths.push_back(fill->outline);
            paths.insert(paths.end(), fill->holes.begin(), fill->holes.end());
        }
    }
    return paths;
}

std::optional<SourceFit> SourceFit::of(const std::vector<Polyline>& paths, double width, double height)
{
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    bool any = false;
    for (const auto& path : paths)
        for (const auto& p : path.points) {
            any = true;
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    if (!any)
        return std::nullopt;
    // The smaller scale wins so that both extents fit: 100 × 10 mm in a 216 × 116 frame gives 200
    // / 100 = 2 and 100 / 10 = 10, so 2.
    const double scaleX = (width - 2 * margin) / std::max(maxX - minX, 1.0);
    const double scaleY = (height - 2 * margin) / std::max(maxY - minY, 1.0);
    return SourceFit{std::min(scaleX, scaleY), minX, minY};
}

} // namespace qm
