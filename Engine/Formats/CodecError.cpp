/*
 * Builds the codec errors and turns them into text. Each factory sets the case and just the
 * payload fields that belong to it, leaving the others at their defaults. Comparison and both text
 * forms then switch on the case and read those same fields, so a new case needs a branch in each
 * of the three.
 */
#include "Engine/Formats/CodecError.h"

#include "Engine/Formats/FormatText.h"
#include "Engine/Foundation/Text.h"

namespace qm {

CodecError CodecError::truncated(std::int64_t needed, std::int64_t have)
{
    CodecError e(Case::truncated);
    e.needed_ = needed;
    e.have_ = have;
    return e;
}

CodecError CodecError::corrupt(std::string message)
{
    CodecError e(Case::corrupt);
    // The corrupt message and the version text share this one field, so message() and version()
    // return the same string and only the case tells which it is.
    e.text_ = std::move(message);
    return e;
}

CodecError CodecError::unsupportedVersion(std::string version)
{
    CodecError e(Case::unsupportedVersion);
    e.text_ = std::move(version);
    return e;
}

CodecError CodecError::limitExceeded(Limit limit, std::int64_t limitValue, std::int64_t actual)
{
    CodecError e(Case::limitExceeded);
    e.limit_ = limit;
    e.limitValue_ = limitValue;
    e.actual_ = actual;
    return e;
}

CodecError CodecError::unrecognized()
{
    return CodecError(Case::unrecognized);
}

CodecError CodecError::writeUnsupported()
{
    return CodecError(Case::writeUnsupported);
}

bool CodecError::operator==(const CodecError& other) const
{
    // Comparing the case first keeps a corrupt error and an unsupported version with the same text
    // from being equal.
    if (case_ != other.case_)
        return false;
    switch (case_) {
    case Case::truncated: return needed_ == other.needed_ && have_ == other.have_;
    case Case::corrupt:
    case Case::unsupportedVersion: return text_ == other.text_;
    case Case::limitExceeded:
        return limit_ == other.limit_ && limitValue_ == other.limitValue_ && actual_ == other.actual_;
    case Case::unrecognized:
    case Case::writeUnsupported: return true;
    }
    return false;
}

std::optional<std::string> CodecError::errorDescription() const
{
    switch (case_) {
    case Case::truncated: return "The file ends before its stitch data is complete.";
    case Case::corrupt: return "The file is damaged (" + text_ + ").";
    case Case::unsupportedVersion: return "The file is of a version Quillmarsh cannot read (" + text_ + ").";
    case Case::limitExceeded:
        // The stitch and colour limits return from inside this switch with both numbers in the
        // sentence. The design size breaks out to the general sentence below, which shows neither
        // its limit nor its actual value.
        switch (limit_) {
        case Limit::maxStitches:
            return "The design has " + formatInteger(actual_) + " stitches; the format allows at most " +
                   formatInteger(limitValue_) + ".";
        case Limit::maxColors:
            return "The design has " + formatInteger(actual_) + " colors; the format allows at most " +
                   formatInteger(limitValue_) + ".";
        case Limit::maxDesignSize: break;
        }
        return "The design is larger than the format allows.";
    case Case::unrecognized: return "The file is not in the format its name gives.";
    case Case::writeUnsupported: return "Quillmarsh can't write this format.";
    }
    return "The file is damaged.";
}

// Payload cases are written with labelled values, so needed 512 and have 10 give truncated(needed:
// 512, have: 10); the two cases without a payload are the bare name.
std::string CodecError::caseText() const
{
    switch (case_) {
    case Case::truncated:
        return caseWithPayload("truncated", "needed: " + formatInteger(needed_) + ", have: " + formatInteger(have_));
    case Case::corrupt: return caseWithPayload("corrupt", formats::quoted(text_));
    case Case::unsupportedVersion: return caseWithPayload("unsupportedVersion", formats::quoted(text_));
    case Case::limitExceeded:
        // The limit's name stands first and without a label, followed by the labelled limit and
        // actual values.
        return caseWithPayload("limitExceeded", std::string(rawValue(limit_)) + ", limit: " + formatInteger(limitValue_) +
                                                    ", actual: " + formatInteger(actual_));
    case Case::unrecognized: return "unrecognized";
    case Case::writeUnsupported: return "writeUnsupported";
    }
    return "unrecognized";
}

std::string_view CodecError::rawValue(Limit limit)
{
    switch (limit) {
    case Limit::maxStitches: return "maxStitches";
    case Limit::maxColors: return "maxColors";
    case Limit::maxDesignSize: return "maxDesignSize";
    }
    return "";
}

std::optional<CodecError::Limit> CodecError::limitFromRawValue(std::string_view text)
{
    // Searching through rawValue() keeps the spellings in one place, but a limit added to the enum
    // is found here only once it is in this list too.
    for (Limit limit : {Limit::maxStitches, Limit::maxColors, Limit::maxDesignSize})
        if (rawValue(limit) == text)
            return limit;
    return std::nullopt;
}

} // namespace qm
