#include <gtest/gtest.h>

#include <atomic>

#include <QDeadlineTimer>
#include <QSignalSpy>

#include "App/Gallery/ThumbnailLoads.h"
#include "GalleryTestSupport.h"

namespace qm {
namespace {

std::optional<std::filesystem::path> anyFile(const DesignRecord& record)
{
    if (record.isMissing)
        return std::nullopt;
    return std::filesystem::path(record.path);
}

void finish(ThumbnailLoads& loads)
{
    QDeadlineTimer deadline(10000);
    do {
        loads.waitForLoads();
        QCoreApplication::processEvents();
    } while (loads.loadsRunning() > 0 && !deadline.hasExpired());
}

TEST(ThumbnailLoads, OneLoadPerContentHashAndFailuresRemembered)
{
    std::atomic<int> renders{0};
    ThumbnailLoads loads(
        [&](const std::filesystem::path& file, int size, std::stop_token) {
            ++renders;
            if (file.filename() == "broken.pes")
                throw std::runtime_error("cannot draw");
            QImage image(size, size, QImage::Format_ARGB32);
            image.fill(Qt::red);
            return image;
        },
        anyFile);
    QSignalSpy ready(&loads, &ThumbnailLoads::ready);
    auto a = test::design(1, "a.pes");
    auto b = test::design(2, "b.pes");
    b.contentHash = a.contentHash; // the same content at another path
    auto broken = test::design(3, "broken.pes");
    EXPECT_EQ(loads.cached(a), std::nullopt);
    loads.request(a, 320);
    loads.request(b, 320);
    loads.request(broken, 320);
    finish(loads);
    EXPECT_EQ(renders.load(), 2);
    EXPECT_EQ(ready.count(), 2);
    ASSERT_TRUE(loads.cached(b).has_value());
    EXPECT_EQ((*loads.cached(b))->width(), 320);
    ASSERT_TRUE(loads.cached(broken).has_value());
    EXPECT_FALSE(loads.cached(broken)->has_value());
    loads.request(broken, 320); // remembered: not drawn again
    finish(loads);
    EXPECT_EQ(renders.load(), 2);

    // No file: no image, at once.
    auto missing = test::design(4, "gone.pes");
    missing.isMissing = true;
    loads.request(missing, 320);
    ASSERT_TRUE(loads.cached(missing).has_value());
    EXPECT_FALSE(loads.cached(missing)->has_value());
}

TEST(ThumbnailLoads, TheLastCancelStopsTheLoadAndNothingIsRemembered)
{
    std::atomic<bool> release{false};
    ThumbnailLoads loads(
        [&](const std::filesystem::path&, int size, std::stop_token stop) {
            while (!stop.stop_requested() && !release.load())
                std::this_thread::yield();
            if (stop.stop_requested())
                throw std::runtime_error("cancelled");
            return QImage(size, size, QImage::Format_ARGB32);
        },
        anyFile);
    auto a = test::design(1, "a.pes");
    loads.request(a, 320);
    loads.request(a, 320);
    loads.cancel(a);
    EXPECT_EQ(loads.loadsRunning(), 1u); // one asker still waits
    loads.cancel(a);
    finish(loads);
    EXPECT_EQ(loads.cached(a), std::nullopt);
    // Asked again, it loads afresh.
    release = true;
    loads.request(a, 320);
    finish(loads);
    ASSERT_TRUE(loads.cached(a).has_value());
    EXPECT_TRUE(loads.cached(a)->has_value());
}

TEST(ThumbnailLoads, MemoryIsBoundedLeastRecentlyUsedFirst)
{
    const std::int64_t oneImage = QImage(100, 100, QImage::Format_ARGB32).sizeInBytes();
    ThumbnailLoads loads([](const std::filesystem::path&, int size,
                            std::stop_token) { return QImage(size, size, QImage::Format_ARGB32); },
                         anyFile, 2 * oneImage);
    auto a = test::design(1, "a.pes"), b = test::design(2, "b.pes"), c = test::design(3, "c.pes");
    loads.request(a, 100);
    finish(loads);
    loads.request(b, 100);
    finish(loads);
    EXPECT_TRUE(loads.cached(a).has_value()); // a is now the most recently used
    loads.request(c, 100);
    finish(loads);
    EXPECT_EQ(loads.entryCount(), 2u);
    EXPECT_LE(loads.memoryBytes(), 2 * oneImage);
    EXPECT_TRUE(loads.cached(a).has_value());
    EXPECT_FALSE(loads.cached(b).has_value());
    EXPECT_TRUE(loads.cached(c).has_value());
}

} // namespace
} // namespace qm
