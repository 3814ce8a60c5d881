/*
 * Records what a small-text proposal replaced and put in place, and tells by comparison whether a
 * lettering still shows it.
 */
#include "App/Sheets/Lettering/LetteringProposals.h"

#include "Engine/Lettering/LetteringAlternatives.h"

namespace qm {

LetteringAlternativePreview LetteringAlternativePreview::runOutlinesFor(const LetteringObject& lettering)
{
    // The order follows the struct's members: the present choices land in previous, the run
    // outlines in replacement.
    return {lettering.text, lettering.fontID, lettering.embeddedFont, lettering.parameters.letterOverrides,
            LetteringAlternatives::runOutlineChoices(lettering.text)};
}

bool LetteringAlternativePreview::isApplied(const LetteringObject& lettering) const
{
    return lettering.text == sourceText && lettering.fontID == fontID && lettering.embeddedFont == font &&
           lettering.parameters.letterOverrides == replacement;
}

bool LetteringSizePreview::isApplied(const LetteringObject& lettering) const
{
    // Letter choices are not compared, so changing them later leaves the size proposal applied.
    return lettering.text == source.text && lettering.fontID == source.fontID &&
           lettering.embeddedFont == source.embeddedFont && lettering.transform == source.transform &&
           lettering.parameters.heightMM == proposed.parameters.heightMM &&
           lettering.parameters.baseline == proposed.parameters.baseline;
}

} // namespace qm
