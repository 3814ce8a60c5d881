#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// A 128-bit UUID. Written in the 36-character hyphenated form in upper case; parsed in
// either case.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    static Uuid random();
    static std::optional<Uuid> parse(std::string_view text);
    // Parses a UUID literal known to be valid (tests, fixed identifiers); throws otherwise.
    static Uuid fromString(std::string_view text);

    std::string string() const;
    bool isNil() const;

    friend auto operator<=>(const Uuid&, const Uuid&) = default;
    friend bool operator==(const Uuid&, const Uuid&) = default;
};

} // namespace qm

template <>
struct std::hash<qm::Uuid> {
    std::size_t operator()(const qm::Uuid& uuid) const noexcept;
};
