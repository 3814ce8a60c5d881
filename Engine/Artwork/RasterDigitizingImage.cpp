/*
 * Turns encoded image bytes, or raw RGBA samples, into a grid of straight-alpha pixels whose long
 * side is at most maximumSide. The constructor screens the bytes with a probe, decodes them within
 * the artwork limits, then hands the buffer to sampled and takes over its result. sampled shrinks
 * by averaging the source area under each output cell, and may also be called directly, so it
 * checks its own input. Both report failure by throwing RasterArtwork errors.
 */
#include "Engine/Artwork/RasterDigitizingImage.h"

#include <algorithm>
#include <cmath>

#include "Engine/Document/ArtworkAssets.h"
#include "Platform/Image/RasterDecoder.h"

namespace qm {

namespace {

bool isDigitizingType(RasterImageType type)
{
    return type == RasterImageType::png || type == RasterImageType::jpeg || type == RasterImageType::tiff ||
           type == RasterImageType::bmp;
}

} // namespace

RasterDigitizingImage::RasterDigitizingImage(ByteView data)
{
    // The same checks as the stored artwork decoder, but decoded once with the stored
    // orientation applied.
    if (data.size() > RasterArtwork::maxBytes)
        throw RasterArtwork::Error::tooLarge();
    // Probing first turns away other formats and files with several images before the full decode
    // is paid for.
    auto probe = probeRasterImage(data);
    if (!probe || !isDigitizingType(probe->type) || probe->imageCount != 1)
        throw RasterArtwork::Error::invalidImage();
    const RasterDecodeLimits limits{RasterArtwork::maxBytes, RasterArtwork::maxSide, RasterArtwork::maxPixels};
    auto decoded = decodeRasterImage(data, limits, true, 1);
    if (decoded.status == RasterDecodeStatus::tooLarge)
        throw RasterArtwork::Error::tooLarge();
    // The size comparison comes after the checks for at least 1 on each side, so the product is
    // formed from positive dimensions.
    if (decoded.status != RasterDecodeStatus::ok || decoded.image.width < 1 || decoded.image.height < 1 ||
        decoded.image.rgba.size() != static_cast<std::size_t>(decoded.image.width * decoded.image.height * 4))
        throw RasterArtwork::Error::invalidImage();
    *this = sampled(decoded.image.width, decoded.image.height, decoded.image.rgba);
}

RasterDigitizingImage RasterDigitizingImage::sampled(std::int64_t width, std::int64_t height,
                                                     const std::vector<std::uint8_t>& rgba)
{
    if (width < 1 || height < 1 || rgba.size() != static_cast<std::size_t>(width * height * 4))
        throw RasterArtwork::Error::invalidImage();
    const std::int64_t longSide = std::max(width, height);
    const std::int64_t target = std::min(longSide, maximumSide);
    std::int64_t outW = width, outH = height;
    // Images are never enlarged, so each output cell spans at least one source pixel both ways and
    // the area divided by below stays above zero.
    if (longSide > target) {
        if (width >= height) {
            outW = target;
            // Keeps a very thin image from vanishing: 1000 by 3 shrunk to a target of 100 gives
            // 0.3, which rounds to 0 and is raised to 1.
            outH = std::max<std::int64_t>(1, std::llround(static_cast<double>(height) * target / width));
        } else {
            outH = target;
            outW = std::max<std::int64_t>(1, std::llround(static_cast<double>(width) * target / height));
        }
    }
    RasterDigitizingImage out;
    out.width = outW;
    out.height = outH;
    out.pixels.resize(static_cast<std::size_t>(outW * outH));
    const double sx = static_cast<double>(width) / outW, sy = static_cast<double>(height) / outH;
    for (std::int64_t oy = 0; oy < outH; ++oy) {
        const double y0 = oy * sy, y1 = (oy + 1) * sy;
        for (std::int64_t ox = 0; ox < outW; ++ox) {
            const double x0 = ox * sx, x1 = (ox + 1) * sx;
            // Area-weighted sums of premultiplied channels and alpha.
            double sum[4] = {0, 0, 0, 0}, area = 0;
            // Partly covered pixels count by their overlap. Shrinking 3 columns to 2 gives sx =
            // 1.5, so cell 0 takes column 0 with weight 1 and column 1 with weight 0.5.
            for (auto y = static_cast<std::int64_t>(y0); y < height && y < y1; ++y) {
                const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
                if (wy <= 0)
                    continue;
                for (auto x = static_cast<std::int64_t>(x0); x < width && x < x1; ++x) {
                    const double wx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
                    if (wx <= 0)
                        continue;
                    const double w = wx * wy;
                    const std::uint8_t* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
                    const double a = p[3];
                    // Weighting by alpha keeps the hidden colour of transparent pixels out of the
                    // average. Opaque red and transparent green in equal parts give red 128 at
                    // alpha 128, which straight turns back into 255.
                    sum[0] += w * p[0] * a / 255;
                    sum[1] += w * p[1] * a / 255;
                    sum[2] += w * p[2] * a / 255;
                    sum[3] += w * a;
                    area += w;
                }
            }
            std::uint8_t premultiplied[4];
            for (int c = 0; c < 4; ++c)
                premultiplied[c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c] / area), 0L, 255L));
            const unsigned alpha = premultiplied[3];
            auto straight = [&](unsigned channel) -> std::uint8_t {
                if (alpha == 0)
                    return 0;
                // Adding half of alpha rounds to nearest: channel 50 at alpha 100 gives 12800 /
                // 100 = 128.
                return static_cast<std::uint8_t>(std::min(255u, (alpha / 2 + channel * 255) / alpha));
            };
            out.pixels[static_cast<std::size_t>(oy * outW + ox)] = RasterPreprocessor::Pixel{
                RGB(straight(premultiplied[0]), straight(premultiplied[1]), straight(premultiplied[2])),
                static_cast<std::uint8_t>(alpha)};
        }
    }
    return out;
}

} // namespace qm
