/*
 * Checks how PerceptualHash groups designs whose 64-bit hashes differ in few bits, and how
 * LibraryStore keeps those hashes and the dismissed pairs. Small hand-made cases fix the distance
 * limits, chaining and ignored pairs; random cases then compare groups() with bruteForce(), a slow
 * reference that looks at every pair. Both sides work on entries of id and hash, where an id may
 * occur more than once. A group is a connected component, so two members may be further apart than
 * the limit if others link them.
 */
#include <gtest/gtest.h>

#include <random>

#include "Library/LibraryStore.h"
#include "Library/PerceptualHash.h"
#include "LibraryTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

using Groups = std::vector<std::vector<std::int64_t>>;

// Connected components by comparing every pair.
Groups bruteForce(const std::vector<PerceptualHash::Entry>& entries, int maxDistance, const PerceptualHash::PairSet& ignored)
{
    // Mirrors the range the small cases expect of groups(): -3 acts as 0 and 20 acts as 7.
    const int d = std::clamp(maxDistance, 0, 7);
    const std::size_t n = entries.size();
    std::vector<std::size_t> component(n);
    // Every entry starts as its own component, labelled by its index rather than its id, so
    // repeated ids remain separate entries.
    for (std::size_t i = 0; i < n; ++i)
        component[i] = i;
    bool changed = true;
    // Passes repeat until one of them merges nothing.
    while (changed) {
        changed = false;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                if (PerceptualHash::distance(entries[i].second, entries[j].second) <= d &&
                    !ignored.contains(PerceptualHash::Pair(entries[i].first, entries[j].first)) &&
                    component[i] != component[j]) {
                    // The lower label wins and the whole higher component is relabelled, so labels
                    // only ever decrease and the loop must end. With links 0-1 and 1-2, the labels
                    // go 0,1,2 to 0,0,2 to 0,0,0.
                    const auto low = std::min(component[i], component[j]);
                    const auto high = std::max(component[i], component[j]);
                    for (auto& c : component)
                        if (c == high)
                            c = low;
                    changed = true;
                }
    }
    std::map<std::size_t, std::vector<std::int64_t>> byComponent;
    for (std::size_t i = 0; i < n; ++i)
        byComponent[component[i]].push_back(entries[i].first);
    Groups groups;
    // An entry without a partner is no duplicate, so components of one are dropped.
    for (auto& [c, ids] : byComponent)
        if (ids.size() > 1) {
            std::sort(ids.begin(), ids.end());
            groups.push_back(ids);
        }
    std::sort(groups.begin(), groups.end());
    return groups;
}

} // namespace

TEST(PerceptualHash, DistanceAndSmallCases)
{
    EXPECT_EQ(PerceptualHash::distance(0, 0xF), 4);
    EXPECT_EQ(PerceptualHash::distance(0x8000'0000'0000'0000ULL, 0), 1);
    EXPECT_TRUE(PerceptualHash::groups({}, 4, {}).empty());
    EXPECT_TRUE(PerceptualHash::groups({{1, 5}}, 4, {}).empty());
    // 0x0 and 0xF differ in 4 bits, exactly the limit, which still counts as near; 0x1F on the
    // next line makes it 5.
    EXPECT_EQ(PerceptualHash::groups({{1, 0x0}, {2, 0xF}}, 4, {}), (Groups{{1, 2}}));
    EXPECT_TRUE(PerceptualHash::groups({{1, 0x0}, {2, 0x1F}}, 4, {}).empty());
    EXPECT_TRUE(PerceptualHash::groups({{1, 0x0}, {2, 0xFF}}, 20, {}).empty()); // 20 behaves as 7
    EXPECT_EQ(PerceptualHash::groups({{1, 0x0}, {2, 0x7F}}, 20, {}), (Groups{{1, 2}}));
}

TEST(PerceptualHash, ChainsIgnoredPairsAndClamping)
{
    // Neighbours differ by 4 bits while the ends differ by 8, so 1 and 3 can only meet through 2.
    const std::vector<PerceptualHash::Entry> chain = {{1, 0x00}, {2, 0x0F}, {3, 0xFF}};
    EXPECT_EQ(PerceptualHash::groups(chain, 4, {}), (Groups{{1, 2, 3}}));
    // The pair is given as (2, 1) yet blocks the link from 1 to 2, so the order of its ids does
    // not matter. With that link gone, 1 is alone.
    EXPECT_EQ(PerceptualHash::groups(chain, 4, {PerceptualHash::Pair(2, 1)}), (Groups{{2, 3}}));
    EXPECT_EQ(PerceptualHash::groups(chain, 4, {PerceptualHash::Pair(2, 3)}), (Groups{{1, 2}}));
    // A negative distance acts as 0: equal hashes still group, while 7 and 6, one bit apart, do
    // not.
    EXPECT_EQ(PerceptualHash::groups({{5, 7}, {4, 7}}, -3, {}), (Groups{{4, 5}}));
    EXPECT_TRUE(PerceptualHash::groups({{5, 7}, {4, 6}}, -3, {}).empty());
    EXPECT_EQ(PerceptualHash::groups({{5, 7}, {5, 7}}, 0, {}), (Groups{{5, 5}}));
}

TEST(PerceptualHash, GroupingEqualsBruteForceOnRandomHashes)
{
    // A fixed seed makes the generator yield the same number sequence on every run, so a failing
    // round can be repeated.
    std::mt19937_64 random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<PerceptualHash::Entry> entries;
        const std::uint64_t base = random();
        for (int i = 0; i < 300; ++i) {
            std::uint64_t hash = base;
            // Up to 11 flips around a shared base put many pairs on either side of the tested
            // limits. The same bit may be drawn twice and flip back.
            const int flips = static_cast<int>(random() % 12);
            for (int f = 0; f < flips; ++f)
                hash ^= 1ULL << (random() % 64);
            // About a quarter of the entries get an unrelated hash, which is most likely far from
            // the base.
            if (random() % 4 == 0)
                hash = random();
            entries.emplace_back(static_cast<std::int64_t>(random() % 1000), hash);
        }
        PerceptualHash::PairSet ignored;
        for (int i = 0; i < 20; ++i)
            ignored.insert(PerceptualHash::Pair(entries[random() % 300].first, entries[random() % 300].first));
        // Runs from -1 to 7, so the clamp at the lower end is covered too.
        const int distance = static_cast<int>(round % 9) - 1;
        auto fast = PerceptualHash::groups(entries, distance, ignored);
        auto slow = bruteForce(entries, distance, ignored);
        // Only the outer list is sorted here, so groups() itself has to return the ids within each
        // group in ascending order.
        std::sort(fast.begin(), fast.end());
        EXPECT_EQ(fast, slow) << "round " << round;
        auto shuffled = entries;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        auto again = PerceptualHash::groups(shuffled, distance, ignored);
        std::sort(again.begin(), again.end());
        EXPECT_EQ(again, slow) << "order-independent, round " << round;
    }
}

TEST(PerceptualHash, EqualHashesKeepIgnoredPairsApart)
{
    const std::uint64_t h = 0xDEAD'BEEF'0000'1234ULL;
    const std::vector<PerceptualHash::Entry> same = {{1, h}, {2, h}, {3, h}};
    EXPECT_EQ(PerceptualHash::groups(same, 0, {PerceptualHash::Pair(1, 2)}), (Groups{{1, 2, 3}})); // joined through 3
    // Design 1 is barred from both others, so equal hashes alone must not pull it into the group.
    EXPECT_EQ(PerceptualHash::groups(same, 4, {PerceptualHash::Pair(1, 2), PerceptualHash::Pair(3, 1)}),
              (Groups{{2, 3}}));
    // Design 2 reaches 3 at one bit, but 1 may not, although 1 and 2 share a hash. Letting one of
    // them stand for the other would give a wrong group.
    EXPECT_EQ(PerceptualHash::groups({{1, h}, {2, h}, {3, h ^ 1}}, 1,
                                     {PerceptualHash::Pair(1, 2), PerceptualHash::Pair(1, 3)}),
              (Groups{{2, 3}}));
}

TEST(PerceptualHash, ManyEqualAndNearHashesEqualBruteForceAtEveryDistance)
{
    // Few distinct hashes, repeated ids and ignored pairs among the repeated hashes: the cases
    // where entries with equal hashes may or may not stand for each other.
    std::mt19937_64 random(19);
    for (int round = 0; round < 12; ++round) {
        std::vector<std::uint64_t> values = {random()};
        // Each new value is an earlier one with 1 to 6 random flips, which builds chains of near
        // hashes.
        for (int v = 0; v < 5; ++v) {
            std::uint64_t near = values[random() % values.size()];
            for (int f = static_cast<int>(random() % 6); f >= 0; --f)
                near ^= 1ULL << (random() % 64);
            values.push_back(near);
        }
        std::vector<PerceptualHash::Entry> entries;
        for (int i = 0; i < 80; ++i)
            entries.emplace_back(static_cast<std::int64_t>(random() % 60), values[random() % values.size()]);
        PerceptualHash::PairSet ignored;
        // Round 0 has no ignored pairs and round 11 draws 33. Taking one end from the first 20
        // entries concentrates the pairs on few ids.
        for (int i = 0; i < round * 3; ++i)
            ignored.insert(PerceptualHash::Pair(entries[random() % 20].first, entries[random() % 80].first));
        // Goes one step past both ends of the 0 to 7 range.
        for (int distance = -1; distance <= 8; ++distance) {
            auto fast = PerceptualHash::groups(entries, distance, ignored);
            std::sort(fast.begin(), fast.end());
            EXPECT_EQ(fast, bruteForce(entries, distance, ignored)) << "round " << round << ", distance " << distance;
        }
    }
}

TEST(PerceptualHash, StoreKeepsHashesAndDismissedPairs)
{
    LibraryStore store;
    const auto a = store.upsert(makeRecord("a"));
    const auto b = store.upsert(makeRecord("b"));
    const auto c = store.upsert(makeRecord("c"));
    EXPECT_EQ(store.designsWithoutPerceptualHash().size(), 3u);
    store.setPerceptualHash(a, 1);
    store.setPerceptualHash(b, 2);
    store.setMissing(b, true);
    // With false, the missing design b is left out; with true, it is included.
    EXPECT_EQ(store.perceptualHashes(false).size(), 1u);
    EXPECT_EQ(store.perceptualHashes(true).size(), 2u);
    store.setMissing(c, true);
    // Design c still has no hash, but a missing design is not listed as needing one.
    EXPECT_TRUE(store.designsWithoutPerceptualHash().empty());
    EXPECT_THROW(store.setPerceptualHash(999, 1), LibraryStore::Error);

    // Dismissing the same two designs in either order stores one pair, read back with a's id
    // first.
    store.ignoreDuplicate(b, a);
    store.ignoreDuplicate(a, b);
    const auto pairs = store.ignoredDuplicates();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs.begin()->a, a);
    EXPECT_EQ(pairs.begin()->b, b);
    EXPECT_THROW(store.ignoreDuplicate(a, 999), std::exception);

    // Re-indexing the same content keeps the stored hash.
    store.upsert(makeRecord("a"));
    EXPECT_EQ(store.design(a)->perceptualHash, 1);
}
