/*
 * Carries the inspector's object edits over to the editor's shared operations. Three of the
 * functions pass the editor's current revision along with the change; locking instead builds its
 * own replace command. Checks made here end quietly, while refusals from the shared operations are
 * reported by those operations.
 */
#include "App/Inspector/InspectorEditing.h"

#include "App/Editor/ConversionOperations.h"
#include "App/Editor/ObjectOperations.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditingOperations.h"
#include "Engine/Editing/DesignCommand.h"

namespace qm::inspectorEditing {

bool applyObjectChange(DesignEditorModel& editor, const DesignObject& object, const std::string& label,
                       const std::optional<DesignObject>& expected)
{
    return objectOperations::applyObjectChange(editor, editor.revision(), object, label, expected);
}

void setGeometryLocked(DesignEditorModel& editor, const Uuid& id, bool locked)
{
    // Comes before the checks, so it happens even when the lock state then stays as it is.
    editor.rebuildScene();
    if (editor.isReadOnly())
        return;
    const auto object = editor.design().object(id);
    // Asking for the state the object already has stops here, so it adds no undo step.
    if (!object || object->kind() == DesignObject::Kind::importedStitches || object->base().locked == locked)
        return;
    DesignObject copy = *object;
    copy.modifyBase([&](ObjectBase& base) { base.locked = locked; });
    // Performed directly because applyObjectChange refuses locked objects, which would make
    // unlocking impossible.
    editor.perform(DesignCommand::ReplaceObject{id, copy}, locked ? "Lock Geometry" : "Unlock Geometry");
}

bool convertFillToApplique(DesignEditorModel& editor, const DesignObject& object)
{
    // Anything but an unchanged, unlocked fill of a writable document is passed over silently.
    auto outcome = editingOperations::convertFillToApplique(editor.design(), object);
    // Without a command the outcome is dropped here together with any reason it carries, and
    // nothing is passed to the editor.
    if (!outcome.command || editor.isReadOnly())
        return false;
    return editingOperations::perform(editor, editor.revision(), editingOperations::objectPropertiesLabel,
                                      std::move(outcome), objectOperations::objectChangedRefusal, std::nullopt);
}

bool addParallelRun(DesignEditorModel& editor, const Uuid& id, ParallelOffset::Side side, double distanceMM)
{
    return conversionOperations::addParallelRun(editor, editor.revision(), id, side, distanceMM);
}

} // namespace qm::inspectorEditing
