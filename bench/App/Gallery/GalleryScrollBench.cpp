#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "bench/App/AppBenchSupport.h"
#include "App/Gallery/Views/GalleryView.h"
#include "App/Kit/Views/ScrollPerfProbe.h"
#include "tests/App/Gallery/StoreGalleryLibrary.h"

using namespace qm;

namespace {

QApplication& app()
{
    return bench::application("qm_bench_app_gallery");
}

using bench::residentKiB;

struct PaintCounter : QObject {
    long count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// Synthetic catalogue rows over the sample files: every row its own content, so every cell
// loads a thumbnail of its own while the files render from the service's caches.
void seed(test::StoreGalleryLibrary& library, long count)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QM_DESIGNS_DIR)))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<DesignRecord> records;
    records.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        const auto& file = files[static_cast<std::size_t>(i) % files.size()];
        DesignRecord record;
        record.path = file.string() + "#" + std::to_string(i);
        record.bookmark = {1};
        record.fileName = "design-" + std::to_string(i) + file.extension().string();
        record.contentHash = "synthetic-" + std::to_string(i);
        record.formatID = "dst";
        record.stitchCount = 1000 + i % 20000;
        record.colorCount = 1 + i % 9;
        record.widthMM = 50 + i % 150;
        record.heightMM = 40 + i % 120;
        records.push_back(record);
    }
    library.locate = [](const DesignRecord& record) {
        return std::optional<std::filesystem::path>(record.path.substr(0, record.path.rfind('#')));
    };
    library.store().upsert(records);
    library.reload();
}

// Scrolls a 100,000-design gallery from top to bottom in `frames` steps, each step one
// scroll, one paint and the events that arrived (thumbnails among them). With
// QUILLMARSH_PERF_LOG set the shell's probe also writes its figures of the display's frames.
void BM_ScrollHundredThousandDesigns(benchmark::State& state)
{
    app();
    const long frames = state.range(0);
    test::StoreGalleryLibrary library;
    seed(library, 100000);
    ScrollPerfProbe probe(processEnvironment());
    for (auto _ : state) {
        GalleryView view(&library);
        view.resize(1280, 800);
        view.show();
        QCoreApplication::processEvents();
        auto* bar = view.grid()->verticalScrollBar();
        QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(0, -120), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.grid()->viewport(), &wheel);
        std::vector<double> intervals;
        QElapsedTimer clock;
        clock.start();
        PaintCounter painted;
        view.grid()->viewport()->installEventFilter(&painted);
        for (long frame = 1; frame <= frames; ++frame) {
            const qint64 before = clock.nsecsElapsed();
            const long paintsBefore = painted.count;
            // One scroll step, then the window's own frame: the paint comes with the display's
            // update request, as the probe counts it.
            bar->setValue(static_cast<int>(static_cast<double>(bar->maximum()) * frame / frames));
            QDeadlineTimer deadline(1000);
            while (painted.count == paintsBefore && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            intervals.push_back(static_cast<double>(clock.nsecsElapsed() - before) / 1e6);
        }
        std::sort(intervals.begin(), intervals.end());
        state.counters["medianMs"] = intervals[intervals.size() / 2];
        state.counters["worstMs"] = intervals.back();
        state.counters["over50ms"] = static_cast<double>(
            std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms > 50; }));
        state.counters["over34msPct"] =
            100.0 * static_cast<double>(std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms > 34; })) /
            static_cast<double>(intervals.size());
        state.counters["lruKiB"] = static_cast<double>(library.loads().memoryBytes()) / 1024.0;
        state.counters["lruEntries"] = static_cast<double>(library.loads().entryCount());
        state.counters["loadsRunning"] = static_cast<double>(library.loads().loadsRunning());
        state.counters["rssKiB"] = static_cast<double>(residentKiB());
    }
}
BENCHMARK(BM_ScrollHundredThousandDesigns)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
