/*
 * Decodes Pfaff PCM by turning its table of two-byte colour indices into palette colours and
 * handing the stitch records to the reader shared with PCS; writing is refused.
 */
#include "Engine/Formats/Codecs/PCMCodec.h"

#include <utility>
#include <vector>

#include "Engine/Formats/Codecs/PCSRecords.h"
#include "Engine/Formats/Color/MachinePalettes.h"

namespace qm {

using namespace pcs;

const MachineFormat& PCMCodec::staticFormat()
{
    static const MachineFormat format("pcm", "Pfaff PCM", "Pfaff", {"pcm"}, MachineFormat::Kind::stitch);
    return format;
}

const FormatCapabilities& PCMCodec::staticCapabilities()
{
    static const FormatCapabilities capabilities{
        .read = true,
        .write = false,
        .maxStitches = std::nullopt,
        .maxColors = std::nullopt,
        .storesColorTable = true,
        .supportsTrim = false,
        .supportsStop = false,
        .maxStitchDeltaMM = std::nullopt,
        .maxDesignSizeMM = std::nullopt,
    };
    return capabilities;
}

bool PCMCodec::sniff(ByteView data) const
{
    return sniffWithoutContentTest(data);
}

StitchSequence PCMCodec::read(ByteView data) const
{
    // Has to come first: `count` bounds the loop over the indices, which start at byte 4, and
    // `needed` is passed on to the record reader.
    const auto [count, needed] = colorTable(data, readUInt16BE, 2);
    std::vector<ColorStop> colors;
    colors.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        colors.push_back(PfaffPCMPalette::colorStop(readUInt16BE(data, 4 + 2 * i)));
    // Here x and y begin at bytes 0 and 4 of a record and are big-endian, where PCS has them at 1
    // and 5 in little-endian order.
    return readRecords(
        data, needed, 0, 4, [](ByteView d, std::size_t at) { return readUInt24BE(d, at); }, std::move(colors));
}

WriteResult PCMCodec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    return writeUnsupported(sequence, options);
}

} // namespace qm
