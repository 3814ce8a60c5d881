/*
 * Changes the artwork layers of a design in two stages. The first group of functions only reads a
 * Design and returns an EditOutcome holding a command, a refusal or neither, the last meaning that
 * nothing changes. The second group takes the editor, commits such an outcome under a label and
 * leaves a refusal in the editor's error. Import stands apart: it also replaces the document,
 * because a new layer brings its file with it.
 */
#include "App/Editor/ArtworkOperations.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Document/QMDesignDocument.h"

namespace qm::artworkOperations {

namespace {

// The first layer with the id.
std::optional<std::size_t> artworkIndex(const std::vector<ArtworkLayer>& layers, const Uuid& id)
{
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].id == id)
            return i;
    return std::nullopt;
}

// Neither command nor refusal: the callers below test for exactly this pair to tell "nothing to
// do" from an error.
EditOutcome noArtworkChange()
{
    return {};
}

// The command carries the complete list of layers, so callers start from a full copy and change
// one entry.
EditOutcome settingArtwork(std::vector<ArtworkLayer> layers)
{
    return EditOutcome::perform(DesignCommand::SetArtwork{std::move(layers)});
}

// Commits at the current revision; a refusal (or the command's failure) is left in lastError.
bool commitArtworkNow(DesignEditorModel& editor, std::string_view label, EditOutcome outcome)
{
    // Nothing to do is reported as false, and the editor's error is left as it was.
    if (!outcome.command && outcome.refusal.empty())
        return false;
    const auto refusal = objectOperations::commit(editor, editor.revision(), std::string(label), std::move(outcome),
                                                  changedRefusal);
    if (refusal)
        editor.setError(refusal);
    return !refusal;
}

} // namespace

EditOutcome edit(const Design& design, const ArtworkLayer& layer)
{
    const auto index = artworkIndex(design.artwork, layer.id);
    if (!index)
        return noArtworkChange();
    const ArtworkLayer& current = design.artwork[*index];
    // The layer's document entries are fixed: an edit never re-points them.
    if (current.locked || layer.assetPath != current.assetPath || layer.vectorSourcePath != current.vectorSourcePath)
        return noArtworkChange();
    std::vector<ArtworkLayer> layers = design.artwork;
    layers[*index] = layer;
    // Compared after the replacement, so that an edit with equal values does not become an undo
    // step.
    if (layers == design.artwork)
        return noArtworkChange();
    return settingArtwork(std::move(layers));
}

// Unlike edit() and remove(), this accepts a locked layer, as it could not be unlocked otherwise.
EditOutcome setLocked(const Design& design, const Uuid& id, bool locked)
{
    const auto index = artworkIndex(design.artwork, id);
    if (!index || design.artwork[*index].locked == locked)
        return noArtworkChange();
    std::vector<ArtworkLayer> layers = design.artwork;
    layers[*index].locked = locked;
    return settingArtwork(std::move(layers));
}

EditOutcome remove(const Design& design, const Uuid& id)
{
    const auto index = artworkIndex(design.artwork, id);
    if (!index || design.artwork[*index].locked)
        return noArtworkChange();
    std::vector<ArtworkLayer> layers = design.artwork;
    layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(*index));
    return settingArtwork(std::move(layers));
}

// Stricter than edit(): it gives a reason for refusing. The stored layer must still equal the
// original the caller started from, so a placement based on outdated values does not overwrite a
// newer change.
EditOutcome place(const Design& design, const ArtworkLayer& layer, const ArtworkLayer& original)
{
    const auto index = artworkIndex(design.artwork, original.id);
    if (!index || !(design.artwork[*index] == original))
        return EditOutcome::refused(changedRefusal);
    if (original.locked || layer.id != original.id || layer.assetPath != original.assetPath ||
        layer.vectorSourcePath != original.vectorSourcePath)
        return EditOutcome::refused(lockedRefusal);
    try {
        // Throws for a layer it does not accept; the message becomes the refusal, so callers need
        // not catch anything.
        RasterArtwork::validate(layer);
    } catch (const std::exception& error) {
        return EditOutcome::refused(editor::describe(error));
    }
    if (layer == original)
        return noArtworkChange();
    std::vector<ArtworkLayer> layers = design.artwork;
    layers[*index] = layer;
    return settingArtwork(std::move(layers));
}

// Throws when the editor is read-only. Import and validation work on a copy, so an exception from
// either leaves the editor's document as it was.
void importArtwork(DesignEditorModel& editor, const std::filesystem::path& file)
{
    if (editor.isReadOnly())
        throw QMDesignDocument::Error::readOnly();
    QMDesignDocument copy = editor.document().withDesign(editor.design());
    ArtworkLayer layer = copy.importArtwork(file);
    // Moves the layer back by half its scale to centre it on the design's origin: a of 100 and d
    // of 60 give offsets of -50 and -30.
    layer.tx = -layer.a / 2;
    layer.ty = -layer.d / 2;
    copy.design.artwork.push_back(layer);
    copy.validateArtwork();
    // Taken out now, because the copy is moved away in the next step. The document goes in before
    // the command, so the imported file is already there when the layer is named.
    std::vector<ArtworkLayer> layers = copy.design.artwork;
    editor.setDocument(std::move(copy));
    editor.perform(DesignCommand::SetArtwork{std::move(layers)}, std::string(importLabel));
}

void editArtwork(DesignEditorModel& editor, const ArtworkLayer& layer)
{
    commitArtworkNow(editor, editLabel, edit(editor.design(), layer));
}

void setArtworkLocked(DesignEditorModel& editor, const Uuid& id, bool locked)
{
    commitArtworkNow(editor, locked ? lockLabel : unlockLabel, setLocked(editor.design(), id, locked));
}

void deleteArtwork(DesignEditorModel& editor, const Uuid& id)
{
    commitArtworkNow(editor, deleteLabel, remove(editor.design(), id));
}

void previewArtwork(DesignEditorModel& editor, const ArtworkLayer& layer)
{
    // A preview for a layer that is not selected is ignored.
    if (editor.selectedArtworkID() && *editor.selectedArtworkID() == layer.id)
        editor.setArtworkPreview(layer);
}

bool commitArtworkPreview(DesignEditorModel& editor, const std::string& label)
{
    const auto preview = editor.artworkPreview();
    // Cleared before anything can fail, so no way out of this function leaves a preview showing.
    editor.setArtworkPreview(std::nullopt);
    if (!preview)
        return false;
    const auto index = artworkIndex(editor.design().artwork, preview->id);
    if (!index)
        return false;
    // A copy, since the commit may replace the list it comes from.
    const ArtworkLayer stored = editor.design().artwork[*index];
    return applyArtworkPlacement(editor, *preview, stored, label);
}

bool applyArtworkPlacement(DesignEditorModel& editor, const ArtworkLayer& layer, const ArtworkLayer& original,
                           const std::string& label)
{
    if (editor.isReadOnly()) {
        editor.setError(std::string(readOnlyRefusal));
        return false;
    }
    EditOutcome outcome = place(editor.design(), layer, original);
    // A placement that changes nothing counts as success here and clears an earlier error, whereas
    // commitArtworkNow() would return false for it.
    if (!outcome.command && outcome.refusal.empty()) {
        editor.setError(std::nullopt);
        return true;
    }
    if (!commitArtworkNow(editor, label, std::move(outcome)))
        return false;
    // True only if the design now really holds the requested layer, not merely because the commit
    // gave no refusal.
    const auto index = artworkIndex(editor.design().artwork, layer.id);
    return index && editor.design().artwork[*index] == layer;
}

} // namespace qm::artworkOperations
