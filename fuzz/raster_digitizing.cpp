// Decodes the input as a picture for digitizing, then prepares it and converts its regions
// to fills. Refusals carry sentences (RasterArtwork::Error, GenerationError); a crash, a
// hang, a huge allocation or any other exception is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include <QtGlobal>

#include "Engine/Artwork/RasterDigitizingImage.h"
#include "Engine/Artwork/RasterFillConversion.h"
#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Foundation/ParameterError.h"
#include "Engine/Generation/GenerationError.h"

namespace {

// Aborts through its own test instead of assert, so the conditions still hold the run to account
// in builds that define NDEBUG.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Qt's image readers log a message for damaged pictures, and the handler drops them. libFuzzer
    // calls this function once, before the first input.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const qm::RasterDigitizingImage image{std::span<const std::uint8_t>(data, size)};
        check(image.width >= 1 && image.height >= 1 && image.width <= 256 && image.height <= 256);
        // The sides are at most 256 by now, so the product stays within 65,536 and cannot
        // overflow.
        check(image.pixels.size() == static_cast<std::size_t>(image.width * image.height));
        qm::RasterPreprocessor::Settings settings;
        // Settings come from the input's length, so a saved input repeats its run exactly. The
        // added 1 keeps colors in 1 to 16 and the smallest region in 1 to 20, while holes may be
        // 0. A size of 35 gives 4 colors, 16 pixels, holes of 0, a merge distance of 5 and no edge
        // folding.
        settings.colorCount = 1 + static_cast<std::int64_t>(size % 16);
        settings.minimumRegionPixels = 1 + static_cast<std::int64_t>(size % 20);
        settings.maximumHolePixels = static_cast<std::int64_t>(size % 7);
        settings.mergeSimilarDeltaE = static_cast<double>(size % 10);
        settings.foldEdgeShadesAbove = size % 3 == 0 ? 0.7 : 0.0;
        const auto result = qm::RasterPreprocessor::process(image.width, image.height, image.pixels, settings, std::nullopt);
        check(result.labels.size() == image.pixels.size());
        qm::RasterFillConversion::Options options;
        // Smoothing runs from 0 to 4, and even sizes turn the automatic angle on.
        options.smoothingPixels = static_cast<double>(size % 5);
        options.automaticAngle = size % 2 == 0;
        const auto objects = qm::RasterFillConversion::objects(result, 100, qm::FillParameters(), options);
        check(objects.size() <= qm::RasterFillConversion::maximumRegions);
    } catch (const qm::RasterArtwork::Error&) {
    } catch (const qm::GenerationError&) {
    } catch (const qm::ParameterError&) {
    }
    return 0;
}
