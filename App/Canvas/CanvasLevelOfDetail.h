#pragma once

#include <cstddef>
#include <memory>

#include "Render/Scene/StitchScene.h"

namespace qm {

// A coarse stand-in for a large scene, drawn while the full picture renders: within each
// connected run of stitches only every k-th needle point is kept (and the run's ends), k
// chosen so that about `targetSegments` segments remain. Colours and block order are those of
// the scene. A scene at or under the target comes back as a copy of itself.
std::shared_ptr<const StitchScene> decimatedScene(const StitchScene& scene, std::size_t targetSegments);

} // namespace qm
