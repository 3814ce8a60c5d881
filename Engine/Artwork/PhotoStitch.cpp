/*
 * Turns a photo into fill and satin objects in a few threads whose layered densities imitate its
 * tones. convert samples the photo to a coarse grid, picks the threads, then solves for each
 * colour how much of each thread brings the blend over the fabric nearest in Lab. The coverages
 * are smoothed, rounded to tones or kept continuous, cleaned of small regions and traced into
 * polygons. The per-thread arrays tones and coverage share the grid's cell index and must be
 * edited together. Palette order is the layering order, light to dark, and the blend depends on
 * it.
 */
#include "Engine/Artwork/PhotoStitch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "Engine/Artwork/RasterGrid.h"
#include "Engine/Artwork/RasterRegionTracer.h"
#include "Engine/Artwork/RasterSatinStrip.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Formats/Color/CIEDE2000.h"
#include "Engine/Formats/Color/ColorNaming.h"
#include "Engine/Formats/Color/LabColor.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Geometry/PolygonGeometry.h"

namespace qm {

namespace {

using Pixel = RasterPreprocessor::Pixel;
using Linear = std::array<double, 3>;

const char* const noPixels = "The photo has no pixels.";
const char* const transparentPhoto = "The photo is fully transparent.";
const char* const closeToFabric = "Every color in the photo is close to the fabric; nothing would be sewn.";
const char* const nothingToSew = "No area needs thread at these settings.";
const char* const tooManyObjects = "Photo mode would create more than 1,500 objects. Use fewer tone steps or a lower resolution.";
const char* const tooManyContinuous =
    "Continuous photo mode exceeds 1,500 regions. Increase the minimum region size or lower resolution.";

// Cells within this CIEDE2000 distance of the fabric need no thread when choosing threads.
constexpr double fabricDeltaE = 5.0;
// Steps of coverage searched per thread: 0, 1/32, … 1.
constexpr int coverageSteps = 32;
// Rounds over the threads in the final solve. refineThreads asks for a single round instead,
// because it only compares plans.
constexpr int descentPasses = 3;
// Limits the points of all rings of one region together, not of a single ring. convert skips a
// region beyond it.
constexpr std::size_t maximumRingPoints = 2048;
// The widest tone region that may become a satin column (as the raster conversion's thin
// strips): wider columns sew long, loose stitches.
constexpr double satinStripLimitMM = 6.0;

// Does not return, so code after a call can rely on the refused case being gone, such as an empty
// histogram.
[[noreturn]] void refuse(const std::string& sentence) { throw GenerationError::invalidParameter(sentence); }

// Decodes an sRGB channel to linear light, where mixing by covered area is a plain weighted
// average. Channel 128 is 0.502 encoded but about 0.216 linear, so averaging the encoded values
// would give wrong tones.
double toLinear(std::uint8_t channel)
{
    const double v = static_cast<double>(channel) / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The inverse of toLinear: 0.216 gives 128 again. The first clamp bounds the input, and the last
// one keeps the cast in range, since converting a double outside the target type is undefined.
std::uint8_t fromLinear(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::clamp(std::round(encoded * 255), 0.0, 255.0));
}

Linear linear(const RGB& c) { return {toLinear(c.r), toLinear(c.g), toLinear(c.b)}; }

// The cube root is too steep near zero, so dark values use a straight line instead. Both pieces
// meet at the threshold: the cube root of 0.008856 is 0.2069, and (8 + 16) / 116 is 0.2069 too, so
// there is no jump in dark tones.
double labF(double t) { return t > 0.008856451679035631 ? std::cbrt(t) : (t * 903.2962962962963 + 16.0) / 116.0; }

// Lab of a linear colour, the same conversion as LabColor without the 8-bit step.
Linear lab(const Linear& c)
{
    const double x = 0.4123907992659595 * c[0] + 0.35758433938387796 * c[1] + 0.1804807884018343 * c[2];
    const double y = 0.21263900587151036 * c[0] + 0.7151686787677559 * c[1] + 0.07219231536073371 * c[2];
    const double z = 0.01933081871559185 * c[0] + 0.11919477979462599 * c[1] + 0.9505321522496606 * c[2];
    // The divisors are the sums of the matrix rows above (the row for y sums to 1). White (1, 1,
    // 1) therefore gives 1 on all three axes, which makes L 100 and a and b 0. Changing the matrix
    // without the divisors would tint the greys.
    const double fx = labF(x / 0.9504559270516717), fy = labF(y), fz = labF(z / 1.0890577507598784);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Left squared because solveCoverage only compares distances; refineThreads takes the root where
// it needs Lab units.
double distance2(const Linear& a, const Linear& b)
{
    const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

// The colour a cell shows: the fabric blended towards each thread by its coverage, in order.
Linear blend(const Linear& fabric, const std::vector<Linear>& threads, const double* coverage)
{
    // Each thread hides part of what lies below it. With two threads at 0.5 each, the fabric keeps
    // 0.25 of the result, the first thread 0.25 and the second 0.5. Swapping the threads would
    // change the colour, so coverage must hold one value per thread in the same order.
    Linear c = fabric;
    for (std::size_t k = 0; k < threads.size(); ++k)
        for (int i = 0; i < 3; ++i)
            c[static_cast<std::size_t>(i)] += coverage[k] * (threads[k][static_cast<std::size_t>(i)] - c[static_cast<std::size_t>(i)]);
    return c;
}

// Later arithmetic leans on these ranges. At least two tone steps keep the division by steps - 1
// defined, and a solid spacing strictly below the sparsest one makes the tone levels rise. The
// angle only has to be finite, because convert folds it into 0 to 180 degrees. A NaN fails the
// test, so it is refused as well.
void validate(const PhotoStitch::Options& o)
{
    const bool valid =
        o.threadCount >= 2 && o.threadCount <= 8 && o.toneSteps >= 2 && o.toneSteps <= 6 && std::isfinite(o.widthMM) &&
        o.widthMM >= 10 && o.widthMM <= 400 && std::isfinite(o.solidSpacingMM) && o.solidSpacingMM >= 0.25 &&
        o.solidSpacingMM <= 1 && std::isfinite(o.sparsestSpacingMM) && o.solidSpacingMM < o.sparsestSpacingMM &&
        o.sparsestSpacingMM <= 5 && o.resolution >= 16 && o.resolution <= 256 && std::isfinite(o.angle) &&
        o.minimumRegionCells >= 1 && o.minimumRegionCells <= 65'536 && std::isfinite(o.layerBudget) &&
        o.layerBudget >= 1 && o.layerBudget <= 8 && std::isfinite(o.edgeOverlapMM) && o.edgeOverlapMM >= 0 &&
        o.edgeOverlapMM <= 5;
    if (!valid)
        refuse(kPhotoOptionsMessage);
    // A locked palette may be longer than threadCount allows, since planThreads does not apply
    // threadCount to it.
    if (o.lockedPalette && (o.lockedPalette->empty() || o.lockedPalette->size() > 32))
        refuse(kLockedPaletteMessage);
}

// Cells are stored row by row at y * width + x. An empty cell is transparent, which differs from a
// cell that has a colour but gets no thread.
struct Grid {
    std::int64_t width = 0, height = 0;
    std::vector<std::optional<RGB>> cells;
};

// Area averages of the photo in premultiplied space; a cell under half opacity is empty.
Grid sample(std::int64_t width, std::int64_t height, const std::vector<Pixel>& pixels, std::int64_t resolution)
{
    Grid grid;
    const std::int64_t longSide = std::max(width, height);
    // The long side never gets more cells than it has pixels, so the photo is not enlarged. A 4000
    // by 3000 photo at resolution 100 becomes 100 by 75 cells. For 1000 by 2 the short side would
    // round to 0, and the clamp keeps it at 1.
    const std::int64_t cellsLong = std::min(resolution, longSide);
    if (width >= height) {
        grid.width = cellsLong;
        grid.height = std::clamp<std::int64_t>(std::llround(static_cast<double>(height) * cellsLong / width), 1, height);
    } else {
        grid.height = cellsLong;
        grid.width = std::clamp<std::int64_t>(std::llround(static_cast<double>(width) * cellsLong / height), 1, width);
    }
    grid.cells.resize(static_cast<std::size_t>(grid.width * grid.height));
    const double sx = static_cast<double>(width) / grid.width, sy = static_cast<double>(height) / grid.height;
    for (std::int64_t cy = 0; cy < grid.height; ++cy) {
        checkCancellation();
        const double y0 = cy * sy, y1 = (cy + 1) * sy;
        for (std::int64_t cx = 0; cx < grid.width; ++cx) {
            const double x0 = cx * sx, x1 = (cx + 1) * sx;
            double sum[3] = {0, 0, 0}, alpha = 0, area = 0;
            for (auto y = static_cast<std::int64_t>(y0); y < height && y < y1; ++y) {
                // Pixels on a cell's border count by the part inside it. With 2.5 pixels per cell,
                // the second cell spans 2.5 to 5, so pixel 2 weighs 0.5 and pixels 3 and 4 weigh
                // 1. The horizontal weight below works the same way.
                const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
                for (auto x = static_cast<std::int64_t>(x0); x < width && x < x1; ++x) {
                    const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
                    if (w <= 0)
                        continue;
                    const Pixel& p = pixels[static_cast<std::size_t>(y * width + x)];
                    const double a = p.alpha / 255.0;
                    sum[0] += w * a * p.color.r;
                    sum[1] += w * a * p.color.g;
                    sum[2] += w * a * p.color.b;
                    alpha += w * a;
                    area += w;
                }
            }
            if (area <= 0 || alpha / area < 0.5)
                continue;
            // Dividing by the summed alpha instead of the area undoes the premultiplication. An
            // opaque pixel of value 200 beside an equally large transparent one gives a sum of 200
            // and an alpha of 1, so the cell stays 200 rather than fading to 100. The opacity test
            // above has already ruled out an alpha of 0.
            auto ch = [&](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v / alpha), 0L, 255L)); };
            grid.cells[static_cast<std::size_t>(cy * grid.width + cx)] = RGB(ch(sum[0]), ch(sum[1]), ch(sum[2]));
        }
    }
    return grid;
}

// Planned threads, lightest first so that darker threads sew on top.
std::vector<ColorStop> planThreads(const Grid& grid, const PhotoStitch::Options& options)
{
    const LabColor fabricLab(options.fabric);
    std::map<std::uint32_t, std::int64_t> histogram;
    // Cells that look like the fabric are left out so that bare cloth does not take up a thread.
    // The key packs the three channels into 24 bits, and the map keeps the colours in key order,
    // so clustering receives them in the same order on each run.
    for (const auto& cell : grid.cells)
        if (cell && CIEDE2000::distance(LabColor(*cell), fabricLab) > fabricDeltaE)
            ++histogram[static_cast<std::uint32_t>(cell->r) << 16 | cell->g << 8 | cell->b];
    if (histogram.empty())
        refuse(closeToFabric);
    std::vector<raster::WeightedColor> colors;
    for (const auto& [k, count] : histogram)
        colors.push_back(raster::WeightedColor{
            RGB(static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k)), count});
    std::vector<ColorStop> palette;
    if (options.lockedPalette) {
        // The locked entries nearest (RGB) to the colours in use.
        std::vector<std::int64_t> used(options.lockedPalette->size(), 0);
        // Each colour votes with its cell count for the nearest entry; on equal distances the
        // earlier entry wins.
        for (const auto& c : colors) {
            std::size_t best = 0;
            std::int64_t bestDistance = INT64_MAX;
            for (std::size_t e = 0; e < options.lockedPalette->size(); ++e) {
                const RGB& t = (*options.lockedPalette)[e].rgb;
                const std::int64_t d = (c.rgb.r - t.r) * (c.rgb.r - t.r) + (c.rgb.g - t.g) * (c.rgb.g - t.g) +
                                       (c.rgb.b - t.b) * (c.rgb.b - t.b);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = e;
                }
            }
            used[best] += c.count;
        }
        // Entries without a vote are dropped, so the plan can hold fewer threads than the locked
        // palette. The remaining ones keep their palette order until the sort by lightness below.
        for (std::size_t e = 0; e < used.size(); ++e)
            if (used[e] > 0)
                palette.push_back((*options.lockedPalette)[e]);
    } else {
        const auto clustering = raster::clusterColors(colors, options.threadCount);
        for (std::size_t c = 0; c < clustering.centres.size(); ++c) {
            // The cluster's dark representative (its 10th lightness percentile): thread laid
            // open over light fabric reads lighter than itself.
            std::vector<std::pair<double, std::size_t>> members;
            std::int64_t total = 0;
            for (std::size_t i = 0; i < colors.size(); ++i)
                if (clustering.assignment[i] == c) {
                    members.emplace_back(LabColor(colors[i].rgb).l, i);
                    total += colors[i].count;
                }
            if (members.empty())
                continue;
            std::sort(members.begin(), members.end());
            std::int64_t running = 0;
            RGB chosen = colors[members.front().second].rgb;
            // Walks from dark to light until a tenth of the cells is reached. With counts 5, 10
            // and 85, the first step gives 50 against 100 and goes on; the second gives 150 and
            // stops, choosing the second colour. Multiplying by 10 keeps the test in integers.
            for (const auto& [l, i] : members) {
                running += colors[i].count;
                chosen = colors[i].rgb;
                if (running * 10 >= total)
                    break;
            }
            palette.push_back(ColorStop{chosen, ColorNaming::descriptiveName(chosen)});
        }
    }
    // Stable, so threads of equal lightness keep the order they were found in and the layering
    // does not vary.
    std::stable_sort(palette.begin(), palette.end(),
                     [](const ColorStop& a, const ColorStop& b) { return LabColor(a.rgb).l > LabColor(b.rgb).l; });
    return palette;
}

// The shoelace sum, whose sign tells the ring's direction, so callers that want a size take the
// absolute value. The last point wraps around to the first, so the ring need not repeat it. The
// unit square from (0, 0) over (1, 0) and (1, 1) to (0, 1) sums to 2 and returns 1; in reverse it
// returns -1.
double ringArea(const Polyline& ring)
{
    double twice = 0;
    for (std::size_t i = 0; i < ring.points.size(); ++i) {
        const auto& a = ring.points[i];
        const auto& b = ring.points[(i + 1) % ring.points.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

// The coverages (0 … 1 in `steps` steps, together within `budget`) whose blend over the
// fabric comes nearest in Lab to `target`: the best single thread first, then `passes`
// rounds of coordinate descent over the threads in order. Returns the squared distance.
double solveCoverage(const Linear& target, const std::vector<Linear>& threads, const Linear& fabric, double budget,
                     int steps, int passes, std::vector<double>& cover)
{
    const std::size_t n = threads.size();
    cover.assign(n, 0.0);
    // Bare fabric is the first candidate, so a colour the fabric already matches best keeps every
    // coverage at 0.
    double best = distance2(lab(blend(fabric, threads, cover.data())), target);
    // Start from the best single thread, so that the descent does not settle on
    // whichever thread comes first.
    std::size_t startThread = 0;
    double startCover = 0;
    for (std::size_t k = 0; k < n; ++k) {
        for (int s = 1; s <= steps; ++s) {
            const double c = static_cast<double>(s) / steps;
            if (c > budget)
                break;
            cover[k] = c;
            const double d = distance2(lab(blend(fabric, threads, cover.data())), target);
            // The small margin stops rounding noise from counting as progress. Equal results
            // therefore stay with the earlier thread and the lighter coverage, which also lays
            // less thread.
            if (d < best - 1e-12) {
                best = d;
                startThread = k;
                startCover = c;
            }
        }
        // Reset, so that the next thread is tried alone on the fabric.
        cover[k] = 0;
    }
    // When no single thread beat the fabric, startCover is still 0 and this leaves the fabric
    // bare.
    if (n > 0)
        cover[startThread] = startCover;
    for (int pass = 0; pass < passes; ++pass)
        for (std::size_t k = 0; k < n; ++k) {
            // Thread k may use only what the other threads leave of the budget. With a budget of 1
            // and the others at 0.75 together, it can go up to 0.25, which is step 8 of 32.
            double others = 0;
            for (std::size_t j = 0; j < n; ++j)
                if (j != k)
                    others += cover[j];
            // Holds the coverage that belongs to best. If no step improves the match, the old
            // value is put back after the loop, so a pass can lower the distance but not raise it,
            // and best keeps describing cover.
            double keep = cover[k];
            for (int s = 0; s <= steps; ++s) {
                const double c = static_cast<double>(s) / steps;
                if (others + c > budget + 1e-12)
                    break;
                cover[k] = c;
                const double d = distance2(lab(blend(fabric, threads, cover.data())), target);
                if (d < best - 1e-12) {
                    best = d;
                    keep = c;
                }
            }
            cover[k] = keep;
        }
    return best;
}

// refineThreads calls this after every swap: a replaced thread can belong elsewhere in the
// layering, and blend would judge the plan in the wrong order.
void sortLightToDark(std::vector<ColorStop>& palette)
{
    std::stable_sort(palette.begin(), palette.end(),
                     [](const ColorStop& a, const ColorStop& b) { return LabColor(a.rgb).l > LabColor(b.rgb).l; });
}

// The colour of a group a thread should have: its 10th lightness percentile, since thread
// laid open over light fabric reads lighter than itself.
RGB darkRepresentative(std::vector<std::pair<double, raster::WeightedColor>> members)
{
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::int64_t total = 0;
    for (const auto& m : members)
        total += m.second.count;
    std::int64_t running = 0;
    // Needs at least one member, which the caller ensures by skipping empty groups. If the darkest
    // colour alone holds a tenth of the cells, it is the one returned.
    RGB chosen = members.front().second.rgb;
    for (const auto& [l, c] : members) {
        running += c.count;
        chosen = c.rgb;
        if (running * 10 >= total)
            break;
    }
    return chosen;
}

// Clustering by area lets a large colour field outvote a small distinct colour (an eye, a
// nose, a badge), which then no blend of the chosen threads can show. Up to two rounds:
// the photo's colours (binned to 5 bits per channel) that the plan misses by more than
// ΔE 10 are grouped in two, and each group's thread is tried in place of every thread
// (or beside them while fewer than `threadCount`); the best swap is kept when it lowers
// the total error (each colour's miss capped at 40, weighted by area) by 2 % or more.
void refineThreads(const Grid& grid, const PhotoStitch::Options& options, std::vector<ColorStop>& palette)
{
    // A locked palette must not gain colours from outside itself, so it stays as planned.
    if (options.lockedPalette || palette.empty())
        return;
    // One bin of similar colours with its Lab value worked out in advance, because every trial
    // plan is solved against the same targets.
    struct Sample {
        RGB rgb;
        Linear target;
        std::int64_t count;
    };
    std::map<std::uint32_t, std::pair<raster::MeanColor, std::int64_t>> bins;
    std::int64_t opaque = 0;
    for (const auto& cell : grid.cells)
        if (cell) {
            // Dropping three bits puts channel values 200 to 207 into one bin and bounds the
            // samples at 32,768, however many colours the photo has. Cells close to the fabric
            // count here too, unlike in planThreads, so a plan is also judged by how well it
            // leaves them bare.
            auto& bin = bins[static_cast<std::uint32_t>(cell->r >> 3) << 10 | (cell->g >> 3) << 5 | (cell->b >> 3)];
            bin.first.add(*cell, 1);
            ++bin.second;
            ++opaque;
        }
    std::vector<Sample> samples;
    for (const auto& [key, bin] : bins) {
        const RGB rgb = bin.first.value();
        samples.push_back(Sample{rgb, lab(linear(rgb)), bin.second});
    }
    const Linear fabric = linear(options.fabric);
    std::vector<double> cover;
    // Coarse coverage steps: the swap is judged, not the final plan.
    auto misses = [&](const std::vector<ColorStop>& threads, std::vector<double>& each) {
        std::vector<Linear> linearThreads;
        for (const auto& t : threads)
            linearThreads.push_back(linear(t.rgb));
        each.resize(samples.size());
        double total = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (i % 256 == 0)
                checkCancellation();
            // Eight steps and one pass replace the 32 and three of the final solve, since this
            // runs for every sample of every trial. The root puts the result in Lab units, the
            // same as the limits of 10 and 40 it is held against.
            each[i] = std::sqrt(solveCoverage(samples[i].target, linearThreads, fabric, options.layerBudget, 8, 1, cover));
            // A colour missed by 90 over 10 cells adds 400, not 900, so one that no plan can reach
            // does not decide the swap.
            total += std::min(each[i], 40.0) * static_cast<double>(samples[i].count);
        }
        return total;
    };
    std::vector<double> each;
    double current = misses(palette, each);
    const LabColor fabricLab(options.fabric);
    for (int round = 0; round < 2; ++round) {
        std::vector<raster::WeightedColor> missed;
        std::int64_t missedCells = 0;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (each[i] > 10) {
                missed.push_back(raster::WeightedColor{samples[i].rgb, samples[i].count});
                missedCells += samples[i].count;
            }
        // The missed area has to be worth a thread. With a minimum region of 12 cells and 10,000
        // opaque cells the bounds are 24 and 50, so fewer than 50 missed cells end the search.
        if (missedCells < std::max<std::int64_t>(2 * options.minimumRegionCells, opaque / 200))
            break;
        const auto groups = raster::clusterColors(missed, 2);
        std::vector<ColorStop> best;
        double bestTotal = current;
        std::vector<double> bestEach;
        for (std::size_t g = 0; g < groups.centres.size(); ++g) {
            std::vector<std::pair<double, raster::WeightedColor>> members;
            for (std::size_t i = 0; i < missed.size(); ++i)
                if (groups.assignment[i] == g)
                    members.emplace_back(LabColor(missed[i].rgb).l, missed[i]);
            if (members.empty())
                continue;
            const RGB candidate = darkRepresentative(std::move(members));
            // The fabric shows this colour already, so a thread for it would take a slot without
            // adding anything.
            if (CIEDE2000::distance(LabColor(candidate), fabricLab) <= fabricDeltaE)
                continue;
            const ColorStop stop{candidate, ColorNaming::descriptiveName(candidate)};
            // With four threads planned and six allowed there are five slots: 0 to 3 replace a
            // thread and 4 appends one. Once the plan is full, only replacing remains.
            const std::size_t slots = palette.size() + (palette.size() < static_cast<std::size_t>(options.threadCount) ? 1 : 0);
            for (std::size_t slot = 0; slot < slots; ++slot) {
                std::vector<ColorStop> trial = palette;
                if (slot < palette.size())
                    trial[slot] = stop;
                else
                    trial.push_back(stop);
                sortLightToDark(trial);
                std::vector<double> trialEach;
                const double total = misses(trial, trialEach);
                // bestTotal started at the current total and is shared by both groups, so what is
                // kept beats the present plan and every earlier trial of the round.
                if (total < bestTotal) {
                    bestTotal = total;
                    best = std::move(trial);
                    bestEach = std::move(trialEach);
                }
            }
        }
        // From a total of 1000 a swap has to reach 980 or less. Smaller gains end the refinement
        // instead of trading threads for little.
        if (best.empty() || bestTotal > current * 0.98)
            break;
        // The misses move together with the palette, because the next round picks its missed
        // colours from them.
        palette = std::move(best);
        each = std::move(bestEach);
        current = bestTotal;
    }
}

} // namespace

// Shows the plan on a given fabric by running the stored coverages through the same blend the
// solver used. Cells that are empty in source stay empty, and a missing coverage value counts as
// 0. Coverage k belongs to palette entry k, so reordering one without the other would give false
// colours.
std::vector<std::optional<RGB>> PhotoStitch::Result::plannedAppearance(const RGB& fabric) const
{
    std::vector<Linear> threads;
    for (const auto& stop : palette)
        threads.push_back(linear(stop.rgb));
    const Linear base = linear(fabric);
    std::vector<std::optional<RGB>> out(source.size());
    std::vector<double> cover(threads.size());
    for (std::size_t cell = 0; cell < source.size(); ++cell) {
        if (!source[cell])
            continue;
        for (std::size_t k = 0; k < threads.size(); ++k)
            cover[k] = k < coverage.size() && cell < coverage[k].size() ? coverage[k][cell] : 0;
        const Linear c = blend(base, threads, cover.data());
        out[cell] = RGB(fromLinear(c[0]), fromLinear(c[1]), fromLinear(c[2]));
    }
    return out;
}

PhotoStitch::Result PhotoStitch::convert(std::int64_t width, std::int64_t height, const std::vector<Pixel>& pixels,
                                         const Options& options)
{
    validate(options);
    // The sides are bounded before they are multiplied, and the count must match exactly because
    // sample reads pixels at y * width + x without further checks.
    if (width < 1 || height < 1 || width > RasterPreprocessor::maximumPixels ||
        height > RasterPreprocessor::maximumPixels || static_cast<std::int64_t>(pixels.size()) != width * height)
        refuse(noPixels);
    const Grid grid = sample(width, height, pixels, options.resolution);
    // Tested on the grid, not on the pixels: a photo whose few opaque pixels fill less than half
    // of every cell is refused as well.
    if (std::none_of(grid.cells.begin(), grid.cells.end(), [](const auto& c) { return c.has_value(); }))
        refuse(transparentPhoto);
    std::vector<ColorStop> palette = planThreads(grid, options);
    refineThreads(grid, options, palette);
    const std::size_t n = palette.size();
    const std::size_t cells = grid.cells.size();

    // Tone levels: densities evenly spaced from the sparsest to the solid spacing.
    const auto steps = static_cast<std::size_t>(options.toneSteps);
    // Index 0 stands for no thread with level 0, so tones 1 to steps index both arrays directly.
    std::vector<double> spacing(steps + 1, 0), level(steps + 1, 0);
    const double sparse = 1 / options.sparsestSpacingMM, solid = 1 / options.solidSpacingMM;
    for (std::size_t t = 1; t <= steps; ++t) {
        // Even steps in density rather than spacing, because coverage is proportional to density.
        // With spacings from 2 mm to 0.5 mm in four steps, the densities are 0.5, 1, 1.5 and 2 per
        // mm, the spacings 2, 1, 0.67 and 0.5 mm, and the levels 0.25, 0.5, 0.75 and 1.
        const double density = sparse + (solid - sparse) * static_cast<double>(t - 1) / static_cast<double>(steps - 1);
        spacing[t] = 1 / density;
        level[t] = density / solid;
    }

    // Coverage per cell: coordinate descent over the threads in order on a fine grid of
    // coverages, nearest in Lab to the source, within the layer budget.
    std::vector<Linear> threadLinear;
    for (const auto& stop : palette)
        threadLinear.push_back(linear(stop.rgb));
    const Linear fabric = linear(options.fabric);
    std::vector<std::vector<double>> coverage(n, std::vector<double>(cells, 0));
    // Solving is the costly part, so each distinct colour is solved once and its coverages are
    // copied to every cell showing it.
    std::map<std::uint32_t, std::vector<double>> solved;
    std::vector<double> cover(n);
    for (std::size_t cell = 0; cell < cells; ++cell) {
        if (cell % static_cast<std::size_t>(grid.width) == 0)
            checkCancellation();
        const auto& source = grid.cells[cell];
        if (!source)
            continue;
        const std::uint32_t key = static_cast<std::uint32_t>(source->r) << 16 | source->g << 8 | source->b;
        auto found = solved.find(key);
        if (found == solved.end()) {
            solveCoverage(lab(linear(*source)), threadLinear, fabric, options.layerBudget, coverageSteps, descentPasses,
                          cover);
            found = solved.emplace(key, cover).first;
        }
        for (std::size_t k = 0; k < n; ++k)
            coverage[k][cell] = found->second[k];
    }

    // Smoothing over the photo's cells within a tone step, then rounding to the tone levels
    // (layered mode).
    const double toneStep = (level[steps] - level[1]) / static_cast<double>(steps - 1);
    const std::int64_t gw = grid.width, gh = grid.height;
    // A value of -1 means no thread. Layered mode uses 1 to steps; continuous mode uses 1 for any
    // sewn cell and leaves the tone to coverage.
    std::vector<std::vector<std::int64_t>> tones(n, std::vector<std::int64_t>(cells, -1));
    for (std::size_t k = 0; k < n; ++k) {
        checkCancellation();
        if (options.smoothTones) {
            // Results go to a separate buffer so that every cell averages the unsmoothed
            // neighbours. Writing in place would drag values along the scan direction.
            std::vector<double> smoothed(cells, 0);
            for (std::int64_t y = 0; y < gh; ++y)
                for (std::int64_t x = 0; x < gw; ++x) {
                    const auto cell = static_cast<std::size_t>(y * gw + x);
                    if (!grid.cells[cell])
                        continue;
                    double sum = 0, count = 0;
                    const double centre = coverage[k][cell];
                    for (std::int64_t dy = -1; dy <= 1; ++dy)
                        for (std::int64_t dx = -1; dx <= 1; ++dx) {
                            const std::int64_t nx = x + dx, ny = y + dy;
                            if (nx < 0 || ny < 0 || nx >= gw || ny >= gh || !grid.cells[static_cast<std::size_t>(ny * gw + nx)])
                                continue;
                            // With levels 0.25 apart, a centre of 0.5 and neighbours of 0.6 and
                            // 0.9, the 0.9 stays out and the result is 0.55. The centre differs
                            // from itself by 0 and is therefore counted, so the division below has
                            // a count of at least 1.
                            const double c = coverage[k][static_cast<std::size_t>(ny * gw + nx)];
                            // Neighbours more than a tone step apart are an edge or a
                            // stripe of texture (fur, hair), not noise: they stay out.
                            if (std::abs(c - centre) > toneStep)
                                continue;
                            sum += c;
                            count += 1;
                        }
                    smoothed[cell] = sum / count;
                }
            coverage[k] = std::move(smoothed);
        }
        for (std::size_t cell = 0; cell < cells; ++cell) {
            const double c = coverage[k][cell];
            // Continuous mode keeps the exact coverage and needs only a sewn or unsewn mark, so
            // neighbouring sewn cells later trace as one region whatever their tones.
            if (options.continuousCoverage) {
                // Below half the lightest tone nothing is sewn.
                if (c >= level[1] / 2)
                    tones[k][cell] = 1;
                else
                    coverage[k][cell] = 0;
                continue;
            }
            // The search starts at level 0, so bare fabric competes with the tones. With levels
            // 0.25 to 1, a coverage of 0.1 ends as no thread and 0.6 becomes 0.5, tone 2. The
            // level is written back so that the stored coverage describes what is sewn.
            std::size_t nearest = 0;
            for (std::size_t t = 1; t <= steps; ++t)
                if (std::abs(level[t] - c) < std::abs(level[nearest] - c))
                    nearest = t;
            coverage[k][cell] = level[nearest];
            if (nearest > 0)
                tones[k][cell] = static_cast<std::int64_t>(nearest);
        }
    }

    // Regions per thread and tone: small ones join the neighbouring tone they share most
    // edges with (no thread counts as a neighbour too).
    for (std::size_t k = 0; k < n; ++k) {
        auto& labels = tones[k];
        // Joining can leave a region that is still too small, or make another one large enough, so
        // the components are rebuilt each round until nothing changes, at most eight times. A
        // minimum of 1 needs no rounds, since a region has at least one cell.
        for (int round = 0; round < 8 && options.minimumRegionCells > 1; ++round) {
            checkCancellation();
            const auto comps = raster::components(gw, gh, labels);
            bool changed = false;
            for (std::size_t c = 0; c < comps.label.size(); ++c) {
                // Unsewn components are passed over here; small gaps are handled after this loop,
                // once the regions of every thread are settled.
                if (comps.label[c] < 0 || static_cast<std::int64_t>(comps.pixels[c].size()) >= options.minimumRegionCells)
                    continue;
                // Counts shared cell edges per tone. The labels are read as they are now, so a
                // region relabelled earlier in the round already counts with its new tone.
                std::map<std::int64_t, std::int64_t> shared;
                for (auto p : comps.pixels[c]) {
                    const std::int64_t x = p % gw, y = p / gw;
                    // Marks directions that leave the grid with -1. The column tests matter
                    // because p - 1 at the left border would be the last cell of the row above.
                    const std::int64_t nb[4] = {x > 0 ? p - 1 : -1, x + 1 < gw ? p + 1 : -1, y > 0 ? p - gw : -1,
                                                y + 1 < gh ? p + gw : -1};
                    for (auto q : nb)
                        if (q >= 0 && comps.of[static_cast<std::size_t>(q)] != static_cast<std::int32_t>(c))
                            ++shared[labels[static_cast<std::size_t>(q)]];
                }
                // A neighbouring tone wins over bare fabric; only a speck with no sewn
                // neighbour is dropped.
                std::int64_t target = -1, most = 0;
                // A speck with five edges on bare fabric, two on tone 1 and three on tone 2 joins
                // tone 2. On a tie the lower tone wins, because the map is visited in rising order
                // and a later one has to be strictly larger.
                for (const auto& [m, count] : shared)
                    if (m >= 0 && count > most) {
                        most = count;
                        target = m;
                    }
                for (auto p : comps.pixels[c]) {
                    labels[static_cast<std::size_t>(p)] = target;
                    // Coverage follows the label. Layered cells take the level of their new tone,
                    // while continuous cells that remain sewn keep their own value, since a region
                    // there has no single density.
                    coverage[k][static_cast<std::size_t>(p)] =
                        target < 0 ? 0 : options.continuousCoverage ? coverage[k][static_cast<std::size_t>(p)]
                                                                    : level[static_cast<std::size_t>(target)];
                }
                changed = true;
            }
            if (!changed)
                break;
        }
        // Cells where the photo is transparent never carry thread.
        for (std::size_t cell = 0; cell < cells; ++cell)
            if (!grid.cells[cell]) {
                labels[cell] = -1;
                coverage[k][cell] = 0;
            }
    }

    // A speck of one thread dropped inside another thread's area leaves bare fabric: a
    // light dot in a dark field. Small holes where no thread is sewn at all take the tone
    // of the thread around them (one thread per hole, the first that surrounds it).
    if (options.minimumRegionCells > 1) {
        // Marks opaque cells without any thread, and is shared by all threads in the loop below.
        // Transparent cells are excluded first, so no hole in the photo itself is filled.
        std::vector<char> bare(cells, 1);
        for (std::size_t cell = 0; cell < cells; ++cell) {
            if (!grid.cells[cell])
                bare[cell] = 0;
            for (std::size_t k = 0; k < n && bare[cell]; ++k)
                if (tones[k][cell] >= 0)
                    bare[cell] = 0;
        }
        for (std::size_t k = 0; k < n; ++k) {
            checkCancellation();
            auto& labels = tones[k];
            const auto comps = raster::components(gw, gh, labels);
            for (std::size_t c = 0; c < comps.label.size(); ++c) {
                const auto& members = comps.pixels[c];
                // A gap in this thread qualifies only when it is small and every cell in it is
                // bare. One cell sewn by another thread rules out the whole gap, because there the
                // colour is supplied by that thread.
                if (comps.label[c] >= 0 || static_cast<std::int64_t>(members.size()) >= options.minimumRegionCells ||
                    std::any_of(members.begin(), members.end(), [&](std::int32_t p) { return !bare[static_cast<std::size_t>(p)]; }))
                    continue;
                // Holds, per tone, the number of shared edges and the sum of the coverage across
                // them. A neighbour touching the hole on two sides counts twice in both, so the
                // mean taken later is weighted by contact.
                std::map<std::int64_t, std::pair<std::int64_t, double>> shared;
                for (auto p : members) {
                    const std::int64_t x = p % gw, y = p / gw;
                    const std::int64_t nb[4] = {x > 0 ? p - 1 : -1, x + 1 < gw ? p + 1 : -1, y > 0 ? p - gw : -1,
                                                y + 1 < gh ? p + gw : -1};
                    for (auto q : nb)
                        if (q >= 0 && labels[static_cast<std::size_t>(q)] >= 0) {
                            auto& entry = shared[labels[static_cast<std::size_t>(q)]];
                            ++entry.first;
                            entry.second += coverage[k][static_cast<std::size_t>(q)];
                        }
                }
                std::int64_t target = -1, most = 0;
                double sum = 0;
                for (const auto& [m, entry] : shared)
                    if (entry.first > most) {
                        most = entry.first;
                        target = m;
                        sum = entry.second;
                    }
                // This thread does not touch the hole, so it stays bare and a later thread may
                // still fill it.
                if (target < 0)
                    continue;
                for (auto p : members) {
                    labels[static_cast<std::size_t>(p)] = target;
                    // In continuous mode the hole takes the mean of its surroundings: three edges
                    // at 0.4, 0.5 and 0.6 give 0.5. Without this the cells would be labelled as
                    // sewn but keep a coverage of 0.
                    coverage[k][static_cast<std::size_t>(p)] = options.continuousCoverage
                                                                   ? sum / static_cast<double>(most)
                                                                   : level[static_cast<std::size_t>(target)];
                    // Clearing the mark keeps later threads from filling the same hole a second
                    // time.
                    bare[static_cast<std::size_t>(p)] = 0;
                }
            }
        }
    }

    Result result;
    result.palette = palette;
    result.width = gw;
    result.height = gh;
    result.source = grid.cells;
    // Cells are square, so the height follows from the grid: 100 mm over 80 columns is 1.25 mm per
    // cell, and 60 rows make 75 mm.
    result.pitchMM = options.widthMM / static_cast<double>(gw);
    const double pitch = result.pitchMM;
    // Half the grid is subtracted before scaling, which centres the design on (0, 0). With 80
    // columns at 1.25 mm, x runs from -50 to 50 mm.
    const double originX = static_cast<double>(gw) / 2, originY = static_cast<double>(gh) / 2;

    // Traced regions per thread; the counts are refused before any geometry is built.
    std::vector<std::vector<raster::TracedRegion>> traced(n);
    std::size_t total = 0;
    for (std::size_t k = 0; k < n; ++k) {
        traced[k] = raster::traceRegions(gw, gh, tones[k], 0.5);
        // Tested per thread ahead of the total so that the message can name the colour at fault,
        // by its hex value when it has no name. Continuous mode skips this and is refused by the
        // total below.
        if (!options.continuousCoverage && traced[k].size() > maximumObjects)
            refuse("The photo breaks into too many separate areas for " + palette[k].name.value_or(palette[k].rgb.hex()) +
                   ". Use fewer tone steps, a lower resolution or a larger speck size.");
        total += traced[k].size();
    }
    if (total == 0)
        refuse(nothingToSew);
    if (total > maximumObjects)
        refuse(options.continuousCoverage ? tooManyContinuous : tooManyObjects);

    std::int64_t fieldCells = 0;
    for (std::size_t k = 0; k < n; ++k) {
        // The threads share out 180 degrees, so stacked layers cross instead of running in the
        // same rows. Four threads from 30 degrees get 30, 75, 120 and 165. fmod keeps the sign of
        // its input, so -30 stays -30 and the next line turns it into 150.
        const double angle = std::fmod(options.angle + static_cast<double>(k) * 180.0 / static_cast<double>(n), 180.0);
        const double rowAngle = angle < 0 ? angle + 180 : angle;
        for (const auto& region : traced[k]) {
            checkCancellation();
            std::vector<Polyline> rings;
            for (const auto& ring : region.rings) {
                // Rings without an area would only burden the polygon step. The area is still in
                // cell units here, because scaling to millimetres follows.
                if (ring.points.size() < 3 || std::abs(ringArea(ring)) < 1e-9)
                    continue;
                Polyline scaled;
                scaled.closed = true;
                for (const auto& p : ring.points)
                    scaled.points.push_back(FPoint{(p.x - originX) * pitch, (p.y - originY) * pitch});
                rings.push_back(std::move(scaled));
            }
            std::size_t points = 0;
            for (const auto& r : rings)
                points += r.points.size();
            if (rings.empty() || points > maximumRingPoints || rings.size() > 256)
                continue; // a sliver collapsed by smoothing, or beyond the polygon limits
            std::vector<PolygonGeometry::Region> parts;
            try {
                // Either way the loose rings become outlines with their holes, inner rings
                // counting as holes by the even-odd rule. A positive overlap also grows the region
                // outwards, so that it reaches under or over its neighbours; without one, the
                // union leaves the size alone.
                parts = options.edgeOverlapMM > 0
                            ? PolygonGeometry::execute(PolygonGeometry::Operation::offset, rings, {}, options.edgeOverlapMM,
                                                       PolygonGeometry::Join::round, PolygonGeometry::Winding::evenOdd)
                            : PolygonGeometry::execute(PolygonGeometry::Operation::union_, rings, {}, 0,
                                                       PolygonGeometry::Join::miter, PolygonGeometry::Winding::evenOdd);
            } catch (const PolygonGeometry::Failure&) {
                // A region the polygon step rejects is left out and the rest go on. If nothing
                // remains, the check after the loops refuses the photo.
                continue;
            }
            const std::int64_t tone = region.label;
            FillParameters parameters;
            parameters.angle = rowAngle;
            // Continuous fills get the solid spacing throughout and carry their lighter tones in
            // the coverage field. Layered fills express the tone by the spacing itself, at 1 to
            // steps.
            parameters.spacing = options.continuousCoverage ? options.solidSpacingMM : spacing[static_cast<std::size_t>(tone)];
            // The coverages account for the top stitching only, so underlay would add thread the
            // planned colour does not include.
            parameters.underlay.kinds.clear();
            std::optional<PhotoCoverageField> field;
            if (options.continuousCoverage) {
                // The field covers the region's cells plus one around them.
                std::int64_t x0 = gw, y0 = gh, x1 = -1, y1 = -1;
                for (auto p : region.pixels) {
                    x0 = std::min<std::int64_t>(x0, p % gw);
                    x1 = std::max<std::int64_t>(x1, p % gw);
                    y0 = std::min<std::int64_t>(y0, p / gw);
                    y1 = std::max<std::int64_t>(y1, p / gw);
                }
                // The margin stops at the grid's border. A region in columns 10 to 14 gets a field
                // from 9 to 15, seven cells wide; one starting in column 0 has no margin on that
                // side.
                x0 = std::max<std::int64_t>(0, x0 - 1);
                y0 = std::max<std::int64_t>(0, y0 - 1);
                x1 = std::min<std::int64_t>(gw - 1, x1 + 1);
                y1 = std::min<std::int64_t>(gh - 1, y1 + 1);
                PhotoCoverageField f;
                f.width = x1 - x0 + 1;
                f.height = y1 - y0 + 1;
                f.pitchMM = pitch;
                // Adds up over all threads and regions, and is tested before the values are
                // copied, so a refusal comes before the memory is used.
                fieldCells += f.width * f.height;
                if (fieldCells > maximumCoverageCells)
                    refuse(kPhotoCoverageLimitMessage);
                for (std::int64_t y = y0; y <= y1; ++y)
                    for (std::int64_t x = x0; x <= x1; ++x)
                        f.values.push_back(coverage[k][static_cast<std::size_t>(y * gw + x)]);
                // Moves the field's first cell to its place in the centred millimetre coordinates
                // that the outlines use, so field and outline line up.
                f.transform.tx = (static_cast<double>(x0) - originX) * pitch;
                f.transform.ty = (static_cast<double>(y0) - originY) * pitch;
                field = std::move(f);
            }
            // A satin column follows two rails, so the region must be one piece without holes.
            // Continuous mode is excluded because the column takes one density and no field. When
            // there is no main axis or the strip does not qualify, rails stays empty and the
            // region becomes a fill below.
            if (options.preferSatin && !options.continuousCoverage && parts.size() == 1 && parts[0].holes.empty()) {
                const auto axis = raster::principalAngle(region.pixels, gw);
                auto rails = axis ? raster::satinStrip(region.pixels, gw, *axis, pitch, satinStripLimitMM, parts[0].outline)
                                  : std::nullopt;
                if (rails) {
                    // Regions handled before this one may have split into several parts, so the
                    // earlier count of regions does not bound the objects.
                    if (result.objects.size() >= maximumObjects)
                        refuse(tooManyObjects);
                    const std::string threadName = palette[k].name.value_or(palette[k].rgb.hex());
                    ObjectBase base(Uuid::random(),
                                    threadName + " " + formatInteger(static_cast<std::int64_t>(result.objects.size()) + 1),
                                    static_cast<std::int64_t>(k), Provenance::autoDigitized, true, false);
                    base.toneSpacing = true;
                    base.decisionTrail = std::vector<DigitizingDecision>{DigitizingDecision(
                        "Photo stitch", "Thread " + formatInteger(static_cast<std::int64_t>(k) + 1) + " of " +
                                            formatInteger(static_cast<std::int64_t>(n)) + ", tone " + formatInteger(tone) +
                                            " of " + formatInteger(static_cast<std::int64_t>(steps)) +
                                            ": a narrow strip sewn as a satin column at " +
                                            formatFixed(parameters.spacing, 2) + " mm spacing.")};
                    SatinParameters satin;
                    satin.density = parameters.spacing;
                    satin.underlay.kinds.clear();
                    result.objects.emplace_back(SatinObject(std::move(base), std::move(*rails), satin));
                    continue;
                }
            }
            for (auto& part : parts) {
                // One region can yield several fills, so the limit is tested again before each is
                // added.
                if (result.objects.size() >= maximumObjects)
                    refuse(options.continuousCoverage ? tooManyContinuous : tooManyObjects);
                const std::string threadName = palette[k].name.value_or(palette[k].rgb.hex());
                // The number runs on across threads, so it tells objects of the same colour apart.
                // The index k ties the object to its palette entry, which is why the palette may
                // not be reordered after this point.
                ObjectBase base(Uuid::random(),
                                threadName + " " + formatInteger(static_cast<std::int64_t>(result.objects.size()) + 1),
                                static_cast<std::int64_t>(k), Provenance::autoDigitized, true, false);
                base.toneSpacing = true;
                base.decisionTrail = std::vector<DigitizingDecision>{DigitizingDecision(
                    "Photo stitch",
                    options.continuousCoverage
                        ? "Thread " + formatInteger(static_cast<std::int64_t>(k) + 1) + " of " +
                              formatInteger(static_cast<std::int64_t>(n)) + " at " + formatNumber(rowAngle) +
                              "\u00B0, density following the photo's tones."
                        : "Thread " + formatInteger(static_cast<std::int64_t>(k) + 1) + " of " +
                              formatInteger(static_cast<std::int64_t>(n)) + ", tone " + formatInteger(tone) + " of " +
                              formatInteger(static_cast<std::int64_t>(steps)) + " at " +
                              formatFixed(parameters.spacing, 2) + " mm spacing and " + formatNumber(rowAngle) + "\u00B0.")};
                FillObject fill(std::move(base), std::move(part.outline), std::move(part.holes), parameters);
                // Copied rather than moved, because every part of a split region needs the same
                // field.
                fill.coverage = field;
                result.objects.emplace_back(std::move(fill));
            }
        }
    }
    if (result.objects.empty())
        refuse(nothingToSew);
    // Handed over last, since the fields built in the loop above still read from it.
    result.coverage = std::move(coverage);
    return result;
}

} // namespace qm
