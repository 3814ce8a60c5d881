/*
 * Times a library model of 100,000 synthetic designs: reloading, searching, filtering, asking for
 * thumbnails, and starting up to the first list with and without a window. The first four
 * benchmarks share one model, built on first use, so a query set by one has to be put back before
 * the next runs. The startup benchmarks build and destroy a model of their own in each iteration.
 * The services passed to the models keep the work on the calling thread, so a timed call covers
 * its full effect.
 */
#include <benchmark/benchmark.h>

#include "App/Gallery/Views/GalleryView.h"
#include "App/Kit/Executor.h"
#include "App/Kit/SerialQueue.h"
#include "App/Library/LibraryModel.h"
#include "App/Library/Views/MainWindow.h"
#include "bench/App/AppBenchSupport.h"

using namespace qm;

namespace {

LibraryModel::Services inlineServices()
{
    LibraryModel::Services services;
    services.storeQueue = std::make_shared<SerialQueue>(true);
    services.background = inlineExecutor();
    services.startWatching = [] {};
    // Returns a white square without reading the file, so the thumbnail timings cover the loading
    // and caching around it, not the drawing of stitches. At four bytes a pixel, a side of 128
    // takes 64 KiB.
    services.renderThumbnail = [](const std::filesystem::path&, std::int64_t sizePx) {
        const int side = static_cast<int>(sizePx);
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return image;
    };
    return services;
}

// The stress library of 100,000 synthetic designs, built once; every job runs inline so a
// call has finished (and published) when it returns.
LibraryModel& stressLibrary()
{
    // The application is created before the model. release() gives up ownership on purpose: the
    // model lives until the process ends. The benchmarks call this before their timed loops, so
    // the build is not counted.
    static LibraryModel* model = [] {
        bench::application("qm_bench_app_library");
        LibraryModel::Services services = inlineServices();
        auto made = LibraryModel::make(AppEnvironment(Environment{{"QUILLMARSH_GALLERY_STRESS", "100000"}}), services);
        made->runStartup();
        return made.release();
    }();
    return *model;
}

void BM_StressReload(benchmark::State& state)
{
    auto& library = stressLibrary();
    for (auto _ : state)
        library.reload();
    state.counters["designs"] = static_cast<double>(library.designs().size());
}
BENCHMARK(BM_StressReload)->Unit(benchmark::kMillisecond)->Iterations(5);

// One keystroke in the search field to the updated design list (aim: under 50 ms).
void BM_SearchKeystroke(benchmark::State& state)
{
    auto& library = stressLibrary();
    library.setQuery(LibraryQuery());
    // Sixteen iterations type the word twice. The ninth goes from "design123" back to "d", so the
    // mean includes one step that widens the list again.
    const std::vector<std::string> typed = {"d", "de", "des", "desi", "design", "design1", "design12", "design123"};
    std::size_t next = 0;
    for (auto _ : state) {
        LibraryQuery query;
        query.text = typed[next++ % typed.size()];
        library.setQuery(query);
        benchmark::DoNotOptimize(library.designs().size());
    }
    // The model is shared, so the default query is restored for the benchmarks that follow.
    library.setQuery(LibraryQuery());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(16);

// Switches both filters on in the first iteration, off in the second, and so on. The ten
// iterations are five of each, and the reported time is the mean of narrowing and widening the
// list.
void BM_FilterChange(benchmark::State& state)
{
    auto& library = stressLibrary();
    bool on = false;
    for (auto _ : state) {
        LibraryQuery query;
        on = !on;
        if (on)
            query.formats = {"pes", "jef"};
        query.minRating = on ? std::optional<std::int64_t>(3) : std::nullopt;
        library.setQuery(query);
        benchmark::DoNotOptimize(library.designs().size());
    }
    library.setQuery(LibraryQuery());
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond)->Iterations(10);

// Scrolling the whole gallery asks for every thumbnail: memory stays bounded by the LRU.
void BM_ThumbnailsScrolledThrough(benchmark::State& state)
{
    auto& library = stressLibrary();
    for (auto _ : state) {
        // The callback ignores the image, so only the cache can keep it. Held all at once, 100,000
        // images of 64 KiB would need about 6 GiB.
        for (const auto& record : library.designs())
            library.thumbnail(record, 128, [](const QImage&) {});
    }
    // Read after the loop, these show the cache as the full pass left it; memoryKiB is to be
    // compared with limitKiB.
    state.counters["entries"] = static_cast<double>(library.thumbnailLoads().entryCount());
    state.counters["memoryKiB"] = static_cast<double>(library.thumbnailLoads().memoryBytes()) / 1024.0;
    state.counters["limitKiB"] = static_cast<double>(library.thumbnailLoads().memoryLimit()) / 1024.0;
    state.counters["residentKiB"] = static_cast<double>(bench::residentKiB());
}
BENCHMARK(BM_ThumbnailsScrolledThrough)->Unit(benchmark::kMillisecond)->Iterations(1);

// From a new stress library of 100,000 designs to its first design list: the records are
// written to the in-memory store, then read back as the first list (aim: under 1 s).
void BM_StressFirstList(benchmark::State& state)
{
    bench::application("qm_bench_app_library");
    for (auto _ : state) {
        // A new model is needed each time, as the shared one has already loaded its list.
        auto made = LibraryModel::make(AppEnvironment(Environment{{"QUILLMARSH_GALLERY_STRESS", "100000"}}),
                                       inlineServices());
        made->runStartup();
        state.PauseTiming();
        if (made->designs().size() != 100000 || made->isLoading())
            state.SkipWithError("the first list is incomplete");
        // Destroyed while the timer is paused; left to the end of the scope, the teardown would
        // run after ResumeTiming and be counted.
        made.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StressFirstList)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same in the library window: from showing it to the gallery's grid of 100,000 designs.
void BM_StressFirstListInWindow(benchmark::State& state)
{
    bench::application("qm_bench_app_library");
    for (auto _ : state) {
        auto made = LibraryModel::make(AppEnvironment(Environment{{"QUILLMARSH_GALLERY_STRESS", "100000"}}),
                                       inlineServices());
        auto window = std::make_unique<MainWindow>(*made, AppEnvironment(Environment{{"QUILLMARSH_TEST_HOST", "1"}}));
        window->resize(1180, 760);
        window->show();
        // Handles the events that showing the window has queued, inside the timed part.
        QCoreApplication::processEvents();
        state.PauseTiming();
        auto* gallery = window->findChild<GalleryView*>();
        // The null test comes before showsEmptyState(), since findChild returns null when the
        // window has no gallery.
        if (made->designs().size() != 100000 || !gallery || gallery->showsEmptyState())
            state.SkipWithError("the window does not show the list");
        // The window was built on the model, so it has to go first.
        window.reset();
        made.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StressFirstListInWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
