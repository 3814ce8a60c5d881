#pragma once

// The object list of the sheets that work on a chosen set of objects (transform, resize):
// every object of the design in sewing order with whether it is chosen; a locked object is
// listed but cannot be chosen.

#include <set>
#include <string>
#include <vector>

#include "Engine/Model/Design.h"

namespace qm {

struct ObjectChecklistRow {
    Uuid id;
    std::string name;
    bool checked = false;
    bool enabled = true; // false for a locked object
    bool operator==(const ObjectChecklistRow&) const = default;
};

inline std::vector<ObjectChecklistRow> objectChecklistRows(const Design& design, const std::set<Uuid>& chosen)
{
    std::vector<ObjectChecklistRow> rows;
    for (const auto& object : design.objects)
        rows.push_back({object.id(), object.base().name, chosen.contains(object.id()), !object.base().locked});
    return rows;
}

// What "Select All Unlocked" chooses: every visible object that is not locked.
inline std::set<Uuid> visibleUnlockedIDs(const Design& design)
{
    std::set<Uuid> ids;
    for (const auto& object : design.objects)
        if (object.base().visible && !object.base().locked)
            ids.insert(object.id());
    return ids;
}

} // namespace qm
