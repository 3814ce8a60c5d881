/*
 * The shared base for object edits: some functions build an outcome from a design, and commit puts
 * an outcome into force through the editor. A replacement is generated once before it becomes a
 * command, so one that cannot be sewn ends as a refusal with the generator's reason. commit
 * returns the refusal to its caller, and commitReporting wraps it for callers that want the
 * sentence left in the editor's error text.
 */
#include "App/Editor/ObjectOperations.h"

#include <algorithm>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"

namespace qm::objectOperations {

namespace {

// The edited object in place of `current`, keeping its provenance, when it sews with the default
// generation options; else its sentence.
EditOutcome replacing(const DesignObject& current, const DesignObject& edited)
{
    try {
        // Run only for its exception; the generated stitches are not kept.
        editor::generateObject(edited);
    } catch (const std::exception& error) {
        return EditOutcome::refused(editor::describe(error));
    }
    DesignObject replacement = edited;
    replacement.modifyBase([&](ObjectBase& base) { base.provenance = current.base().provenance; });
    return EditOutcome::perform(DesignCommand::ReplaceObject{replacement.id(), std::move(replacement)});
}

} // namespace

EditOutcome changeObject(const Design& design, const DesignObject& edited, const DesignObject& expected)
{
    const auto current = design.object(edited.id());
    // Comes before the lock test, so an object that was changed and also locked is reported as
    // changed.
    if (!current || !(*current == expected))
        return EditOutcome::refused(objectChangedRefusal);
    if (current->base().locked)
        return EditOutcome::refused(objectLockedRefusal);
    return replacing(*current, edited);
}

EditOutcome replacedObject(const Design& design, const DesignObject& edited,
                           const std::optional<DesignObject>& expected)
{
    const auto current = design.object(edited.id());
    // Missing and locked objects are refused silently here, unlike in changeObject. Without
    // `expected`, whatever state the object has now is replaced.
    if (!current || current->base().locked)
        return EditOutcome::refused("");
    if (expected && !(*current == *expected))
        return EditOutcome::refused(objectChangedRefusal);
    return replacing(*current, edited);
}

bool applyObjectChange(DesignEditorModel& editor, std::uint64_t revision, const DesignObject& edited,
                       const std::string& label, const std::optional<DesignObject>& expected)
{
    // Returns without touching the error text, whereas commitReporting would set the read-only
    // message.
    if (editor.isReadOnly())
        return false;
    return commitReporting(editor, revision, label, replacedObject(editor.design(), edited, expected),
                           objectChangedRefusal);
}

// `index` must be the position of the removed object. The removal comes first, so the first
// replacement lands in the gap and each further one directly behind it: index 2 with two
// replacements fills 2 and 3.
DesignCommand replacementBatch(const Uuid& id, std::size_t index, const std::vector<DesignObject>& replacements)
{
    DesignCommand::Batch batch;
    batch.commands.emplace_back(DesignCommand::Remove{id});
    for (std::size_t k = 0; k < replacements.size(); ++k)
        batch.commands.emplace_back(DesignCommand::Insert{replacements[k], static_cast<std::int64_t>(index + k)});
    return DesignCommand(std::move(batch));
}

bool holdsAnyID(const Design& design, const std::vector<DesignObject>& objects)
{
    // An empty list gives false, so callers that need at least one object test for that
    // themselves.
    return std::any_of(objects.begin(), objects.end(),
                       [&](const DesignObject& object) { return design.indexOf(object.id()).has_value(); });
}

std::optional<std::string> commit(DesignEditorModel& editor, std::uint64_t revision, const std::string& label,
                                  EditOutcome outcome, std::string_view staleRefusal)
{
    // Takes precedence over a refusal already in the outcome, so a read-only document is always
    // answered with this message.
    if (editor.isReadOnly())
        return std::string(DesignEditorModel::readOnlyMessage);
    if (!outcome.command)
        return outcome.refusal;
    // The editor's error text is the only way to learn why a commit failed. It is cleared first,
    // so that text found afterwards comes from this attempt and not from an earlier one.
    const auto before = editor.lastError();
    editor.setError(std::nullopt);
    if (editor.commit(revision, label, std::move(*outcome.command)))
        return std::nullopt;
    if (editor.lastError())
        return editor.lastError();
    // A failure that left no text is taken as an outdated revision. The earlier message is put
    // back because this attempt set none, and the caller decides whether to show the stale
    // sentence.
    editor.setError(before);
    return std::string(staleRefusal);
}

bool commitReporting(DesignEditorModel& editor, std::uint64_t revision, const std::string& label, EditOutcome outcome,
                     std::string_view staleRefusal)
{
    auto refusal = commit(editor, revision, label, std::move(outcome), staleRefusal);
    if (!refusal)
        return true;
    // An empty sentence is a silent refusal: the caller still gets false, but the current error
    // text stays.
    if (!refusal->empty())
        editor.setError(std::move(*refusal));
    return false;
}

} // namespace qm::objectOperations
