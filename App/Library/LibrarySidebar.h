#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm {

class LibraryModel;

// The rows of the library window's sidebar, read from the library model: the whole library,
// the smart folders, the tags, the watched folders and the designs that ship with the
// application. Clicking a row is activate(); the sidebar keeps no state of its own.
struct SidebarRow {
    enum class Kind {
        allDesigns,
        smartFolder,
        saveSearch,
        tag,
        watchedFolder,
        addFolder,
        assetCollection,
        showcase,
        spiralSample,
    };
    Kind kind = Kind::allDesigns;
    std::string title;
    std::string symbol;
    std::optional<std::int64_t> badge;
    std::string accessibleName;
    std::string tooltip;
    bool highlighted = false;
    bool enabled = true;
    bool secondary = false; // drawn in the secondary text style
    bool damaged = false;   // a smart folder whose saved search could not be read
    std::optional<std::int64_t> id; // smart folder or watched folder id
    bool operator==(const SidebarRow&) const = default;
};

struct SidebarSection {
    std::string title;
    std::vector<SidebarRow> rows;
    bool operator==(const SidebarSection&) const = default;
};

// What a click asks of the window beyond the model.
struct SidebarRequests {
    bool saveSearch = false;      // open the save-smart-folder sheet
    bool assetCollection = false; // open the asset collection
    bool spiralSample = false;    // show the sample canvas
    bool showcase = false;        // open the showcase design
    bool operator==(const SidebarRequests&) const = default;
};

std::vector<SidebarSection> sidebarSections(const LibraryModel& library);
// Performs a row's click on the model; answers what the window has to do itself.
SidebarRequests activateSidebarRow(LibraryModel& library, const SidebarRow& row);
// The context menu action of a smart folder ("Delete Smart Folder") or a watched folder
// ("Remove from Library"); nothing for other rows.
std::optional<std::string> sidebarRowMenuTitle(const SidebarRow& row);
void performSidebarRowMenu(LibraryModel& library, const SidebarRow& row);

} // namespace qm
