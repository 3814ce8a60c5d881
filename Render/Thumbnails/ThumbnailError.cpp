#include "Render/Thumbnails/ThumbnailError.h"

#include "Engine/Formats/CodecError.h"

namespace qm {

namespace {

// What a codec's failure means to someone holding the file, as the end of a sentence.
std::string codecReason(const CodecError& error)
{
    switch (error.kind()) {
    case CodecError::Case::truncated: return "the file ends before its stitch data is complete";
    case CodecError::Case::corrupt: return "the file is damaged (" + error.message() + ")";
    case CodecError::Case::unsupportedVersion:
        return "the file is of a version this program cannot read (" + error.version() + ")";
    case CodecError::Case::limitExceeded: return "the design is larger than its format allows";
    case CodecError::Case::unrecognized: return "the file is not in the format its name gives";
    case CodecError::Case::writeUnsupported: return "the format cannot be written";
    }
    return "the file is damaged";
}

} // namespace

ThumbnailError ThumbnailError::decodeFailed(const Error& cause)
{
    std::string reason;
    if (const auto* codec = dynamic_cast<const CodecError*>(&cause))
        reason = codecReason(*codec);
    else if (auto sentence = cause.errorDescription(); sentence && !sentence->empty())
        reason = userFacingMessageTrimmed(cause);
    // The sentence continues after a colon: "The file…" becomes "the file…" (not "PES…").
    if (reason.size() > 1 && reason[0] >= 'A' && reason[0] <= 'Z' && reason[1] >= 'a' && reason[1] <= 'z')
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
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
    return "encodeFailed";
}

std::optional<std::string> ThumbnailError::errorDescription() const
{
    switch (case_) {
    case Case::unsupportedFormat:
        if (text_ == "qmdesign without stitch cache")
            return "This Quillmarsh design was saved without its stitches. Open it in Quillmarsh and save it again.";
        if (text_.rfind("exp (symbol export", 0) == 0)
            return "This EXP file is a symbol export, not an embroidery design.";
        return "This file is not in an embroidery format that Quillmarsh reads (“" + text_ + "”).";
    case Case::decodeFailed:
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
