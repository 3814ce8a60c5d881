#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "Engine/Foundation/Json.h"
#include "Engine/Formats/FSize.h"

namespace qm {

// What a codec can do and what its format can hold. An absent limit means the format sets
// none. The write preflight is the one place that applies these limits to a sequence.
struct FormatCapabilities {
    bool read = false;
    bool write = false;
    std::optional<std::int64_t> maxStitches;   // most records (of every kind) in a file
    std::optional<std::int64_t> maxColors;     // most thread colours in a file
    bool storesColorTable = false;             // the file keeps the thread colours
    bool supportsTrim = false;
    bool supportsStop = false;                 // may share its bytes with the colour change
    std::optional<double> maxStitchDeltaMM;    // longest move of one record along either axis
    std::optional<FSize> maxDesignSizeMM;      // largest design, in millimetres

    bool operator==(const FormatCapabilities&) const = default;

    // Absent optional fields are left out; every other key is required when decoding.
    Json toJson() const;
    static FormatCapabilities fromJson(const Json& json);
};

} // namespace qm

template <>
struct std::hash<qm::FormatCapabilities> {
    std::size_t operator()(const qm::FormatCapabilities& capabilities) const noexcept;
};
