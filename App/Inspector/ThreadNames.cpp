/*
 * Picks a palette entry's display text by falling through from thread to name to position, with
 * the hexadecimal check rejecting names that merely spell a colour.
 */
#include "App/Inspector/ThreadNames.h"

#include <cctype>

#include "Engine/Foundation/Text.h"

namespace qm {

bool looksLikeHexColorCode(std::string_view name)
{
    if (!name.empty() && name.front() == '#')
        name.remove_prefix(1);
    if (name.size() != 6 && name.size() != 8)
        return false;
    // The cast matters because std::isxdigit is undefined for negative char values.
    for (char c : name)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string colorStopDisplayName(const ColorStop& stop, std::int64_t index)
{
    if (stop.thread)
        return stop.thread->brand + " " + stop.thread->code;
    if (stop.name && !stop.name->empty() && !looksLikeHexColorCode(*stop.name))
        return *stop.name;
    return "Color " + formatInteger(index + 1);
}

} // namespace qm
