#pragma once

// Imported vector shapes as design objects: VectorDocument::Shape::objects is defined here,
// in the artwork library, because it builds model objects. Conversions other than runs and
// fills of closed shapes go through the path conversion of the editing operations, which
// registers itself here.

#include <functional>
#include <vector>

#include "Engine/Model/DesignObject.h"
#include "Engine/Vector/VectorDocument.h"

namespace qm {

// The path conversion: a run, a mapping and a width to new objects; throws its own errors.
using VectorPathConverter =
    std::function<std::vector<DesignObject>(const RunObject& run, VectorPathMapping mapping, double widthMM)>;

// Installs the converter (by default the editing operations' conversion) used for satin, outline, fills of open paths and automatic
// mappings of open paths 0.8 mm or wider. An empty function removes it.
void setVectorPathConverter(VectorPathConverter converter);

} // namespace qm
