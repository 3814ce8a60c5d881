/*
 * Turns a font's glyph map into a sorted table once, then answers each search by scanning it. The
 * constructor fills two parallel vectors, display entries and folded search text, so an index must
 * mean the same glyph in both. A search is folded like the stored text, split at white space and
 * matched by substring, while the unfolded, trimmed search separately decides which entry moves to
 * the front. The preferred selection is picked from the result of that same search.
 */
#include "App/Sheets/Fonts/FontCharacterCatalog.h"

#include <algorithm>
#include <cstdio>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Engine/Lettering/LetteringText.h"

namespace qm {
namespace {

std::vector<char32_t> catalogScalars(std::string_view utf8)
{
    std::vector<char32_t> out;
    int32_t i = 0;
    const auto length = int32_t(utf8.size());
    while (i < length) {
        UChar32 c = 0;
        // U8_NEXT moves i past each sequence and gives a negative value for ill-formed bytes.
        // Those become U+FFFD, so bad input yields a replacement scalar instead of ending the
        // loop.
        U8_NEXT(reinterpret_cast<const uint8_t*>(utf8.data()), i, length, c);
        out.push_back(c < 0 ? char32_t(0xFFFD) : char32_t(c));
    }
    return out;
}

bool isCatalogSpace(UChar32 c)
{
    return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

// White space and line breaks removed from both ends.
std::string_view trimmedSearch(std::string_view text)
{
    std::size_t start = 0, end = text.size();
    while (start < end) {
        int32_t i = int32_t(start);
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, int32_t(end), c);
        if (c < 0 || !isCatalogSpace(c))
            break;
        start = std::size_t(i);
    }
    // U8_PREV steps back to the start of the preceding code point, so the cut never falls inside a
    // sequence. For an all-blank text the first loop has already moved start to end, and the
    // result is empty.
    while (end > start) {
        int32_t i = int32_t(end);
        UChar32 c = 0;
        U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), int32_t(start), i, c);
        if (c < 0 || !isCatalogSpace(c))
            break;
        end = std::size_t(i);
    }
    return text.substr(start, end - start);
}

std::vector<std::string> searchTokens(std::string_view folded)
{
    std::vector<std::string> out;
    std::string piece;
    int32_t i = 0;
    const auto length = int32_t(folded.size());
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(folded.data()), i, length, c);
        if (c >= 0 && isCatalogSpace(c)) {
            // Runs of white space add no empty tokens: "  red  cross " gives "red" and "cross",
            // and a blank search gives none.
            if (!piece.empty())
                out.push_back(std::move(piece));
            // A moved-from string has an unspecified value, so it is emptied before the next token
            // is gathered.
            piece.clear();
        } else {
            piece.append(folded.substr(std::size_t(start), std::size_t(i - start)));
        }
    }
    if (!piece.empty())
        out.push_back(std::move(piece));
    return out;
}

// Bytes are compared first, then NFC forms, so U+00E9 equals "e" followed by U+0301. Case and
// accents still count here, unlike in the folded search.
bool sameKey(const std::string& key, std::string_view search)
{
    return key == search || normalizedNFC(key) == normalizedNFC(search);
}

} // namespace

std::string FontCharacterCatalog::scalarName(char32_t scalar)
{
    UErrorCode status = U_ZERO_ERROR;
    char buffer[256];
    const int32_t length = u_charName(UChar32(scalar), U_UNICODE_CHAR_NAME, buffer, sizeof buffer, &status);
    // ICU gives control characters an empty name without an error, so the length is tested as well
    // as the status.
    if (U_FAILURE(status) || length <= 0)
        return "Unnamed character";
    return std::string(buffer, std::size_t(length));
}

// Decomposes, drops the marks, folds case and recomposes: "É" becomes "E" plus U+0301, then "E",
// then "e". If ICU cannot supply a normalizer, the text comes back unfolded.
std::string FontCharacterCatalog::folded(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::string(text);
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    const icu::UnicodeString decomposed = nfd->normalize(source, status);
    if (U_FAILURE(status))
        return std::string(text);
    // Diacritics are the combining marks left after decomposition; case folding is the
    // locale-independent default folding.
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        // A code point outside the basic plane takes two UTF-16 units, so the step is its length
        // and not 1.
        i += U16_LENGTH(c);
        if (u_charType(c) != U_NON_SPACING_MARK)
            bare.append(c);
    }
    bare.foldCase(U_FOLD_CASE_DEFAULT);
    const icu::UnicodeString composed = nfc->normalize(bare, status);
    std::string out;
    (U_FAILURE(status) ? bare : composed).toUTF8String(out);
    return out;
}

FontCharacterCatalog::FontCharacterCatalog(const EmbroideryFont& font)
{
    // The pointers refer to keys inside font.glyphs, which outlives this constructor call; the
    // keys are copied only when the entries are made.
    std::vector<std::pair<std::u32string, const std::string*>> kept;
    for (const auto& [key, glyph] : font.glyphs) {
        if (glyph.components.empty() || trimmedSearch(key).empty())
            continue;
        const auto composed = catalogScalars(normalizedNFC(key));
        kept.emplace_back(std::u32string(composed.begin(), composed.end()), &key);
    }
    // Code point by code point on the composed forms; a prefix sorts first.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        // Two spellings of one character compose to the same form; their stored bytes then settle
        // the order.
        return a.first != b.first ? a.first < b.first : *a.second < *b.second;
    });
    for (const auto& [composed, key] : kept) {
        Entry entry{*key, {}, {}};
        // The stored key is walked here, not its composed form. A key of "e" plus U+0301 gets the
        // name "LATIN SMALL LETTER E + COMBINING ACUTE ACCENT" and the code "U+0065 U+0301".
        for (const char32_t scalar : catalogScalars(*key)) {
            if (!entry.name.empty()) {
                entry.name += " + ";
                entry.unicode += " ";
            }
            entry.name += scalarName(scalar);
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(scalar));
            entry.unicode += code;
        }
        // Must come before the move below, which empties the entry.
        foldedTexts_.push_back(folded(entry.character + " " + entry.name + " " + entry.unicode));
        entries_.push_back(std::move(entry));
    }
}

std::vector<FontCharacterCatalog::Entry> FontCharacterCatalog::entries(std::string_view search) const
{
    const auto wanted = searchTokens(folded(search));
    const auto exact = trimmedSearch(search);
    std::vector<Entry> matches;
    std::optional<std::size_t> exactAt;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& text = foldedTexts_[i];
        // Tokens may match anywhere and in any order, so "acute e" finds an e with an acute
        // accent. With no tokens every entry passes, which also happens when the search is a lone
        // combining mark that folding removes.
        if (!std::all_of(wanted.begin(), wanted.end(),
                         [&](const std::string& token) { return text.find(token) != std::string::npos; }))
            continue;
        // The position recorded is the one in matches, not in entries_, because the rotation below
        // works on matches.
        if (!exactAt && !exact.empty() && sameKey(entries_[i].character, exact))
            exactAt = matches.size();
        matches.push_back(entries_[i]);
    }
    // Rotating instead of swapping keeps the others in catalog order: A B C D with the exact match
    // at 2 becomes C A B D.
    if (exactAt && *exactAt > 0)
        std::rotate(matches.begin(), matches.begin() + std::ptrdiff_t(*exactAt),
                    matches.begin() + std::ptrdiff_t(*exactAt) + 1);
    return matches;
}

std::optional<std::string> FontCharacterCatalog::preferredSelection(std::string_view search,
                                                                    const std::optional<std::string>& current) const
{
    const auto matches = entries(search);
    if (matches.empty())
        return std::nullopt;
    // An exact match has been moved to the front, so testing the first entry is enough. A blank
    // search trims to nothing and equals no listed key, so the current selection gets its turn.
    if (sameKey(matches.front().character, trimmedSearch(search)))
        return matches.front().character;
    if (current && std::any_of(matches.begin(), matches.end(),
                               [&](const Entry& entry) { return entry.character == *current; }))
        return current;
    return matches.front().character;
}

} // namespace qm
