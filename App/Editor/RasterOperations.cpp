#include "App/Editor/RasterOperations.h"

#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Kit/LatestJobs.h"
#include "App/Kit/MainThread.h"
#include "Engine/Artwork/ArtworkFileLoading.h"
#include "Engine/Artwork/RasterFillConversion.h"
#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Formats/Color/ColorNaming.h"
#include "Engine/Generation/FillPattern.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Production/Checks/FabricPreset.h"

namespace qm::rasterOperations {

namespace {

constexpr const char* creationJobKey = "rasterCreation";

// The index of the first equal palette entry, appending the entry when there is none.
std::int64_t mergedPaletteIndex(std::vector<ColorStop>& palette, const ColorStop& entry)
{
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (palette[i] == entry)
            return static_cast<std::int64_t>(i);
    palette.push_back(entry);
    return static_cast<std::int64_t>(palette.size()) - 1;
}

// The palette, then every object after the design's own, as one batch.
GeneratedObjects appendedObjects(const Design& design, std::vector<ColorStop> palette,
                                 const std::vector<DesignObject>& objects)
{
    DesignCommand::Batch batch;
    batch.commands.emplace_back(DesignCommand::SetPalette{std::move(palette)});
    const auto count = static_cast<std::int64_t>(design.objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        batch.commands.emplace_back(DesignCommand::Insert{objects[i], count + static_cast<std::int64_t>(i)});
    return {EditOutcome::perform(DesignCommand(std::move(batch))),
            objects.empty() ? std::nullopt : std::optional<Uuid>(objects.front().id())};
}

// Generates every object's stitches in order, failing with `sentence` once their records
// together pass the cap.
void proveWithinRecordCap(const std::vector<DesignObject>& objects, const char* sentence)
{
    std::int64_t records = 0;
    for (const auto& object : objects) {
        records += static_cast<std::int64_t>(editor::generateObject(object).stitches().size());
        if (records > maximumRecords)
            throw GenerationError::invalidParameter(sentence);
    }
}

bool validRowAngle(double angle)
{
    return std::isfinite(angle) && std::abs(angle) <= 360;
}

// The editor's latest-only check, owned by the editor so that it ends with it.
class RasterCreation final : public QObject {
public:
    explicit RasterCreation(DesignEditorModel& editor) : QObject(&editor), jobs(this) {}
    LatestJobs jobs;

    static RasterCreation& of(DesignEditorModel& editor)
    {
        for (auto* child : editor.children())
            if (auto* made = dynamic_cast<RasterCreation*>(child))
                return *made;
        return *new RasterCreation(editor);
    }
};

void refuseCreation(DesignEditorModel& editor, const std::string& sentence, const Finished& finished)
{
    editor.setError(sentence);
    if (finished)
        finished(sentence);
}

// A creation's report, made exactly once. A job that ends without delivering (superseded,
// cancelled, or its editor gone) drops its last copy, possibly off the main thread; the
// report then goes to the main thread with the sentence that says why.
class ReportOnce {
public:
    ReportOnce(Finished finished, QPointer<DesignEditorModel> editor)
        : finished_(std::move(finished)), editor_(std::move(editor))
    {
    }
    ReportOnce(const ReportOnce&) = delete;
    ReportOnce& operator=(const ReportOnce&) = delete;
    ~ReportOnce()
    {
        if (!finished_)
            return;
        postToMain(QCoreApplication::instance(), [finished = std::move(finished_), editor = std::move(editor_)] {
            finished(std::string(editor ? stoppedRefusal : closedRefusal));
        });
    }

    void operator()(std::optional<std::string> refusal)
    {
        if (auto finished = std::exchange(finished_, nullptr))
            finished(std::move(refusal));
    }

private:
    Finished finished_;
    QPointer<DesignEditorModel> editor_;
};

// Runs `check` off the main thread and commits its outcome at `revision`.
// Counts `usageEvent` once the objects are in.
void checkAndCommitCreation(DesignEditorModel& editor, std::function<GeneratedObjects()> check, std::string_view label,
                            std::string_view staleRefusal, std::string_view usageEvent, std::uint64_t revision,
                            Finished finishedOnce)
{
    QPointer<DesignEditorModel> target(&editor);
    const std::string labelText(label);
    const std::string stale(staleRefusal);
    const std::string event(usageEvent);
    const auto report = std::make_shared<ReportOnce>(std::move(finishedOnce), target);
    const Finished finished = [report](std::optional<std::string> refusal) { (*report)(std::move(refusal)); };
    RasterCreation::of(editor).jobs.start(
        creationJobKey, std::move(check),
        [target, labelText, stale, event, revision, finished](GeneratedObjects generated) {
            if (!target) {
                finished(std::string(closedRefusal));
                return;
            }
            if (target->revision() != revision) {
                refuseCreation(*target, stale, finished);
                return;
            }
            const auto refusal =
                objectOperations::commit(*target, revision, labelText, std::move(generated.outcome), stale);
            if (refusal) {
                refuseCreation(*target, *refusal, finished);
                return;
            }
            target->setError(std::nullopt);
            target->setSelectedObjectID(generated.first);
            target->setSelectedStitchIndex(std::nullopt);
            if (const auto& record = target->environment().recordUsage)
                record(event);
            if (finished)
                finished(std::nullopt);
        },
        [target, finished](const std::exception& error) {
            if (target)
                refuseCreation(*target, editor::describe(error), finished);
            else
                finished(std::string(closedRefusal));
        });
}

} // namespace

GeneratedObjects rasterFills(const Design& design, const RasterPreprocessor::Result& raster, const FillChoices& choices)
{
    if (!validRowAngle(choices.angle))
        return {EditOutcome::refused(fillsStaleRefusal), std::nullopt};
    const FabricPreset& preset = FabricPreset::named(design.metadata.fabricPresetID);
    FillParameters parameters;
    parameters.angle = choices.angle;
    if (choices.contour)
        parameters.patternID = std::string(FillPattern::contourID);
    std::vector<ColorStop> palette = design.colors;
    std::vector<DesignObject> objects;
    try {
        RasterFillConversion::Options options;
        options.smoothingPixels = choices.smoothingPixels;
        options.automaticAngle = choices.automaticAngle;
        options.satinUpToWidthMM = choices.satinUpToWidthMM;
        objects = RasterFillConversion::objects(raster, choices.widthMM, parameters, options);
        // The colours the objects use, in ascending order, each merged into the palette once.
        std::map<std::int64_t, std::int64_t> mapped;
        for (const auto& object : objects)
            mapped[object.base().colorIndex] = 0;
        for (auto& [index, target] : mapped) {
            ColorStop entry = raster.palette.at(static_cast<std::size_t>(index));
            if (!entry.thread && entry.name && entry.name->starts_with("Artwork color"))
                entry.name = ColorNaming::descriptiveName(entry.rgb);
            target = mergedPaletteIndex(palette, entry);
        }
        for (auto& object : objects) {
            object = preset.applying(object);
            object.modifyBase([&](ObjectBase& base) { base.colorIndex = mapped.at(base.colorIndex); });
        }
        proveWithinRecordCap(objects,
                             "Raster fills exceed two million stitch records. Reduce size or simplify artwork.");
    } catch (const std::exception& error) {
        return {EditOutcome::refused("Could not create raster fills: " + editor::describe(error)), std::nullopt};
    }
    return appendedObjects(design, std::move(palette), objects);
}

GeneratedObjects photoFills(const Design& design, const PhotoStitch::Result& photo)
{
    std::vector<ColorStop> palette = design.colors;
    std::vector<std::int64_t> mapped;
    for (const auto& entry : photo.palette)
        mapped.push_back(mergedPaletteIndex(palette, entry));
    std::vector<DesignObject> objects = photo.objects;
    try {
        for (auto& object : objects)
            object.modifyBase(
                [&](ObjectBase& base) { base.colorIndex = mapped.at(static_cast<std::size_t>(base.colorIndex)); });
        proveWithinRecordCap(objects,
                             "The photo exceeds two million stitch records. Use a smaller size or fewer tone steps.");
    } catch (const std::exception& error) {
        return {EditOutcome::refused("Could not create the photo fills: " + editor::describe(error)), std::nullopt};
    }
    return appendedObjects(design, std::move(palette), objects);
}

std::optional<RasterArtworkFile> readRasterArtwork(DesignEditorModel& editor, const std::filesystem::path& file)
{
    if (editor.isReadOnly())
        return std::nullopt;
    std::optional<Bytes> data;
    try {
        data = readArtworkFile(file, RasterArtwork::maxBytes);
    } catch (const std::exception& error) {
        editor.setError(editor::describe(error));
        return std::nullopt;
    }
    if (!data) {
        editor.setError(std::string("Artwork exceeds 20 MB."));
        return std::nullopt;
    }
    return RasterArtworkFile{file.filename().string(), std::move(*data)};
}

void createRasterFills(DesignEditorModel& editor, RasterPreprocessor::Result raster, FillChoices choices,
                       std::uint64_t revision, Finished finished)
{
    if (editor.isReadOnly() || editor.revision() != revision || !validRowAngle(choices.angle)) {
        RasterCreation::of(editor).jobs.cancel(creationJobKey);
        refuseCreation(editor, std::string(fillsStaleRefusal), finished);
        return;
    }
    auto check = [design = editor.design(), raster = std::move(raster), choices] {
        return rasterFills(design, raster, choices);
    };
    checkAndCommitCreation(editor, std::move(check), fillsLabel, fillsStaleRefusal, "rasterFillsCreated", revision,
                           std::move(finished));
}

void createPhotoStitch(DesignEditorModel& editor, PhotoStitch::Result photo, std::uint64_t revision, Finished finished)
{
    if (editor.isReadOnly() || editor.revision() != revision) {
        RasterCreation::of(editor).jobs.cancel(creationJobKey);
        refuseCreation(editor, std::string(photoStaleRefusal), finished);
        return;
    }
    auto check = [design = editor.design(), photo = std::move(photo)] { return photoFills(design, photo); };
    checkAndCommitCreation(editor, std::move(check), photoLabel, photoStaleRefusal, "photoFillsCreated", revision,
                           std::move(finished));
}

bool isCreating(DesignEditorModel& editor)
{
    return RasterCreation::of(editor).jobs.isBusy(creationJobKey);
}

void cancelCreation(DesignEditorModel& editor)
{
    RasterCreation::of(editor).jobs.cancel(creationJobKey);
}

} // namespace qm::rasterOperations
