#pragma once

// Trims for travel between objects that sew one after another in one colour.

#include <cstddef>
#include <vector>

#include "Engine/Model/DesignObject.h"

namespace qm {

// Travel longer than this (mm) shows over bare fabric and is too short to cut cleanly by hand,
// so it is trimmed where it would show; shorter travel needs no trim.
inline constexpr double kShortTravelMM = 2.0;

// Objects of one colour in a row are joined by a jump from where one ends to where the next
// starts. Where that jump is longer than 10 mm (travel the quality check reports as loose
// thread), the later object is marked to trim before it. Hidden objects are passed over;
// objects that cannot generate, or already carry a jump or trim flag, are left as they are.
void markTrimsBeforeLongTravel(std::vector<DesignObject>& objects);

// As markTrimsBeforeLongTravel, for work that must leave no loose thread at all (lettering,
// monograms and imported artwork): from `firstMarked` on, an object is marked to trim before it where the jump
// to it is longer than 2 mm and its straight line does not lie under the stitching that the
// object and the ones after it sew. Objects before `firstMarked` only give where the thread
// comes from.
void markTrimsBeforeVisibleTravel(std::vector<DesignObject>& objects, std::size_t firstMarked = 0);

// markTrimsBeforeVisibleTravel over pieces laid out with a jump before each (a lettering's
// letters): the jump flags are set aside while it looks and kept where it adds no trim, so
// the pieces carry the trims their lettering sews.
void markTrimsBeforeVisibleTravelBetweenPieces(std::vector<DesignObject>& pieces);

} // namespace qm
