#include "App/Sessions/DesignDrop.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Foundation/Error.h"

namespace qm {

bool handleDesignDrop(const std::vector<std::filesystem::path>& urls, DesignEditorModel* editor,
                      const std::function<void(std::vector<std::filesystem::path>)>& openDroppedItems)
{
    if (urls.empty())
        return false;
    if (editor && urls.size() == 1) {
        const std::string extension = editor::lowerExtension(urls.front());
        if (DesignEditorModel::rasterArtworkExtensions().count(extension))
            return editor->prepareRasterArtwork(urls.front());
        if (DesignEditorModel::vectorArtworkExtensions().count(extension))
            return editor->importVectorArtwork(urls.front());
    }
    if (openDroppedItems)
        openDroppedItems(urls);
    return true;
}

} // namespace qm
