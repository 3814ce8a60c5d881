#include <benchmark/benchmark.h>

#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/Monogram.h"
#include "Engine/Lettering/MonogramPreparation.h"

using namespace qm;

namespace {

// One pass of the monogram gallery: the eleven styles of the traditional arrangement prepared
// for an empty design at towel height, as the gallery does after each change of its request.
void BM_MonogramGalleryPass(benchmark::State& state)
{
    const Design source;
    const Monogram::Initials initials{"A", "B", "C", {}};
    const auto& font = state.range(0) ? BuiltInFonts::satinSans() : BuiltInFonts::runSans();
    for (auto _ : state) {
        std::size_t objects = 0;
        for (const auto& style : Monogram::catalogue()) {
            if (style.arrangement != Monogram::Arrangement::traditional)
                continue;
            const MonogramPreparation prepared(source, style, initials, font, Monogram::Use::towel, 80);
            objects += prepared.objects.size();
        }
        benchmark::DoNotOptimize(objects);
    }
}
BENCHMARK(BM_MonogramGalleryPass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
