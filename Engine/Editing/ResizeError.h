/*
 * Defines the error type for refused resizes as a case plus a number, built through one factory
 * per case. The constructor is private, so a caller cannot pair a case with the wrong payload.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Engine/Foundation/Error.h"

namespace qm {

// The refusals of a resize; every case carries the sentence the user sees.
class ResizeError : public Error {
public:
    enum class Case { recordLimit, emptySelection, invalidScale, invalidSpacing, unknownExtent };

    static ResizeError recordLimit(std::int64_t limit) { return ResizeError(Case::recordLimit, limit); }
    // Cases without a limit store 0, which keeps two errors of the same case equal under
    // operator==.
    static ResizeError emptySelection() { return ResizeError(Case::emptySelection, 0); }
    static ResizeError invalidScale() { return ResizeError(Case::invalidScale, 0); }
    static ResizeError invalidSpacing() { return ResizeError(Case::invalidSpacing, 0); }
    static ResizeError unknownExtent() { return ResizeError(Case::unknownExtent, 0); }

    Case errorCase() const { return case_; }
    // recordLimit: the limit.
    std::int64_t limit() const { return limit_; }
    // The limit takes part, so recordLimit(100) and recordLimit(200) are different errors.
    bool operator==(const ResizeError& other) const { return case_ == other.case_ && limit_ == other.limit_; }

    std::optional<std::string> errorDescription() const override;
    std::string caseText() const override;

private:
    ResizeError(Case errorCase, std::int64_t limit) : case_(errorCase), limit_(limit) {}
    Case case_;
    std::int64_t limit_;
};

} // namespace qm
