// Artwork of the editor: the layers the canvas draws under the stitches and the vector
// reference layers read in the background.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/VectorArtworkFile.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/LatestJobs.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Generation/TravelTrims.h"
#include "Engine/Artwork/ArtworkFileLoading.h"
#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Formats/Color/ColorNaming.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "Render/Pdf/VectorReferenceArtwork.h"
#include "Render/Renderers/RasterRenderLayer.h"

namespace qm {

// Placement and picture are looked up separately: the placement comes from the layer or its
// preview, the picture from the cache under the asset path. A cache hit does not look at the
// entry's bytes, so new artwork needs a path of its own, as importVectorReference gives it.
std::optional<RasterRenderLayer> DesignEditorModel::renderLayer(const ArtworkLayer& layer) const
{
    // A placement preview stands in only for the layer with its id, and its asset path then
    // decides the picture too.
    const ArtworkLayer& shown = artworkPreview_ && artworkPreview_->id == layer.id ? *artworkPreview_ : layer;
    auto image = artworkImages_.find(shown.assetPath);
    if (image == artworkImages_.end()) {
        const auto entry = document().extraEntries.find(shown.assetPath);
        if (entry == document().extraEntries.end())
            return std::nullopt;
        try {
            const auto decoded = RasterArtwork::image(entry->second);
            // This QImage only wraps the decoded buffer. A row takes four bytes per pixel without
            // padding, so a picture 100 pixels wide has a stride of 400.
            QImage picture(decoded.rgba.data(), static_cast<int>(decoded.width), static_cast<int>(decoded.height),
                           static_cast<qsizetype>(decoded.width * 4), QImage::Format_RGBA8888);
            // The deep copy is what makes caching possible: the decoded buffer dies at the end of
            // the try block, and a cached wrapper would point at freed memory.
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
    for (const auto& layer : design().artwork)
        if (auto rendered = renderLayer(layer))
            layers.push_back(std::move(*rendered));
    return layers;
}

namespace {

// Each import runs as a job of its own: a second import started while one loads does not
// supersede it, and each ends by landing or with its own failure.
std::string vectorReferenceJobKey()
{
    // The counter is unsynchronised, which holds because imports start on the main thread. The
    // first key is "vectorReference.1", the next "vectorReference.2".
    static std::uint64_t imports = 0;
    return "vectorReference." + std::to_string(++imports);
}

} // namespace

void DesignEditorModel::importVectorReference(const std::filesystem::path& file,
                                              std::function<void(std::exception_ptr)> done)
{
    auto report = [done](std::exception_ptr failure) {
        if (done)
            done(failure);
    };
    // This refusal reaches the callback before the call returns, while other outcomes come through
    // the job.
    if (isReadOnly_) {
        report(std::make_exception_ptr(QMDesignDocument::Error::readOnly()));
        return;
    }
    // The revision is captured when the import starts. Inside the lambda the plain name means that
    // captured value, so the current one has to be read through this->.
    auto loaded = [this, file, revision = revision(), report](VectorReferenceArtwork artwork) {
        try {
            // Of two imports started at the same revision, the first to land raises it, so the
            // second ends here with this message.
            if (isReadOnly_ || this->revision() != revision)
                throw GenerationError::invalidParameter(
                    "The design or editing access changed during import. Import the reference again.");
            // The work is done on a copy, so a throw up to and including validateArtwork leaves
            // the editor as it was.
            QMDesignDocument copy = document().withDesign(design());
            const std::string entry = Uuid::random().string();
            const std::string rasterPath = std::string(RasterArtwork::assetFolder) + entry + ".raster";
            const std::string sourcePath = std::string(RasterArtwork::vectorSourceFolder) + entry + ".svg";
            ArtworkLayer layer;
            layer.id = Uuid::random();
            layer.assetPath = rasterPath;
            layer.name = file.filename().string();
            layer.vectorSourcePath = sourcePath;
            // The layer's unit square is scaled to millimetres and shifted back by half its size:
            // 80 by 50 mm gives a = 80, d = 50, tx = -40, ty = -25, so it spans -40 to 40 across.
            layer.a = artwork.widthMM;
            layer.d = artwork.heightMM;
            layer.tx = -artwork.widthMM / 2;
            layer.ty = -artwork.heightMM / 2;
            layer.opacity = 0.5;
            layer.visible = true;
            layer.locked = true;
            copy.extraEntries[rasterPath] = std::move(artwork.preview);
            copy.extraEntries[sourcePath] = std::move(artwork.source);
            copy.design.artwork.push_back(layer);
            copy.validateArtwork();
            // Taken before the copy is moved into the editor, since the command below needs the
            // list.
            std::vector<ArtworkLayer> layers = copy.design.artwork;
            // The undo step carries only the layer list. The preview and source bytes enter
            // through the document, so they must be there before the layer that refers to them is
            // committed.
            setDocument(std::move(copy));
            perform(DesignCommand::SetArtwork{std::move(layers)}, "Import SVG Reference");
        } catch (...) {
            report(std::current_exception());
            return;
        }
        report(nullptr);
    };
    // The loading step captures only the path, not the editor, because it runs off the main
    // thread.
    jobs_->start(
        vectorReferenceJobKey(), [file] { return VectorReferenceArtwork::load(file); }, std::move(loaded),
        // The failure handler runs inside the catch of the job's failure, which is the current exception.
        [report](const std::exception&) { report(std::current_exception()); });
}

void DesignEditorModel::selectArtwork(const Uuid& id)
{
    if (isReadOnly_)
        return;
    const bool selectable = std::any_of(design().artwork.begin(), design().artwork.end(), [&](const ArtworkLayer& layer) {
        return layer.id == id && layer.visible && !layer.locked;
    });
    // Checked before any selection changes, so a refused id keeps the current selection.
    if (!selectable)
        return;
    selectObjects({});
    setSelectedArtworkID(id);
}


} // namespace qm
