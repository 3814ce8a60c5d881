/*
 * Builds the two kinds of generation error and their texts. The private constructor is reached
 * through the two factories, which fill in the field their case uses and leave the other at a
 * default.
 */
#include "Engine/Generation/GenerationError.h"

#include <utility>

namespace qm {

GenerationError::GenerationError(Case errorCase, DesignObjectKind kind, std::string message)
    : case_(errorCase), kind_(kind), message_(std::move(message))
{
}

GenerationError GenerationError::notImplemented(DesignObjectKind kind)
{
    return GenerationError(Case::notImplemented, kind, {});
}

GenerationError GenerationError::invalidParameter(std::string message)
{
    // The kind is only a filler here; equality and both texts ignore it for this case.
    return GenerationError(Case::invalidParameter, DesignObjectKind{}, std::move(message));
}

std::optional<std::string> GenerationError::errorDescription() const
{
    if (case_ == Case::notImplemented)
        return "Generation is not available for this " + std::string(enumText(kind_)) + " object.";
    return message_;
}

std::string GenerationError::caseText() const
{
    if (case_ == Case::notImplemented)
        return caseWithPayload("notImplemented", std::string(enumText(kind_)));
    return caseWithPayload("invalidParameter", "\"" + message_ + "\"");
}

} // namespace qm
