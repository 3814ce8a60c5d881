/*
 * Supplies the texts of the underlay suggestion banner and carries out its two choices. Nothing is
 * stored here: the pending suggestions belong to the editor, and the banner shows as long as that
 * list is not empty.
 */
#include "App/Sequence/UnderlayBannerModel.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/ResizeOperations.h"
#include "Engine/Editing/CoverSpacing.h"

namespace qm {

bool UnderlayBanner::isShown(const DesignEditorModel& editor) { return !editor.pendingUnderlaySuggestions().empty(); }

QString UnderlayBanner::title(const std::vector<UnderlaySuggestion>& suggestions)
{
    if (suggestions.size() == 1)
        return QStringLiteral("Underlay suggestion");
    // Each suggestion counts as one column, so a list of 3 reads "for 3 columns".
    return QStringLiteral("Underlay suggestions for %1 columns").arg(suggestions.size());
}

QString UnderlayBanner::message(const std::vector<UnderlaySuggestion>& suggestions)
{
    return suggestions.empty() ? QString() : QString::fromStdString(suggestions.front().message());
}

void UnderlayBanner::keepCurrent(DesignEditorModel& editor) { editor.dismissUnderlaySuggestions(); }

void UnderlayBanner::apply(DesignEditorModel& editor)
{
    // A copy: applying clears the pending list it would otherwise read from.
    const auto suggestions = editor.pendingUnderlaySuggestions();
    resizeOperations::applyUnderlaySuggestions(editor, editor.revision(), suggestions);
}

} // namespace qm
