#pragma once

// Trims for long travel between objects that sew one after another in one colour.

#include <vector>

#include "Engine/Model/DesignObject.h"

namespace qm {

// Objects of one colour in a row are joined by a jump from where one ends to where the next
// starts. Where that jump is longer than 10 mm (travel the quality check reports as loose
// thread), the later object is marked to trim before it. Hidden objects are passed over;
// objects that cannot generate, or already carry a jump or trim flag, are left as they are.
void markTrimsBeforeLongTravel(std::vector<DesignObject>& objects);

} // namespace qm
