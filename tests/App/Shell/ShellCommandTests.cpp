/*
 * Builds the menu bar as plain data and checks its titles, enabled states and actions without
 * showing a window. Each test composes the bar from the standard menus, the command groups and a
 * set of focused values, then looks commands up by id. What the focused values hold (a library, a
 * canvas or neither) decides which commands are enabled and what the Design menu offers. A
 * composed bar is a snapshot, so a test that changes the state composes it again before looking.
 */
#include <gtest/gtest.h>

#include <QObject>

#include "App/Canvas/CanvasViewModel.h"
#include "App/Kit/DialogService.h"
#include "App/Library/LibraryModel.h"
#include "App/Shell/ShellCommands.h"
#include "App/Shell/UpdaterController.h"
#include "ShellTestSupport.h"
#include "tests/App/Gallery/GalleryTestSupport.h"
#include "tests/App/Kit/MenuTestSupport.h"

namespace qm {
namespace {

using test::menuNamed;
using test::titles;

TEST(ShellCommands, TheWorkspaceMenusWithTheUpdateCheckAfterAbout)
{
    test::TempSettings settings;
    // Holds the fetch callback instead of answering it, which keeps the update check running until
    // the test calls it. Declared before the updater whose fetch function refers to it.
    std::function<void(std::optional<QByteArray>)> pending;
    auto dialogs = std::make_shared<ScriptedDialogService>();
    // Queued before the check starts, so that an alert raised when it ends finds its answer.
    dialogs->answerAlertIndex(0);
    UpdaterController updater(
        *settings, std::make_shared<ManualClock>(), dialogs,
        [&](const QUrl&, std::function<void(std::optional<QByteArray>)> done) { pending = std::move(done); }, {},
        "1.0");
    // Empty functions stand in for the window actions, because this test looks at titles and
    // states. The updater is real, since its state decides the update item.
    ShellActions actions{.open = [] {}, .closeWindow = [] {}, .quit = [] {}, .showSettings = [] {},
                         .showWorkspace = [] {}, .about = [] {}, .save = [](DesignEditorModel*, bool) {},
                         .updater = &updater};
    LibraryModel library(std::make_unique<LibraryStore>(), nullptr, {});
    FocusedValues workspace;
    workspace.library = &library;
    auto menus = composeMenuBar(shellStandardMenus(actions), shellCommandGroups(actions), workspace);

    // The comparison covers order and separators, so adding, moving or renaming an item in a
    // command group means changing these lists too.
    EXPECT_EQ(titles(menuNamed(menus, "File")),
              (std::vector<std::string>{"New Design", "Open…", "-" /* the Open Recent submenu */,
                                        "Add Folder to Library…", "Rescan Library", "-",
                                        "Convert Selected Designs…", "Find Duplicates…", "-", "Close", "Close Window", "-",
                                        "Save", "Save As…", "-", "Sew-Time Estimate…", "Production Order…",
                                        "Export Machine File…", "-", "Print Stitch-Out Sheet…", "-", "Quit"}));
    EXPECT_EQ(titles(menuNamed(menus, "Edit")), (std::vector<std::string>{"Undo", "Redo", "-", "Settings…"}));
    EXPECT_EQ(titles(menuNamed(menus, "Help")), (std::vector<std::string>{"About Quillmarsh", "-", "Check for Updates…"}));
    EXPECT_EQ(titles(menuNamed(menus, "Window")),
              (std::vector<std::string>{"Show Library", "Select Next Design Tab", "Select Previous Design Tab", "-",
                                        "Move Design to New Window", "-", "Quillmarsh"}));
    // The toolbar items, when there are any, follow the last separator.
    EXPECT_EQ(titles(menuNamed(menus, "View")),
              (std::vector<std::string>{"Zoom In", "Zoom Out", "Actual Size", "Zoom to Fit", "-", "3D Tilt",
                                        "Show Sequence Panel", "-"}));
    // The groups that read the editor or the canvas see nothing in the workspace window; the
    // library is there.
    EXPECT_FALSE(findCommand(menus, "canvas.zoomIn")->enabled);
    EXPECT_FALSE(findCommand(menus, "editor.save")->enabled);
    EXPECT_FALSE(findCommand(menus, "editor.undo")->enabled);
    EXPECT_TRUE(findCommand(menus, "library.open")->enabled);
    EXPECT_TRUE(findCommand(menus, "library.rescan")->enabled);
    EXPECT_FALSE(findCommand(menus, "library.findDuplicates")->enabled); // an empty library
    EXPECT_TRUE(findCommand(menus, "app.checkForUpdates")->enabled);

    // While a check runs the item is disabled.
    findCommand(menus, "app.checkForUpdates")->action();
    // The enabled flag is a value stored in the composed command. The bar built before the check
    // would still show the item enabled.
    menus = composeMenuBar(shellStandardMenus(actions), shellCommandGroups(actions), workspace);
    EXPECT_FALSE(findCommand(menus, "app.checkForUpdates")->enabled);
    // Ends the check with no data while the updater and the dialogs still exist.
    pending(std::nullopt);
}

TEST(ShellCommands, AFocusedCanvasEnablesTheZoomItemsThatActOnIt)
{
    // No updater is given here, and the menus are composed without one.
    ShellActions actions{.open = [] {}, .closeWindow = [] {}, .quit = [] {}, .showSettings = [] {},
                         .showWorkspace = [] {}, .about = [] {}, .save = [](DesignEditorModel*, bool) {}};
    CanvasViewModel canvas;
    canvas.setViewport({800, 600});
    // A known starting zoom, so that the comparison with 100 below shows the action reached this
    // canvas.
    canvas.setZoom(100);
    FocusedValues design;
    design.canvas = &canvas;
    const auto menus = composeMenuBar(shellStandardMenus(actions), shellCommandGroups(actions), design);
    // The id is printed on failure because the five checks share one line.
    for (const char* id : {"canvas.zoomIn", "canvas.zoomOut", "canvas.actualSize", "canvas.zoomToFit", "canvas.tilt"})
        EXPECT_TRUE(findCommand(menus, id)->enabled) << id;
    findCommand(menus, "canvas.zoomIn")->action();
    EXPECT_GT(canvas.camera().zoomPercent, 100);
}

TEST(DesignMenuInTheMenuBar, FollowsTheFocusedLibrary)
{
    ShellActions actions{.open = [] {}, .closeWindow = [] {}, .quit = [] {}, .showSettings = [] {},
                         .showWorkspace = [] {}, .about = [] {}};
    test::FakeGalleryLibrary library;
    FocusedValues focused;
    focused.library = &library;
    auto menus = composeMenuBar(shellStandardMenus(actions), shellCommandGroups(actions), focused);
    // Collects the titles of the menus themselves; the commands inside are looked up by id.
    std::vector<std::string> bar;
    for (const auto& menu : menus)
        bar.push_back(menu.title);
    EXPECT_NE(std::find(bar.begin(), bar.end(), "Design"), bar.end());
    EXPECT_NE(findCommand(menus, "design.selectAll"), nullptr);
    // With no library in focus the menu holds a placeholder command instead of the selection
    // commands.
    menus = composeMenuBar(shellStandardMenus(actions), shellCommandGroups(actions), FocusedValues{});
    EXPECT_NE(findCommand(menus, "design.noLibrary"), nullptr);

    // A published model reaches the menu through the adapter that represents it.
    QObject model;
    // A plain QObject is no gallery library by itself, so the menu has to find the adapter
    // registered for it.
    focused.library = &model;
    {
        // The inner scope ends the adapter's life before the next composition.
        test::FakeGalleryLibrary adapter;
        adapter.represent(&model);
        menus = composeMenuBar(shellStandardMenus(actions), shellCommandGroups(actions), focused);
        EXPECT_NE(findCommand(menus, "design.selectAll"), nullptr);
    }
    // The focus still points to the model, but its adapter is gone. The menu must fall back to the
    // placeholder and keep no pointer to the destroyed adapter.
    menus = composeMenuBar(shellStandardMenus(actions), shellCommandGroups(actions), focused);
    EXPECT_NE(findCommand(menus, "design.noLibrary"), nullptr);
}


} // namespace
} // namespace qm
