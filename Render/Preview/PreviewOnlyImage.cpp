/*
 * Takes the embedded picture out of a file's bytes, decodes it and scales it into a square, and
 * words the parsed data for captions, summaries and search. Loading from a path reads the bytes
 * and passes them on with the bare file name; parsing, choosing the picture, checking its size and
 * decoding follow in that order. The caption, summary and keyword functions need just the parsed
 * preview, not the decoded image.
 */
#include "Render/Preview/PreviewOnlyImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

#include "Engine/Document/PackageReader.h"
#include "Engine/Foundation/Text.h"
#include "Render/Thumbnails/ThumbnailError.h"

namespace qm {

namespace {

// Pictures are bounded by the preview reader (8 MiB); decoded sizes by this pixel budget.
constexpr qint64 kMaxPixels = 16'000'000;

} // namespace

PreviewOnlyImage::Loaded PreviewOnlyImage::load(const std::filesystem::path& file)
{
    const Bytes data = PackageReader::readFile(file);
    return load(data, file.filename().string());
}

PreviewOnlyImage::Loaded PreviewOnlyImage::load(ByteView data, std::string_view fileName)
{
    WilcomPreview preview;
    // Errors of the preview reader are turned into ThumbnailError here, so a caller sees parse
    // failures and decode failures as one type.
    try {
        preview = WilcomPreview::read(data, fileName);
    } catch (const qm::Error& error) {
        throw ThumbnailError::decodeFailed(error);
    }
    const auto& best = preview.bestImage();
    if (!best)
        throw ThumbnailError::decodeFailed("no preview image");
    QByteArray bytes(reinterpret_cast<const char*>(best->data()), static_cast<qsizetype>(best->size()));
    // The buffer works on bytes in place and the reader on the buffer, so both must outlive the
    // read below.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is asked for before the pixels are decoded, so an oversized picture is refused
    // without allocating its bitmap. 4000 × 4000 is exactly 16,000,000 and passes; 4001 × 4000
    // does not. The cast widens the product to 64 bits.
    const QSize size = reader.size();
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > kMaxPixels)
        throw ThumbnailError::decodeFailed("no preview image");
    QImage image = reader.read();
    if (image.isNull())
        throw ThumbnailError::decodeFailed("no preview image");
    return {std::move(preview), std::move(image)};
}

std::array<double, 4> PreviewOnlyImage::aspectFit(double w, double h, double x, double y, double width,
                                                  double height)
{
    // The smaller ratio makes both sides fit, and it enlarges small pictures too. A 200 × 100
    // picture in a 992 × 992 frame at (16, 16) gets s = 4.96 and becomes 992 × 496 at (16, 264).
    // The picture's sides must not be zero.
    const double s = std::min(width / w, height / h);
    const double dw = s * w;
    const double dh = s * h;
    return {x + (width - dw) / 2, y + (height - dh) / 2, dw, dh};
}

QImage PreviewOnlyImage::fitted(const QImage& image, std::int64_t side)
{
    // The upper limit also guarantees that side fits the int casts below. At 16384 the bitmap
    // takes 1 GiB.
    if (side < 1 || side > 16384 || image.isNull())
        throw ThumbnailError::decodeFailed("bitmap context");
    QImage out(static_cast<int>(side), static_cast<int>(side), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        throw ThumbnailError::decodeFailed("bitmap context");
    // Without this the margins would show the undefined pixels of a new QImage.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const auto r = aspectFit(image.width(), image.height(), 0, 0, static_cast<double>(side), static_cast<double>(side));
    painter.drawImage(QRectF(r[0], r[1], r[2], r[3]), image);
    painter.end();
    return out;
}

std::string PreviewOnlyImage::caption(const WilcomPreview& preview)
{
    std::string text = std::string(WilcomPreview::formatName(preview.kind)) + " · preview only";
    // An unreported count leaves the colour part out, whereas summary turns it into 0.
    if (preview.reportedColorCount)
        text += " · " + DesignSummary::colorText(*preview.reportedColorCount);
    return text;
}

DesignSummary PreviewOnlyImage::summary(const WilcomPreview& preview)
{
    DesignSummary s;
    s.colorCount = preview.reportedColorCount.value_or(0);
    s.formatID = std::string(WilcomPreview::rawValue(preview.kind));
    s.formatName = std::string(WilcomPreview::formatName(preview.kind));
    return s;
}

std::vector<std::string> PreviewOnlyImage::searchKeywords(const WilcomPreview& preview)
{
    std::vector<std::string> words{"embroidery", "preview only", std::string(WilcomPreview::rawValue(preview.kind)),
                                   std::string(WilcomPreview::formatName(preview.kind))};
    if (preview.author)
        words.push_back(*preview.author);
    // Byte order of UTF-8 is Unicode scalar order.
    std::sort(words.begin(), words.end());
    // std::unique drops equal neighbours only, so it relies on the sort above. Duplicates arise
    // when, say, the author equals one of the other words; the comparison is case-sensitive.
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

} // namespace qm
