#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "App/Gallery/GalleryLibrary.h"
#include "App/Kit/CommandTable.h"

namespace qm {

// The context menu of a design cell: rates and colour-labels the right-clicked design alone
// when it is not selected, otherwise the whole selection; never changes the selection.
class DesignActions {
public:
    DesignActions(GalleryLibrary* library, std::optional<DesignRecord> target);

    // The designs acted on, computed from the current selection each time: the target alone
    // when it is not selected, else the selected designs still in the design list (a selection
    // left over from an earlier query never reaches the store).
    std::vector<DesignID> targetIDs() const;
    // The header: the one design's file name, or "%lld designs".
    std::string title() const;
    // Disabled when there is nothing to act on.
    bool isEnabled() const { return !targetIDs().empty(); }
    // "Rating" and "Color Label" submenus; their actions compute the targets when they run.
    std::vector<MenuItem> items() const;

    static std::string starTitle(int rating) ;

private:
    QPointer<GalleryLibrary> library_;
    std::optional<DesignRecord> target_;
};

// The "Design" menu of the focused library: Rating (Alt+5...Alt+1, None Alt+0: ⌃digit through
// the one shortcut table), Color Label and Select All Designs (Ctrl+Shift+A); "No library"
// without a focused library.
struct DesignCommands {
    static std::vector<MenuItem> items(GalleryLibrary* library);
    // Selects every design of the current list; anchor and cursor kept.
    static void selectAllDesigns(GalleryLibrary& library);
    // The library's menu group (focused.library published as a GalleryLibrary).
    static std::vector<struct MenuContribution> contributions(const struct FocusedValues& focused);
};

} // namespace qm
