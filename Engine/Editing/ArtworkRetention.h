#pragma once

// Which artwork entries of a native document are still needed: those that a layer of the
// design refers to, and those that a step of the undo history could bring back (a layer of a
// command or inverse that sets the artwork). Entries no one refers to are dropped before a
// document is written, so a deleted reference picture does not travel inside every saved file
// and recovery copy.

#include <cstddef>
#include <set>
#include <string>

#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/UndoStack.h"

namespace qm {

// The asset and vector-source paths of the design's layers and of every layer the history's
// steps (done and undone) carry.
std::set<std::string> referencedArtworkEntries(const Design& design, const UndoStack& history);

// Removes the document's extra entries under the raster asset and vector source folders that
// neither the document's design nor the history refers to; every other entry is kept. Returns
// the number removed.
std::size_t dropUnreferencedArtwork(QMDesignDocument& document, const UndoStack& history);

} // namespace qm
