#pragma once

#include <string>

#include "Engine/Foundation/Error.h"

namespace qm {

// Why a design file could not be loaded, drawn or encoded by the extension programs. The
// cases follow the thumbnail service's failures; none carries a sentence of its own.
class ExtensionError : public Error {
public:
    enum class Case { unsupportedFormat, decodeFailed, emptyDesign, encodeFailed };

    static ExtensionError unsupportedFormat(std::string text) { return {Case::unsupportedFormat, std::move(text)}; }
    static ExtensionError decodeFailed(std::string text) { return {Case::decodeFailed, std::move(text)}; }
    static ExtensionError emptyDesign() { return {Case::emptyDesign, {}}; }
    static ExtensionError encodeFailed() { return {Case::encodeFailed, {}}; }

    Case errorCase() const { return case_; }
    const std::string& text() const { return text_; }
    bool operator==(const ExtensionError&) const = default;
    std::string caseText() const override;

private:
    ExtensionError(Case c, std::string text) : case_(c), text_(std::move(text)) {}
    Case case_;
    std::string text_;
};

} // namespace qm
