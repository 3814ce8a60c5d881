#pragma once

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace qm {

class CanvasOverlayView;
class DesignCanvasModel;
class DialogService;

// What the areas above the canvas lay over it or hang from its bar (the selection handles, the
// underlay suggestions, the artwork panel): each registers an attachment under a name of its
// own, and every canvas made over an editor calls the registered attachments of each stage
// while it builds itself. Main thread only.
namespace CanvasAttachments {

enum class Stage {
    beneathLettering, // layers over the surface, under the lettering overlay
    aboveLettering,   // layers over the lettering overlay
    viewMenu,         // controls that hang from the bar's View menu button
};

// Where an attachment goes: the canvas's model, its overlay (the input of the layers), the
// stack that holds the surface and its layers, the View menu button, and the canvas's panels.
struct Place {
    DesignCanvasModel* canvas = nullptr;
    CanvasOverlayView* overlay = nullptr;
    QWidget* stack = nullptr;
    QWidget* viewMenu = nullptr;
    std::shared_ptr<DialogService> dialogs;
};

using Attach = std::function<void(const Place& place)>;

// Registers (or, with nullptr, withdraws) the attachment `name` of `stage`. Canvases made
// before keep what they had.
void add(Stage stage, const std::string& name, Attach attach);
// Calls the attachments of `stage` in the order of their names.
void attach(Stage stage, const Place& place);

} // namespace CanvasAttachments

} // namespace qm
