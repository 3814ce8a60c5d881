/*
 * Answers thumbnail requests from memory, then from disk, then by joining a running job, and only
 * then by starting a job with its own worker thread. The worker waits for a render slot, renders
 * without the lock, saves to disk and marks the job done; the waiting callers then copy its
 * result. One mutex guards the maps, the counters and the jobs' outcome, and one condition
 * variable signals both granted slots and finished jobs. Each waiting caller counts as interest in
 * its key, and the job is stopped when the last one leaves by cancelling.
 */
#include "Render/Thumbnails/ThumbnailService.h"

#include <QStandardPaths>
#include <algorithm>

#include "Engine/Document/PackageReader.h"
#include "Engine/Foundation/Cancellation.h"
#include "Platform/Crypto/Sha256.h"
#include "Render/Loader/DesignFileLoader.h"
#include "Render/Preview/PreviewOnlyImage.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Thumbnails/ThumbnailError.h"

namespace qm {

// Shared by the waiting callers, the worker and jobs_. Key, bytes and name are filled in before
// the thread starts; done, result and error change only under the service's mutex. Once done is
// true, either error or result is set.
struct ThumbnailService::Job {
    ThumbnailKey key;
    Bytes data;
    std::string fileName;
    std::stop_source stop;
    bool done = false;
    std::optional<Thumbnail> result;
    std::exception_ptr error;
    // Must be joined before the Job is destroyed, because destroying a joinable std::thread ends
    // the program; the destructor and reapFinishedThreads() do that.
    std::thread thread;
};

namespace {

std::string hashHex(ByteView data)
{
    return sha256Hex(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

} // namespace

// The render limit is raised to at least 1: with 0 no job would ever get a slot and its callers
// would wait without end.
ThumbnailService::ThumbnailService(std::filesystem::path cacheDirectory, CodecRegistry registry,
                                   std::int64_t maxConcurrentRenders, std::int64_t memoryLimit)
    : disk_(std::move(cacheDirectory)), registry_(std::move(registry)),
      maxConcurrentRenders_(std::max<std::int64_t>(1, maxConcurrentRenders)), memory_(memoryLimit)
{
}

ThumbnailService::~ThumbnailService()
{
    std::list<std::shared_ptr<Job>> jobs;
    {
        std::lock_guard lock(mutex_);
        shuttingDown_ = true;
        for (auto& job : jobs_)
            job->stop.request_stop();
        // The jobs are moved out so that the joins below run without the mutex. An unfinished
        // worker needs it to record its outcome, so joining under the lock would deadlock.
        jobs.swap(jobs_);
    }
    changed_.notify_all();
    for (auto& job : jobs) {
        if (job->thread.joinable())
            job->thread.join();
    }
}

std::filesystem::path ThumbnailService::defaultCacheDirectory()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    std::filesystem::path root = base.isEmpty() ? std::filesystem::temp_directory_path()
                                                : std::filesystem::path(base.toStdString());
    return root / "Quillmarsh" / "thumbnails";
}

std::int64_t ThumbnailService::defaultMaxConcurrentRenders()
{
    // hardware_concurrency() may return 0 when the number is unknown: max(2, -1) gives 2, while 8
    // processors give 7.
    const auto processors = static_cast<std::int64_t>(std::thread::hardware_concurrency());
    return std::max<std::int64_t>(2, processors - 1);
}

ThumbnailKey ThumbnailService::key(ByteView data, std::int64_t sizePx) const
{
    // Equals a key made by thumbnail() only for a file whose lowerExtension() is empty.
    return {hashHex(data), sizePx, {}};
}

Thumbnail ThumbnailService::thumbnail(const std::filesystem::path& file, std::int64_t sizePx, std::stop_token stop)
{
    // Read and hash outside the serialised part, within the package reader's size limit.
    Bytes data = PackageReader::readFile(file);
    const std::string fileName = file.filename().string();
    // The extension is part of the key, so the same bytes under two different extensions are
    // rendered and cached separately.
    ThumbnailKey k{hashHex(data), sizePx, DesignFileLoader::lowerExtension(fileName)};

    // Held from here to the return except while waiting, so no other request can slip in between
    // the lookups and the registration of a new job.
    std::unique_lock lock(mutex_);
    if (auto hit = memory_.lookup(k))
        return *hit;
    if (auto fromDisk = disk_.load(k)) {
        memory_.remember(*fromDisk);
        return *fromDisk;
    }
    if (auto it = inFlight_.find(k); it != inFlight_.end()) {
        const auto job = it->second;
        Thumbnail joined = awaitInFlight(lock, job, k, stop);
        joined.source = Thumbnail::Source::rendered;
        return joined;
    }
    if (shuttingDown_)
        throw CancellationError();
    reapFinishedThreads();
    auto job = std::make_shared<Job>();
    job->key = k;
    job->data = std::move(data);
    job->fileName = fileName;
    // Registered before the first wait gives up the lock, so the next request for this key joins
    // this job instead of starting a second one.
    inFlight_[k] = job;
    jobs_.push_back(job);
    // The worker's first step is to lock the mutex held here, so it cannot go on before the thread
    // member has been assigned.
    job->thread = std::thread([this, job] { runJob(job); });
    try {
        Thumbnail made = awaitInFlight(lock, job, k, stop);
        // Only the caller that started the job stores the result in memory. It does so in the same
        // hold of the lock that drops the job, so no request comes between the two.
        memory_.remember(made);
        dropInFlight(k, job);
        return made;
    } catch (...) {
        // A failed job must leave the map too, or later requests would join it and get the old
        // error instead of a new attempt.
        dropInFlight(k, job);
        throw;
    }
}

// Waits for the job on behalf of one caller, counted as interest for that time. The lock must be
// held on entry and is held again on return or throw.
Thumbnail ThumbnailService::awaitInFlight(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Job>& job,
                                          const ThumbnailKey& k, std::stop_token stop)
{
    ++interest_[k];
    // Yields the predicate's value: false means that this caller's stop was requested while the
    // job was still not done.
    const bool finished = changed_.wait(lock, stop, [&] { return job->done; });
    releaseInterest(k, job, !finished);
    if (!finished) {
        // A cancelled caller gives up its interest at once but stays until the job has ended, even
        // if others keep that job running. It then throws although a result may exist.
        changed_.wait(lock, [&] { return job->done; });
        throw CancellationError();
    }
    if (job->error)
        std::rethrow_exception(job->error);
    // Copied, not moved, because other callers may still have to read the same result.
    return *job->result;
}

void ThumbnailService::releaseInterest(const ThumbnailKey& k, const std::shared_ptr<Job>& job, bool callerCancelled)
{
    // With two callers waiting, the first to leave takes the count from 2 to 1 and the job goes
    // on. The second takes it to 0, and the job is stopped only if that caller was cancelled.
    auto it = interest_.find(k);
    if (it != interest_.end() && --it->second > 0)
        return;
    if (it != interest_.end())
        interest_.erase(it);
    if (!callerCancelled)
        return;
    job->stop.request_stop();
    // Dropped at once, so a new request for the key starts a fresh job instead of joining one that
    // is being cancelled.
    dropInFlight(k, job);
}

void ThumbnailService::dropInFlight(const ThumbnailKey& k, const std::shared_ptr<Job>& job)
{
    auto it = inFlight_.find(k);
    // After a cancellation a newer job may be registered under the same key; comparing the
    // pointers keeps a late call for the old job from removing it.
    if (it != inFlight_.end() && it->second == job)
        inFlight_.erase(it);
}

bool ThumbnailService::acquireSlot(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Job>& job)
{
    // This does not overtake the queue: while rendering is not suspended, releaseSlot() hands a
    // freed slot to the first waiter, so free slots and waiters do not exist side by side.
    if (!suspended_ && activeRenders_ < maxConcurrentRenders_) {
        ++activeRenders_;
        peakConcurrentRenders_ = std::max(peakConcurrentRenders_, activeRenders_);
        return true;
    }
    auto waiter = std::make_shared<Waiter>();
    waiter->id = ++nextWaiterID_;
    waiters_.push_back(waiter);
    // Whoever grants the slot has already counted it in activeRenders_ and taken the waiter off
    // the queue. Only a waiter that was not granted has to remove itself.
    const bool granted = changed_.wait(lock, job->stop.get_token(), [&] { return waiter->granted; });
    if (!granted) {
        waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), waiter), waiters_.end());
        return false;
    }
    return true;
}

void ThumbnailService::releaseSlot()
{
    // The slot passes straight to the next waiter, so activeRenders_ stays as it is: with 2 active
    // and 3 waiting, 2 are active and 2 waiting afterwards. While suspended, the count drops and
    // the queue stays for resumeRendering().
    if (!suspended_ && !waiters_.empty()) {
        waiters_.front()->granted = true;
        waiters_.pop_front();
        changed_.notify_all();
    } else {
        --activeRenders_;
    }
}

void ThumbnailService::grantWaiters()
{
    // With a limit of 3, 1 active and 4 waiting, two waiters are granted and two stay queued.
    while (activeRenders_ < maxConcurrentRenders_ && !waiters_.empty()) {
        ++activeRenders_;
        peakConcurrentRenders_ = std::max(peakConcurrentRenders_, activeRenders_);
        waiters_.front()->granted = true;
        waiters_.pop_front();
    }
    changed_.notify_all();
}

// The worker's whole life: get a slot, render, save, give the slot back and publish the outcome
// through finish.
void ThumbnailService::runJob(const std::shared_ptr<Job>& job)
{
    std::unique_lock lock(mutex_);
    auto finish = [&](std::exception_ptr error, std::optional<Thumbnail> result) {
        if (!lock.owns_lock())
            lock.lock();
        job->error = std::move(error);
        job->result = std::move(result);
        // Set after error and result and under the mutex, so a caller that sees done also sees the
        // outcome.
        job->done = true;
        // The job stays in jobs_ until its thread is joined, which may be much later, so the
        // file's bytes are released now.
        job->data.clear();
        job->data.shrink_to_fit();
        changed_.notify_all();
    };
    if (shuttingDown_ || !acquireSlot(lock, job)) {
        finish(std::make_exception_ptr(CancellationError()), std::nullopt);
        return;
    }
    // The grant and the stop can arrive together, and the wait then reports the grant. The slot is
    // counted by then and must be given back.
    if (job->stop.stop_requested()) {
        releaseSlot();
        finish(std::make_exception_ptr(CancellationError()), std::nullopt);
        return;
    }
    ++renderCount_;
    // Copied under the lock, so setRenderStepForTesting() cannot replace the function while this
    // job runs it.
    const RenderStep step = renderStep_ ? renderStep_ : RenderStep(&ThumbnailService::renderThumbnail);
    lock.unlock();
    try {
        CancellationScope scope(job->stop.get_token());
        Thumbnail made = step(job->data, job->fileName, job->key, registry_);
        // Source and key are set here whatever the step returned, so a replaced step cannot file
        // its result under another key.
        made.source = Thumbnail::Source::rendered;
        made.key = job->key;
        lock.lock();
        // Saved under the lock and before done is set, which keeps it apart from clearDisk() and
        // diskEntryCount().
        disk_.save(made);
        releaseSlot();
        finish(nullptr, std::move(made));
    } catch (...) {
        auto error = std::current_exception();
        if (!lock.owns_lock())
            lock.lock();
        releaseSlot();
        finish(error, std::nullopt);
    }
}

void ThumbnailService::reapFinishedThreads()
{
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        // Joining under the mutex cannot deadlock here: done is set with the mutex held, so seeing
        // it means that the worker has already let go of the lock for the last time.
        if ((*it)->done) {
            if ((*it)->thread.joinable())
                (*it)->thread.join();
            it = jobs_.erase(it);
        } else {
            ++it;
        }
    }
}

void ThumbnailService::clearMemory()
{
    std::lock_guard lock(mutex_);
    memory_.clear();
}

void ThumbnailService::clearDisk()
{
    std::lock_guard lock(mutex_);
    disk_.clear();
}

std::int64_t ThumbnailService::diskEntryCount()
{
    std::lock_guard lock(mutex_);
    return disk_.entryCount();
}

void ThumbnailService::suspendRendering()
{
    std::lock_guard lock(mutex_);
    // Running renders go on; only new slots are withheld. Memory and disk hits are still served.
    suspended_ = true;
}

void ThumbnailService::resumeRendering()
{
    std::lock_guard lock(mutex_);
    suspended_ = false;
    grantWaiters();
}

bool ThumbnailService::isRenderingSuspended()
{
    std::lock_guard lock(mutex_);
    return suspended_;
}

std::int64_t ThumbnailService::renderCount()
{
    std::lock_guard lock(mutex_);
    return renderCount_;
}

std::int64_t ThumbnailService::peakConcurrentRenders()
{
    std::lock_guard lock(mutex_);
    return peakConcurrentRenders_;
}

ThumbnailService::Snapshot ThumbnailService::snapshot()
{
    std::lock_guard lock(mutex_);
    Snapshot s;
    s.activeRenders = activeRenders_;
    s.waiters = static_cast<std::int64_t>(waiters_.size());
    s.inFlight = static_cast<std::int64_t>(inFlight_.size());
    for (const auto& [k, n] : interest_)
        s.totalInterest += n;
    s.memoryEntries = static_cast<std::int64_t>(memory_.size());
    return s;
}

std::int64_t ThumbnailService::interest(const ThumbnailKey& k)
{
    std::lock_guard lock(mutex_);
    // Looked up with find, since operator[] would leave a zero entry for a key nobody waits for.
    auto it = interest_.find(k);
    return it == interest_.end() ? 0 : it->second;
}

void ThumbnailService::setRenderStepForTesting(RenderStep step)
{
    std::lock_guard lock(mutex_);
    // Applies to jobs that have not yet taken their copy; an empty function brings back
    // renderThumbnail().
    renderStep_ = std::move(step);
}

// The render step.

Thumbnail ThumbnailService::renderThumbnail(ByteView data, const std::string& fileName, const ThumbnailKey& k,
                                            const CodecRegistry& registry)
{
    // Decided by the file name alone, before any decoding, because these files go through their
    // preview picture instead of stitches.
    if (WilcomPreview::kindForFileName(fileName))
        return renderPreviewOnly(data, fileName, k);
    auto [sequence, format] = decodeStitches(data, fileName, registry);
    StitchScene scene(sequence);
    if (scene.segments().empty())
        throw ThumbnailError::emptyDesign();
    // The last chance to stop between decoding and drawing.
    checkCancellation();
    const double side = static_cast<double>(k.sizePx);
    QImage image = CPUStitchRenderer().render(scene, QSizeF(side, side), RenderOptions::thumbnail());
    return {std::move(image), DesignFileLoader::summary(sequence, format), Thumbnail::Source::rendered, k};
}

Thumbnail ThumbnailService::renderPreviewOnly(ByteView data, const std::string& fileName, const ThumbnailKey& k)
{
    auto loaded = PreviewOnlyImage::load(data, fileName);
    QImage image = PreviewOnlyImage::fitted(loaded.image, k.sizePx);
    return {std::move(image), PreviewOnlyImage::summary(loaded.preview), Thumbnail::Source::rendered, k};
}

std::pair<StitchSequence, MachineFormat> ThumbnailService::decodeStitches(ByteView data, const std::string& fileName,
                                                                          const CodecRegistry& registry)
{
    if (DesignFileLoader::lowerExtension(fileName) == "qmdesign") {
        // The package is read from memory: no temporary copy of the user's file.
        QMDesignDocument document = PackageReader::read(data);
        // Stitches are not generated here: a package without cached ones is refused with a text
        // that errorDescription() turns into advice to save it again.
        if (!document.cachedStitches)
            throw ThumbnailError::unsupportedFormat("qmdesign without stitch cache");
        return {std::move(*document.cachedStitches), DesignFileLoader::nativeFormat()};
    }
    return DesignFileLoader::decodeMachineFile(data, fileName, registry, false);
}

} // namespace qm
