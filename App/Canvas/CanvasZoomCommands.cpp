/*
 * Builds the menu entries from the focus at the moment of the call. Titles, enabled states and
 * check marks are fixed then, so the list has to be built again to show a new state. The actions
 * run later, hold guarded pointers and do nothing once their canvas or workspace is gone.
 */
#include "App/Canvas/CanvasZoomCommands.h"

#include <QPointer>

#include "App/Canvas/CanvasViewModel.h"
#include "App/Canvas/CanvasWorkspace.h"
#include "App/Kit/Shortcuts.h"

namespace qm {

std::vector<MenuContribution> canvasZoomCommands(const FocusedValues& focused)
{
    // Null when nothing is focused or the object is of another type, which disables all the
    // commands below.
    auto* canvas = qobject_cast<CanvasViewModel*>(focused.canvas.data());
    QPointer<CanvasViewModel> target(canvas);
    auto act = [target](auto fn) {
        return [target, fn] {
            if (target)
                fn(*target);
        };
    };
    MenuCommand zoomIn{"canvas.zoomIn", "Zoom In", linuxShortcut("⌘+"), canvas && canvas->canZoomIn(),
                       MenuCommand::Check::none, act([](CanvasViewModel& c) { c.zoomStep(1); })};
    MenuCommand zoomOut{"canvas.zoomOut", "Zoom Out", linuxShortcut("⌘-"), canvas && canvas->canZoomOut(),
                        MenuCommand::Check::none, act([](CanvasViewModel& c) { c.zoomStep(-1); })};
    MenuCommand actual{"canvas.actualSize", "Actual Size", linuxShortcut("⌘0"), canvas != nullptr,
                       MenuCommand::Check::none, act([](CanvasViewModel& c) { c.actualSize(); })};
    MenuCommand fit{"canvas.zoomToFit", "Zoom to Fit", linuxShortcut("⌘9"), canvas != nullptr,
                    MenuCommand::Check::none, act([](CanvasViewModel& c) { c.requestFit(); })};
    // Any stored tilt above 0 counts as on: 20 is ticked and goes to 0, while 0 goes to 45. The
    // action reads the tilt again when it runs.
    MenuCommand tilt{"canvas.tilt", "3D Tilt", linuxShortcut("⇧⌘T"), canvas != nullptr,
                     canvas && canvas->storedTilt() > 0 ? MenuCommand::Check::on : MenuCommand::Check::off,
                     act([](CanvasViewModel& c) { c.setTilt(c.storedTilt() > 0 ? 0 : 45); })};
    // The sewing order panel beside a design's canvas; its canvas belongs to the window's workspace.
    QPointer<CanvasWorkspace> workspace(canvas ? qobject_cast<CanvasWorkspace*>(canvas->parent()) : nullptr);
    const bool shown = workspace && workspace->showSequence();
    // Needs a focused editor as well as a workspace. The title uses the state from when the menu
    // was built, but the action flips the flag as it is when triggered.
    MenuCommand sequence{"canvas.sequencePanel", shown ? "Hide Sequence Panel" : "Show Sequence Panel",
                         linuxShortcut("⌥⌘0"), workspace && focused.editor, MenuCommand::Check::none, [workspace] {
                             if (workspace)
                                 workspace->setShowSequence(!workspace->showSequence());
                         }};
    return {MenuContribution::before(MenuPlace::toolbar, {zoomIn, zoomOut, actual, fit, MenuSeparator{}, tilt, sequence,
                                                          MenuSeparator{}})};
}

} // namespace qm
