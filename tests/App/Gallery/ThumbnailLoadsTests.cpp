/*
 * Checks how thumbnail loads are shared, cancelled, remembered and evicted, with small lambdas in
 * place of real drawing. A load has two steps: the render runs on an executor, then its answer is
 * delivered through the event loop of the test's thread. The tests choose the executor to suit:
 * the default one with finish() to wait, an inline one that answers within request(), or a manual
 * one that stops between the two steps. Expectations about the cache hold only once the answer has
 * been delivered.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include <QDeadlineTimer>
#include <QSignalSpy>

#include "App/Gallery/ThumbnailLoads.h"
#include "App/Kit/Executor.h"
#include "GalleryTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm {
namespace {

// Looks only at the record and never at the disk, so the tests can use file names that don't
// exist. A record marked missing has no file.
std::optional<std::filesystem::path> anyFile(const DesignRecord& record)
{
    if (record.isMissing)
        return std::nullopt;
    return std::filesystem::path(record.path);
}

QImage square(int size)
{
    // ARGB32 takes 4 bytes a pixel, so a square of 320 is 320 * 320 * 4 = 409600 bytes, which the
    // memory checks rely on.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

// Waits for the renders and then delivers their answers. The body runs at least once even with no
// load running, because a cancelled load no longer counts but may still have an answer queued. The
// deadline of ten seconds keeps a stuck load from hanging the whole run.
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
    // Atomic because the renders run on the default executor, away from the test's thread.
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
    EXPECT_EQ(loads.cached(a, 320), std::nullopt);
    loads.request(a, 320);
    loads.request(b, 320);
    loads.request(broken, 320);
    finish(loads);
    // Three asks, two renders: one for the content a and b share, one for the broken file. The
    // ready signal likewise comes once per load and not once per ask.
    EXPECT_EQ(renders.load(), 2);
    EXPECT_EQ(ready.count(), 2);
    ASSERT_TRUE(loads.cached(b, 320).has_value());
    EXPECT_EQ((*loads.cached(b, 320))->width(), 320);
    // The outer optional has a value because the outcome is known; the inner one is empty because
    // there is no image. A check of the outer one alone would take a failure for a picture.
    ASSERT_TRUE(loads.cached(broken, 320).has_value());
    EXPECT_FALSE(loads.cached(broken, 320)->has_value());
    EXPECT_EQ(loads.request(broken, 320), 0u); // remembered: answered at once, not drawn again
    finish(loads);
    EXPECT_EQ(renders.load(), 2);

    // No file: no image, without a render.
    auto missing = test::design(4, "gone.pes");
    missing.isMissing = true;
    // The lookup gives no path, so the render function is never called, yet the outcome is
    // remembered like a failed render.
    loads.request(missing, 320);
    finish(loads);
    ASSERT_TRUE(loads.cached(missing, 320).has_value());
    EXPECT_FALSE(loads.cached(missing, 320)->has_value());
    EXPECT_EQ(renders.load(), 2);
}

TEST(ThumbnailLoads, TheLastCancelStopsTheLoadAndNothingIsRemembered)
{
    std::atomic<bool> release{false};
    ThumbnailLoads loads(
        [&](const std::filesystem::path&, int size, std::stop_token stop) {
            // Holds the load open until it is stopped or released, so the counts below don't
            // depend on how fast a render is.
            while (!stop.stop_requested() && !release.load())
                std::this_thread::yield();
            if (stop.stop_requested())
                throw std::runtime_error("cancelled");
            return QImage(size, size, QImage::Format_ARGB32);
        },
        anyFile);
    auto a = test::design(1, "a.pes");
    loads.request(a, 320);
    // Joins the load already running, so two cancels are needed to stop it.
    loads.request(a, 320);
    loads.cancel(a, 320);
    EXPECT_EQ(loads.loadsRunning(), 1u); // one asker still waits
    loads.cancel(a, 320);
    EXPECT_EQ(loads.loadsRunning(), 0u);
    // Lets the stopped render throw and its answer arrive before the cache is checked; that
    // exception must not be kept as a failure, or the next ask would get no image.
    finish(loads);
    EXPECT_EQ(loads.cached(a, 320), std::nullopt);
    // Asked again, it loads afresh.
    release = true;
    loads.request(a, 320);
    finish(loads);
    ASSERT_TRUE(loads.cached(a, 320).has_value());
    EXPECT_TRUE(loads.cached(a, 320)->has_value());
}

TEST(ThumbnailLoads, MemoryIsBoundedLeastRecentlyUsedFirst)
{
    // 100 * 100 * 4 = 40000 bytes, so the limit of two images is 80000 and a third one has to push
    // another out.
    const std::int64_t oneImage = QImage(100, 100, QImage::Format_ARGB32).sizeInBytes();
    ThumbnailLoads loads([](const std::filesystem::path&, int size,
                            std::stop_token) { return QImage(size, size, QImage::Format_ARGB32); },
                         anyFile, 2 * oneImage);
    auto a = test::design(1, "a.pes"), b = test::design(2, "b.pes"), c = test::design(3, "c.pes");
    loads.request(a, 100);
    // Each load is finished before the next is asked for, which fixes the order of use; loads
    // running side by side could end in either order.
    finish(loads);
    loads.request(b, 100);
    finish(loads);
    // Looking an image up counts as using it. Without this line a would be the oldest and would be
    // evicted instead of b.
    EXPECT_TRUE(loads.cached(a, 100).has_value()); // a is now the most recently used
    loads.request(c, 100);
    finish(loads);
    EXPECT_EQ(loads.entryCount(), 2u);
    EXPECT_LE(loads.memoryBytes(), 2 * oneImage);
    EXPECT_TRUE(loads.cached(a, 100).has_value());
    EXPECT_FALSE(loads.cached(b, 100).has_value());
    EXPECT_TRUE(loads.cached(c, 100).has_value());
}

TEST(ThumbnailLoads, RememberedFailuresAreBoundedInNumber)
{
    ThumbnailLoads loads([](const std::filesystem::path&, int size,
                            std::stop_token) { return QImage(size, size, QImage::Format_ARGB32); },
                         anyFile, ThumbnailLoads::defaultMemoryBytes, inlineExecutor());
    auto missing = [](std::int64_t id) {
        auto record = test::design(id, "gone.pes");
        // Entries are kept by content, so each record needs its own hash; with a shared one all
        // the asks would meet in a single entry.
        record.contentHash = "gone-" + std::to_string(id);
        record.isMissing = true;
        return record;
    };
    // The range includes both ends, so it makes maxEntries + 1 failures, one more than may be
    // kept.
    for (std::int64_t id = 0; id <= std::int64_t(ThumbnailLoads::maxEntries); ++id)
        loads.request(missing(id), 320);
    EXPECT_EQ(loads.entryCount(), ThumbnailLoads::maxEntries);
    // Failures hold no pixels but are charged a fixed size each, so they count towards the memory
    // total too.
    EXPECT_EQ(loads.memoryBytes(), std::int64_t(ThumbnailLoads::maxEntries) * ThumbnailLoads::failureBytes);
    EXPECT_FALSE(loads.cached(missing(0), 320).has_value()); // the oldest went
    EXPECT_TRUE(loads.cached(missing(1), 320).has_value());
}

TEST(ThumbnailLoads, ASmallerImageNeverServesALargerAsk)
{
    // A plain vector is enough here: the inline executor draws on the calling thread.
    std::vector<int> drawn;
    ThumbnailLoads loads(
        [&](const std::filesystem::path&, int size, std::stop_token) {
            drawn.push_back(size);
            return square(size);
        },
        anyFile, ThumbnailLoads::defaultMemoryBytes, inlineExecutor());
    const auto a = test::design(1, "a.pes");
    QImage got;
    EXPECT_EQ(loads.request(a, 240, [&](const QImage& image) { got = image; }), 0u); // answered inline
    EXPECT_EQ(got.width(), 240);
    // The 240 image is kept but too small for 320, so the cache reports nothing known and the next
    // ask draws again.
    EXPECT_EQ(loads.cached(a, 320), std::nullopt);
    loads.request(a, 320);
    EXPECT_EQ(drawn, (std::vector<int>{240, 320}));
    struct Case {
        int askedPx;
        int servedPx;
    };
    // The smallest kept image that is large enough is served: with 240 and 320 kept, 128 gets 240
    // and 300 gets 320, while 400, checked below, gets none.
    for (const auto& [asked, served] : {Case{240, 240}, Case{320, 320}, Case{128, 240}, Case{300, 320}}) {
        const auto cached = loads.cached(a, asked);
        ASSERT_TRUE(cached && *cached) << asked;
        EXPECT_EQ((*cached)->width(), served) << asked;
    }
    EXPECT_EQ(loads.cached(a, 400), std::nullopt);
    // Each size is an entry of its own; the larger image does not replace the smaller.
    EXPECT_EQ(loads.entryCount(), 2u);
}

// A failure is remembered until the files may have changed: after a rescan (every design) or
// when one content's file comes back, the next ask loads again.
TEST(ThumbnailLoads, FailuresAreForgottenAfterARescanOrWhenTheFileComesBack)
{
    // Stands for the disk: a name outside this set fails to render, and adding it later is the
    // file coming back.
    std::set<std::string> present;
    int renders = 0;
    ThumbnailLoads loads(
        [&](const std::filesystem::path& file, int size, std::stop_token) {
            ++renders;
            if (!present.count(file.filename().string()))
                throw std::runtime_error("cannot read");
            return square(size);
        },
        anyFile, ThumbnailLoads::defaultMemoryBytes, inlineExecutor());
    const auto a = test::design(1, "a.pes"), b = test::design(2, "b.pes");
    const auto big = test::design(3, "big.pes");
    present.insert("big.pes");
    loads.request(a, 320);
    loads.request(b, 320);
    loads.request(big, 320);
    loads.request(a, 320); // remembered
    // One render each for a, b and big; the second ask for a is answered from its remembered
    // failure.
    EXPECT_EQ(renders, 3);
    EXPECT_EQ(loads.memoryBytes(), 2 * ThumbnailLoads::failureBytes + square(320).sizeInBytes());

    present.insert("a.pes");
    present.insert("b.pes");
    // Both files are back by now, but only a's content is forgotten, so b keeps its failure until
    // the call without a hash.
    loads.forgetFailures(a.contentHash); // a's file came back
    EXPECT_EQ(loads.cached(a, 320), std::nullopt);
    ASSERT_TRUE(loads.cached(b, 320).has_value());
    EXPECT_FALSE(loads.cached(b, 320)->has_value());
    loads.request(a, 320);
    EXPECT_TRUE(loads.cached(a, 320)->has_value());

    loads.forgetFailures(); // a rescan
    EXPECT_EQ(loads.cached(b, 320), std::nullopt);
    EXPECT_TRUE(loads.cached(big, 320).has_value()); // images stay
    loads.request(b, 320);
    EXPECT_TRUE(loads.cached(b, 320)->has_value());
    // Two more than before: a and b were each drawn once after being forgotten, and big was not
    // drawn again.
    EXPECT_EQ(renders, 5);
}

// A load that failed before the file came back answers its askers but is not remembered.
TEST(ThumbnailLoads, AFailureOfALoadRunningWhileTheFileCameBackIsNotRemembered)
{
    auto background = std::make_shared<test::ManualExecutor>();
    ThumbnailLoads loads([](const std::filesystem::path&, int, std::stop_token) -> QImage {
        throw std::runtime_error("cannot read");
    }, anyFile, ThumbnailLoads::defaultMemoryBytes, background);
    const auto a = test::design(1, "a.pes");
    int answers = 0;
    // A failed load hands its asker a null image, so this counts only failed answers.
    loads.request(a, 320, [&](const QImage& image) { answers += image.isNull(); });
    background->runNext(); // failed; its answer is on the way
    // Must come between the render and processEvents(): the failure is then not in the cache yet,
    // so forgetting has to reach the load whose answer is still queued.
    loads.forgetFailures(a.contentHash);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(loads.cached(a, 320), std::nullopt);
    EXPECT_EQ(loads.loadsRunning(), 0u);
}

// Withdrawn and asked for again while the first render's answer is on its way: only the
// latest load counts, and each ask is answered by it.
TEST(ThumbnailLoads, OnlyTheLatestLoadOfAThumbnailCounts)
{
    auto background = std::make_shared<test::ManualExecutor>();
    int renders = 0;
    ThumbnailLoads loads(
        [&](const std::filesystem::path&, int size, std::stop_token) {
            QImage image = square(size);
            // The colour tells the renders apart: red is the withdrawn first one, blue the one
            // that must end up in the cache.
            image.fill(++renders == 1 ? Qt::red : Qt::blue);
            return image;
        },
        anyFile, ThumbnailLoads::defaultMemoryBytes, background);
    QSignalSpy ready(&loads, &ThumbnailLoads::ready);
    const auto a = test::design(1, "a.pes");
    std::vector<std::string> answered;
    const auto first = loads.request(a, 320, [&](const QImage&) { answered.push_back("first"); });
    ASSERT_NE(first, 0u);
    background->runNext(); // drawn, not yet delivered
    // Cancelling by the number request() returned withdraws that one ask; repeating it must not
    // take away anyone else's.
    loads.cancel(a, 320, first);
    loads.cancel(a, 320, first); // twice: ignored
    const auto second = loads.request(a, 320, [&](const QImage&) { answered.push_back("second"); });
    const auto third = loads.request(a, 320, [&](const QImage&) { answered.push_back("third"); });
    QCoreApplication::processEvents(); // the first answer arrives late
    // The late red image is dropped: it is not cached, signals nothing and does not end the second
    // load, which is still waiting in the executor.
    EXPECT_EQ(loads.cached(a, 320), std::nullopt);
    EXPECT_EQ(loads.loadsRunning(), 1u);
    EXPECT_EQ(ready.count(), 0);
    // The second and third asks share one load, so withdrawing the second only removes its
    // callback.
    loads.cancel(a, 320, second);
    EXPECT_EQ(loads.loadsRunning(), 1u); // the third still waits
    background->runAll();
    EXPECT_EQ(renders, 2);
    // The first and second asks were withdrawn, so their callbacks never run, although the first
    // was drawn.
    EXPECT_EQ(answered, std::vector<std::string>{"third"});
    ASSERT_TRUE(loads.cached(a, 320) && *loads.cached(a, 320));
    EXPECT_EQ((*loads.cached(a, 320))->pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(ready.count(), 1);
    loads.cancel(a, 320, third); // already answered: ignored
    EXPECT_TRUE(loads.cached(a, 320).has_value());
}

} // namespace
} // namespace qm
