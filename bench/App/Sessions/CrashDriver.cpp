// Crash-safety driver for the recovery copies. The parent starts a child that restores the
// design left in the recovery folder (or starts a new one) and edits it on a schedule, logging
// the number of objects after every edit; at a random moment the parent kills the child with
// SIGKILL, then reads the folder as the next launch would and compares the design that comes
// back with the last logged edit. The checkpoint interval can be scaled down so that many
// rounds fit in a few minutes; the figures are given against the scaled interval.
//
//   qm_sessions_crash_driver [--rounds 200] [--scale 5] [--edit-ms 20] [--seed 1]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/NewObjectOperations.h"
#include "App/Kit/Clock.h"
#include "App/Kit/Executor.h"
#include "App/Kit/SerialQueue.h"
#include "App/Sessions/DocumentRecoveryArchive.h"
#include "App/Sessions/DocumentSessionStore.h"
#include "Engine/Lettering/LetteringLayout.h"

using namespace qm;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t objectCap = 150;

// The system clock with every timer running `scale` times faster.
class ScaledClock final : public Clock {
public:
    explicit ScaledClock(double scale) : scale_(scale) {}
    std::chrono::steady_clock::time_point monotonicNow() const override { return systemClock()->monotonicNow(); }
    std::chrono::system_clock::time_point wallNow() const override { return systemClock()->wallNow(); }
    std::unique_ptr<ClockTimer> schedule(Duration delay, bool repeating, std::function<void()> fn) override
    {
        return systemClock()->schedule(Duration(static_cast<Duration::rep>(static_cast<double>(delay.count()) / scale_)),
                                       repeating, std::move(fn));
    }

private:
    double scale_;
};

int runChild(const fs::path& folder, const fs::path& log, double scale, int editMs)
{
    int argc = 1;
    char name[] = "qm_sessions_crash_child";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    registerLetteringGeneration();
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    DocumentSessionStore::RecoveryServices services = DocumentSessionStore::RecoveryServices::standard();
    services.clock = std::make_shared<ScaledClock>(scale);
    DocumentSessionStore store(EditorEnvironment::standard(), services);
    std::shared_ptr<DesignEditorModel> editor;
    QTimer edits;
    store.startRecovery(folder)->whenFinished(&app, [&] {
        // A design that has grown large enough is dropped for a new one, so rounds stay alike.
        if (!store.sessions().empty() && store.sessions().front().editor->design().objects.size() >= objectCap)
            store.close(store.sessions().front().id, DocumentSessionStore::CloseDecision::discard());
        const auto session = store.sessions().empty() ? store.newSession() : store.sessions().front();
        editor = session.editor;
        auto record = [&, id = session.id] {
            const std::string line = id.string() + " " + std::to_string(editor->design().objects.size()) + "\n";
            (void)!::write(out, line.data(), line.size());
        };
        record();
        QObject::connect(&edits, &QTimer::timeout, [&, record] {
            newObjectOperations::addStarter(*editor, editor->revision(), newObjectOperations::Starter::run);
            record();
        });
        edits.start(editMs);
    });
    return app.exec();
}

// The session and object count of the last edit logged.
std::pair<std::string, std::size_t> lastLogged(const fs::path& log)
{
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line))
        if (line.size() > 37)
            last = line;
    if (last.empty())
        return {"", 0};
    return {last.substr(0, 36), std::stoul(last.substr(37))};
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 200;
    double scale = 5;
    int editMs = 50;
    unsigned seed = 1;
    if (argc == 6 && std::string(argv[1]) == "--child")
        return runChild(argv[2], argv[3], std::stod(argv[4]), std::stoi(argv[5]));
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--rounds")
            rounds = std::stoi(argv[i + 1]);
        else if (option == "--scale")
            scale = std::stod(argv[i + 1]);
        else if (option == "--edit-ms")
            editMs = std::stoi(argv[i + 1]);
        else if (option == "--seed")
            seed = static_cast<unsigned>(std::stoul(argv[i + 1]));
    }
    QTemporaryDir temp;
    const fs::path folder = fs::path(temp.path().toStdString()) / "Recovery";
    const fs::path log = fs::path(temp.path().toStdString()) / "edits.log";
    const double intervalMs = 5000.0 / scale;
    std::mt19937 random(seed);
    // Kills fall anywhere from before the first checkpoint to a few intervals after it.
    std::uniform_int_distribution<int> wait(static_cast<int>(intervalMs * 0.2), static_cast<int>(intervalMs * 3.0));

    int damaged = 0, lost = 0, leftovers = 0, withinBound = 0, measured = 0;
    double worstMs = 0, totalMs = 0;
    std::size_t expectedFloor = 0; // objects that a copy on disk already held
    std::string floorSession;
    for (int round = 0; round < rounds; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string scaleText = std::to_string(scale), editText = std::to_string(editMs);
            ::execl("/proc/self/exe", argv[0], "--child", folder.c_str(), log.c_str(), scaleText.c_str(),
                    editText.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(wait(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        std::error_code listing;
        for (const auto& entry : fs::directory_iterator(folder, listing))
            if (entry.path().filename().string().ends_with(".tmp"))
                ++leftovers; // a write that the kill cut short
        DocumentRecoveryArchive::Scan scan;
        try {
            scan = DocumentRecoveryArchive::scan(folder);
        } catch (const std::exception&) {
            ++damaged;
            continue;
        }
        damaged += static_cast<int>(scan.failures.size());
        const auto [loggedSession, logged] = lastLogged(log);
        if (scan.recovered.size() > 1)
            ++damaged; // one design, one copy
        if (scan.recovered.empty()) {
            // Only a design replaced before its first checkpoint may have no copy.
            if (expectedFloor > 0 && loggedSession == floorSession)
                ++lost;
            continue;
        }
        const auto& copy = scan.recovered.front();
        const std::string copySession = copy.metadata.sessionID.string();
        const std::size_t restored = copy.document.design.objects.size();
        if (copySession != floorSession) {
            floorSession = copySession;
            expectedFloor = 0;
        }
        if (restored < expectedFloor)
            ++lost; // an older state than one already on disk
        expectedFloor = std::max(expectedFloor, restored);
        if (loggedSession != copySession)
            continue; // the new design had no copy yet when the child died
        const double missingMs = static_cast<double>(logged > restored ? logged - restored : 0) * editMs;
        ++measured;
        totalMs += missingMs;
        worstMs = std::max(worstMs, missingMs);
        if (missingMs <= intervalMs + 2 * editMs)
            ++withinBound;
    }
    std::printf("rounds %d, scale %.1f (checkpoint every %.0f ms), edit every %d ms\n", rounds, scale, intervalMs,
                editMs);
    std::printf("rounds with a copy to compare: %d\n", measured);
    std::printf("edits missing after a kill: mean %.0f ms, worst %.0f ms (%.2f checkpoint intervals)\n",
                measured ? totalMs / measured : 0.0, worstMs, worstMs / intervalMs);
    std::printf("within one interval: %d of %d\n", withinBound, measured);
    std::printf("damaged copies: %d, lost copies: %d, writes cut short (temporary files seen): %d\n", damaged, lost,
                leftovers);
    return damaged == 0 && lost == 0 ? 0 : 1;
}
