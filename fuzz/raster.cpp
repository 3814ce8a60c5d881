// Runs the raster probe and decoder on the input with small limits. Either may refuse the
// bytes; a crash, a hang, a huge allocation or a decoded image that breaks the limits is a
// finding. Run with -malloc_limit_mb well under the default to see allocations that the
// stated size did not announce.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include <QtGlobal>

#include "Platform/Image/RasterDecoder.h"

namespace {

// Small, so that an allocation far beyond them stands out.
constexpr qm::RasterDecodeLimits limits{1 << 20, 512, 512 * 256};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void decode(std::span<const std::uint8_t> bytes, bool applyOrientation, int maxImageCount)
{
    const qm::RasterDecodeResult result = qm::decodeRasterImage(bytes, limits, applyOrientation, maxImageCount);
    if (result.status != qm::RasterDecodeStatus::ok) {
        check(result.image.rgba.empty());
        return;
    }
    const qm::RasterImage& image = result.image;
    check(image.width > 0 && image.height > 0);
    check(image.width <= limits.maxSide && image.height <= limits.maxSide);
    check(image.width * image.height <= limits.maxPixels);
    check(image.rgba.size() == static_cast<std::size_t>(image.width * image.height * 4));
    check(maxImageCount <= 0 || result.probe.imageCount <= maxImageCount);
}

} // namespace

// Qt's image readers warn about every damaged file; the warnings only slow the run down.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto probe = qm::probeRasterImage(bytes))
        check(probe->imageCount >= 1 && probe->primaryIndex >= 0 && probe->primaryIndex < probe->imageCount &&
              probe->width >= 0 && probe->height >= 0);
    decode(bytes, false, 0);
    decode(bytes, true, 1);
    return 0;
}
