/*
 * Answers thumbnail requests from memory where it can and otherwise runs one shared load per
 * content hash and size. A request looks in the memory first, then joins or starts a load; the job
 * resolves and renders on the executor, and finish() takes the result back, remembers it and calls
 * the askers. The memory is a list in order of use plus an index of iterators into it, and the two
 * must change together. Each load carries the number of its first ask, by which a late answer of a
 * withdrawn load is told from that of its successor.
 */
#include "App/Gallery/ThumbnailLoads.h"

#include <algorithm>

#include <QPointer>
#include <QThreadPool>

#include "App/Kit/Executor.h"
#include "App/Kit/MainThread.h"
#include "Render/Thumbnails/ThumbnailService.h"

namespace qm {
namespace {

// Holds only a reference, so the pool must outlive every call of run().
class PoolOf final : public Executor {
public:
    explicit PoolOf(QThreadPool& pool) : pool_(pool) {}
    void run(std::function<void()> work) override { pool_.start(std::move(work)); }

private:
    QThreadPool& pool_;
};

} // namespace

// Delegates with an empty executor, then makes the pool and the adapter that refers to it. A
// worker count below 1 becomes 1.
ThumbnailLoads::ThumbnailLoads(Render render, Resolve resolve, std::int64_t memoryBytes, int workers, QObject* parent)
    : ThumbnailLoads(std::move(render), std::move(resolve), memoryBytes, std::shared_ptr<Executor>(), parent)
{
    pool_ = std::make_unique<QThreadPool>();
    pool_->setMaxThreadCount(std::max(workers, 1));
    executor_ = std::make_shared<PoolOf>(*pool_);
}

ThumbnailLoads::ThumbnailLoads(Render render, Resolve resolve, std::int64_t memoryBytes,
                               std::shared_ptr<Executor> executor, QObject* parent)
    : QObject(parent), render_(std::move(render)), resolve_(std::move(resolve)),
      limit_(std::max<std::int64_t>(memoryBytes, 1)), executor_(std::move(executor))
{
}

ThumbnailLoads::~ThumbnailLoads()
{
    // The order matters: the stop requests let running renders end early, clear() drops jobs still
    // queued, and only then is it worth waiting. A given executor is not waited for; its late
    // answers find the guard in start() empty.
    for (auto& [key, load] : loads_)
        load.stop.request_stop();
    if (pool_) {
        pool_->clear();
        pool_->waitForDone();
    }
}

ThumbnailLoads::Render ThumbnailLoads::serviceRender(std::shared_ptr<ThumbnailService> service)
{
    // The closure shares ownership, so the service lives as long as any copy of this function,
    // including those held by running jobs.
    return [service](const std::filesystem::path& file, int sizePx, std::stop_token stop) {
        return service->thumbnail(file, sizePx, stop).image;
    };
}

std::string ThumbnailLoads::keyOf(const std::string& contentHash, int sizePx)
{
    return contentHash + "@" + std::to_string(sizePx);
}

// Leaves the order of use alone; callers move the entry to the front themselves. With a failure at
// 128 and an image at 256, asking for 128 gives the failure, while asking for 100 passes over it
// and gives the 256 image.
ThumbnailLoads::Ages::iterator ThumbnailLoads::find(const std::string& contentHash, int sizePx) const
{
    const auto sizes = index_.find(contentHash);
    if (sizes == index_.end())
        return ages_.end();
    // The exact size first (also a remembered failure), else the smallest larger image.
    if (const auto exact = sizes->second.find(sizePx); exact != sizes->second.end())
        return exact->second;
    for (auto it = sizes->second.upper_bound(sizePx); it != sizes->second.end(); ++it)
        if (!it->second->image.isNull())
            return it->second;
    return ages_.end();
}

std::optional<std::optional<QImage>> ThumbnailLoads::cached(const DesignRecord& record, int sizePx) const
{
    const auto found = find(record.contentHash, sizePx);
    if (found == ages_.end())
        return std::nullopt;
    // splice() relinks the node without copying it, so the iterators kept in index_ stay valid.
    ages_.splice(ages_.begin(), ages_, found);
    // The outer optional tells whether anything is remembered, the inner one whether it is an
    // image. A remembered failure is thus a filled outer optional around an empty one, and a
    // caller need not ask again.
    if (found->image.isNull())
        return std::optional<QImage>();
    return std::optional<QImage>(found->image);
}

std::uint64_t ThumbnailLoads::request(const DesignRecord& record, int sizePx, Done done)
{
    if (const auto found = find(record.contentHash, sizePx); found != ages_.end()) {
        ages_.splice(ages_.begin(), ages_, found);
        // A copy, because the callback may come back into this object and push the entry out of
        // the memory.
        const QImage image = found->image;
        if (done)
            done(image);
        return 0;
    }
    const std::string key = keyOf(record.contentHash, sizePx);
    const std::uint64_t ask = ++lastAsk_;
    auto [load, fresh] = loads_.try_emplace(key);
    // An ask without a callback is listed too, since it keeps the load alive and can be withdrawn.
    load->second.askers.emplace_back(ask, std::move(done));
    if (!fresh)
        return ask;
    load->second.number = ask;
    load->second.contentHash = record.contentHash;
    load->second.sizePx = sizePx;
    start(record, load->second, key);
    // An inline executor has answered already.
    const auto running = loads_.find(key);
    // The load is looked up again because finish() may have erased it, leaving the earlier
    // iterator invalid. Comparing the number also covers a callback that has already started
    // another load under the same key.
    return running != loads_.end() && running->second.number == ask ? ask : 0;
}

void ThumbnailLoads::start(const DesignRecord& record, Load& load, const std::string& key)
{
    const std::stop_token stop = load.stop.get_token();
    const bool answerInline = executor_->isInline();
    // Both guards are made here, on the main thread.
    QPointer<ThumbnailLoads> self(this);
    QPointer<QObject> context(this);
    // The job gets copies of all it needs and never touches the load or the maps from a worker, as
    // the load may be withdrawn meanwhile.
    executor_->run([self, context, render = render_, resolve = resolve_, record, sizePx = load.sizePx, stop, key,
                    number = load.number, answerInline] {
        QImage image;
        // A load nobody waits for any more is not started.
        if (!stop.stop_requested()) {
            // A missing file, an empty function and an exception all end as a null image, so the
            // askers still get an answer and nothing is thrown into the executor.
            try {
                const auto file = resolve ? resolve(record) : std::nullopt;
                if (file && render)
                    image = render(*file, sizePx, stop);
            } catch (...) {
                image = QImage();
            }
        }
        auto answer = [self, key, number, image = std::move(image)] {
            if (self)
                self->finish(key, number, image);
        };
        if (answerInline)
            answer();
        else
            postToMain(context, std::move(answer));
    });
}

void ThumbnailLoads::finish(const std::string& key, std::uint64_t number, const QImage& image)
{
    const auto found = loads_.find(key);
    // Withdrawn by every asker, perhaps asked for again since: the answer does not count.
    if (found == loads_.end() || found->second.number != number)
        return;
    // The load leaves the map before any callback runs, so a callback may request or cancel the
    // same thumbnail without disturbing the list being walked.
    Load load = std::move(found->second);
    loads_.erase(found);
    // Stale loads drop only their failures; an image is remembered either way.
    if (!image.isNull() || !load.failureStale)
        remember(load.contentHash, load.sizePx, image);
    for (auto& [ask, done] : load.askers)
        if (done)
            done(image);
    emit ready(QString::fromStdString(load.contentHash));
}

void ThumbnailLoads::cancel(const DesignRecord& record, int sizePx, std::uint64_t ask)
{
    const auto load = loads_.find(keyOf(record.contentHash, sizePx));
    if (load != loads_.end() && ask != 0)
        withdraw(load, ask);
}

void ThumbnailLoads::cancel(const DesignRecord& record, int sizePx)
{
    const auto load = loads_.find(keyOf(record.contentHash, sizePx));
    if (load == loads_.end())
        return;
    const auto& askers = load->second.askers;
    // Searches from the newest ask back and passes over those with a callback, which can be
    // withdrawn only by number.
    const auto anonymous = std::find_if(askers.rbegin(), askers.rend(), [](const auto& asker) { return !asker.second; });
    if (anonymous != askers.rend())
        withdraw(load, anonymous->first);
}

void ThumbnailLoads::withdraw(std::unordered_map<std::string, Load>::iterator load, std::uint64_t ask)
{
    auto& askers = load->second.askers;
    std::erase_if(askers, [ask](const auto& asker) { return asker.first == ask; });
    if (!askers.empty())
        return;
    // Erasing at once, without waiting for the job, lets a new request start a fresh load under
    // the same key; finish() then drops the old answer by its number.
    load->second.stop.request_stop();
    loads_.erase(load);
}

void ThumbnailLoads::forgetFailures()
{
    for (auto it = ages_.begin(); it != ages_.end();) {
        // The successor is taken first, because forget() erases the node.
        const auto next = std::next(it);
        if (it->image.isNull())
            forget(it);
        it = next;
    }
    for (auto& [key, load] : loads_)
        load.failureStale = true;
}

void ThumbnailLoads::forgetFailures(const std::string& contentHash)
{
    if (const auto sizes = index_.find(contentHash); sizes != index_.end()) {
        // Collected before erasing, because forget() changes the very map being walked and removes
        // it altogether with its last size.
        std::vector<Ages::iterator> failures;
        for (const auto& [sizePx, entry] : sizes->second)
            if (entry->image.isNull())
                failures.push_back(entry);
        for (const auto entry : failures)
            forget(entry);
    }
    for (auto& [key, load] : loads_)
        if (load.contentHash == contentHash)
            load.failureStale = true;
}

void ThumbnailLoads::remember(const std::string& contentHash, int sizePx, QImage image)
{
    // An older result of the same size goes first, or its bytes would stay counted and its node
    // would lose its index entry.
    if (const auto sizes = index_.find(contentHash); sizes != index_.end())
        if (const auto old = sizes->second.find(sizePx); old != sizes->second.end())
            forget(old->second);
    const std::int64_t bytes = image.isNull() ? failureBytes : static_cast<std::int64_t>(image.sizeInBytes());
    ages_.push_front(Entry{contentHash, sizePx, std::move(image), bytes});
    index_[contentHash][sizePx] = ages_.begin();
    bytes_ += bytes;
    // Evicts from the least recently used end but never the entry just added: an image of 400
    // bytes under a limit of 100 stays, alone.
    while ((bytes_ > limit_ || ages_.size() > maxEntries) && ages_.size() > 1)
        forget(std::prev(ages_.end()));
}

void ThumbnailLoads::forget(Ages::iterator entry)
{
    bytes_ -= entry->bytes;
    // The index is cleaned before the node is erased, because its keys are read from the node.
    const auto sizes = index_.find(entry->contentHash);
    sizes->second.erase(entry->sizePx);
    if (sizes->second.empty())
        index_.erase(sizes);
    ages_.erase(entry);
}

void ThumbnailLoads::waitForLoads()
{
    // With a given executor there is no pool and this returns at once.
    if (pool_)
        pool_->waitForDone();
}

} // namespace qm

#include "moc_ThumbnailLoads.cpp"
