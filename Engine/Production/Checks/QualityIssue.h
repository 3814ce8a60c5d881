#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Engine/Foundation/Uuid.h"

namespace qm {

// A finding of the design quality check about one object.
struct QualityIssue {
    enum class Kind {
        spacing,
        narrowSatin,
        smallText,
        longJump,
        longTravel,
        shortStitch,
        longStitch,
        generation,
        underlayOverlap,
        // A trim inside the object without a lock stitch on both sides of the cut.
        untiedTrim,
        // The check itself could not finish; what it reports is not the whole picture.
        analysisIncomplete,
    };

    Kind kind = Kind::spacing;
    Uuid objectID;
    std::string message;

    // "<OBJECT-UUID>:<kind>", unique within one result of the check.
    std::string id() const;
    // True for the kinds the quality fixes may repair.
    bool canFix() const;
    // True for findings the user must acknowledge before the design leaves the editor.
    bool requiresAcknowledgement() const { return kind == Kind::analysisIncomplete; }

    bool operator==(const QualityIssue&) const = default;

    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(std::string_view text);
};

} // namespace qm

template <>
struct std::hash<qm::QualityIssue> {
    std::size_t operator()(const qm::QualityIssue& issue) const noexcept;
};
