/*
 * Gives colours a readable name by finding the nearest entry of a fixed vocabulary with
 * ThreadMatcher. The vocabulary is taken from the Brother palette, and named applies the search
 * just to entries that have neither a thread nor a usable name.
 */
#include "Engine/Formats/Color/ColorNaming.h"

#include <cstdint>

#include <unicode/utf8.h>

#include "Engine/Formats/Color/MachinePalettes.h"
#include "Engine/Formats/Color/ThreadMatcher.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

bool isHexDigit(std::int32_t c)
{
    const bool ascii = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    // Full-width digits and letters: U+FF10…FF19, U+FF21…FF26, U+FF41…FF46.
    const bool fullWidth = (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF26) || (c >= 0xFF41 && c <= 0xFF46);
    return ascii || fullWidth;
}

} // namespace

const std::vector<ColorStop>& ColorNaming::vocabulary()
{
    static const std::vector<ColorStop> entries = [] {
        std::vector<ColorStop> out;
        for (const auto& row : BrotherPECPalette::entries()) {
            // Rows 62 to 64 name appliqué steps rather than colours, so they must not become
            // colour names.
            if (row.index >= 62)
                continue;
            out.push_back(ColorStop{row.rgb, row.name, ThreadRef{"vocabulary", formatInteger(row.index)}});
        }
        return out;
    }();
    return entries;
}

std::string ColorNaming::descriptiveName(const RGB& color)
{
    try {
        const auto match = ThreadMatcher::nearest(color, vocabulary());
        // A match without a name and a validation error both end at the fallback below.
        if (match.colorStop.name)
            return *match.colorStop.name;
    } catch (const ThreadMatcher::ValidationError&) {
    }
    return "Color";
}

ColorStop ColorNaming::named(const ColorStop& entry)
{
    // The thread is tested first, so an entry with a thread keeps even an empty or hexadecimal
    // name.
    if (entry.thread)
        return entry;
    if (!entry.name || entry.name->empty() || looksLikeHex(*entry.name))
        return ColorStop{entry.rgb, descriptiveName(entry.rgb), std::nullopt};
    return entry;
}

bool ColorNaming::looksLikeHex(std::string_view text)
{
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    // Every character must be one hex digit scalar; such scalars never combine with their
    // neighbours, so the scalar count is then the character count.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    // Eight full-width digits take 24 bytes, so this limit refuses no colour code, and it keeps
    // the 32-bit length valid for the loop.
    if (text.size() > 64)
        return false;
    std::int32_t offset = 0;
    std::size_t characters = 0;
    while (offset < length) {
        std::int32_t c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0 || !isHexDigit(c))
            return false;
        ++characters;
    }
    // Characters are counted, not bytes: six full-width digits are 18 bytes but still pass.
    return characters == 6 || characters == 8;
}

} // namespace qm
