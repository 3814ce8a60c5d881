// Checked replacements of one object.

#include <algorithm>
#include <cctype>
#include <set>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/ObjectOperations.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"

namespace qm {

namespace {

// Runs `check`; false with its sentence in the editor's lastError when it throws.
template <typename Check>
bool passes(DesignEditorModel& model, Check check)
{
    try {
        check();
        return true;
    } catch (const std::exception& error) {
        model.setError(editor::describe(error));
        return false;
    }
}

} // namespace

// An object that is missing or locked, or a read-only editor, gives false without a message, while
// a stale `expected` or a failed generation leaves its sentence in lastError.
bool DesignEditorModel::applyObjectChange(const DesignObject& object, const std::string& label,
                                          const std::optional<DesignObject>& expected)
{
    const auto current = design().object(object.id());
    if (!current || current->base().locked || isReadOnly_)
        return false;
    if (expected && !(*current == *expected)) {
        setError(std::string("The object changed. Reopen its properties before applying."));
        return false;
    }
    // The generated result is thrown away. What counts is that generation does not throw, so an
    // object that cannot be sewn is turned down before it reaches the history.
    if (!passes(*this, [&] { editor::generateObject(object); }))
        return false;
    DesignObject copy = object;
    // Provenance comes from the committed object whatever the caller passed in. The rest of the
    // replacement is taken from the argument.
    copy.modifyBase([&](ObjectBase& base) { base.provenance = current->base().provenance; });
    perform(DesignCommand::ReplaceObject{copy.id(), copy}, label);
    // Nothing is returned by perform here, so a refusal is read from lastError_.
    return !lastError_;
}

} // namespace qm
