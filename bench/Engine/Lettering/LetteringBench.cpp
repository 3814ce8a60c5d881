#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Geometry/AffineTransformMM.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/LetterSequencing.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/OutlineSatinConversion.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Model/LetteringObject.h"
#include "Engine/Stitches/StitchBlock.h"
#include "tests/Engine/Lettering/SlabSerifLetter.h"

using namespace qm;

namespace {

// Building the satin Sans font from its strokes (aim: under 100 ms).
void BM_BuildSatinSans(benchmark::State& state)
{
    for (auto _ : state) {
        auto font = BuiltInFonts::makeSans(true);
        benchmark::DoNotOptimize(font.glyphs.size());
    }
}
BENCHMARK(BM_BuildSatinSans)->Unit(benchmark::kMillisecond);

// A lettering of `text` at 10 mm in `font`.
LetteringObject letteringIn(const EmbroideryFont& font, const std::string& text)
{
    LetteringObject lettering(ObjectBase(Uuid::random(), "Lettering", 0, Provenance::authored, true, false), text,
                              font.id, LetteringParameters(10, 0, Baseline::straight(), SatinParameters()));
    lettering.embeddedFont = font;
    return lettering;
}

// Lays `lettering` out and generates it once per iteration; `moved`, 0.01 mm further along each
// time (dragged across the canvas), so that no letter can take the order found for it where it
// was before.
void generateEachIteration(benchmark::State& state, LetteringObject lettering, bool moved)
{
    double offsetMM = 0;
    for (auto _ : state) {
        if (moved) {
            offsetMM += 0.01;
            lettering.transform = AffineTransformMM{.tx = offsetMM};
        }
        const auto block = LetteringLayout::generate(lettering, GenerationContext{});
        benchmark::DoNotOptimize(block.stitches().data());
    }
}

constexpr const char* kFortyCharacters = "The quick brown fox jumps over the lazy d";

// Laying out and generating a 40-character line at 10 mm (aim: under 5 ms).
void BM_LayOutAndGenerate40Characters(benchmark::State& state)
{
    generateEachIteration(
        state, letteringIn(state.range(0) ? BuiltInFonts::satinSans() : BuiltInFonts::runSans(), kFortyCharacters),
        false);
}
BENCHMARK(BM_LayOutAndGenerate40Characters)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same satin line laid out at a new place each time.
void BM_LayOutAndGenerate40CharactersMoved(benchmark::State& state)
{
    generateEachIteration(state, letteringIn(BuiltInFonts::satinSans(), kFortyCharacters), true);
}
BENCHMARK(BM_LayOutAndGenerate40CharactersMoved)->Unit(benchmark::kMillisecond);

// A catalog font by its id, read from the repository's resources.
std::optional<EmbroideryFont> catalogFont(const std::string& id)
{
    ::setenv("QUILLMARSH_RESOURCE_DIR", QM_SOURCE_DIR "/Resources", 0);
    for (const auto& candidate : BuiltInFonts::all())
        if (candidate.id == id)
            return candidate;
    return std::nullopt;
}

// The 26 capitals at 10 mm in the catalog font `id`, generated once per iteration (`moved`, as
// above).
void generateCatalogCapitals(benchmark::State& state, const std::string& id, bool moved)
{
    const auto font = catalogFont(id);
    if (!font) {
        state.SkipWithError("the catalog fonts were not found");
        return;
    }
    generateEachIteration(state, letteringIn(*font, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), moved);
}

// Laying out and generating the 26 capitals at 10 mm in a catalog serif font, whose letters
// of slab serifs and hairlines are many pieces each to order (read from the repository's
// resources; Lora, then Bree Serif).
void BM_LayOutCatalogSerifCapitals(benchmark::State& state)
{
    generateCatalogCapitals(state, state.range(0) ? "quillmarsh-catalog-lora-1" : "quillmarsh-catalog-breeserif-1",
                            false);
}
BENCHMARK(BM_LayOutCatalogSerifCapitals)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Lora's capitals laid out at a new place each time, every letter ordered afresh.
void BM_LayOutCatalogSerifCapitalsMoved(benchmark::State& state)
{
    generateCatalogCapitals(state, "quillmarsh-catalog-lora-1", true);
}
BENCHMARK(BM_LayOutCatalogSerifCapitalsMoved)->Unit(benchmark::kMillisecond);

// Ordering the fifteen pieces of a slab serif "H" (stems, crossbar, serifs and their tips),
// its runs split and a stem parted at the crossbar.
void BM_SequenceSlabSerifCapital(benchmark::State& state)
{
    std::vector<DesignObject> given;
    for (const auto& component : letteringtest::slabSerifH())
        given.push_back(component.object());
    for (auto _ : state) {
        auto pieces = given;
        benchmark::DoNotOptimize(sequenceLetterPieces(pieces, FPoint{0, 0}));
    }
}
BENCHMARK(BM_SequenceSlabSerifCapital)->Unit(benchmark::kMillisecond);

// Converting letter-like outlines of 25 mm (a ring, a "T", an "L", a "B"-like bowl pair) to
// satin columns and fills.
void BM_ConvertLetterOutlines(benchmark::State& state)
{
    auto rect = [](double x0, double y0, double x1, double y1) {
        return Polyline{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true};
    };
    auto circle = [](double cx, double cy, double r) {
        Polyline ring;
        ring.closed = true;
        for (int i = 0; i < 72; ++i)
            ring.points.push_back({cx + r * std::cos(i * 3.14159265358979 / 36), cy + r * std::sin(i * 3.14159265358979 / 36)});
        return ring;
    };
    using PG = PolygonGeometry;
    const std::vector<std::vector<PG::Region>> letters = {
        PG::execute(PG::Operation::union_, {circle(0, 0, 12.5), circle(0, 0, 9.3)}, {}, 0, PG::Join::round,
                    PG::Winding::evenOdd),
        PG::execute(PG::Operation::union_, {rect(0, 0, 20, 3.2), rect(8.4, 0, 11.6, 25)}, {}, 0, PG::Join::round,
                    PG::Winding::nonZero),
        PG::execute(PG::Operation::union_, {rect(0, 0, 3.2, 25), rect(0, 21.8, 16, 25)}, {}, 0, PG::Join::round,
                    PG::Winding::nonZero),
        PG::execute(PG::Operation::difference, {rect(0, 0, 3.2, 25), circle(6, 6.25, 6.25), circle(6, 18.75, 6.25)},
                    {circle(6, 6.25, 3.05), circle(6, 18.75, 3.05)}, 0, PG::Join::round, PG::Winding::nonZero)};
    for (auto _ : state)
        for (const auto& regions : letters) {
            const auto result = OutlineSatinConversion::convert(regions, {}, "x");
            benchmark::DoNotOptimize(result.objects.size());
        }
}
BENCHMARK(BM_ConvertLetterOutlines)->Unit(benchmark::kMillisecond);

} // namespace
