/*
 * Drives ThumbnailService through its whole path: a request looks in memory, then on disk, then
 * renders, and requests for the same key share one job. Most tests replace the render step with
 * Gate, which holds a job until the test lets it go. Callers run on std::async threads, and the
 * tests poll the service's counters with waitUntil before each next move, so the order of events
 * is observed and not assumed. The render step has to be set before the first request.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <thread>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Render/Thumbnails/ThumbnailError.h"
#include "Render/Thumbnails/ThumbnailService.h"
#include "tests/Render/RenderTestSupport.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

// Keeps the source files in a folder of their own, created here, while the cache folder is left to
// the service. A listing of the cache therefore shows only what the service wrote.
class Folder {
public:
    Folder() : path_(std::filesystem::temp_directory_path() / ("qm-service-" + Uuid::random().string()))
    {
        std::filesystem::create_directories(path_ / "files");
    }
    ~Folder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path cache() const { return path_ / "cache"; }
    std::filesystem::path file(const std::string& name, const std::string& content) const
    {
        const auto p = path_ / "files" / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the path is handed out. Binary mode keeps newlines as they are, which
        // matters because the key depends on the content.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    std::filesystem::path file(const std::string& name, const Bytes& content) const
    {
        const auto p = path_ / "files" / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                 static_cast<std::streamsize>(content.size()));
        return p;
    }

private:
    std::filesystem::path path_;
};

// Tests the condition first, then about every millisecond, and gives up with false after the
// limit, so a stuck job becomes a failed assertion. The condition runs on the calling thread while
// others work, so it must read shared state through locked or otherwise thread-safe calls.
template <class Pred>
bool waitUntil(Pred pred, std::chrono::milliseconds limit = 5000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A render step that records its calls and waits for the test to open it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::vector<std::string> started;
    // Thrown by each call once the gate is open. Set it before the first request, as the render
    // threads read it.
    std::optional<ThumbnailError> failure;

    // The step keeps a pointer to this Gate, which must therefore outlive every call. A std::async
    // future blocks in its destructor until its call has ended, so a test has to open the gate or
    // stop the caller before it finishes.
    ThumbnailService::RenderStep step()
    {
        return [this](ByteView, const std::string& fileName, const ThumbnailKey& key, const CodecRegistry&) {
            std::unique_lock lock(m);
            started.push_back(fileName);
            cv.notify_all();
            while (!open) {
                // A stop request does not notify this condition variable, so the wait ends every 2
                // ms to check for cancellation. Once the gate is open, the check is no longer
                // reached.
                cv.wait_for(lock, 2ms);
                if (isCancelled())
                    throw CancellationError();
            }
            if (failure)
                throw *failure;
            // The image is 8 × 8 whatever size the key asks for; tests with this step should not
            // check image sizes.
            QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::blue);
            return Thumbnail{image, DesignSummary{1, 1, 1, 1, "x", "X"}, Thumbnail::Source::rendered, key};
        };
    }
    void release()
    {
        std::lock_guard lock(m);
        // The gate is never closed again, so later calls pass straight through. Opening it before
        // the first request gives a render step that does not wait.
        open = true;
        cv.notify_all();
    }
    std::size_t startedCount()
    {
        // The render threads append to the list, so even reading its size needs the lock.
        std::lock_guard lock(m);
        return started.size();
    }
};

Bytes dstFile()
{
    StitchSequence s;
    s.colors = {{RGB(200, 30, 30)}};
    StitchBlock b(0);
    // A zigzag of 20 stitches: (0, 0), (100, 10), (0, 20) and so on to (100, 190). The summary
    // test relies on the count of 20.
    for (int i = 0; i < 20; ++i)
        b.append(Stitch::stitchTo({(i % 2) * 100, i * 10}));
    s.blocks.push_back(b);
    return DSTCodec().write(s).data;
}

TEST(ThumbnailService, SourcesMemoryDiskRendered)
{
    test::guiApp();
    Folder folder;
    const auto file = folder.file("rose.dst", dstFile());
    {
        // The inner scope ends this service and its memory cache, so the next one can find the
        // thumbnail only on disk.
        ThumbnailService service(folder.cache(), CodecRegistry::standard(), 2, 16);
        auto first = service.thumbnail(file, 64);
        EXPECT_EQ(first.source, Thumbnail::Source::rendered);
        EXPECT_EQ(first.image.size(), QSize(64, 64));
        EXPECT_EQ(first.summary.formatID, "dst");
        EXPECT_EQ(first.summary.stitchCount, 20);
        EXPECT_EQ(first.key.decoderHint, "dst");
        EXPECT_EQ(service.thumbnail(file, 64).source, Thumbnail::Source::memory);
        EXPECT_EQ(service.renderCount(), 1);
        EXPECT_EQ(service.diskEntryCount(), 1);
        // This key is made from the bytes and the size alone. With no file name there is no "dst"
        // hint, so it differs from the key of the file with the same content.
        EXPECT_NE(service.key(Bytes(dstFile()), 64), first.key);
    }
    ThumbnailService again(folder.cache(), CodecRegistry::standard(), 2, 16);
    EXPECT_EQ(again.thumbnail(file, 64).source, Thumbnail::Source::disk);
    // The disk hit before this was also put into memory. Clearing memory below leaves the files
    // alone, so the next request is a disk hit again.
    EXPECT_EQ(again.thumbnail(file, 64).source, Thumbnail::Source::memory);
    EXPECT_EQ(again.renderCount(), 0);
    again.clearMemory();
    EXPECT_EQ(again.thumbnail(file, 64).source, Thumbnail::Source::disk);
    again.clearDisk();
    EXPECT_EQ(again.diskEntryCount(), 0);
}

TEST(ThumbnailService, UnreadableFileFailsAtOnce)
{
    Folder folder;
    ThumbnailService service(folder.cache(), CodecRegistry::standard(), 0, 0);
    // A limit of 0 renders is raised to 1, as otherwise nothing could ever run.
    EXPECT_EQ(service.maxConcurrentRenders(), 1);
    EXPECT_THROW(service.thumbnail(folder.cache() / "nothing.dst", 64), std::filesystem::filesystem_error);
    // The missing file is noticed before a job is set up, so no render is counted and nothing
    // stays in flight.
    EXPECT_EQ(service.renderCount(), 0);
    EXPECT_EQ(service.snapshot().inFlight, 0);
}

TEST(ThumbnailService, JoinersShareOneJob)
{
    test::guiApp();
    Folder folder;
    const auto file = folder.file("a.dst", "a");
    ThumbnailService service(folder.cache(), CodecRegistry::standard(), 2, 16);
    Gate gate;
    service.setRenderStepForTesting(gate.step());
    auto a = std::async(std::launch::async, [&] { return service.thumbnail(file, 32); });
    // The first render has to be running before the second caller starts, so that there is a job
    // to join.
    ASSERT_TRUE(waitUntil([&] { return gate.startedCount() == 1; }));
    auto b = std::async(std::launch::async, [&] { return service.thumbnail(file, 32); });
    // The hint is put in by hand, as key() takes no file name; only the content hash is used from
    // its result.
    const ThumbnailKey key{service.key(Bytes{'a'}, 32).contentHash, 32, "dst"};
    // The gate may open only once the second caller has joined. If it came later it would find the
    // finished image in memory and report that as its source.
    ASSERT_TRUE(waitUntil([&] { return service.interest(key) == 2; }));
    gate.release();
    EXPECT_EQ(a.get().source, Thumbnail::Source::rendered);
    EXPECT_EQ(b.get().source, Thumbnail::Source::rendered);
    EXPECT_EQ(service.renderCount(), 1);
    EXPECT_EQ(service.snapshot().memoryEntries, 1);
    // With both callers served, the job, the interest in it and the render slot must all be gone.
    EXPECT_EQ(service.snapshot().inFlight, 0);
    EXPECT_EQ(service.snapshot().totalInterest, 0);
    EXPECT_EQ(service.snapshot().activeRenders, 0);
}

TEST(ThumbnailService, TwoSizesTwoJobsOneSummary)
{
    test::guiApp();
    Folder folder;
    const auto file = folder.file("a.dst", "a");
    ThumbnailService service(folder.cache(), CodecRegistry::standard(), 2, 16);
    Gate gate;
    gate.release();
    service.setRenderStepForTesting(gate.step());
    service.thumbnail(file, 32);
    service.thumbnail(file, 64);
    // The size is part of the key, so each size gets its own render and PNG. The summary file name
    // leaves the size out, so the loop below finds a single JSON file.
    EXPECT_EQ(service.renderCount(), 2);
    EXPECT_EQ(service.diskEntryCount(), 2);
    int json = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder.cache()))
        json += e.path().extension() == ".json";
    EXPECT_EQ(json, 1);
}

TEST(ThumbnailService, FailuresReachEveryCallerAndAreNotCached)
{
    Folder folder;
    const auto file = folder.file("a.dst", "a");
    ThumbnailService service(folder.cache(), CodecRegistry::standard(), 2, 16);
    Gate gate;
    gate.failure = ThumbnailError::emptyDesign();
    service.setRenderStepForTesting(gate.step());
    auto a = std::async(std::launch::async, [&] { return service.thumbnail(file, 32); });
    ASSERT_TRUE(waitUntil([&] { return gate.startedCount() == 1; }));
    auto b = std::async(std::launch::async, [&] { return service.thumbnail(file, 32); });
    // Both callers must be attached before the failure is let out, or the second would start a
    // render of its own.
    ASSERT_TRUE(waitUntil([&] { return service.snapshot().totalInterest == 2; }));
    gate.release();
    EXPECT_THROW(a.get(), ThumbnailError);
    EXPECT_THROW(b.get(), ThumbnailError);
    EXPECT_EQ(service.renderCount(), 1);
    // The failure was not kept, so the same request renders again and the count goes from 1 to 2.
    // The gate is open by now, so it fails without waiting.
    EXPECT_THROW(service.thumbnail(file, 32), ThumbnailError);
    EXPECT_EQ(service.renderCount(), 2);
}

TEST(ThumbnailService, LoneCallerCancelledWhileQueued)
{
    Folder folder;
    const auto file = folder.file("a.dst", "a");
    ThumbnailService service(folder.cache(), CodecRegistry::standard(), 2, 16);
    Gate gate;
    gate.release();
    service.setRenderStepForTesting(gate.step());
    // The gate is open here, so suspension is the only thing that holds the request in the queue.
    service.suspendRendering();
    EXPECT_TRUE(service.isRenderingSuspended());
    std::stop_source stop;
    auto a = std::async(std::launch::async, [&] { return service.thumbnail(file, 32, stop.get_token()); });
    ASSERT_TRUE(waitUntil([&] { return service.snapshot().waiters == 1; }));
    EXPECT_EQ(service.snapshot().activeRenders, 0);
    stop.request_stop();
    // A bounded wait, so that a cancellation that does not wake the queued caller fails the test
    // instead of blocking in get().
    ASSERT_EQ(a.wait_for(5s), std::future_status::ready);
    EXPECT_THROW(a.get(), CancellationError);
    const auto s = service.snapshot();
    EXPECT_EQ(s.waiters, 0);
    // The only interested caller has left, so the job goes with it: the queue is empty and the
    // render step was never entered.
    EXPECT_EQ(s.inFlight, 0);
    EXPECT_EQ(s.totalInterest, 0);
    EXPECT_EQ(s.activeRenders, 0);
    EXPECT_EQ(service.renderCount(), 0);
    EXPECT_EQ(gate.startedCount(), 0u);
}

TEST(ThumbnailService, CancelledCreatorLeavesTheJobToTheOtherCaller)
{
    test::guiApp();
    Folder folder;
    const auto file = folder.file("a.dst", "a");
    ThumbnailService service(folder.cache(), CodecRegistry::standard(), 2, 16);
    Gate gate;
    service.setRenderStepForTesting(gate.step());
    std::stop_source stop;
    auto a = std::async(std::launch::async, [&] { return service.thumbnail(file, 32, stop.get_token()); });
    ASSERT_TRUE(waitUntil([&] { return gate.startedCount() == 1; }));
    auto b = std::async(std::launch::async, [&] { return service.thumbnail(file, 32); });
    // The second caller must have joined before the stop; otherwise the first would be alone and
    // its leaving would end the job.
    ASSERT_TRUE(waitUntil([&] { return service.snapshot().totalInterest == 2; }));
    stop.request_stop();
    // The cancelled caller hands its interest back at once but waits for the job to end.
    ASSERT_TRUE(waitUntil([&] { return service.snapshot().totalInterest == 1; }));
    EXPECT_EQ(a.wait_for(50ms), std::future_status::timeout);
    gate.release();
    EXPECT_THROW(a.get(), CancellationError);
    EXPECT_EQ(b.get().source, Thumbnail::Source::rendered);
    EXPECT_EQ(service.diskEntryCount(), 1);
    // The shared job still delivers to the other caller and writes its PNG, but after its creator
    // was cancelled nothing is kept in memory.
    EXPECT_EQ(service.snapshot().memoryEntries, 0);
    EXPECT_EQ(service.snapshot().inFlight, 0);
}

TEST(ThumbnailService, SuspendResumeAndFirstInFirstOut)
{
    test::guiApp();
    Folder folder;
    // A single render slot makes the start order the same as the order in the queue.
    ThumbnailService service(folder.cache(), CodecRegistry::standard(), 1, 16);
    Gate gate;
    service.setRenderStepForTesting(gate.step());
    std::vector<std::future<Thumbnail>> calls;
    calls.push_back(std::async(std::launch::async, [&] { return service.thumbnail(folder.file("1.dst", "1"), 8); }));
    ASSERT_TRUE(waitUntil([&] { return gate.startedCount() == 1; }));
    calls.push_back(std::async(std::launch::async, [&] { return service.thumbnail(folder.file("2.dst", "2"), 8); }));
    // Each caller is seen in the queue before the next one starts, since threads started together
    // could queue in any order. The files differ in content, so no request joins another's job.
    ASSERT_TRUE(waitUntil([&] { return service.snapshot().waiters == 1; }));
    calls.push_back(std::async(std::launch::async, [&] { return service.thumbnail(folder.file("3.dst", "3"), 8); }));
    ASSERT_TRUE(waitUntil([&] { return service.snapshot().waiters == 2; }));
    // Suspended: the released slot is not handed on.
    service.suspendRendering();
    gate.release();
    calls[0].get();
    // Polled, so the test does not depend on the slot being free by the time the first call
    // returns. The two waiters must stay queued even though a slot is open.
    ASSERT_TRUE(waitUntil([&] { return service.snapshot().activeRenders == 0; }));
    EXPECT_EQ(service.snapshot().waiters, 2);
    service.resumeRendering();
    calls[1].get();
    calls[2].get();
    // Read without the lock, which is fine here because all three calls have returned.
    EXPECT_EQ(gate.started, (std::vector<std::string>{"1.dst", "2.dst", "3.dst"}));
    EXPECT_EQ(service.peakConcurrentRenders(), 1);
    EXPECT_EQ(service.renderCount(), 3);
}

TEST(ThumbnailService, ParallelRendersUpToTheLimit)
{
    test::guiApp();
    Folder folder;
    ThumbnailService service(folder.cache(), CodecRegistry::standard(), 2, 16);
    Gate gate;
    service.setRenderStepForTesting(gate.step());
    // Suspending first lets all four requests queue up, so that resuming has to choose how many to
    // start at once.
    service.suspendRendering();
    std::vector<std::future<Thumbnail>> calls;
    for (int i = 0; i < 4; ++i)
        calls.push_back(std::async(std::launch::async, [&, i] {
            // The index is captured by value, since the loop moves on while the threads run. It
            // gives each file its own name and content, and so its own key.
            return service.thumbnail(folder.file(std::to_string(i) + ".dst", std::to_string(i)), 8);
        }));
    ASSERT_TRUE(waitUntil([&] { return service.snapshot().waiters == 4; }));
    service.resumeRendering();
    // Two renders are held at the gate, which shows that both slots are filled and the other two
    // requests still wait.
    ASSERT_TRUE(waitUntil([&] { return gate.startedCount() == 2; }));
    EXPECT_EQ(service.snapshot().activeRenders, 2);
    EXPECT_EQ(service.snapshot().waiters, 2);
    gate.release();
    for (auto& c : calls)
        c.get();
    EXPECT_EQ(service.peakConcurrentRenders(), 2);
}

TEST(ThumbnailService, RenderStepErrors)
{
    test::guiApp();
    const auto registry = CodecRegistry::standard();
    // Returns the error so that it can be compared by value. If nothing is thrown it returns
    // encodeFailed, which no check below expects, so a missing error fails the test as well.
    auto err = [&](const Bytes& data, const std::string& name) -> ThumbnailError {
        try {
            ThumbnailService::renderThumbnail(data, name, {"h", 32, ""}, registry);
        } catch (const ThumbnailError& e) {
            return e;
        }
        return ThumbnailError::encodeFailed();
    };
    const Bytes text{'h', 'e', 'l', 'l', 'o', ' ', 't', 'e', 'x', 't'};
    // Neither the name nor the bytes point to a format, and the error carries the file name.
    EXPECT_EQ(err(text, "README"), ThumbnailError::unsupportedFormat("README"));
    // A jump-only design has no thread segments.
    StitchSequence jumps;
    jumps.blocks.emplace_back(0, std::vector<Stitch>{Stitch::jumpTo({0, 0}), Stitch::jumpTo({100, 0})});
    EXPECT_EQ(err(DSTCodec().write(jumps).data, "j.dst"), ThumbnailError::emptyDesign());
    // A "jan" name is preview-only whatever the bytes.
    EXPECT_EQ(err(dstFile(), "x.jan").kind(), ThumbnailError::Case::decodeFailed);
    // The name has no extension, so the format has to be found from the bytes. The size comes from
    // the key, and 40 gives a 40 × 40 image.
    auto made = ThumbnailService::renderThumbnail(dstFile(), "noext", {"h", 40, ""}, registry);
    EXPECT_EQ(made.summary.formatID, "dst");
    EXPECT_EQ(made.image.size(), QSize(40, 40));
}

} // namespace
} // namespace qm
