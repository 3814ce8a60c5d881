#pragma once

// What a tried small-text proposal of the lettering sheet replaced, so that a restore can take
// back just that change while every later edit stays, and whether the lettering still shows
// the proposal.

#include <optional>
#include <string>

#include "Engine/Model/EmbroideryFont.h"
#include "Engine/Model/LetteringObject.h"

namespace qm {

// The run-outline proposal: the letter choices it replaced and the ones it put in place.
struct LetteringAlternativePreview {
    std::string sourceText;
    std::string fontID;
    std::optional<EmbroideryFont> font;
    std::optional<LetteringOverrides> previous;
    std::optional<LetteringOverrides> replacement;

    // Run-outline choices for every nonblank character of the lettering's text; fails with the
    // choices' sentences.
    static LetteringAlternativePreview runOutlinesFor(const LetteringObject& lettering);
    // Same text, font identity, embedded font, and the replacement still as the letter choices.
    bool isApplied(const LetteringObject& lettering) const;

    bool operator==(const LetteringAlternativePreview&) const = default;
};

// The starting-size proposal: the lettering before it and the lettering it proposed.
struct LetteringSizePreview {
    LetteringObject source;
    LetteringObject proposed;

    // Same text, font identity, embedded font and Arrange transform as the source, and the
    // proposed height and baseline.
    bool isApplied(const LetteringObject& lettering) const;

    bool operator==(const LetteringSizePreview&) const = default;
};

} // namespace qm
