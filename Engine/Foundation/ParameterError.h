#pragma once

#include <optional>
#include <string>

#include "Engine/Foundation/Error.h"

namespace qm {

// The error of a value check shared by several areas: a record, a file or a setting that
// refuses a value.
//   invalidParameter(text)  the text is the sentence shown to the user, unchanged
class ParameterError : public Error {
public:
    enum class Case { invalidParameter };

    static ParameterError invalidParameter(std::string message);

    Case errorCase() const { return Case::invalidParameter; }
    const std::string& message() const { return message_; }

    bool operator==(const ParameterError& other) const { return message_ == other.message_; }

    std::optional<std::string> errorDescription() const override;
    std::string caseText() const override;

private:
    explicit ParameterError(std::string message);

    std::string message_;
};

} // namespace qm
