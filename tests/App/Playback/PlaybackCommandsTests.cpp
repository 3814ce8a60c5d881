/*
 * Checks how the playback menu is derived from the focused playback model: which items are
 * enabled, what they are titled, what they do and which shortcuts they carry. Each test builds the
 * menu through one helper and looks items up by identifier, so the order of items in the menu is
 * not tested. Menus are rebuilt after the model changes, and actions are called directly rather
 * than through a user interface.
 */
#include <gtest/gtest.h>

#include "App/Kit/Clock.h"
#include "App/Kit/MenuComposition.h"
#include "App/Playback/PlaybackCommands.h"
#include "App/Playback/PlaybackModel.h"

namespace qm {
namespace {

// The order matters: the lists of enabled states expected below are read position by position
// against it.
const char* const ids[] = {"playback.playPause", "playback.stepForward", "playback.stepBack", "playback.goToStart",
                           "playback.goToEnd",   "playback.faster",      "playback.slower"};

// Passing null stands for nothing being focused. The menu is assembled from the single
// contribution, whose count and title are checked on every call.
CommandMenu menuFor(PlaybackModel* model)
{
    FocusedValues focused;
    focused.playback = model;
    const auto contributions = playbackCommands(focused);
    EXPECT_EQ(contributions.size(), 1u);
    EXPECT_EQ(contributions[0].menuTitle, "Playback");
    return CommandMenu{"Playback", contributions[0].items};
}

// The lookup result is dereferenced at once, so every identifier has to be in the menu even when
// its item is disabled.
std::vector<bool> enabled(const CommandMenu& menu)
{
    std::vector<bool> out;
    for (const auto* id : ids)
        out.push_back(findCommand(menu, id)->enabled);
    return out;
}

// Calls the action without looking at the enabled state, so a test can also run an item that a
// user could not choose.
void run(const CommandMenu& menu, const char* id) { findCommand(menu, id)->action(); }

TEST(PlaybackCommands, EnabledStatesFollowTheFocusedPlayback)
{
    // Without a model all seven items still exist but are disabled, and the first one falls back
    // to the title "Play".
    EXPECT_EQ(enabled(menuFor(nullptr)), std::vector<bool>(7, false));
    EXPECT_EQ(findCommand(menuFor(nullptr), "playback.playPause")->title, "Play");

    PlaybackModel playback(std::make_shared<ManualClock>());
    // count 0: nothing to play or step; the speed still changes.
    EXPECT_EQ(enabled(menuFor(&playback)), (std::vector<bool>{false, false, false, false, false, true, true}));
    playback.setCount(10);
    // Setting a count moves the position to the end. Play stays enabled there because it starts
    // again from the beginning, while stepping forward and going to the end have nowhere to go.
    EXPECT_EQ(enabled(menuFor(&playback)), (std::vector<bool>{true, false, true, true, false, true, true}))
        << "at the end";
    playback.seek(0);
    EXPECT_EQ(enabled(menuFor(&playback)), (std::vector<bool>{true, true, false, false, true, true, true}))
        << "at the start";
    // The limits of the speed range: turbo disables only going faster and slow only going slower,
    // as the speeds do not wrap.
    playback.setSpeed(PlaybackModel::Speed::turbo);
    EXPECT_FALSE(findCommand(menuFor(&playback), "playback.faster")->enabled);
    playback.setSpeed(PlaybackModel::Speed::slow);
    EXPECT_FALSE(findCommand(menuFor(&playback), "playback.slower")->enabled);
}

TEST(PlaybackCommands, ActionsDriveTheModelAndTheFirstLabelFollowsPlaying)
{
    // The manual clock is never advanced in this test, so the position changes only through the
    // commands.
    PlaybackModel playback(std::make_shared<ManualClock>());
    playback.setCount(10);
    playback.seek(0);
    run(menuFor(&playback), "playback.playPause");
    EXPECT_TRUE(playback.isPlaying());
    EXPECT_EQ(findCommand(menuFor(&playback), "playback.playPause")->title, "Pause");
    run(menuFor(&playback), "playback.stepForward");
    EXPECT_EQ(playback.position(), 1);
    EXPECT_TRUE(playback.isPlaying()) << "stepping keeps playing";
    run(menuFor(&playback), "playback.stepBack");
    EXPECT_EQ(playback.position(), 0);
    run(menuFor(&playback), "playback.goToEnd");
    EXPECT_FALSE(playback.isPlaying()) << "going to the end pauses";
    EXPECT_EQ(playback.position(), 10);
    EXPECT_EQ(findCommand(menuFor(&playback), "playback.playPause")->title, "Play");
    run(menuFor(&playback), "playback.goToStart");
    EXPECT_EQ(playback.position(), 0);
    run(menuFor(&playback), "playback.faster");
    EXPECT_EQ(playback.speed(), PlaybackModel::Speed::fast);
    // The first call takes fast back to normal and the second takes normal to slow.
    run(menuFor(&playback), "playback.slower");
    run(menuFor(&playback), "playback.slower");
    EXPECT_EQ(playback.speed(), PlaybackModel::Speed::slow);

    // An item computed before its model went away does nothing.
    auto* gone = new PlaybackModel(std::make_shared<ManualClock>());
    gone->setCount(5);
    const auto menu = menuFor(gone);
    // The menu outlives the model here, so the action has to notice that the model is gone. There
    // is no expectation after the call; the test passes by getting through it without touching the
    // deleted object.
    delete gone;
    run(menu, "playback.playPause");
}

TEST(PlaybackCommands, ShortcutsUseCtrlForCommandAndSpaceAlone)
{
    // Shortcuts are present without a focused model, so no playback is needed to check them.
    const auto menu = menuFor(nullptr);
    EXPECT_EQ(findCommand(menu, "playback.playPause")->shortcut, "Space");
    EXPECT_EQ(findCommand(menu, "playback.stepForward")->shortcut, "Ctrl+Right");
    EXPECT_EQ(findCommand(menu, "playback.stepBack")->shortcut, "Ctrl+Left");
    EXPECT_EQ(findCommand(menu, "playback.goToStart")->shortcut, "Ctrl+Up");
    EXPECT_EQ(findCommand(menu, "playback.goToEnd")->shortcut, "Ctrl+Down");
    EXPECT_EQ(findCommand(menu, "playback.faster")->shortcut, "Ctrl+]");
    EXPECT_EQ(findCommand(menu, "playback.slower")->shortcut, "Ctrl+[");
    EXPECT_EQ(playbackShortcuts().size(), 7u);
}

} // namespace
} // namespace qm
