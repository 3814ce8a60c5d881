#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Lettering/RecentlyUsedCache.h"

namespace qm {
namespace {

// A full cache gives way to a new value with the one used longest ago: the values looked up
// or kept since stay found, with their own values, however many others pass through.
TEST(RecentlyUsedCache, FullCacheKeepsItsRecentEntries)
{
    RecentlyUsedCache<std::size_t, std::string> cache(4);
    auto keep = [&](std::size_t key) { cache.insert(key, std::make_shared<const std::string>(std::to_string(key))); };
    auto holds = [&](std::size_t key) {
        const auto found = cache.find(key);
        return found && *found == std::to_string(key);
    };
    for (std::size_t key = 0; key < 4; ++key)
        keep(key);
    // 0 is looked up and 2 kept again: 1, then 3, were used longest ago.
    EXPECT_TRUE(holds(0));
    keep(2);
    keep(4);
    EXPECT_FALSE(cache.find(1));
    keep(5);
    EXPECT_FALSE(cache.find(3));
    for (std::size_t key : {0, 2, 4, 5})
        EXPECT_TRUE(holds(key)) << key;
    EXPECT_EQ(cache.size(), 4u);
    // A value kept again under its key takes its place without one given way.
    cache.insert(5, std::make_shared<const std::string>("again"));
    EXPECT_EQ(*cache.find(5), "again");
    for (std::size_t key : {0, 2, 4})
        EXPECT_TRUE(holds(key)) << key;
    // A value handed out stays whole once it has given way.
    const auto held = cache.find(0);
    for (std::size_t key = 10; key < 20; ++key)
        keep(key);
    EXPECT_FALSE(cache.find(0));
    EXPECT_EQ(*held, "0");
    EXPECT_EQ(cache.size(), 4u);
}

// Threads keeping and finding values at once each find only their keys' own values, and the
// cache holds no more than its bound.
TEST(RecentlyUsedCache, SharedBetweenThreads)
{
    constexpr std::size_t kBound = 16;
    RecentlyUsedCache<std::size_t, std::size_t> cache(kBound);
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < 2000; ++i) {
                const std::size_t key = t * 100000 + i % 50;
                if (const auto found = cache.find(key); found && *found != key)
                    ++wrong[t];
                cache.insert(key, std::make_shared<const std::size_t>(key));
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    EXPECT_LE(cache.size(), kBound);
}

} // namespace
} // namespace qm
