/*
 * Connects a font's character catalog to a lettering text that is reached through two callbacks. A
 * new search refreshes the stored matches and the selection, and the selection is looked up in
 * those matches whenever it is used. Whether a character can be added, why it is refused and what
 * gets written all come from one check, made against the text as it reads at that moment.
 */
#include "App/Sheets/Fonts/FontCharacterSheetModel.h"

#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringText.h"

namespace qm {

// The catalog is built from font_ and the matches from the catalog, so these members must stay
// declared in that order.
FontCharacterSheetModel::FontCharacterSheetModel(EmbroideryFont font, TextBinding text, bool appliesImmediately,
                                                 QObject* parent)
    : QObject(parent), font_(std::move(font)), text_(std::move(text)), appliesImmediately_(appliesImmediately),
      catalog_(font_), matches_(catalog_.entries())
{
    if (!catalog_.entries().empty())
        selected_ = catalog_.entries().front().character;
}

std::string FontCharacterSheetModel::appending(const std::string& character, const std::string& text,
                                               const EmbroideryFont& font)
{
    const auto* glyph = findGlyph(font, character);
    // A glyph can be present in the font yet have no components; it is refused like a missing one.
    if (splitCharacters(character).size() != 1 || !glyph || glyph->components.empty())
        throw GenerationError::invalidParameter(noGeometry);
    std::string candidate = text + character;
    const auto characters = splitCharacters(candidate);
    // Counted after joining, because a combining mark merges with the last letter: "e" plus U+0301
    // is one character but three bytes. Exactly 512 characters or 8,192 bytes still pass.
    if (characters.size() > characterLimit || candidate.size() > byteLimit)
        throw GenerationError::invalidParameter(tooLong);
    // Looks at the last character of the joined text, which may differ from the one added: U+0301
    // after "e" needs a glyph for "é". The list is not empty, since the first check requires one
    // character.
    if (!findGlyph(font, characters.back()))
        throw GenerationError::invalidParameter(combines);
    return candidate;
}

void FontCharacterSheetModel::setQuery(std::string query)
{
    if (query == query_)
        return;
    query_ = std::move(query);
    matches_ = catalog_.entries(query_);
    status_.reset();
    // The old selection is passed in so that it survives while the new search still lists it.
    selected_ = catalog_.preferredSelection(query_, selected_);
    emit changed();
}

void FontCharacterSheetModel::setSelected(std::optional<std::string> character)
{
    if (character == selected_)
        return;
    selected_ = std::move(character);
    status_.reset();
    emit changed();
}

std::optional<FontCharacterCatalog::Entry> FontCharacterSheetModel::selectedEntry() const
{
    if (!selected_)
        return std::nullopt;
    // setSelected() accepts a character that is not in the matches; such a selection yields no
    // entry here, so it cannot be added.
    for (const auto& entry : matches_)
        if (entry.character == *selected_)
            return entry;
    return std::nullopt;
}

std::optional<std::variant<std::string, std::string>> FontCharacterSheetModel::addition() const
{
    const auto entry = selectedEntry();
    if (!entry)
        return std::nullopt;
    try {
        // Both alternatives are strings, so only the index tells them apart: 0 is the new text, 1
        // the refusal. An exception from the read callback also ends up as a refusal.
        return std::variant<std::string, std::string>(std::in_place_index<0>,
                                                      appending(entry->character, text_.read(), font_));
    } catch (const std::exception& error) {
        return std::variant<std::string, std::string>(std::in_place_index<1>, userFacingMessage(error));
    }
}

bool FontCharacterSheetModel::canAdd() const
{
    const auto outcome = addition();
    return outcome && outcome->index() == 0;
}

std::optional<std::string> FontCharacterSheetModel::refusal() const
{
    const auto outcome = addition();
    if (!outcome || outcome->index() != 1)
        return std::nullopt;
    return std::get<1>(*outcome);
}

std::string FontCharacterSheetModel::countText() const
{
    return std::to_string(matches_.size()) + " of " +
           std::to_string(std::int64_t(catalog_.entries().size())) + " characters";
}

std::string FontCharacterSheetModel::lengthText() const
{
    return "Text length: " + std::to_string(std::int64_t(graphemeCount(text_.read()))) + " of 512 characters";
}

bool FontCharacterSheetModel::addSelectedCharacter()
{
    // Worked out again at the moment of adding, so a text that has changed since canAdd() was
    // asked is checked afresh and nothing is written on refusal.
    const auto outcome = addition();
    if (!outcome || outcome->index() != 0)
        return false;
    text_.write(std::get<0>(*outcome));
    status_ = "Added " + *selected_ + " to the end of " + (appliesImmediately_ ? "the text" : "your draft") + ".";
    emit changed();
    return true;
}

} // namespace qm

#include "moc_FontCharacterSheetModel.cpp"
