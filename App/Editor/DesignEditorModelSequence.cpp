// The editor's sewing-order operations and the edits of imported stitch blocks.

#include <algorithm>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Document/ImportedStitchEditing.h"

namespace qm {

void DesignEditorModel::moveObject(const Uuid& id, std::int64_t offset)
{
    const auto index = design_.indexOf(id);
    if (!index)
        return;
    const auto last = static_cast<std::int64_t>(design_.objects.size()) - 1;
    const auto target = std::clamp(static_cast<std::int64_t>(*index) + offset, std::int64_t{0}, last);
    if (target == static_cast<std::int64_t>(*index))
        return;
    perform(DesignCommand::Move{id, target}, "Reorder");
}

void DesignEditorModel::editImportedObjects(const std::string& label, const std::function<void(Design&)>& edit)
{
    Design edited = design_;
    try {
        edit(edited);
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return;
    }
    // The whole object list is replaced, so merges, splits and reorders of any extent are one step.
    DesignCommand::Batch batch;
    for (const auto& object : design_.objects)
        batch.commands.emplace_back(DesignCommand::Remove{object.id()});
    std::int64_t at = 0;
    for (const auto& object : edited.objects)
        batch.commands.emplace_back(DesignCommand::Insert{object, at++});
    perform(DesignCommand(std::move(batch)), label);
}

void DesignEditorModel::regroupByColor(const std::string& label)
{
    editImportedObjects(label, [](Design& design) { qm::regroupByColor(design); });
}

void DesignEditorModel::mergeSelectedWithNext()
{
    if (!selectedObjectID_)
        return;
    const auto index = design_.indexOf(*selectedObjectID_);
    if (!index || *index + 1 >= design_.objects.size())
        return;
    const std::vector<Uuid> ids{*selectedObjectID_, design_.objects[*index + 1].id()};
    editImportedObjects("Merge Blocks", [&ids](Design& design) { mergeImported(design, ids); });
}

bool DesignEditorModel::canUseRunAsSatinSplit() const
{
    if (isReadOnly_ || selectedObjectIDs_.size() != 2)
        return false;
    int runs = 0;
    int satins = 0;
    for (const auto& id : selectedObjectIDs_) {
        const auto object = design_.object(id);
        if (!object || !object->base().visible || object->base().locked)
            return false;
        runs += object->kind() == DesignObject::Kind::run ? 1 : 0;
        satins += object->kind() == DesignObject::Kind::satin ? 1 : 0;
    }
    return runs == 1 && satins == 1;
}

} // namespace qm
