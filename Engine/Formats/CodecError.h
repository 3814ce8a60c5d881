#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Engine/Foundation/Error.h"

namespace qm {

// The one error of every codec. The user reads a sentence for each case ("The file ends before
// its stitch data is complete."); the case text, e.g. truncated(needed: 512, have: 10) or
// corrupt("delta exceeds 12.1 mm after preflight"), is for logs and tests.
class CodecError : public Error {
public:
    enum class Case { truncated, corrupt, unsupportedVersion, limitExceeded, unrecognized, writeUnsupported };
    // Which limit of a format was exceeded.
    enum class Limit { maxStitches, maxColors, maxDesignSize };

    static CodecError truncated(std::int64_t needed, std::int64_t have);
    static CodecError corrupt(std::string message);
    static CodecError unsupportedVersion(std::string version);
    static CodecError limitExceeded(Limit limit, std::int64_t limitValue, std::int64_t actual);
    static CodecError unrecognized();
    static CodecError writeUnsupported();

    Case kind() const { return case_; }
    // truncated: needed / have.
    std::int64_t needed() const { return needed_; }
    std::int64_t have() const { return have_; }
    // corrupt: the message; unsupportedVersion: the version text.
    const std::string& message() const { return text_; }
    const std::string& version() const { return text_; }
    // limitExceeded: which limit, the format's limit and the value met.
    Limit limit() const { return limit_; }
    std::int64_t limitValue() const { return limitValue_; }
    std::int64_t actual() const { return actual_; }

    // Equal when the case and every payload value are equal.
    bool operator==(const CodecError& other) const;

    std::optional<std::string> errorDescription() const override;
    std::string caseText() const override;

    static std::string_view rawValue(Limit limit);
    // Exact, case-sensitive match of the raw value.
    static std::optional<Limit> limitFromRawValue(std::string_view text);

private:
    explicit CodecError(Case c) : case_(c) {}

    Case case_;
    std::int64_t needed_ = 0;
    std::int64_t have_ = 0;
    std::string text_;
    Limit limit_ = Limit::maxStitches;
    std::int64_t limitValue_ = 0;
    std::int64_t actual_ = 0;
};

} // namespace qm
