/*
 * Recognises an image by its leading bytes, reads its headers, decodes the chosen image to tightly
 * packed RGBA and can write such an image back as PNG. Decoding runs as a chain of gates: byte
 * count, signature, stated count and size, pixels, then the size once more on what came out. Two
 * back ends share that chain, libheif for HEIC and HEIF and Qt for the rest, and each fills the
 * same probe and image structures. A JPEG is also run through libjpeg, because Qt alone does not
 * tell whether its data was whole. Each call parses the bytes afresh and keeps nothing between
 * calls.
 */
#include "Platform/Image/RasterDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <libheif/heif.h>

namespace qm {

namespace {

using Span = std::span<const std::uint8_t>;

// A magic that would run past the end counts as no match, so memcmp stays inside the data: "WEBP"
// at offset 8 needs at least 12 bytes.
bool startsWith(Span data, std::size_t offset, std::string_view magic)
{
    return data.size() >= offset + magic.size() &&
           std::memcmp(data.data() + offset, magic.data(), magic.size()) == 0;
}

// The type by the file's signature; a HEIF file by the main brand of its "ftyp" box.
std::optional<RasterImageType> sniffType(Span data)
{
    if (startsWith(data, 0, "\x89PNG\r\n\x1a\n"))
        return RasterImageType::png;
    if (startsWith(data, 0, "\xFF\xD8\xFF"))
        return RasterImageType::jpeg;
    // The lengths are spelled out because both signatures contain a zero byte. A plain literal
    // would end there, and any data starting with the two letters "MM" would pass as TIFF.
    if (startsWith(data, 0, std::string_view("II*\0", 4)) || startsWith(data, 0, std::string_view("MM\0*", 4)))
        return RasterImageType::tiff;
    // Two letters are a weak signature, so data shorter than 26 bytes is not taken for a bitmap.
    if (startsWith(data, 0, "BM") && data.size() >= 26)
        return RasterImageType::bmp;
    if (startsWith(data, 0, "GIF87a") || startsWith(data, 0, "GIF89a"))
        return RasterImageType::gif;
    // RIFF is a general container; the four size bytes at offsets 4 to 7 are skipped and the form
    // name at offset 8 decides.
    if (startsWith(data, 0, "RIFF") && startsWith(data, 8, "WEBP"))
        return RasterImageType::webp;
    // Bytes 0 to 3 hold the box size, 4 to 7 "ftyp" and 8 to 11 the main brand, hence the minimum
    // of 12. The compatible brands that follow are not consulted, so a file whose main brand is in
    // neither list stays unknown.
    if (startsWith(data, 4, "ftyp") && data.size() >= 12) {
        std::string_view brand(reinterpret_cast<const char*>(data.data()) + 8, 4);
        for (std::string_view heic : {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs"})
            if (brand == heic)
                return RasterImageType::heic;
        for (std::string_view heif : {"mif1", "msf1", "heif"})
            if (brand == heif)
                return RasterImageType::heif;
    }
    return std::nullopt;
}

// The HEIF types have no Qt name here; callers branch on isHeif first, so the null pointer does
// not reach QtSource.
const char* qtFormat(RasterImageType type)
{
    switch (type) {
    case RasterImageType::png: return "png";
    case RasterImageType::jpeg: return "jpeg";
    case RasterImageType::tiff: return "tiff";
    case RasterImageType::bmp: return "bmp";
    case RasterImageType::webp: return "webp";
    case RasterImageType::gif: return "gif";
    case RasterImageType::heic:
    case RasterImageType::heif: return nullptr;
    }
    return nullptr;
}

bool isHeif(RasterImageType type) { return type == RasterImageType::heic || type == RasterImageType::heif; }

// Both limits are inclusive. The sides are compared first, which bounds the product: with maxSide
// 20000 it cannot pass 400,000,000. Callers have already refused sides of 0 or less.
bool withinLimits(std::int64_t width, std::int64_t height, const RasterDecodeLimits& limits)
{
    if (width > limits.maxSide || height > limits.maxSide)
        return false;
    return width * height <= limits.maxPixels;
}

// ---- Qt image readers

// The reader over bytes that stay owned by the caller; the buffer must outlive it.
struct QtSource {
    // The order of these members matters: the buffer points at the bytes and the reader at the
    // buffer, and destruction in reverse order takes the reader away first. fromRawData copies
    // nothing, so the caller's data must stay alive and unchanged as long as this object.
    QByteArray bytes;
    QBuffer buffer;
    QImageReader reader;

    QtSource(Span data, const char* format)
        : bytes(QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                        static_cast<qsizetype>(data.size()))),
          buffer(&bytes)
    {
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(format);
        // Keeps the sniffed format in charge of choosing the handler; with true, Qt would ignore
        // the name set above.
        reader.setDecideFormatFromContent(false);
        // Off unless decodeQt turns it on for a caller that wants the stored orientation applied.
        reader.setAutoTransform(false);
    }
};

std::optional<RasterImageProbe> probeQt(Span data, RasterImageType type)
{
    QtSource source(data, qtFormat(type));
    if (!source.reader.canRead())
        return std::nullopt;
    RasterImageProbe probe;
    probe.type = type;
    // Qt gives 0 for formats without several images and a negative number on error; both become 1,
    // so a plain PNG passes an image limit of 1.
    int count = source.reader.imageCount();
    probe.imageCount = count > 0 ? count : 1;
    QSize size = source.reader.size();
    // An unknown size becomes 0 by 0, which decodeRasterImage later refuses as unreadable.
    probe.width = size.isValid() ? size.width() : 0;
    probe.height = size.isValid() ? size.height() : 0;
    return probe;
}

// Builds its own reader, so decoding starts at the first byte whatever the probe consumed, and
// takes the first image only. `out` is left untouched until both reading and conversion have
// succeeded.
bool decodeQt(Span data, RasterImageType type, bool applyOrientation, RasterImage& out)
{
    QtSource source(data, qtFormat(type));
    source.reader.setAutoTransform(applyOrientation);
    QImage image;
    if (!source.reader.read(&image) || image.isNull())
        return false;
    // Brings palette, grey and premultiplied pictures to the one layout the result promises, four
    // bytes per pixel in R, G, B, A order. The conversion gives a null image when memory runs out.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull())
        return false;
    out.width = image.width();
    out.height = image.height();
    const std::size_t rowBytes = static_cast<std::size_t>(out.width) * 4;
    out.rgba.resize(rowBytes * static_cast<std::size_t>(out.height));
    // Copies by row so that the result is packed whatever line length QImage uses: 100 pixels
    // always take 400 bytes.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.rgba.data() + rowBytes * static_cast<std::size_t>(y), image.constScanLine(y), rowBytes);
    return true;
}

// ---- JPEG completeness

// Qt's JPEG reader fills what a truncated or damaged stream lacks with grey and reports
// success; libjpeg reports it as a warning. Every scan is entropy-decoded again here (at an
// eighth of the size, so little else is done) and any warning means the image did not
// decode completely.
struct JpegErrors {
    // Must stay the first member: libjpeg hands back a pointer to the manager, and jpegErrorExit
    // casts it to the whole structure to find the jump buffer.
    jpeg_error_mgr manager;
    std::jmp_buf exit;
};

// libjpeg requires that this handler does not return, and its default one ends the process.
// Jumping back to jpegDecodesCompletely turns a fatal error into a plain false.
void jpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->exit, 1);
}

// Counts warnings (level −1) as the library's own handler does, without printing them.
void jpegMessage(j_common_ptr info, int level)
{
    if (level < 0)
        ++info->err->num_warnings;
}
// Replaces the default handler, which would print to stderr.
void jpegOutput(j_common_ptr) {}

// Only plain C objects live in this frame, so leaving it by longjmp skips no destructor.
bool jpegDecodesCompletely(Span data)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegErrorExit;
    errors.manager.emit_message = jpegMessage;
    errors.manager.output_message = jpegOutput;
    JSAMPLE* row = nullptr;
    // Gives 0 when first reached and 1 when jpegErrorExit jumps here. It has to precede the
    // libjpeg calls below, since the jump needs a filled buffer.
    if (setjmp(errors.exit) != 0) {
        std::free(row);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // These settings belong between reading the header, which resets them to defaults, and
    // starting decompression, which fixes the output size. They only make the pass cheaper; the
    // pixels are thrown away.
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    // One row at the reduced size, known only after the start call: a colour image 4000 pixels
    // wide needs 500 × 3 = 1500 bytes.
    row = static_cast<JSAMPLE*>(std::malloc(static_cast<std::size_t>(info.output_width) *
                                            static_cast<std::size_t>(info.output_components)));
    if (row == nullptr) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Every row overwrites the last one; the reading is done for the warnings it may raise.
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&info, rows, 1);
    }
    // Reads on to the end-of-image marker, so a stream cut after its last row counts too.
    jpeg_finish_decompress(&info);
    const bool complete = errors.manager.num_warnings == 0;
    std::free(row);
    jpeg_destroy_decompress(&info);
    return complete;
}

// ---- libheif

struct HeifContext {
    // May be null when allocation fails; openHeif checks for that before using it.
    heif_context* context = heif_context_alloc();
    ~HeifContext()
    {
        if (context)
            heif_context_free(context);
    }
};

struct HeifHandle {
    heif_image_handle* handle = nullptr;
    ~HeifHandle()
    {
        if (handle)
            heif_image_handle_release(handle);
    }
};

struct HeifImage {
    // Stays null until heif_decode_image stores a picture, so a failed decode releases nothing.
    heif_image* image = nullptr;
    ~HeifImage()
    {
        if (image)
            heif_image_release(image);
    }
};

struct HeifOptions {
    heif_decoding_options* options = heif_decoding_options_alloc();
    ~HeifOptions()
    {
        if (options)
            heif_decoding_options_free(options);
    }
};

// Parses the container, fills the count, primary index and size of `probe`, and leaves the primary
// image's handle in `primary` for decodeHeif. libheif reads the data in place, so the bytes must
// outlive `context`. The type is left for the caller to set.
bool openHeif(Span data, HeifContext& context, HeifHandle& primary, RasterImageProbe& probe)
{
    // Data above 2,147,483,647 bytes is refused here, whatever byte limit the caller has.
    if (!context.context || data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    // The pixel limits are checked by the caller from the stated size, before decoding.
    heif_error error = heif_context_read_from_memory_without_copy(context.context, data.data(), data.size(), nullptr);
    if (error.code != heif_error_Ok)
        return false;
    int count = heif_context_get_number_of_top_level_images(context.context);
    if (count <= 0)
        return false;
    heif_item_id primaryID = 0;
    if (heif_context_get_primary_image_ID(context.context, &primaryID).code != heif_error_Ok)
        return false;
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    int listed = heif_context_get_list_of_top_level_image_IDs(context.context, ids.data(), count);
    probe.imageCount = count;
    // Marks "not found", since the default 0 is a real index. With ids 20, 21, 22 and primary 21
    // the loop stores 1; a primary item outside the top-level list makes the file unreadable.
    probe.primaryIndex = -1;
    for (int i = 0; i < listed; ++i)
        if (ids[static_cast<std::size_t>(i)] == primaryID)
            probe.primaryIndex = i;
    if (probe.primaryIndex < 0)
        return false;
    if (heif_context_get_primary_image_handle(context.context, &primary.handle).code != heif_error_Ok)
        return false;
    probe.width = heif_image_handle_get_width(primary.handle);
    probe.height = heif_image_handle_get_height(primary.handle);
    return true;
}

// Decodes the primary image. A grid or overlay image takes its canvas size from its own data,
// not from the size the headers state, so libheif is held to the side limit as well: a canvas
// over it gives tooLarge before any tile is decoded.
RasterDecodeStatus decodeHeif(const HeifContext& context, const HeifHandle& primary, std::int64_t maxSide,
                              bool applyOrientation, RasterImage& out)
{
    HeifOptions options;
    if (!options.options)
        return RasterDecodeStatus::unreadable;
    // The libheif flag has the opposite sense: 1 leaves rotation and mirroring undone.
    options.options->ignore_transformations = applyOrientation ? 0 : 1;
    // libheif refuses a canvas whose side reaches the limit it is given, and compares coded
    // sizes, which the codecs pad to whole blocks of up to 128 pixels; the caller checks the
    // exact limits on the decoded image. Never above libheif's own default of 32768.
    constexpr std::int64_t codedPadding = 128, libheifDefaultLimit = 32768;
    // A maxSide of 20000 gives 20128, while 50000 is clamped to 32640 and gives 32768. The clamp
    // also keeps the value within int.
    heif_context_set_maximum_image_size_limit(
        context.context, static_cast<int>(std::clamp<std::int64_t>(maxSide, 0, libheifDefaultLimit - codedPadding) + codedPadding));
    HeifImage image;
    heif_error error = heif_decode_image(primary.handle, &image.image, heif_colorspace_RGB,
                                         heif_chroma_interleaved_RGBA, options.options);
    // Only this pair of codes means a size refusal; an ordinary allocation failure falls through
    // to unreadable.
    if (error.code == heif_error_Memory_allocation_error && error.subcode == heif_suberror_Security_limit_exceeded)
        return RasterDecodeStatus::tooLarge;
    if (error.code != heif_error_Ok || !image.image)
        return RasterDecodeStatus::unreadable;
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.image, heif_channel_interleaved, &stride);
    int width = heif_image_get_width(image.image, heif_channel_interleaved);
    int height = heif_image_get_height(image.image, heif_channel_interleaved);
    // A stride shorter than a row would make the copy below read into the next row, and past the
    // plane on the last one.
    if (!plane || width <= 0 || height <= 0 || stride < width * 4)
        return RasterDecodeStatus::unreadable;
    out.width = width;
    out.height = height;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    out.rgba.resize(rowBytes * static_cast<std::size_t>(height));
    // Rows in the plane may be padded: at width 100 and stride 416, 400 bytes are copied and 16
    // skipped each time.
    for (int y = 0; y < height; ++y)
        std::memcpy(out.rgba.data() + rowBytes * static_cast<std::size_t>(y),
                    plane + static_cast<std::size_t>(stride) * static_cast<std::size_t>(y), rowBytes);
    return RasterDecodeStatus::ok;
}

} // namespace

// The views refer to string literals, so they stay valid for the whole run; a value outside the
// enumeration gives an empty view.
std::string_view rasterTypeIdentifier(RasterImageType type)
{
    switch (type) {
    case RasterImageType::png: return "public.png";
    case RasterImageType::jpeg: return "public.jpeg";
    case RasterImageType::tiff: return "public.tiff";
    case RasterImageType::bmp: return "com.microsoft.bmp";
    case RasterImageType::webp: return "org.webmproject.webp";
    case RasterImageType::heic: return "public.heic";
    case RasterImageType::heif: return "public.heif";
    case RasterImageType::gif: return "com.compuserve.gif";
    }
    return {};
}

std::optional<RasterImageProbe> probeRasterImage(std::span<const std::uint8_t> data)
{
    auto type = sniffType(data);
    if (!type)
        return std::nullopt;
    if (isHeif(*type)) {
        HeifContext context;
        HeifHandle primary;
        RasterImageProbe probe;
        probe.type = *type;
        if (!openHeif(data, context, primary, probe))
            return std::nullopt;
        return probe;
    }
    return probeQt(data, *type);
}

RasterDecodeResult decodeRasterImage(std::span<const std::uint8_t> data, const RasterDecodeLimits& limits,
                                     bool applyOrientation, int maxImageCount)
{
    // Starts as unreadable, so the early returns below need not set a status.
    RasterDecodeResult result;
    if (data.size() > limits.maxBytes) {
        result.status = RasterDecodeStatus::tooLarge;
        return result;
    }
    auto type = sniffType(data);
    if (!type)
        return result;

    // The count is tested before the size, so a file with too many images is unreadable even when
    // it is also too large. A maxImageCount of 0 or less turns that test off.
    auto checkProbe = [&](const RasterImageProbe& probe) {
        if (maxImageCount > 0 && probe.imageCount > maxImageCount)
            return RasterDecodeStatus::unreadable;
        if (probe.width <= 0 || probe.height <= 0)
            return RasterDecodeStatus::unreadable;
        if (!withinLimits(probe.width, probe.height, limits))
            return RasterDecodeStatus::tooLarge;
        return RasterDecodeStatus::ok;
    };
    // The headers are not the last word: a HEIF grid can decode to another canvas size, and
    // orientation can swap the sides.
    auto checkDecoded = [&](RasterImage& image) {
        if (image.width <= 0 || image.height <= 0)
            return RasterDecodeStatus::unreadable;
        if (!withinLimits(image.width, image.height, limits))
            return RasterDecodeStatus::tooLarge;
        return RasterDecodeStatus::ok;
    };

    if (isHeif(*type)) {
        // The context is declared before the handle so that the handle is released first.
        HeifContext context;
        HeifHandle primary;
        result.probe.type = *type;
        if (!openHeif(data, context, primary, result.probe))
            return result;
        if ((result.status = checkProbe(result.probe)) != RasterDecodeStatus::ok)
            return result;
        result.status = decodeHeif(context, primary, limits.maxSide, applyOrientation, result.image);
        if (result.status != RasterDecodeStatus::ok) {
            // Drops any partial pixels; the probe stays filled, so a caller can still see what the
            // headers stated.
            result.image = {};
            return result;
        }
    } else {
        auto probe = probeQt(data, *type);
        if (!probe)
            return result;
        result.probe = *probe;
        if ((result.status = checkProbe(result.probe)) != RasterDecodeStatus::ok)
            return result;
        // checkProbe has just left ok here; this puts back unreadable for the two failure returns
        // that follow.
        result.status = RasterDecodeStatus::unreadable;
        if (!decodeQt(data, *type, applyOrientation, result.image))
            return result;
        // Comes after the size checks and Qt's own decode, so the second pass is spent only on a
        // JPEG that is otherwise acceptable.
        if (*type == RasterImageType::jpeg && !jpegDecodesCompletely(data)) {
            result.image = {};
            return result;
        }
    }
    result.status = checkDecoded(result.image);
    if (result.status != RasterDecodeStatus::ok)
        result.image = {};
    return result;
}

std::optional<std::vector<std::uint8_t>> encodePNG(const RasterImage& image)
{
    // The int bounds come first because QImage takes int sides. The buffer must match exactly, as
    // the row copies rely on it: 2 by 3 pixels need 24 bytes.
    if (image.width <= 0 || image.height <= 0 || image.width > std::numeric_limits<int>::max() ||
        image.height > std::numeric_limits<int>::max() ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return std::nullopt;
    QImage picture(static_cast<int>(image.width), static_cast<int>(image.height), QImage::Format_RGBA8888);
    if (picture.isNull())
        return std::nullopt;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    // Fills line by line at QImage's own line addresses, from a packed source.
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(picture.scanLine(y), image.rgba.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
    // The buffer writes straight into `bytes`, which therefore has to be declared first and
    // outlive it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture))
        return std::nullopt;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace qm
