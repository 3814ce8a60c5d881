#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace qm {

class DesignEditorModel;

// Files dropped on a design window or the workspace window. One raster or vector artwork
// file dropped on a design goes to that design's editor and the drop answers what the editor
// answered; anything else (no design, several files, other kinds) is handed to
// `openDroppedItems` and accepted. An empty drop is refused.
bool handleDesignDrop(const std::vector<std::filesystem::path>& urls, DesignEditorModel* editor,
                      const std::function<void(std::vector<std::filesystem::path>)>& openDroppedItems);

} // namespace qm
