#pragma once

// One pointer drag on the selection frame, from press to release.
//
// Each pointer move shows the drag on a copy of the design at the price of a plain transform:
// a scale carries the stitches of imported blocks along with the design instead of resampling
// them, and works out no advisories. The full resize (resampling, record counts, advisories)
// runs only when its outcome is asked for, once per drag: the caller may ask at its own pace
// while the pointer moves (for instance when it rests) and asks once when the drag ends. That
// outcome is always applyDrag of the last shown drag on the design as it was at the press.

#include <optional>
#include <set>

#include "Engine/Editing/DesignResize.h"
#include "Engine/Editing/SelectionHandles.h"
#include "Engine/Geometry/FBounds.h"
#include "Engine/Model/Design.h"

namespace qm {

class SelectionDragSession {
public:
    struct Outcome {
        Design design;
        // The resize report of a scale; nothing for a move or a rotation.
        std::optional<ResizeReport> report;

        bool operator==(const Outcome&) const = default;
    };

    // `design` as it is when the drag begins; `ids` the selected objects.
    SelectionDragSession(Design design, std::set<Uuid> ids);

    // The design with the drag applied for display. A move or a rotation is applied exactly as
    // applyDrag does. A scale runs the resize's checks and transforms the selection with the
    // resize's transform; imported blocks keep their records. Fails with the errors of those
    // steps; a failed drag is not taken, and the last shown drag stays current.
    const Design& update(const SelectionDrag& drag);

    // The last shown drag, if any.
    const std::optional<SelectionDrag>& drag() const { return drag_; }

    // applyDrag of the last shown drag on the design at the press (that design unchanged when
    // no drag was shown), worked out on first request and kept until the next update. Fails
    // with applyDrag's errors (a scale may still fail to resample), which are not kept.
    const Outcome& outcome();

private:
    Design original_;
    std::set<Uuid> ids_;
    std::optional<std::optional<FBounds>> bounds_;
    std::optional<SelectionDrag> drag_;
    Design shown_;
    std::optional<Outcome> outcome_;
};

} // namespace qm
