/*
 * Turns footprint edits into commands in two layers. The functions that take a Design only check
 * it and return an EditOutcome, a command or a refusal sentence, so they leave the design as it
 * is; create, apply and expand hand that outcome to editingOperations::perform with a label and
 * the revision the caller saw. Stitches are generated before adding or expanding to show that the
 * footprint can be sewn, and a generator error becomes the refusal. previewOffset stands apart: it
 * commits no step and shows an edited copy.
 */
#include "App/Editor/FootprintOperations.h"

#include <algorithm>
#include <set>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditingOperations.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Generation/FootprintGeneration.h"

namespace qm::footprintOperations {

namespace {

bool threadValid(const Design& design, const FootprintObject& draft)
{
    return draft.base.colorIndex >= 0 && draft.base.colorIndex < std::int64_t(design.colors.size());
}

bool holdsUnchangedFootprint(const Design& design, const FootprintObject& footprint)
{
    // Compares the whole object, not just its id, so a footprint edited since the caller read it
    // does not match.
    const auto current = design.object(footprint.base.id);
    return current && *current == DesignObject(footprint);
}

} // namespace

std::string createLabel(const FootprintObject& draft)
{
    return draft.mode == FootprintObject::Mode::border ? "Add Border" : "Add Knockdown";
}

EditOutcome createFootprint(const Design& design, const FootprintObject& draft)
{
    if (!threadValid(design, draft))
        return EditOutcome::refused(staleRefusal);
    // Missing ids are left out of `indices`, so fewer indices than source ids means that a source
    // is gone.
    std::vector<std::size_t> indices;
    bool hidden = false;
    for (const auto& id : draft.sourceIDs)
        if (const auto index = design.indexOf(id)) {
            indices.push_back(*index);
            hidden = hidden || !design.objects[*index].base().visible;
        }
    // A repeated id shrinks this set: sources A, A, B give three indices but only two distinct
    // ids, and are refused.
    const std::set<Uuid> distinct(draft.sourceIDs.begin(), draft.sourceIDs.end());
    if (indices.empty() || indices.size() < draft.sourceIDs.size() || distinct.size() != draft.sourceIDs.size() ||
        design.indexOf(draft.base.id) || hidden)
        return EditOutcome::refused(sourcesRefusal);
    try {
        editor::generateObject(DesignObject(draft));
    } catch (const std::exception& error) {
        return EditOutcome::refused(editor::describe(error));
    }
    const bool border = draft.mode == FootprintObject::Mode::border;
    // The refusal above keeps `indices` non-empty, which both searches need. With sources at 2 and
    // 5, a border goes in at 6 and a knockdown at 2.
    const std::size_t at = border ? *std::max_element(indices.begin(), indices.end()) + 1
                                  : *std::min_element(indices.begin(), indices.end());
    return EditOutcome::perform(DesignCommand::Insert{DesignObject(draft), static_cast<std::int64_t>(at)});
}

EditOutcome applyFootprint(const Design& design, const FootprintObject& draft, const FootprintObject& saved)
{
    if (!threadValid(design, draft))
        return EditOutcome::refused(staleRefusal);
    if (draft.base.id != saved.base.id)
        return EditOutcome::refused(objectOperations::objectChangedRefusal);
    return objectOperations::changeObject(design, DesignObject(draft), DesignObject(saved));
}

EditOutcome expandFootprint(const Design& design, const FootprintObject& footprint)
{
    const auto index = design.indexOf(footprint.base.id);
    if (!index || !holdsUnchangedFootprint(design, footprint))
        return EditOutcome::refused(objectOperations::objectChangedRefusal);
    if (footprint.base.locked)
        return EditOutcome::refused(objectOperations::objectLockedRefusal);
    try {
        const auto objects = footprintEditableObjects(footprint);
        // One component id already in use refuses the whole expansion before a batch exists.
        for (const auto& object : objects)
            if (design.indexOf(object.id()))
                return EditOutcome::refused(conflictRefusal);
        editor::generateObject(DesignObject(footprint));
        DesignCommand::Batch batch;
        batch.commands.emplace_back(DesignCommand::Remove{footprint.base.id});
        // The remove has freed the footprint's place, so components start at its old index: two
        // components of a footprint at 3 land at 3 and 4.
        for (std::size_t k = 0; k < objects.size(); ++k)
            batch.commands.emplace_back(DesignCommand::Insert{objects[k], static_cast<std::int64_t>(*index + k)});
        return EditOutcome::perform(std::move(batch));
    } catch (const std::exception& error) {
        return EditOutcome::refused(editor::describe(error));
    }
}

std::optional<Uuid> firstComponentID(const FootprintObject& footprint)
{
    // Lists the components anew; an error here just gives no id, as expandFootprint turns an error
    // from the same call into its refusal.
    try {
        const auto objects = footprintEditableObjects(footprint);
        if (!objects.empty())
            return objects.front().id();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool create(DesignEditorModel& editor, std::uint64_t revision, const FootprintObject& draft)
{
    return editingOperations::perform(editor, revision, createLabel(draft), createFootprint(editor.design(), draft),
                                      staleRefusal, draft.base.id);
}

bool apply(DesignEditorModel& editor, std::uint64_t revision, const FootprintObject& draft,
           const FootprintObject& saved)
{
    // Passes over silently only when the document is editable, still at `revision` and the thread
    // is valid. Otherwise the call goes on to perform, which is given the refusal.
    if (!editor.isReadOnly() && editor.revision() == revision && threadValid(editor.design(), draft) &&
        (draft.base.id != saved.base.id || !holdsUnchangedFootprint(editor.design(), saved)))
        return false;
    return editingOperations::perform(editor, revision, editLabel, applyFootprint(editor.design(), draft, saved),
                                      staleRefusal, std::nullopt);
}

bool expand(DesignEditorModel& editor, std::uint64_t revision, const FootprintObject& footprint)
{
    if (editor.isReadOnly() || editor.revision() != revision || footprint.base.locked ||
        !holdsUnchangedFootprint(editor.design(), footprint))
        return false;
    return editingOperations::perform(editor, revision, expandLabel, expandFootprint(editor.design(), footprint),
                                      staleRefusal, firstComponentID(footprint));
}

bool previewOffset(DesignEditorModel& editor, const FootprintObject& footprint, double offsetMM)
{
    const auto selected = editor.selectedObject();
    // The selected object must equal `footprint` in full, or a drag begun on an older state would
    // be drawn over the newer one.
    if (editor.isReadOnly() || footprint.base.locked || !footprint.base.visible ||
        editor.selectedObjectID() != footprint.base.id || !selected || !(*selected == DesignObject(footprint))) {
        editor.rebuildScene();
        return false;
    }
    FootprintObject edited = footprint;
    edited.offsetMM = offsetMM;
    if (editor.previewObjectChange(DesignObject(std::move(edited))))
        return true;
    editor.rebuildScene();
    return false;
}

} // namespace qm::footprintOperations
