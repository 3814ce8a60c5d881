/*
 * Turns a key into cache file names; hashing the hint keeps the characters of a file's extension
 * out of them.
 */
#include "Render/Thumbnails/ThumbnailKey.h"

#include "Engine/Foundation/Text.h"
#include "Platform/Crypto/Sha256.h"

namespace qm {

std::string ThumbnailKey::fileStem() const
{
    return "v2-" + contentHash + "-" + sha256Hex(decoderHint);
}

std::string ThumbnailKey::fileName() const
{
    return fileStem() + "-" + formatInteger(sizePx) + ".png";
}

std::string ThumbnailKey::summaryFileName() const
{
    return fileStem() + ".json";
}

} // namespace qm
