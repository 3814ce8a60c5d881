/*
 * Checks how the session store keeps recovery copies while designs are being edited, and how it
 * brings them back at launch. Advancing the manual clock makes a checkpoint queue write and delete
 * jobs, which run when the fixture drains its queue, so a test can act between the two. The
 * fixture's log records the jobs in the order they ran. The restore tests fill the folder before
 * they start recovery, because the first start is what reads it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QSignalSpy>
#include <QStandardPaths>

#include "App/Kit/AppEnvironment.h"
#include "App/Editor/NewObjectOperations.h"
#include "tests/App/Sessions/SessionTestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using Store = DocumentSessionStore;
using Archive = DocumentRecoveryArchive;
using test::StoreFixture;

// Advances the manual clock by one checkpoint interval and runs the queued jobs.
void tick(StoreFixture& f)
{
    // Advancing must come before draining: the checkpoint queues the jobs that the drain then
    // runs. The other way round they would wait for the next tick.
    f.clock->advance(Store::checkpointInterval);
    f.drain();
}

TEST(RecoveryCheckpoints, OnlyDesignsWithWorkToKeepGetACopy)
{
    StoreFixture f;
    f.startRecovery();
    const auto empty = f.store->newSession();
    const auto readOnly = f.store->append(test::readOnlyEditor(test::design({test::run(1)})));
    // Comes from a machine file and is never edited here, yet it still has to be saved as a
    // design.
    const auto machine = f.store->open(QMDesignDocument(test::design({test::run(1)})), f.root / "m.dst", false);
    tick(f);
    // The untitled empty design needs none, a read-only one never; the unchanged machine file does.
    EXPECT_EQ(f.log, std::vector<std::string>{"write " + machine.id.string()});
    EXPECT_TRUE(fs::exists(f.copyOf(machine.id)));
    tick(f);
    tick(f);
    EXPECT_EQ(f.log.size(), 1u); // unchanged: no second copy
    // The first edit gives the empty design something to lose, so the next checkpoint writes it.
    newObjectOperations::addStarter(*empty.editor, empty.editor->revision(), newObjectOperations::Starter::run);
    tick(f);
    EXPECT_EQ(f.log.back(), "write " + empty.id.string());
    EXPECT_FALSE(fs::exists(f.copyOf(readOnly.id)));
}

TEST(RecoveryCheckpoints, ThePendingWriteHoldsBackFurtherCopiesUntilItEnds)
{
    StoreFixture f;
    f.startRecovery();
    const auto s = f.store->newSession();
    newObjectOperations::addStarter(*s.editor, s.editor->revision(), newObjectOperations::Starter::run);
    // The clock moves without a drain, so the write is queued and its session is listed as
    // pending.
    f.clock->advance(Store::checkpointInterval);
    EXPECT_TRUE(f.store->pendingCheckpoints().count(s.id));
    newObjectOperations::addStarter(*s.editor, s.editor->revision(), newObjectOperations::Starter::run);
    // The design has changed again, but its first write is still pending, so this checkpoint adds
    // no job.
    f.clock->advance(Store::checkpointInterval);
    EXPECT_EQ(f.jobs->pending(), 1u); // still the first write only
    f.drain();
    EXPECT_FALSE(f.store->pendingCheckpoints().count(s.id));
    // With the first write finished, the next checkpoint sees the newer edit and writes again,
    // which makes two writes in the log.
    tick(f);
    EXPECT_EQ(f.log, (std::vector<std::string>{"write " + s.id.string(), "write " + s.id.string()}));
    const auto scan = Archive::scan(f.folder);
    ASSERT_EQ(scan.recovered.size(), 1u);
    EXPECT_EQ(scan.recovered[0].document.design.objects.size(), 2u); // the newest state
}

TEST(RecoveryCheckpoints, ASaveWhileTheWriteIsQueuedDeletesTheCopyAfterTheWrite)
{
    StoreFixture f;
    f.startRecovery();
    const auto s = f.store->newSession();
    newObjectOperations::addStarter(*s.editor, s.editor->revision(), newObjectOperations::Starter::run);
    f.clock->advance(Store::checkpointInterval); // write queued, not run
    ASSERT_EQ(f.store->save(s.id, Store::SaveRequest::destination(f.root / "s.qmdesign")).result,
              Store::SaveResult::Case::saved);
    f.drain();
    // The order is the point of this test: if the delete ran first, the queued write would put the
    // copy back after the save.
    EXPECT_EQ(f.log, (std::vector<std::string>{"write " + s.id.string(), "delete " + s.id.string()}));
    EXPECT_FALSE(fs::exists(f.copyOf(s.id)));
    EXPECT_TRUE(f.store->checkpointed().empty());
}

TEST(RecoveryCheckpoints, ACleanSessionThatStillHasAnEntryLosesItsCopy)
{
    StoreFixture f;
    f.startRecovery();
    const auto file = f.writeDesign("c.qmdesign", test::design({test::run(1)}));
    const auto s = f.store->open(QMDesignDocument::read(file), file, false);
    newObjectOperations::addStarter(*s.editor, s.editor->revision(), newObjectOperations::Starter::run);
    // The edit needs a copy first, so that there is an entry left to clean up later.
    tick(f);
    ASSERT_TRUE(fs::exists(f.copyOf(s.id)));
    s.editor->save(file); // saved behind the store's back: the entry is still there
    ASSERT_FALSE(s.editor->hasUnsavedChanges());
    ASSERT_TRUE(f.store->checkpointed().count(s.id));
    // The checkpoint finds a session without unsaved changes that still has an entry, and queues a
    // delete instead of a write.
    tick(f);
    EXPECT_EQ(f.log.back(), "delete " + s.id.string());
    EXPECT_FALSE(fs::exists(f.copyOf(s.id)));
}

TEST(RecoveryCheckpoints, DiscardDoesNothingBeforeRecoveryStartsAndAlwaysDeletesAfter)
{
    StoreFixture f;
    const auto s = f.store->newSession();
    // Recovery has not started, so there is no work to return and recoveryWork() is null.
    f.store->discardRecovery(s.id);
    EXPECT_FALSE(f.store->recoveryWork());
    f.startRecovery();
    f.store->discardRecovery(s.id);
    f.drain();
    // This session was never edited and has no copy, yet the delete job still runs.
    EXPECT_EQ(f.log, std::vector<std::string>{"delete " + s.id.string()});
    EXPECT_TRUE(f.store->recoveryWork()->isFinished());
}

TEST(RecoveryCheckpoints, ClosingEverySessionAndDrainingLeavesAnEmptyFolder)
{
    StoreFixture f;
    f.startRecovery();
    for (int i = 0; i < 3; ++i) {
        // The reference relies on the store's session keeping the editor alive.
        auto& editor = *f.store->newSession().editor;
        newObjectOperations::addStarter(editor, editor.revision(), newObjectOperations::Starter::run);
    }
    tick(f);
    ASSERT_EQ(std::distance(fs::directory_iterator(f.folder), fs::directory_iterator()), 3);
    // Closing removes the session from the list, so the front is a different one each time round
    // and the loop ends.
    while (!f.store->sessions().empty())
        f.store->close(f.store->sessions().front().id, Store::CloseDecision::discard());
    // Taken after the last close, so it covers the deletes that the closes queued. It stays
    // unfinished until the drain.
    const auto tail = f.store->recoveryWork();
    EXPECT_FALSE(tail->isFinished()); // the quit waits for this
    f.drain();
    EXPECT_TRUE(tail->isFinished());
    EXPECT_TRUE(fs::is_empty(f.folder));
}

TEST(RecoveryCheckpoints, AFailingWriteIsToldOnceRetriedAndKeepsTheOlderCopy)
{
    // A full disk or a read-only folder: the editor goes on, the user is told once, and the copy
    // written before stays as it was.
    for (const auto error : {std::errc::no_space_on_device, std::errc::read_only_file_system}) {
        // A new fixture for each error, so that the count of notices starts from zero.
        StoreFixture f;
        f.startRecovery();
        const auto s = f.store->newSession();
        newObjectOperations::addStarter(*s.editor, s.editor->revision(), newObjectOperations::Starter::run);
        tick(f);
        // The size stands in for the content: a write that got through would add an object and
        // change it.
        const auto before = fs::file_size(f.copyOf(s.id));
        // Attached after the good write and before the first failure, so it counts just the
        // notices caused by failing writes.
        QSignalSpy told(f.store.get(), &Store::recoveryErrorChanged);
        f.failWrite = [error] { throw fs::filesystem_error("Cannot write", std::make_error_code(error)); };
        // Each round edits and ticks again, so three writes fail in a row while the notice is
        // given once.
        for (int round = 0; round < 3; ++round) {
            newObjectOperations::addStarter(*s.editor, s.editor->revision(), newObjectOperations::Starter::run);
            tick(f);
        }
        EXPECT_EQ(told.count(), 1);
        ASSERT_TRUE(f.store->recoveryError());
        // Only the fixed beginning is compared, because the rest of the message depends on the
        // error.
        EXPECT_TRUE(f.store->recoveryError()->starts_with("Recovery could not be updated. Save your designs now. "));
        EXPECT_EQ(fs::file_size(f.copyOf(s.id)), before);
        // One object from before the failures and one from each of three rounds make 4.
        EXPECT_EQ(s.editor->design().objects.size(), 4u);
        // A failed write must leave no entry. If the store believed this state was already copied,
        // the tick below would write nothing, as there is no new edit.
        EXPECT_FALSE(f.store->checkpointed().count(s.id));
        // Space again: the next checkpoint writes, and the message stays.
        f.failWrite = nullptr;
        tick(f);
        EXPECT_TRUE(f.store->checkpointed().count(s.id));
        // The copy jumps from 1 object to 4, since a checkpoint writes the present state and not
        // the states it missed.
        EXPECT_EQ(Archive::scan(f.folder).recovered.at(0).document.design.objects.size(), 4u);
        EXPECT_TRUE(f.store->recoveryError());
    }
}

TEST(RecoveryCheckpoints, AFailedWriteIsToldInASentence)
{
    // The package writer's failure carries the system's words, not a case name.
    struct Case {
        std::function<void()> fail;
        std::string told;
    };
    // The told text is the fixed advice followed by the error's own words, unchanged.
    const std::vector<Case> cases = {
        {[] { throw QMDesignDocument::Error::writeFailed("No space left on device"); },
         "Recovery could not be updated. Save your designs now. No space left on device."},
        {[] { throw QMDesignDocument::Error::writeFailed("The destination is a folder."); },
         "Recovery could not be updated. Save your designs now. The destination is a folder."},
    };
    for (const auto& c : cases) {
        StoreFixture f;
        f.startRecovery();
        const auto s = f.store->newSession();
        // Set before the first checkpoint, so no good copy exists and the first write is the one
        // that fails.
        f.failWrite = c.fail;
        newObjectOperations::addStarter(*s.editor, s.editor->revision(), newObjectOperations::Starter::run);
        tick(f);
        ASSERT_TRUE(f.store->recoveryError());
        EXPECT_EQ(*f.store->recoveryError(), c.told);
    }
}

TEST(RecoveryCheckpoints, TheLoopStopsWithTheStore)
{
    StoreFixture f;
    f.startRecovery();
    EXPECT_TRUE(f.store->isCheckpointLoopRunning());
    EXPECT_EQ(f.clock->activeTimers(), 1u);
    // The clock belongs to the fixture and outlives the store, so it can still be asked whether
    // the store's timer is gone.
    f.store.reset();
    EXPECT_EQ(f.clock->activeTimers(), 0u);
}

// ---- Restore at launch ---------------------------------------------------------------------

void putCopy(const fs::path& folder, std::uint64_t n, double updated, const std::string& name, int objects = 1)
{
    // Object ids start at 100, which keeps them apart from the small numbers used for sessions.
    std::vector<DesignObject> list;
    for (int i = 0; i < objects; ++i)
        list.push_back(test::run(static_cast<std::uint64_t>(100 + i)));
    // Shifts seconds since 2001 to seconds since 1970, so 300 becomes 978307500.
    const auto since1970 = std::chrono::duration<double>(updated + 978'307'200.0);
    // The path under /somewhere is recorded but no file is made there.
    Archive::write({QMDesignDocument(test::design(list)), UndoStack(std::nullopt)},
                   {test::id(n), name, fs::path("/somewhere/" + name),
                    std::chrono::system_clock::time_point(
                        std::chrono::duration_cast<std::chrono::system_clock::duration>(since1970))},
                   folder);
}

TEST(RecoveryRestore, CopiesComeBackOldestFirstAsUnsavedDesignsWithoutFiles)
{
    StoreFixture f;
    putCopy(f.folder, 1, 300, "c.qmdesign");
    // Two objects here, so the restored design can be told from the others by its content.
    putCopy(f.folder, 2, 100, "a.dst", 2);
    putCopy(f.folder, 3, 200, "b.qmdesign");
    f.startRecovery();
    ASSERT_EQ(f.store->sessions().size(), 3u);
    // The recorded times decide the order: 100 for id 2, 200 for id 3 and 300 for id 1. Their ids
    // and the order of writing would both give something else.
    EXPECT_EQ(f.store->sessions()[0].id, test::id(2));
    EXPECT_EQ(f.store->sessions()[1].id, test::id(3));
    EXPECT_EQ(f.store->sessions()[2].id, test::id(1));
    // No session was active before, so the first restored one becomes active.
    EXPECT_EQ(f.store->activeSessionID(), test::id(2));
    const auto& restored = f.store->sessions()[0];
    // The record did name an original file, but the restored design is not tied to it. Just the
    // name survives, as the source name, and the design has to be saved anew.
    EXPECT_FALSE(restored.canonicalURL);
    EXPECT_FALSE(restored.editor->filePath());
    EXPECT_EQ(restored.editor->sourceName(), "a.dst");
    EXPECT_TRUE(restored.editor->isRecovered());
    EXPECT_TRUE(restored.editor->requiresInitialSave());
    EXPECT_TRUE(restored.editor->hasUnsavedChanges());
    EXPECT_EQ(restored.editor->design().objects.size(), 2u);
    EXPECT_FALSE(f.store->recoveryError());
    EXPECT_TRUE(f.store->isCheckpointLoopRunning());

    // The first checkpoint rewrites each copy under its own name, now without a file location.
    tick(f);
    const auto scan = Archive::scan(f.folder);
    ASSERT_EQ(scan.recovered.size(), 3u);
    for (const auto& copy : scan.recovered)
        EXPECT_FALSE(copy.metadata.originalURL);
}

TEST(RecoveryRestore, AnActiveSessionStaysActiveAndASecondStartChangesNothing)
{
    StoreFixture f;
    putCopy(f.folder, 1, 1, "x.qmdesign");
    // Opened before recovery starts, so restoring must add its session without taking the focus
    // away.
    const auto mine = f.store->newSession();
    f.startRecovery();
    ASSERT_EQ(f.store->sessions().size(), 2u);
    EXPECT_EQ(f.store->activeSessionID(), mine.id);
    // A copy that a second start would restore if it took effect.
    putCopy(f.folder / "other", 5, 1, "y.qmdesign");
    const auto again = f.store->startRecovery(f.folder / "other");
    // The second call hands back finished work and queues no scan. The folder stays the first one
    // and there is still a single timer.
    EXPECT_TRUE(again->isFinished());
    EXPECT_EQ(f.scanner->pending(), 0u);
    EXPECT_EQ(f.store->sessions().size(), 2u);
    EXPECT_EQ(f.store->recoveryDirectory(), f.folder);
    EXPECT_EQ(f.clock->activeTimers(), 1u);
}

TEST(RecoveryRestore, TemporaryFilesOfWritesCutShortAreRemovedAtLaunch)
{
    StoreFixture f;
    putCopy(f.folder, 1, 1, "a.qmdesign");
    const std::string leftover = ".quillmarsh-" + test::id(5).string() + ".tmp";
    // A leftover is recognised by its whole name: the prefix, a session id and .tmp.
    std::ofstream(f.folder / leftover) << "half a package";
    // The same prefix and ending, but no id between them, so this file must stay.
    std::ofstream(f.folder / ".quillmarsh-notes.tmp") << "not the writer's";
    // The name has the right form, but this is a link, so it must be left alone.
    fs::create_symlink(f.folder / leftover, f.folder / (".quillmarsh-" + test::id(6).string() + ".tmp"));
    f.startRecovery();
    EXPECT_EQ(f.store->sessions().size(), 1u);
    EXPECT_FALSE(fs::exists(f.folder / leftover));
    EXPECT_TRUE(fs::exists(f.folder / ".quillmarsh-notes.tmp"));
    // Checks the link itself. Its target has just been removed, so exists, which follows links,
    // would say false.
    EXPECT_TRUE(fs::is_symlink(f.folder / (".quillmarsh-" + test::id(6).string() + ".tmp")));
    EXPECT_TRUE(fs::exists(f.copyOf(test::id(1))));
}

TEST(RecoveryRestore, AMissingFolderRestoresNothingAndStillStartsTheLoop)
{
    StoreFixture f;
    QSignalSpy told(f.store.get(), &Store::recoveryErrorChanged);
    f.startRecovery();
    EXPECT_TRUE(f.store->sessions().empty());
    // A missing folder is the normal state before any copy is written, so it raises no notice, and
    // starting does not create it either.
    EXPECT_EQ(told.count(), 0);
    EXPECT_TRUE(f.store->isCheckpointLoopRunning());
    EXPECT_FALSE(fs::exists(f.folder));
}

TEST(RecoveryRestore, AFolderThatIsAFileCannotBeListed)
{
    StoreFixture f;
    // A regular file at the folder's path exists but cannot be listed, which is reported, unlike a
    // missing folder.
    std::ofstream(f.folder) << "not a folder";
    f.startRecovery();
    ASSERT_TRUE(f.store->recoveryError());
    EXPECT_TRUE(f.store->recoveryError()->starts_with("Recovery copies could not be read: "));
    // The failed listing must not stop new work from being protected, so the loop starts all the
    // same.
    EXPECT_TRUE(f.store->isCheckpointLoopRunning());
}

TEST(RecoveryRestore, UnreadableCopiesAreReportedWithTheirCountAfterTheReadableOnesRestore)
{
    StoreFixture f;
    putCopy(f.folder, 1, 1, "good.qmdesign");
    // The folder exists by now because putCopy wrote into it; this stream would not create it.
    std::ofstream(f.copyOf(test::id(2))) << "broken";
    f.startRecovery();
    EXPECT_EQ(f.store->sessions().size(), 1u);
    EXPECT_EQ(f.store->recoveryError(),
              "1 recovery copies could not be read. They remain in " + f.folder.string() + ".");
    // The list holds file names without the folder.
    EXPECT_EQ(f.store->unusableCopies(), std::vector<std::string>{Archive::fileName(test::id(2))});
    EXPECT_TRUE(fs::exists(f.copyOf(test::id(2))));
}

TEST(RecoveryRestore, AnUnusableCopyIsReportedAtOneLaunchOnlyAndCanBeDiscarded)
{
    // The folder lives outside the fixtures, so that it is still there when one launch ends and
    // the next begins.
    QTemporaryDir shared;
    const fs::path folder = fs::path(shared.path().toStdString()) / "Recovery";
    putCopy(folder, 1, 1, "good.qmdesign");
    fs::create_directories(folder);
    std::ofstream(folder / Archive::fileName(test::id(2))) << "broken";
    // Each call builds a new fixture with a store of its own, as a new launch would. The folder
    // has to be set before recovery starts, because starting reads it.
    auto launch = [&] {
        auto f = std::make_unique<StoreFixture>();
        f->folder = folder;
        f->startRecovery();
        return f;
    };
    {
        // The enclosing block destroys this store before the next launch, so what was already
        // reported must be remembered somewhere that outlasts it.
        auto first = launch();
        EXPECT_TRUE(first->store->recoveryError());
        EXPECT_EQ(first->store->unusableCopies().size(), 1u);
    }
    {
        // The next launch restores the good copy again but does not repeat the notice.
        auto second = launch();
        EXPECT_EQ(second->store->sessions().size(), 1u);
        EXPECT_FALSE(second->store->recoveryError());
        EXPECT_TRUE(second->store->unusableCopies().empty());
    }
    // A different unusable copy is news again, and Discard removes the unusable copies only.
    std::ofstream(folder / Archive::fileName(test::id(3))) << "also broken";
    // Copy 2 is already known and copy 3 is new. The new one brings the notice back, and the count
    // covers both.
    auto third = launch();
    EXPECT_EQ(third->store->recoveryError(),
              "2 recovery copies could not be read. They remain in " + folder.string() + ".");
    EXPECT_EQ(third->store->unusableCopies().size(), 2u);
    third->store->discardUnusableCopies();
    // Discarding queues the deletes; the files are gone once the queue has been drained.
    third->drain();
    EXPECT_FALSE(third->store->recoveryError());
    EXPECT_FALSE(fs::exists(folder / Archive::fileName(test::id(2))));
    EXPECT_FALSE(fs::exists(folder / Archive::fileName(test::id(3))));
    EXPECT_TRUE(fs::exists(folder / Archive::fileName(test::id(1))));
}

TEST(RecoveryRestore, TestAndAutomationHostsUseARecoveryFolderOfTheirOwn)
{
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    for (const char* variable : {"QUILLMARSH_TEST_HOST", "QUILLMARSH_AUTOMATION_SCRIPT"}) {
        SCOPED_TRACE(variable);
        // Just this one variable is passed in, so either of the two must be enough to move the
        // folder away from the user's data.
        const AppEnvironment environment(Environment{{variable, "1"}});
        const QString folder = environment.recoveryFolder();
        EXPECT_FALSE(folder.startsWith(userData)) << folder.toStdString();
        EXPECT_TRUE(environment.usesTemporaryFolders());
    }
    // With no variables set, the folder lies below the user's own data location.
    const AppEnvironment user(Environment{});
    EXPECT_TRUE(user.recoveryFolder().startsWith(userData));
}

} // namespace
} // namespace qm
