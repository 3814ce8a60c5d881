/*
 * Converts lengths between millimetres and the displayed unit, places ruler ticks and finds the
 * objects a rectangle touches. Ticks are chosen in the displayed unit and converted back to
 * millimetres at the end, so that inch rulers get round inch steps.
 */
#include "Engine/Editing/MeasurementUnit.h"

#include <algorithm>
#include <cmath>

#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Model/Design.h"

namespace qm {

std::string_view rawText(MeasurementUnit unit)
{
    return unit == MeasurementUnit::inches ? "in" : "mm";
}

std::optional<MeasurementUnit> measurementUnit(std::string_view text)
{
    if (text == "mm")
        return MeasurementUnit::millimetres;
    if (text == "in")
        return MeasurementUnit::inches;
    return std::nullopt;
}

double valueInUnit(MeasurementUnit unit, double mm)
{
    return unit == MeasurementUnit::inches ? mm / millimetresPerInch : mm;
}

double millimetresFromUnit(MeasurementUnit unit, double value)
{
    return unit == MeasurementUnit::inches ? value * millimetresPerInch : value;
}

double distanceInUnit(MeasurementUnit unit, const FPoint& from, const FPoint& to)
{
    return valueInUnit(unit, std::hypot(to.x - from.x, to.y - from.y));
}

std::vector<double> RulerTicks::values(double fromMM, double toMM, double lengthPoints, MeasurementUnit unit)
{
    if (!std::isfinite(fromMM) || !std::isfinite(toMM) || !std::isfinite(lengthPoints) || !(lengthPoints > 0))
        return {};
    // The ends may come in either order.
    const double lo = valueInUnit(unit, std::min(fromMM, toMM));
    const double hi = valueInUnit(unit, std::max(fromMM, toMM));
    const double span = hi - lo;
    if (!std::isfinite(span) || !(span > 0))
        return {};
    const double wanted = lengthPoints / 65.0;
    const double intervals = wanted >= 1 ? std::min(wanted, 100.0) : 1.0;
    const double raw = span / intervals;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double ratio = raw / power;
    // Rounds the raw step up to a round one. For 0 to 100 mm over 325 points in inches, raw is
    // about 0.79, power 0.1 and ratio 7.9, so the step is 1 inch and the ticks are 0, 25.4, 50.8
    // and 76.2 mm.
    const double factor = ratio <= 1 ? 1 : ratio <= 2 ? 2 : ratio <= 5 ? 5 : 10;
    const double step = power * factor;
    if (!std::isfinite(step) || !(step > 0))
        return {};
    const double first = step * std::ceil(lo / step);
    if (!std::isfinite(first))
        return {};
    // Gives -1 when no multiple of the step falls in the range, as for 1 to 9 with a step of 10,
    // and the result is then empty.
    const double n = std::floor((hi - first) / step);
    if (!(n >= 0 && n <= 200))
        return {};
    std::vector<double> ticks;
    ticks.reserve(static_cast<std::size_t>(n) + 1);
    // Multiplying from the first tick keeps rounding errors from adding up.
    for (int i = 0; i <= static_cast<int>(n); ++i)
        ticks.push_back(millimetresFromUnit(unit, first + step * i));
    return ticks;
}

std::vector<Uuid> objectIDsIntersecting(const Design& design, const FBounds& r)
{
    std::vector<Uuid> ids;
    for (const auto& object : design.objects) {
        const auto& base = object.base();
        if (!base.visible || base.locked)
            continue;
        auto b = geometryBounds(object);
        // Objects without bounds are left out.
        if (b && b->minX <= r.maxX && r.minX <= b->maxX && b->minY <= r.maxY && r.minY <= b->maxY)
            ids.push_back(object.id());
    }
    return ids;
}

} // namespace qm
