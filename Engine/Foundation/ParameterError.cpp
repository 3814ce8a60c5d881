/*
 * Carries a ready-made sentence: errorDescription() returns it unchanged, while caseText() wraps
 * it in quotes, so "Too long" gives invalidParameter("Too long").
 */
#include "Engine/Foundation/ParameterError.h"

#include <utility>

namespace qm {

ParameterError::ParameterError(std::string message) : message_(std::move(message)) {}

ParameterError ParameterError::invalidParameter(std::string message)
{
    return ParameterError(std::move(message));
}

std::optional<std::string> ParameterError::errorDescription() const
{
    return message_;
}

std::string ParameterError::caseText() const
{
    return caseWithPayload("invalidParameter", "\"" + message_ + "\"");
}

} // namespace qm
