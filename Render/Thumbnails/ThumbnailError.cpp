#include "Render/Thumbnails/ThumbnailError.h"

namespace qm {

std::string ThumbnailError::caseText() const
{
    switch (case_) {
    case Case::unsupportedFormat: return "unsupportedFormat(\"" + text_ + "\")";
    case Case::decodeFailed: return "decodeFailed(\"" + text_ + "\")";
    case Case::emptyDesign: return "emptyDesign";
    case Case::encodeFailed: return "encodeFailed";
    }
    return "encodeFailed";
}

} // namespace qm
