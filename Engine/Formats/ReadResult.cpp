/*
 * Maps each warning to a string literal, so the returned view never dangles.
 */
#include "Engine/Formats/ReadResult.h"

namespace qm {

std::string_view sentence(ReadWarning warning)
{
    switch (warning) {
    case ReadWarning::stitchDataCutShort:
        return "The file ends before its stitch data is complete; only the stitches before the cut were read.";
    case ReadWarning::threadTableSkipped:
        return "The file's thread list could not be read; its colors come from the machine palette.";
    }
    // Reached only by a value outside the enumerators; leaving out a default label lets compilers
    // flag a missing case.
    return "The file could not be read completely.";
}

} // namespace qm
