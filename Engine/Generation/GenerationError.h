#pragma once

#include <optional>
#include <string>

#include "Engine/Foundation/Error.h"
#include "Engine/Model/ObjectKind.h"

namespace qm {

// The error of every stitch generator and of every parameter check that guards one.
//   notImplemented(kind)    no generator for an object kind
//   invalidParameter(text)  a setting or geometry a generator refuses; the text is the
//                           sentence shown to the user, unchanged
class GenerationError : public Error {
public:
    enum class Case { notImplemented, invalidParameter };

    static GenerationError notImplemented(DesignObjectKind kind);
    static GenerationError invalidParameter(std::string message);

    Case errorCase() const { return case_; }
    // The object kind of notImplemented (run for invalidParameter).
    DesignObjectKind objectKind() const { return kind_; }
    // The text of invalidParameter (empty for notImplemented).
    const std::string& message() const { return message_; }

    bool operator==(const GenerationError& other) const
    {
        return case_ == other.case_ && (case_ == Case::notImplemented ? kind_ == other.kind_ : message_ == other.message_);
    }

    std::optional<std::string> errorDescription() const override;
    std::string caseText() const override;

private:
    GenerationError(Case errorCase, DesignObjectKind kind, std::string message);

    Case case_;
    DesignObjectKind kind_;
    std::string message_;
};

} // namespace qm
