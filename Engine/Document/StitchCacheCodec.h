#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Stitches/ColorStop.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// The binary stitch cache of a design package ("stitches.bin"): the blocks of a stitch
// sequence in a compact little-endian form. The palette is not stored; the design's own
// palette is supplied when decoding.
//
//   "QMST", u16 version 1, u16 0, u32 block count, u32 record total, u64 0,
//   then per block: i32 colour index, u32 record count, records of u8 kind, i32 x, i32 y.
struct StitchCacheCodec {
    class Error : public qm::Error {
    public:
        enum class Case { unsupportedVersion, badKind, badMagic, truncated };

        static Error unsupportedVersion(std::uint16_t version);
        static Error badKind(std::uint8_t kind);
        static Error badMagic();
        static Error truncated();

        Case kind() const { return case_; }
        // unsupportedVersion: the version read; badKind: the kind code read.
        std::uint32_t value() const { return value_; }

        bool operator==(const Error& other) const { return case_ == other.case_ && value_ == other.value_; }
        std::string caseText() const override;

    private:
        explicit Error(Case c, std::uint32_t value = 0) : case_(c), value_(value) {}
        Case case_;
        std::uint32_t value_ = 0;
    };

    static constexpr std::size_t headerSize = 24;
    static constexpr std::uint16_t version = 1;

    // The cache bytes of the sequence's blocks; nothing when the sequence lies beyond the
    // format's limits (more than 2^32 - 1 blocks or records, or a colour index outside the
    // signed 32-bit range), so no partial cache is ever produced.
    static std::optional<Bytes> encode(const StitchSequence& sequence);
    // The blocks of a cache with the given palette; throws StitchCacheCodec::Error.
    static StitchSequence decode(ByteView data, const std::vector<ColorStop>& colors);
};

} // namespace qm
