#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Foundation/Json.h"

namespace qm {

// A flat table of what a codec registry supports, one row per format sorted by identifier,
// written as pretty-printed JSON with sorted keys.
struct FormatSupportMatrix {
    struct Row {
        std::string id;
        std::string name;
        std::string vendor;
        std::vector<std::string> extensions;
        std::string kind; // "stitch" or "object"
        bool read = false;
        bool write = false;
        bool storesColorTable = false;
        bool supportsTrim = false;
        bool supportsStop = false;
        std::optional<double> maxStitchDeltaMM;
        std::optional<std::int64_t> maxColors;
        std::optional<std::int64_t> maxStitches;

        bool operator==(const Row&) const = default;

        Json toJson() const;
        static Row fromJson(const Json& json);
    };

    std::vector<Row> formats;

    bool operator==(const FormatSupportMatrix&) const = default;

    // Rows of every registered format, stably sorted by id.
    static FormatSupportMatrix current(const CodecRegistry& registry);
    // Pretty-printed JSON with sorted keys and a final line feed.
    Bytes json() const;
    // Throws JsonDecodeError for malformed JSON or a missing required key.
    static FormatSupportMatrix decode(ByteView data);
};

} // namespace qm
