/*
 * Reads GT with the shared DSZ record decoder, starting after a 512-byte header and naming GT in
 * range errors.
 */
#include "Engine/Formats/Codecs/GTCodec.h"

#include "Engine/Formats/Codecs/DSZRecords.h"
#include "Engine/Formats/Codecs/ReadOnlyCodec.h"

namespace qm {

QM_READ_ONLY_CODEC(GTCodec, "gt", "Gold Thread GT", "Gold Thread", 25.5, true)

StitchSequence GTCodec::read(ByteView data) const
{
    return decodeDSZRecords(data, dszLongHeader, "GT");
}

} // namespace qm
