/*
 * Turns image files into raster artwork for a design package and checks artwork already stored
 * there. image() is the common gate: embeddedData() runs it on whatever it is about to return, and
 * validateDocument() runs it again on the entries in the asset folder. Bytes accepted at import
 * therefore meet the same rules when a document is validated. The functions share no mutable state
 * and report problems by throwing, so a caller gets either a complete result or nothing.
 */
#include "Engine/Document/ArtworkAssets.h"

#include <cerrno>
#include <cmath>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "Engine/Model/Design.h"
#include "Engine/Vector/VectorDocument.h"

namespace qm {

namespace {

using Error = RasterArtwork::Error;

constexpr RasterDecodeLimits imageLimits{RasterArtwork::maxBytes, RasterArtwork::maxSide, RasterArtwork::maxPixels};

bool isStoredType(RasterImageType type)
{
    return type == RasterImageType::png || type == RasterImageType::jpeg || type == RasterImageType::tiff ||
           type == RasterImageType::bmp;
}

// Only the size failure keeps its own message; every other status becomes invalidImage. Call it
// only after ruling out ok, because it never returns.
[[noreturn]] void throwFor(RasterDecodeStatus status)
{
    if (status == RasterDecodeStatus::tooLarge)
        throw Error::tooLarge();
    throw Error::invalidImage();
}

bool finiteWithin(double value, double limit) { return std::isfinite(value) && std::fabs(value) <= limit; }

// Reads at most `limit` bytes of a file; file-system failures are thrown with their errno.
Bytes readPrefix(const std::filesystem::path& file, std::size_t limit)
{
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile by other threads, and
    // O_NOCTTY stops a terminal device from becoming the controlling terminal.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw std::filesystem::filesystem_error("Cannot open the artwork file", file,
                                                std::error_code(errno, std::system_category()));
    Bytes data;
    std::size_t chunk = 1 << 16;
    try {
        while (data.size() < limit) {
            // The buffer grows by at most 64 KiB per read, so a small file never costs the full
            // limit. The last request is clipped: with a limit of 20,971,521, 320 full chunks
            // leave a request of 1 byte.
            std::size_t want = std::min(chunk, limit - data.size());
            std::size_t at = data.size();
            data.resize(at + want);
            ssize_t got = ::read(fd, data.data() + at, want);
            if (got < 0) {
                if (errno == EINTR) {
                    // A signal arrived before any data, so the buffer shrinks back and the retry
                    // writes at the same offset.
                    data.resize(at);
                    continue;
                }
                // Saved first, since building the exception may itself change errno.
                int error = errno;
                throw std::filesystem::filesystem_error("Cannot read the artwork file", file,
                                                        std::error_code(error, std::system_category()));
            }
            // A read may return less than requested; the unfilled tail is dropped and the loop
            // goes on until a read returns zero.
            data.resize(at + static_cast<std::size_t>(got));
            if (got == 0)
                break;
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd); // a failure to close a file only read from changes nothing
    return data;
}

} // namespace

std::optional<std::string> RasterArtwork::Error::errorDescription() const
{
    switch (case_) {
    case Case::invalidImage:
        return "This file could not be read as an image. Choose a PNG, JPEG, TIFF or BMP file.";
    case Case::tooLarge: return "This artwork is too large. Choose a smaller image and try again.";
    case Case::unsafePath: return "This artwork has an invalid file path. Import the original image again.";
    case Case::invalidLayer: return "This artwork layer has invalid settings. Import the original image again.";
    case Case::missingAsset: return "The artwork image is missing. Import the original image again.";
    }
    return std::nullopt;
}

std::string RasterArtwork::Error::caseText() const
{
    switch (case_) {
    case Case::invalidImage: return "invalidImage";
    case Case::tooLarge: return "tooLarge";
    case Case::unsafePath: return "unsafePath";
    case Case::invalidLayer: return "invalidLayer";
    case Case::missingAsset: return "missingAsset";
    }
    return {};
}

RasterArtwork::Image RasterArtwork::image(ByteView data)
{
    if (data.size() > maxBytes)
        throw Error::tooLarge();
    // The probe turns away other formats and multi-page files before the decoder does any work.
    auto probe = probeRasterImage(data);
    if (!probe || !isStoredType(probe->type) || probe->imageCount != 1)
        throw Error::invalidImage();
    auto result = decodeRasterImage(data, imageLimits, false, 1);
    if (result.status != RasterDecodeStatus::ok)
        throwFor(result.status);
    return std::move(result.image);
}

Bytes RasterArtwork::embeddedData(ByteView data)
{
    if (data.size() > maxBytes)
        throw Error::tooLarge();
    auto probe = probeRasterImage(data);
    if (!probe)
        throw Error::invalidImage();
    if (isStoredType(probe->type)) {
        // Called only for its exceptions; the decoded picture is dropped and the original bytes
        // are kept.
        image(data);
        return Bytes(data.begin(), data.end());
    }
    if (probe->primaryIndex < 0 || probe->primaryIndex >= probe->imageCount)
        throw Error::invalidImage();
    auto decoded = decodeRasterImage(data, imageLimits, true);
    if (decoded.status != RasterDecodeStatus::ok)
        throwFor(decoded.status);
    auto png = encodePNG(decoded.image);
    if (!png)
        throw Error::invalidImage();
    // A PNG can be larger than the compressed source it came from, so the result has to pass the
    // stored-asset limits itself.
    image(*png);
    return std::move(*png);
}

bool RasterArtwork::safeRelativePath(std::string_view path)
{
    if (path.empty())
        return false;
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // be taken for control characters.
    for (char c : path)
        if (c == '\\' || c == ':' || c == '%' || static_cast<unsigned char>(c) < 0x20)
            return false;
    std::size_t start = 0;
    while (true) {
        // Splits at each slash. "a//b" yields "a" and then an empty piece, so it fails; a leading
        // or trailing slash fails the same way, which also rules out absolute paths.
        std::size_t slash = path.find('/', start);
        std::string_view piece = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (piece.empty() || piece == "." || piece == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

bool RasterArtwork::isReservedEntryName(std::string_view path)
{
    for (std::string_view reserved :
         {"mimetype", "meta.json", "design.json", "stitches.bin", "thumbnail.png", "history.json"})
        if (path == reserved)
            return true;
    return false;
}

void RasterArtwork::validate(const ArtworkLayer& layer)
{
    // Both tests are needed: "assets/artwork/../x" has the right prefix but fails on its ".."
    // piece.
    if (!layer.assetPath.starts_with(assetFolder) || !safeRelativePath(layer.assetPath))
        throw Error::unsafePath();
    constexpr double placementLimit = 100'000;
    for (double value : {layer.a, layer.b, layer.c, layer.d, layer.tx, layer.ty})
        if (!finiteWithin(value, placementLimit))
            throw Error::invalidLayer();
    // The determinant of the placement matrix; near zero the image would collapse to a line and
    // the mapping could not be inverted. An imported layer with a = 100 and d = 75 gives 7,500.
    if (!(std::fabs(layer.a * layer.d - layer.b * layer.c) > 0.000001))
        throw Error::invalidLayer();
    if (!std::isfinite(layer.opacity) || layer.opacity < 0 || layer.opacity > 1)
        throw Error::invalidLayer();
}

void RasterArtwork::validateLayerList(const std::vector<ArtworkLayer>& layers)
{
    if (layers.size() > maxLayers)
        throw Error::invalidLayer();
    std::set<Uuid> ids;
    for (const auto& layer : layers)
        if (!ids.insert(layer.id).second)
            throw Error::invalidLayer();
}

void RasterArtwork::validateDocument(const Design& design, const std::map<std::string, Bytes>& extraEntries)
{
    validateLayerList(design.artwork);

    for (const auto& layer : design.artwork) {
        validate(layer);
        if (!extraEntries.contains(layer.assetPath))
            throw Error::missingAsset();
        if (layer.vectorSourcePath) {
            const std::string& source = *layer.vectorSourcePath;
            if (!source.starts_with(vectorSourceFolder) || !source.ends_with(".svg") || !safeRelativePath(source))
                throw Error::unsafePath();
            auto entry = extraEntries.find(source);
            if (entry == extraEntries.end())
                throw Error::missingAsset();
            // Read only to let the SVG reader throw; the document it returns is not kept.
            VectorDocument::readSVG(entry->second);
        }
    }

    // The totals cover all extra entries, including those no layer refers to. The limits are
    // inclusive: two images of 4,000 × 4,000 make exactly 32,000,000 pixels and pass.
    std::uint64_t storedBytes = 0;
    std::int64_t storedPixels = 0;
    for (const auto& [path, bytes] : extraEntries) {
        if (!safeRelativePath(path) || isReservedEntryName(path))
            throw Error::unsafePath();
        storedBytes += bytes.size();
        // Tested before the entry is decoded, so an oversized package stops without further image
        // work.
        if (storedBytes > maxStoredBytes)
            throw Error::tooLarge();
        if (path.starts_with(assetFolder)) {
            Image decoded = image(bytes);
            storedPixels += decoded.width * decoded.height;
            if (storedPixels > maxStoredPixels)
                throw Error::tooLarge();
        }
    }
}

RasterArtwork::ImportedAsset RasterArtwork::importFile(const std::filesystem::path& file)
{
    // The extra byte lets embeddedData() tell a file over the limit from one exactly at it,
    // without reading the rest.
    Bytes read = readPrefix(file, maxBytes + 1);
    Bytes stored = embeddedData(read);
    // Measured on the stored bytes, not the source, because a conversion may apply an orientation
    // that swaps width and height.
    Image decoded = image(stored);

    ImportedAsset result;
    result.layer.id = Uuid::random();
    result.layer.assetPath = std::string(assetFolder) + Uuid::random().string() + ".raster";
    result.layer.name = file.filename().string();
    result.layer.vectorSourcePath.reset();
    result.layer.a = 100;
    result.layer.b = 0;
    result.layer.c = 0;
    // Keeps the aspect ratio for a width of 100: an 800 × 600 image gets 100 × 600 / 800 = 75.
    result.layer.d = 100.0 * static_cast<double>(decoded.height) / static_cast<double>(decoded.width);
    result.layer.tx = 0;
    result.layer.ty = 0;
    result.layer.opacity = 0.5;
    result.layer.visible = true;
    result.layer.locked = false;
    result.data = std::move(stored);
    return result;
}

} // namespace qm
