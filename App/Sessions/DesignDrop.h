#pragma once

#include <filesystem>
#include <functional>
#include <vector>

class QDropEvent;
class QMimeData;
class QObject;

namespace qm {

class DesignEditorModel;

// Files dropped on a design window or the workspace window: `editor` is the design in front,
// or nullptr. One raster or vector artwork file dropped on a design goes to that design's
// editor and the drop answers what the editor answered; one the editor has no sheet for in
// this build is refused. Anything else (no design, several files, other kinds) is handed to
// `openDroppedItems` and accepted. An empty drop is refused.
bool handleDesignDrop(const std::vector<std::filesystem::path>& urls, DesignEditorModel* editor,
                      const std::function<void(std::vector<std::filesystem::path>)>& openDroppedItems);

// The local files of a drop, in order; other URLs are left out.
std::vector<std::filesystem::path> droppedFiles(const QMimeData& data);

// Answers a drop on a window through handleDesignDrop, accepting or refusing it; what is to be
// opened is handed to `open` once the drop has been answered, while `context` lives.
void answerDesignDrop(QDropEvent& event, DesignEditorModel* editor, QObject* context,
                      std::function<void(std::vector<std::filesystem::path>)> open);

} // namespace qm
