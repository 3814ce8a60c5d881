#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "App/Kit/SerialQueue.h"
#include "App/Library/LibraryModel.h"
#include "LibraryTestFixture.h"
#include "Render/Thumbnails/ThumbnailService.h"

using namespace qm;
using namespace qm::test;

namespace {

// A folder of many small design files: enough that a scan of it is still running when the
// model goes away.
void writeManyDesigns(const std::filesystem::path& folder, int count)
{
    std::vector<std::string> contents;
    for (int seed = 0; seed < 40; ++seed)
        contents.push_back(designBytes("dst", seed));
    for (int i = 0; i < count; ++i)
        writeBytes(folder / ("design" + std::to_string(i) + ".dst"), contents[static_cast<std::size_t>(i) % contents.size()]);
}

// Delivers results for `duration` as the event loop of the application would.
void runEventsFor(std::chrono::milliseconds duration)
{
    const auto until = std::chrono::steady_clock::now() + duration;
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < until);
}

// A library model as the application makes it: a library file on disk, real thumbnails, store
// work on its serial queue and background work on the model's own pool.
std::unique_ptr<LibraryModel> realModel(LibraryFixture& fixture, const std::filesystem::path& folder)
{
    auto services = fixture.services();
    services.storeQueue = std::make_shared<SerialQueue>();
    services.background = nullptr;
    services.renderThumbnail = nullptr;
    std::filesystem::create_directories(folder / "db");
    return std::make_unique<LibraryModel>(
        std::make_unique<LibraryStore>(folder / "db" / "library.sqlite"),
        std::make_unique<ThumbnailService>(folder / "cache", CodecRegistry::standard(), 2, 64), services);
}

} // namespace

// Scans, hashing and thumbnail renders use the scanner, store and thumbnail service of the
// model: destroying the model while they run stops them and waits for them (under the address
// sanitizer a use of a freed object fails the test), and leaves the library file usable.
TEST(LibraryModelShutdown, DestroyingTheModelDuringAScanWaitsForItsBackgroundWork)
{
    TempFolder folder;
    writeManyDesigns(folder / "designs", 2000);
    LibraryFixture fixture;
    int destroyedWhileScanning = 0;
    for (const int delayMS : {0, 20, 80, 200, 400, 800}) {
        auto model = realModel(fixture, folder.path);
        model->addAndScan(folder / "designs");
        runEventsFor(std::chrono::milliseconds(delayMS));
        destroyedWhileScanning += model->isScanning() ? 1 : 0;
        model.reset();
        runEventsFor(std::chrono::milliseconds(20)); // deliveries for the gone model are dropped
        LibraryStore reopened(folder / "db" / "library.sqlite");
        EXPECT_EQ(reopened.watchedRoots().size(), 1u) << "after " << delayMS << " ms";
    }
    EXPECT_GT(destroyedWhileScanning, 0);
}

TEST(LibraryModelShutdown, DestroyingTheModelDuringHashingAndRendersWaitsForThem)
{
    TempFolder folder;
    writeManyDesigns(folder / "designs", 300);
    LibraryFixture fixture;
    {
        auto model = realModel(fixture, folder.path);
        auto scanned = model->addAndScan(folder / "designs");
        while (!scanned->isFinished())
            runEventsFor(std::chrono::milliseconds(10));
    }
    for (const int delayMS : {0, 30, 150}) {
        auto model = realModel(fixture, folder.path);
        auto reloaded = model->reload();
        while (!reloaded->isFinished())
            runEventsFor(std::chrono::milliseconds(5));
        ASSERT_FALSE(model->designs().empty());
        model->findDuplicates();
        for (const auto& record : model->designs())
            model->thumbnail(record, 96, [](QImage) {});
        runEventsFor(std::chrono::milliseconds(delayMS));
        model.reset();
        runEventsFor(std::chrono::milliseconds(20));
    }
}
