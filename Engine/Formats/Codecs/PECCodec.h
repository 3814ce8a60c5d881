#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Formats/CompatibilityReport.h"
#include "Engine/Formats/FormatCodec.h"
#include "Engine/Stitches/ColorStop.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// Brother PEC: "#PEC0001" followed by one PEC section. The section (label, list of Brother
// palette indices, stitch stream, monochrome thumbnails) is also embedded in every PES file;
// readSection and writeSection serve both codecs. Little-endian, units of 0.1 mm.
class PECCodec : public CodecBase<PECCodec> {
public:
    // A decoded section.
    struct ReadResult {
        StitchSequence sequence;
        std::vector<std::int64_t> paletteIndices; // as stored, repeats (stops) included
        std::string label;
        std::vector<Bytes> thumbnails; // the whole design first, then one per palette entry

        bool operator==(const ReadResult&) const = default;
    };

    // An encoded section.
    struct SectionResult {
        Bytes data;
        std::vector<std::int64_t> paletteIndices;

        bool operator==(const SectionResult&) const = default;
    };

    // The palette-index list holds at most this many entries (its count byte 0xFF means none).
    static constexpr std::int64_t maxPaletteEntries = 255;
    // Size of the fixed part of a section before its stitch stream.
    static constexpr std::size_t sectionHeaderSize = 528;

    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();

    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    using FormatCodec::write;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options, const std::string& name) const;

    // Decodes the section that starts `at` bytes into `data`. The override colours, when given,
    // colour the section's colour slots in order; the Brother palette colours the rest.
    static ReadResult readSection(ByteView data, std::size_t at,
                                  const std::optional<std::vector<ColorStop>>& colorsOverride = std::nullopt);

    // Encodes a sequence that has been through the preflight, adding the palette losses to
    // `report`. Throws CodecError::limitExceeded(maxColors, 255, n) when the blocks and stops
    // need more palette entries than the count byte can state, and CodecError::corrupt when a
    // move or the stitch stream does not fit its field.
    static SectionResult writeSection(const StitchSequence& prepared, const std::string& name,
                                      CompatibilityReport& report);
    // The palette-index list of writeSection, with its check and losses; `stopsPerBlock`,
    // when given, gets the number of stops in each block.
    static std::vector<std::int64_t> paletteIndices(const StitchSequence& prepared, CompatibilityReport& report,
                                                    std::vector<std::int64_t>* stopsPerBlock = nullptr);
    // The section's bytes appended to `out`, given the list paletteIndices made.
    static void appendSection(Bytes& out, const StitchSequence& prepared, const std::string& name,
                              const std::vector<std::int64_t>& paletteIndices);
    // Room enough for the section of a design with that many palette entries.
    static std::size_t sectionSizeBound(const StitchSequence& prepared, std::size_t paletteEntries);

private:
    static std::size_t streamSizeBound(std::size_t records, std::size_t blocks);
};

} // namespace qm
