#pragma once

// Width of a satin column, for choosing its underlay.

#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "Engine/Geometry/Polyline.h"

namespace qm {

struct SatinObject;

// Satins narrower than this get a centre-run underlay only.
inline constexpr double kNarrowSatinBelowMM = 2.0;

// The median distance across the column, sampled at 32 evenly spaced places along both
// rails; nothing when either rail has fewer than two points or no length.
std::optional<double> satinMedianWidthMM(const SatinObject& satin);

// The smallest distance between the rails at equal fractions of their lengths, measured
// between every two neighbouring places where either rail turns (as the quality check
// measures it); nothing when a rail cannot be measured.
std::optional<double> satinNarrowestWidthMM(const SatinObject& satin);

// The narrowest satin lettering sews (mm): a column narrower than the thread is wide sews as
// a ridge or not at all, and the quality check reports anything under 0.8 mm.
inline constexpr double kNarrowestLetteringSatinMM = 0.82;

// The lines a letter stands between (y grows down, `topMM` < `bottomMM`): its cap line and
// its baseline. With `scaleWidenedBetween` (the glyph's choice), every column drawn between
// them that is widened past either is scaled back between them, not only one standing on both.
struct HeightBand {
    double topMM = 0, bottomMM = 0;
    bool scaleWidenedBetween = false;
};

// Widens the column about its centre line wherever it is narrower than `minimumMM` (the
// pointed end of a stroke, a hairline at a small size), so that it is nowhere narrower.
// Both rails get a point at every place either had one. A column that stood on a line of
// `within` and was widened past it moves back onto it as far as the band leaves room: a foot
// on the baseline or an arm on the cap line widens away from its line, not past it; one standing
// on both lines (or, with the band's `scaleWidenedBetween`, any drawn between them) and still
// widened past either has its heights scaled back between them.
// Returns whether anything changed; leaves rails that cannot be measured as they are.
// A column that can be widened only with each row set to its own drawn side (a bowl, whose
// rows turn round with the stroke) sets `keptOfTurned`, when given, to the fractions of its
// rails it keeps, its pointed ends left off.
bool widenNarrowSatin(SatinObject& satin, double minimumMM, std::optional<HeightBand> within = std::nullopt,
                      std::pair<double, double>* keptOfTurned = nullptr);

// Sets the column's rows back from the small counters its rails face (holes of the letter as
// placed, `counters`): a rail point whose row, continued past it, runs into one within
// `clearMM` is set back to `clearMM` inside the counter's edge, so that the pull compensation
// and the thread's spread do not sew the counter shut. The column narrows on that side to no
// less than `minimumMM`; where that is not enough it moves `moveShare` of the rest away from
// the counter, whole across, as far as keeps it `movedClearMM` (no more than `clearMM`) inside
// the edge, unless that brings its other side within `clearMM` of one of `others` (the
// letter's other counters), and no further than `mostMoveMM`. The rows within `taperMM` along
// it follow, less the further off. Returns whether anything moved.
bool keepOffCounters(SatinObject& satin, const std::vector<Polyline>& counters, const std::vector<Polyline>& others,
                     double clearMM, double movedClearMM, double minimumMM, double taperMM, double moveShare = 1,
                     double mostMoveMM = std::numeric_limits<double>::infinity());

// The column's centre line: the midpoints of the two rails at every place either turns;
// nothing when a rail cannot be measured.
std::optional<Polyline> satinCentreLine(const SatinObject& satin);

// The stretch of the column between two fractions of its rails' lengths, both rails cut at
// the same fraction (where the satin pairs them), so that its stitches lie where the whole
// column's do; the column as it is when a rail cannot be measured.
SatinObject satinStretch(const SatinObject& satin, double from, double to);

} // namespace qm
