#pragma once

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qm {

// Near-duplicate detection over 64-bit difference hashes of thumbnails.
struct PerceptualHash {
    PerceptualHash() = delete;

    // An unordered pair of design ids, kept as (smaller, larger).
    struct Pair {
        std::int64_t a = 0;
        std::int64_t b = 0;
        Pair(std::int64_t x, std::int64_t y) : a(x < y ? x : y), b(x < y ? y : x) {}
        bool operator==(const Pair&) const = default;
    };
    struct PairHash {
        std::size_t operator()(const Pair& pair) const noexcept
        {
            return std::hash<std::int64_t>()(pair.a) * 1000003u ^ std::hash<std::int64_t>()(pair.b);
        }
    };
    using PairSet = std::unordered_set<Pair, PairHash>;
    using Entry = std::pair<std::int64_t, std::uint64_t>; // design id, hash

    // Number of differing bits, 0...64.
    static int distance(std::uint64_t a, std::uint64_t b);
    // Connected components of entries within `maxDistance` bits (clamped to 0...7), ignored
    // pairs left apart; groups of at least two ids, ids ascending, groups by first id.
    static std::vector<std::vector<std::int64_t>> groups(const std::vector<Entry>& entries, int maxDistance,
                                                         const PairSet& ignoring);
};

} // namespace qm
