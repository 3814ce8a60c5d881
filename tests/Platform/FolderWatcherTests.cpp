/*
 * Runs FolderWatcher against real temporary folders and checks which changed paths reach its
 * handler. Deliveries stores each batch under a mutex and wakes the test, which waits for a given
 * path instead of relying on fixed delays where it can. The tests cover starting and stopping, new
 * subfolders, gathering of changes over the latency, and the limit on watched folders.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "Platform/Watcher/FolderWatcher.h"

using namespace qm;
using namespace std::chrono_literals;

namespace {

struct Scratch {
    std::filesystem::path path;
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-watch-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters in place, so it needs a modifiable
        // buffer.
        path = ::mkdtemp(pattern.data());
    }
    ~Scratch()
    {
        // Taking an error code keeps remove_all from reporting a failed cleanup by throwing out of
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Collects deliveries; waits for a path to be reported.
struct Deliveries {
    // Guards batches, which the handler fills while the test may be reading it.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<std::string>> batches;

    // The returned function holds a pointer to this object, so it must outlive the watcher. The
    // tests declare it before the watcher, which is therefore destroyed first.
    FolderWatcher::Handler handler()
    {
        return [this](const std::vector<std::string>& paths) {
            std::lock_guard lock(mutex);
            batches.push_back(paths);
            changed.notify_all();
        };
    }
    bool waitForPath(const std::string& path, std::chrono::milliseconds limit = 5000ms)
    {
        std::unique_lock lock(mutex);
        // The predicate searches all batches received so far, so a path delivered before the wait
        // began is found at once. After the limit the result is false.
        return changed.wait_for(lock, limit, [&] {
            for (const auto& batch : batches)
                for (const auto& p : batch)
                    if (p == path)
                        return true;
            return false;
        });
    }
    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return batches.size();
    }
};

void touch(const std::filesystem::path& file)
{
    // The temporary stream closes at the end of the statement, so the file is fully written on
    // return.
    std::ofstream(file) << "x";
}

} // namespace

TEST(FolderWatcher, EmptyPathListNeverStarts)
{
    Deliveries deliveries;
    FolderWatcher watcher({}, 0.1, deliveries.handler());
    watcher.start();
    EXPECT_FALSE(watcher.isStarted());
}

TEST(FolderWatcher, ReportsChangesBelowTheFoldersIncludingNewSubfolders)
{
    Scratch scratch;
    touch(scratch.path / "before.dst"); // made before start: never delivered
    Deliveries deliveries;
    FolderWatcher watcher({scratch.path.string()}, 0.1, deliveries.handler());
    watcher.start();
    watcher.start(); // a second start keeps the first stream
    EXPECT_TRUE(watcher.isStarted());
    touch(scratch.path / "new.dst");
    EXPECT_TRUE(deliveries.waitForPath((scratch.path / "new.dst").string()));
    std::filesystem::create_directories(scratch.path / "sub" / "deep");
    touch(scratch.path / "sub" / "deep" / "inner.pes");
    EXPECT_TRUE(deliveries.waitForPath((scratch.path / "sub").string()));
    // Files made in the new folder before its watch was added are reported too, and later ones.
    EXPECT_TRUE(deliveries.waitForPath((scratch.path / "sub" / "deep" / "inner.pes").string()));
    // Twice the 0.1 s latency, so that later.pes is made once the new folders have had time to get
    // their own watches.
    std::this_thread::sleep_for(200ms);
    touch(scratch.path / "sub" / "deep" / "later.pes");
    EXPECT_TRUE(deliveries.waitForPath((scratch.path / "sub" / "deep" / "later.pes").string()));
    // The watcher is still running here and could add a batch during the loop.
    std::lock_guard lock(deliveries.mutex);
    for (const auto& batch : deliveries.batches)
        for (const auto& path : batch)
            EXPECT_NE(path, (scratch.path / "before.dst").string());
}

TEST(FolderWatcher, GathersLaterChangesOverTheLatency)
{
    Scratch scratch;
    Deliveries deliveries;
    FolderWatcher watcher({scratch.path.string()}, 0.5, deliveries.handler());
    watcher.start();
    touch(scratch.path / "first.dst");
    ASSERT_TRUE(deliveries.waitForPath((scratch.path / "first.dst").string()));
    // Baseline, so that only deliveries after the first file count towards the burst.
    const auto afterFirst = deliveries.count();
    for (int i = 0; i < 10; ++i)
        touch(scratch.path / ("burst" + std::to_string(i) + ".dst"));
    ASSERT_TRUE(deliveries.waitForPath((scratch.path / "burst9.dst").string()));
    EXPECT_LE(deliveries.count() - afterFirst, 2u); // one gathered delivery (two at most on a boundary)
}

TEST(FolderWatcher, StopEndsDeliveriesAndAFreshStartWorks)
{
    Scratch scratch;
    Deliveries deliveries;
    FolderWatcher watcher({scratch.path.string()}, 0.05, deliveries.handler());
    watcher.start();
    watcher.stop();
    EXPECT_FALSE(watcher.isStarted());
    touch(scratch.path / "while-stopped.dst");
    // Four times the 0.05 s latency, long enough for a delivery to show up if stopping had not
    // ended them.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(deliveries.count(), 0u);
    watcher.start();
    touch(scratch.path / "again.dst");
    EXPECT_TRUE(deliveries.waitForPath((scratch.path / "again.dst").string()));
}

TEST(FolderWatcher, TheWatchLimitIsReported)
{
    Scratch scratch;
    // Makes three folders with the root, one more than the two watches allowed below.
    std::filesystem::create_directories(scratch.path / "a" / "b");
    Deliveries deliveries;
    FolderWatcher watcher({scratch.path.string()}, 0.05, deliveries.handler());
    watcher.setMaximumWatches(2);
    watcher.start();
    EXPECT_TRUE(watcher.watchLimitReached());
    EXPECT_EQ(watcher.watchedFolderCount(), 2u);
}
