/*
 * Checks how environment variables choose an AppEnvironment's folders, how a second SingleInstance
 * finds the first and passes files to it, and how Completion and SerialQueue order finished work.
 * The folder tests need only an Environment map. The hand-over and the tracked job depend on the
 * event loop, so those tests wait with QTRY macros, which process events until the condition holds
 * or the time is up.
 */
#include <gtest/gtest.h>

#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include "App/Kit/AppEnvironment.h"
#include "App/Kit/Completion.h"
#include "App/Kit/SerialQueue.h"
#include "App/Kit/SingleInstance.h"

namespace qm {
namespace {

TEST(AppEnvironment, TestAutomationAndStressRunsGetTemporaryFoldersNeverTheUsers)
{
    const auto temporary = QDir::tempPath() + "/quillmarsh-";
    struct Case {
        Environment variables;
        bool temporary;
        bool inMemory;
    };
    // An empty QUILLMARSH_TEST_HOST is enough for temporary folders, but the library stays in
    // memory only with a value such as "1". A stress value has to be a number: "many" leaves the
    // run with the user's folders. A named library file turns the in-memory library off even when
    // the test host is "1".
    const std::vector<Case> cases = {
        {{}, false, false},
        {{{"QUILLMARSH_TEST_HOST", ""}}, true, false},
        {{{"QUILLMARSH_TEST_HOST", "1"}}, true, true},
        {{{"QUILLMARSH_AUTOMATION_SCRIPT", "/x/script.json"}}, true, false},
        {{{"QUILLMARSH_GALLERY_STRESS", "100000"}}, true, true},
        {{{"QUILLMARSH_GALLERY_STRESS", "many"}}, false, false},
        {{{"QUILLMARSH_TEST_HOST", "1"}, {"QUILLMARSH_LIBRARY_DB", "/tmp/t/lib.sqlite"}}, true, false},
    };
    for (const auto& c : cases) {
        const AppEnvironment environment(c.variables);
        EXPECT_EQ(environment.usesTemporaryFolders(), c.temporary);
        EXPECT_EQ(environment.usesInMemoryLibrary(), c.inMemory);
        for (const auto& folder : {environment.dataFolder(), environment.cacheFolder(), environment.settingsFile()})
            EXPECT_EQ(folder.startsWith(temporary), c.temporary) << folder.toStdString();
        // The recovery copies lie beside a library file the run names, else in its data folder.
        if (c.variables.count("QUILLMARSH_LIBRARY_DB"))
            EXPECT_EQ(environment.recoveryFolder(), "/tmp/t/Recovery");
        else
            EXPECT_EQ(environment.recoveryFolder(), environment.dataFolder() + "/Recovery");
    }
}

TEST(AppEnvironment, TheRecoveryFolderLiesBesideTheNamedLibraryFile)
{
    const AppEnvironment named(Environment{{"QUILLMARSH_LIBRARY_DB", "/srv/q/lib.sqlite"}});
    EXPECT_EQ(named.libraryFile(), "/srv/q/lib.sqlite");
    EXPECT_EQ(named.recoveryFolder(), "/srv/q/Recovery");
    const AppEnvironment user(Environment{});
    EXPECT_EQ(user.libraryFile(), user.dataFolder() + "/library.sqlite");
    EXPECT_EQ(user.recoveryFolder(), user.dataFolder() + "/Recovery");
    EXPECT_TRUE(user.dataFolder().endsWith("/Quillmarsh"));
}

TEST(AppEnvironment, TheTemporaryFolderGoesWithTheLastCopy)
{
    QString data;
    {
        const AppEnvironment first(Environment{{"QUILLMARSH_TEST_HOST", "1"}});
        data = first.dataFolder();
        {
            // Copies share one temporary folder, so the end of this copy must not remove it while
            // `first` still lives.
            const AppEnvironment copy = first;
            EXPECT_EQ(copy.dataFolder(), data);
        }
        // absolutePath() drops the last part of the path, so this looks at the folder that holds
        // the data folder, not at the data folder itself.
        EXPECT_TRUE(QDir(QFileInfo(data).absolutePath()).exists());
    }
    EXPECT_FALSE(QDir(QFileInfo(data).absolutePath()).exists());
}

TEST(SingleInstance, ASecondStartHandsItsFilesToTheFirst)
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    ASSERT_EQ(first.start(), SingleInstance::Start::primary);
    SingleInstance second(folder.path());
    // `first` is still alive and uses the same folder, which is what makes this start secondary.
    ASSERT_EQ(second.start(), SingleInstance::Start::secondary);

    // Made before the wait below runs the event loop, since a spy records only what is emitted
    // after its creation.
    QSignalSpy received(&first, &SingleInstance::filesReceived);
    bool handed = false;
    // The sender blocks on its socket the way a second process does; the first answers from
    // the event loop.
    std::thread sender([&] { handed = second.handOver({"/designs/a.pes", "/designs/b b.dst"}); });
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
    // The join must come before `handed` is read, because the sender thread writes it without a
    // lock.
    sender.join();
    EXPECT_TRUE(handed);
    EXPECT_EQ(received[0][0].toStringList(), (QStringList{"/designs/a.pes", "/designs/b b.dst"}));
}

TEST(SingleInstance, MessagesNameAbsolutePathsOnly)
{
    EXPECT_EQ(SingleInstance::parseMessage(SingleInstance::makeMessage({"/a/b.pes"}).trimmed()),
              std::optional<QStringList>(QStringList{"/a/b.pes"}));
    EXPECT_EQ(SingleInstance::parseMessage(R"({"files":[]})"), std::optional<QStringList>(QStringList{}));
    // One relative path, one entry that is not a string or a wrong shape rejects the whole message
    // with nullopt. That differs from the empty list above, which is valid and names no files.
    for (const auto* bad : {R"({"files":["relative.pes"]})", R"({"files":[1]})", R"({"files":"x"})", "[]", "{", ""})
        EXPECT_EQ(SingleInstance::parseMessage(bad), std::nullopt) << bad;
}

TEST(SingleInstance, ALockLeftByAProcessThatIsGoneIsTakenOver)
{
    QTemporaryDir folder;
    // QLockFile can judge a pid only on the machine that the lock names, so the host name written
    // here must be the real one. With another name the missing process would prove nothing.
    QFile stale(folder.path() + "/instance.lock");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // QLockFile's format: pid, application name, host name; a pid that cannot be running.
    stale.write("2147483646\nquillmarsh\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    // Closing flushes the text to disk before start() looks at the lock.
    stale.close();
    SingleInstance instance(folder.path());
    EXPECT_EQ(instance.start(), SingleInstance::Start::primary);
}

TEST(Completion, ContinuationsRunOnceInOrderAndOnlyWhileTheirContextLives)
{
    auto completion = Completion::make();
    std::vector<int> ran;
    QObject keep;
    auto gone = std::make_unique<QObject>();
    completion->whenFinished(&keep, [&] { ran.push_back(1); });
    completion->whenFinished(gone.get(), [&] { ran.push_back(2); });
    completion->whenFinished(&keep, [&] { ran.push_back(3); });
    // The second context dies before finish(), which drops its continuation: 2 is missing from the
    // result.
    gone.reset();
    completion->finish();
    // Finishing again must not run anything a second time. The continuation added next runs at
    // once, as no event loop turns before the check, and so 4 ends the list.
    completion->finish();
    completion->whenFinished(&keep, [&] { ran.push_back(4); });
    EXPECT_EQ(ran, (std::vector<int>{1, 3, 4}));
}

TEST(SerialQueue, ATrackedJobFinishesOnTheMainThreadAfterEverythingBeforeIt)
{
    SerialQueue queue;
    QObject context;
    std::vector<int> order;
    std::mutex lock;
    queue.run([&] { std::lock_guard guard(lock); order.push_back(1); });
    // A job that throws must not stop the queue, or the tracked job behind it would never run.
    queue.run([] { throw std::runtime_error("a failed job"); });
    auto done = queue.runTracked(&context, [&] { std::lock_guard guard(lock); order.push_back(2); });
    bool onMain = false;
    done->whenFinished(&context, [&] { onMain = QThread::currentThread() == qApp->thread(); });
    // The wait has to process events, because the finish is brought back to the main thread.
    // Blocking this thread instead would hold the finish up.
    QTRY_VERIFY_WITH_TIMEOUT(done->isFinished(), 10000);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace qm
