#include "Extensions/Thumbnails/Thumbnail.h"

#include <cmath>

#include <QPainter>

#include "Extensions/Common/DesignFile.h"
#include "Extensions/Common/ExtensionError.h"
#include "Extensions/Common/StitchDrawing.h"

namespace qm {

QImage Thumbnail::fitted(const QImage& image, int side)
{
    if (side < 1)
        throw ExtensionError::decodeFailed("bitmap context");
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        throw ExtensionError::decodeFailed("bitmap context");
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QSizeF size = QSizeF(image.size()).scaled(QSizeF(side, side), Qt::KeepAspectRatio);
    painter.drawImage(QRectF((side - size.width()) / 2, (side - size.height()) / 2, size.width(), size.height()), image);
    painter.end();
    return out;
}

QImage Thumbnail::make(const std::filesystem::path& file, double side, double scale)
{
    const long pixels = std::lround(side * scale);
    // Larger than any file manager asks for; keeps a hostile request from allocating gigabytes.
    if (pixels < 1 || pixels > 4096)
        throw ExtensionError::decodeFailed("bitmap context");
    const std::string fileName = file.filename().string();
    const auto bytes = DesignFile::read(file);
    if (WilcomPreview::kindForFileName(fileName)) {
        const PreviewOnlyFile preview = DesignFile::loadPreviewOnly(bytes, fileName);
        return fitted(preview.image, static_cast<int>(pixels));
    }
    const LoadedDesign design = DesignFile::load(bytes, fileName, CodecRegistry::standard());
    return StitchDrawing::render(design.sequence, static_cast<int>(pixels), static_cast<int>(pixels), Qt::white);
}

} // namespace qm
