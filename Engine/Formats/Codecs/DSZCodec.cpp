/*
 * Decodes DSZ data by passing all of it to decodeDSZRecords, along with dszLongHeader and the name
 * "DSZ".
 */
#include "Engine/Formats/Codecs/DSZCodec.h"

#include "Engine/Formats/Codecs/DSZRecords.h"
#include "Engine/Formats/Codecs/ReadOnlyCodec.h"

namespace qm {

QM_READ_ONLY_CODEC(DSZCodec, "dsz", "ZSK DSZ", "ZSK", 25.5, true)

StitchSequence DSZCodec::read(ByteView data) const
{
    return decodeDSZRecords(data, dszLongHeader, "DSZ");
}

} // namespace qm
