// Artwork of the editor: the layers the canvas draws under the stitches, and vector artwork
// read for the vector import sheet and turned into objects.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/VectorArtworkFile.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/LatestJobs.h"
#include "App/Sessions/EditorScreenModel.h"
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

std::optional<RasterRenderLayer> DesignEditorModel::renderLayer(const ArtworkLayer& layer) const
{
    const ArtworkLayer& shown = artworkPreview_ && artworkPreview_->id == layer.id ? *artworkPreview_ : layer;
    auto image = artworkImages_.find(shown.assetPath);
    if (image == artworkImages_.end()) {
        const auto entry = document().extraEntries.find(shown.assetPath);
        if (entry == document().extraEntries.end())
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
    for (const auto& layer : design().artwork)
        if (auto rendered = renderLayer(layer))
            layers.push_back(std::move(*rendered));
    return layers;
}

namespace {

constexpr std::string_view vectorReferenceJobKey = "vectorReference";

} // namespace

void DesignEditorModel::importVectorReference(const std::filesystem::path& file,
                                              std::function<void(std::exception_ptr)> done)
{
    auto report = [done](std::exception_ptr failure) {
        if (done)
            done(failure);
    };
    if (isReadOnly_) {
        report(std::make_exception_ptr(QMDesignDocument::Error::readOnly()));
        return;
    }
    Design snapshot = design();
    auto loaded = [this, file, snapshot = std::move(snapshot), report](VectorReferenceArtwork artwork) {
        try {
            if (isReadOnly_ || !(design() == snapshot))
                throw GenerationError::invalidParameter(
                    "The design or editing access changed during import. Import the reference again.");
            QMDesignDocument copy = document().withDesign(design());
            const std::string entry = Uuid::random().string();
            const std::string rasterPath = std::string(RasterArtwork::assetFolder) + entry + ".raster";
            const std::string sourcePath = std::string(RasterArtwork::vectorSourceFolder) + entry + ".svg";
            ArtworkLayer layer;
            layer.id = Uuid::random();
            layer.assetPath = rasterPath;
            layer.name = file.filename().string();
            layer.vectorSourcePath = sourcePath;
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
            std::vector<ArtworkLayer> layers = copy.design.artwork;
            setDocument(std::move(copy));
            perform(DesignCommand::SetArtwork{std::move(layers)}, "Import SVG Reference");
        } catch (...) {
            report(std::current_exception());
            return;
        }
        report(nullptr);
    };
    jobs_->start(
        std::string(vectorReferenceJobKey), [file] { return VectorReferenceArtwork::load(file); }, std::move(loaded),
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
    if (!selectable)
        return;
    selectObjects({});
    setSelectedArtworkID(id);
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
    EditorScreenModel::of(*this).setShowing(EditorSheet::svgImport, true);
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

bool DesignEditorModel::applyVectorImport(const VectorDocument& document, const std::vector<VectorPathMapping>& mappings,
                                          const std::vector<double>& widths,
                                          const std::optional<std::vector<bool>>& included, bool groupByColor,
                                          const Design& expected, double minimumSizeMM)
{
    rebuildScene();
    const std::size_t n = document.shapes.size();
    const std::vector<bool> chosen = included.value_or(std::vector<bool>(n, true));
    if (isReadOnly_ || !(design() == expected) || mappings.size() != n || widths.size() != n || chosen.size() != n ||
        !std::isfinite(minimumSizeMM) || minimumSizeMM < 0 || minimumSizeMM > 1000) {
        setError(std::string("The design changed or is read-only. Reopen the import."));
        return false;
    }
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    if (groupByColor) {
        // Layers and colours numbered by first appearance; shapes of one layer and colour keep
        // their source order.
        std::vector<std::optional<std::string>> layers;
        std::vector<RGB> colors;
        auto number = [](auto& seen, const auto& value) {
            const auto it = std::find(seen.begin(), seen.end(), value);
            if (it != seen.end())
                return static_cast<std::size_t>(it - seen.begin());
            seen.push_back(value);
            return seen.size() - 1;
        };
        std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> keys;
        for (std::size_t i = 0; i < n; ++i)
            keys.emplace_back(number(layers, document.shapes[i].layer), number(colors, document.shapes[i].color), i);
        std::sort(keys.begin(), keys.end());
        for (std::size_t i = 0; i < n; ++i)
            order[i] = std::get<2>(keys[i]);
    }
    const FabricPreset& preset = FabricPreset::named(design().metadata.fabricPresetID);
    std::vector<ColorStop> palette = design().colors;
    std::vector<DesignObject> objects;
    try {
        for (const std::size_t i : order) {
            const auto& shape = document.shapes[i];
            if (!chosen[i] || !(shape.maximumExtentMM() >= minimumSizeMM))
                continue;
            std::int64_t colorIndex = -1;
            for (std::size_t c = 0; c < palette.size() && colorIndex < 0; ++c)
                if (palette[c].rgb == shape.color)
                    colorIndex = static_cast<std::int64_t>(c);
            if (colorIndex < 0) {
                palette.push_back(ColorStop{shape.color, ColorNaming::descriptiveName(shape.color)});
                colorIndex = static_cast<std::int64_t>(palette.size()) - 1;
            }
            for (auto object : shape.objects(mappings[i], widths[i], colorIndex)) {
                object = preset.applying(object);
                object.modifyBase([&](ObjectBase& base) {
                    if (shape.layer)
                        base.name = *shape.layer + " · " + base.name;
                    auto trail = base.decisionTrail.value_or(std::vector<DigitizingDecision>{});
                    trail.emplace_back("Fabric defaults", "The " + preset.name +
                                                              " preset supplied initial stitch settings. " +
                                                              preset.explanation);
                    base.decisionTrail = std::move(trail);
                });
                objects.push_back(std::move(object));
            }
            if (objects.size() > 512)
                throw VectorDocument::Failure::invalid("Import exceeds 512 editable objects");
        }
        // A long travel between two shapes is trimmed, as between the pieces of one shape.
        markTrimsBeforeLongTravel(objects);
        std::int64_t records = 0;
        for (const auto& object : objects) {
            records += static_cast<std::int64_t>(editor::generateObject(object).stitches().size());
            if (records > 2'000'000)
                throw VectorDocument::Failure::invalid("Import exceeds two million generated records");
        }
        if (objects.empty())
            throw VectorDocument::Failure::invalid("No importable geometry");
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return false;
    }
    DesignCommand::Batch batch;
    batch.commands.emplace_back(DesignCommand::SetPalette{std::move(palette)});
    const auto count = static_cast<std::int64_t>(design().objects.size());
    for (std::size_t k = 0; k < objects.size(); ++k)
        batch.commands.emplace_back(DesignCommand::Insert{objects[k], count + static_cast<std::int64_t>(k)});
    perform(DesignCommand(std::move(batch)), "Import " + std::string(rawValue(document.format)));
    if (lastError_)
        return false;
    setSelectedObjectID(objects.front().id());
    setSelectedStitchIndex(std::nullopt);
    setPendingSVG(std::nullopt);
    if (environment_.recordUsage)
        environment_.recordUsage("vectorImports");
    return true;
}

} // namespace qm
