#pragma once

// Converting outline fonts (installed TrueType/OpenType fonts, or font files) into embroidery
// fonts: every character's outline is scaled to the conversion height and turned into
// stitchable objects by the outline conversion. Parts of a glyph drawn apart (accents, dots)
// are set at least 12 % of the cap height apart unless the outline options ask for a gap.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Lettering/OutlineSatinConversion.h"
#include "Engine/Model/EmbroideryFont.h"

namespace qm {
struct FontPoint;
class OutlineFont;
}

namespace qm::TrueTypeConversion {

struct Options {
    double capHeightMM = 25.0;
    std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789&.,-!?'";
    OutlineSatinConversion::Options outline;
    // Largest distance between a curve and its flattened chords, in millimetres.
    double flatness = 0.08;
    bool preserveKerning = true;

    bool operator==(const Options&) const = default;
};

struct GlyphReport {
    std::string character;
    std::int64_t satins = 0;
    std::int64_t fills = 0;
    std::vector<std::string> fallbacks;
};

struct Output {
    EmbroideryFont font;
    // One per converted character, in the order of the characters text.
    std::vector<GlyphReport> reports;
    // Characters the font has no single glyph for, in the same order.
    std::vector<std::string> missing;
};

// Whether a glyph's filled regions are only hairlines: on average narrower than 0.2 mm (twice
// the area over the outline's length), or no area at all. Such a glyph cannot be sewn as
// satin or fill, and converting it is refused.
bool isHairlineOutline(const std::vector<PolygonGeometry::Region>& regions);

// The filled regions of a glyph's contours (font units), y growing downwards, at `scale` mm per
// unit: nothing where no contour has three points. Throws PolygonGeometry::Failure where the
// union cannot be formed.
std::vector<PolygonGeometry::Region> glyphRegions(const std::vector<std::vector<FontPoint>>& contours, double scale);

// The filled regions of `character`'s glyph in `face` as the conversion converts them, at the
// options' cap height and flatness: a ring above drawn joined to its letter (the ring of "Å"
// resting on the apex) taken off it, the letter as the face draws it alone and the ring
// rebuilt round its counter. Nothing where the face has no glyph for the character. Throws
// OutlineFontError where the glyph cannot be read, PolygonGeometry::Failure where its union
// cannot be formed.
std::vector<PolygonGeometry::Region> convertedRegions(const OutlineFont& face, const std::string& character,
                                                      const Options& options);

// PostScript names of the installed outline fonts, sorted. Never fails.
std::vector<std::string> installedFontNames();

// Converts an installed font. Fails with GenerationError::invalidParameter (the sentences of
// the conversion), the font's validation errors or CancellationError.
Output convert(const std::string& postScriptName, const Options& options);

// Converts one face of a font file (TrueType, OpenType or WOFF) the same way.
Output convertFile(const std::filesystem::path& file, const Options& options, int faceIndex = 0);

} // namespace qm::TrueTypeConversion
