/*
 * Keeps rendered images in one list ordered by use, order_, with two maps of iterators into it:
 * entries_ by joined key and index_ by hash, then size. Reads search index_, and lookup() also
 * moves its hit to the front; remember() adds at the front and drops from the back. List iterators
 * stay valid while other entries move or go, which lets the maps hold them. Code that removes an
 * entry must take it out of all three containers.
 */
#include "App/Library/ThumbnailMemory.h"

namespace qm {

std::string ThumbnailMemory::key(const std::string& contentHash, std::int64_t sizePx)
{
    return contentHash + "@" + std::to_string(sizePx);
}

ThumbnailMemory::Order::const_iterator ThumbnailMemory::find(const std::string& contentHash, std::int64_t sizePx) const
{
    const auto sizes = index_.find(contentHash);
    if (sizes == index_.end())
        return order_.end();
    // The exact size first (also a remembered failure), else the smallest larger image.
    if (const auto exact = sizes->second.find(sizePx); exact != sizes->second.end())
        return exact->second;
    // Null images are skipped here: with 128 failed and 256 stored, a request for 100 gets the 256
    // image, but one for 128 gets the null image by the exact match above.
    for (auto it = sizes->second.upper_bound(sizePx); it != sizes->second.end(); ++it)
        if (!it->second->image.isNull())
            return it->second;
    return order_.end();
}

std::optional<QImage> ThumbnailMemory::peek(const std::string& contentHash, std::int64_t sizePx) const
{
    const auto found = find(contentHash, sizePx);
    if (found == order_.end())
        return std::nullopt;
    return found->image;
}

std::optional<QImage> ThumbnailMemory::lookup(const std::string& contentHash, std::int64_t sizePx)
{
    const auto found = find(contentHash, sizePx);
    if (found == order_.end())
        return std::nullopt;
    // Splicing relinks the node without copying it, so the iterators held by both maps still point
    // to it.
    order_.splice(order_.begin(), order_, found);
    return order_.front().image;
}

void ThumbnailMemory::remember(const std::string& contentHash, std::int64_t sizePx, QImage image)
{
    const auto name = key(contentHash, sizePx);
    if (const auto old = entries_.find(name); old != entries_.end()) {
        old->second->image = std::move(image);
        order_.splice(order_.begin(), order_, old->second);
        return;
    }
    order_.push_front({contentHash, sizePx, std::move(image)});
    entries_[name] = order_.begin();
    index_[contentHash][sizePx] = order_.begin();
    // limit_ is at least 1, so the entry just added at the front survives. The map entries go
    // first because their keys are read from the node that pop_back() destroys.
    while (order_.size() > limit_) {
        const Entry& last = order_.back();
        entries_.erase(key(last.contentHash, last.sizePx));
        auto sizes = index_.find(last.contentHash);
        sizes->second.erase(last.sizePx);
        if (sizes->second.empty())
            index_.erase(sizes);
        order_.pop_back();
    }
}

void ThumbnailMemory::forgetFailures()
{
    forgetFailuresWhere([](const Entry&) { return true; });
}

void ThumbnailMemory::forgetFailures(const std::string& contentHash)
{
    if (index_.count(contentHash))
        forgetFailuresWhere([&](const Entry& entry) { return entry.contentHash == contentHash; });
}

template <typename Matches>
void ThumbnailMemory::forgetFailuresWhere(Matches matches)
{
    // erase() returns the next entry, so the walk goes on past a removed one.
    for (auto it = order_.begin(); it != order_.end();) {
        if (!it->image.isNull() || !matches(*it)) {
            ++it;
            continue;
        }
        entries_.erase(key(it->contentHash, it->sizePx));
        auto sizes = index_.find(it->contentHash);
        sizes->second.erase(it->sizePx);
        if (sizes->second.empty())
            index_.erase(sizes);
        it = order_.erase(it);
    }
}

} // namespace qm
