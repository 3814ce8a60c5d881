#pragma once

// Width of a satin column, for choosing its underlay.

#include <optional>

namespace qm {

struct SatinObject;

// Satins narrower than this get a centre-run underlay only.
inline constexpr double kNarrowSatinBelowMM = 2.0;

// The median distance across the column, sampled at 32 evenly spaced places along both
// rails; nothing when either rail has fewer than two points or no length.
std::optional<double> satinMedianWidthMM(const SatinObject& satin);

} // namespace qm
