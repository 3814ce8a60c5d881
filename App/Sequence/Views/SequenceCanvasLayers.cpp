/*
 * Hooks the selection handles and the underlay banner into the canvas by handing a stage, a name
 * and a factory callback to CanvasAttachments; unregistering passes the same stages and names with
 * a null callback.
 */
#include "App/Sequence/Views/SequenceCanvasLayers.h"

#include "App/Canvas/DesignCanvasModel.h"
#include "App/Canvas/Views/CanvasAttachments.h"
#include "App/Canvas/Views/CanvasOverlayView.h"
#include "App/Sequence/Views/SelectionTransformOverlay.h"
#include "App/Sequence/Views/UnderlaySuggestionBanner.h"

namespace qm {

namespace {

constexpr const char* selectionHandles = "selectionTransform";
constexpr const char* underlayBanner = "underlaySuggestion";

} // namespace

void registerSequenceCanvasLayers()
{
    using CanvasAttachments::Place;
    using CanvasAttachments::Stage;
    // The handles get the canvas's overlay as the input they watch, and the stack as the parent
    // that owns them.
    CanvasAttachments::add(Stage::beneathLettering, selectionHandles, [](const Place& place) {
        new SelectionTransformOverlay(place.canvas, place.overlay, place.stack);
    });
    CanvasAttachments::add(Stage::aboveLettering, underlayBanner, [](const Place& place) {
        new UnderlaySuggestionBanner(place.canvas->editor(), place.stack);
    });
}

void unregisterSequenceCanvasLayers()
{
    CanvasAttachments::add(CanvasAttachments::Stage::beneathLettering, selectionHandles, nullptr);
    CanvasAttachments::add(CanvasAttachments::Stage::aboveLettering, underlayBanner, nullptr);
}

} // namespace qm
