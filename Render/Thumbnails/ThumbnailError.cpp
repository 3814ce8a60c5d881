/*
 * Builds thumbnail errors from underlying errors and puts them into words: caseText() gives the
 * short technical form, errorDescription() the sentence for the user.
 */
#include "Render/Thumbnails/ThumbnailError.h"

namespace qm {

ThumbnailError ThumbnailError::decodeFailed(const Error& cause)
{
    // Stays empty when the cause has no sentence of its own; errorDescription() then falls back to
    // its general wording.
    std::string reason;
    if (auto sentence = cause.errorDescription(); sentence && !sentence->empty())
        reason = userFacingMessageTrimmed(cause);
    // The sentence continues after a colon: "The file…" becomes "the file…" (not "PES…").
    if (reason.size() > 1 && reason[0] >= 'A' && reason[0] <= 'Z' && reason[1] >= 'a' && reason[1] <= 'z')
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    // The cause's case text becomes text_, so equality compares that and ignores the reason.
    return decodeFailed(cause.caseText(), std::move(reason));
}

std::string ThumbnailError::caseText() const
{
    switch (case_) {
    case Case::unsupportedFormat: return "unsupportedFormat(\"" + text_ + "\")";
    case Case::decodeFailed: return "decodeFailed(\"" + text_ + "\")";
    case Case::emptyDesign: return "emptyDesign";
    case Case::encodeFailed: return "encodeFailed";
    }
    // Reached only by a value outside the enumerators; every named case returns inside the switch.
    return "encodeFailed";
}

std::optional<std::string> ThumbnailError::errorDescription() const
{
    switch (case_) {
    case Case::unsupportedFormat:
        if (text_ == "qmdesign without stitch cache")
            return "This Quillmarsh design was saved without its stitches. Open it in Quillmarsh and save it again.";
        // A search that may only start at index 0 is a prefix test, so whatever follows "export"
        // in the text does not matter.
        if (text_.rfind("exp (symbol export", 0) == 0)
            return "This EXP file is a symbol export, not an embroidery design.";
        return "This file is not in an embroidery format that Quillmarsh reads (“" + text_ + "”).";
    case Case::decodeFailed:
        // These fixed texts are tested before reason_, so a reason given with one of them is not
        // shown.
        if (text_ == "bitmap context")
            return "A picture of the requested size cannot be made.";
        if (text_ == "no preview image")
            return "The file holds no preview picture that can be shown.";
        if (!reason_.empty())
            return "The design file cannot be read: " + reason_ + ".";
        return "The design file cannot be read: it is damaged or not a design file.";
    case Case::emptyDesign: return "The design has no stitches.";
    case Case::encodeFailed: return "The picture could not be written.";
    }
    return std::nullopt;
}

} // namespace qm
