/*
 * Matches the files found below each root against the store's entries, indexes the new and changed
 * ones on worker threads, and writes records, locations and missing marks back. Direct calls and
 * the timer thread both end in scan(), which passes the work to performScan() or waits for a run
 * already under way for that root. Folder changes arrive through noteChanges() as dirty root ids
 * and a deadline; the timer thread waits for it and calls rescanDirtyRoots(). The mutex guards the
 * shared scheduling state and isn't recursive, so it is released before scanning, calling the
 * listener or calling another method that locks it.
 */
#include "Library/LibraryScanner.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <sys/stat.h>

#include "Engine/Foundation/Cancellation.h"
#include "Library/DesignIndexer.h"
#include "Library/LibraryDate.h"
#include "Library/LibraryFileRef.h"
#include "Library/LibraryStore.h"
#include "Platform/Watcher/FolderWatcher.h"

namespace qm {

namespace {

// Gives the extension without its dot and with ASCII letters lowered, so "Rose.DST" yields "dst".
// A name without an extension yields an empty string. Other bytes stay as they are, whatever the
// locale.
std::string lowerExtension(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    if (!ext.empty() && ext.front() == '.')
        ext.erase(0, 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// Follows symbolic links, so a dangling link counts as absent, as does a path that can't be
// examined for lack of permission.
bool pathExists(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

// A concurrency of zero or less becomes 1, so performScan() has at least one worker whenever there
// is a file to index.
LibraryScanner::LibraryScanner(LibraryStore& store, CodecRegistry registry, int concurrency)
    : store_(store), registry_(std::move(registry)), concurrency_(std::max(1, concurrency))
{
    // Started in the body, when every other member is initialised, because the loop reads them at
    // once.
    timer_ = std::thread([this] { timerLoop(); });
}

// The order matters: stop() makes running scans give up, the wait lets them leave, and only then
// is the timer thread told to end. A rescan the timer thread begins meanwhile fails at once in
// scan(), so the join doesn't wait for a full scan.
LibraryScanner::~LibraryScanner()
{
    stop();
    {
        // Scans running on callers' threads use this scanner until they end.
        std::unique_lock lock(mutex_);
        scansEnded_.wait(lock, [this] { return activeScans_ == 0; });
        stopping_ = true;
    }
    timerWake_.notify_all();
    timer_.join();
}

// Nothing sets the flag back to false, so a stopped scanner stays stopped. It is set before the
// watcher is taken down, so a rescan triggered in between is refused.
void LibraryScanner::stop()
{
    stopped_ = true;
    stopWatching();
}

void LibraryScanner::throwIfStopped() const
{
    if (stopped_)
        throw CancellationError();
}

void LibraryScanner::setOnIndexed(Listener listener)
{
    std::lock_guard lock(mutex_);
    onIndexed_ = std::move(listener);
}

// MARK: roots

std::optional<std::filesystem::path> LibraryScanner::rootLocation(const WatchedRoot& root) const
{
    // The bookmark comes first and the stored path is used only when resolving it throws. A
    // resolved location isn't checked for existence here; performScan() does that itself.
    try {
        return LibraryFileRef::resolve(root.bookmark).url; // the stale flag is ignored
    } catch (const std::exception&) {
    }
    if (pathExists(root.path))
        return std::filesystem::path(root.path);
    return std::nullopt;
}

// Uses the error-code forms of the directory calls, so trouble during the walk ends the loop
// instead of throwing. The extensions must be lower case and without a dot, as lowerExtension()
// gives them.
std::vector<std::filesystem::path> LibraryScanner::candidateFiles(const std::filesystem::path& folder,
                                                                  const std::set<std::string>& extensions)
{
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                     error);
    const std::filesystem::recursive_directory_iterator end;
    for (; !error && it != end; it.increment(error)) {
        const auto& path = it->path();
        const std::string name = path.filename().string();
        std::error_code typeError;
        const bool isDirectory = it->is_directory(typeError);
        if (!name.empty() && name.front() == '.') {
            // Skipping the entry alone would still let the iterator descend into it, so recursion
            // has to be switched off as well.
            if (isDirectory)
                it.disable_recursion_pending(); // hidden folders are skipped whole
            continue;
        }
        const std::string ext = lowerExtension(path);
        if (isDirectory && ext == "qmdesign")
            it.disable_recursion_pending(); // a package's contents are not separate files
        if (!extensions.contains(ext))
            continue;
        // A "qmdesign" entry is taken even when it is a directory, since the package as a whole is
        // the design. Other directories whose names happen to carry a supported extension are
        // dropped here.
        if (it->is_regular_file(typeError) || ext == "qmdesign")
            candidates.push_back(path);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.native() < b.native(); });
    return candidates;
}

ScanReport LibraryScanner::addRoot(const std::filesystem::path& folder, const std::optional<std::string>& displayName)
{
    const auto bookmark = LibraryFileRef::bookmark(folder); // fails when the folder cannot be reached
    // Makes the path absolute and resolves dots textually, so different spellings of one folder
    // reach the store as the same path: "/a/b/../c/" becomes "/a/c/" here and "/a/c" after the
    // loop below.
    std::filesystem::path standardized = std::filesystem::absolute(folder).lexically_normal();
    std::string path = standardized.string();
    // Without this the default name would be empty, because the file name of "/a/c/" is empty. A
    // lone "/" is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::string name = displayName ? *displayName : std::filesystem::path(path).filename().string();
    const std::int64_t rootID = store_.addRoot(bookmark, path, name);
    return scan(rootID);
}

std::vector<ScanReport> LibraryScanner::scanAll()
{
    std::vector<ScanReport> reports;
    for (const auto& root : store_.watchedRoots())
        reports.push_back(scan(*root.id));
    return reports;
}

// The first caller for a root does the work and publishes the outcome through a shared future;
// callers arriving meanwhile receive the same report or the same exception.
ScanReport LibraryScanner::scan(std::int64_t rootID)
{
    {
        std::lock_guard lock(mutex_);
        // Counted before the stop check, so the destructor waits for this call even if it is about
        // to be refused.
        ++activeScans_;
    }
    struct Ended {
        LibraryScanner& scanner;
        ~Ended()
        {
            // Decrements and notifies under the lock. The destructor can't get past its wait until
            // the lock is released, so the condition variable still exists while it is being
            // notified.
            std::lock_guard lock(scanner.mutex_);
            if (--scanner.activeScans_ == 0)
                scanner.scansEnded_.notify_all();
        }
    } ended{*this};
    throwIfStopped();
    std::promise<ScanReport> promise;
    {
        std::unique_lock lock(mutex_);
        auto running = runningScans_.find(rootID);
        if (running != runningScans_.end()) {
            // A scan of this root is under way: join it instead of racing it, which would let
            // one scan mark missing what the other has just found.
            auto future = running->second;
            // The running scan needs the mutex to finish, so waiting on the future with the lock
            // held would deadlock.
            lock.unlock();
            return future.get();
        }
        runningScans_[rootID] = promise.get_future().share();
    }
    try {
        ScanReport report = performScan(rootID);
        // The result is set before the entry is erased, so a caller that finds the entry in
        // between gets the finished report. A call after the erase starts a new scan.
        promise.set_value(report);
        std::lock_guard lock(mutex_);
        runningScans_.erase(rootID);
        return report;
    } catch (...) {
        promise.set_exception(std::current_exception());
        std::lock_guard lock(mutex_);
        runningScans_.erase(rootID);
        throw;
    }
}

// Sorts the candidates into unchanged files and files to index, indexes the latter, writes them in
// groups, and only at the end decides what is gone. Each stop check throws before the next batch
// of writes, so an interrupted scan can't mistake unreached files for missing ones.
ScanReport LibraryScanner::performScan(std::int64_t rootID)
{
    const auto start = std::chrono::steady_clock::now();
    ScanReport report;
    report.rootID = rootID;
    auto finish = [&] {
        report.elapsed = std::chrono::steady_clock::now() - start;
        return report;
    };

    const auto root = store_.root(rootID);
    if (!root)
        throw LibraryStore::Error::notFound();
    const auto location = rootLocation(*root);
    if (!location || !pathExists(*location)) {
        // Returns before anything is pruned or marked missing, so an unplugged drive takes only
        // its root offline and leaves the designs as they were.
        store_.setRootOffline(rootID, true);
        report.offline = true;
        return finish();
    }
    if (root->isOffline)
        store_.setRootOffline(rootID, false);

    const auto candidates = candidateFiles(*location, DesignIndexer::supportedExtensions(registry_));
    throwIfStopped();
    // Looked up by path below. The resolved location is passed along because it can differ from
    // the root's stored path.
    const auto entries = store_.scanEntries(rootID, location->string());

    std::vector<std::int64_t> unchangedIDs;
    std::vector<std::pair<std::int64_t, std::string>> unchangedLocations;
    std::vector<std::filesystem::path> toIndex;
    for (const auto& candidate : candidates) {
        const std::string path = candidate.string();
        auto entry = entries.find(path);
        // A design marked missing is indexed again even if size and date match, since its
        // reappearance has to be written back.
        if (entry == entries.end() || entry->second.isMissing) {
            toIndex.push_back(candidate);
            continue;
        }
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            toIndex.push_back(candidate);
            continue;
        }
        const auto size = static_cast<std::int64_t>(info.st_size);
        const auto modified = fileModificationDate(info).millisecondsSince1970;
        const auto difference = modified - entry->second.dateModified.millisecondsSince1970;
        // With a seen date, the file counts as unchanged if it was modified no later than that:
        // seen at 5000 ms, a change at 4000 passes and one at 5001 doesn't. Without one, the
        // recorded modification date must agree to within less than 2 ms, so being 1 ms off
        // passes.
        const bool sameDate = entry->second.seenAt ? modified <= entry->second.seenAt->millisecondsSince1970
                                                   : difference > -2 && difference < 2;
        if (size == entry->second.fileSize && sameDate) {
            unchangedIDs.push_back(entry->second.id);
            unchangedLocations.emplace_back(entry->second.id, path);
        } else {
            toIndex.push_back(candidate);
        }
    }
    // Counts files, not designs: two paths holding the same content can carry the same id, which
    // is then listed twice.
    report.unchanged = static_cast<std::int64_t>(unchangedIDs.size());
    if (!unchangedIDs.empty())
        store_.markSeen(unchangedIDs, Date::now());
    if (!unchangedLocations.empty())
        store_.recordLocations(unchangedLocations, rootID, Date::now());

    // Index in parallel: at most `concurrency` files read and hashed at once.
    const Date stamp = Date::now();
    std::vector<DesignRecord> records;
    std::mutex recordsMutex;
    // Shared cursor into the list: each fetch hands out one index once, so workers need no other
    // coordination to divide the files.
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (;;) {
            if (stopped_)
                return;
            const std::size_t i = next.fetch_add(1);
            if (i >= toIndex.size())
                return;
            const auto& url = toIndex[i];
            IndexedFile indexed;
            try {
                indexed = DesignIndexer::index(url, registry_);
            } catch (const std::exception&) {
                continue; // counted as failed below
            }
            DesignRecord record;
            try {
                record.bookmark = LibraryFileRef::bookmark(url);
            } catch (const std::exception&) {
                // A record is still written without a bookmark; it keeps its path.
                record.bookmark.clear();
            }
            record.bookmarkIsStale = false;
            record.path = url.string();
            record.fileName = url.filename().string();
            record.contentHash = indexed.contentHash;
            record.fileSize = indexed.fileSize;
            record.formatID = indexed.formatID;
            record.stitchCount = indexed.stitchCount;
            record.colorCount = indexed.colorCount;
            record.widthMM = indexed.widthMM;
            record.heightMM = indexed.heightMM;
            // Keyed by content, so files with identical bytes share one key.
            record.thumbnailKey = indexed.contentHash;
            record.dateAdded = stamp;
            record.dateModified = indexed.dateModified;
            record.lastSeenAt = stamp;
            record.rootID = rootID;
            // Locked only for the append, so reading and hashing stay parallel. Records therefore
            // arrive in order of completion, not in path order.
            std::lock_guard lock(recordsMutex);
            records.push_back(std::move(record));
        }
    };
    // Never more threads than files: 3 files at a concurrency of 8 start 3 threads. A single
    // worker runs on the calling thread, and an empty list starts none.
    const std::size_t workerCount = std::min<std::size_t>(toIndex.size(), static_cast<std::size_t>(concurrency_));
    if (workerCount == 1) {
        worker();
    } else if (workerCount > 1) {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < workerCount; ++i)
            threads.emplace_back(worker);
        for (auto& thread : threads)
            thread.join();
    }

    // A stopped scan writes nothing of what it indexed: files it did not reach would count as
    // failed.
    throwIfStopped();
    // These two sets gather everything found by this scan, whether unchanged, failed but known, or
    // written. Whatever they lack at the end is treated as gone, so each branch that finds a file
    // must add to them.
    std::set<std::int64_t> seenIDs(unchangedIDs.begin(), unchangedIDs.end());
    std::set<std::string> seenPaths;
    for (const auto& [id, path] : unchangedLocations)
        seenPaths.insert(path);

    // Failures: files that were to be indexed and gave no record.
    std::set<std::string> indexedPaths;
    for (const auto& record : records)
        indexedPaths.insert(record.path);
    std::vector<std::int64_t> failedKnownIDs;
    std::vector<std::pair<std::int64_t, std::string>> failedKnownLocations;
    for (const auto& url : toIndex) {
        std::string path = url.string();
        if (indexedPaths.contains(path))
            continue;
        // A file that is there but cannot be indexed now is not missing: its design stays
        // seen and keeps its location.
        if (auto entry = entries.find(path); entry != entries.end()) {
            failedKnownIDs.push_back(entry->second.id);
            failedKnownLocations.emplace_back(entry->second.id, path);
            seenIDs.insert(entry->second.id);
            seenPaths.insert(path);
        }
        report.failures.push_back(std::move(path));
    }
    std::sort(report.failures.begin(), report.failures.end());
    report.failed = static_cast<std::int64_t>(report.failures.size());
    if (!failedKnownIDs.empty()) {
        store_.markSeen(failedKnownIDs, Date::now());
        store_.recordLocations(failedKnownLocations, rootID, Date::now());
    }

    // Taken from the entries read before any write, so that updated designs can be told from added
    // ones below.
    std::set<std::int64_t> existingIDs;
    for (const auto& [path, entry] : entries)
        existingIDs.insert(entry.id);
    std::set<std::int64_t> writtenIDs;
    Listener listener;
    {
        // Copied out so that it runs without the mutex held. A listener set during the writing
        // takes effect with the next scan.
        std::lock_guard lock(mutex_);
        listener = onIndexed_;
    }
    // Works through the records in groups; with a chunk size of 100, 250 records would go in as
    // 100, 100 and 50. A stop between groups keeps those already written.
    for (std::size_t start = 0; start < records.size(); start += LibraryStore::chunkSize) {
        throwIfStopped();
        const std::size_t end = std::min(records.size(), start + LibraryStore::chunkSize);
        std::vector<DesignRecord> group(records.begin() + static_cast<std::ptrdiff_t>(start),
                                        records.begin() + static_cast<std::ptrdiff_t>(end));
        const auto ids = store_.upsert(group);
        std::vector<std::pair<std::int64_t, std::string>> groupLocations;
        const std::size_t count = std::min(ids.size(), group.size());
        for (std::size_t i = 0; i < count; ++i) {
            auto& record = group[i];
            const std::int64_t id = ids[i];
            record.id = id;
            seenIDs.insert(id);
            groupLocations.emplace_back(id, record.path);
            seenPaths.insert(record.path);
            // The written ids are checked first. If two files share new content and the store
            // returns one id for both, the first counts as added and the second as a duplicate,
            // not as two additions.
            if (writtenIDs.contains(id))
                ++report.duplicates;
            else if (existingIDs.contains(id))
                ++report.updated;
            else
                ++report.added;
            writtenIDs.insert(id);
            if (listener)
                listener(record);
        }
        if (!groupLocations.empty())
            store_.recordLocations(groupLocations, rootID, Date::now());
    }

    // Locations first: a design is missing only when no location is left anywhere. A scan
    // stopped before this point marks nothing missing.
    throwIfStopped();
    store_.pruneLocations(rootID, seenPaths, location->string());
    report.missing = store_.markMissing(rootID, seenIDs);
    // Reached only when everything before it succeeded, so a stopped or failed scan doesn't count
    // as a completed one.
    store_.setRootScanned(rootID, Date::now());
    return finish();
}

// MARK: watching

void LibraryScanner::startWatching(Duration debounce)
{
    // Ends any earlier watch first, so calling this again replaces the watcher and picks up the
    // current roots.
    stopWatching();
    if (stopped_)
        return;
    const auto roots = store_.watchedRoots();
    std::vector<std::string> paths;
    std::map<std::string, std::int64_t> rootOfPath;
    for (const auto& root : roots) {
        if (root.isOffline)
            continue;
        auto location = rootLocation(root);
        if (!location)
            continue;
        std::string path = location->string();
        // Roots that resolve to the same location are watched once, and the last one's id stands
        // for that path.
        if (!rootOfPath.contains(path))
            paths.push_back(path);
        rootOfPath[path] = *root.id;
    }
    if (paths.empty())
        return;

    // Runs later on behalf of the watcher, so it holds its own copy of the path map instead of
    // referring to this call's locals.
    auto handler = [this, rootOfPath, debounce](const std::vector<std::string>& changed) {
        std::set<std::int64_t> ids;
        for (const auto& path : changed) {
            for (const auto& [rootPath, id] : rootOfPath) {
                // Matches whole path components: root "/a/b" holds "/a/b/c.dst" but not "/a/bc".
                // The trailing slash test serves the root "/", where the character after the
                // prefix is already part of a name.
                if (path == rootPath ||
                    (path.size() > rootPath.size() && path.compare(0, rootPath.size(), rootPath) == 0 &&
                     (rootPath.back() == '/' || path[rootPath.size()] == '/'))) {
                    ids.insert(id); // every watched folder that holds the path, nested ones too
                }
            }
        }
        noteChanges(ids, debounce);
    };
    auto watcher = std::make_unique<FolderWatcher>(paths, 0.5, handler);
    {
        std::lock_guard lock(mutex_);
        watcher->setMaximumWatches(watchLimit_);
    }
    watcher->start();
    const bool limited = watcher->watchLimitReached();
    {
        std::lock_guard lock(mutex_);
        watcher_ = std::move(watcher);
        polledRoots_.clear();
        for (const auto& [path, id] : rootOfPath)
            polledRoots_.push_back(id);
    }
    // Called after the block above has released the mutex, which enablePolling() takes itself, and
    // after the polled roots have been filled in.
    if (limited)
        enablePolling();
}

void LibraryScanner::enablePolling()
{
    std::lock_guard lock(mutex_);
    // Repeated calls neither print the message again nor push the next poll back.
    if (polling_)
        return;
    polling_ = true;
    nextPoll_ = std::chrono::steady_clock::now() + pollingInterval_;
    std::fprintf(stderr,
                 "Quillmarsh: the limit of watched folders (fs.inotify.max_user_watches) has been reached; "
                 "the library folders are rescanned every %lld seconds instead.\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(pollingInterval_).count()));
    timerWake_.notify_all();
}

// Drops the deadlines but not the dirty roots, which stay marked for the next rescan.
void LibraryScanner::stopWatching()
{
    std::unique_ptr<FolderWatcher> watcher;
    {
        std::lock_guard lock(mutex_);
        watcher = std::move(watcher_);
        pendingRescan_.reset();
        polling_ = false;
        nextPoll_.reset();
        polledRoots_.clear();
    }
    // Stopped outside the lock: its thread may be waiting to note changes.
    if (watcher)
        watcher->stop();
}

bool LibraryScanner::isWatching() const
{
    std::lock_guard lock(mutex_);
    return watcher_ != nullptr;
}

bool LibraryScanner::isPollingForChanges() const
{
    std::lock_guard lock(mutex_);
    return polling_;
}

void LibraryScanner::setPollingInterval(Duration interval)
{
    std::lock_guard lock(mutex_);
    pollingInterval_ = interval;
    // Restarts the current wait from now, so a shorter interval takes effect without waiting out
    // the old one.
    if (polling_)
        nextPoll_ = std::chrono::steady_clock::now() + interval;
    timerWake_.notify_all();
}

// Read when startWatching() sets up a watcher; one already running keeps its limit.
void LibraryScanner::setWatchLimit(std::size_t folders)
{
    std::lock_guard lock(mutex_);
    watchLimit_ = folders;
}

void LibraryScanner::noteChanges(const std::set<std::int64_t>& rootIDs, Duration debounce)
{
    bool limitReached = false;
    {
        std::lock_guard lock(mutex_);
        dirtyRoots_.insert(rootIDs.begin(), rootIDs.end());
        // Each call moves the deadline: with a 2 s debounce and changes at 0, 1 and 2 s, the
        // rescan falls due at 4 s.
        pendingRescan_ = std::chrono::steady_clock::now() + debounce;
        lastDebounce_ = debounce;
        // The limit can also run out after the start, so it is checked again with each change.
        // Polling is switched on after unlocking because enablePolling() locks the mutex.
        limitReached = watcher_ && watcher_->watchLimitReached() && !polling_;
    }
    timerWake_.notify_all();
    if (limitReached)
        enablePolling();
}

void LibraryScanner::rescanDirtyRoots()
{
    std::set<std::int64_t> ids;
    {
        std::lock_guard lock(mutex_);
        // Empties the shared set before scanning, so a change noted during a scan marks its root
        // dirty again and isn't lost.
        ids.swap(dirtyRoots_);
    }
    std::set<std::int64_t> retry;
    for (auto id : ids) {
        try {
            scan(id);
        } catch (const LibraryDatabase::Error& error) {
            if (error.errorCase() == LibraryDatabase::Error::Case::busy)
                retry.insert(id);
        } catch (...) {
        }
        std::lock_guard lock(mutex_);
        // Counts attempts, including scans that failed.
        ++rescanCount_;
    }
    if (retry.empty())
        return;
    {
        std::lock_guard lock(mutex_);
        dirtyRoots_.insert(retry.begin(), retry.end());
        const auto at = std::chrono::steady_clock::now() + lastDebounce_;
        // An earlier deadline set meanwhile is kept: with one due in 1 s and a retry in 2 s, the
        // roots are scanned after 1 s.
        if (!pendingRescan_ || at < *pendingRescan_)
            pendingRescan_ = at;
    }
    timerWake_.notify_all();
}

int LibraryScanner::rescanCount() const
{
    std::lock_guard lock(mutex_);
    return rescanCount_;
}

std::set<std::int64_t> LibraryScanner::dirtyRoots() const
{
    std::lock_guard lock(mutex_);
    return dirtyRoots_;
}

// Sleeps until the nearer of the two deadlines, or until notified if there is none. The mutex is
// held except while waiting or rescanning, so the state is read afresh on each turn.
void LibraryScanner::timerLoop()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        std::optional<std::chrono::steady_clock::time_point> wake = pendingRescan_;
        if (polling_ && nextPoll_ && (!wake || *nextPoll_ < *wake))
            wake = nextPoll_;
        if (!wake) {
            timerWake_.wait(lock);
            continue;
        }
        if (timerWake_.wait_until(lock, *wake) != std::cv_status::timeout)
            continue; // woken early: deadlines may have changed
        const auto now = std::chrono::steady_clock::now();
        bool rescan = false;
        if (pendingRescan_ && now >= *pendingRescan_) {
            // Cleared before the rescan, so a deadline set while it runs survives for the next
            // turn.
            pendingRescan_.reset();
            rescan = true;
        }
        if (polling_ && nextPoll_ && now >= *nextPoll_) {
            // With polling nobody reports which folder changed, so all watched roots are marked
            // dirty.
            dirtyRoots_.insert(polledRoots_.begin(), polledRoots_.end());
            nextPoll_ = now + pollingInterval_;
            rescan = true;
        }
        if (rescan) {
            // Scans take the mutex themselves and can be long; holding it here would deadlock.
            lock.unlock();
            rescanDirtyRoots();
            lock.lock();
        }
    }
}

} // namespace qm
