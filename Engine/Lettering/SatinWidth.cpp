#include "Engine/Lettering/SatinWidth.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Engine/Model/SatinObject.h"

namespace qm {
namespace {

FPoint pointAt(const Polyline& line, double fraction, double total)
{
    double target = fraction * total;
    for (std::size_t i = 1; i < line.points.size(); ++i) {
        const double seg = line.points[i - 1].distance(line.points[i]);
        if (target <= seg && seg > 0) {
            const double t = target / seg;
            return {line.points[i - 1].x + t * (line.points[i].x - line.points[i - 1].x),
                    line.points[i - 1].y + t * (line.points[i].y - line.points[i - 1].y)};
        }
        target -= seg;
    }
    return line.points.back();
}

double openLength(const Polyline& line)
{
    double total = 0;
    for (std::size_t i = 1; i < line.points.size(); ++i)
        total += line.points[i - 1].distance(line.points[i]);
    return total;
}

} // namespace

std::optional<double> satinMedianWidthMM(const SatinObject& satin)
{
    const auto& left = satin.rails.left;
    const auto& right = satin.rails.right;
    if (left.points.size() < 2 || right.points.size() < 2)
        return std::nullopt;
    const double leftLength = openLength(left), rightLength = openLength(right);
    if (!(leftLength > 0) || !(rightLength > 0) || !std::isfinite(leftLength) || !std::isfinite(rightLength))
        return std::nullopt;
    std::vector<double> widths;
    for (int i = 0; i <= 32; ++i) {
        const double f = i / 32.0;
        widths.push_back(pointAt(left, f, leftLength).distance(pointAt(right, f, rightLength)));
    }
    std::nth_element(widths.begin(), widths.begin() + 16, widths.end());
    return widths[16];
}

} // namespace qm
