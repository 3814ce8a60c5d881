/*
 * Turns the reviewed shapes of a vector document into design objects and adds them to a design as
 * one undo step. prepareImport does the costly work on copies: it orders and filters the shapes,
 * maps their colours into the palette, converts them and generates their stitches, and returns
 * either a complete result or a refusal. importCommand makes that result a batch command, which
 * commitImport performs only if the document is still at the revision the caller read.
 * conversionProblem runs the same conversion for one shape, so a problem can be shown during
 * review. Failures travel as exceptions inside and leave as sentences.
 */
#include "App/Editor/VectorImportOperations.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/VectorArtworkFile.h"
#include "App/Kit/DialogService.h"
#include "Engine/Formats/Color/ColorNaming.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/TravelTrims.h"
#include "Engine/Production/Checks/FabricPreset.h"

namespace qm::vectorImportOperations {

namespace {

// The shapes in the order they are sewn: source order, or grouped by layer and then colour,
// each numbered by first appearance (shapes of one layer and colour keep their source order).
std::vector<std::size_t> sewingOrder(const VectorDocument& document, bool groupByColor)
{
    const std::size_t n = document.shapes.size();
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    if (!groupByColor)
        return order;
    // Shapes without a layer share the empty optional as their key, so they form a group of their
    // own, placed like the others by first appearance.
    std::vector<std::optional<std::string>> layers;
    std::vector<RGB> colors;
    // Returns the position of a value in the list of values seen so far, appending it when it is
    // new. The lists stay short, so a linear search will do and the value types need only
    // equality.
    auto number = [](auto& seen, const auto& value) {
        const auto it = std::find(seen.begin(), seen.end(), value);
        if (it != seen.end())
            return static_cast<std::size_t>(it - seen.begin());
        seen.push_back(value);
        return seen.size() - 1;
    };
    // Colours are numbered across the whole document, not per layer. Shapes (A, red), (B, blue),
    // (A, blue), (A, red) get the keys (0,0,0), (1,1,1), (0,1,2), (0,0,3), which sort to the order
    // 0, 3, 2, 1.
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> keys;
    for (std::size_t i = 0; i < n; ++i)
        keys.emplace_back(number(layers, document.shapes[i].layer), number(colors, document.shapes[i].color), i);
    // The source index as last key makes every key unique, so std::sort, which is not stable,
    // still keeps shapes of one layer and colour in source order.
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 0; i < n; ++i)
        order[i] = std::get<2>(keys[i]);
    return order;
}

std::string quotedName(const std::string& name) { return "\u201C" + name + "\u201D"; }

// A failure's sentence, led by the shape's name when it does not name it already.
std::string namingShape(const VectorDocument::Shape& shape, const std::string& sentence)
{
    // The search is for the name in its curly quotes, so a short name that merely occurs inside a
    // word of the sentence does not count as named.
    if (sentence.find(quotedName(shape.name)) != std::string::npos)
        return sentence;
    return "Shape " + quotedName(shape.name) + " cannot be sewn: " + sentence;
}

// The shape's objects as the import makes them: tuned to the fabric, named for the shape's
// layer and carrying the fabric's decision.
std::vector<DesignObject> importedObjects(const VectorDocument::Shape& shape, VectorPathMapping mapping, double widthMM,
                                          std::int64_t colorIndex, const FabricPreset& preset)
{
    std::vector<DesignObject> objects;
    for (auto object : shape.objects(mapping, widthMM, colorIndex)) {
        // The preset is applied before the name and decision trail are edited, so both edits land
        // on the tuned object that is returned.
        object = preset.applying(object);
        object.modifyBase([&](ObjectBase& base) {
            if (shape.layer)
                base.name = *shape.layer + " · " + base.name;
            // Decisions the conversion already recorded are kept, and the fabric's entry goes
            // after them.
            auto trail = base.decisionTrail.value_or(std::vector<DigitizingDecision>{});
            trail.emplace_back("Fabric defaults",
                               "The " + preset.name + " preset supplied initial stitch settings. " + preset.explanation);
            base.decisionTrail = std::move(trail);
        });
        objects.push_back(std::move(object));
    }
    return objects;
}

} // namespace

std::optional<std::string> conversionProblem(const std::optional<std::string>& fabricPresetID,
                                             const VectorDocument::Shape& shape, VectorPathMapping mapping,
                                             double widthMM)
{
    // A trial run whose objects are thrown away, so colour index 0 merely fills the parameter. A
    // conversion failure is returned as it is worded, while a stitch generation failure goes
    // through namingShape to make sure the shape is named.
    const FabricPreset& preset = FabricPreset::named(fabricPresetID);
    std::vector<DesignObject> made;
    try {
        made = importedObjects(shape, mapping, widthMM, 0, preset);
    } catch (const CancellationError&) {
        // Cancellation is caught ahead of the general handler and passed on, so a stopped check is
        // not shown as a problem with the shape.
        throw;
    } catch (const std::exception& error) {
        return editor::describe(error);
    }
    for (const auto& object : made) {
        try {
            editor::generateObject(object);
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            return namingShape(shape, editor::describe(error));
        }
    }
    return std::nullopt;
}

std::string undoLabel(const VectorDocument& document)
{
    return "Import " + std::string(rawValue(document.format));
}

PreparedImport prepareImport(std::vector<ColorStop> palette, const std::optional<std::string>& fabricPresetID,
                             const VectorDocument& document, const ImportChoices& choices)
{
    const std::size_t n = document.shapes.size();
    const std::vector<bool> chosen = choices.included.value_or(std::vector<bool>(n, true));
    const double minimum = choices.minimumSizeMM;
    // The lists are indexed by shape number below, so their lengths must match before anything is
    // read. The finite test is needed because NaN would pass both range comparisons.
    if (choices.mappings.size() != n || choices.widths.size() != n || chosen.size() != n || !std::isfinite(minimum) ||
        minimum < 0 || minimum > 1000)
        return {{}, {}, std::string(staleRefusal)};
    const FabricPreset& preset = FabricPreset::named(fabricPresetID);
    // This list and the one below grow together, one source entry per object, so that objects[k]
    // came from shape sources[k].
    std::vector<DesignObject> objects;
    // The shape each object was made from, to name it when its stitches fail.
    std::vector<std::size_t> sources;
    try {
        for (const std::size_t i : sewingOrder(document, choices.groupByColor)) {
            const auto& shape = document.shapes[i];
            // Written as a negated comparison so that a shape whose extent is NaN is skipped too.
            // An extent exactly at the minimum is kept.
            if (!chosen[i] || !(shape.maximumExtentMM() >= minimum))
                continue;
            std::int64_t colorIndex = -1;
            // The loop ends at the first match, so if the palette holds a colour twice, the lower
            // index is used.
            for (std::size_t c = 0; c < palette.size() && colorIndex < 0; ++c)
                if (palette[c].rgb == shape.color)
                    colorIndex = static_cast<std::int64_t>(c);
            if (colorIndex < 0) {
                // A new colour joins the local palette at once, so later shapes of the same colour
                // find it. With three colours present, the first new one gets index 3.
                palette.push_back(ColorStop{shape.color, ColorNaming::descriptiveName(shape.color)});
                colorIndex = static_cast<std::int64_t>(palette.size()) - 1;
            }
            for (auto& object : importedObjects(shape, choices.mappings[i], choices.widths[i], colorIndex, preset)) {
                objects.push_back(std::move(object));
                sources.push_back(i);
            }
            // Checked after each shape, so a large import stops early instead of converting the
            // rest. Exactly 512 objects are accepted.
            if (objects.size() > 512)
                throw VectorDocument::Failure::invalid("Import exceeds 512 editable objects");
        }
        // Travel between two shapes that would show over bare fabric is trimmed, as between
        // the pieces of one shape.
        markTrimsBeforeVisibleTravel(objects);
        std::int64_t records = 0;
        // Stitches are generated only after the trims are marked, so the count is taken from the
        // objects as they will be inserted. Each block is dropped after counting, which keeps just
        // one in memory at a time.
        for (std::size_t k = 0; k < objects.size(); ++k) {
            StitchBlock block;
            try {
                block = editor::generateObject(objects[k]);
            } catch (const GenerationError& error) {
                // Only generation errors are reworded with the shape's name; others reach the
                // outer handler with their own text.
                throw GenerationError::invalidParameter(namingShape(document.shapes[sources[k]], error.message()));
            }
            records += static_cast<std::int64_t>(block.stitches().size());
            if (records > 2'000'000)
                throw VectorDocument::Failure::invalid("Import exceeds two million generated records");
        }
        // Reached with no objects when every shape was left out, fell below the minimum size or
        // yielded nothing.
        if (objects.empty())
            throw VectorDocument::Failure::invalid("No importable geometry");
    } catch (const std::exception& error) {
        // Partly built objects and palette are dropped, so a refusal never carries half an import.
        return {{}, {}, editor::describe(error)};
    }
    return {std::move(palette), std::move(objects), {}};
}

EditOutcome importCommand(const Design& design, const PreparedImport& prepared)
{
    if (!prepared.refusal.empty())
        return EditOutcome::refused(prepared.refusal);
    DesignCommand::Batch batch;
    // The palette comes first because the inserted objects may use colour indices that exist only
    // in the new one.
    batch.commands.emplace_back(DesignCommand::SetPalette{prepared.palette});
    const auto count = static_cast<std::int64_t>(design.objects.size());
    // Each insert counts on the ones before it: with 5 objects in the design, three new ones go to
    // positions 5, 6 and 7, which appends them in sewing order.
    for (std::size_t k = 0; k < prepared.objects.size(); ++k)
        batch.commands.emplace_back(DesignCommand::Insert{prepared.objects[k], count + static_cast<std::int64_t>(k)});
    return EditOutcome::perform(DesignCommand(std::move(batch)));
}

std::optional<VectorDocument> readVectorArtwork(DesignEditorModel& editor, const std::filesystem::path& file)
{
    if (editor.isReadOnly())
        return std::nullopt;
    try {
        return readVectorArtworkFile(file);
    } catch (const std::exception& error) {
        editor.setError(editor::describe(error));
        return std::nullopt;
    }
}

void beginArtworkLesson(DesignEditorModel& editor, const std::filesystem::path& file)
{
    // A lesson that is already running is kept rather than replaced.
    if (!editor.lessonSession() && editor.environment().beginLesson)
        editor.setLessonSession(editor.environment().beginLesson(file));
}

std::optional<std::filesystem::path> chooseVectorArtworkFile(DesignEditorModel& editor)
{
    const auto& dialogs = editor.environment().dialogs;
    if (editor.isReadOnly() || !dialogs)
        return std::nullopt;
    const auto& extensions = DesignEditorModel::vectorArtworkExtensions();
    const auto files = dialogs->openFiles({.title = "Choose SVG, PDF, Illustrator (PDF-compatible) or DXF artwork.",
                                           .filters = {{"Vector artwork", {extensions.begin(), extensions.end()}}},
                                           .multiple = false});
    if (files.empty())
        return std::nullopt;
    return files.front();
}

bool commitImport(DesignEditorModel& editor, std::uint64_t revision, const VectorDocument& document,
                  const PreparedImport& prepared)
{
    editor.rebuildScene();
    // The prepared palette replaces the whole palette of the design. Committed at a later
    // revision, it would undo colour changes made since the import was prepared.
    if (editor.isReadOnly() || editor.revision() != revision) {
        editor.setError(std::string(staleRefusal));
        return false;
    }
    EditOutcome outcome = importCommand(editor.design(), prepared);
    const auto refusal =
        objectOperations::commit(editor, revision, undoLabel(document), std::move(outcome), staleRefusal);
    if (refusal) {
        // A refusal may come without a sentence; the stale message then stands in, so the user
        // still sees why nothing was imported.
        editor.setError(refusal->empty() ? std::string(staleRefusal) : *refusal);
        return false;
    }
    // front() needs at least one object. prepareImport refuses an empty import, and importCommand
    // passes that refusal on, so an import that got this far has one.
    editor.setSelectedObjectID(prepared.objects.front().id());
    editor.setSelectedStitchIndex(std::nullopt);
    if (editor.environment().recordUsage)
        editor.environment().recordUsage("vectorImports");
    return true;
}

bool applyVectorImport(DesignEditorModel& editor, const VectorDocument& document, const ImportChoices& choices,
                       std::uint64_t revision)
{
    // Checked before preparing, to spare the costly conversion when the commit would be refused
    // anyway; commitImport checks again.
    if (editor.isReadOnly() || editor.revision() != revision) {
        editor.rebuildScene();
        editor.setError(std::string(staleRefusal));
        return false;
    }
    const Design& design = editor.design();
    return commitImport(editor, revision, document,
                        prepareImport(design.colors, design.metadata.fabricPresetID, document, choices));
}

} // namespace qm::vectorImportOperations
