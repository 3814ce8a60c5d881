#include "Library/PerceptualHash.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

namespace qm {

int PerceptualHash::distance(std::uint64_t a, std::uint64_t b)
{
    return std::popcount(a ^ b);
}

std::vector<std::vector<std::int64_t>> PerceptualHash::groups(const std::vector<Entry>& entries, int maxDistance,
                                                              const PairSet& ignoring)
{
    const int d = std::clamp(maxDistance, 0, 7);
    const std::size_t n = entries.size();
    if (n < 2)
        return {};

    // Byte buckets: key k * 256 + byte k of the hash; each entry sits in 8 of them.
    std::vector<std::vector<std::uint32_t>> buckets(8 * 256);
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < 8; ++k)
            buckets[static_cast<std::size_t>(k) * 256 + ((entries[i].second >> (8 * k)) & 0xFF)].push_back(
                static_cast<std::uint32_t>(i));

    std::vector<std::size_t> parent(n);
    for (std::size_t i = 0; i < n; ++i)
        parent[i] = i;
    auto find = [&](std::size_t x) {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    };
    auto join = [&](std::size_t x, std::size_t y) {
        x = find(x);
        y = find(y);
        if (x != y) {
            if (x < y)
                parent[y] = x;
            else
                parent[x] = y;
        }
    };

    // Pairs already judged for entry i: a pair shares up to 8 buckets, judge it once. The set
    // only needs to hold the partners of the current i.
    std::vector<std::size_t> judgedBy(n, static_cast<std::size_t>(-1));
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t hash = entries[i].second;
        for (int k = 0; k < 8; ++k) {
            const auto& bucket = buckets[static_cast<std::size_t>(k) * 256 + ((hash >> (8 * k)) & 0xFF)];
            // Buckets list positions ascending: start after i.
            auto start = std::upper_bound(bucket.begin(), bucket.end(), static_cast<std::uint32_t>(i));
            for (auto it = start; it != bucket.end(); ++it) {
                const std::size_t j = *it;
                if (judgedBy[j] == i)
                    continue;
                judgedBy[j] = i;
                if (distance(hash, entries[j].second) <= d &&
                    (ignoring.empty() || !ignoring.contains(Pair(entries[i].first, entries[j].first))))
                    join(i, j);
            }
        }
    }

    std::unordered_map<std::size_t, std::vector<std::int64_t>> byRoot;
    std::vector<std::size_t> roots;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t root = find(i);
        auto& group = byRoot[root];
        if (group.empty())
            roots.push_back(root);
        group.push_back(entries[i].first);
    }
    std::vector<std::vector<std::int64_t>> result;
    for (std::size_t root : roots) {
        auto& group = byRoot[root];
        if (group.size() < 2)
            continue;
        std::sort(group.begin(), group.end());
        result.push_back(std::move(group));
    }
    std::sort(result.begin(), result.end(),
              [](const auto& x, const auto& y) { return x.front() < y.front(); });
    return result;
}

} // namespace qm
