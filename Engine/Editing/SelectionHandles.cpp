/*
 * Turns a pointer drag on the selection frame into a move, scale or rotation and applies it to a
 * design. The drag is built from the frame's bounds and the pointer's start and end, and
 * afterwards stands on its own. plainTransform makes an affine map of a move or rotation, while
 * applyDrag sends a scale to the resize. The top edge lies at minY, so y grows downwards.
 */
#include "Engine/Editing/SelectionHandles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Engine/Editing/ObjectTransforms.h"

namespace qm {

namespace {
// The order must follow the enumerator values, because both lookups below convert between index
// and handle by a cast.
constexpr std::array<std::string_view, 9> handleTexts = {"topLeft",    "top",    "topRight", "right", "bottomRight",
                                                         "bottom",     "bottomLeft", "left", "rotate"};
}

std::string_view rawText(SelectionHandle handle)
{
    return handleTexts[static_cast<std::size_t>(handle)];
}

std::optional<SelectionHandle> selectionHandle(std::string_view text)
{
    for (std::size_t i = 0; i < handleTexts.size(); ++i)
        if (handleTexts[i] == text)
            return static_cast<SelectionHandle>(i);
    return std::nullopt;
}

bool isCorner(SelectionHandle h)
{
    return h == SelectionHandle::topLeft || h == SelectionHandle::topRight || h == SelectionHandle::bottomRight ||
           h == SelectionHandle::bottomLeft;
}

FPoint position(SelectionHandle handle, const FBounds& b, double rotateOffsetMM)
{
    const double midX = (b.minX + b.maxX) / 2;
    const double midY = (b.minY + b.maxY) / 2;
    switch (handle) {
    case SelectionHandle::topLeft: return {b.minX, b.minY};
    case SelectionHandle::top: return {midX, b.minY};
    case SelectionHandle::topRight: return {b.maxX, b.minY};
    case SelectionHandle::right: return {b.maxX, midY};
    case SelectionHandle::bottomRight: return {b.maxX, b.maxY};
    case SelectionHandle::bottom: return {midX, b.maxY};
    case SelectionHandle::bottomLeft: return {b.minX, b.maxY};
    case SelectionHandle::left: return {b.minX, midY};
    case SelectionHandle::rotate: return {midX, b.minY - rotateOffsetMM};
    }
    return {midX, midY};
}

// Gives the point that stays fixed while the handle is dragged: the far corner for a corner, the
// middle of the facing edge for an edge.
FPoint opposite(SelectionHandle handle, const FBounds& b)
{
    const double midX = (b.minX + b.maxX) / 2;
    const double midY = (b.minY + b.maxY) / 2;
    switch (handle) {
    case SelectionHandle::topLeft: return {b.maxX, b.maxY};
    case SelectionHandle::top: return {midX, b.maxY};
    case SelectionHandle::topRight: return {b.minX, b.maxY};
    case SelectionHandle::right: return {b.minX, midY};
    case SelectionHandle::bottomRight: return {b.minX, b.minY};
    case SelectionHandle::bottom: return {midX, b.minY};
    case SelectionHandle::bottomLeft: return {b.maxX, b.minY};
    case SelectionHandle::left: return {b.maxX, midY};
    case SelectionHandle::rotate: return {midX, midY};
    }
    return {midX, midY};
}

SelectionDrag SelectionDrag::move(FPoint from, FPoint to, bool constrainToAxis)
{
    double dx = to.x - from.x;
    double dy = to.y - from.y;
    if (constrainToAxis) {
        // On a tie the horizontal part wins, so (3, −3) becomes (3, 0).
        if (std::fabs(dy) <= std::fabs(dx))
            dy = 0;
        else
            dx = 0;
    }
    return SelectionDrag{Move{dx, dy}};
}

std::optional<SelectionDrag> SelectionDrag::scale(SelectionHandle handle, const FBounds& b, FPoint from, FPoint to,
                                                  bool free, bool fromCentre)
{
    if (handle == SelectionHandle::rotate)
        return std::nullopt;
    const FPoint pivot = fromCentre ? FPoint{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2} : opposite(handle, b);
    const FPoint h = position(handle, b, 0);
    const FPoint v{h.x - pivot.x, h.y - pivot.y};
    // Uses the pointer's travel, not its position, so grabbing a handle slightly off centre causes
    // no jump. On a frame 20 wide, pulling the right handle by 10 gives 30 / 20 = 1.5, or 20 / 10
    // = 2 from the centre.
    const FPoint n{v.x + to.x - from.x, v.y + to.y - from.y};

    const bool corner = isCorner(handle);
    const bool vertical = handle == SelectionHandle::top || handle == SelectionHandle::bottom;
    const bool horizontal = handle == SelectionHandle::left || handle == SelectionHandle::right;
    // An axis without extent cannot be scaled by division, so it keeps factor 1.
    const bool xActive = (corner || horizontal) && std::fabs(v.x) > 1e-9;
    const bool yActive = (corner || vertical) && std::fabs(v.y) > 1e-9;
    if (!xActive && !yActive)
        return std::nullopt;

    const double sx = xActive ? n.x / v.x : 1;
    const double sy = yActive ? n.y / v.y : 1;
    const double width = b.maxX - b.minX;
    const double height = b.maxY - b.minY;
    // The lower limit is positive, so dragging past the pivot stops at the smallest size and does
    // not mirror.
    const double minSx = xActive && width > 1e-9 ? std::max(minimumSideMM / width, 0.01) : 0.01;
    const double minSy = yActive && height > 1e-9 ? std::max(minimumSideMM / height, 0.01) : 0.01;

    if (corner && !free) {
        // Projects the pointer onto the diagonal to get one factor for both axes: v = (20, 10) and
        // n = (30, 10) give 700 / 500 = 1.4. The larger minimum then applies, and the cap of 100
        // comes last.
        double s = xActive && yActive ? (n.x * v.x + n.y * v.y) / (v.x * v.x + v.y * v.y) : (xActive ? sx : sy);
        s = std::min(std::max({s, minSx, minSy}), 100.0);
        return SelectionDrag{Scale{s, s, pivot}};
    }
    return SelectionDrag{Scale{xActive ? std::min(std::max(sx, minSx), 100.0) : 1.0,
                               yActive ? std::min(std::max(sy, minSy), 100.0) : 1.0, pivot}};
}

SelectionDrag SelectionDrag::rotate(const FBounds& b, FPoint from, FPoint to, bool snap)
{
    const FPoint c{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
    double m = (std::atan2(to.y - c.y, to.x - c.x) - std::atan2(from.y - c.y, from.x - c.x)) * 180 / std::numbers::pi;
    // The difference of two angles can pass a half turn: from 170° to −170° it is −340, which
    // becomes 20.
    while (m > 180)
        m -= 360;
    while (m <= -180)
        m += 360;
    if (snap) {
        m = std::round(m / 15) * 15;
        // Snapping can bring back the excluded end, as −173 rounds to −180, so it is turned into
        // 180.
        if (m == -180)
            m = 180;
    }
    return SelectionDrag{Rotate{m, c}};
}

std::optional<AffineTransformMM> plainTransform(const SelectionDrag& drag)
{
    if (const auto* move = std::get_if<SelectionDrag::Move>(&drag.value))
        return AffineTransformMM{1, 0, 0, 1, move->dx, move->dy};
    if (const auto* rotate = std::get_if<SelectionDrag::Rotate>(&drag.value))
        return transformAround(rotate->pivot, {0, 0}, rotate->degrees, 1, 1, 0, 0);
    // An empty result means a scale, and callers read the Scale value on that basis; a new kind of
    // drag needs its own branch here.
    return std::nullopt;
}

std::optional<ResizeReport> applyDrag(Design& design, const SelectionDrag& drag, const std::set<Uuid>& ids)
{
    if (auto transform = plainTransform(drag)) {
        transformObjects(design, ids, *transform);
        return std::nullopt;
    }
    const auto& scale = std::get<SelectionDrag::Scale>(drag.value);
    return resize(design, ids, scale.x, scale.y, ResizeMode::densityPreserving, scale.pivot,
                  ResizeLimits::recordsPerBlock, std::nullopt, false);
}

} // namespace qm
