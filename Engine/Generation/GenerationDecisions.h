#pragma once

// Fixed English explanations of how an object's current settings will be sewn, shown next
// to the object's recorded decision trail. They describe settings only: nothing is
// generated and nothing fails.

#include <set>
#include <vector>

#include "Engine/Model/ObjectBase.h"
#include "Engine/Model/Underlay.h"

namespace qm {

class DesignObject;

// The decisions for the object's current settings, in a fixed order per kind.
std::vector<DigitizingDecision> generationDecisions(const DesignObject& object);

// The decision titled "Underlay": the enabled kinds in case order and the override count,
// or "Disabled." when no kind is enabled.
DigitizingDecision underlayDecision(const std::set<UnderlayKind>& kinds, const std::vector<UnderlayOverride>& overrides);

} // namespace qm
