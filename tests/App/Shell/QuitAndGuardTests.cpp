#include <gtest/gtest.h>

#include <fstream>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/DialogService.h"
#include "App/Shell/DocumentApplicationDelegate.h"
#include "App/Shell/EditorWindowGuard.h"
#include "App/Shell/SessionLibrary.h"
#include "Engine/Formats/Codecs/JEFCodec.h"
#include "ShellTestSupport.h"

namespace qm {
namespace {

using test::FakeLibrary;
using Reply = DocumentApplicationDelegate::Reply;

Uuid uid(std::uint8_t n)
{
    Uuid id;
    id.bytes[15] = n;
    return id;
}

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
    library.work = Completion::make();
    EditorWindowGuard workspace(&library, std::nullopt);
    delegate.setDocuments(&library);
    EXPECT_EQ(delegate.shouldTerminate(), Reply::cancel);
    EXPECT_TRUE(delegate.isDrainingRecovery());
    // A quit during the drain is refused, and the drain still ends in termination.
    EXPECT_EQ(delegate.shouldTerminate(), Reply::cancel);
    library.work->finish();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delegate.isDrainingRecovery());
    EXPECT_TRUE(delegate.recoveryDrained());
    EXPECT_EQ(terminateRequests, 1);
    EXPECT_EQ(delegate.shouldTerminate(), Reply::terminateNow);
}

TEST_F(QuitFixture, CancelAtAPromptStopsTheQuitBeforeAnyDrain)
{
    FakeLibrary library;
    library.all = {{uid(1), true}, {uid(2), true}};
    library.closeAnswers = {false};
    EditorWindowGuard workspace(&library, std::nullopt);
    EditorWindowGuard design(&library, uid(2));
    delegate.setDocuments(&library);
    EXPECT_EQ(delegate.shouldTerminate(), Reply::cancel);
    EXPECT_FALSE(delegate.isDrainingRecovery());
    EXPECT_EQ(library.calls, std::vector<std::string>{"closeAll"});
    EXPECT_EQ(library.all.size(), 2u);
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
    EXPECT_FALSE(delegate.recoveryDrained());
    EXPECT_EQ(terminateRequests, 1);
}

TEST_F(QuitFixture, TheWorkspaceWindowComesBackOneSecondAfterLaunchWhenNothingShows)
{
    delegate.applicationDidFinishLaunching();
    clock->advance(std::chrono::milliseconds(999));
    EXPECT_EQ(workspaceShown, 0);
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(workspaceShown, 1);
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
    library.setUnsaved(1, true);
    EXPECT_FALSE(workspace.windowHasUnsavedChanges());
    EXPECT_TRUE(design.windowHasUnsavedChanges());
    EXPECT_EQ(workspaceMark.count(), 0);
    ASSERT_EQ(designMark.count(), 1);
    library.setUnsaved(0, true);
    EXPECT_TRUE(workspace.windowHasUnsavedChanges());
    library.setUnsaved(1, false);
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
    library.closeAnswers = {false};
    EXPECT_FALSE(detached.shouldClose());
    EXPECT_TRUE(returned.shouldClose());
    EXPECT_EQ(library.calls, std::vector<std::string>{"close"});
    EXPECT_TRUE(workspace.shouldClose());
    EXPECT_EQ(library.calls.back(), "closeAll(workspace)");
    // Only the detached session is left.
    ASSERT_EQ(library.all.size(), 1u);
    EXPECT_EQ(library.all[0].id, uid(2));

    std::optional<EditorWindowGuard> orphan;
    {
        FakeLibrary gone;
        orphan.emplace(&gone, uid(9));
    }
    EXPECT_TRUE(orphan->shouldClose());
    EXPECT_FALSE(orphan->windowHasUnsavedChanges());
}

// Sessions of real editors, closed through scripted save prompts.
struct SessionFixture : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<ScriptedDialogService> dialogs = std::make_shared<ScriptedDialogService>();
    std::unique_ptr<SessionLibrary> library;

    void SetUp() override
    {
        auto environment = EditorEnvironment::standard();
        environment.executor = inlineExecutor();
        environment.clock = std::make_shared<ManualClock>();
        EditorEnvironment::setDefault(environment);
        library = std::make_unique<SessionLibrary>(dialogs);
    }
    void TearDown() override { EditorEnvironment::setDefault({}); }

    std::filesystem::path designFile(const std::string& name)
    {
        DesignEditorModel editor(Design(), name);
        const auto path = std::filesystem::path(dir.path().toStdString()) / (name + ".qmdesign");
        editor.save(path);
        return path;
    }
    Uuid openUnsaved(const std::string& name)
    {
        auto id = library->open(designFile(name));
        EXPECT_TRUE(id);
        library->session(*id)->editor->setRequiresInitialSave(true);
        return *id;
    }
};

TEST_F(SessionFixture, QuitPromptsForEachUnsavedDesignInOrderAndCancelClosesNothing)
{
    const auto tab = openUnsaved("Rose");
    const auto window = openUnsaved("Tulip");
    library->setDetached(window, true);
    dialogs->answerAlert("Save");
    dialogs->answerAlert("Cancel");
    EXPECT_FALSE(library->closeAllSessions(false));
    const auto alerts = dialogs->alerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0], SessionLibrary::savePrompt("Rose.qmdesign"));
    EXPECT_EQ(alerts[0].title, "Save changes to “Rose.qmdesign”?");
    EXPECT_EQ(alerts[0].message, "Your edits will be lost if you don't save them.");
    EXPECT_EQ(alerts[1].title, "Save changes to “Tulip.qmdesign”?");
    EXPECT_EQ(library->openSessions().size(), 2u);
    // The design saved at the first prompt stays saved and open.
    EXPECT_FALSE(library->session(tab)->editor->hasUnsavedChanges());

    dialogs->answerAlert("Don't Save");
    EXPECT_TRUE(library->closeAllSessions(false));
    EXPECT_TRUE(library->openSessions().empty());
    EXPECT_TRUE(dialogs->exhausted());
}

TEST_F(SessionFixture, OpeningTheSameFileTwiceKeepsOneSessionAndBadFilesSayWhy)
{
    const auto file = designFile("Rose");
    const auto first = library->open(file);
    EXPECT_EQ(library->open(file), first);
    EXPECT_EQ(library->openSessions().size(), 1u);
    const auto broken = std::filesystem::path(dir.path().toStdString()) / "broken.dst";
    std::ofstream(broken) << "not stitches";
    EXPECT_FALSE(library->open(broken));
    ASSERT_TRUE(library->openError());
    EXPECT_EQ(library->openError()->rfind("“broken.dst” couldn't be opened.", 0), 0u);

    // A file cut inside its stitch data opens with what it holds, and says what was left out.
    const auto cut = std::filesystem::path(dir.path().toStdString()) / "cut.jef";
    StitchSequence sequence;
    sequence.colors = {ColorStop{RGB{0, 0, 200}, std::nullopt, std::nullopt}};
    sequence.blocks.emplace_back(0, std::vector<Stitch>{Stitch::stitchTo({0, 0}), Stitch::stitchTo({100, 0}),
                                                        Stitch::stitchTo({100, 100})});
    const Bytes whole = JEFCodec().write(sequence).data;
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()),
                                               std::streamsize(whole.size() - 3));
    EXPECT_TRUE(library->open(cut));
    ASSERT_TRUE(library->openError());
    EXPECT_EQ(*library->openError(), "“cut.jef” was opened, but not all of it could be read. The file ends before its "
                                     "stitch data is complete; only the stitches before the cut were read.");
    EXPECT_EQ(library->openSessions().size(), 2u);
}

TEST_F(SessionFixture, AFailedSaveCancelsTheClose)
{
    const auto id = openUnsaved("Rose");
    std::filesystem::remove_all(dir.path().toStdString());
    dialogs->answerAlert("Save");
    dialogs->answerAlertIndex(0); // the save failure
    EXPECT_FALSE(library->closeSession(id));
    EXPECT_EQ(library->openSessions().size(), 1u);
}

TEST_F(SessionFixture, SaveAsAsksForANewFileEvenWithOne)
{
    const auto id = openUnsaved("Rose");
    const auto copy = std::filesystem::path(dir.path().toStdString()) / "Copy.qmdesign";
    library->saveSession(id); // into its own file, without asking
    dialogs->answerSave(std::nullopt);
    EXPECT_FALSE(library->saveSession(id, true));
    dialogs->answerSave(copy);
    EXPECT_TRUE(library->saveSession(id, true));
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(library->session(id)->editor->fileURL(), copy);
    EXPECT_TRUE(dialogs->exhausted());
}

} // namespace
} // namespace qm
