#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Engine/Foundation/Json.h"
#include "Engine/Stitches/RGB.h"

namespace qm {

// A commercial thread: brand and the brand's colour code, both kept as given.
struct ThreadRef {
    std::string brand;
    std::string code;

    bool operator==(const ThreadRef&) const = default;

    Json toJson() const;
    static ThreadRef fromJson(const Json& json);
};

// One palette entry: a display colour with an optional name and thread.
struct ColorStop {
    RGB rgb;
    std::optional<std::string> name = std::nullopt;
    std::optional<ThreadRef> thread = std::nullopt;

    bool operator==(const ColorStop&) const = default;

    // "rgb" is required; "name" and "thread" are written only when present.
    Json toJson() const;
    static ColorStop fromJson(const Json& json);
};

} // namespace qm

template <>
struct std::hash<qm::ThreadRef> {
    std::size_t operator()(const qm::ThreadRef& t) const noexcept;
};
template <>
struct std::hash<qm::ColorStop> {
    std::size_t operator()(const qm::ColorStop& c) const noexcept;
};
