// The monogram gallery's background pass: the 11 styles of one arrangement prepared for three
// initials at 80 mm (letters, frame, generation check of every object), and the same through
// the gallery model from prepare() to the published rows. Aim: under 1 s.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "App/Editor/DesignEditorModel.h"
#include "App/Sheets/Lettering/MonogramGalleryModel.h"
#include "App/Sheets/Lettering/MonogramSheetModel.h"
#include "bench/App/AppBenchSupport.h"
#include "Engine/Lettering/BuiltInFonts.h"

using namespace qm;

namespace {

MonogramGalleryModel::Request request()
{
    auto value = MonogramSheetModel::initialRequest(BuiltInFonts::satinSans());
    value.first = "J";
    value.middle = "M";
    value.last = "S";
    return value;
}

void BM_MonogramStylesOfOneArrangement(benchmark::State& state)
{
    const Design source;
    for (auto _ : state)
        benchmark::DoNotOptimize(MonogramGalleryModel::preparedRows(request(), source));
}
BENCHMARK(BM_MonogramStylesOfOneArrangement)->Unit(benchmark::kMillisecond);

void BM_MonogramGalleryPassToRows(benchmark::State& state)
{
    bench::app();
    MonogramGalleryModel model(Design{}, request(), poolExecutor());
    for (auto _ : state) {
        model.prepare();
        while (model.preparing())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}
BENCHMARK(BM_MonogramGalleryPassToRows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
