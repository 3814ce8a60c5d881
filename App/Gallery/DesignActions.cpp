/*
 * Builds the context menu of a design cell and the Design menu of the focused library from one
 * shared pair of Rating and Color Label submenus. The two differ in the function that supplies the
 * design ids, in the id prefix and in whether shortcuts are given. An entry's action is deferred
 * until the event loop runs again and asks for the ids only then, while its enabled state is fixed
 * when the menu is built. The library is held through a QPointer, so an entry that outlives it
 * does nothing.
 */
#include "App/Gallery/DesignActions.h"

#include <QTimer>

#include "App/Kit/MenuComposition.h"
#include "App/Kit/Shortcuts.h"

namespace qm {

namespace {

MenuCommand item(std::string id, std::string title, std::string shortcut, std::function<void()> action)
{
    MenuCommand command;
    command.id = std::move(id);
    command.title = std::move(title);
    command.shortcut = std::move(shortcut);
    command.action = std::move(action);
    return command;
}

// Menu choices start their work once the menu has closed, like a main-thread task.
std::function<void()> later(QPointer<GalleryLibrary> library, std::function<void(GalleryLibrary&)> work)
{
    // `work` is copied into the timer rather than moved, so the same entry can be chosen again.
    // The library as the timer's context drops the call if it is destroyed before the timer fires;
    // the test inside covers one that was already gone when the entry was chosen.
    return [library, work = std::move(work)] {
        QTimer::singleShot(0, library.data(), [library, work] {
            if (library)
                work(*library);
        });
    };
}

// Rating and Color Label submenus over the ids that `ids` gives when an entry runs.
std::vector<MenuItem> ratingAndLabelMenus(QPointer<GalleryLibrary> library, const std::string& prefix,
                                          std::function<std::vector<DesignID>(GalleryLibrary&)> ids,
                                          bool shortcuts)
{
    // The prefix keeps command ids apart when both menus exist: "design.rating.3" in the Design
    // menu, "design.actions.rating.3" in the context menu.
    MenuSubmenu rating{prefix + ".rating", "Rating", {}, true};
    for (int n = 5; n >= 1; --n)
        rating.items.push_back(item(prefix + ".rating." + std::to_string(n), DesignActions::starTitle(n),
                                    shortcuts ? linuxShortcut("⌃" + std::to_string(n)) : "",
                                    later(library, [n, ids](GalleryLibrary& l) { l.setRating(n, ids(l)); })));
    rating.items.push_back(MenuSeparator{});
    // "None" calls clearRating() instead of setting a rating of 0.
    rating.items.push_back(item(prefix + ".rating.none", "None", shortcuts ? linuxShortcut("⌃0") : "",
                                later(library, [ids](GalleryLibrary& l) { l.clearRating(ids(l)); })));

    MenuSubmenu label{prefix + ".colorLabel", "Color Label", {}, true};
    for (ColorLabel case_ : ColorLabels::allCases())
        label.items.push_back(item(prefix + ".colorLabel." + std::string(ColorLabels::rawValue(case_)),
                                   ColorLabels::displayName(case_), "",
                                   later(library, [case_, ids](GalleryLibrary& l) {
                                       l.setColorLabel(case_, ids(l));
                                   })));
    label.items.push_back(MenuSeparator{});
    label.items.push_back(item(prefix + ".colorLabel.none", "None", "",
                               later(library, [ids](GalleryLibrary& l) { l.clearColorLabel(ids(l)); })));
    return {rating, label};
}

// A submenu and every item in it, enabled or not: an item's shortcut works outside its menu.
void enableAll(MenuItem& entry, bool enabled)
{
    // std::get throws when the entry holds another kind of item, so callers may pass submenus
    // only.
    auto& menu = std::get<MenuSubmenu>(entry);
    menu.enabled = enabled;
    for (auto& inner : menu.items)
        if (auto* command = std::get_if<MenuCommand>(&inner))
            command->enabled = enabled;
}

std::vector<DesignID> selectedIDs(GalleryLibrary& library)
{
    // Runs when an entry's action runs, so it takes the selection of that moment, in the order of
    // the selection's own container.
    const auto& chosen = library.selection().selected;
    return std::vector<DesignID>(chosen.begin(), chosen.end());
}

} // namespace

DesignActions::DesignActions(GalleryLibrary* library, std::optional<DesignRecord> target)
    : library_(library), target_(std::move(target))
{
}

std::string DesignActions::starTitle(int rating)
{
    // One star per point: 3 gives three stars, 0 or less gives an empty string.
    std::string stars;
    for (int i = 0; i < rating; ++i)
        stars += "\u2605";
    return stars;
}

std::vector<DesignID> DesignActions::targetIDs() const
{
    if (!library_)
        return {};
    const auto& selection = library_->selection();
    // The right-clicked design stands alone only when it has an id and is not selected. A missing
    // target, one without an id and a selected one all fall through to the selection.
    if (target_ && target_->id && !selection.selected.count(*target_->id))
        return {*target_->id};
    // Walking the list instead of the selection gives the ids in list order and drops those no
    // longer listed. With 4, 7 and 9 selected and a list of 7, 4, 2, the result is 7, 4.
    std::vector<DesignID> ids;
    for (DesignID id : library_->orderedIDs())
        if (selection.selected.count(id))
            ids.push_back(id);
    return ids;
}

std::string DesignActions::title() const
{
    // A single id is looked up among the library's designs for its file name, and the title is
    // empty if no record matches. No targets, or no library, give "0 designs".
    const auto ids = targetIDs();
    if (ids.size() == 1 && library_) {
        for (const auto& record : library_->designs())
            if (record.id == ids.front())
                return record.fileName;
        return {};
    }
    return std::to_string(ids.size()) + " designs";
}

std::vector<MenuItem> DesignActions::items() const
{
    // The actions may run after this object is gone, so they capture a copy holding the target and
    // the guarded library pointer, not `this`.
    const DesignActions self = *this;
    auto items = ratingAndLabelMenus(library_, "design.actions", [self](GalleryLibrary&) { return self.targetIDs(); },
                                     false);
    // Worked out once for all entries, as it stands while the menu is being built.
    const bool enabled = isEnabled();
    for (auto& entry : items)
        enableAll(entry, enabled);
    return items;
}

std::vector<MenuItem> DesignCommands::items(GalleryLibrary* library)
{
    if (!library) {
        // A lone disabled entry keeps the menu from being empty; its missing action can't be
        // triggered while it is disabled.
        MenuCommand none = item("design.noLibrary", "No library", "", {});
        none.enabled = false;
        return {none};
    }
    QPointer<GalleryLibrary> guarded(library);
    // Rating and labels need a selection; Select All needs designs.
    auto items = ratingAndLabelMenus(guarded, "design", selectedIDs, true);
    for (auto& entry : items)
        enableAll(entry, !library->selection().selected.empty());
    // Added only after the loop above, because enableAll() accepts nothing but submenus.
    items.push_back(MenuSeparator{});
    auto selectAll = item("design.selectAll", "Select All Designs", "Ctrl+Shift+A",
                          later(guarded, [](GalleryLibrary& l) { selectAllDesigns(l); }));
    selectAll.enabled = !library->designs().empty();
    items.push_back(std::move(selectAll));
    return items;
}

void DesignCommands::selectAllDesigns(GalleryLibrary& library)
{
    // The change is made on a copy and handed over in one call, so the library receives the
    // finished selection and no step in between.
    GallerySelection next = library.selection();
    next.selectAll(library.orderedIDs());
    library.setSelection(next);
}

std::vector<MenuContribution> DesignCommands::contributions(const FocusedValues& focused)
{
    // The result goes to items() unchecked, since items() accepts null and answers with the "No
    // library" entry.
    auto* library = GalleryLibrary::of(focused.library.data());
    return {MenuContribution::ownMenu("Design", items(library))};
}

} // namespace qm
