/*
 * Shared helpers for codecs: a sniff that claims no file, a write that always throws, and a count
 * check that accepts values up to and including the maximum.
 */
#include "Engine/Formats/FormatCodec.h"

namespace qm {

bool sniffWithoutContentTest(ByteView)
{
    return false;
}

WriteResult writeUnsupported(const StitchSequence&, const WriteOptions&)
{
    throw CodecError::writeUnsupported();
}

void requireCountFits(std::int64_t value, std::int64_t maximum, CodecError::Limit limit)
{
    if (value > maximum)
        throw CodecError::limitExceeded(limit, maximum, value);
}

} // namespace qm
