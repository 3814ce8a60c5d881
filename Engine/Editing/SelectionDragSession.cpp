#include "Engine/Editing/SelectionDragSession.h"

#include <utility>
#include <variant>

#include "Engine/Editing/ObjectTransforms.h"

namespace qm {

SelectionDragSession::SelectionDragSession(Design design, std::set<Uuid> ids)
    : original_(std::move(design)), ids_(std::move(ids)), shown_(original_)
{
}

const Design& SelectionDragSession::update(const SelectionDrag& drag)
{
    std::optional<AffineTransformMM> transform = plainTransform(drag);
    if (!transform) {
        const auto& scale = std::get<SelectionDrag::Scale>(drag.value);
        checkResizeArguments(ids_, scale.x, scale.y, std::nullopt);
        // The selection's extent is that of the design at the press: measured once.
        if (!bounds_)
            bounds_ = selectionBounds(original_, ids_);
        if (!*bounds_)
            throw ResizeError::unknownExtent();
        transform = resizeTransform(scale.x, scale.y, scale.pivot, **bounds_);
    }
    // Every drag counts from the press, and always reaches the same objects: only those are
    // replaced, the rest of the shown design stays as it was copied at the press.
    for (auto& [position, object] : transformedObjects(original_, ids_, *transform))
        shown_.objects[position] = std::move(object);
    drag_ = drag;
    outcome_.reset();
    return shown_;
}

const SelectionDragSession::Outcome& SelectionDragSession::outcome()
{
    if (outcome_)
        return *outcome_;
    if (!drag_ || !std::holds_alternative<SelectionDrag::Scale>(drag_->value)) {
        // A move or rotation is only a transform: what is shown is what applyDrag gives.
        outcome_ = Outcome{shown_, std::nullopt};
    } else {
        Outcome result{original_, std::nullopt};
        result.report = applyDrag(result.design, *drag_, ids_);
        outcome_ = std::move(result);
    }
    return *outcome_;
}

} // namespace qm
