#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "Engine/Formats/FSize.h"
#include "Engine/Model/Hoop.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// The sewn size of a stitch sequence against a hoop.
struct HoopCheck {
    Hoop hoop;
    FSize designSizeMM;  // width and height of the sewn bounds
    bool fits = true;    // neither axis overshoots; exactly the hoop's size fits
    FSize overshootMM;   // per axis, how much larger than the hoop (0 when not larger)

    bool operator==(const HoopCheck&) const = default;

    static HoopCheck check(const StitchSequence& sequence, const Hoop& hoop);
    static HoopCheck evaluate(const StitchSequence& sequence, const Hoop& hoop) { return check(sequence, hoop); }

    // "Fits <hoop> (…)" or "Design (…) exceeds <hoop> (…) by … mm".
    std::string message() const;
};

} // namespace qm

template <>
struct std::hash<qm::HoopCheck> {
    std::size_t operator()(const qm::HoopCheck& check) const noexcept;
};
