#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Engine/Foundation/Json.h"

namespace qm {

// A display colour of three bytes.
struct RGB {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    constexpr RGB() = default;
    constexpr RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) : r(r), g(g), b(b) {}

    // Reads "#RRGGBB" or "RRGGBB" (hex digits in either case); nothing for any other text.
    static std::optional<RGB> fromHex(std::string_view text);
    // "#RRGGBB" with upper-case digits.
    std::string hex() const;

    bool operator==(const RGB&) const = default;

    Json toJson() const;
    static RGB fromJson(const Json& json);
};

} // namespace qm

template <>
struct std::hash<qm::RGB> {
    std::size_t operator()(const qm::RGB& c) const noexcept;
};
