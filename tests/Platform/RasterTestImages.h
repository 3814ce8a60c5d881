#pragma once

// Small images of every artwork type, made in memory for the decoder and artwork tests:
// Qt's writers for PNG, JPEG, TIFF, BMP and WebP, libheif for HEIC, and hand-built files
// where a writer cannot make the case (GIF frames, multi-page TIFF, header-only sizes).

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>

#include <libheif/heif.h>

namespace qm::testimages {

using ByteVector = std::vector<std::uint8_t>;

// The top half red, the bottom half blue; the left quarter green (shows orientation).
inline QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, x < (width + 3) / 4 ? QColor(0, 255, 0) : (y < height / 2 ? QColor(255, 0, 0) : QColor(0, 0, 255)));
    return image;
}

inline ByteVector qtEncoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return ByteVector(bytes.begin(), bytes.end());
}

inline ByteVector encoded(int width, int height, const char* format) { return qtEncoded(pattern(width, height), format, 100); }

inline void put16(ByteVector& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void put32(ByteVector& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A 24-bit BMP header stating the size, with no pixel data after it: enough for the size
// checks, never decodable.
inline ByteVector bmpHeaderOnly(std::int32_t width, std::int32_t height)
{
    ByteVector out{'B', 'M'};
    put32(out, 54);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, 0);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    return out;
}

inline std::uint32_t crc32Of(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void pngChunk(ByteVector& out, const char* type, const ByteVector& body)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(body.size() >> (8 * i)));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    std::uint32_t crc = crc32Of(out.data() + start, out.size() - start);
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
}

// A grey PNG whose header states the size, with an empty data chunk: enough for the size
// checks, never decodable.
inline ByteVector pngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    ByteVector out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    ByteVector header;
    for (std::uint32_t v : {width, height})
        for (int i = 3; i >= 0; --i)
            header.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    header.insert(header.end(), {8, 0, 0, 0, 0}); // 8-bit grey, deflate, no filter, not interlaced
    pngChunk(out, "IHDR", header);
    pngChunk(out, "IDAT", {});
    pngChunk(out, "IEND", {});
    return out;
}

// A file of the test data folder.
inline ByteVector fixture(const std::string& relativePath)
{
    std::ifstream in(std::string(QM_TEST_DATA_DIR) + "/" + relativePath, std::ios::binary);
    return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An uncompressed grey TIFF of `pages` pages of 1 × 1 pixel.
inline ByteVector multiPageTiff(int pages)
{
    ByteVector out{'I', 'I', 42, 0};
    put32(out, 8);
    for (int page = 0; page < pages; ++page) {
        const std::uint32_t ifdStart = static_cast<std::uint32_t>(out.size());
        const std::uint32_t ifdSize = 2 + 9 * 12 + 4;
        const std::uint32_t pixelAt = ifdStart + ifdSize;
        const std::uint32_t next = page + 1 < pages ? pixelAt + 2 : 0; // one pixel, one pad byte
        put16(out, 9);
        auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
            put16(out, tag);
            put16(out, type);
            put32(out, 1);
            if (type == 3) {
                put16(out, static_cast<std::uint16_t>(value));
                put16(out, 0);
            } else {
                put32(out, value);
            }
        };
        entry(256, 3, 1);       // width
        entry(257, 3, 1);       // height
        entry(258, 3, 8);       // bits per sample
        entry(259, 3, 1);       // no compression
        entry(262, 3, 1);       // black is zero
        entry(273, 4, pixelAt); // strip offset
        entry(277, 3, 1);       // samples per pixel
        entry(278, 3, 1);       // rows per strip
        entry(279, 4, 1);       // strip byte count
        put32(out, next);
        out.push_back(static_cast<std::uint8_t>(page * 100));
        out.push_back(0);
    }
    return out;
}

// A 1 × 1 GIF of two frames: red, then blue.
inline ByteVector twoFrameGif()
{
    return ByteVector{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
                      0xFF, 0, 0, 0, 0, 0xFF,                                  // red, blue
                      0x21, 0xF9, 4, 0, 10, 0, 0, 0,                           // frame delay
                      0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, // index 0
                      0x21, 0xF9, 4, 0, 10, 0, 0, 0,
                      0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, // index 1
                      0x3B};
}

// An HEIC of the pattern, stored with the given orientation (1 = as is, 6 = turned a
// quarter clockwise when shown). Empty when no encoder is available.
inline ByteVector heic(int width, int height, heif_orientation orientation = heif_orientation_normal)
{
    ByteVector result;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_encoding_options* options = heif_encoding_options_alloc();
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
        heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code == heif_error_Ok) {
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        QImage source = pattern(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                QColor c = source.pixelColor(x, y);
                std::uint8_t* p = plane + y * stride + x * 3;
                p[0] = static_cast<std::uint8_t>(c.red());
                p[1] = static_cast<std::uint8_t>(c.green());
                p[2] = static_cast<std::uint8_t>(c.blue());
            }
        heif_encoder_set_lossy_quality(encoder, 90);
        options->image_orientation = orientation;
        if (heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok) {
            heif_writer writer{};
            writer.writer_api_version = 1;
            writer.write = [](heif_context*, const void* data, size_t size, void* user) {
                auto* out = static_cast<ByteVector*>(user);
                out->insert(out->end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
                return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
            };
            heif_context_write(context, &writer, &result);
        }
    }
    heif_encoding_options_free(options);
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return result;
}

} // namespace qm::testimages
