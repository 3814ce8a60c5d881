#include "Engine/Formats/ReadBackColors.h"

namespace qm {

void ReadBackColors::record(bool isStitch, const RGB& rgb)
{
    if (!hasRecord_) {
        hasRecord_ = true;
        first_ = rgb;
    }
    if (isStitch && !hasStitch_) {
        hasStitch_ = true;
        entries_.push_back(rgb);
    }
}

void ReadBackColors::colorChange()
{
    if (hasStitch_)
        hasRecord_ = hasStitch_ = false;
}

std::vector<RGB> ReadBackColors::finish() &&
{
    if (hasRecord_ && !hasStitch_)
        entries_.push_back(first_);
    return std::move(entries_);
}

} // namespace qm
