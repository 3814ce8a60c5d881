/*
 * Measures, reviews and resizes sets of objects, and changes underlays as suggested. The work is
 * done on a copy of the design whose requested objects are unlocked first and locked again last;
 * resizeCommand then compares that copy with the design and turns the differences into one batch.
 * resizeSelection and applyUnderlaySuggestions carry such an outcome to the editor, bound to the
 * revision the caller saw. resizeToHoop stands apart: it writes straight to the design it is given
 * and reports failure by throwing.
 */
#include "App/Editor/ResizeOperations.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Editing/CoverSpacing.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Generation/GenerationError.h"
#include "Render/Scene/StitchScene.h"

namespace qm::resizeOperations {

std::optional<FBounds> sewnBounds(const Design& design, const StitchScene* scene, const std::set<Uuid>& ids)
{
    std::optional<FBounds> bounds;
    // Remembers whose stitches were counted, so that the outline pass below doesn't add the same
    // object a second time.
    std::set<Uuid> measured;
    if (scene) {
        const auto& segments = scene->segments();
        for (const auto& range : scene->objectRanges()) {
            if (!ids.contains(range.objectID) || range.segments.isEmpty())
                continue;
            measured.insert(range.objectID);
            // The range is clamped to the segment list at both ends: a range from -2 to 5 over
            // three segments visits 0, 1 and 2.
            const auto last = std::min<std::int64_t>(range.segments.upperBound, static_cast<std::int64_t>(segments.size()));
            for (auto i = std::max<std::int64_t>(range.segments.lowerBound, 0); i < last; ++i) {
                const auto& segment = segments[static_cast<std::size_t>(i)];
                for (const auto& point : {segment.a, segment.b})
                    unite(bounds, FBounds{point.x, point.y, point.x, point.y});
            }
        }
    }
    // Requested objects without stitches in the scene, and all of them when there is no scene,
    // count with their geometry.
    for (const auto& object : design.objects)
        if (ids.contains(object.id()) && !measured.contains(object.id()))
            unite(bounds, geometryBounds(object));
    return bounds;
}

// Selected ids that the design no longer holds are dropped. When none is left, the result is the
// same as for an empty selection: the ids of the whole design.
std::set<Uuid> defaultIDs(const Design& design, const std::set<Uuid>& selected)
{
    std::set<Uuid> ids;
    for (const auto& object : design.objects)
        if (selected.contains(object.id()))
            ids.insert(object.id());
    if (!ids.empty())
        return ids;
    for (const auto& object : design.objects)
        ids.insert(object.id());
    return ids;
}

namespace {

// The design with the requested objects unlocked, and the ids of those that were locked. A lock
// keeps an object from being edited on its own; a resize that names it (the whole design, when
// nothing is selected) takes it along so that the design keeps together.
std::pair<Design, std::set<Uuid>> unlockedForResize(const Design& design, const std::set<Uuid>& ids)
{
    Design copy = design;
    std::set<Uuid> locked;
    // Objects that were unlocked to begin with stay out of the set, so that relocking can't lock
    // something the user had left open.
    for (auto& object : copy.objects)
        if (object.base().locked && ids.contains(object.id())) {
            locked.insert(object.id());
            object.modifyBase([](ObjectBase& base) { base.locked = false; });
        }
    return {std::move(copy), std::move(locked)};
}

} // namespace

ResizeReport review(const Design& design, const ResizeRequest& request)
{
    // The resize is previewed on the unlocked copy, as resized() does it, so that both treat
    // locked objects alike.
    const auto unlocked = unlockedForResize(design, request.ids);
    return resizePreview(unlocked.first, request.ids, request.scaleX, request.scaleY, request.mode, std::nullopt,
                         ResizeLimits::recordsPerBlock, request.targetSpacingMM, request.adaptLetteringUnderlay);
}

std::pair<Design, ResizeReport> resized(const Design& design, const ResizeRequest& request)
{
    auto [copy, locked] = unlockedForResize(design, request.ids);
    ResizeReport report = resize(copy, request.ids, request.scaleX, request.scaleY, request.mode, std::nullopt,
                                 ResizeLimits::recordsPerBlock, request.targetSpacingMM,
                                 request.adaptLetteringUnderlay);
    // Applied while the copy is still unlocked, and before the comparison in resizeCommand, so
    // that resize and underlay end up in the same replacement.
    if (request.applyUnderlay && !report.underlaySuggestions.empty())
        applyUnderlaySuggestions(copy, report.underlaySuggestions);
    // The locks go back on by id as the last change. Left off, a locked object would differ from
    // the design by its lock alone, and the batch would unlock it.
    for (auto& object : copy.objects)
        if (locked.contains(object.id()))
            object.modifyBase([](ObjectBase& base) { base.locked = true; });
    return {std::move(copy), std::move(report)};
}

Resized resizeCommand(const Design& design, const ResizeRequest& request)
{
    // Optional because the value is made inside the try block but read after it.
    std::optional<std::pair<Design, ResizeReport>> result;
    try {
        result = resized(design, request);
    } catch (const std::exception& error) {
        return {EditOutcome::refused(editor::describe(error)), std::nullopt};
    }
    DesignCommand::Batch batch;
    for (const auto& object : result->first.objects) {
        if (!request.ids.contains(object.id()))
            continue;
        // Objects equal to the design's are skipped: if two of five requested objects changed, the
        // batch holds two replacements.
        const auto current = design.object(object.id());
        if (current && *current == object)
            continue;
        batch.commands.emplace_back(DesignCommand::ReplaceObject{object.id(), object});
    }
    // An outcome with neither command nor refusal, but with a report, means that the resize
    // succeeded and changed nothing. A failure above has a refusal and no report; resizeSelection
    // tells the cases apart by this.
    if (batch.commands.empty())
        return {EditOutcome{}, std::move(result->second)};
    return {EditOutcome::perform(DesignCommand(std::move(batch))), std::move(result->second)};
}

ResizeResult resizeSelection(DesignEditorModel& editor, std::uint64_t revision, const ResizeRequest& request)
{
    if (editor.isReadOnly() || request.ids.empty())
        return {std::nullopt, {}};
    // Checked before any work, so that the resize isn't computed for a design other than the one
    // reviewed.
    if (editor.revision() != revision)
        return {std::nullopt, std::string(fallbackRefusal)};
    auto result = resizeCommand(editor.design(), request);
    if (!result.report) {
        // The engine's or the underlay's sentence, also where the editor keeps its last error.
        auto refusal = result.outcome.refusal.empty() ? std::string(fallbackRefusal) : result.outcome.refusal;
        editor.setError(refusal);
        return {std::nullopt, std::move(refusal)};
    }
    // Nothing changed: the report stands and no step is recorded.
    if (!result.outcome.command)
        return {std::move(result.report), {}};
    // The outcome is moved away here while the report stays in `result`, to be returned once the
    // commit is through.
    auto refusal = objectOperations::commit(editor, revision, std::string(undoLabel), std::move(result.outcome),
                                            fallbackRefusal);
    if (refusal)
        return {std::nullopt, refusal->empty() ? std::string(fallbackRefusal) : *refusal};
    return {std::move(result.report), {}};
}

ResizeReport resizeToHoop(Design& design, const Hoop& hoop, ResizeMode mode)
{
    // Hidden locked objects don't stop the resize, since the test asks for visible and locked
    // together.
    for (const auto& object : design.objects)
        if (object.base().visible && object.base().locked)
            throw GenerationError::invalidParameter(std::string(hoopLockedRefusal));
    // Fitting and hoop change happen on a copy that is assigned at the end, so an exception from
    // resizeToFit leaves the caller's design as it was.
    Design copy = design;
    ResizeReport report = resizeToFit(copy, hoop, mode, ResizeLimits::recordsPerBlock);
    copy.hoop = hoop;
    design = std::move(copy);
    return report;
}

EditOutcome underlayCommand(const Design& design, const std::vector<UnderlaySuggestion>& suggestions)
{
    if (suggestions.empty())
        return EditOutcome::refused("");
    Design copy = design;
    try {
        qm::applyUnderlaySuggestions(copy, suggestions);
    } catch (const std::exception& error) {
        return EditOutcome::refused(editor::describe(error));
    }
    // A set, so that two suggestions for the same object lead to one replacement, which carries
    // both changes.
    std::set<Uuid> named;
    for (const auto& suggestion : suggestions)
        named.insert(suggestion.objectID);
    DesignCommand::Batch batch;
    for (const auto& object : copy.objects)
        if (named.count(object.id()))
            batch.commands.emplace_back(DesignCommand::ReplaceObject{object.id(), object});
    return EditOutcome::perform(DesignCommand(std::move(batch)));
}

bool applyUnderlaySuggestions(DesignEditorModel& editor, std::uint64_t revision,
                              const std::vector<UnderlaySuggestion>& suggestions)
{
    if (editor.isReadOnly())
        return false;
    EditOutcome outcome = underlayCommand(editor.design(), suggestions);
    // No command has two causes: an empty refusal for an empty list, which passes silently, and a
    // sentence for suggestions that failed to apply, which also dismisses the pending ones.
    if (!outcome.command) {
        if (!outcome.refusal.empty()) {
            editor.dismissUnderlaySuggestions();
            editor.setError(std::move(outcome.refusal));
        }
        return false;
    }
    // A refusal at this point sets the error but doesn't dismiss the pending suggestions here.
    if (auto refusal = objectOperations::commit(editor, revision, "Suggested Underlay", std::move(outcome),
                                                "The design changed. Review the underlay suggestions again.")) {
        editor.setError(std::move(*refusal));
        return false;
    }
    return true;
}

} // namespace qm::resizeOperations
