/*
 * Checks the zoom, tilt and sequence panel menu commands built from the focused values. Each call
 * of canvasZoomCommands describes the state at that moment, so the tests change the canvas, build
 * the list again and look commands up by id. Actions are run through the returned command, and
 * their effect is read from the camera or the workspace.
 */
#include <gtest/gtest.h>

#include "App/Canvas/CanvasViewModel.h"
#include "App/Canvas/CanvasWorkspace.h"
#include "App/Canvas/CanvasZoomCommands.h"

namespace qm {
namespace {

// Searches the first contribution and passes over entries that aren't commands. The result refers
// into `c`, so the list must outlive it; a temporary list lasts until the end of the calling
// statement. An unknown id throws and so fails the test with that id.
const MenuCommand& item(const std::vector<MenuContribution>& c, const std::string& id)
{
    for (const auto& i : c.at(0).items)
        if (auto* command = std::get_if<MenuCommand>(&i); command && command->id == id)
            return *command;
    throw std::out_of_range(id);
}

// Without a canvas the commands remain in the menu with title and shortcut but are disabled.
TEST(CanvasZoomCommands, DisabledWithoutCanvas)
{
    const auto c = canvasZoomCommands(FocusedValues{});
    for (const char* id : {"canvas.zoomIn", "canvas.zoomOut", "canvas.actualSize", "canvas.zoomToFit", "canvas.tilt"})
        EXPECT_FALSE(item(c, id).enabled) << id;
    EXPECT_EQ(item(c, "canvas.tilt").check, MenuCommand::Check::off);
    EXPECT_EQ(item(c, "canvas.zoomIn").title, "Zoom In");
    EXPECT_EQ(item(c, "canvas.zoomToFit").shortcut, "Ctrl+9");
}

TEST(CanvasZoomCommands, EnabledStatesAndActions)
{
    CanvasViewModel canvas;
    canvas.setViewport({800, 600});
    FocusedValues focused;
    focused.canvas = &canvas;
    struct Row {
        double zoom;
        bool in, out;
    };
    // 6400 and 1 are the ends of the range. 1.005 already counts as the lower end, so rounding
    // can't leave Zoom Out enabled with nothing left to do.
    for (const Row& row : {Row{6400, false, true}, Row{1, true, false}, Row{1.005, true, false}, Row{137, true, true}}) {
        canvas.setZoom(row.zoom);
        const auto c = canvasZoomCommands(focused);
        EXPECT_EQ(item(c, "canvas.zoomIn").enabled, row.in) << row.zoom;
        EXPECT_EQ(item(c, "canvas.zoomOut").enabled, row.out) << row.zoom;
    }
    canvas.setZoom(137);
    item(canvasZoomCommands(focused), "canvas.zoomIn").action();
    // Zooming in from 137 goes to the next fixed step, 150, and not by a constant factor.
    EXPECT_FLOAT_EQ(canvas.camera().zoomPercent, 150);
    canvas.setTilt(30);
    auto c = canvasZoomCommands(focused);
    EXPECT_EQ(item(c, "canvas.tilt").check, MenuCommand::Check::on);
    item(c, "canvas.tilt").action();
    // The command is a switch: any tilt goes to 0, and from 0 it goes to 45, not back to the
    // earlier 30.
    EXPECT_EQ(canvas.storedTilt(), 0);
    item(canvasZoomCommands(focused), "canvas.tilt").action();
    EXPECT_EQ(canvas.storedTilt(), 45);
    // Zoom to Fit on an empty design leaves the camera unchanged.
    const auto camera = canvas.camera();
    item(canvasZoomCommands(focused), "canvas.zoomToFit").action();
    EXPECT_EQ(canvas.camera(), camera);
}

TEST(CanvasZoomCommands, SequencePanelShowsAndHidesTheDesignCanvasPanel)
{
    CanvasWorkspace workspace;
    // A plain QObject is enough, because the command is enabled by an editor being present.
    QObject editor;
    FocusedValues focused;
    EXPECT_FALSE(item(canvasZoomCommands(focused), "canvas.sequencePanel").enabled);
    // A canvas without a design has no sewing order to show.
    focused.canvas = &workspace.canvas();
    EXPECT_FALSE(item(canvasZoomCommands(focused), "canvas.sequencePanel").enabled);
    focused.editor = &editor;
    auto c = canvasZoomCommands(focused);
    EXPECT_TRUE(item(c, "canvas.sequencePanel").enabled);
    EXPECT_EQ(item(c, "canvas.sequencePanel").shortcut, "Ctrl+Alt+0");
    EXPECT_EQ(item(c, "canvas.sequencePanel").title, "Hide Sequence Panel");
    // The title names what the action will do, so it must be read from a newly built list after
    // each switch.
    item(c, "canvas.sequencePanel").action();
    EXPECT_FALSE(workspace.showSequence());
    c = canvasZoomCommands(focused);
    EXPECT_EQ(item(c, "canvas.sequencePanel").title, "Show Sequence Panel");
    item(c, "canvas.sequencePanel").action();
    EXPECT_TRUE(workspace.showSequence());
}

} // namespace
} // namespace qm
