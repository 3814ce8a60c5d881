/*
 * Works out the object set a click leaves, without changing the selection itself.
 */
#include "App/Editor/EditorSelection.h"

#include "Engine/Model/Design.h"

namespace qm {

bool EditorSelection::selectable(const Design& design, const Uuid& id)
{
    const auto index = design.indexOf(id);
    if (!index)
        return false;
    const ObjectBase& base = design.objects[*index].base();
    return base.visible && !base.locked;
}

std::set<Uuid> EditorSelection::clicked(const Design& design, const std::optional<Uuid>& id, bool extending) const
{
    std::set<Uuid> selection = extending ? objectIDs : std::set<Uuid>{};
    // A hidden, locked or unknown id counts as empty canvas: a plain click clears the set, an
    // extending one keeps it.
    if (id && selectable(design, *id)) {
        if (extending && selection.contains(*id))
            selection.erase(*id);
        else
            selection.insert(*id);
    }
    return selection;
}

} // namespace qm
