#pragma once

// How a vector path becomes stitches. The path conversion itself lives with the editing
// operations; the mapping is here because imported shapes choose theirs by default.

#include <array>
#include <optional>
#include <string_view>

namespace qm::VectorPathConversion {

// Raw values equal the case names.
enum class Mapping { automatic, run, satin, fill, outline };

inline constexpr std::array<Mapping, 5> allMappings{Mapping::automatic, Mapping::run, Mapping::satin,
                                                   Mapping::fill, Mapping::outline};

inline std::string_view rawValue(Mapping mapping)
{
    switch (mapping) {
    case Mapping::automatic: return "automatic";
    case Mapping::run: return "run";
    case Mapping::satin: return "satin";
    case Mapping::fill: return "fill";
    case Mapping::outline: return "outline";
    }
    return {};
}

inline std::optional<Mapping> mappingFromRaw(std::string_view text)
{
    for (Mapping mapping : allMappings)
        if (rawValue(mapping) == text)
            return mapping;
    return std::nullopt;
}

} // namespace qm::VectorPathConversion
