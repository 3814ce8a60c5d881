#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Formats/CodecRegistry.h"
#include "Library/LibraryRecords.h"
#include "Library/ScanReport.h"

namespace qm {

class FolderWatcher;
class LibraryStore;

// Keeps the catalogue in step with the watched folders: adds folders as roots, scans them
// (new, changed, unchanged and gone files), indexes files in parallel, writes the results to
// the store, and watches the roots for changes, rescanning the changed ones after a quiet
// period. Scans of one root never overlap: a scan requested while one runs joins it.
//
// Operations may be called from any thread. The store is shared with the caller and must
// outlive the scanner. The scanner's destructor stops running scans and waits for them.
class LibraryScanner {
public:
    using Listener = std::function<void(const DesignRecord&)>;
    using Duration = std::chrono::steady_clock::duration;

    LibraryScanner(LibraryStore& store, CodecRegistry registry, int concurrency);
    ~LibraryScanner();

    LibraryScanner(const LibraryScanner&) = delete;
    LibraryScanner& operator=(const LibraryScanner&) = delete;

    int concurrency() const { return concurrency_; }
    // Ends watching and makes running scans stop at their next file with CancellationError,
    // writing nothing more; later scans fail the same way at once. For the owner going away.
    void stop();
    // Called with each design record a scan writes, id filled in, on the scanning thread.
    void setOnIndexed(Listener listener);

    // Adds the folder as a root (or finds the root with its path) and scans it.
    ScanReport addRoot(const std::filesystem::path& folder, const std::optional<std::string>& displayName = {});
    // Scans every root, oldest first; stops at the first failure.
    std::vector<ScanReport> scanAll();
    // Throws LibraryStore::Error::notFound for an id that names no root.
    ScanReport scan(std::int64_t rootID);

    // Watches every reachable root; changes lead to a rescan `debounce` after the last one.
    void startWatching(Duration debounce);
    void stopWatching();
    bool isWatching() const;
    // True while watching fell back to periodic rescans because the watch limit ran out.
    bool isPollingForChanges() const;
    // The interval of those periodic rescans (60 s unless changed, e.g. by tests).
    void setPollingInterval(Duration interval);
    // Caps the folders one watcher may watch below the kernel's limit (tests use it to reach
    // the limit).
    void setWatchLimit(std::size_t folders);

    // Marks roots dirty and (re)schedules the delayed rescan.
    void noteChanges(const std::set<std::int64_t>& rootIDs, Duration debounce);
    // Scans each dirty root once. A scan that meets a database locked by another program
    // keeps its root dirty and is tried again after the quiet period of the last change;
    // other failures (a root that is gone) are dropped. Never fails.
    void rescanDirtyRoots();
    int rescanCount() const;
    std::set<std::int64_t> dirtyRoots() const;

    // The candidate design files below a folder, sorted by path.
    static std::vector<std::filesystem::path> candidateFiles(const std::filesystem::path& folder,
                                                             const std::set<std::string>& extensions);

private:
    ScanReport performScan(std::int64_t rootID);
    void throwIfStopped() const;
    std::optional<std::filesystem::path> rootLocation(const WatchedRoot& root) const;
    void timerLoop();
    void enablePolling();

    LibraryStore& store_;
    const CodecRegistry registry_;
    const int concurrency_;

    mutable std::mutex mutex_;
    std::atomic<bool> stopped_{false};
    // Scans under way (also those joining another), and their end.
    int activeScans_ = 0;
    std::condition_variable scansEnded_;
    Listener onIndexed_;
    std::unique_ptr<FolderWatcher> watcher_;
    std::set<std::int64_t> dirtyRoots_;
    int rescanCount_ = 0;
    std::map<std::int64_t, std::shared_future<ScanReport>> runningScans_;

    // The delayed rescan and the periodic fallback, run by one timer thread.
    std::condition_variable timerWake_;
    std::optional<std::chrono::steady_clock::time_point> pendingRescan_;
    Duration lastDebounce_ = std::chrono::seconds(2);
    std::optional<std::chrono::steady_clock::time_point> nextPoll_;
    std::vector<std::int64_t> polledRoots_;
    Duration pollingInterval_ = std::chrono::seconds(60);
    std::size_t watchLimit_ = static_cast<std::size_t>(-1);
    bool polling_ = false;
    bool stopping_ = false;
    std::thread timer_;
};

} // namespace qm
