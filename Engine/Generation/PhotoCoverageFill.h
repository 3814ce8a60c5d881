#pragma once

// Continuous photo coverage: rows at the fill angle whose density follows the tone values
// of a PhotoCoverageField, so light areas let the fabric show through.

#include "Engine/Model/FillObject.h"
#include "Engine/Model/PhotoCoverageField.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

// The cover of a photo fill in the object's colour: candidate rows every `spacing` mm at
// the fill angle, each point of a row sewn when the coverage accumulated along its column
// of the sampling grid reaches a whole row, so a value v (0 = bare, 1 = full) lays v of
// the full-density rows. Empty when the outline has no extent.
// Fails with kPhotoCoverageNeedsRowFillMessage for a cross-stitch or contour fill,
// "Continuous photo coverage exceeds the sampling limit. Increase spacing or reduce the
// design size." above 100,000 sampling cells on a side or 4,000,000 in all,
// kPhotoCoverageFieldInvalidMessage for a field whose size, pitch, values or transform
// cannot be used, the fill's parameter and ring messages, and the cancellation error.
StitchBlock generatePhotoCoverageFill(const FillObject& fill, const PhotoCoverageField& coverage);

inline constexpr const char* kPhotoCoverageNeedsRowFillMessage =
    "Continuous photo coverage needs a row fill. Convert to ordinary fill before choosing contour or cross-stitch.";
inline constexpr const char* kPhotoCoverageFieldInvalidMessage =
    "The photo coverage of this fill is damaged. Convert to ordinary fill or import the photo again.";

} // namespace qm
