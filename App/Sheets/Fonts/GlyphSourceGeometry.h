#pragma once

// The source geometry a glyph's stitches are generated from, as polylines in millimetres: what
// the font sheets draw to show a converted or stored character.

#include <vector>

#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/EmbroideryFont.h"

namespace qm {

class DesignObject;

// In object order: a run's curve flattened (0.05 mm, depth 20, at most 100,000 points), or its
// path when it has no curve or the flattening fails; a satin's left then right rail; a fill's
// outline then its holes; nothing for other kinds. Never fails.
std::vector<Polyline> sourcePolylines(const std::vector<DesignObject>& objects);
// The same for the components of a glyph.
std::vector<Polyline> sourcePolylines(const EmbroideryFont::Glyph& glyph);

} // namespace qm
