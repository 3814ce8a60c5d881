#include "App/Sessions/DesignDrop.h"

#include <fstream>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Foundation/Error.h"

namespace qm {

namespace {
constexpr std::size_t rasterLimit = 20'971'520;
} // namespace

bool prepareRasterArtwork(DesignEditorModel& editor, const std::filesystem::path& file)
{
    if (editor.isReadOnly())
        return false;
    std::ifstream input(file, std::ios::binary);
    if (!input) {
        editor.setError("The artwork file could not be opened.");
        return false;
    }
    // One byte more than the limit tells a file that is too large.
    Bytes data(rasterLimit + 1);
    input.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (input.bad()) {
        editor.setError("The artwork file could not be read.");
        return false;
    }
    data.resize(static_cast<std::size_t>(input.gcount()));
    if (data.size() > rasterLimit) {
        editor.setError("Artwork exceeds 20 MB.");
        return false;
    }
    editor.setPendingRaster(DesignEditorModel::PendingRaster{file.filename().string(), std::move(data)});
    editor.setShowing(EditorSheet::rasterPreparation, true);
    return true;
}

bool handleDesignDrop(const std::vector<std::filesystem::path>& urls, DesignEditorModel* editor,
                      const std::function<void(std::vector<std::filesystem::path>)>& openDroppedItems)
{
    if (urls.empty())
        return false;
    if (editor && urls.size() == 1) {
        const std::string extension = editor::lowerExtension(urls.front());
        if (DesignEditorModel::rasterArtworkExtensions().count(extension))
            return prepareRasterArtwork(*editor, urls.front());
        if (DesignEditorModel::vectorArtworkExtensions().count(extension))
            return editor->importVectorArtwork(urls.front());
    }
    if (openDroppedItems)
        openDroppedItems(urls);
    return true;
}

} // namespace qm
