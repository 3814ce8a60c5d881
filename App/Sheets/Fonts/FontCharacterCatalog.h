#pragma once

// The characters one embroidery font can stitch, with their Unicode names and code points,
// searchable by character, name or code. A plain value built once from a font.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Model/EmbroideryFont.h"

namespace qm {

class FontCharacterCatalog {
public:
    struct Entry {
        // The glyph's key exactly as the font stores it; the entry's identity.
        std::string character;
        // The Unicode names of the key's scalars joined with " + ".
        std::string name;
        // The key's scalars as "U+%04X" joined with " ".
        std::string unicode;

        bool operator==(const Entry&) const = default;
    };

    FontCharacterCatalog() = default;
    // Lists the glyphs that have geometry and a non-blank key, in NFC code-point order.
    explicit FontCharacterCatalog(const EmbroideryFont& font);

    const std::vector<Entry>& entries() const { return entries_; }

    // The entries whose folded text holds every token of the folded search; an entry equal to
    // the trimmed search comes first, the rest in catalog order.
    std::vector<Entry> entries(std::string_view search) const;
    // The character to select after the search changed: the exact match, else the current
    // selection while it is still listed, else the first match; none when nothing matches.
    std::optional<std::string> preferredSelection(std::string_view search,
                                                  const std::optional<std::string>& current) const;

    // The Unicode name of one scalar, or "Unnamed character".
    static std::string scalarName(char32_t scalar);
    // Case- and diacritic-insensitive folding in a fixed locale, so results do not depend on
    // the user's language.
    static std::string folded(std::string_view text);

    bool operator==(const FontCharacterCatalog&) const = default;

private:
    std::vector<Entry> entries_;
    // Folded "character name unicode" of each entry, kept beside it so that a search folds
    // only the search text.
    std::vector<std::string> foldedTexts_;
};

} // namespace qm
