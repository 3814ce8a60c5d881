/*
 * Finds where the offset handle of a footprint sits and turns drags or single steps into previews
 * of a new offset. A drag stores the selected footprint and the design x of its start once, and
 * each move is measured against that pair. Releasing commits the preview, while losing the handle
 * rebuilds the scene instead; both clear the stored pair so that the next drag starts afresh.
 */
#include "App/Canvas/FootprintOffsetOverlay.h"


#include "App/Canvas/CanvasViewModel.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/FootprintOperations.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

std::optional<double> designX(Float2 view, const CanvasViewModel& canvas)
{
    const auto mm = canvas.scenePointForViewPoint(view);
    if (!mm)
        return std::nullopt;
    return double(mm->x);
}

} // namespace

std::optional<FootprintObject> FootprintOffsetOverlay::shown(const DesignEditorModel& editor)
{
    // The preview comes first so that the handle follows the pointer during a drag.
    const auto object = editor.previewObject() ? editor.previewObject() : editor.selectedObject();
    const auto* footprint = object ? object->as<FootprintObject>() : nullptr;
    if (!footprint || !footprint->base.visible || footprint->base.locked)
        return std::nullopt;
    for (const auto& contour : footprint->contours)
        if (!contour.points.empty())
            return *footprint;
    return std::nullopt;
}

std::optional<FootprintOffsetOverlay::Handle> FootprintOffsetOverlay::handle(const DesignEditorModel& editor)
{
    const auto footprint = shown(editor);
    if (!footprint)
        return std::nullopt;
    // The strict comparison keeps the first of several points with equal x. The dereference below
    // relies on shown() returning only footprints with at least one point. With the anchor at x =
    // 8 and an offset of 2.5, the handle is at x = 10.5.
    std::optional<FPoint> anchor;
    for (const auto& contour : footprint->contours)
        for (const auto& point : contour.points)
            if (!anchor || point.x > anchor->x)
                anchor = point;
    return Handle{*anchor, FPoint{anchor->x + footprint->offsetMM, anchor->y}, footprint->offsetMM};
}

std::string FootprintOffsetOverlay::accessibleValue(double offsetMM)
{
    return formatFixed(offsetMM, 2) + " millimeters";
}

bool FootprintOffsetOverlay::step(DesignEditorModel& editor, bool increment)
{
    const auto selected = editor.selectedObject();
    const auto* footprint = selected ? selected->as<FootprintObject>() : nullptr;
    if (!footprint)
        return false;
    const double offset = footprint->offsetMM + (increment ? stepMM : -stepMM);
    // A refused preview returns before the commit, so the step leaves no undo entry.
    if (!footprintOperations::previewOffset(editor, *footprint, offset))
        return false;
    editor.commitObjectPreview(undoLabel);
    return true;
}

void FootprintOffsetOverlay::dragChanged(Float2 start, Float2 current, const CanvasViewModel& canvas,
                                         DesignEditorModel& editor)
{
    if (!original_) {
        const auto selected = editor.selectedObject();
        const auto* footprint = selected ? selected->as<FootprintObject>() : nullptr;
        if (!footprint)
            return;
        // Captured before any preview. If the start does not map, startX_ stays empty and the rest
        // of the drag does nothing.
        original_ = *footprint;
        startX_ = designX(start, canvas);
    }
    if (!startX_)
        return;
    // Added to the original offset, not the previewed one, so moves do not pile up: offset 2,
    // start x 10 and current x 13 give 5.
    if (const auto x = designX(current, canvas))
        footprintOperations::previewOffset(editor, *original_, original_->offsetMM + (*x - *startX_));
}

void FootprintOffsetOverlay::dragEnded(DesignEditorModel& editor)
{
    if (original_)
        editor.commitObjectPreview(undoLabel);
    original_.reset();
    startX_.reset();
}

void FootprintOffsetOverlay::disappeared(DesignEditorModel& editor)
{
    if (original_)
        editor.rebuildScene();
    original_.reset();
    startX_.reset();
}

} // namespace qm
