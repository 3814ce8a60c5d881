#pragma once

#include <algorithm>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace qm {

// Values kept by key, up to `capacity` of them, and shared between threads: once full, a new
// value takes the place of the one used longest ago, so that the values in use stay kept
// however many others pass through. A value is handed out shared: one dropped from the cache
// stays with whoever holds it.
template <typename Key, typename Value>
class RecentlyUsedCache {
public:
    explicit RecentlyUsedCache(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

    // The value kept under `key`, now the most recently used; null where none is.
    std::shared_ptr<const Value> find(const Key& key)
    {
        const std::lock_guard lock(mutex_);
        const auto found = index_.find(key);
        if (found == index_.end())
            return nullptr;
        order_.splice(order_.begin(), order_, found->second);
        return found->second->second;
    }

    // Keeps `value` under `key`, in place of any value kept there, as the most recently used.
    void insert(const Key& key, std::shared_ptr<const Value> value)
    {
        const std::lock_guard lock(mutex_);
        if (const auto found = index_.find(key); found != index_.end()) {
            found->second->second = std::move(value);
            order_.splice(order_.begin(), order_, found->second);
            return;
        }
        order_.emplace_front(key, std::move(value));
        try {
            index_.emplace(key, order_.begin());
        } catch (...) {
            order_.pop_front();
            throw;
        }
        if (order_.size() > capacity_) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }

    std::size_t size() const
    {
        const std::lock_guard lock(mutex_);
        return order_.size();
    }

private:
    using Entry = std::pair<Key, std::shared_ptr<const Value>>;
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    // Most recently used first.
    std::list<Entry> order_;
    std::unordered_map<Key, typename std::list<Entry>::iterator> index_;
};

} // namespace qm
