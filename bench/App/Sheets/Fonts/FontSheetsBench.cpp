// The font sheets: converting A–Z, a–z and 0–9 of an installed family as the background job
// does, how soon a cancelled conversion stops, and one keystroke in the character search of a
// 3,000-glyph font (the catalog search and the selection that follows it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include <unicode/uchar.h>

#include "App/Sheets/Fonts/FontCharacterSheetModel.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Lettering/TrueTypeConversion.h"

using namespace qm;

namespace {

TrueTypeConversion::Options alphanumerics()
{
    TrueTypeConversion::Options options;
    // 62 characters, converted in a single call. The cancel benchmark uses the same set, so it
    // interrupts the same work as is timed here.
    options.characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    return options;
}

void BM_ConvertAlphanumerics(benchmark::State& state)
{
    const auto options = alphanumerics();
    for (auto _ : state) {
        auto output = TrueTypeConversion::convert("DejaVuSans", options);
        benchmark::DoNotOptimize(output);
    }
}
// Real time is what the user waits for, and it would also include work done on other threads.
BENCHMARK(BM_ConvertAlphanumerics)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the stop request to the end of the background conversion, in milliseconds.
void BM_ConversionCancelLatency(benchmark::State& state)
{
    const auto options = alphanumerics();
    double worst = 0;
    for (auto _ : state) {
        // A stop request cannot be taken back, so each iteration needs a new source.
        std::stop_source stop;
        std::chrono::steady_clock::time_point ended;
        std::thread worker([&, token = stop.get_token()] {
            // Opened on the worker itself, around the conversion it is meant to cancel.
            CancellationScope scope(token);
            try {
                TrueTypeConversion::convert("DejaVuSans", options);
            } catch (const CancellationError&) {
            }
            // Set after the try block, so a cancelled and a completed conversion both record their
            // end. The main thread reads it only after join.
            ended = std::chrono::steady_clock::now();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        const auto asked = std::chrono::steady_clock::now();
        stop.request_stop();
        worker.join();
        // A conversion that ends before the request gives a negative difference, which counts as
        // zero: ended at 12 ms and asked at 20 ms gives 0, not -8.
        const double latency = std::max(0.0, std::chrono::duration<double, std::milli>(ended - asked).count());
        worst = std::max(worst, latency);
        // The library expects seconds, while the latency is in milliseconds.
        state.SetIterationTime(latency / 1000);
    }
    state.counters["worst_ms"] = worst;
}
// Manual time leaves the sleep and the thread start out of the result. The fixed count keeps very
// short latencies from demanding ever more iterations.
BENCHMARK(BM_ConversionCancelLatency)->Arg(5)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// 3,000 named characters from U+0021 on (letters, marks left out), each with one stitch run.
EmbroideryFont largeFont()
{
    EmbroideryFont font;
    font.id = "bench";
    font.name = "Bench";
    font.capHeight = 10;
    RunObject run;
    run.path.points = {{0, 0}, {1, 1}};
    // The loop ends on the number of glyphs, not on a code point, so skipped characters do not
    // reduce the total.
    for (UChar32 c = 0x21; font.glyphs.size() < 3000; ++c) {
        char name[128];
        UErrorCode status = U_ZERO_ERROR;
        if (u_charName(c, U_UNICODE_CHAR_NAME, name, sizeof name, &status) <= 0 || U_FAILURE(status) ||
            u_charType(c) == U_NON_SPACING_MARK || u_isUWhiteSpace(c))
            continue;
        std::string key;
        char32_t scalar = char32_t(c);
        // Encodes the scalar as UTF-8 for the glyph key: U+00E9 becomes the bytes C3 A9. Three
        // bytes are enough, because 3,000 named characters are found well below U+10000.
        if (scalar < 0x80) {
            key += char(scalar);
        } else if (scalar < 0x800) {
            key += char(0xC0 | (scalar >> 6));
            key += char(0x80 | (scalar & 0x3F));
        } else {
            key += char(0xE0 | (scalar >> 12));
            key += char(0x80 | ((scalar >> 6) & 0x3F));
            key += char(0x80 | (scalar & 0x3F));
        }
        font.glyphs[key] = EmbroideryFont::Glyph(10, {EmbroideryFont::Component(run)});
    }
    return font;
}

void BM_CharacterSearchKeystroke(benchmark::State& state)
{
    // Both callbacks hold a reference to this string, so it is declared before the sheet and
    // outlives it.
    std::string text;
    FontCharacterSheetModel sheet(largeFont(), {[&] { return text; }, [&](std::string t) { text = std::move(t); }},
                                  false);
    const std::vector<std::string> typed = {"l", "la", "lat", "latin small", "latin small letter a", "u+00e9", "acute"};
    std::size_t i = 0;
    for (auto _ : state) {
        // Cycles through the seven queries, so each iteration searches for a different text from
        // the one before.
        sheet.setQuery(typed[i++ % typed.size()]);
        benchmark::DoNotOptimize(sheet.selectedEntry());
        benchmark::DoNotOptimize(sheet.canAdd());
    }
    state.counters["glyphs"] = double(sheet.catalog().entries().size());
}
BENCHMARK(BM_CharacterSearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
