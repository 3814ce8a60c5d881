/*
 * Gathers the asset paths named by a design's layers and by its undo steps, then erases the
 * document's artwork entries outside that set. Commands and inverses are walked recursively, since
 * a batch can hold an artwork change at any depth. Both sides of a step count, so neither undo nor
 * redo brings back a layer whose picture is gone.
 */
#include "Engine/Editing/ArtworkRetention.h"

#include <variant>

#include "Engine/Document/ArtworkAssets.h"

namespace qm {

namespace {

void addLayers(const std::vector<ArtworkLayer>& layers, std::set<std::string>& paths)
{
    for (const auto& layer : layers) {
        paths.insert(layer.assetPath);
        if (layer.vectorSourcePath)
            paths.insert(*layer.vectorSourcePath);
    }
}

// Command kinds without a branch here add no paths. A new kind that carries artwork layers needs
// one, or its pictures are dropped while the history can still restore them.
void addCommand(const DesignCommand& command, std::set<std::string>& paths)
{
    if (const auto* set = std::get_if<DesignCommand::SetArtwork>(&command.value))
        addLayers(set->layers, paths);
    else if (const auto* batch = std::get_if<DesignCommand::Batch>(&command.value))
        for (const auto& member : batch->commands)
            addCommand(member, paths);
}

void addInverse(const DesignCommand::Inverse& inverse, std::set<std::string>& paths)
{
    if (const auto* set = std::get_if<DesignCommand::SetArtwork>(&inverse.value))
        addLayers(set->layers, paths);
    else if (const auto* batch = std::get_if<DesignCommand::Inverse::Batch>(&inverse.value))
        for (const auto& member : batch->inverses)
            addInverse(member, paths);
}

bool isArtworkEntry(const std::string& name)
{
    return name.starts_with(RasterArtwork::assetFolder) || name.starts_with(RasterArtwork::vectorSourceFolder);
}

} // namespace

std::set<std::string> referencedArtworkEntries(const Design& design, const UndoStack& history)
{
    std::set<std::string> paths;
    addLayers(design.artwork, paths);
    for (const auto& step : history.steps) {
        addCommand(step.command, paths);
        addInverse(step.inverse, paths);
    }
    return paths;
}

std::size_t dropUnreferencedArtwork(QMDesignDocument& document, const UndoStack& history)
{
    const std::set<std::string> keep = referencedArtworkEntries(document.design, history);
    std::size_t removed = 0;
    for (auto it = document.extraEntries.begin(); it != document.extraEntries.end();) {
        if (isArtworkEntry(it->first) && !keep.contains(it->first)) {
            // erase returns the entry after the removed one, so only the other branch advances the
            // iterator.
            it = document.extraEntries.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

} // namespace qm
