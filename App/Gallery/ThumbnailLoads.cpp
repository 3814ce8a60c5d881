#include "App/Gallery/ThumbnailLoads.h"

#include <QPointer>
#include <QThreadPool>

#include "App/Kit/MainThread.h"
#include "Render/Thumbnails/ThumbnailService.h"

namespace qm {

ThumbnailLoads::ThumbnailLoads(Render render, Resolve resolve, std::int64_t memoryBytes, int workers,
                               QObject* parent)
    : QObject(parent), render_(std::move(render)), resolve_(std::move(resolve)), limit_(memoryBytes),
      pool_(std::make_unique<QThreadPool>())
{
    pool_->setMaxThreadCount(std::max(workers, 1));
}

ThumbnailLoads::~ThumbnailLoads()
{
    for (auto& [hash, load] : loads_)
        load.stop.request_stop();
    pool_->clear();
    pool_->waitForDone();
}

ThumbnailLoads::Render ThumbnailLoads::serviceRender(std::shared_ptr<ThumbnailService> service)
{
    return [service](const std::filesystem::path& file, int sizePx, std::stop_token stop) {
        return service->thumbnail(file, sizePx, stop).image;
    };
}

std::optional<std::optional<QImage>> ThumbnailLoads::cached(const DesignRecord& record)
{
    auto it = entries_.find(record.contentHash);
    if (it == entries_.end())
        return std::nullopt;
    ages_.splice(ages_.begin(), ages_, it->second.age);
    return it->second.image;
}

void ThumbnailLoads::request(const DesignRecord& record, int sizePx)
{
    const std::string hash = record.contentHash;
    if (entries_.count(hash))
        return;
    auto found = loads_.find(hash);
    if (found != loads_.end() && !found->second.stop.stop_requested()) {
        ++found->second.askers;
        return;
    }
    if (found != loads_.end())
        loads_.erase(found); // a stopped load is left to end on its own
    Load& load = loads_[hash];
    load.askers = 1;
    const std::optional<std::filesystem::path> file = resolve_ ? resolve_(record) : std::nullopt;
    if (!file) {
        loads_.erase(hash);
        remember(hash, std::nullopt);
        emit ready(QString::fromStdString(hash));
        return;
    }
    std::stop_token stop = load.stop.get_token();
    QPointer<ThumbnailLoads> self(this);
    Render render = render_;
    pool_->start([self, render, hash, path = *file, sizePx, stop] {
        std::optional<QImage> image;
        bool cancelled = stop.stop_requested();
        if (!cancelled) {
            try {
                QImage made = render(path, sizePx, stop);
                if (!made.isNull())
                    image = std::move(made);
            } catch (...) {
                cancelled = stop.stop_requested();
            }
        }
        postToMain(self.data(), [self, hash, image, cancelled] {
            if (!self)
                return;
            auto it = self->loads_.find(hash);
            // A cancelled load remembers nothing: the next asker loads afresh.
            if (it == self->loads_.end() || it->second.stop.get_token().stop_requested() || cancelled) {
                if (it != self->loads_.end() && it->second.askers == 0)
                    self->loads_.erase(it);
                return;
            }
            self->loads_.erase(it);
            self->remember(hash, image);
            emit self->ready(QString::fromStdString(hash));
        });
    });
}

void ThumbnailLoads::cancel(const DesignRecord& record)
{
    auto it = loads_.find(record.contentHash);
    if (it == loads_.end() || it->second.askers == 0)
        return;
    if (--it->second.askers == 0)
        it->second.stop.request_stop();
}

void ThumbnailLoads::remember(const std::string& hash, std::optional<QImage> image)
{
    if (auto old = entries_.find(hash); old != entries_.end()) {
        bytes_ -= old->second.bytes;
        ages_.erase(old->second.age);
        entries_.erase(old);
    }
    const std::int64_t bytes = image ? static_cast<std::int64_t>(image->sizeInBytes()) : 64;
    ages_.push_front(hash);
    entries_[hash] = Entry{std::move(image), ages_.begin(), bytes};
    bytes_ += bytes;
    while (bytes_ > limit_ && ages_.size() > 1) {
        auto oldest = entries_.find(ages_.back());
        bytes_ -= oldest->second.bytes;
        entries_.erase(oldest);
        ages_.pop_back();
    }
}

void ThumbnailLoads::waitForLoads()
{
    pool_->waitForDone();
}

} // namespace qm
