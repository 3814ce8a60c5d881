#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Singer / Poem / Huskygram CSD: an 8-byte signature, a 16-colour thread table, a colour-order
// table and 3-byte relative records (sign bits in the control byte). Every byte after the
// signature is scrambled by its file offset with two fixed tables.
class CSDCodec final : public CodecBase<CSDCodec> {
public:
    using FormatCodec::write;

    static constexpr std::size_t subtractTableSize = 479;
    static constexpr std::size_t xorTableSize = 501;

    // The two scramble tables, built once from the format's generator.
    struct ScrambleTables {
        std::array<std::uint8_t, subtractTableSize> subtract{};
        std::array<std::uint8_t, xorTableSize> exclusiveOr{};
    };
    static const ScrambleTables& scrambleTables();

    // One plain byte to its stored form at a file offset (≥ 8), and back.
    static std::uint8_t scramble(std::uint8_t plain, std::size_t offset);
    static std::uint8_t unscramble(std::uint8_t stored, std::size_t offset);

    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();

    // At least 75 bytes, byte 0 is 0x7C and byte 2 is 0xC3.
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
