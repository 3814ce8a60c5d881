#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include "Engine/Formats/Bytes.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/MachineFormat.h"
#include "Engine/Stitches/StitchSequence.h"
#include "Render/Thumbnails/ThumbnailCache.h"
#include "Render/Thumbnails/ThumbnailKey.h"

namespace qm {

// Serves square thumbnails of design files with their summaries: from memory, from the
// content-addressed cache folder, by joining a render already running for the same key, or
// by a new render job. Render jobs run on worker threads, at most maxConcurrentRenders at a
// time, admitted first in, first out through slots that can be suspended. A job serves every
// caller waiting for its key and is cancelled when its last waiting caller is cancelled.
//
// Service state is touched only under one lock (the service's serialisation); reading and
// hashing a requested file happen outside it, so one huge or slow file does not stall other
// requests.
class ThumbnailService {
public:
    // The render step: bytes, file name, key, registry to a thumbnail. Replaceable for tests.
    using RenderStep =
        std::function<Thumbnail(ByteView data, const std::string& fileName, const ThumbnailKey&, const CodecRegistry&)>;

    ThumbnailService(std::filesystem::path cacheDirectory, CodecRegistry registry, std::int64_t maxConcurrentRenders,
                     std::int64_t memoryLimit);
    // Cancels running jobs and waits for their threads.
    ~ThumbnailService();
    ThumbnailService(const ThumbnailService&) = delete;
    ThumbnailService& operator=(const ThumbnailService&) = delete;

    // "Quillmarsh/thumbnails" in the user's cache folder (the temporary folder without one).
    static std::filesystem::path defaultCacheDirectory();
    // max(2, processors − 1).
    static std::int64_t defaultMaxConcurrentRenders();

    // Blocks until the thumbnail is served. Fails with the file system's error for an
    // unreadable file, with the render step's error, or with CancellationError once `stop`
    // is requested (noticed at once; the call returns when the job it waited for has ended).
    Thumbnail thumbnail(const std::filesystem::path& file, std::int64_t sizePx, std::stop_token stop = {});

    // A key from bytes alone (empty decoder hint).
    ThumbnailKey key(ByteView data, std::int64_t sizePx) const;

    void clearMemory();
    void clearDisk();
    std::int64_t diskEntryCount();
    void suspendRendering();
    void resumeRendering();
    bool isRenderingSuspended();

    const std::filesystem::path& cacheDirectory() const { return disk_.folder(); }
    const CodecRegistry& registry() const { return registry_; }
    std::int64_t maxConcurrentRenders() const { return maxConcurrentRenders_; }
    std::int64_t renderCount();
    std::int64_t peakConcurrentRenders();

    // A consistent look at the scheduling state, for tests and diagnostics.
    struct Snapshot {
        std::int64_t activeRenders = 0;
        std::int64_t waiters = 0;
        std::int64_t inFlight = 0;
        std::int64_t totalInterest = 0;
        std::int64_t memoryEntries = 0;
    };
    Snapshot snapshot();
    std::int64_t interest(const ThumbnailKey& key);

    void setRenderStepForTesting(RenderStep step);

    // The render step (static; runs on the job's worker). Throws ThumbnailError, the
    // package reader's errors, CancellationError, or the renderer's error.
    static Thumbnail renderThumbnail(ByteView data, const std::string& fileName, const ThumbnailKey& key,
                                     const CodecRegistry& registry);
    static Thumbnail renderPreviewOnly(ByteView data, const std::string& fileName, const ThumbnailKey& key);
    static std::pair<StitchSequence, MachineFormat> decodeStitches(ByteView data, const std::string& fileName,
                                                                   const CodecRegistry& registry);

private:
    struct Job;
    struct Waiter {
        std::uint64_t id = 0;
        bool granted = false;
    };

    Thumbnail awaitInFlight(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Job>& job,
                            const ThumbnailKey& key, std::stop_token stop);
    void releaseInterest(const ThumbnailKey& key, const std::shared_ptr<Job>& job, bool callerCancelled);
    void dropInFlight(const ThumbnailKey& key, const std::shared_ptr<Job>& job);
    void runJob(const std::shared_ptr<Job>& job);
    // Under the lock: a slot for the job, waiting first in, first out. False when cancelled.
    bool acquireSlot(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Job>& job);
    void releaseSlot();
    void grantWaiters();
    void reapFinishedThreads();

    std::mutex mutex_;
    std::condition_variable_any changed_;
    ThumbnailDiskCache disk_;
    CodecRegistry registry_;
    std::int64_t maxConcurrentRenders_;
    ThumbnailMemoryCache memory_;
    std::unordered_map<ThumbnailKey, std::shared_ptr<Job>> inFlight_;
    std::unordered_map<ThumbnailKey, std::int64_t> interest_;
    std::int64_t activeRenders_ = 0;
    bool suspended_ = false;
    std::deque<std::shared_ptr<Waiter>> waiters_;
    std::uint64_t nextWaiterID_ = 0;
    std::int64_t renderCount_ = 0;
    std::int64_t peakConcurrentRenders_ = 0;
    RenderStep renderStep_;
    std::list<std::shared_ptr<Job>> jobs_;
    bool shuttingDown_ = false;
};

} // namespace qm
