#pragma once

// The nine handles of a selection frame, pointer drags on it as moves, scales and
// rotations, and applying such a drag to the selected objects.

#include <array>
#include <optional>
#include <set>
#include <string_view>
#include <variant>

#include "Engine/Editing/DesignResize.h"
#include "Engine/Geometry/AffineTransformMM.h"
#include "Engine/Geometry/FBounds.h"
#include "Engine/Geometry/FPoint.h"
#include "Engine/Model/Design.h"

namespace qm {

enum class SelectionHandle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left, rotate };

inline constexpr std::array<SelectionHandle, 9> allSelectionHandles = {
    SelectionHandle::topLeft,    SelectionHandle::top,    SelectionHandle::topRight,
    SelectionHandle::right,      SelectionHandle::bottomRight, SelectionHandle::bottom,
    SelectionHandle::bottomLeft, SelectionHandle::left,   SelectionHandle::rotate};

std::string_view rawText(SelectionHandle handle);
std::optional<SelectionHandle> selectionHandle(std::string_view rawText);
bool isCorner(SelectionHandle handle);
// Where the handle sits on the bounds; the rotation handle stands `rotateOffsetMM` above the
// middle of the top edge.
FPoint position(SelectionHandle handle, const FBounds& bounds, double rotateOffsetMM);
// The point that stays put while the handle is dragged.
FPoint opposite(SelectionHandle handle, const FBounds& bounds);

struct SelectionDrag {
    // A side of the selection keeps at least this, or 1% of its length when that is more.
    static constexpr double minimumSideMM = 0.5;

    struct Move {
        double dx = 0;
        double dy = 0;
        bool operator==(const Move&) const = default;
    };
    struct Scale {
        double x = 1;
        double y = 1;
        FPoint pivot;
        bool operator==(const Scale&) const = default;
    };
    struct Rotate {
        double degrees = 0;
        FPoint pivot;
        bool operator==(const Rotate&) const = default;
    };

    std::variant<Move, Scale, Rotate> value;

    bool operator==(const SelectionDrag&) const = default;

    // With the axis constraint the smaller component is dropped (a tie keeps x).
    static SelectionDrag move(FPoint from, FPoint to, bool constrainToAxis);
    // Nothing for the rotation handle or a handle whose arm has no length on its axes. A
    // corner scales proportionally unless `free`; the factors stay within the lower limits
    // and 100, so a drag never mirrors.
    static std::optional<SelectionDrag> scale(SelectionHandle handle, const FBounds& bounds, FPoint from, FPoint to,
                                              bool free, bool fromCentre);
    // About the centre of the bounds, in (−180, 180]; with `snap` to multiples of 15°.
    static SelectionDrag rotate(const FBounds& bounds, FPoint from, FPoint to, bool snap);
};

// The transform of a move or a rotation; nothing for a scale, which goes through resize.
std::optional<AffineTransformMM> plainTransform(const SelectionDrag& drag);

// Applies the drag to the objects: a move or rotation through transformObjects (returns
// nothing), a scale through resize in densityPreserving mode (returns its report).
std::optional<ResizeReport> applyDrag(Design& design, const SelectionDrag& drag, const std::set<Uuid>& ids);

} // namespace qm
