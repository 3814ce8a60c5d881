#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "App/Kit/SettingsStore.h"
#include "App/Shell/UsageReporter.h"

// The quillmarsh program run as separate processes in a profile of their own: a second start
// hands its files to the running one and ends with 0; with the running one gone, the next
// start takes over.
namespace qm {
namespace {

struct Profile {
    QTemporaryDir folder;
    QString data = folder.filePath("data");
    QString runtime = folder.filePath("runtime");
    QString library = folder.filePath("library");

    Profile()
    {
        for (const auto& sub : {"data", "config", "cache", "runtime", "library"})
            QDir(folder.path()).mkpath(sub);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Nothing is counted or sent from these runs.
        SettingsStore settings(folder.filePath("config/Quillmarsh/quillmarsh.ini"));
        settings.setValue(UsageReporter::enabledKey, false);
        settings.setValue(UsageReporter::endpointKey, "http://127.0.0.1:9/");
        settings.sync();
    }

    QProcessEnvironment environment() const
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        for (const auto& name : {"QUILLMARSH_TEST_HOST", "QUILLMARSH_AUTOMATION_SCRIPT", "QUILLMARSH_SCREENSHOT_DIR",
                                 "QUILLMARSH_LIBRARY_DB", "QUILLMARSH_GALLERY_STRESS"})
            environment.remove(name);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_DATA_HOME", data);
        environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
        environment.insert("XDG_CACHE_HOME", folder.filePath("cache"));
        environment.insert("XDG_RUNTIME_DIR", runtime);
        environment.insert("QUILLMARSH_LIBRARY_ROOT", library);
        return environment;
    }

    std::unique_ptr<QProcess> start(const QStringList& arguments) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->setWorkingDirectory(folder.path());
        process->start(QStringLiteral(QM_PROGRAM), arguments);
        return process;
    }

    // When the instance socket was made (0 while there is none): a new listener makes it anew.
    std::int64_t socketStamp() const
    {
        const auto names = QDir(runtime).entryList({"quillmarsh-*.socket"}, QDir::System);
        struct stat info {};
        if (names.isEmpty() || ::stat(QDir(runtime).filePath(names.front()).toLocal8Bit().constData(), &info) != 0)
            return 0;
        return std::int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    }

    // Waits until `primary` listens on a socket made after `before`; false when it ended first
    // or took longer than a minute (a sanitizer build starts slowly).
    bool waitUntilListening(QProcess& primary, std::int64_t before = 0) const
    {
        const QDeadlineTimer deadline(60000);
        while (socketStamp() == 0 || socketStamp() == before) {
            if (deadline.hasExpired() || primary.state() == QProcess::NotRunning)
                return false;
            primary.waitForFinished(50);
        }
        return primary.state() == QProcess::Running;
    }
};

void stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(30000);
}

TEST(SecondProcess, HandsItsFilesToTheRunningOneAndEnds)
{
    Profile profile;
    QFile design(profile.folder.filePath("rose.dst"));
    ASSERT_TRUE(design.open(QIODevice::WriteOnly));
    design.close();

    auto primary = profile.start({});
    ASSERT_TRUE(primary->waitForStarted(30000));
    ASSERT_TRUE(profile.waitUntilListening(*primary)) << primary->readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(profile.data + "/Quillmarsh/instance.lock"));

    struct Case {
        const char* name;
        QStringList arguments;
    };
    const Case cases[] = {
        {"a file by a relative path", {"rose.dst"}},
        {"a file by its absolute path", {profile.folder.filePath("rose.dst")}},
        {"no file: the running one comes to the front", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto second = profile.start(c.arguments);
        ASSERT_TRUE(second->waitForFinished(60000));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
        EXPECT_EQ(primary->state(), QProcess::Running);
    }

    // The running one is gone without cleaning up: its lock is stale and the next start is the
    // running one from then on.
    stop(*primary);
    const auto stale = profile.socketStamp();
    auto next = profile.start({});
    ASSERT_TRUE(next->waitForStarted(30000));
    ASSERT_TRUE(profile.waitUntilListening(*next, stale)) << next->readAllStandardError().toStdString();
    auto third = profile.start({"rose.dst"});
    ASSERT_TRUE(third->waitForFinished(60000));
    EXPECT_EQ(third->exitCode(), 0) << third->readAllStandardError().toStdString();
    EXPECT_EQ(next->state(), QProcess::Running);
    stop(*next);
}

// A running instance that does not answer: the second start says so and ends with 1 instead
// of starting a second copy on the same data.
TEST(SecondProcess, ARunningOneThatDoesNotAnswerIsReported)
{
    Profile profile;
    auto primary = profile.start({});
    ASSERT_TRUE(primary->waitForStarted(30000));
    ASSERT_TRUE(profile.waitUntilListening(*primary)) << primary->readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(primary->processId()), SIGSTOP);
    auto second = profile.start({"rose.dst"});
    const bool finished = second->waitForFinished(60000);
    ::kill(static_cast<pid_t>(primary->processId()), SIGCONT);
    ASSERT_TRUE(finished);
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_NE(second->readAllStandardError().indexOf("Quillmarsh is running but did not answer. Quit it and try again."),
              -1);
    stop(*primary);
}

} // namespace
} // namespace qm
