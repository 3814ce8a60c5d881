#include "Library/PerceptualHash.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <unordered_set>

namespace qm {

int PerceptualHash::distance(std::uint64_t a, std::uint64_t b)
{
    return std::popcount(a ^ b);
}

namespace {

// Union-find over positions; the representative of a set is always its smallest position.
class DisjointSets {
public:
    explicit DisjointSets(std::size_t n) : parent_(n)
    {
        for (std::size_t i = 0; i < n; ++i)
            parent_[i] = static_cast<std::uint32_t>(i);
    }
    std::uint32_t find(std::uint32_t x)
    {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }
    void join(std::uint32_t x, std::uint32_t y)
    {
        x = find(x);
        y = find(y);
        if (x < y)
            parent_[y] = x;
        else if (y < x)
            parent_[x] = y;
    }

private:
    std::vector<std::uint32_t> parent_;
};

} // namespace

std::vector<std::vector<std::int64_t>> PerceptualHash::groups(const std::vector<Entry>& entries, int maxDistance,
                                                              const PairSet& ignoring)
{
    const int d = std::clamp(maxDistance, 0, 7);
    const std::size_t n = entries.size();
    if (n < 2)
        return {};
    DisjointSets sets(n);

    // Entries with equal hashes are equally near to everything else, so all but one of them
    // can be left out of the search once they are joined, as long as no ignored pair names
    // them: those keep their own place, since their edges differ.
    std::unordered_set<std::int64_t> ignoredIDs;
    for (const auto& pair : ignoring) {
        ignoredIDs.insert(pair.a);
        ignoredIDs.insert(pair.b);
    }
    std::vector<std::uint32_t> byHash(n);
    for (std::size_t i = 0; i < n; ++i)
        byHash[i] = static_cast<std::uint32_t>(i);
    std::sort(byHash.begin(), byHash.end(), [&](std::uint32_t x, std::uint32_t y) {
        return entries[x].second != entries[y].second ? entries[x].second < entries[y].second : x < y;
    });
    std::vector<std::uint32_t> nodes; // positions searched for neighbours
    nodes.reserve(n);
    for (std::size_t start = 0; start < n;) {
        std::size_t end = start;
        std::optional<std::uint32_t> shared;
        while (end < n && entries[byHash[end]].second == entries[byHash[start]].second) {
            const std::uint32_t position = byHash[end++];
            if (!ignoredIDs.empty() && ignoredIDs.contains(entries[position].first)) {
                nodes.push_back(position);
            } else if (shared) {
                sets.join(*shared, position);
            } else {
                shared = position;
                nodes.push_back(position);
            }
        }
        start = end;
    }

    auto judge = [&](std::uint32_t i, std::uint32_t j) {
        if (distance(entries[i].second, entries[j].second) <= d &&
            (ignoring.empty() || !ignoring.contains(Pair(entries[i].first, entries[j].first))))
            sets.join(i, j);
    };

    // Pigeonhole: cut the 64 bits into d + 1 chunks; two hashes at most d bits apart agree
    // exactly in at least one chunk. For each chunk, sorting the nodes by that chunk's value
    // makes runs of equal values, and only nodes within one run are compared.
    const int chunks = d + 1;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(nodes.size());
    int firstBit = 0;
    for (int c = 0; c < chunks; ++c) {
        const int width = (64 - firstBit) / (chunks - c);
        const std::uint64_t mask = width >= 64 ? ~0ULL : ((1ULL << width) - 1);
        for (std::size_t k = 0; k < nodes.size(); ++k)
            keyed[k] = {(entries[nodes[k]].second >> firstBit) & mask, nodes[k]};
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t start = 0; start < keyed.size();) {
            std::size_t end = start + 1;
            while (end < keyed.size() && keyed[end].first == keyed[start].first)
                ++end;
            for (std::size_t x = start; x < end; ++x)
                for (std::size_t y = x + 1; y < end; ++y)
                    judge(keyed[x].second, keyed[y].second);
            start = end;
        }
        firstBit += width;
    }

    // Collect by representative; representatives are smallest positions, so the first entry
    // seen of each set opens its group.
    std::vector<std::uint32_t> groupOf(n, UINT32_MAX);
    std::vector<std::vector<std::int64_t>> all;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t root = sets.find(static_cast<std::uint32_t>(i));
        if (groupOf[root] == UINT32_MAX) {
            groupOf[root] = static_cast<std::uint32_t>(all.size());
            all.emplace_back();
        }
        all[groupOf[root]].push_back(entries[i].first);
    }
    std::vector<std::vector<std::int64_t>> result;
    for (auto& group : all) {
        if (group.size() < 2)
            continue;
        std::sort(group.begin(), group.end());
        result.push_back(std::move(group));
    }
    std::stable_sort(result.begin(), result.end(), [](const auto& x, const auto& y) { return x.front() < y.front(); });
    return result;
}

} // namespace qm
