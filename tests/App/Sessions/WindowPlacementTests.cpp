#include <gtest/gtest.h>

#include "App/Kit/MenuComposition.h"
#include "App/Sessions/DocumentWindowCommands.h"
#include "App/Shell/SessionLibrary.h"
#include "tests/App/Sessions/SessionTestSupport.h"

namespace qm {
namespace {

using Target = SessionPlacement::WindowTarget;

// A library over a store with three untitled sessions A, B, C, recording what it presents.
struct PlacementFixture {
    std::shared_ptr<ScriptedDialogService> dialogs = std::make_shared<ScriptedDialogService>();
    test::StoreFixture f;
    std::unique_ptr<SessionLibrary> library;
    std::vector<Target> presented;
    std::vector<Uuid> ids;

    PlacementFixture()
    {
        library = std::make_unique<SessionLibrary>(dialogs, std::move(f.store));
        library->placement().setPresentWindow([this](const Target& target) { presented.push_back(target); });
        for (int i = 0; i < 3; ++i)
            ids.push_back(library->store().newSession().id);
    }
    SessionPlacement& placement() { return library->placement(); }
    DocumentSessionStore& store() { return library->store(); }
};

TEST(WindowPlacement, MovingATabToAWindowShowsTheNearestTabAndPresentsTheWindow)
{
    PlacementFixture p;
    p.placement().focusSession(p.ids[1]);
    EXPECT_EQ(p.placement().focusedSessionID(), p.ids[1]);
    p.presented.clear();
    p.placement().moveSessionToWindow(p.ids[1]);
    EXPECT_TRUE(p.placement().isDetached(p.ids[1]));
    EXPECT_EQ(p.store().activeSessionID(), p.ids[2]); // the next tab after it
    EXPECT_EQ(p.presented, std::vector<Target>{Target::designWindow(p.ids[1])});
    p.placement().moveSessionToWindow(p.ids[2]);
    EXPECT_EQ(p.store().activeSessionID(), p.ids[0]); // else the one before it
    p.placement().moveSessionToWindow(p.ids[0]);
    EXPECT_TRUE(p.placement().showingLibrary()); // no tab left
    EXPECT_FALSE(p.placement().focusedSessionID());
}

TEST(WindowPlacement, MovingBackMakesTheDesignTheFrontTabWithItsEditsIntact)
{
    PlacementFixture p;
    const auto editor = p.store().session(p.ids[0])->editor;
    editor->addRun();
    p.placement().moveSessionToWindow(p.ids[0]);
    p.presented.clear();
    p.placement().moveSessionToWorkspace(p.ids[0]);
    EXPECT_FALSE(p.placement().isDetached(p.ids[0]));
    EXPECT_EQ(p.placement().focusedSessionID(), p.ids[0]);
    EXPECT_FALSE(p.placement().showingLibrary());
    EXPECT_EQ(p.presented, std::vector<Target>{Target::workspace()});
    EXPECT_EQ(p.store().session(p.ids[0])->editor, editor);
    EXPECT_TRUE(editor->undoStack().canUndo());
}

TEST(WindowPlacement, FocusingADetachedSessionPresentsItsWindowWithoutChangingTheFrontTab)
{
    PlacementFixture p;
    p.placement().focusSession(p.ids[0]);
    p.placement().moveSessionToWindow(p.ids[2]);
    p.presented.clear();
    p.placement().focusSession(p.ids[2]);
    EXPECT_EQ(p.presented, std::vector<Target>{Target::designWindow(p.ids[2])});
    EXPECT_EQ(p.store().activeSessionID(), p.ids[0]);
    p.placement().focusSession(test::id(99)); // unknown: nothing
    EXPECT_EQ(p.presented.size(), 1u);
}

TEST(WindowPlacement, TabSteppingWrapsThroughTheLibraryAndSkipsWindows)
{
    PlacementFixture p;
    p.placement().moveSessionToWindow(p.ids[1]);
    p.placement().showLibrary();
    std::vector<std::optional<Uuid>> seen;
    for (int i = 0; i < 4; ++i) {
        p.placement().selectAdjacentTab(+1);
        seen.push_back(p.placement().focusedSessionID());
    }
    EXPECT_EQ(seen, (std::vector<std::optional<Uuid>>{p.ids[0], p.ids[2], std::nullopt, p.ids[0]}));
    p.placement().showLibrary();
    p.placement().selectAdjacentTab(-1);
    EXPECT_EQ(p.placement().focusedSessionID(), p.ids[2]);

    PlacementFixture empty;
    for (const auto& id : empty.ids)
        empty.placement().moveSessionToWindow(id);
    empty.placement().selectAdjacentTab(+1);
    EXPECT_TRUE(empty.placement().showingLibrary());
    empty.placement().selectAdjacentTab(-1);
    EXPECT_TRUE(empty.placement().showingLibrary());
}

TEST(WindowPlacement, ClosingTheFrontTabShowsTheNextOneAndTheWindowClosedHookFreesTheId)
{
    PlacementFixture p;
    p.placement().focusSession(p.ids[0]);
    ASSERT_TRUE(p.library->closeSession(p.ids[0])); // unchanged design: no prompt
    EXPECT_EQ(p.placement().focusedSessionID(), p.ids[1]);
    p.placement().moveSessionToWindow(p.ids[2]);
    p.placement().designWindowClosed(p.ids[2]);
    EXPECT_FALSE(p.placement().isDetached(p.ids[2]));
}

TEST(LibraryPrompts, CloseDecisionsComeFromTheSavePrompt)
{
    PlacementFixture p;
    const auto root = p.f.root;
    const auto held = p.f.writeDesign("held.qmdesign", test::design({}));
    const auto holder = p.library->open(held);
    ASSERT_TRUE(holder);
    for (const auto& id : p.ids)
        p.store().session(id)->editor->addRun();

    // Save, then cancel the save panel: the design stays.
    p.dialogs->answerAlert("Save");
    p.dialogs->answerSave(std::nullopt);
    EXPECT_FALSE(p.library->closeSession(p.ids[0]));
    EXPECT_TRUE(p.store().session(p.ids[0]));
    EXPECT_EQ(p.dialogs->alerts().back(), SessionLibrary::savePrompt("Untitled"));

    // Save onto a file another design shows: told so, and the design stays.
    p.dialogs->answerAlert("Save");
    p.dialogs->answerSave(held);
    p.dialogs->answerAlert("OK");
    EXPECT_FALSE(p.library->closeSession(p.ids[0]));
    EXPECT_EQ(p.dialogs->alerts().back().title, "Couldn't Save Design");
    EXPECT_EQ(p.dialogs->alerts().back().message,
              "That file is already open in another session. Choose a different filename.");

    // Save to a new file: saved and closed; Don't Save: closed unsaved; Cancel: kept.
    p.dialogs->answerAlert("Save");
    p.dialogs->answerSave(root / "kept.qmdesign");
    EXPECT_TRUE(p.library->closeSession(p.ids[0]));
    EXPECT_TRUE(std::filesystem::exists(root / "kept.qmdesign"));
    p.dialogs->answerAlert("Don't Save");
    EXPECT_TRUE(p.library->closeSession(p.ids[1]));
    p.dialogs->answerAlert("Cancel");
    EXPECT_FALSE(p.library->closeSession(p.ids[2]));
    EXPECT_TRUE(p.dialogs->exhausted());
    EXPECT_EQ(p.store().sessions().size(), 2u);
}

std::vector<std::string> titles(const CommandMenu& menu)
{
    std::vector<std::string> out;
    for (const auto& item : menu.items)
        out.push_back(std::holds_alternative<MenuCommand>(item) ? std::get<MenuCommand>(item).title : "-");
    return out;
}

const CommandMenu& menuNamed(const std::vector<CommandMenu>& menus, const std::string& title)
{
    for (const auto& menu : menus)
        if (menu.title == title)
            return menu;
    throw std::runtime_error("no menu " + title);
}

TEST(DocumentWindowCommands, FollowTheWindowInFront)
{
    PlacementFixture p;
    int closedWindows = 0;
    const auto group = documentWindowCommands([&] { ++closedWindows; });
    auto compose = [&](FocusedValues focused) { return composeMenuBar(standardMenus(), {group}, focused); };
    auto command = [&](const std::vector<CommandMenu>& menus, const std::string& id) {
        const auto* found = findCommand(menus, id);
        if (!found)
            throw std::runtime_error("no item " + id);
        return *found;
    };

    FocusedValues libraryShown;
    libraryShown.library = p.library.get();
    p.placement().showLibrary();
    auto menus = compose(libraryShown);
    EXPECT_EQ(titles(menuNamed(menus, "Window")),
              (std::vector<std::string>{"Show Library", "Select Next Design Tab", "Select Previous Design Tab", "-",
                                        "Move Design to New Window"}));
    EXPECT_EQ(command(menus, "window.close").title, "Close");
    EXPECT_EQ(command(menus, "window.close").shortcut, "Ctrl+W");
    EXPECT_EQ(command(menus, "window.closeWindow").shortcut, "Ctrl+Shift+W");
    EXPECT_EQ(command(menus, "window.showLibrary").shortcut, "Ctrl+Alt+Shift+L"); // Ctrl+Alt+L locks the screen
    EXPECT_FALSE(command(menus, "window.moveToWindow").enabled);
    command(menus, "window.close").action();
    EXPECT_EQ(closedWindows, 1);

    // A design tab in front: Close Tab closes only that tab; Move Design to New Window is on.
    p.placement().focusSession(p.ids[1]);
    menus = compose(libraryShown);
    EXPECT_EQ(command(menus, "window.close").title, "Close Tab");
    EXPECT_TRUE(command(menus, "window.moveToWindow").enabled);
    command(menus, "window.close").action();
    EXPECT_EQ(closedWindows, 1);
    EXPECT_EQ(p.store().sessions().size(), 2u);
    menus = compose(libraryShown);
    command(menus, "window.moveToWindow").action();
    EXPECT_TRUE(p.placement().isDetached(p.ids[2]));

    // A design window in front.
    FocusedValues designWindow = libraryShown;
    designWindow.windowSession = p.ids[2];
    menus = compose(designWindow);
    EXPECT_EQ(command(menus, "window.close").title, "Close");
    EXPECT_FALSE(command(menus, "window.nextTab").enabled);
    EXPECT_FALSE(command(menus, "window.previousTab").enabled);
    EXPECT_FALSE(findCommand(menus, "window.moveToWindow"));
    command(menus, "window.moveToWorkspace").action();
    EXPECT_FALSE(p.placement().isDetached(p.ids[2]));

    // A window without a library (the settings window).
    menus = compose(FocusedValues{});
    EXPECT_FALSE(command(menus, "window.showLibrary").enabled);
    EXPECT_FALSE(command(menus, "window.nextTab").enabled);
    EXPECT_FALSE(command(menus, "window.moveToWindow").enabled);
    command(menus, "window.closeWindow").action();
    EXPECT_EQ(closedWindows, 2);
}

} // namespace
} // namespace qm
