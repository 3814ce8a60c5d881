/*
 * Builds the capability record that read-only codecs share, with no limits on counts or design
 * size; the caller chooses the longest step and stop support.
 */
#include "Engine/Formats/Codecs/ReadOnlyCodec.h"

namespace qm {

FormatCapabilities readOnlyCapabilities(double maxStitchDeltaMM, bool supportsStop)
{
    return FormatCapabilities{
        .read = true,
        .write = false,
        .maxStitches = std::nullopt,
        .maxColors = std::nullopt,
        .storesColorTable = false,
        .supportsTrim = true,
        .supportsStop = supportsStop,
        .maxStitchDeltaMM = maxStitchDeltaMM,
        .maxDesignSizeMM = std::nullopt,
    };
}

} // namespace qm
