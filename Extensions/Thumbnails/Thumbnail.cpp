/*
 * Makes the square thumbnail of a design file. The path overload reads the file and hands its
 * bytes to the other, which settles the pixel side first and then takes either the embedded
 * picture or the rendered stitches, depending on the file name.
 */
#include "Extensions/Thumbnails/Thumbnail.h"

#include <cmath>

#include "Engine/Document/WilcomPreview.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Extensions/Common/DesignFile.h"
#include "Render/Loader/DesignFileLoader.h"
#include "Render/Preview/PreviewOnlyImage.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Scene/RenderOptions.h"
#include "Render/Thumbnails/ThumbnailError.h"

namespace qm {

QImage Thumbnail::make(const std::filesystem::path& file, double side, double scale)
{
    const auto bytes = DesignFile::read(file);
    return make(bytes, file.filename().string(), side, scale);
}

QImage Thumbnail::make(const std::vector<std::uint8_t>& bytes, const std::string& fileName, double side, double scale)
{
    // Side 128 at scale 2 gives 256 pixels and 0.5 at scale 1 gives 1, but 0.4 rounds to 0 and is
    // refused below, before any decoding.
    const long pixels = std::lround(side * scale);
    // A hostile request must not make the program allocate gigabytes.
    if (pixels < 1 || pixels > maxSide)
        throw ThumbnailError::decodeFailed("bitmap context");
    const ByteView data(bytes.data(), bytes.size());
    if (WilcomPreview::kindForFileName(fileName)) {
        const auto loaded = PreviewOnlyImage::load(data, fileName);
        return PreviewOnlyImage::fitted(loaded.image, pixels);
    }
    const auto loaded = DesignFile::load(bytes, fileName);
    RenderOptions options = RenderOptions::thumbnail();
    // Replaces the background that the thumbnail preset brings along.
    options.background = RenderOptions::Background::white();
    return CPUStitchRenderer().render(loaded.scene, QSizeF(pixels, pixels), options);
}

} // namespace qm
