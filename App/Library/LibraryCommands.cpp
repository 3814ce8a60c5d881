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

} // namespace

std::vector<MenuContribution> libraryCommands(const FocusedValues& focused)
{
    QPointer<LibraryModel> library = qobject_cast<LibraryModel*>(focused.library.data());
    const bool has = !library.isNull();
    // Each action reads the model again: it may be gone by the time the item is chosen.
    auto with = [library](void (*act)(LibraryModel&)) {
        return [library, act] {
            if (library)
                act(*library);
        };
    };
    std::vector<MenuItem> items{
        item("library.new", "New Design", "Ctrl+N", has, with([](LibraryModel& l) { l.newDesign(); })),
        item("library.open", "Open…", "Ctrl+O", has && library->openingCount() == 0,
             with([](LibraryModel& l) { l.openWithPanel(); })),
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
