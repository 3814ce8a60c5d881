#include "Engine/Lettering/LetteringText.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace qm {
namespace {

std::string normalized(std::string_view utf8, bool composed)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer =
        composed ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
        return std::string(utf8);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
    icu::UnicodeString result = normalizer->normalize(text, status);
    if (U_FAILURE(status))
        return std::string(utf8);
    std::string out;
    result.toUTF8String(out);
    return out;
}

// A character break iterator kept per thread, with the text it reads: making one loads the
// break rules, far dearer than splitting a short string.
struct CharacterBreaks {
    icu::UnicodeString text;
    std::unique_ptr<icu::BreakIterator> iterator;
};

CharacterBreaks& characterBreaks()
{
    thread_local CharacterBreaks breaks;
    if (!breaks.iterator) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_SUCCESS(status))
            breaks.iterator = std::move(made);
    }
    return breaks;
}

} // namespace

std::vector<std::string> splitCharacters(std::string_view utf8)
{
    std::vector<std::string> out;
    if (utf8.empty())
        return out;
    CharacterBreaks& breaks = characterBreaks();
    if (!breaks.iterator) {
        out.emplace_back(utf8);
        return out;
    }
    icu::UnicodeString& text = breaks.text;
    text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
    icu::BreakIterator* it = breaks.iterator.get();
    it->setText(text);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        std::string piece;
        text.tempSubStringBetween(start, end).toUTF8String(piece);
        out.push_back(std::move(piece));
    }
    return out;
}

std::string normalizedLineBreaks(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')
            continue;
        out.push_back(utf8[i]);
    }
    return out;
}

std::vector<std::string> letteringCharacters(std::string_view utf8)
{
    return splitCharacters(normalizedLineBreaks(utf8));
}

bool isBlankCharacter(std::string_view character)
{
    if (character.empty())
        return false;
    int32_t i = 0;
    const auto length = int32_t(character.size());
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), i, length, c);
        if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE))
            return false;
    }
    return true;
}

std::string normalizedNFC(std::string_view utf8)
{
    return normalized(utf8, true);
}

std::string normalizedNFD(std::string_view utf8)
{
    return normalized(utf8, false);
}

} // namespace qm
