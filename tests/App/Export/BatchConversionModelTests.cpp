/*
 * Exercises a batch converter that works in two stages: preparation turns each source into a row
 * holding either a review with the bytes to write or an error, and the export then writes the
 * reviewed rows into a chosen folder. A run goes through prepareAll, setDirectory, an
 * acknowledgement where one is needed, and exportReviewed, in that order, because choosing a
 * folder clears the acknowledgement. Most tests use an inline executor, so a stage is over when
 * its call returns. The concurrency tests instead step queued jobs by hand, or use real threads
 * and pump Qt events while they wait.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include "App/Export/BatchConversionModel.h"
#include "App/Kit/WorkPool.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Formats/CodecRegistry.h"
#include "tests/App/Export/ExportTestSupport.h"

namespace qm {
namespace {

using Source = BatchConversionModel::Source;

struct BatchConversion : testing::Test {
    test::ExportFixture fixture;

    // A machine file of a straight run in the given format.
    std::filesystem::path machineFile(const std::string& name, const std::string& formatID, double length = 20)
    {
        // The exporter itself makes the bytes, so a batch has to decode a real file of the format
        // rather than a hand-made one.
        const auto exported = MachineExport::prepare(test::runDesign(length), formatID, WriteOptions::defaults(),
                                                     std::nullopt, false, CodecRegistry::standard());
        const auto path = fixture.path(name);
        test::writeBytes(path, exported.data);
        return path;
    }
    std::filesystem::path outputFolder()
    {
        const auto path = fixture.path("out");
        // An existing folder is no error here, so a test may call this again to choose the same
        // folder twice.
        std::filesystem::create_directories(path);
        return path;
    }
    // With the default executor the jobs run inside the call that starts them, so a test can check
    // rows straight after prepareAll. A test that passes its own executor keeps a shared pointer
    // to it and decides when each job runs.
    std::unique_ptr<BatchConversionModel> model(std::vector<Source> sources,
                                                std::shared_ptr<Executor> executor = inlineExecutor())
    {
        return std::make_unique<BatchConversionModel>(std::move(sources), fixture.services(std::move(executor)));
    }
};

TEST_F(BatchConversion, NoSourcesEndAtOnce)
{
    auto batch = model({});
    // With no source there is no job whose end could finish the stage, so prepareAll has to leave
    // the busy state by itself.
    batch->prepareAll();
    EXPECT_FALSE(batch->busy());
    EXPECT_TRUE(batch->rows().empty());
    EXPECT_FALSE(batch->canExport());
    EXPECT_EQ(batch->preparationSummary(), "Ready to convert 0 designs. No warnings.");
}

TEST_F(BatchConversion, DuplicateNamesGetNumbersAndCleanRowsAreWritten)
{
    const auto sources = BatchConversionModel::sourcesFromFiles({machineFile("Rose.dst", "dst"),
                                                                 machineFile("rose.pes", "pes")});
    auto batch = model(sources);
    batch->setFormatID("dst");
    // Connected before prepareAll so that announcements of both stages are counted: two are
    // expected in all, the second carrying the completion summary.
    QSignalSpy announced(batch.get(), &BatchConversionModel::announced);
    batch->prepareAll();
    ASSERT_EQ(batch->rows().size(), 2u);
    EXPECT_EQ(batch->rows()[0].outputName, "Rose.dst");
    // Names are compared without regard to case: Rose.dst and rose.pes would both become a
    // "rose.dst", so the second gets a number but keeps its own spelling. On a file system that
    // ignores case the two would otherwise be one file.
    EXPECT_EQ(batch->rows()[1].outputName, "rose (2).dst");
    EXPECT_EQ(batch->progress(), 2);
    EXPECT_FALSE(batch->canExport()); // no folder yet
    const auto out = outputFolder();
    batch->setDirectory(out);
    // Asked for only when a row has a warning or an error, so the test holds whether or not these
    // designs raise one.
    if (batch->needsAcknowledgement())
        batch->setAcknowledged(true);
    ASSERT_TRUE(batch->canExport());
    batch->exportReviewed();
    EXPECT_TRUE(batch->completed());
    EXPECT_FALSE(batch->busy());
    // The export writes the very bytes that were reviewed, so what the user accepted is what lands
    // on disk.
    EXPECT_EQ(test::fileBytes(out / "Rose.dst"), batch->rows()[0].review->data);
    EXPECT_EQ(test::fileBytes(out / "rose (2).dst"), batch->rows()[1].review->data);
    EXPECT_EQ(batch->completionSummary(), "Conversion finished. 2 written, 0 not written.");
    // A completed batch cannot be exported again without further changes, although folder and
    // reviews are still in place.
    EXPECT_FALSE(batch->canExport());
    ASSERT_EQ(announced.size(), 2);
    EXPECT_EQ(announced[1][0].toString(), "Conversion finished. 2 written, 0 not written.");
}

TEST_F(BatchConversion, FailedSourceMustBeAcknowledgedAndIsSkipped)
{
    auto sources = BatchConversionModel::sourcesFromFiles(
        {machineFile("a.dst", "dst"), fixture.path("missing.pes"), machineFile("c.dst", "dst")});
    // A file that is not there loses its path already at this step but keeps its place in the
    // list, so its error appears as row 1 between the two good ones.
    EXPECT_FALSE(sources[1].url);
    auto batch = model(sources);
    batch->prepareAll();
    ASSERT_EQ(batch->rows().size(), 3u);
    ASSERT_TRUE(batch->rows()[1].error);
    EXPECT_FALSE(batch->rows()[1].review);
    EXPECT_TRUE(batch->needsAcknowledgement());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // whatever the summary says after it is left open.
    EXPECT_EQ(batch->preparationSummary().rfind("Ready to convert 3 designs. 1 could not be prepared.", 0), 0u);
    batch->setDirectory(outputFolder());
    // The folder alone is not enough while a failed row is unacknowledged.
    EXPECT_FALSE(batch->canExport());
    batch->setAcknowledged(true);
    EXPECT_TRUE(batch->canExport());
    // Choosing the folder again clears the acknowledgement.
    batch->setDirectory(outputFolder());
    EXPECT_FALSE(batch->acknowledged());
    batch->setAcknowledged(true);
    batch->exportReviewed();
    // The failed source counts as not written: three rows give two written and one not.
    EXPECT_EQ(batch->completionSummary(), "Conversion finished. 2 written, 1 not written.");
    // A row without a review has nothing to report but its error, hence exactly one line.
    const auto lines = BatchConversionModel::rowLines(batch->rows()[1]);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].accessibilityLabel, "Error: " + *batch->rows()[1].error);
}

TEST_F(BatchConversion, ExistingFileIsNeverReplaced)
{
    auto batch = model(BatchConversionModel::sourcesFromFiles({machineFile("a.dst", "dst"), machineFile("b.dst", "dst")}));
    batch->prepareAll();
    const auto out = outputFolder();
    // The format starts as pes, so a.dst will be written as a.pes. This file takes that name after
    // preparation and before the export, which therefore has to notice it when writing.
    test::writeBytes(out / "a.pes", {7, 7});
    batch->setDirectory(out);
    if (batch->needsAcknowledgement())
        batch->setAcknowledged(true);
    batch->exportReviewed();
    const auto& failed = batch->rows()[0];
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->rfind(BatchConversionModel::writeFailurePrefix, 0), 0u);
    // The expected ending is 36 characters long. The check after it makes sure that a cause
    // already ending in a full stop does not get a second one.
    EXPECT_EQ(failed.error->substr(failed.error->size() - 36), ". Existing files are never replaced.");
    EXPECT_EQ(failed.error->find(".. Existing"), std::string::npos);
    EXPECT_FALSE(failed.written);
    // A failed write adds the error but leaves the review, unlike a failed preparation, which has
    // no review at all.
    EXPECT_TRUE(failed.review);
    EXPECT_EQ(test::fileBytes(out / "a.pes"), (std::vector<std::uint8_t>{7, 7}));
    // One refused file does not stop the ones after it.
    EXPECT_TRUE(batch->rows()[1].written);
}

TEST_F(BatchConversion, EveryFailureKeepsExportDisabled)
{
    // Neither source has a path, so both rows fail in preparation.
    auto batch = model({Source{"gone.pes", std::nullopt}, Source{"", std::nullopt}});
    batch->prepareAll();
    batch->setDirectory(outputFolder());
    batch->setAcknowledged(true);
    // Folder and acknowledgement are both given, yet there is no reviewed row to write.
    EXPECT_FALSE(batch->canExport());
    // An empty source name falls back to Design, with the extension of the current format.
    EXPECT_EQ(batch->rows()[1].outputName, "Design.pes");
}

TEST_F(BatchConversion, ReadOnlyDocumentIsRefusedWithTheEditorsSentence)
{
    QMDesignDocument document(test::runDesign());
    const auto plain = fixture.path("plain.qmdesign");
    document.write(plain);
    auto batch = model(BatchConversionModel::sourcesFromFiles({plain}));
    batch->prepareAll();
    // The same design converts while it holds only known objects, so the refusal further down can
    // come only from the added one.
    ASSERT_TRUE(batch->rows()[0].review) << batch->rows()[0].error.value_or("");
    // A document holding objects this version does not know is not converted.
    document.foreignObjects.push_back({1, "hologram", R"({"kind":"hologram"})"});
    const auto foreign = fixture.path("foreign.qmdesign");
    document.write(foreign);
    // Preparing a single row needs no model: the caller passes the index, the output name and the
    // format that a batch would work out.
    auto row = BatchConversionModel::prepare(0, Source{"foreign.qmdesign", foreign}, "foreign.pes", "pes",
                                             WriteOptions::defaults(), std::nullopt);
    EXPECT_FALSE(row.review);
    EXPECT_EQ(row.error, "This document is read-only in this version of Quillmarsh.");
}

TEST_F(BatchConversion, ChangingAChoiceStopsThePreparationAfterItsCurrentSource)
{
    // Jobs stay queued until the test runs them, which lets it change a choice while preparation
    // is under way.
    auto executor = std::make_shared<test::ManualExecutor>();
    auto batch = model(BatchConversionModel::sourcesFromFiles({machineFile("a.dst", "dst"), machineFile("b.dst", "dst")}),
                       executor);
    batch->prepareAll();
    EXPECT_TRUE(batch->busy());
    const auto generation = batch->generation();
    batch->setFormatID("pes"); // the same value: nothing happens
    EXPECT_EQ(batch->generation(), generation);
    batch->setFormatID("dst");
    EXPECT_NE(batch->generation(), generation);
    // The batch is idle as soon as the format changes, without waiting for the queued job. That
    // job still runs below, but its generation is out of date and no row may come of it.
    EXPECT_FALSE(batch->busy());
    executor->runAll();
    EXPECT_TRUE(batch->rows().empty());
    EXPECT_EQ(batch->preparationID(), "dst-6-0");
}

TEST_F(BatchConversion, CancellingDuringTheExportWritesNoFurtherFile)
{
    auto executor = std::make_shared<test::ManualExecutor>();
    auto batch = model(BatchConversionModel::sourcesFromFiles({machineFile("a.dst", "dst"), machineFile("b.dst", "dst")}),
                       executor);
    batch->prepareAll();
    executor->runAll();
    const auto out = outputFolder();
    batch->setDirectory(out);
    if (batch->needsAcknowledgement())
        batch->setAcknowledged(true);
    batch->exportReviewed();
    executor->runOne(); // a.pes is written
    // The cancel falls between two writes: a.pes is finished and stays on disk, while the job for
    // b.pes finds the export cancelled and writes nothing.
    batch->cancel();
    executor->runAll();
    EXPECT_TRUE(std::filesystem::exists(out / "a.pes"));
    EXPECT_FALSE(std::filesystem::exists(out / "b.pes"));
    EXPECT_FALSE(batch->completed());
}

// Designs prepared and files written on several lanes finish in any order; rows are applied in
// source order, a slow first design holds back at most a window of finished ones, and a cancel
// leaves every job not yet begun unwritten.
TEST_F(BatchConversion, ParallelWorkIsAppliedInSourceOrder)
{
    auto executor = std::make_shared<test::ManualExecutor>();
    std::vector<std::filesystem::path> files;
    for (const auto* name : {"a.dst", "b.dst", "c.dst", "d.dst", "e.dst"})
        files.push_back(machineFile(name, "dst"));
    auto batch = model(BatchConversionModel::sourcesFromFiles(files), executor);
    batch->setLaneCount(2);
    batch->prepareAll();
    EXPECT_EQ(executor->pending(), 2u); // a and b
    executor->runNewest();              // b; c starts
    executor->runNewest();              // c; d starts
    executor->runNewest();              // d; e would be a window (two lanes: four) ahead of a
    // Only a is pending. Its index 0 and a window of four admit indexes 0 to 3, so e at index 4
    // has to wait although a lane is free.
    EXPECT_EQ(executor->pending(), 1u);
    // The finished b, c and d are held back, and progress counts applied rows, not finished jobs.
    EXPECT_TRUE(batch->rows().empty());
    EXPECT_EQ(batch->progress(), 0);
    executor->runOne(); // a: a to d apply, e starts
    ASSERT_EQ(batch->rows().size(), 4u);
    EXPECT_TRUE(batch->busy());
    executor->runAll();
    EXPECT_FALSE(batch->busy());
    ASSERT_EQ(batch->rows().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(batch->rows()[i].id, static_cast<std::int64_t>(i));
        EXPECT_EQ(batch->rows()[i].name, files[i].filename().string());
    }

    const auto out = outputFolder();
    batch->setDirectory(out);
    // Passing the need itself acknowledges only where there is something to acknowledge.
    batch->setAcknowledged(batch->needsAcknowledgement());
    batch->exportReviewed();
    EXPECT_EQ(executor->pending(), 2u);
    executor->runNewest(); // b.pes written first; its row waits for a
    EXPECT_TRUE(std::filesystem::exists(out / "b.pes"));
    // The file is on disk, but its row is not marked before the row of a, so rows and progress
    // never show a gap.
    EXPECT_FALSE(batch->rows()[1].written);
    EXPECT_EQ(batch->progress(), 0);
    executor->runOne(); // a.pes: a and b apply
    EXPECT_TRUE(batch->rows()[0].written);
    EXPECT_TRUE(batch->rows()[1].written);
    EXPECT_EQ(batch->progress(), 2);
    EXPECT_EQ(executor->pending(), 2u); // c and d started
    // c and d have taken their lanes but not begun, and e has not been started; none of them may
    // write after this.
    batch->cancel();
    executor->runAll();
    EXPECT_FALSE(std::filesystem::exists(out / "c.pes"));
    EXPECT_FALSE(std::filesystem::exists(out / "d.pes"));
    EXPECT_FALSE(std::filesystem::exists(out / "e.pes"));
    EXPECT_FALSE(batch->completed());
}

TEST_F(BatchConversion, HoopChoiceChecksTheChosenHoop)
{
    auto batch = model(BatchConversionModel::sourcesFromFiles({machineFile("big.dst", "dst", 150)}));
    // The run is 150 long, too long for the hoop this choice selects.
    batch->setHoopChoice(1);
    batch->prepareAll();
    ASSERT_TRUE(batch->rows()[0].review);
    ASSERT_TRUE(batch->rows()[0].review->hoop);
    EXPECT_FALSE(batch->rows()[0].review->hoop->fits);
    EXPECT_TRUE(batch->needsAcknowledgement());
    EXPECT_EQ(batch->preparationSummary(), "Ready to convert 1 design. 1 with warnings.");
    // Choice 0 checks no hoop. The rows must be prepared again, and the report then says that the
    // fit is unchecked instead of leaving the line out.
    batch->setHoopChoice(0);
    batch->prepareAll();
    const auto lines = BatchConversionModel::rowLines(batch->rows()[0]);
    const auto hoop = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.kind == ReportLine::Kind::hoop; });
    ASSERT_NE(hoop, lines.end());
    EXPECT_EQ(hoop->accessibilityLabel, "Warning: Hoop fit has not been checked.");
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// Twenty library designs, machine files and native documents, converted to PES and to DST.
TEST_F(BatchConversion, TwentyDesignsToPESAndDST)
{
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 20; ++i) {
        // Multiples of four give 5 native documents, odd numbers 10 DST files and the remaining
        // even numbers 5 EXP files.
        if (i % 4 == 0) {
            const auto path = fixture.path("design-" + std::to_string(i) + ".qmdesign");
            QMDesignDocument(test::runDesign(10 + i)).write(path);
            files.push_back(path);
        } else {
            files.push_back(machineFile("design-" + std::to_string(i) + (i % 2 ? ".dst" : ".exp"), i % 2 ? "dst" : "exp",
                                        10 + i));
        }
    }
    const auto registry = CodecRegistry::standard();
    for (const std::string format : {"pes", "dst"}) {
        SCOPED_TRACE(format);
        auto batch = model(BatchConversionModel::sourcesFromFiles(files));
        batch->setFormatID(format);
        batch->prepareAll();
        ASSERT_EQ(batch->rows().size(), 20u);
        const auto out = fixture.path("out-" + format);
        std::filesystem::create_directories(out);
        batch->setDirectory(out);
        batch->setAcknowledged(batch->needsAcknowledgement());
        batch->exportReviewed();
        EXPECT_EQ(batch->completionSummary(), "Conversion finished. 20 written, 0 not written.");
        for (const auto& row : batch->rows()) {
            const auto bytes = test::fileBytes(out / row.outputName);
            EXPECT_EQ(bytes, row.review->data) << row.outputName;
            // Equal bytes show only that the write was faithful; reading them back shows that the
            // format's own codec finds stitches in them.
            EXPECT_GT(registry.codecForFormatID(format)->read(ByteView(bytes.data(), bytes.size())).totalStitchCount(), 0);
        }
    }
}

// A batch given the shared pool runs on a bounded pool of its own: with every lane busy writing,
// work started on the shared pool (the editor's scene, the canvas frame) still starts at once.
TEST_F(BatchConversion, InteractiveWorkStartsWhileTheBatchFillsItsLanes)
{
    std::vector<std::filesystem::path> files;
    // The lanes can all be busy only if there are at least as many files as lanes. With 8 ideal
    // threads this makes 18 files.
    const int count = 2 * QThread::idealThreadCount() + 2;
    for (int i = 0; i < count; ++i)
        files.push_back(machineFile("d" + std::to_string(i) + ".dst", "dst"));
    auto batch = model(BatchConversionModel::sourcesFromFiles(files), poolExecutor());
    EXPECT_EQ(batch->laneCount(), static_cast<std::size_t>(batchThreadCount()));

    // Waits by pumping events, since a plain sleep on this thread would keep queued results from
    // being delivered. The condition is read once more at the end, so one that comes true at the
    // deadline still counts.
    auto eventsUntil = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    batch->prepareAll();
    ASSERT_TRUE(eventsUntil([&] { return !batch->busy(); }));
    ASSERT_EQ(batch->rows().size(), files.size());

    // Writers that hold their lanes until the test lets them go.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    int running = 0;
    int peak = 0;
    // Runs on the batch's threads, so the counters are touched only under the mutex. Waiting gives
    // the mutex up, which lets the other writers in and makes peak the largest number held at
    // once.
    batch->setWriteReviewed([&](const BatchExport&, const std::filesystem::path&) {
        std::unique_lock lock(mutex);
        peak = std::max(peak, ++running);
        released.wait(lock, [&] { return release; });
        --running;
    });
    // The flag stays set, so writers that begin after this pass straight through.
    auto letGo = [&] {
        std::lock_guard lock(mutex);
        release = true;
        released.notify_all();
    };
    batch->setDirectory(outputFolder());
    batch->setAcknowledged(batch->needsAcknowledgement());
    batch->exportReviewed();
    // Kept in a variable and checked after letGo: an assertion that returned here would leave
    // writers blocked on a mutex and a condition that are locals of this test.
    const bool lanesFull = eventsUntil([&] {
        std::lock_guard lock(mutex);
        return running == static_cast<int>(batch->laneCount());
    });

    std::atomic<bool> started = false;
    poolExecutor()->run([&started] { started = true; });
    // No events are pumped here, so the probe has to start on a pool thread without any help from
    // this one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!started && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool startedWhileBusy = started;
    letGo();
    EXPECT_TRUE(lanesFull);
    EXPECT_TRUE(startedWhileBusy);
    EXPECT_TRUE(eventsUntil([&] { return batch->completed(); }));
    EXPECT_LE(peak, batchThreadCount());
    // The probe refers to a local variable, so the pool has to be empty before the test returns.
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
} // namespace qm
