#pragma once

// The object the object properties sheet applies: the object as the sheet opened it, with the
// draft read into it in a fixed order. Pure; refusals are GenerationError::invalidParameter
// with the sentence the sheet shows (the first one stops the reading).

#include <string_view>

#include "App/Inspector/ObjectPropertiesDraft.h"
#include "Engine/Model/DesignObject.h"

namespace qm {

inline constexpr std::string_view noEditableGeometryRefusal = "This object does not expose editable geometry yet.";

// Run: path, entry, exit. Satin: left rail, right rail, split percentages, split paths, entry,
// exit. Fill: outline, holes, seed, entry, exit. Motif: path, holes, entry, exit. Any other
// kind is refused before its name is looked at. Fields the sheet never writes keep the
// snapshot's values.
DesignObject editedObject(const DesignObject& snapshot, const ObjectPropertiesDraft& draft);

} // namespace qm
