#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qm {

// Watches folders recursively with inotify and hands every batch of changed paths to a
// handler on the watcher's own thread (one delivery at a time). The first change after a
// quiet period is delivered at once; later changes are gathered for `latency` seconds.
// Folders created below a watched folder are watched as they appear, and the files already
// inside them are reported.
//
// When the kernel's watch limit (fs.inotify.max_user_watches) runs out, the folders that
// could not be watched are left out and `watchLimitReached()` turns true; the owner then
// falls back to rescanning on a timer.
class FolderWatcher {
public:
    using Handler = std::function<void(const std::vector<std::string>& changedPaths)>;

    FolderWatcher(std::vector<std::string> paths, double latency, Handler handler);
    ~FolderWatcher();

    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Starts watching; does nothing when already started or when there are no paths. When
    // inotify is unavailable the watcher stays silent.
    void start();
    // Stops watching and joins the watcher thread; harmless when not started.
    void stop();

    const std::vector<std::string>& paths() const { return paths_; }
    double latency() const { return latency_; }
    // True while an inotify instance is held (between a successful start and stop).
    bool isStarted() const { return started_; }
    // True when some folder could not be watched because the watch limit ran out.
    bool watchLimitReached() const { return watchLimitReached_.load(); }
    // Number of folders currently watched.
    std::size_t watchedFolderCount() const { return watchCount_.load(); }

    // Tests may lower the number of folders one watcher watches, to reach the limit path.
    void setMaximumWatches(std::size_t maximum) { maximumWatches_ = maximum; }

private:
    struct State;
    void run();

    std::vector<std::string> paths_;
    double latency_ = 0.5;
    Handler handler_;
    std::size_t maximumWatches_ = static_cast<std::size_t>(-1);
    bool started_ = false;
    std::atomic<bool> watchLimitReached_{false};
    std::atomic<std::size_t> watchCount_{0};
    std::unique_ptr<State> state_;
    std::thread thread_;
};

} // namespace qm
