#pragma once

// Installed and stored outline fonts (TrueType, OpenType, WOFF) behind a small interface:
// fontconfig lists and locates them, FreeType reads outlines, advances and the OS/2 table,
// and HarfBuzz maps characters to glyphs and measures kerning (GPOS and the old 'kern' table).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Foundation/Error.h"

namespace qm {

class OutlineFontError : public Error {
public:
    enum class Case { unreadable, tooDetailed, noOutlines };
    explicit OutlineFontError(Case errorCase) : case_(errorCase) {}
    Case errorCase() const { return case_; }
    std::optional<std::string> errorDescription() const override;
    std::string caseText() const override;

private:
    Case case_;
};

// A point in font units, y growing upwards as the font draws it.
struct FontPoint {
    double x = 0;
    double y = 0;
};

class OutlineFont {
public:
    // Opens one face of a font file; OutlineFontError(unreadable) when it cannot be read,
    // OutlineFontError(noOutlines) when it holds only bitmaps.
    static OutlineFont open(const std::filesystem::path& file, int faceIndex = 0);

    OutlineFont(OutlineFont&&) noexcept;
    OutlineFont& operator=(OutlineFont&&) noexcept;
    ~OutlineFont();

    std::string familyName() const;
    std::string postScriptName() const;
    double unitsPerEm() const;
    // OS/2 sCapHeight (table version 2 and later) when positive, else the top of "H"; 0 when
    // neither is known.
    double capHeight() const;
    // The raw OS/2 fsType when the table holds at least 10 bytes.
    std::optional<std::uint16_t> embeddingPermissions() const;

    // The one glyph a character (grapheme cluster) shapes to, ligatures off; nothing when it
    // shapes to several glyphs or to the missing glyph.
    std::optional<std::uint32_t> glyphFor(std::string_view character) const;
    // Horizontal advance in font units.
    double advance(std::uint32_t glyph) const;
    // The extra advance HarfBuzz gives `left` when `right` follows it, in font units.
    double kerning(std::string_view left, std::string_view right) const;

    // The glyph's closed contours, curves flattened to within `tolerance` font units.
    // OutlineFontError(tooDetailed) beyond `maxContours` contours or `maxPoints` points.
    std::vector<std::vector<FontPoint>> contours(std::uint32_t glyph, double tolerance, std::size_t maxContours,
                                                 std::size_t maxPoints) const;

private:
    struct Face;
    explicit OutlineFont(std::unique_ptr<Face> face);
    std::unique_ptr<Face> face_;
};

// PostScript names of the installed outline fonts, sorted, without repeats.
std::vector<std::string> installedFontNames();
// The family and style fontconfig gives each installed outline font, by PostScript name, so that
// a sample can be drawn with the font itself.
struct InstalledFontFace {
    std::string postScriptName;
    std::string family;
    std::string style;
    bool operator==(const InstalledFontFace&) const = default;
};
std::vector<InstalledFontFace> installedFontFaces();
// The file and face index of the installed font with that PostScript name; when it is
// installed in several files, the one `preferredFontFile` picks.
std::optional<std::pair<std::filesystem::path, int>> locateInstalledFont(const std::string& postScriptName);

// One file fontconfig lists for a font: its path, face index and fontconfig font format
// ("TrueType", "CFF", "Type 1", ...).
struct InstalledFontFile {
    std::filesystem::path file;
    int index = 0;
    std::string format;
};
// The copy to convert: TrueType or OpenType before Type 1 and any other format, whose
// kerning HarfBuzz cannot read; the first listed among equals. Nothing for no files.
std::optional<std::pair<std::filesystem::path, int>> preferredFontFile(const std::vector<InstalledFontFile>& files);

} // namespace qm
