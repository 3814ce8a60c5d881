#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace qm {

class DesignEditorModel;

// Holds a raster image for the raster preparation sheet: its name and bytes become the
// editor's pending raster and the sheet's flag is raised. False on a read-only document
// (silently) or when the file cannot be read or exceeds 20 MB (the reason in lastError).
bool prepareRasterArtwork(DesignEditorModel& editor, const std::filesystem::path& file);

// Files dropped on a design window or the workspace window. One raster or vector artwork
// file dropped on a design goes to that design's editor and the drop answers what the editor
// answered; anything else (no design, several files, other kinds) is handed to
// `openDroppedItems` and accepted. An empty drop is refused.
bool handleDesignDrop(const std::vector<std::filesystem::path>& urls, DesignEditorModel* editor,
                      const std::function<void(std::vector<std::filesystem::path>)>& openDroppedItems);

} // namespace qm
