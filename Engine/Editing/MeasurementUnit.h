#pragma once

// The unit in which the canvas shows lengths, the tick positions of its rulers and the
// objects a marquee rectangle touches. The model itself always works in millimetres.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/FBounds.h"
#include "Engine/Geometry/FPoint.h"

namespace qm {

struct Design;

enum class MeasurementUnit { millimetres, inches };

// The user setting that holds the unit's raw text; millimetres when unset.
inline constexpr std::string_view measurementUnitSetting = "canvas.measurementUnit";
inline constexpr double millimetresPerInch = 25.4;
inline constexpr std::array<MeasurementUnit, 2> allMeasurementUnits = {MeasurementUnit::millimetres,
                                                                       MeasurementUnit::inches};

// "mm" or "in".
std::string_view rawText(MeasurementUnit unit);
// Nothing for any other text.
std::optional<MeasurementUnit> measurementUnit(std::string_view rawText);

// A length in millimetres in the unit, and back.
double valueInUnit(MeasurementUnit unit, double mm);
double millimetresFromUnit(MeasurementUnit unit, double value);
// The straight-line distance between two points in millimetres, in the unit.
double distanceInUnit(MeasurementUnit unit, const FPoint& from, const FPoint& to);

struct RulerTicks {
    // Tick positions in millimetres, ascending, a round step (1, 2 or 5 times a power of ten
    // of the unit) apart, about one interval per 65 points of ruler; at most 201. Empty when
    // the input gives no sensible scale.
    static std::vector<double> values(double fromMM, double toMM, double lengthPoints, MeasurementUnit unit);
};

// The visible, unlocked objects whose bounds as sewn overlap the rectangle (edges count),
// in sewing order.
std::vector<Uuid> objectIDsIntersecting(const Design& design, const FBounds& rectangle);

} // namespace qm
