#pragma once

// The fixed thread tables of the machine formats that store a colour as an index: Brother
// PEC (also inside PES), Husqvarna Viking HUS and SHV, Janome JEF and SEW, Pfaff PCM.
// Readers turn indices into palette entries; writers pick the nearest index by squared RGB
// distance over the integer channels (the lowest index wins ties).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Stitches/ColorStop.h"
#include "Engine/Stitches/RGB.h"

namespace qm {

// One row of a thread table.
struct IndexedPaletteEntry {
    std::int64_t index = 0; // the number the machine file stores
    std::string code;       // the maker's thread code, or the index as text
    std::string name;
    RGB rgb;

    bool operator==(const IndexedPaletteEntry&) const = default;
};

// Brother's 64 thread colours, indices 1…64.
struct BrotherPECPalette {
    BrotherPECPalette() = delete;

    struct Entry {
        std::int64_t index = 0;
        std::string code; // "000" means no thread code
        std::string name;
        RGB rgb;

        // The row's colour and name; the thread "Brother" with the code unless it is "000".
        ColorStop colorStop() const;

        bool operator==(const Entry&) const = default;
    };

    static const std::vector<Entry>& entries();
    // The row with that index; nothing unless 1 ≤ index ≤ 64.
    static std::optional<Entry> entry(std::int64_t index);
    // The nearest of rows 1…61 (the three appliqué rows are never chosen).
    static std::int64_t nearestIndex(const RGB& color);
};

// Husqvarna Viking HUS: 29 rows, indices 0…28.
struct HusqvarnaHUSPalette {
    HusqvarnaHUSPalette() = delete;

    static const std::vector<IndexedPaletteEntry>& entries();
    static std::optional<IndexedPaletteEntry> entry(std::int64_t index);
    // The row with thread "Husqvarna Viking"; outside the table a black "Unknown N" without thread.
    static ColorStop colorStop(std::int64_t index);
};

// Husqvarna Viking SHV: 43 rows, indices 0…42.
struct HusqvarnaSHVPalette {
    HusqvarnaSHVPalette() = delete;

    static const std::vector<IndexedPaletteEntry>& entries();
    static std::optional<IndexedPaletteEntry> entry(std::int64_t index);
    static ColorStop colorStop(std::int64_t index);
};

// Janome JEF: 78 rows, indices 1…78.
struct JanomeJEFPalette {
    JanomeJEFPalette() = delete;

    struct Entry {
        std::int64_t index = 0;
        std::string code;
        std::string name;
        RGB rgb;

        // The row's colour and name with the thread "Janome" and the row's code.
        ColorStop colorStop() const;

        bool operator==(const Entry&) const = default;
    };

    static const std::vector<Entry>& entries();
    // The row with that index; nothing unless 1 ≤ index ≤ 78.
    static std::optional<Entry> entry(std::int64_t index);
    // The nearest row, leaving out the row whose index equals `excluding` when given.
    static std::int64_t nearestIndex(const RGB& color, std::optional<std::int64_t> excluding = std::nullopt);
};

// Janome SEW: 79 rows, indices 0…78; row 0 is "Unknown".
struct JanomeSEWPalette {
    JanomeSEWPalette() = delete;

    static const std::vector<IndexedPaletteEntry>& entries();
    // The first row whose index equals the argument.
    static std::optional<IndexedPaletteEntry> entry(std::int64_t index);
    // The row at index modulo 79 (negative remainders wrap to the end of the table); row 0
    // has no thread, every other row the thread "Janome" with its code.
    static ColorStop colorStop(std::int64_t index);
    // The nearest row other than row 0 and the row whose index equals `excluding`.
    static std::int64_t nearestIndex(const RGB& color, std::optional<std::int64_t> excluding = std::nullopt);
};

// Pfaff PCM: 16 packed colours, indexed by the low four bits.
struct PfaffPCMPalette {
    PfaffPCMPalette() = delete;

    // The colour of table[index & 15], named "PCM Color " + (index + 1); no thread.
    static ColorStop colorStop(std::int64_t index);
};

} // namespace qm

template <>
struct std::hash<qm::IndexedPaletteEntry> {
    std::size_t operator()(const qm::IndexedPaletteEntry& e) const noexcept;
};
template <>
struct std::hash<qm::BrotherPECPalette::Entry> {
    std::size_t operator()(const qm::BrotherPECPalette::Entry& e) const noexcept;
};
template <>
struct std::hash<qm::JanomeJEFPalette::Entry> {
    std::size_t operator()(const qm::JanomeJEFPalette::Entry& e) const noexcept;
};
