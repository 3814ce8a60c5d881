#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Stitches/RGB.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// The Bernina thread list written beside an EXP file (extension "inf"): one thread per colour
// segment of the EXP file, big-endian records.
struct BerninaINF {
    struct Entry {
        RGB rgb;
        std::uint16_t needle = 1; // 1-based
        std::string brand;
        std::string name; // thread name or code

        bool operator==(const Entry&) const = default;
    };

    BerninaINF() = delete;

    // One entry per colour segment of the EXP file written from the sequence; never fails.
    static std::vector<Entry> entries(const StitchSequence& sequence);
    // The INF file; texts are cut to 63 bytes (whole characters), NUL characters left out.
    static Bytes encode(const std::vector<Entry>& entries);
    // Reads an INF file; throws CodecError.
    static std::vector<Entry> decode(ByteView data);
};

} // namespace qm

template <>
struct std::hash<qm::BerninaINF::Entry> {
    std::size_t operator()(const qm::BerninaINF::Entry& entry) const noexcept;
};
