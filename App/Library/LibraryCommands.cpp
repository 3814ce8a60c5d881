/*
 * Builds the library's File menu items from the model that the focused window publishes. Titles,
 * enabled states and recent files are a snapshot taken during the call, so the menu has to be
 * built again to follow the model. The actions instead hold a guarded pointer and look at the
 * model when chosen, doing nothing if it has been destroyed.
 */
#include "App/Library/LibraryCommands.h"

#include <QPointer>

#include "App/Library/LibraryModel.h"

namespace qm {

namespace {

MenuCommand item(std::string id, std::string title, std::string shortcut, bool enabled, std::function<void()> action)
{
    MenuCommand command;
    command.id = std::move(id);
    command.title = std::move(title);
    command.shortcut = std::move(shortcut);
    command.enabled = enabled;
    command.action = std::move(action);
    return command;
}

// File › Open Recent: the designs opened or saved last, then Clear Menu; disabled while empty.
MenuSubmenu recentMenu(const QPointer<LibraryModel>& library)
{
    // Starts out disabled, which is also the answer when there is no model.
    MenuSubmenu menu{"library.openRecent", "Open Recent", {}, false};
    if (!library)
        return menu;
    const auto files = library->recentDesigns();
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Ids follow the position, so the newest build's first entry is "library.openRecent.0".
        // The path is copied into the action, so an item opens the file it was built for even if
        // the list has changed since.
        auto entry = item("library.openRecent." + std::to_string(i), files[i].filename().string(), "", true,
                          [library, file = files[i]] {
                              if (library)
                                  library->openURLs({file});
                          });
        // The title shows the file name alone; the full path tells apart equal names from
        // different folders.
        entry.helpText = files[i].string();
        menu.items.push_back(std::move(entry));
    }
    menu.enabled = !files.empty();
    if (menu.enabled) {
        // The separator and Clear Menu appear only below at least one design.
        menu.items.push_back(MenuSeparator{});
        menu.items.push_back(item("library.clearRecent", "Clear Menu", "", true, [library] {
            if (library)
                library->clearRecentDesigns();
        }));
    }
    return menu;
}

} // namespace

std::vector<MenuContribution> libraryCommands(const FocusedValues& focused)
{
    // Null when nothing is published or the object is not a LibraryModel; both cases disable the
    // items.
    QPointer<LibraryModel> library = qobject_cast<LibraryModel*>(focused.library.data());
    const bool has = !library.isNull();
    // Each action reads the model again: it may be gone by the time the item is chosen.
    auto with = [library](void (*act)(LibraryModel&)) {
        // The act parameter is a plain function pointer, so the lambdas passed below cannot
        // capture; the model reaches them as their argument.
        return [library, act] {
            if (library)
                act(*library);
        };
    };
    // In the enabled conditions has comes first, and its short circuit keeps a null model from
    // being dereferenced. Opening also waits until no design is being opened, and rescanning until
    // no scan is running.
    std::vector<MenuItem> items{
        item("library.new", "New Design", "Ctrl+N", has, with([](LibraryModel& l) { l.newDesign(); })),
        item("library.open", "Open…", "Ctrl+O", has && library->openingCount() == 0,
             with([](LibraryModel& l) { l.openWithPanel(); })),
        recentMenu(library),
        item("library.addFolder", "Add Folder to Library…", "Ctrl+Shift+O", has,
             with([](LibraryModel& l) { l.addFolder(); })),
        item("library.rescan", "Rescan Library", "Ctrl+Shift+R", has && !library->isScanning(),
             with([](LibraryModel& l) { l.rescan(); })),
        MenuSeparator{},
        item("library.convertSelected", "Convert Selected Designs…", "", has && library->canStartBatchConversion(),
             with([](LibraryModel& l) { l.startBatchConversion(); })),
        item("library.findDuplicates", "Find Duplicates…", "Ctrl+Shift+D", has && library->totalCount() > 0,
             with([](LibraryModel& l) { l.setShowDuplicatesSheet(true); })),
    };
    return {MenuContribution::replacing(MenuPlace::newItem, std::move(items))};
}

} // namespace qm
