#pragma once

// Background artwork layers as editing operations: importing a picture, editing, locking and
// deleting a layer, and placing it (typed sizes, or a drag previewed on the canvas and committed
// on release). Every change is one step of the editor's edit path carrying the whole new
// artwork list.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "App/Editor/ObjectOperations.h"
#include "Engine/Model/ArtworkLayer.h"
#include "Engine/Model/Design.h"

namespace qm {

class DesignEditorModel;

namespace artworkOperations {

inline constexpr std::string_view importLabel = "Import Artwork";
inline constexpr std::string_view editLabel = "Edit Artwork";
inline constexpr std::string_view lockLabel = "Lock Artwork";
inline constexpr std::string_view unlockLabel = "Unlock Artwork";
inline constexpr std::string_view deleteLabel = "Delete Artwork";
inline constexpr std::string_view moveLabel = "Move Artwork";
inline constexpr std::string_view resizeLabel = "Resize Artwork";
inline constexpr std::string_view rotateLabel = "Rotate Artwork";
inline constexpr std::string_view sizeAndRotateLabel = "Size & Rotate Artwork";

inline constexpr std::string_view readOnlyRefusal = "This document is read-only.";
inline constexpr std::string_view changedRefusal = "The artwork changed. Reopen Size & Rotation to review it again.";
inline constexpr std::string_view lockedRefusal = "Unlock the artwork before changing its placement.";

// The commands. An outcome with neither a command nor a refusal changes nothing and says
// nothing: an unknown id, a locked layer, a layer pointed at other document entries, or an
// edit that leaves the list as it is.
EditOutcome edit(const Design& design, const ArtworkLayer& layer);
EditOutcome setLocked(const Design& design, const Uuid& id, bool locked);
EditOutcome remove(const Design& design, const Uuid& id);
// `layer` in place of the stored `original`, which must still be stored as it is, unlocked,
// with the same id and document entries; the new placement must pass the artwork check. A
// layer equal to `original` gives the empty outcome.
EditOutcome place(const Design& design, const ArtworkLayer& layer, const ArtworkLayer& original);

// Adds a raster image as a new layer 100 mm wide centred on the origin, as one step "Import
// Artwork". Throws QMDesignDocument::Error::readOnly, the reader's or the layer check's error;
// nothing changes then.
void importArtwork(DesignEditorModel& editor, const std::filesystem::path& file);
// "Edit Artwork", "Lock Artwork" / "Unlock Artwork", "Delete Artwork" (a deleted layer's
// document entries stay for redo). A refused command leaves its sentence in lastError.
void editArtwork(DesignEditorModel& editor, const ArtworkLayer& layer);
void setArtworkLocked(DesignEditorModel& editor, const Uuid& id, bool locked);
void deleteArtwork(DesignEditorModel& editor, const Uuid& id);
// Shows the selected layer moved or sized while it is dragged; nothing for another layer.
void previewArtwork(DesignEditorModel& editor, const ArtworkLayer& layer);
// Clears the placement preview and applies it against the stored layer.
bool commitArtworkPreview(DesignEditorModel& editor, const std::string& label);
// place() committed as one step `label`; the reason goes to lastError (cleared when nothing
// changes). True when the placement is in force.
bool applyArtworkPlacement(DesignEditorModel& editor, const ArtworkLayer& layer, const ArtworkLayer& original,
                           const std::string& label);

} // namespace artworkOperations

} // namespace qm
