#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>

#include <QImage>

namespace qm {

// The gallery's thumbnail memory: images by content hash and pixel size, at most `limit`
// entries, the least recently used going first. A failed render is remembered as a null
// image until forgetFailures() (a rescan, the file coming back). A request is served by an
// entry of its size or a larger one, never by a smaller one.
class ThumbnailMemory {
public:
    explicit ThumbnailMemory(std::size_t limit = 512) : limit_(limit == 0 ? 1 : limit) {}

    static std::string key(const std::string& contentHash, std::int64_t sizePx);

    // The image for the hash at `sizePx` or larger (null after a failure); refreshes its use.
    std::optional<QImage> lookup(const std::string& contentHash, std::int64_t sizePx);
    // The same without refreshing.
    std::optional<QImage> peek(const std::string& contentHash, std::int64_t sizePx) const;
    void remember(const std::string& contentHash, std::int64_t sizePx, QImage image);
    void forgetFailures();
    // Forgets the failed renders of one content (its file came back).
    void forgetFailures(const std::string& contentHash);

    std::size_t size() const { return entries_.size(); }
    std::size_t limit() const { return limit_; }

private:
    struct Entry {
        std::string contentHash;
        std::int64_t sizePx = 0;
        QImage image;
    };
    using Order = std::list<Entry>;
    template <typename Matches>
    void forgetFailuresWhere(Matches matches);
    // The entry serving a request, or end.
    Order::const_iterator find(const std::string& contentHash, std::int64_t sizePx) const;

    std::size_t limit_;
    Order order_; // most recently used first
    // contentHash -> sizePx -> entry
    std::map<std::string, std::map<std::int64_t, Order::iterator>> index_;
    std::map<std::string, Order::iterator> entries_;
};

} // namespace qm
