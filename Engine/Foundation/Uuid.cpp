/*
 * Holds an identifier as 16 bytes in the order its text is written, two hex digits to a byte.
 * parse does the checking and reports bad text as an empty result; fromString wraps it and throws
 * instead. What string writes, parse reads back to the same bytes.
 */
#include "Engine/Foundation/Uuid.h"

#include <stdexcept>

#include <uuid/uuid.h>

namespace qm {

Uuid Uuid::random()
{
    Uuid result;
    uuid_generate_random(result.bytes.data());
    return result;
}

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    Uuid result;
    std::size_t byte = 0;
    // Digit groups have even lengths (8, 4, 4, 4, 12), so a pair never straddles a dash and i + 1
    // stays within the 36 characters checked above.
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int high = nibble(text[i]);
        int low = nibble(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "7F", high is 7 and low is 15, giving 127.
        result.bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return result;
}

Uuid Uuid::fromString(std::string_view text)
{
    auto parsed = parse(text);
    if (!parsed)
        throw std::invalid_argument("not a UUID: " + std::string(text));
    return *parsed;
}

std::string Uuid::string() const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

bool Uuid::isNil() const
{
    for (auto b : bytes)
        if (b != 0)
            return false;
    return true;
}

} // namespace qm

std::size_t std::hash<qm::Uuid>::operator()(const qm::Uuid& uuid) const noexcept
{
    std::uint64_t h = 1469598103934665603ull;
    for (auto b : uuid.bytes) {
        // The xor comes before the multiplication, so a byte's position affects the result; the
        // unsigned product wraps.
        h ^= b;
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}
