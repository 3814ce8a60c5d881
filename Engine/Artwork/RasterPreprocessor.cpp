/*
 * Reduces a picture to a small palette, one label per pixel and a list of connected regions. After
 * optional smoothing, each opaque colour is matched to a palette entry, and from then on the label
 * array carries the state: merging, edge folding, speck removal and hole filling each rewrite it
 * in turn. The order matters, since a speck dropped to transparent can then be filled as part of a
 * hole. Palette numbers are compacted only after the last cleanup step, and the regions are taken
 * from those final labels.
 */
#include "Engine/Artwork/RasterPreprocessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

#include "Engine/Artwork/RasterGrid.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Formats/Color/CIEDE2000.h"
#include "Engine/Formats/Color/LabColor.h"
#include "Engine/Generation/GenerationError.h"

namespace qm {

namespace {

using Pixel = RasterPreprocessor::Pixel;

// Red sits in the highest bits, so ascending keys order colours by red, then green, then blue.
std::uint32_t key(const RGB& c) { return static_cast<std::uint32_t>(c.r) << 16 | c.g << 8 | c.b; }
// Undoes `key`: each cast keeps only the lowest eight bits of the shifted value.
RGB fromKey(std::uint32_t k)
{
    return RGB(static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k));
}

// The label of a transparent pixel. It is negative, so the steps below test for colour with `l >=
// 0`.
const std::int64_t none = -1;

} // namespace

RasterPreprocessor::Result RasterPreprocessor::process(std::int64_t width, std::int64_t height,
                                                       const std::vector<Pixel>& pixels, const Settings& settings,
                                                       const std::optional<std::vector<ColorStop>>& lockedPalette)
{
    // Both sides are bounded before they are multiplied, so an oversized side is rejected without
    // the product being computed.
    const bool sizesValid = width >= 1 && height >= 1 && width <= maximumPixels && height <= maximumPixels &&
                            width * height <= maximumPixels &&
                            static_cast<std::int64_t>(pixels.size()) == width * height;
    // An alpha threshold of at least 1 keeps fully transparent pixels from counting as opaque. The
    // finite checks turn away NaN and infinity.
    const bool settingsValid =
        settings.colorCount >= 1 && settings.colorCount <= 16 && settings.minimumRegionPixels >= 1 &&
        settings.minimumRegionPixels <= maximumPixels && settings.maximumHolePixels >= 0 &&
        settings.maximumHolePixels <= maximumPixels && settings.alphaThreshold >= 1 &&
        std::isfinite(settings.mergeSimilarDeltaE) && settings.mergeSimilarDeltaE >= 0 &&
        settings.mergeSimilarDeltaE <= 100 && std::isfinite(settings.foldEdgeShadesAbove) &&
        settings.foldEdgeShadesAbove >= 0 && settings.foldEdgeShadesAbove <= 1;
    if (!sizesValid || !settingsValid)
        throw GenerationError::invalidParameter(kRasterLimitsMessage);
    // No palette at all means the colours are chosen freely. A palette that is given but empty is
    // refused, as the nearest-entry search would have nothing to point at.
    if (lockedPalette && (lockedPalette->empty() || lockedPalette->size() > 32))
        throw GenerationError::invalidParameter(kLockedPaletteMessage);

    const auto w = width, h = height;
    const auto n = static_cast<std::size_t>(w * h);
    std::vector<bool> opaque(n);
    std::vector<RGB> colors(n);
    // Alpha is reduced to a yes or no here and is not read again, so partly transparent pixels
    // above the threshold count as solid.
    for (std::size_t i = 0; i < n; ++i) {
        opaque[i] = pixels[i].alpha >= settings.alphaThreshold;
        colors[i] = pixels[i].color;
    }

    if (settings.denoise) {
        // Results go into a copy, so each median sees the unfiltered neighbours and not those
        // already smoothed.
        std::vector<RGB> filtered = colors;
        for (std::int64_t y = 0; y < h; ++y) {
            checkCancellation();
            for (std::int64_t x = 0; x < w; ++x) {
                const auto i = static_cast<std::size_t>(y * w + x);
                if (!opaque[i])
                    continue;
                std::array<std::uint8_t, 9> r{}, g{}, b{};
                int count = 0;
                for (std::int64_t dy = -1; dy <= 1; ++dy)
                    for (std::int64_t dx = -1; dx <= 1; ++dx) {
                        const std::int64_t nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                            continue;
                        const auto j = static_cast<std::size_t>(ny * w + nx);
                        // Transparent neighbours are left out so their colour cannot bleed into
                        // the edge. The centre pixel is opaque, so `count` is at least 1.
                        if (!opaque[j])
                            continue;
                        r[count] = colors[j].r;
                        g[count] = colors[j].g;
                        b[count] = colors[j].b;
                        ++count;
                    }
                // Sorts only the filled part of the array; the remaining zeros would pull the
                // median down. An even count takes the upper middle value: 10, 20, 30, 40 gives
                // index 2, which is 30. Channels are handled separately, so the result may be a
                // colour that no pixel in the window had.
                auto median = [&](std::array<std::uint8_t, 9>& values) {
                    std::sort(values.begin(), values.begin() + count);
                    return values[static_cast<std::size_t>(count / 2)];
                };
                filtered[i] = RGB(median(r), median(g), median(b));
            }
        }
        colors = std::move(filtered);
    }

    // Unique colours with their pixel counts, in ascending colour order (deterministic).
    std::map<std::uint32_t, std::int64_t> histogram;
    for (std::size_t i = 0; i < n; ++i)
        if (opaque[i])
            ++histogram[key(colors[i])];

    std::vector<ColorStop> palette;
    std::unordered_map<std::uint32_t, std::int64_t> indexOf;
    if (lockedPalette) {
        palette = *lockedPalette;
        // Nearest entry by squared RGB distance, unlike the free palette, which compares in Lab. A
        // tie goes to the earlier entry. Entries that match nothing stay for now and are dropped
        // when the palette is compacted.
        for (const auto& [k, count] : histogram) {
            const RGB c = fromKey(k);
            std::int64_t best = 0;
            std::int64_t bestDistance = INT64_MAX;
            for (std::size_t e = 0; e < palette.size(); ++e) {
                const std::int64_t dr = c.r - palette[e].rgb.r, dg = c.g - palette[e].rgb.g, db = c.b - palette[e].rgb.b;
                const std::int64_t d = dr * dr + dg * dg + db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = static_cast<std::int64_t>(e);
                }
            }
            indexOf[k] = best;
        }
    } else if (!histogram.empty()) {
        std::vector<raster::WeightedColor> swatches;
        swatches.reserve(histogram.size());
        for (const auto& [k, count] : histogram)
            swatches.push_back(raster::WeightedColor{fromKey(k), count});
        const auto clustering = raster::clusterColors(swatches, settings.colorCount);
        // Centres and palette entries share the same order, so an assignment from the clustering
        // is directly a palette index.
        for (const RGB& c : clustering.centres)
            palette.push_back(ColorStop{c});
        for (std::size_t i = 0; i < swatches.size(); ++i)
            indexOf[key(swatches[i].rgb)] = static_cast<std::int64_t>(clustering.assignment[i]);
    }
    // The histogram was built from the same opaque pixels, so each colour looked up here has an
    // entry. With no opaque pixel the labels all stay negative and the result has no regions.
    std::vector<std::int64_t> labels(n, none);
    for (std::size_t i = 0; i < n; ++i)
        if (opaque[i])
            labels[i] = indexOf.at(key(colors[i]));

    // Look-alike colours: the closest pair under the threshold merges until none is left.
    if (settings.mergeSimilarDeltaE > 0 && palette.size() > 1) {
        // Pixels per entry, which decide both which colour survives a merge and how much each
        // weighs in the mean.
        std::vector<std::int64_t> counts(palette.size(), 0);
        for (auto l : labels)
            if (l >= 0)
                ++counts[static_cast<std::size_t>(l)];
        std::vector<bool> alive(palette.size(), true);
        // Maps each original entry to its survivor, so the labels need rewriting only once, after
        // all merges. If 2 joins 1 and 1 then joins 0, the map ends as 0, 0, 0.
        std::vector<std::int64_t> target(palette.size());
        for (std::size_t i = 0; i < target.size(); ++i)
            target[i] = static_cast<std::int64_t>(i);
        while (true) {
            checkCancellation();
            // Starting at the threshold with a strict comparison leaves a pair exactly at the
            // threshold apart.
            double best = settings.mergeSimilarDeltaE;
            std::size_t a = 0, b = 0;
            bool found = false;
            for (std::size_t i = 0; i < palette.size(); ++i)
                for (std::size_t j = i + 1; j < palette.size(); ++j) {
                    // Entries without pixels are passed over, so an unused locked colour cannot
                    // absorb or be absorbed.
                    if (!alive[i] || !alive[j] || counts[i] == 0 || counts[j] == 0)
                        continue;
                    const double d = CIEDE2000::distance(LabColor(palette[i].rgb), LabColor(palette[j].rgb));
                    if (d < best) {
                        best = d;
                        a = i;
                        b = j;
                        found = true;
                    }
                }
            if (!found)
                break;
            // The larger colour keeps its entry; a locked entry keeps its own colour.
            if (counts[b] > counts[a])
                std::swap(a, b);
            // The survivor moves to the weighted mean: red 100 over 300 pixels and red 120 over
            // 100 pixels give 42000 / 400 = 105. Its distances to the others change with it, which
            // is why each round compares all pairs afresh.
            if (!lockedPalette) {
                raster::MeanColor mean;
                mean.add(palette[a].rgb, static_cast<double>(counts[a]));
                mean.add(palette[b].rgb, static_cast<double>(counts[b]));
                palette[a].rgb = mean.value();
            }
            // Each merge retires one entry for good, so the loop ends after at most one round
            // fewer than there are entries, plus the round that finds nothing.
            counts[a] += counts[b];
            counts[b] = 0;
            alive[b] = false;
            // Entries merged into b earlier must follow it to a, or their pixels would end up with
            // a retired label.
            for (auto& t : target)
                if (t == static_cast<std::int64_t>(b))
                    t = static_cast<std::int64_t>(a);
        }
        for (auto& l : labels)
            if (l >= 0)
                l = target[static_cast<std::size_t>(l)];
    }

    // Gives the left, right, upper and lower neighbours, with -1 outside the picture. The column
    // tests stop a row from running into the one before or after: at width 4, pixel 4 starts the
    // second row, so its left neighbour is -1 and not 3.
    auto neighbourIndices = [&](std::int64_t p, std::array<std::int64_t, 4>& out) {
        const std::int64_t x = p % w, y = p / w;
        out = {x > 0 ? p - 1 : -1, x + 1 < w ? p + 1 : -1, y > 0 ? p - w : -1, y + 1 < h ? p + w : -1};
    };

    // Edge shades: a colour that is mostly edge (anti-aliasing between two others) goes,
    // pixel by pixel, to the neighbouring colour it borders most.
    if (settings.foldEdgeShadesAbove > 0 && palette.size() > 1) {
        // Pixels per colour, and how many of them touch another colour. The break below counts a
        // pixel once however many such sides it has.
        std::vector<std::int64_t> total(palette.size(), 0), edge(palette.size(), 0);
        std::array<std::int64_t, 4> nb{};
        for (std::int64_t p = 0; p < static_cast<std::int64_t>(n); ++p) {
            const auto l = labels[static_cast<std::size_t>(p)];
            if (l < 0)
                continue;
            ++total[static_cast<std::size_t>(l)];
            neighbourIndices(p, nb);
            // Only a border with another colour makes an edge pixel: the picture's border
            // and transparency do not.
            for (auto q : nb)
                if (q >= 0 && labels[static_cast<std::size_t>(q)] >= 0 && labels[static_cast<std::size_t>(q)] != l) {
                    ++edge[static_cast<std::size_t>(l)];
                    break;
                }
        }
        // Votes are read from the old labels and written to this copy, so the outcome does not
        // depend on the scan order.
        std::vector<std::int64_t> folded = labels;
        for (std::int64_t p = 0; p < static_cast<std::int64_t>(n); ++p) {
            const auto l = labels[static_cast<std::size_t>(p)];
            if (l < 0 || total[static_cast<std::size_t>(l)] == 0)
                continue;
            // With 30 edge pixels out of 40 the fraction is 0.75, which folds at a setting of 0.6.
            // A fraction equal to the setting stays, so a setting of 1 folds nothing.
            const double fraction =
                static_cast<double>(edge[static_cast<std::size_t>(l)]) / static_cast<double>(total[static_cast<std::size_t>(l)]);
            if (!(fraction > settings.foldEdgeShadesAbove))
                continue;
            neighbourIndices(p, nb);
            std::map<std::int64_t, int> votes;
            for (auto q : nb)
                if (q >= 0) {
                    const auto m = labels[static_cast<std::size_t>(q)];
                    if (m >= 0 && m != l) {
                        // A neighbour whose own colour is being folded gets no vote, so pixels do
                        // not move to a colour that is itself dissolving. The division is sound
                        // because the neighbour itself was counted in `total`.
                        const double mf = static_cast<double>(edge[static_cast<std::size_t>(m)]) /
                                          static_cast<double>(total[static_cast<std::size_t>(m)]);
                        if (!(mf > settings.foldEdgeShadesAbove))
                            ++votes[m];
                    }
                }
            // Without a vote the pixel keeps its label, so the inside of a folded colour can
            // remain. The map runs in ascending order and only a higher count wins, so a tie goes
            // to the lower palette index.
            int bestVotes = 0;
            for (const auto& [m, v] : votes)
                if (v > bestVotes) {
                    bestVotes = v;
                    folded[static_cast<std::size_t>(p)] = m;
                }
        }
        labels = std::move(folded);
    }

    Result result;
    result.width = w;
    result.height = h;

    // Specks: components below the minimum join the neighbouring colour they share most
    // edges with, or are dropped when nothing coloured touches them. Repeated until stable.
    if (settings.minimumRegionPixels > 1) {
        // Joining a speck to a colour can link areas into a larger component, so the components
        // are found again each round. The pixel count only caps the number of rounds; the usual
        // end is a round without changes.
        for (std::int64_t round = 0; round < static_cast<std::int64_t>(n); ++round) {
            checkCancellation();
            const auto comps = raster::components(w, h, labels);
            bool changed = false;
            for (std::size_t c = 0; c < comps.label.size(); ++c) {
                if (comps.label[c] < 0 ||
                    static_cast<std::int64_t>(comps.pixels[c].size()) >= settings.minimumRegionPixels)
                    continue;
                std::map<std::int64_t, std::int64_t> shared;
                std::array<std::int64_t, 4> nb{};
                for (auto p : comps.pixels[c]) {
                    neighbourIndices(p, nb);
                    // Counts shared edges, not pixels: a single pixel with the same colour on two
                    // sides adds two.
                    for (auto q : nb)
                        if (q >= 0 && comps.of[static_cast<std::size_t>(q)] != static_cast<std::int32_t>(c)) {
                            const auto m = labels[static_cast<std::size_t>(q)];
                            if (m >= 0 && m != comps.label[c])
                                ++shared[m];
                        }
                }
                // A tie goes to the lower palette index, as in the edge folding above.
                std::int64_t target = none, most = 0;
                for (const auto& [m, count] : shared)
                    if (count > most) {
                        most = count;
                        target = m;
                    }
                // A neighbour relabelled earlier in this round may be stale; the next
                // round settles it.
                for (auto p : comps.pixels[c])
                    labels[static_cast<std::size_t>(p)] = target;
                // The pixels have just become transparent, and the hole step may still fill them.
                // They then count in both `removedPixels` and `filledPixels`.
                if (target == none)
                    result.removedPixels += static_cast<std::int64_t>(comps.pixels[c].size());
                changed = true;
            }
            if (!changed)
                break;
        }
    }

    // Holes: transparent components away from the border, small enough and enclosed by
    // one colour, take that colour.
    if (settings.maximumHolePixels > 0) {
        // Computed once, before the filling starts. Two separate transparent components cannot
        // share an edge, so filling one does not change what surrounds another.
        const auto comps = raster::components(w, h, labels);
        std::array<std::int64_t, 4> nb{};
        for (std::size_t c = 0; c < comps.label.size(); ++c) {
            checkCancellation();
            if (comps.label[c] >= 0 || static_cast<std::int64_t>(comps.pixels[c].size()) > settings.maximumHolePixels)
                continue;
            bool border = false;
            std::int64_t around = none;
            bool single = true;
            for (auto p : comps.pixels[c]) {
                const std::int64_t x = p % w, y = p / w;
                // A component that reaches the picture's edge is open background, not a hole,
                // whatever its size.
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                    border = true;
                neighbourIndices(p, nb);
                for (auto q : nb)
                    if (q >= 0) {
                        const auto m = labels[static_cast<std::size_t>(q)];
                        if (m < 0)
                            continue;
                        // Remembers the first colour met; a different one later rules the hole
                        // out, as there would be no single colour to fill it with.
                        if (around == none)
                            around = m;
                        else if (around != m)
                            single = false;
                    }
            }
            if (border || !single || around == none)
                continue;
            for (auto p : comps.pixels[c])
                labels[static_cast<std::size_t>(p)] = around;
            result.filledPixels += static_cast<std::int64_t>(comps.pixels[c].size());
        }
    }

    // Keep only the colours in use, in palette order.
    std::vector<std::int64_t> remap(palette.size(), none);
    // Here 0 only marks an entry as used. The next loop replaces the mark with the new index.
    for (auto l : labels)
        if (l >= 0)
            remap[static_cast<std::size_t>(l)] = 0;
    // With entries 0 and 3 in use out of four, 0 stays 0 and 3 becomes 1. Generated names count
    // the kept entries from one, while locked entries keep the name they came with.
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (remap[i] == 0) {
            remap[i] = static_cast<std::int64_t>(result.palette.size());
            ColorStop stop = palette[i];
            if (!lockedPalette)
                stop.name = "Artwork color " + formatInteger(static_cast<std::int64_t>(result.palette.size()) + 1);
            result.palette.push_back(std::move(stop));
        }
    // From here on labels refer to `result.palette`, not to the working or locked palette.
    for (auto& l : labels)
        if (l >= 0)
            l = remap[static_cast<std::size_t>(l)];
    result.labels = labels;

    // The earlier components no longer fit, because filling holes can join areas and the labels
    // have been renumbered.
    const auto comps = raster::components(w, h, labels);
    for (std::size_t c = 0; c < comps.label.size(); ++c) {
        if (comps.label[c] < 0)
            continue;
        Region region;
        region.colorIndex = comps.label[c];
        region.pixels.assign(comps.pixels[c].begin(), comps.pixels[c].end());
        result.regions.push_back(std::move(region));
    }
    // Groups regions by colour. The stable sort keeps regions of one colour in the order of their
    // first pixel, so the list is the same for the same labels.
    std::stable_sort(result.regions.begin(), result.regions.end(),
                     [](const Region& a, const Region& b) { return a.colorIndex < b.colorIndex; });
    return result;
}

} // namespace qm
