#pragma once

// Reading, checking and writing .qmfont files, and the glyph and kerning lookups the
// lettering layout uses. Every refusal is GenerationError::invalidParameter with a sentence
// shown to the user unchanged.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Engine/Model/EmbroideryFont.h"

namespace qm {

// Largest .qmfont file accepted, in bytes.
inline constexpr std::size_t kFontFileByteLimit = 2'000'000;

// Throws at the first limit the font breaks (font-wide limits, then every glyph and its
// components, then the kerning list); returns when the font is usable.
void validateFont(const EmbroideryFont& font);

// The font in a .qmfont file: size check, JSON decoding, validateFont. JSON errors are the
// decoder's own.
EmbroideryFont readFont(std::span<const std::uint8_t> bytes);
EmbroideryFont readFont(std::string_view bytes);

// The .qmfont text: compact JSON with sorted keys.
std::string encodeFont(const EmbroideryFont& font);

// The glyph whose key is the character (one grapheme cluster); canonically equivalent
// spellings (composed or decomposed accents) find the same glyph. Nothing when missing.
const EmbroideryFont::Glyph* findGlyph(const EmbroideryFont& font, const std::string& character);

} // namespace qm
