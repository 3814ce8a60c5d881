#pragma once

// The built-in asset collection: 60 ready-made starting designs (motifs, name labels, wreaths
// and production templates), six open embroidery fonts and the licence notices, all read from
// the "AssetCollection/" folder of the engine resources.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Model/EmbroideryFont.h"

namespace qm {

struct Design;
class DesignObject;

namespace BundledAssetCatalog {

enum class Layout { motif, name, wreath, workshop };

// The layout of a raw text ("motif", "name", "wreath", "workshop"), compared exactly.
std::optional<Layout> layoutFromRaw(std::string_view text);
std::string_view rawValue(Layout layout);

struct Entry {
    std::string id;
    std::string name;
    std::string category;
    std::string summary;
    // Stem of "icons/<icon>.svg".
    std::string icon;
    Layout layout = Layout::motif;
    std::int64_t variant = 0;

    bool operator==(const Entry&) const = default;
};

// The 60 entries in group order. Built once.
const std::vector<Entry>& entries();
// Font file stems in load order.
const std::vector<std::string>& fontFiles();
// The subtitles of the production templates by variant.
const std::vector<std::string>& templateSubtitles();

// The six fonts, or none when loading them failed. Loaded once; a failure is final.
const std::vector<EmbroideryFont>& fonts();
// The fixed message when loading failed.
std::optional<std::string> fontLoadFailure();

// The location of a file below "AssetCollection/" (it need not exist). Never fails.
std::filesystem::path resource(std::string_view relativePath);

// Every licence notice (Lucide, then the six fonts) joined by separators.
std::string licenseNotices();

// The Lucide notice for a design that carries the built-in motif artwork; nothing otherwise.
std::optional<std::string> artworkNotice(const Design& design);

// The design of one entry: motifs, frame and lettering in the 100 × 100 mm hoop.
Design previewDesign(const Entry& entry);

// A specimen design of a font. Never fails.
Design fontPreviewDesign(const EmbroideryFont& font);

// The objects of one motif drawing, `sizeMM` square, turned about its centre and centred on
// (x, y).
std::vector<DesignObject> motifObjects(const std::string& icon, double sizeMM, double x, double y,
                                       double rotationDegrees);

// Every text the catalog's own designs letter (names, initials, subtitles, specimen lines).
std::vector<std::string> letteredTexts();

} // namespace BundledAssetCatalog
} // namespace qm
