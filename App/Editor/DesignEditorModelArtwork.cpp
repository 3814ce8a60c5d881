// Artwork of the editor: the layers the canvas draws under the stitches, and vector artwork
// taken towards the vector import sheet.

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Kit/DialogService.h"
#include "Engine/Document/ArtworkAssets.h"
#include "App/Editor/VectorArtworkFile.h"

namespace qm {

std::optional<RasterRenderLayer> DesignEditorModel::renderLayer(const ArtworkLayer& layer) const
{
    const ArtworkLayer& shown = artworkPreview_ && artworkPreview_->id == layer.id ? *artworkPreview_ : layer;
    auto image = artworkImages_.find(shown.assetPath);
    if (image == artworkImages_.end()) {
        const auto entry = document_.extraEntries.find(shown.assetPath);
        if (entry == document_.extraEntries.end())
            return std::nullopt;
        try {
            const auto decoded = RasterArtwork::image(entry->second);
            QImage picture(decoded.rgba.data(), static_cast<int>(decoded.width), static_cast<int>(decoded.height),
                           static_cast<qsizetype>(decoded.width * 4), QImage::Format_RGBA8888);
            image = artworkImages_.emplace(shown.assetPath, picture.copy()).first;
        } catch (const std::exception&) {
            // Not cached: the next call tries again.
            return std::nullopt;
        }
    }
    return RasterRenderLayer(shown, image->second);
}

std::vector<RasterRenderLayer> DesignEditorModel::artworkRenderLayers() const
{
    std::vector<RasterRenderLayer> layers;
    for (const auto& layer : design_.artwork)
        if (auto rendered = renderLayer(layer))
            layers.push_back(std::move(*rendered));
    return layers;
}

bool DesignEditorModel::importVectorArtwork(const std::filesystem::path& file)
{
    if (isReadOnly_)
        return false;
    std::optional<VectorDocument> document;
    try {
        document = readVectorArtworkFile(file);
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return false;
    }
    setPendingSVG(std::move(document));
    setShowing(EditorSheet::svgImport, true);
    if (!lessonSession_ && environment_.beginLesson)
        setLessonSession(environment_.beginLesson(file));
    return true;
}

void DesignEditorModel::chooseVectorArtwork()
{
    if (isReadOnly_ || !environment_.dialogs)
        return;
    const auto files = environment_.dialogs->openFiles(
        {.title = "Choose SVG, PDF, Illustrator (PDF-compatible) or DXF artwork.",
         .filters = {{"Vector artwork", {vectorArtworkExtensions().begin(), vectorArtworkExtensions().end()}}},
         .multiple = false});
    if (files.empty())
        return;
    importVectorArtwork(files.front());
}

} // namespace qm
