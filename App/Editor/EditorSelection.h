#pragma once

// What is selected in an editor: the selected objects, the primary one (the object the
// inspector shows), the selected artwork layer and the selected stitch record of an imported
// block. A plain value; the editor notifies its changes field by field.

#include <cstdint>
#include <optional>
#include <set>

#include "Engine/Foundation/Uuid.h"

namespace qm {

struct Design;

struct EditorSelection {
    std::optional<Uuid> primaryID;
    std::set<Uuid> objectIDs;
    // True while a marquee stores a selection: setting the primary id then leaves the set.
    bool isSettingMarquee = false;
    std::optional<Uuid> artworkID;
    std::optional<std::int64_t> stitchIndex;

    bool operator==(const EditorSelection&) const = default;

    // True when the design holds the object visible and unlocked.
    static bool selectable(const Design& design, const Uuid& id);
    // The object set after a click on `id` (none: the empty canvas); extending toggles it.
    std::set<Uuid> clicked(const Design& design, const std::optional<Uuid>& id, bool extending) const;
};

} // namespace qm
