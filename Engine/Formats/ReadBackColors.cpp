/*
 * Closes the final block, which earns an entry even without a stitch.
 */
#include "Engine/Formats/ReadBackColors.h"

namespace qm {

std::vector<RGB> ReadBackColors::finish() &&
{
    if (hasRecord_ && !hasStitch_)
        entries_.push_back(first_);
    return std::move(entries_);
}

} // namespace qm
