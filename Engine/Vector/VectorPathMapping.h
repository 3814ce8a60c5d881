#pragma once

// How a vector path becomes stitches. The path conversion itself lives with the editing
// operations (VectorPathMapping names this type); the mapping is here because
// imported shapes choose theirs by default.

namespace qm {

enum class VectorPathMapping { automatic, run, satin, fill, outline };

} // namespace qm
