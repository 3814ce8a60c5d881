#pragma once

#include <string>

#include "Engine/Foundation/Error.h"

namespace qm {

// The failure of the thumbnail and preview paths. No sentence of its own: the user sees
// the case text, e.g. unsupportedFormat("xyz").
class ThumbnailError : public Error {
public:
    enum class Case { unsupportedFormat, decodeFailed, emptyDesign, encodeFailed };

    static ThumbnailError unsupportedFormat(std::string text) { return {Case::unsupportedFormat, std::move(text)}; }
    static ThumbnailError decodeFailed(std::string text) { return {Case::decodeFailed, std::move(text)}; }
    static ThumbnailError emptyDesign() { return {Case::emptyDesign, {}}; }
    static ThumbnailError encodeFailed() { return {Case::encodeFailed, {}}; }

    Case kind() const { return case_; }
    const std::string& text() const { return text_; }
    std::string caseText() const override;
    bool operator==(const ThumbnailError& other) const { return case_ == other.case_ && text_ == other.text_; }

private:
    ThumbnailError(Case c, std::string text) : case_(c), text_(std::move(text)) {}
    Case case_;
    std::string text_;
};

} // namespace qm
