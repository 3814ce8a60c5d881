#pragma once

// The "Font Characters" sheet without a display: browses the characters an embroidery font
// can stitch and appends the chosen one to a lettering text that the presenter supplies.
// It never touches the design or the font: it reads and writes the text through the
// presenter's two functions, and the presenter alone decides what a write does (change a
// draft, or commit one undo step "Text"). Main thread only; no background work.

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QObject>

#include "App/Sheets/Fonts/FontCharacterCatalog.h"
#include "Engine/Model/EmbroideryFont.h"

namespace qm {

class FontCharacterSheetModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Font Characters";
    static constexpr const char* immediateDescription =
        "Browse characters with embroidery geometry. Adding one appends it to the text at once, as one undo step.";
    static constexpr const char* draftDescription =
        "Browse characters with embroidery geometry. Adding changes your lettering draft; Apply saves it, and Cancel "
        "in Lettering discards the draft.";
    static constexpr const char* noGeometry = "Choose a character with embroidery geometry in this font.";
    static constexpr const char* tooLong =
        "Lettering is limited to 512 characters and 8 KB. Shorten the text before adding a character.";
    static constexpr const char* combines =
        "This character combines with the preceding letter into a glyph the font does not contain. Add it separately "
        "or choose the complete accented letter.";
    static constexpr std::size_t characterLimit = 512;
    static constexpr std::size_t byteLimit = 8192;

    // The lettering text binding.
    struct TextBinding {
        std::function<std::string()> read;
        std::function<void(std::string)> write;
    };

    FontCharacterSheetModel(EmbroideryFont font, TextBinding text, bool appliesImmediately, QObject* parent = nullptr);

    // The text with `character` appended, or GenerationError::invalidParameter with one of the
    // three refusals: one grapheme with geometry in the font; at most 512 graphemes and 8,192
    // UTF-8 bytes after appending; the last grapheme (merged with a combining mark) in the font.
    static std::string appending(const std::string& character, const std::string& text, const EmbroideryFont& font);

    const EmbroideryFont& font() const { return font_; }
    const FontCharacterCatalog& catalog() const { return catalog_; }
    bool appliesImmediately() const { return appliesImmediately_; }
    const std::string& query() const { return query_; }
    const std::optional<std::string>& selected() const { return selected_; }
    const std::optional<std::string>& status() const { return status_; }

    // Clears the status and selects what the catalog prefers for the new search.
    void setQuery(std::string query);
    // Selecting in the list (none: deselected); clears the status.
    void setSelected(std::optional<std::string> character);
    void clearSearch() { setQuery(""); }

    // The entries the search lists, in search order (kept from the last change of the search).
    const std::vector<FontCharacterCatalog::Entry>& matches() const { return matches_; }
    // The selected entry while the search lists it.
    std::optional<FontCharacterCatalog::Entry> selectedEntry() const;
    // The text after adding the selected character, or the refusal sentence; none without a
    // selection.
    std::optional<std::variant<std::string, std::string>> addition() const;
    bool canAdd() const;
    std::optional<std::string> refusal() const;

    std::string description() const { return appliesImmediately_ ? immediateDescription : draftDescription; }
    std::string countText() const;  // "3 of 120 characters"
    std::string lengthText() const; // "Text length: 4 of 512 characters"

    // "Add to End of Text": writes the new text and confirms; the selection stays.
    bool addSelectedCharacter();

signals:
    void changed();

private:
    EmbroideryFont font_;
    TextBinding text_;
    bool appliesImmediately_;
    FontCharacterCatalog catalog_;
    std::string query_;
    std::vector<FontCharacterCatalog::Entry> matches_;
    std::optional<std::string> selected_;
    std::optional<std::string> status_;
};

} // namespace qm
