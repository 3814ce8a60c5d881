/*
 * Reads FXY by passing the data and the 256-byte header length to the shared DSZ record decoder.
 */
#include "Engine/Formats/Codecs/FXYCodec.h"

#include "Engine/Formats/Codecs/DSZRecords.h"
#include "Engine/Formats/Codecs/ReadOnlyCodec.h"

namespace qm {

QM_READ_ONLY_CODEC(FXYCodec, "fxy", "Fortron FXY", "Fortron", 25.5, true)

StitchSequence FXYCodec::read(ByteView data) const
{
    return decodeDSZRecords(data, dszShortHeader, "FXY");
}

} // namespace qm
