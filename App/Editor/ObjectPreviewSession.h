#pragma once

// One live edit of one object (an inspector slider drag, a node drag, a handle drag): the
// committed object it began at and the edit shown in its place, until it ends in one undo step
// or is cancelled.
//
// Whether an edit can be sewn is learnt from the background scene: each shown edit is tied to
// the scene request that shows it; a delivered scene proves it, a failed one takes it back to
// the last proven edit of the session (or ends the session). A commit proves an edit no scene
// has proved yet in the foreground, once per gesture.
//
// A plain value of the main thread; the editor holds it and notifies.

#include <cstdint>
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

    // Shows `edited` in place of the original; the scene request that shows it follows.
    // `endsOnFailure`: when it cannot be sewn the session ends (node drags) instead of going
    // back to its last proven edit (inspector values).
    void update(DesignObject edited, bool endsOnFailure);
    void shownBy(std::uint64_t request) { request_ = request; }
    // True when the request is the one that shows the current edit.
    bool isShownBy(std::uint64_t request) const { return request_ && *request_ == request; }

    // The scene of the request arrived: the edit it shows can be sewn.
    void proved(std::uint64_t request);
    // The scene of the current edit's request failed. Returns the proven edit to show again
    // (through update and a new request), or nothing when the session should end.
    std::optional<DesignObject> failed();

    // The one step of the gesture: the replacement of the original by the edit, when the
    // design still holds the original, it is the selected object and the edit differs.
    // Nothing otherwise. Throws the generator's error when the edit, visible and not yet
    // proven, cannot be sewn.
    std::optional<DesignCommand> commit(const Design& design, const std::optional<Uuid>& selected) const;

private:
    std::optional<DesignObject> original_;
    std::optional<DesignObject> preview_;
    bool endsOnFailure_ = false;
    std::optional<std::uint64_t> request_;
    bool previewProven_ = true;
    // The last edit of this session a scene proved, other than the original.
    std::optional<DesignObject> lastProven_;
};

} // namespace qm
