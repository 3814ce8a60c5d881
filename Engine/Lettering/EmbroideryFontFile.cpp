/*
 * Turns font bytes into a checked EmbroideryFont, writes a font back as JSON text, and looks
 * glyphs up by character. Reading limits the size, parses, then passes the font to validateFont,
 * so a font that readFont returns has met every limit there. The checks run from font-wide limits
 * to glyphs to kerning, and the kerning check relies on the cap height already being finite and in
 * range. No state is kept between calls.
 */
#include "Engine/Lettering/EmbroideryFontFile.h"

#include <cmath>
#include <set>

#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Lettering/LetteringGeometry.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Model/DesignObject.h"

namespace qm {
namespace {

const char* const kMetadataMessage = "Invalid font metadata, size or glyph budget.";
const char* const kGlyphMessage = "Invalid glyph key, advance or component count.";
const char* const kVersionMessage =
    "Font version 1 does not support hoop sewing sections or photo coverage fields.";
const char* const kGeometryMessage =
    "Font glyphs require finite authored/vector geometry; stitch-derived glyphs are not accepted.";
const char* const kKerningMessage = "Invalid or duplicate kerning pair.";

// Never returns, so code after a failed check may rely on it: checkComponent dereferences `bounds`
// straight after refusing an empty one.
[[noreturn]] void refuse(const char* message)
{
    throw GenerationError::invalidParameter(message);
}

// True for empty text too, so a missing licence is refused like one made of spaces. Only ASCII
// white space counts as blank.
bool isBlankText(const std::string& text)
{
    for (char ch : text)
        if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r' && ch != '\v' && ch != '\f')
            return false;
    return true;
}

void checkComponent(const EmbroideryFont::Component& component)
{
    const DesignObject object = component.object();
    const ObjectBase& base = object.base();
    const auto* fill = object.as<FillObject>();
    if (base.sewingClip || (fill && fill->coverage))
        refuse(kVersionMessage);
    const bool sourceOK = base.provenance == Provenance::authored || base.provenance == Provenance::vectorImport ||
                          base.provenance == Provenance::autoDigitized;
    if (!base.visible || !sourceOK)
        refuse(kGeometryMessage);
    const auto bounds = objectGeometryBounds(object);
    if (!bounds)
        refuse(kGeometryMessage);
    for (double v : {bounds->minX, bounds->minY, bounds->maxX, bounds->maxY})
        if (!std::isfinite(v) || std::fabs(v) > 10000.0)
            refuse(kGeometryMessage);
}

} // namespace

void validateFont(const EmbroideryFont& font)
{
    std::size_t componentTotal = 0;
    for (const auto& [key, glyph] : font.glyphs)
        componentTotal += glyph.components.size();
    // Lengths are in bytes, not characters: a name of 150 two-byte letters counts as 300 and is
    // refused.
    if (font.version != 1 || font.id.empty() || font.id.size() > 200 || font.name.empty() || font.name.size() > 200 ||
        isBlankText(font.license) || font.license.size() > 20000 || !std::isfinite(font.capHeight) ||
        font.capHeight < 0.1 || font.capHeight > 1000.0 || font.glyphs.empty() || font.glyphs.size() > 512 ||
        componentTotal > 2048 || font.kerning.size() > 4096)
        refuse(kMetadataMessage);

    for (const auto& [key, glyph] : font.glyphs) {
        // The length test comes first, so an overlong key is never split into characters. An
        // advance of 0 and a glyph without components both pass.
        if (key.size() > 64 || key.empty() || splitCharacters(key).size() != 1 || key == "\n" || key == "\r" ||
            key == "\t" || !std::isfinite(glyph.advance) || glyph.advance < 0 || glyph.advance > 2000.0 ||
            glyph.components.size() > 64)
            refuse(kGlyphMessage);
        for (const auto& component : glyph.components)
            checkComponent(component);
    }

    std::set<std::string> pairs;
    for (const auto& entry : font.kerning) {
        // Both sides must match glyph keys exactly as stored; findGlyph's composed and decomposed
        // forms are not tried here. With a cap height of 10, adjustments from -20 to 20 pass.
        if (!font.glyphs.contains(entry.left) || !font.glyphs.contains(entry.right) ||
            !std::isfinite(entry.adjustment) || std::fabs(entry.adjustment) > 2.0 * font.capHeight)
            refuse(kKerningMessage);
        std::string pair = entry.left;
        // The separator keeps different pairs apart: "a" followed by two combining marks joins to
        // the same bytes whether the first mark belongs to the left key or the right.
        pair.push_back('\0');
        pair += entry.right;
        if (!pairs.insert(std::move(pair)).second)
            refuse(kKerningMessage);
    }
}

EmbroideryFont readFont(std::string_view bytes)
{
    // Checked before parsing, so an oversized file is never decoded.
    if (bytes.size() > kFontFileByteLimit)
        refuse("Font files are limited to 2 MB.");
    EmbroideryFont font = EmbroideryFont::fromJson(parseJson(bytes));
    validateFont(font);
    return font;
}

EmbroideryFont readFont(std::span<const std::uint8_t> bytes)
{
    return readFont(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string encodeFont(const EmbroideryFont& font)
{
    return dumpJson(font.toJson());
}

// The result points into `font.glyphs`, so it must not outlive the font. If the font stores "é"
// decomposed and the composed form is asked for, the exact lookup misses, NFC is skipped as the
// same spelling, and NFD finds it.
const EmbroideryFont::Glyph* findGlyph(const EmbroideryFont& font, const std::string& character)
{
    if (auto it = font.glyphs.find(character); it != font.glyphs.end())
        return &it->second;
    for (const std::string& form : {normalizedNFC(character), normalizedNFD(character)}) {
        if (form == character)
            continue;
        if (auto it = font.glyphs.find(form); it != font.glyphs.end())
            return &it->second;
    }
    return nullptr;
}

} // namespace qm
