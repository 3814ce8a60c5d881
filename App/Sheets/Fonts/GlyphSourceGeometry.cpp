/*
 * Turns design objects, or a stored glyph's components, into plain polylines for drawing; the
 * glyph overload builds the objects and passes them to the object overload.
 */
#include "App/Sheets/Fonts/GlyphSourceGeometry.h"

#include "Engine/Model/DesignObject.h"

namespace qm {

std::vector<Polyline> sourcePolylines(const std::vector<DesignObject>& objects)
{
    std::vector<Polyline> out;
    for (const auto& object : objects) {
        if (const auto* run = object.as<RunObject>()) {
            if (run->curve) {
                try {
                    // The continue keeps a run to one polyline. If flattening throws, the empty
                    // catch lets control reach the push of run->path below, so the run is still
                    // drawn.
                    out.push_back(run->curve->flattened(0.05, 20, 100000));
                    continue;
                } catch (const std::exception&) {
                }
            }
            out.push_back(run->path);
        } else if (const auto* satin = object.as<SatinObject>()) {
            out.push_back(satin->rails.left);
            out.push_back(satin->rails.right);
        } else if (const auto* fill = object.as<FillObject>()) {
            out.push_back(fill->outline);
            out.insert(out.end(), fill->holes.begin(), fill->holes.end());
        }
    }
    return out;
}

std::vector<Polyline> sourcePolylines(const EmbroideryFont::Glyph& glyph)
{
    std::vector<DesignObject> objects;
    for (const auto& component : glyph.components)
        objects.push_back(component.object());
    return sourcePolylines(objects);
}

} // namespace qm
