/*
 * Measures the direction of a pixel region from its second moments and tests whether the region is
 * one thin strip along a given axis. The strip test first checks the pixels section by section,
 * then cuts the outline at its two extreme points into a pair of rails.
 */
#include "Engine/Artwork/RasterSatinStrip.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace qm::raster {

std::optional<double> principalAngle(const std::vector<std::int32_t>& pixels, std::int64_t width)
{
    double mx = 0, my = 0;
    for (auto p : pixels) {
        mx += p % width;
        my += static_cast<double>(p / width);
    }
    const double n = static_cast<double>(pixels.size());
    mx /= n;
    my /= n;
    double sxx = 0, syy = 0, sxy = 0;
    for (auto p : pixels) {
        const double dx = static_cast<double>(p % width) - mx, dy = static_cast<double>(p / width) - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    const double spread = std::sqrt((sxx - syy) * (sxx - syy) + 4 * sxy * sxy);
    const double major = (sxx + syy + spread) / 2, minor = (sxx + syy - spread) / 2;
    // The moments grow with the square of length, so 1.2 * 1.2 asks for an extent ratio above 1.2.
    // An empty region or a single pixel gives 0 > 0 and so has no axis.
    if (!(major > 1.2 * 1.2 * minor))
        return std::nullopt;
    double degrees = 0.5 * std::atan2(2 * sxy, sxx - syy) * 180 / std::numbers::pi;
    degrees = std::fmod(degrees + 180.0, 180.0);
    // Round to a tenth of a degree so that near-equal regions get equal angles.
    degrees = std::round(degrees * 10) / 10;
    // Rounding can reach 180: 179.97 becomes 180.0, which is the same axis as 0.
    return degrees >= 180 ? 0 : degrees;
}


std::optional<SatinRails> satinStrip(const std::vector<std::int32_t>& pixels, std::int64_t width, double axisDegrees,
                                     double pitch, double limitMM, const Polyline& outline)
{
    const double radians = axisDegrees * std::numbers::pi / 180;
    const double ux = std::cos(radians), uy = std::sin(radians);
    std::map<std::int64_t, std::vector<std::int64_t>> sections;
    for (auto p : pixels) {
        const double x = static_cast<double>(p % width) + 0.5, y = static_cast<double>(p / width) + 0.5;
        // Floor keeps cells equally wide on both sides of zero; truncation would merge the two
        // cells next to it.
        sections[std::llround(std::floor(x * ux + y * uy))].push_back(std::llround(std::floor(-x * uy + y * ux)));
    }
    for (auto& [along, across] : sections) {
        std::sort(across.begin(), across.end());
        across.erase(std::unique(across.begin(), across.end()), across.end());
        for (std::size_t i = 1; i < across.size(); ++i)
            if (across[i] - across[i - 1] > 1)
                return std::nullopt; // two spans: branching or bent back
        // Cells are counted, not gaps: cells 0 to 2 at a pitch of 0.5 are 3 * 0.5 = 1.5 mm.
        if (static_cast<double>(across.back() - across.front() + 1) * pitch > limitMM)
            return std::nullopt;
    }
    const auto& pts = outline.points;
    if (pts.size() < 4)
        return std::nullopt;
    std::size_t first = 0, last = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const double t = pts[i].x * ux + pts[i].y * uy;
        if (t < pts[first].x * ux + pts[first].y * uy)
            first = i;
        if (t > pts[last].x * ux + pts[last].y * uy)
            last = i;
    }
    if (first == last)
        return std::nullopt;
    Polyline a, b;
    // One rail follows the outline forwards, the other backwards. With six points, first 4 and
    // last 1, they are 4, 5, 0, 1 and 4, 3, 2, 1.
    for (std::size_t i = first;; i = (i + 1) % pts.size()) {
        a.points.push_back(pts[i]);
        if (i == last)
            break;
    }
    for (std::size_t i = first;; i = (i + pts.size() - 1) % pts.size()) {
        b.points.push_back(pts[i]);
        if (i == last)
            break;
    }
    // A flat end belongs to neither rail: each rail starts and ends at its own corner.
    const double tolerance = pitch * 0.75;
    auto along = [&](const FPoint& q) { return q.x * ux + q.y * uy; };
    // For corners (0, 0), (10, 0), (10, 1), (0, 1) along x, the second rail starts as (0, 0), (0,
    // 1), (10, 1), (10, 0) and is cut to (0, 1), (10, 1). Two points are left at least.
    for (Polyline* rail : {&a, &b}) {
        auto& r = rail->points;
        while (r.size() > 2 && std::abs(along(r[1]) - along(r[0])) < tolerance)
            r.erase(r.begin());
        while (r.size() > 2 && std::abs(along(r[r.size() - 2]) - along(r.back())) < tolerance)
            r.pop_back();
    }
    if (a.points.size() < 2 || b.points.size() < 2)
        return std::nullopt;
    return SatinRails(std::move(a), std::move(b));
}

} // namespace qm::raster
