#pragma once

#include <optional>
#include <string>

#include "Engine/Foundation/Error.h"

namespace qm {

// The error of operations that move or edit objects: raised by the affine map of geometry as
// by generation, lettering and editing, so it sits below all of them.
//   invalidTransform   a transform or a mapped point leaves the machine coordinate range
//   lockedObject       an object to edit or derive from is locked
//   unsupportedObject  the object kind cannot be transformed
class ObjectTransformError : public Error {
public:
    enum class Case { invalidTransform, lockedObject, unsupportedObject };

    explicit ObjectTransformError(Case errorCase) : case_(errorCase) {}

    Case errorCase() const { return case_; }
    bool operator==(const ObjectTransformError& other) const { return case_ == other.case_; }

    std::optional<std::string> errorDescription() const override;
    std::string caseText() const override;

private:
    Case case_;
};

} // namespace qm
