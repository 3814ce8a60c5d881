#pragma once

#include <exception>
#include <optional>
#include <string>

namespace qm {

// Base of every engine error. Each component has one error type with an enumeration of
// cases; a case either carries a fixed English sentence shown to the user as it stands,
// or has none, in which case the user sees the case name with its payload.
class Error : public std::exception {
public:
    // The fixed sentence for the user, or nothing when the case has none.
    virtual std::optional<std::string> errorDescription() const { return std::nullopt; }
    // The case name followed by its payload in parentheses, e.g. "objectNotFound(…)".
    virtual std::string caseText() const = 0;

    const char* what() const noexcept override;

private:
    mutable std::string whatText_;
};

// The text shown to the user for any error, the first rule that applies: the error's own
// sentence where it has a non-empty one; for an operating-system error (std::system_error,
// std::filesystem::filesystem_error) the system's description of its code, with the file's
// path; otherwise the generic text: the case text of an engine error, the description of any
// other exception.
std::string userFacingMessage(const std::exception& error);
// The same without closing punctuation (".!?;:,") and surrounding white space, for use inside a
// longer sentence; the untrimmed text when nothing would be left.
std::string userFacingMessageTrimmed(const std::exception& error);

// Builds "name(payload)" or "name" when the payload is empty.
std::string caseWithPayload(const std::string& name, const std::string& payload = {});

} // namespace qm
