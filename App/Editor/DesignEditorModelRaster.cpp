// Raster artwork turned into stitches: colour regions as fills and satins, photos as tone fills.
// Both merge their thread colours into the palette and append their objects as one step.

#include <cmath>
#include <map>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Artwork/RasterFillConversion.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Formats/Color/ColorNaming.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/FillPattern.h"
#include "Engine/Production/Checks/FabricPreset.h"

namespace qm {

namespace {

// Upper limit for the running total of one conversion. A total of exactly 2,000,000 passes and one
// more record is refused.
constexpr std::int64_t maxGeneratedRecords = 2'000'000;

// The index of the first equal palette entry, appending the entry when there is none.
std::int64_t mergedIndex(std::vector<ColorStop>& palette, const ColorStop& entry)
{
    // With a palette of A and B, B gives index 1, while a new C is appended and gives index 2.
    // Existing entries keep their places, so colour indexes already in use stay valid.
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (palette[i] == entry)
            return static_cast<std::int64_t>(i);
    palette.push_back(entry);
    return static_cast<std::int64_t>(palette.size()) - 1;
}

} // namespace

bool DesignEditorModel::appendGeneratedObjects(std::vector<ColorStop> palette, const std::vector<DesignObject>& objects,
                                               const std::string& label, const std::string& usageEvent)
{
    DesignCommand::Batch batch;
    // The palette precedes the inserts, because the new objects may refer to colours that were
    // just appended to it.
    batch.commands.emplace_back(DesignCommand::SetPalette{std::move(palette)});
    // Counted once, before the batch changes anything. With five objects in the design, two new
    // ones go to indexes 5 and 6.
    const auto count = static_cast<std::int64_t>(design().objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        batch.commands.emplace_back(DesignCommand::Insert{objects[i], count + static_cast<std::int64_t>(i)});
    perform(DesignCommand(std::move(batch)), label);
    // On a refusal the selection and the pending raster stay as they are and no usage is recorded.
    if (lastError_)
        return false;
    // The first new object becomes the selection. An empty list clears it.
    setSelectedObjectID(objects.empty() ? std::nullopt : std::optional<Uuid>(objects.front().id()));
    setSelectedStitchIndex(std::nullopt);
    setPendingRaster(std::nullopt);
    if (environment_.recordUsage)
        environment_.recordUsage(usageEvent);
    return true;
}

bool DesignEditorModel::addRasterFills(const RasterPreprocessor::Result& raster, double widthMM, double angle,
                                       double smoothingPixels, bool contourFill, bool automaticAngle,
                                       std::optional<double> satinUpToWidthMM, const Design& expected)
{
    rebuildScene();
    // The isfinite test is needed beside the range test because a comparison with NaN is false and
    // would let it through. Angles from -360 to 360 are accepted.
    if (isReadOnly_ || !(design() == expected) || !std::isfinite(angle) || std::abs(angle) > 360) {
        setError(std::string("The design changed or the angle is invalid. Reopen raster preparation."));
        return false;
    }
    const FabricPreset& preset = FabricPreset::named(design().metadata.fabricPresetID);
    FillParameters parameters;
    parameters.angle = angle;
    if (contourFill)
        parameters.patternID = std::string(FillPattern::contourID);
    // A local copy collects the new colours, so an error further down leaves the design's palette
    // untouched.
    std::vector<ColorStop> palette = design().colors;
    std::vector<DesignObject> objects;
    try {
        RasterFillConversion::Options options;
        options.smoothingPixels = smoothingPixels;
        options.automaticAngle = automaticAngle;
        options.satinUpToWidthMM = satinUpToWidthMM;
        objects = RasterFillConversion::objects(raster, widthMM, parameters, options);
        // The colours the objects use, in ascending order, each merged into the palette once.
        std::map<std::int64_t, std::int64_t> mapped;
        // The map first serves as a sorted set of the raster colours in use. The zeros are
        // placeholders that the next loop overwrites.
        for (const auto& object : objects)
            mapped[object.base().colorIndex] = 0;
        for (auto& [index, target] : mapped) {
            // An index outside the raster's palette throws from at(), and the catch below turns it
            // into an error message.
            ColorStop entry = raster.palette.at(static_cast<std::size_t>(index));
            // Generic names are replaced before merging, so the comparison with existing entries
            // is made with the name that will be stored. Entries with a thread keep theirs.
            if (!entry.thread && entry.name && entry.name->starts_with("Artwork color"))
                entry.name = ColorNaming::descriptiveName(entry.rgb);
            // With two colours in the design and objects using raster colours 0 and 3, both new,
            // these map to 2 and 3. Raster colours that no object uses are not added.
            target = mergedIndex(palette, entry);
        }
        std::int64_t records = 0;
        for (auto& object : objects) {
            object = preset.applying(object);
            // Replaces the raster's colour index with the palette's. It must run once per object,
            // since a second lookup would treat a palette index as a raster index.
            object.modifyBase([&](ObjectBase& base) { base.colorIndex = mapped.at(base.colorIndex); });
            // One generation does two jobs: it proves the object can be sewn and gives its record
            // count. Adding up as it goes stops the work at the first object that passes the
            // limit.
            records += static_cast<std::int64_t>(editor::generateObject(object).stitches().size());
            if (records > maxGeneratedRecords)
                throw GenerationError::invalidParameter(
                    "Raster fills exceed two million stitch records. Reduce size or simplify artwork.");
        }
    } catch (const std::exception& error) {
        setError("Could not create raster fills: " + editor::describe(error));
        return false;
    }
    return appendGeneratedObjects(std::move(palette), objects, "Digitize Artwork", "rasterFillsCreated");
}

bool DesignEditorModel::addPhotoFills(const PhotoStitch::Result& photo, const Design& expected)
{
    rebuildScene();
    if (isReadOnly_ || !(design() == expected)) {
        setError(std::string("The design changed. Reopen raster preparation."));
        return false;
    }
    std::vector<ColorStop> palette = design().colors;
    std::vector<std::int64_t> mapped;
    // `mapped` is indexed by the photo's own colour number, so every entry is merged, used or not.
    // Equal entries in the photo share one palette index.
    for (const auto& entry : photo.palette)
        mapped.push_back(mergedIndex(palette, entry));
    // The result is read-only here, so the colour indexes are changed on a copy.
    std::vector<DesignObject> objects = photo.objects;
    try {
        std::int64_t records = 0;
        // Unlike the raster fills, these objects are not passed through the fabric preset. They
        // keep the parameters they came with and only their colour index changes.
        for (auto& object : objects) {
            object.modifyBase(
                [&](ObjectBase& base) { base.colorIndex = mapped.at(static_cast<std::size_t>(base.colorIndex)); });
            records += static_cast<std::int64_t>(editor::generateObject(object).stitches().size());
            if (records > maxGeneratedRecords)
                throw GenerationError::invalidParameter(
                    "The photo exceeds two million stitch records. Use a smaller size or fewer tone steps.");
        }
    } catch (const std::exception& error) {
        setError("Could not create the photo fills: " + editor::describe(error));
        return false;
    }
    return appendGeneratedObjects(std::move(palette), objects, "Photo Fills", "photoFillsCreated");
}

} // namespace qm
