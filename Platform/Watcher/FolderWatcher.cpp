/*
 * Reports changes in folder trees as batches of paths. start() opens the descriptors, registers
 * the folders and then launches a thread; from there that thread alone uses the map of watches,
 * until stop() has joined it and releases it. The thread sleeps in poll on two descriptors,
 * inotify for changes and an eventfd for the request to stop. It also calls the handler itself, so
 * events wait in the kernel's queue while a handler runs.
 */
#include "Platform/Watcher/FolderWatcher.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace qm {

namespace {

// An inotify watch covers a folder's direct entries and not what lies deeper, hence one watch per
// folder. IN_ONLYDIR makes the call fail for a path that is not a folder.
constexpr std::uint32_t folderMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

struct FolderWatcher::State {
    int inotifyFD = -1;
    int wakeFD = -1;
    // An event carries just the watch descriptor and an entry name; this map supplies the folder
    // to put in front of the name.
    std::unordered_map<int, std::string> folderOfWatch;

    ~State()
    {
        if (inotifyFD >= 0)
            ::close(inotifyFD);
        if (wakeFD >= 0)
            ::close(wakeFD);
    }
};

FolderWatcher::FolderWatcher(std::vector<std::string> paths, double latency, Handler handler)
    : paths_(std::move(paths)), latency_(latency), handler_(std::move(handler))
{
}

FolderWatcher::~FolderWatcher()
{
    stop();
}

namespace {

// Adds a watch on the folder and every folder below it (hidden ones included: a file moved
// out of a hidden folder is still a change). Returns false once the watch limit is met.
bool watchTree(int fd, const std::string& root, std::unordered_map<int, std::string>& folders,
               std::size_t maximum, std::vector<std::string>* filesFound)
{
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
        std::string folder = std::move(pending.back());
        pending.pop_back();
        // The map is shared by the roots, so the maximum counts their folders together. With a
        // maximum of 2, a root with two subfolders gets itself and one of them watched, and the
        // third folder returns false.
        if (folders.size() >= maximum)
            return false;
        // The watch is added before the folder is listed. An entry created in between then shows
        // up as an event, in the listing or in both; the other order could miss it.
        const int wd = ::inotify_add_watch(fd, folder.c_str(), folderMask);
        if (wd < 0) {
            if (errno == ENOSPC)
                return false;
            continue; // unreadable or vanished folder: passed over
        }
        // A folder already watched gets its old descriptor back, so after a rename inside the tree
        // this replaces the former path with the new one.
        folders[wd] = folder;
        std::error_code error;
        std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, error);
        for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            std::error_code typeError;
            // Links to folders are not entered, so a link that points back up the tree cannot make
            // the walk endless; they are listed like files.
            if (it->is_directory(typeError) && !it->is_symlink(typeError))
                pending.push_back(it->path().string());
            else if (filesFound)
                filesFound->push_back(it->path().string());
        }
    }
    return true;
}

} // namespace

void FolderWatcher::start()
{
    if (started_ || paths_.empty())
        return;
    // The state stays local until the setup succeeds: on an early return its destructor closes
    // whichever descriptor was opened, and the watcher remains unstarted.
    auto state = std::make_unique<State>();
    state->inotifyFD = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    state->wakeFD = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (state->inotifyFD < 0 || state->wakeFD < 0)
        return; // no stream: silent
    for (const auto& path : paths_) {
        if (!watchTree(state->inotifyFD, path, state->folderOfWatch, maximumWatches_, nullptr))
            watchLimitReached_ = true;
    }
    watchCount_ = state->folderOfWatch.size();
    // state_ must be in place before the thread starts, because run() reads it without a lock.
    state_ = std::move(state);
    started_ = true;
    thread_ = std::thread([this] { run(); });
}

void FolderWatcher::stop()
{
    if (!started_)
        return;
    // An eventfd takes an 8-byte integer; the non-zero count makes wakeFD readable and ends the
    // poll. Call this from another thread than the handler's, since a thread cannot join itself.
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(state_->wakeFD, &one, sizeof one);
    if (thread_.joinable())
        thread_.join();
    // Released after the join, as run() uses these descriptors until it returns.
    state_.reset();
    started_ = false;
    watchCount_ = 0;
}

void FolderWatcher::run()
{
    using Clock = std::chrono::steady_clock;
    const auto latency = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(latency_));
    std::vector<std::string> batch;
    // The first change after a quiet period goes out at once.
    Clock::time_point nextDelivery = Clock::now();
    // Aligned because records are read in place; large enough for a record with the longest file
    // name, without which read would fail.
    alignas(inotify_event) char buffer[16384];

    for (;;) {
        // With nothing to deliver, poll waits without a time limit.
        int timeout = -1;
        if (!batch.empty()) {
            const auto now = Clock::now();
            if (now >= nextDelivery) {
                handler_(batch);
                batch.clear();
                // Counted from the handler's return. With a latency of 0.5 s and a quick handler,
                // a change at 10.0 s goes out at once, and those at 10.1 s and 10.3 s go out
                // together at about 10.5 s.
                nextDelivery = Clock::now() + latency;
                continue;
            }
            // The cast drops fractions, so 0.4 ms left would become 0 and spin the loop; adding 1
            // makes it wait 1 ms.
            timeout = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(nextDelivery - now).count()) + 1;
        }
        pollfd fds[2] = {{state_->inotifyFD, POLLIN, 0}, {state_->wakeFD, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        // After an interrupting signal both revents still hold their initial 0, so the loop simply
        // polls again.
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN)
            return; // stop requested; undelivered changes are dropped
        if (!(fds[0].revents & POLLIN))
            continue;
        // Reads until the non-blocking descriptor has no more, so one burst of events ends up in
        // one batch.
        for (;;) {
            const ssize_t length = ::read(state_->inotifyFD, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                // Records vary in length: a fixed header followed by len bytes of padded name.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    // Events were lost: report every watched root as changed.
                    for (const auto& path : paths_)
                        batch.push_back(path);
                    continue;
                }
                // The kernel has dropped this watch, for example because its folder was deleted;
                // the entry goes too, which keeps the count right.
                if (event->mask & IN_IGNORED) {
                    state_->folderOfWatch.erase(event->wd);
                    watchCount_ = state_->folderOfWatch.size();
                    continue;
                }
                auto folder = state_->folderOfWatch.find(event->wd);
                if (folder == state_->folderOfWatch.end())
                    continue;
                std::string changed = folder->second;
                // The name is padded with NULs up to len; read no further than len.
                if (event->len > 0 && event->name[0] != '\0') {
                    changed.push_back('/');
                    changed.append(event->name, ::strnlen(event->name, event->len));
                }
                batch.push_back(changed);
                // A new folder may have been filled before its watch existed, so its tree is
                // watched and the files found in it are reported. A file can therefore appear
                // twice in a batch.
                if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                    std::vector<std::string> inside;
                    if (!watchTree(state_->inotifyFD, changed, state_->folderOfWatch, maximumWatches_, &inside))
                        watchLimitReached_ = true;
                    watchCount_ = state_->folderOfWatch.size();
                    batch.insert(batch.end(), inside.begin(), inside.end());
                }
            }
        }
        if (batch.empty())
            continue;
    }
}

} // namespace qm
