#include "Engine/Formats/Color/ThreadMatcher.h"

#include <optional>

#include "Engine/Formats/Color/BlankText.h"
#include "Engine/Formats/Color/CIEDE2000.h"
#include "Engine/Formats/Color/LabColor.h"
#include "Engine/Foundation/Text.h"

namespace qm {

std::string ThreadMatcher::ValidationError::caseText() const
{
    switch (case_) {
    case Case::invalidThread:
        return caseWithPayload("invalidThread", formatInteger(position_));
    case Case::emptyChart:
        break;
    }
    return "emptyChart";
}

ThreadMatcher::Match ThreadMatcher::nearest(const RGB& color, const std::vector<ColorStop>& entries)
{
    if (entries.empty())
        throw ValidationError::emptyChart();

    const LabColor target(color);
    std::optional<std::size_t> best;
    double bestDistance = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ColorStop& entry = entries[i];
        if (!entry.thread || formats::isBlank(entry.thread->brand) || formats::isBlank(entry.thread->code))
            throw ValidationError::invalidThread(static_cast<std::int64_t>(i));
        const double d = CIEDE2000::distance(target, LabColor(entry.rgb));
        if (!best || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return Match{static_cast<std::int64_t>(*best), entries[*best], bestDistance};
}

} // namespace qm

std::size_t std::hash<qm::ThreadMatcher::Match>::operator()(const qm::ThreadMatcher::Match& match) const noexcept
{
    std::size_t seed = std::hash<std::int64_t>()(match.index);
    seed ^= std::hash<qm::ColorStop>()(match.colorStop) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    seed ^= std::hash<double>()(match.deltaE + 0.0) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
