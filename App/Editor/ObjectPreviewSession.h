#pragma once

// One live edit of one object (an inspector slider drag, a node drag, a handle drag): the
// committed object it began at and the edit shown in its place, until it ends in one undo step
// or is cancelled.
//
// A plain value of the main thread; the editor holds it and notifies.

#include <optional>

#include "Engine/Editing/DesignCommand.h"
#include "Engine/Model/Design.h"

namespace qm {

class ObjectPreviewSession {
public:
    // Begins at the committed object.
    explicit ObjectPreviewSession(DesignObject original);

    // Both present while the session lives (optional for the editor's field accessors).
    const std::optional<DesignObject>& original() const { return original_; }
    const std::optional<DesignObject>& preview() const { return preview_; }

    // Shows `edited` in place of the original.
    void update(DesignObject edited);

    // The one step of the gesture: the replacement of the original by the edit, when the
    // design still holds the original, it is the selected object and the edit differs.
    // Nothing otherwise.
    std::optional<DesignCommand> commit(const Design& design, const std::optional<Uuid>& selected) const;

private:
    std::optional<DesignObject> original_;
    std::optional<DesignObject> preview_;
};

} // namespace qm
