// Runs every registered codec's content test and reader on the input. Readers may only
// return a sequence or throw CodecError; anything else (a crash, another exception, a hang,
// a huge allocation) is a finding.

#include <cstddef>
#include <cstdint>

#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Codecs/BerninaINF.h"
#include "Engine/Formats/Codecs/BerninaIcon.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/Codecs/EXPCodec.h"
#include "Engine/Formats/Codecs/HUSCompression.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const qm::CodecRegistry registry = qm::CodecRegistry::standard();
    static const std::vector<qm::MachineFormat> formats = registry.formats();
    const qm::ByteView bytes(data, size);
    registry.sniff(bytes);
    for (const auto& format : formats) {
        const auto codec = registry.codecForFormatID(format.id);
        // Every content test, not only those before the first match.
        codec->sniff(bytes);
        if (!codec->capabilities().read)
            continue;
        try {
            codec->read(bytes);
        } catch (const qm::CodecError&) {
        }
    }
    // The DST body decoder is shared with other readers that start it at other offsets.
    try {
        qm::DSTCodec::decodeRecords(bytes, 0, {});
    } catch (const qm::CodecError&) {
    }
    // The Bernina companion files written beside EXP files.
    try {
        qm::BerninaINF::decode(bytes);
    } catch (const qm::CodecError&) {
    }
    qm::BerninaIcon::pixels(bytes);
    // The HUS and VIP stream code on its own, with a bound like the readers' record limit.
    try {
        qm::HUSCompression::decompress(bytes, 1 << 16);
    } catch (const qm::HUSCompression::Error&) {
    }
    qm::EXPCodec::looksLikeStitchData(bytes);
    return 0;
}
