#pragma once

namespace qm {

// Registers with every canvas made over an editor the sequence area's layers: the selection's
// scale and rotate handles beneath the lettering overlay, the underlay suggestions above it.
void registerSequenceCanvasLayers();
void unregisterSequenceCanvasLayers();

} // namespace qm
