#pragma once

// Raster reference artwork stored in a design package: the accepted image types and size
// limits, decoding of stored images, conversion of an image file into the bytes that are
// stored, entry-path safety and the checks of artwork layers and of a whole document's
// artwork.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Model/ArtworkLayer.h"
#include "Platform/Image/RasterDecoder.h"

namespace qm {

struct Design;

struct RasterArtwork {
    // The artwork failures; every case carries a fixed sentence for the user.
    class Error : public qm::Error {
    public:
        enum class Case { invalidImage, tooLarge, unsafePath, invalidLayer, missingAsset };

        explicit Error(Case errorCase) : case_(errorCase) {}
        static Error invalidImage() { return Error(Case::invalidImage); }
        static Error tooLarge() { return Error(Case::tooLarge); }
        static Error unsafePath() { return Error(Case::unsafePath); }
        static Error invalidLayer() { return Error(Case::invalidLayer); }
        static Error missingAsset() { return Error(Case::missingAsset); }

        Case errorCase() const { return case_; }
        bool operator==(const Error& other) const { return case_ == other.case_; }

        std::optional<std::string> errorDescription() const override;
        std::string caseText() const override;

    private:
        Case case_;
    };

    // The decoded picture of a stored asset.
    using Image = RasterImage;

    // One image's data.
    static constexpr std::size_t maxBytes = 20'971'520;
    // Width × height of one image.
    static constexpr std::int64_t maxPixels = 16'000'000;
    // Width and height of one image.
    static constexpr std::int64_t maxSide = 8'192;
    // Artwork layers of one design.
    static constexpr std::size_t maxLayers = 64;
    // All extra entries of one document together.
    static constexpr std::uint64_t maxStoredBytes = 134'217'728;
    // Width × height of all raster assets of one document together.
    static constexpr std::int64_t maxStoredPixels = 32'000'000;

    // Where raster assets and vector sources live in the package.
    static constexpr std::string_view assetFolder = "assets/artwork/";
    static constexpr std::string_view vectorSourceFolder = "extensions/vector-artwork/";

    // Decodes a stored asset: PNG, JPEG, single-page TIFF or BMP within the limits; the
    // size is checked from the headers before any pixel is decoded. The stored orientation
    // is not applied. Throws invalidImage or tooLarge.
    static Image image(ByteView data);

    // The bytes to store for an image file: PNG, JPEG, TIFF and BMP unchanged (after
    // passing image()); WebP, HEIC, HEIF and GIF converted to one PNG of their primary
    // image (the first frame of a GIF) with its orientation applied. Throws invalidImage
    // or tooLarge.
    static Bytes embeddedData(ByteView data);

    // True for a safe relative entry path: not empty; no backslash, colon, percent sign or
    // control character; no empty, "." or ".." piece between the slashes.
    static bool safeRelativePath(std::string_view path);

    // One of "mimetype", "meta.json", "design.json", "stitches.bin", "thumbnail.png",
    // "history.json", which no extra entry may take.
    static bool isReservedEntryName(std::string_view path);

    // Checks a layer's asset path (a safe path under "assets/artwork/") and its placement
    // and opacity values. Throws unsafePath or invalidLayer.
    static void validate(const ArtworkLayer& layer);

    // A design's layer list: at most maxLayers layers with distinct ids. Throws invalidLayer.
    static void validateLayerList(const std::vector<ArtworkLayer>& layers);

    // Checks all layers of a design against the package's extra entries (path to bytes),
    // and every extra entry: layer count and unique ids, each layer, its asset, its vector
    // source (which must read as SVG), entry names, the stored byte total and the raster
    // pixel total. Throws the first problem found: RasterArtwork::Error, or the SVG
    // reader's VectorDocument::Failure. Changes nothing. This is the body of the package
    // document's artwork validation.
    static void validateDocument(const Design& design, const std::map<std::string, Bytes>& extraEntries);

    // The layer and the bytes for an image file imported as new artwork.
    struct ImportedAsset {
        ArtworkLayer layer;
        Bytes data;

        bool operator==(const ImportedAsset&) const = default;
    };

    // Reads at most maxBytes + 1 bytes of the file, converts them with
    // embeddedData() and decodes the result with image(); builds the layer: new id, asset
    // path "assets/artwork/<new UUID>.raster", the file's last path component as name, 100 mm
    // wide at the origin with the image's aspect ratio, opacity 0.5, visible, unlocked.
    // Throws RasterArtwork::Error or std::filesystem::filesystem_error. The package document
    // refuses a read-only document before calling this, then stores `data` as the extra
    // entry named by `layer.assetPath`; the layer is added to the design by the caller.
    static ImportedAsset importFile(const std::filesystem::path& file);
};

} // namespace qm

template <>
struct std::hash<qm::RasterArtwork::Error> {
    std::size_t operator()(const qm::RasterArtwork::Error& error) const noexcept
    {
        return std::hash<int>()(static_cast<int>(error.errorCase()));
    }
};
