#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Foundation/Json.h"

namespace qm {

// The identity of one file format.
struct MachineFormat {
    // What a file of the format holds.
    enum class Kind {
        stitch, // a machine file of stitch records
        object, // a file that keeps editable design objects (the native document only)
    };

    std::string id;                      // unique within a registry: "dst", "pes", "10o"
    std::string name;                    // "Tajima DST"
    std::string vendor;                  // "Tajima"
    std::vector<std::string> extensions; // without the dot, lower case
    Kind kind = Kind::stitch;

    MachineFormat() = default;
    // Lower-cases every extension (Unicode, whole string); keeps order and duplicates.
    MachineFormat(std::string id, std::string name, std::string vendor, std::vector<std::string> extensions,
                  Kind kind);

    bool operator==(const MachineFormat&) const = default;

    // Decoding keeps every string exactly as the JSON holds it, extensions included.
    Json toJson() const;
    static MachineFormat fromJson(const Json& json);

    // The record of the native .qmdesign document: id "qmdesign", "Quillmarsh Design" by
    // "Quillmarsh", extension "qmdesign", kind object. No codec reads or writes it, so it is
    // not in the codec registry; loaders and the library use it for native files. Built
    // once, safe from any thread.
    static const MachineFormat& native();

    static std::string_view rawValue(Kind kind);
    // Exact, case-sensitive match of the raw value.
    static std::optional<Kind> kindFromRawValue(std::string_view text);
};

template <>
struct EnumTexts<MachineFormat::Kind> {
    static constexpr std::pair<MachineFormat::Kind, std::string_view> entries[] = {
        {MachineFormat::Kind::stitch, "stitch"}, {MachineFormat::Kind::object, "object"}};
};

} // namespace qm

template <>
struct std::hash<qm::MachineFormat> {
    std::size_t operator()(const qm::MachineFormat& format) const noexcept;
};
