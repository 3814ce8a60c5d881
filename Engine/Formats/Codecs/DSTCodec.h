#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Tajima DST: a 512-byte text header and three-byte relative records (at most 12.1 mm per
// axis), balanced-ternary coded; y grows upwards in the file. Thread colours may be kept in
// optional "TC:" header lines.
class DSTCodec final : public CodecBase<DSTCodec> {
public:
    using FormatCodec::write;

    // What a record does, classified by its third byte alone.
    enum class RecordClass { stitch, jump, colorChange, end };

    // One decoded record: its movement in file orientation (y upwards) and its class.
    struct Record {
        std::int32_t dx = 0;
        std::int32_t dy = 0;
        RecordClass kind = RecordClass::stitch;
        bool operator==(const Record&) const = default;
    };

    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();

    // At least 512 bytes that begin with "LA:" and hold 0x1A among the first 512.
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    // Writes with the label "Untitled".
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
    // Writes with the design's name as the label.
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options, std::string_view name) const;

    // The header's lines as a dictionary: the first two characters of a line are its key, the
    // rest from the fourth character on its value; "TC:" lines are also kept as "TC#0", "TC#1", …
    static std::map<std::string, std::string> parseHeader(ByteView header);
    // Decodes records from `offset` to the end record (or the end of the data) into blocks;
    // the palette comes from the header's "TC#n" entries. Also reads TAP and EXY bodies.
    static StitchSequence decodeRecords(ByteView data, std::size_t offset,
                                        const std::map<std::string, std::string>& header);
    // Three bytes to a movement (file orientation, y upwards) and a class.
    static Record decodeRecord(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2);
    // A movement (file orientation) to three bytes; none when an axis lies outside -121 … 121.
    static std::optional<std::array<std::uint8_t, 3>> encodeRecord(std::int32_t dx, std::int32_t dy, RecordClass kind);
};

} // namespace qm
