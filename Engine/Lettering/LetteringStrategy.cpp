/*
 * Proposes boundary runs for letters that would sew smaller than a fabric's minimum height. It
 * validates the font and the existing choices, compares the transformed height with the minimum,
 * then adds a run outline choice for each unassigned letter whose glyph has anything but runs. The
 * extended lettering is generated once before it is returned, so a proposal that cannot be
 * stitched fails here. When nothing qualifies, the lettering comes back unchanged with an empty
 * explanation.
 */
#include "Engine/Lettering/LetteringStrategy.h"

#include <algorithm>
#include <map>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/LetteringOverrideRules.h"
#include "Engine/Lettering/LetteringSizeAssessment.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

LetteringStrategy::Recommendation LetteringStrategy::recommend(const LetteringObject& lettering,
                                                               double minimumTextHeightMM,
                                                               const std::string& fabricName)
{
    checkCancellation();
    const auto& font = lettering.embeddedFont;
    if (!font || font->id != lettering.fontID)
        throw GenerationError::invalidParameter("Choose an embedded embroidery font first.");
    validateFont(*font);

    Recommendation out;
    out.object = lettering;
    const auto& overrides = lettering.parameters.letterOverrides;
    std::map<std::int64_t, LetteringOverrides::Item> manual;
    if (overrides)
        manual = validatedOverrides(*overrides, lettering.text);
    // Set before the early returns, so the count is reported even when nothing is proposed.
    out.preservedManualChoices = std::int64_t(manual.size());

    // Not a number on either side compares false: nothing to propose.
    const LetteringSizeAssessment assessment(lettering, minimumTextHeightMM);
    if (!(minimumTextHeightMM > assessment.conservativeHeightMM))
        return out;

    std::vector<LetteringOverrides::Item> items;
    for (const auto& [index, item] : manual)
        items.push_back(item);
    const auto characters = letteringCharacters(lettering.text);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        checkCancellation();
        const auto& character = characters[i];
        // Skipping indices already chosen protects the user's choice and keeps indices unique,
        // which validatedOverrides demands.
        if (isBlankCharacter(character) || manual.count(std::int64_t(i)))
            continue;
        const auto* glyph = findGlyph(*font, character);
        if (!glyph)
            throw GenerationError::invalidParameter("Font has no glyph for ‘" + quotedForDisplay(character) + "’.");
        // One satin or fill component is enough to mark the letter. Its run components are not
        // harmed, since applyOverride returns runs as they are for this style.
        const bool covered = std::any_of(glyph->components.begin(), glyph->components.end(), [](const auto& c) {
            return !std::holds_alternative<RunObject>(c.value);
        });
        if (covered) {
            // The width plays no part in a run outline, but validatedOverrides still requires one
            // from 0.1 to 100 mm.
            items.push_back({std::int64_t(i), LetteringOverrides::Style::runOutline, 1.0});
            ++out.changedCharacters;
        }
    }
    if (out.changedCharacters == 0)
        return out;

    // Proposals were appended after the manual choices: a manual 3 with proposals 0 and 1 stands
    // as 3, 0, 1 until sorted.
    std::sort(items.begin(), items.end(),
              [](const auto& a, const auto& b) { return a.characterIndex < b.characterIndex; });
    // The current text is stored with the items because validatedOverrides compares the two.
    out.object.parameters.letterOverrides = LetteringOverrides{lettering.text, std::move(items)};
    out.explanation = "Below " + formatNumber(minimumTextHeightMM) + " mm for " + fabricName +
                      ", unassigned satin/fill glyphs use boundary runs. Authored runs and all manual choices are "
                      "preserved. This provisional choice can change appearance; compare the preview and test sew. "
                      "Increasing size preserves the original style.";
    // The stitches are discarded; the call matters for the errors it throws.
    LetteringLayout::generate(out.object, GenerationContext::defaultContext());
    return out;
}

} // namespace qm
