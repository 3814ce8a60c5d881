/*
 * Converts a colour between its three bytes, hexadecimal text and JSON, and hashes it. Reading is
 * more lenient than writing, which has one fixed form.
 */
#include "Engine/Stitches/RGB.h"

#include "Engine/Geometry/MachineGeometry.h"

namespace qm {

namespace {

// Gives 0 to 15, or -1 for any other character, which makes `fromHex` refuse the text.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<RGB> RGB::fromHex(std::string_view text)
{
    // At most one hash sign is dropped; a second one fails later as a digit.
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    if (text.size() != 6)
        return std::nullopt;
    // The six characters are read as one unsigned hexadecimal number, which may carry a
    // leading plus sign ("+12345" is 0x012345).
    std::string_view digits = text;
    if (digits.front() == '+')
        digits.remove_prefix(1);
    std::uint32_t value = 0;
    for (char c : digits) {
        int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        // Six digits fill at most 24 bits, so nothing overflows. "1A2B3C" gives 0x1A2B3C, which
        // the shifts below cut into 26, 43 and 60.
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return RGB(static_cast<std::uint8_t>((value >> 16) & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF),
               static_cast<std::uint8_t>(value & 0xFF));
}

std::string RGB::hex() const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "#";
    for (std::uint8_t byte : {r, g, b}) {
        // High half first: 26 is 1 * 16 + 10 and gives "1A".
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0F]);
    }
    return out;
}

Json RGB::toJson() const
{
    return JsonWriter().set("r", r).set("g", g).set("b", b).take();
}

RGB RGB::fromJson(const Json& json)
{
    JsonReader reader(json);
    return RGB(reader.required<std::uint8_t>("r"), reader.required<std::uint8_t>("g"),
               reader.required<std::uint8_t>("b"));
}

} // namespace qm

std::size_t std::hash<qm::RGB>::operator()(const qm::RGB& c) const noexcept
{
    std::size_t h = std::hash<unsigned>()(c.r);
    h = qm::detail::hashCombine(h, std::hash<unsigned>()(c.g));
    return qm::detail::hashCombine(h, std::hash<unsigned>()(c.b));
}
