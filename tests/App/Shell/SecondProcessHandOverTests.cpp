#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "App/Kit/SettingsStore.h"
#include "App/Shell/UsageReporter.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Production/Export/MachineExport.h"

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
        settings.setValue(HttpUsageTransport::endpointKey, "http://127.0.0.1:9/");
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

// A DST file of one short run, last read well before it was written, so that reading it again
// moves its access time.
void writeDesign(const QString& path)
{
    Design design;
    design.name = "Rose";
    design.colors.push_back(ColorStop{RGB(20, 40, 160), "Blue"});
    design.objects.push_back(RunObject(ObjectBase(Uuid::random(), "Run", 0, Provenance::authored, true, false),
                                       Polyline{{{0, 0}, {20, 0}, {20, 10}}, false}, RunParameters(2.0, 1, false, false, 1.0)));
    const auto bytes = MachineExport::prepare(design, "dst", WriteOptions::defaults(), std::nullopt, false,
                                              CodecRegistry::standard())
                           .data;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();
    const timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.toLocal8Bit().constData(), times, 0), 0);
}

std::int64_t accessTime(const QString& path)
{
    struct stat info {};
    if (::stat(path.toLocal8Bit().constData(), &info) != 0)
        return 0;
    return std::int64_t(info.st_atim.tv_sec);
}

// Waits until the running `primary` has read `path` (its access time moved on); false when the
// primary ended first or a minute passed.
bool waitUntilRead(QProcess& primary, const QString& path, std::int64_t before)
{
    const QDeadlineTimer deadline(60000);
    while (accessTime(path) == before) {
        if (deadline.hasExpired() || primary.state() == QProcess::NotRunning)
            return false;
        primary.waitForFinished(50);
    }
    return true;
}

void stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(30000);
}

TEST(SecondProcess, HandsItsFilesToTheRunningOneAndEnds)
{
    Profile profile;
    const auto rose = profile.folder.filePath("rose.dst");
    const auto tulip = profile.folder.filePath("tulip.dst");
    writeDesign(rose);
    writeDesign(tulip);

    auto primary = profile.start({});
    ASSERT_TRUE(primary->waitForStarted(30000));
    ASSERT_TRUE(profile.waitUntilListening(*primary)) << primary->readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(profile.data + "/Quillmarsh/instance.lock"));

    struct Case {
        const char* name;
        QStringList arguments;
        QString opened; // the file the running one then reads
    };
    const Case cases[] = {
        {"a file by a relative path", {"rose.dst"}, rose},
        {"a file by its absolute path", {tulip}, tulip},
        {"no file: the running one comes to the front", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = c.opened.isEmpty() ? 0 : accessTime(c.opened);
        auto second = profile.start(c.arguments);
        ASSERT_TRUE(second->waitForFinished(60000));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
        if (!c.opened.isEmpty()) {
            EXPECT_TRUE(waitUntilRead(*primary, c.opened, before));
        }
        EXPECT_EQ(primary->state(), QProcess::Running);
    }

    // The running one is gone without cleaning up: its lock is stale and the next start is the
    // running one from then on.
    stop(*primary);
    EXPECT_EQ(primary->readAllStandardError().indexOf("ERROR: AddressSanitizer"), -1);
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
