/*
 * Checks how a quit is granted, refused or put off, and what a window guard answers when its
 * window is asked to close. The delegate reaches the outside through callbacks, so the fixture
 * counts showings and termination requests instead of carrying them out, and time moves by hand. A
 * FakeLibrary stands in for the documents: it holds the sessions, gives scripted close answers and
 * records the calls made on it. The quit tests ask first, then run the event loop, then read the
 * counters.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/DialogService.h"
#include "App/Shell/DocumentApplicationDelegate.h"
#include "App/Sessions/EditorWindowGuard.h"
#include "ShellTestSupport.h"

namespace qm {
namespace {

using test::FakeLibrary;
using Reply = DocumentApplicationDelegate::Reply;

// Different values of n give different ids, which lets a test name a session by a small number.
Uuid uid(std::uint8_t n)
{
    Uuid id;
    id.bytes[15] = n;
    return id;
}

// Declaration order matters: the delegate is built from the clock, and its callbacks write to the
// counters through this, so it stands last and is destroyed first.
struct QuitFixture : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    int terminateRequests = 0;
    int workspaceShown = 0;
    bool visibleWindow = false;
    DocumentApplicationDelegate delegate{clock,
                                         {.hasVisibleMainWindow = [this] { return visibleWindow; },
                                          .showWorkspaceWindow = [this] { ++workspaceShown; },
                                          .requestTerminate = [this] { ++terminateRequests; }}};
};

TEST_F(QuitFixture, NothingUnsavedCancelsOnceDrainsRecoveryThenTerminates)
{
    FakeLibrary library;
    // The open completion holds the drain until finish() below, so the second quit request falls
    // in the middle of it.
    library.work = Completion::make();
    EditorWindowGuard workspace(&library, std::nullopt);
    delegate.setDocuments(&library);
    EXPECT_EQ(delegate.shouldTerminate(), Reply::cancel);
    EXPECT_TRUE(delegate.isDrainingRecovery());
    // A quit during the drain is refused, and the drain still ends in termination.
    EXPECT_EQ(delegate.shouldTerminate(), Reply::cancel);
    library.work->finish();
    // Runs whatever finish() posted to the event loop before the flags and the counter are read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(delegate.isDrainingRecovery());
    EXPECT_TRUE(delegate.recoveryDrained());
    EXPECT_EQ(terminateRequests, 1);
    // The termination request leads to the same question again, and this time nothing is left to
    // wait for.
    EXPECT_EQ(delegate.shouldTerminate(), Reply::terminateNow);
}

TEST_F(QuitFixture, CancelAtAPromptStopsTheQuitBeforeAnyDrain)
{
    FakeLibrary library;
    library.all = {{uid(1), true}, {uid(2), true}};
    // One scripted refusal, as if the user had pressed Cancel.
    library.closeAnswers = {false};
    EditorWindowGuard workspace(&library, std::nullopt);
    EditorWindowGuard design(&library, uid(2));
    delegate.setDocuments(&library);
    EXPECT_EQ(delegate.shouldTerminate(), Reply::cancel);
    EXPECT_FALSE(delegate.isDrainingRecovery());
    // Two guards exist, yet a single closeAll is recorded: the quit asks once for the whole
    // library, not window by window.
    EXPECT_EQ(library.calls, std::vector<std::string>{"closeAll"});
    EXPECT_EQ(library.all.size(), 2u);
    // Gives posted work a chance to run, so the zero also rules out a termination that comes late.
    QCoreApplication::processEvents();
    EXPECT_EQ(terminateRequests, 0);
}

TEST_F(QuitFixture, WithoutAnyStoreTheQuitIsImmediate)
{
    EXPECT_EQ(delegate.shouldTerminate(), Reply::terminateNow);
}

TEST_F(QuitFixture, AStoreThatStillHasSessionsAfterTheDrainDrainsAgain)
{
    FakeLibrary library;
    library.all = {{uid(1), false}};
    library.closeAnswers = {true};
    delegate.setDocuments(&library);
    // No guard closes the sessions (no window): the store keeps them.
    EXPECT_EQ(delegate.shouldTerminate(), Reply::cancel);
    QCoreApplication::processEvents();
    // Termination is requested, but the drain does not count as done while a session remains.
    EXPECT_FALSE(delegate.recoveryDrained());
    EXPECT_EQ(terminateRequests, 1);
}

TEST_F(QuitFixture, TheWorkspaceWindowComesBackOneSecondAfterLaunchWhenNothingShows)
{
    delegate.applicationDidFinishLaunching();
    // 999 ms is just short of the delay and one more millisecond completes it, which pins the
    // limit at 1000 ms.
    clock->advance(std::chrono::milliseconds(999));
    EXPECT_EQ(workspaceShown, 0);
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(workspaceShown, 1);
    // With a window showing, the same wait after a second launch leaves the count at 1.
    visibleWindow = true;
    delegate.applicationDidFinishLaunching();
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(workspaceShown, 1);
}

TEST(EditorWindowGuard, TheEditedMarkFollowsTheSessionsTheWindowShows)
{
    FakeLibrary library;
    library.all = {{uid(1), false}, {uid(2), false}};
    library.detached = {uid(2)};
    EditorWindowGuard workspace(&library, std::nullopt);
    EditorWindowGuard design(&library, uid(2));
    QSignalSpy workspaceMark(&workspace, &EditorWindowGuard::unsavedChangesChanged);
    QSignalSpy designMark(&design, &EditorWindowGuard::unsavedChangesChanged);
    // The first argument is an index into library.all, so 1 means uid(2), the session shown by the
    // design window.
    library.setUnsaved(1, true);
    EXPECT_FALSE(workspace.windowHasUnsavedChanges());
    EXPECT_TRUE(design.windowHasUnsavedChanges());
    EXPECT_EQ(workspaceMark.count(), 0);
    ASSERT_EQ(designMark.count(), 1);
    library.setUnsaved(0, true);
    EXPECT_TRUE(workspace.windowHasUnsavedChanges());
    library.setUnsaved(1, false);
    // The design mark fired for true and again for false; the workspace session's change in
    // between added nothing.
    EXPECT_EQ(designMark.count(), 2);
    EXPECT_FALSE(designMark.last().at(0).toBool());
    EXPECT_TRUE(workspace.isRestorable());
    EXPECT_FALSE(design.isRestorable());
}

TEST(EditorWindowGuard, CloseDecisions)
{
    FakeLibrary library;
    library.all = {{uid(1), true}, {uid(2), true}, {uid(3), true}};
    library.detached = {uid(2)};
    EditorWindowGuard workspace(&library, std::nullopt);
    EditorWindowGuard detached(&library, uid(2));
    EditorWindowGuard returned(&library, uid(3)); // moved back into the workspace tabs

    EXPECT_FALSE(detached.shouldClose(true)); // the window's own handler refused: no prompt
    EXPECT_TRUE(library.calls.empty());
    // The one refusal is used up by the detached window. The guard for uid(3) agrees without
    // asking, since its session is not detached, so "close" is recorded once.
    library.closeAnswers = {false};
    EXPECT_FALSE(detached.shouldClose());
    EXPECT_TRUE(returned.shouldClose());
    EXPECT_EQ(library.calls, std::vector<std::string>{"close"});
    EXPECT_TRUE(workspace.shouldClose());
    EXPECT_EQ(library.calls.back(), "closeAll(workspace)");
    // Only the detached session is left.
    ASSERT_EQ(library.all.size(), 1u);
    EXPECT_EQ(library.all[0].id, uid(2));

    // The guard is declared outside the block and so outlives its library; it must then let the
    // window close and report no unsaved changes.
    std::optional<EditorWindowGuard> orphan;
    {
        FakeLibrary gone;
        orphan.emplace(&gone, uid(9));
    }
    EXPECT_TRUE(orphan->shouldClose());
    EXPECT_FALSE(orphan->windowHasUnsavedChanges());
}

} // namespace
} // namespace qm
