/*
 * Reads EXY by checking that the 256-byte header is present and then handing the records after it
 * to the DST decoder, whose record layout it shares.
 */
#include "Engine/Formats/Codecs/EXYCodec.h"

#include <cstdint>

#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/Codecs/ReadOnlyCodec.h"

namespace qm {

namespace {

constexpr std::size_t exyHeader = 256;

} // namespace

QM_READ_ONLY_CODEC(EXYCodec, "exy", "Eltac EXY", "Eltac", 12.1, true)

StitchSequence EXYCodec::read(ByteView data) const
{
    if (data.size() < exyHeader)
        throw CodecError::truncated(std::int64_t(exyHeader), std::int64_t(data.size()));
    return DSTCodec::decodeRecords(data, exyHeader, {});
}

} // namespace qm
