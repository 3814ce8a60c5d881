/*
 * Groups similar colours into a few centres and splits a label grid into connected areas; the two
 * jobs share no state. Colour clustering starts with a median cut, refines the centres in repeated
 * passes and ends with one more nearest-centre assignment. Distances are measured in Lab but means
 * are taken in RGB, so each new mean is converted to Lab before it is compared again.
 */
#include "Engine/Artwork/RasterGrid.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Engine/Formats/Color/LabColor.h"

#include "Engine/Foundation/Cancellation.h"

namespace qm::raster {

namespace {

// Packs the channels with red highest, so distinct colours get distinct numbers: (1, 2, 3) becomes
// 65536 + 512 + 3 = 66051.
std::uint32_t key(const RGB& c) { return static_cast<std::uint32_t>(c.r) << 16 | c.g << 8 | c.b; }

std::array<double, 3> labOf(const RGB& c)
{
    const LabColor lab(c);
    return {lab.l, lab.a, lab.b};
}

// The root is left out because the results are only compared with each other.
double squared(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

// Keeps the Lab value beside the colour so that it is converted once, not at every comparison.
struct Swatch {
    RGB rgb;
    std::array<double, 3> lab;
    std::int64_t count;
};

// An upper bound; the loop ends sooner once no assignment changes.
constexpr int lloydPasses = 8;

// Median cut in Lab to at most `count` colours, then Lloyd passes assigning every unique
// colour to the nearest centre (Euclidean Lab distance).
std::vector<RGB> freePalette(const std::vector<Swatch>& swatches, std::int64_t count, std::vector<std::size_t>& assignment)
{
    struct Box {
        std::vector<std::size_t> members;
    };
    std::vector<Box> boxes(1);
    for (std::size_t i = 0; i < swatches.size(); ++i)
        boxes[0].members.push_back(i);
    while (static_cast<std::int64_t>(boxes.size()) < count) {
        checkCancellation();
        // The box with the widest spread on any axis is split at its weighted median.
        double widest = 0;
        // The value one past the last box means nothing can be split. Because a spread must exceed
        // 0, boxes whose colours coincide in Lab are left whole.
        std::size_t pick = boxes.size();
        int axis = 0;
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].members.size() < 2)
                continue;
            for (int a = 0; a < 3; ++a) {
                double lo = INFINITY, hi = -INFINITY;
                for (std::size_t m : boxes[b].members) {
                    lo = std::min(lo, swatches[m].lab[a]);
                    hi = std::max(hi, swatches[m].lab[a]);
                }
                if (hi - lo > widest) {
                    widest = hi - lo;
                    pick = b;
                    axis = a;
                }
            }
        }
        // Fewer distinct colours than `count` end the cut early, with fewer centres than asked
        // for.
        if (pick == boxes.size())
            break;
        auto& members = boxes[pick].members;
        // Equal axis values fall back to the packed colour, since std::sort does not keep the
        // order of equal elements.
        std::sort(members.begin(), members.end(), [&](std::size_t x, std::size_t y) {
            if (swatches[x].lab[axis] != swatches[y].lab[axis])
                return swatches[x].lab[axis] < swatches[y].lab[axis];
            return key(swatches[x].rgb) < key(swatches[y].rgb);
        });
        std::int64_t total = 0;
        for (std::size_t m : members)
            total += swatches[m].count;
        std::int64_t running = 0;
        std::size_t cut = 1;
        // Stops before the last member, so both halves keep at least one colour. With counts 5, 1,
        // 1, 1 the total is 8; after the first colour 5 × 2 reaches 8, so the cut falls at 1 and
        // the other three move to the new box.
        for (std::size_t i = 0; i + 1 < members.size(); ++i) {
            running += swatches[members[i]].count;
            cut = i + 1;
            if (running * 2 >= total)
                break;
        }
        // The tail is copied out before the resize discards it. `members` refers into `boxes`, so
        // it must not be used after the push_back, which can move the storage.
        Box upper;
        upper.members.assign(members.begin() + static_cast<std::ptrdiff_t>(cut), members.end());
        members.resize(cut);
        boxes.push_back(std::move(upper));
    }
    std::vector<std::array<double, 3>> centres;
    std::vector<RGB> colors;
    for (const auto& box : boxes) {
        MeanColor mean;
        for (std::size_t m : box.members)
            mean.add(swatches[m].rgb, static_cast<double>(swatches[m].count));
        colors.push_back(mean.value());
        centres.push_back(labOf(colors.back()));
    }
    assignment.assign(swatches.size(), 0);
    for (int pass = 0; pass < lloydPasses; ++pass) {
        checkCancellation();
        bool changed = false;
        for (std::size_t i = 0; i < swatches.size(); ++i) {
            std::size_t best = 0;
            double bestDistance = INFINITY;
            for (std::size_t c = 0; c < centres.size(); ++c) {
                const double d = squared(swatches[i].lab, centres[c]);
                // The strict comparison gives a tie to the centre with the lower index.
                if (d < bestDistance) {
                    bestDistance = d;
                    best = c;
                }
            }
            // The first pass counts as a change in any case: the assignment starts as all zeros
            // and could otherwise look settled before the centres had been updated once.
            changed = changed || assignment[i] != best || pass == 0;
            assignment[i] = best;
        }
        if (!changed)
            break;
        std::vector<MeanColor> means(centres.size());
        for (std::size_t i = 0; i < swatches.size(); ++i)
            means[assignment[i]].add(swatches[i].rgb, static_cast<double>(swatches[i].count));
        // A centre that attracted no colour keeps its old value; its mean would divide by zero.
        for (std::size_t c = 0; c < centres.size(); ++c)
            if (means[c].weight > 0) {
                colors[c] = means[c].value();
                centres[c] = labOf(colors[c]);
            }
    }
    return colors;
}

} // namespace

RGB MeanColor::value() const
{
    // Needs a non-zero weight. Halves round away from zero: red 10 and 13 at equal weight average
    // 11.5 and give 12.
    auto ch = [&](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v / weight), 0L, 255L)); };
    return RGB(ch(r), ch(g), ch(b));
}

Clustering clusterColors(const std::vector<WeightedColor>& colors, std::int64_t count)
{
    std::vector<Swatch> swatches;
    swatches.reserve(colors.size());
    for (const auto& c : colors)
        swatches.push_back(Swatch{c.rgb, labOf(c.rgb), c.count});
    // Stops here because the median cut starts from one box, which for empty input would have no
    // weight to average.
    Clustering out;
    if (swatches.empty())
        return out;
    out.centres = freePalette(swatches, count, out.assignment);
    // Every colour goes to its nearest final centre.
    std::vector<std::array<double, 3>> labs;
    for (const RGB& c : out.centres)
        labs.push_back(labOf(c));
    // The last Lloyd pass may move the centres after it has assigned the colours, so the
    // assignment is worked out again against the final ones.
    for (std::size_t i = 0; i < swatches.size(); ++i) {
        double best = INFINITY;
        for (std::size_t c = 0; c < labs.size(); ++c) {
            const double d = squared(swatches[i].lab, labs[c]);
            if (d < best) {
                best = d;
                out.assignment[i] = c;
            }
        }
    }
    return out;
}

// Flood fill with an explicit stack, so a large area cannot exhaust the call stack. Negative
// labels form components like the others, and callers must skip them if they want only colours.
// `labels` must hold width × height entries.
Components components(std::int64_t width, std::int64_t height, const std::vector<std::int64_t>& labels)
{
    Components out;
    const auto w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
    out.of.assign(labels.size(), -1);
    std::vector<std::int32_t> stack;
    for (std::int32_t y = 0; y < h; ++y) {
        checkCancellation();
        for (std::int32_t x = 0; x < w; ++x) {
            const std::int32_t start = y * w + x;
            if (out.of[static_cast<std::size_t>(start)] >= 0)
                continue;
            const auto id = static_cast<std::int32_t>(out.label.size());
            const std::int64_t label = labels[static_cast<std::size_t>(start)];
            out.label.push_back(label);
            out.pixels.emplace_back();
            // This reference stays valid while the component is filled, as `out.pixels` grows only
            // when the next one starts.
            auto& members = out.pixels.back();
            out.of[static_cast<std::size_t>(start)] = id;
            stack.assign(1, start);
            while (!stack.empty()) {
                const std::int32_t p = stack.back();
                stack.pop_back();
                members.push_back(p);
                const std::int32_t px = p % w, py = p / w;
                const std::int32_t neighbours[4] = {px > 0 ? p - 1 : -1, px + 1 < w ? p + 1 : -1, py > 0 ? p - w : -1,
                                                    py + 1 < h ? p + w : -1};
                for (std::int32_t q : neighbours)
                    if (q >= 0 && out.of[static_cast<std::size_t>(q)] < 0 && labels[static_cast<std::size_t>(q)] == label) {
                        // Marked when pushed, not when popped; otherwise a pixel reached from two
                        // sides would be listed twice.
                        out.of[static_cast<std::size_t>(q)] = id;
                        stack.push_back(q);
                    }
            }
            // The stack visits pixels out of order, so sorting restores the ascending order.
            std::sort(members.begin(), members.end());
        }
    }
    return out;
}

} // namespace qm::raster
