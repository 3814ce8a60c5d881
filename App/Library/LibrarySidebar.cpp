/*
 * Turns the library model into sidebar rows held as plain values, and turns a click or a context
 * menu choice on such a row back into model calls. Building the rows only reads the model; a row's
 * kind, id and title are then enough to find its target again. Work that belongs to the window
 * comes back as request flags instead of being done here. Nothing is kept between calls, so a row
 * can be older than the model it is applied to, and smart folders are looked up by id at that
 * moment.
 */
#include "App/Library/LibrarySidebar.h"

#include "App/Library/LibraryModel.h"

namespace qm {

namespace {

// A copy: acting on the folder may reload the list it came from.
std::optional<SmartFolder> folderWithID(const LibraryModel& library, std::optional<std::int64_t> id)
{
    // An unset folder id is ruled out first: two empty optionals compare equal, so an empty
    // argument would otherwise match a folder that has no id.
    for (const auto& folder : library.smartFolders())
        if (folder.id && folder.id == id)
            return folder;
    return std::nullopt;
}

} // namespace

std::vector<SidebarSection> sidebarSections(const LibraryModel& library)
{
    using Kind = SidebarRow::Kind;
    const auto& query = library.query();
    const auto selectedFolder = library.selectedSmartFolderID();
    std::vector<SidebarSection> sections;

    // While the library loads the badge stays empty, so no count is shown, not even 0.
    SidebarRow all{.kind = Kind::allDesigns, .title = "All Designs", .symbol = "square.grid.3x3",
                   .badge = library.isLoading() ? std::nullopt : std::optional<std::int64_t>(library.totalCount()),
                   .accessibleName = "All Designs"};
    // A selected smart folder or a non-empty query takes the highlight away from this row.
    all.highlighted = !selectedFolder && query.isEmpty();
    sections.push_back({"Library", {all}});

    SidebarSection folders{"Smart Folders", {}};
    for (const auto& folder : library.smartFolders()) {
        SidebarRow row{.kind = Kind::smartFolder, .title = folder.name, .symbol = "folder.badge.gearshape",
                       .accessibleName = folder.name};
        // With nothing selected, a folder without an id would compare equal to the empty
        // selection; the first test keeps it unlit.
        row.highlighted = folder.id && folder.id == selectedFolder;
        row.damaged = folder.isDamaged;
        if (folder.isDamaged)
            row.tooltip = "This smart folder's saved search couldn't be read, so it shows no designs. Delete it and "
                          "save the search again.";
        row.id = folder.id;
        folders.rows.push_back(row);
    }
    // The save row is listed with or without a search. Only its enabled flag and tooltip change,
    // and the click handler relies on that flag.
    const bool searching = !query.isEmpty();
    folders.rows.push_back({.kind = Kind::saveSearch, .title = "Save Current Search…", .symbol = "plus",
                            .accessibleName = "Save Current Search",
                            .tooltip = searching ? "Save this search and its filters as a smart folder that stays up "
                                                   "to date."
                                                 : "Search or filter the library first; that search can then be saved "
                                                   "as a smart folder.",
                            .enabled = searching, .secondary = true});
    sections.push_back(folders);

    // This section disappears when there are no tags, whereas the two folder sections stay because
    // each ends in an action row.
    if (!library.tagCounts().empty()) {
        SidebarSection tags{"Tags", {}};
        // A row lights up only when its tag is the query's whole tag list: with tags {a, b}
        // neither row does.
        for (const auto& tag : library.tagCounts())
            tags.rows.push_back({.kind = Kind::tag, .title = tag.name, .symbol = "tag", .badge = tag.count,
                                 .accessibleName = "Tag " + tag.name,
                                 .highlighted = query.tags == std::vector<std::string>{tag.name}});
        sections.push_back(tags);
    }

    SidebarSection roots{"Folders", {}};
    for (const auto& root : library.roots())
        roots.rows.push_back({.kind = Kind::watchedFolder, .title = root.displayName,
                              .symbol = root.isOffline ? "externaldrive.badge.xmark" : "folder",
                              .accessibleName = root.displayName, .tooltip = root.path,
                              .secondary = root.isOffline, .id = root.id});
    roots.rows.push_back({.kind = Kind::addFolder, .title = "Add Folder…", .symbol = "plus",
                          .accessibleName = "Add Folder", .secondary = true});
    sections.push_back(roots);

    sections.push_back(
        {"Included designs",
         {{.kind = Kind::assetCollection, .title = "Asset Collection", .symbol = "square.grid.2x2",
           .accessibleName = "Asset Collection"},
          {.kind = Kind::showcase, .title = "Showcase", .symbol = "sparkles", .accessibleName = "Showcase design",
           .tooltip = "An editable sample: a heart, a name on an arc and a satin underline. Change the name, drag the "
                      "handles, export — every tool is open on this design."},
          {.kind = Kind::spiralSample, .title = "Spiral sample", .symbol = "scribble.variable",
           .accessibleName = "Spiral sample"}}});
    return sections;
}

SidebarRequests activateSidebarRow(LibraryModel& library, const SidebarRow& row)
{
    using Kind = SidebarRow::Kind;
    SidebarRequests requests;
    switch (row.kind) {
    case Kind::allDesigns:
        library.showLibrary();
        library.selectSmartFolder(std::nullopt);
        break;
    case Kind::smartFolder:
        // If the folder has gone since the row was built, the lookup is empty and the click
        // changes nothing.
        if (const auto folder = folderWithID(library, row.id))
            library.selectSmartFolder(folder);
        break;
    case Kind::saveSearch:
        // A click on the disabled row asks for nothing, so the sheet needs a search that existed
        // when the row was built.
        requests.saveSearch = row.enabled;
        break;
    case Kind::tag: {
        // The tag is searched across the library, not inside a smart folder. The fresh query
        // replaces the old one whole, dropping earlier search text and filters. The row's title
        // doubles as the tag name, so it has to stay the plain name.
        library.selectSmartFolder(std::nullopt);
        LibraryQuery query;
        query.tags = {row.title};
        library.setQuery(query);
        break;
    }
    case Kind::watchedFolder:
        break;
    case Kind::addFolder:
        library.addFolder();
        break;
    case Kind::assetCollection:
        requests.assetCollection = true;
        break;
    case Kind::showcase:
        requests.showcase = true;
        break;
    case Kind::spiralSample:
        requests.spiralSample = true;
        break;
    }
    return requests;
}

std::optional<std::string> sidebarRowMenuTitle(const SidebarRow& row)
{
    // The kinds given a title here have to match those performSidebarRowMenu acts on.
    if (row.kind == SidebarRow::Kind::smartFolder)
        return "Delete Smart Folder";
    if (row.kind == SidebarRow::Kind::watchedFolder)
        return "Remove from Library";
    return std::nullopt;
}

void performSidebarRowMenu(LibraryModel& library, const SidebarRow& row)
{
    if (row.kind == SidebarRow::Kind::smartFolder) {
        if (const auto folder = folderWithID(library, row.id))
            library.deleteSmartFolder(*folder);
    } else if (row.kind == SidebarRow::Kind::watchedFolder) {
        library.removeFolder(row.id);
    }
}

} // namespace qm
