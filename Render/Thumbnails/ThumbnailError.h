#pragma once

#include <optional>
#include <string>

#include "Engine/Foundation/Error.h"

namespace qm {

// The failure of the thumbnail and preview paths. The case text names the case and its short
// text, e.g. unsupportedFormat("xyz"); the user sees a sentence for each case, and a decoding
// failure carries the sentence of what went wrong underneath.
class ThumbnailError : public Error {
public:
    enum class Case { unsupportedFormat, decodeFailed, emptyDesign, encodeFailed };

    static ThumbnailError unsupportedFormat(std::string text) { return {Case::unsupportedFormat, std::move(text)}; }
    static ThumbnailError decodeFailed(std::string text, std::string reason = {})
    {
        ThumbnailError error(Case::decodeFailed, std::move(text));
        error.reason_ = std::move(reason);
        return error;
    }
    // A decoding failure of an underlying error: its case text, and its sentence where it has
    // one (a codec's failure is described in words).
    static ThumbnailError decodeFailed(const Error& cause);
    static ThumbnailError emptyDesign() { return {Case::emptyDesign, {}}; }
    static ThumbnailError encodeFailed() { return {Case::encodeFailed, {}}; }

    Case kind() const { return case_; }
    const std::string& text() const { return text_; }
    std::string caseText() const override;
    std::optional<std::string> errorDescription() const override;
    // Equality compares case and text.
    bool operator==(const ThumbnailError& other) const { return case_ == other.case_ && text_ == other.text_; }

private:
    ThumbnailError(Case c, std::string text) : case_(c), text_(std::move(text)) {}
    Case case_;
    std::string text_;
    std::string reason_;
};

} // namespace qm
