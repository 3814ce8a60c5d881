#include "Engine/Formats/Color/ThreadMatcher.h"

#include <algorithm>
#include <cmath>
#include <limits>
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
    return Prepared(entries).nearest(color);
}

namespace {

// The largest lightness weight SL of CIEDE2000 over mean lightnesses 0 to 100 (at 0 and 100),
// raised a little so that rounding never prunes an entry that could still win.
const double largestLightnessWeight = (1 + 0.015 * 2500 / std::sqrt(20.0 + 2500)) * (1 + 1e-9);

} // namespace

ThreadMatcher::Prepared::Prepared(const std::vector<ColorStop>& entries) : entries_(&entries)
{
    if (entries.empty())
        throw ValidationError::emptyChart();
    lab_.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ColorStop& entry = entries[i];
        if (!entry.thread || formats::isBlank(entry.thread->brand) || formats::isBlank(entry.thread->code))
            throw ValidationError::invalidThread(static_cast<std::int64_t>(i));
        lab_.emplace_back(entry.rgb);
        chroma_.push_back(std::hypot(lab_.back().a, lab_.back().b));
    }
    order_.resize(entries.size());
    for (std::size_t i = 0; i < order_.size(); ++i)
        order_[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order_.begin(), order_.end(),
                     [this](std::uint32_t x, std::uint32_t y) { return lab_[x].l < lab_[y].l; });
    lightness_.reserve(order_.size());
    for (const auto i : order_)
        lightness_.push_back(lab_[i].l);
}

ThreadMatcher::Match ThreadMatcher::Prepared::nearest(const RGB& color) const
{
    const LabColor target(color);
    const double targetChroma = std::hypot(target.a, target.b);
    std::size_t best = 0;
    bool found = false;
    double bestDistance = std::numeric_limits<double>::infinity();
    const auto consider = [&](std::uint32_t i) {
        if (found) {
            // A lower bound of the difference rules most entries out cheaply: the lightness
            // term with this pair's own weight, plus the chroma and hue terms, which are never
            // below 0.1339 (1 − max |RT| ÷ 2) of their sum; that sum is at least the a, b
            // distance over the largest weight SC = 1 + 0.045 · mean C' (C' ≤ 1.5 C).
            const LabColor& e = lab_[i];
            const double mean = (e.l + target.l) / 2 - 50;
            const double lightnessWeight = 1 + 0.015 * mean * mean / std::sqrt(20 + mean * mean);
            const double dl = (e.l - target.l) / lightnessWeight;
            const double da = e.a - target.a;
            const double db = e.b - target.b;
            const double chromaWeight = 1 + 0.03375 * (chroma_[i] + targetChroma);
            const double bound = dl * dl + 0.1339 * (da * da + db * db) / (chromaWeight * chromaWeight);
            if (bound * (1 - 1e-9) > bestDistance * bestDistance)
                return;
        }
        const double d = CIEDE2000::distance(target, lab_[i]);
        // Of equal differences the earlier entry wins, as in a scan in list order.
        if (!found || d < bestDistance || (d == bestDistance && i < best)) {
            found = true;
            best = i;
            bestDistance = d;
        }
    };
    const auto ruledOut = [&](double lightness) {
        return std::abs(lightness - target.l) / largestLightnessWeight > bestDistance;
    };
    // Outward from the target's lightness, the nearer side first.
    std::size_t up = static_cast<std::size_t>(std::lower_bound(lightness_.begin(), lightness_.end(), target.l) -
                                              lightness_.begin());
    std::size_t down = up;
    bool upOpen = up < order_.size();
    bool downOpen = down > 0;
    while (upOpen || downOpen) {
        const bool takeUp = upOpen && (!downOpen || lightness_[up] - target.l <= target.l - lightness_[down - 1]);
        if (takeUp) {
            if (ruledOut(lightness_[up])) {
                upOpen = false;
                continue;
            }
            consider(order_[up]);
            upOpen = ++up < order_.size();
        } else {
            if (ruledOut(lightness_[down - 1])) {
                downOpen = false;
                continue;
            }
            consider(order_[down - 1]);
            downOpen = --down > 0;
        }
    }
    return Match{static_cast<std::int64_t>(best), (*entries_)[best], bestDistance};
}

} // namespace qm

std::size_t std::hash<qm::ThreadMatcher::Match>::operator()(const qm::ThreadMatcher::Match& match) const noexcept
{
    std::size_t seed = std::hash<std::int64_t>()(match.index);
    seed ^= std::hash<qm::ColorStop>()(match.colorStop) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    seed ^= std::hash<double>()(match.deltaE + 0.0) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
