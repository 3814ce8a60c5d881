/*
 * Decodes the whole file with DSTCodec's record decoder, starting at byte 0; the read-only macro
 * supplies the rest.
 */
#include "Engine/Formats/Codecs/TAPCodec.h"

#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/Codecs/ReadOnlyCodec.h"

namespace qm {

QM_READ_ONLY_CODEC(TAPCodec, "tap", "Happy TAP", "Happy", 12.1, true)

StitchSequence TAPCodec::read(ByteView data) const
{
    return DSTCodec::decodeRecords(data, 0, {});
}

} // namespace qm
