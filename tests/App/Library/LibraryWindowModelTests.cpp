/*
 * Checks the logic behind the library window without making any widgets: sidebar rows, filter
 * choices, session strip entries, the automation start and the menu commands. The functions under
 * test turn the state of a model, a query or an environment into plain values. Those values are
 * snapshots, so the tests change the model and ask again before comparing. Jobs run inline except
 * in the menu test, which holds background work back to see the items while it is pending.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "App/Editor/DesignEditorModel.h"
#include "App/Library/AutomationStart.h"
#include "App/Library/FilterChoices.h"
#include "App/Library/LibraryCommands.h"
#include "App/Library/LibrarySidebar.h"
#include "App/Library/SessionStrip.h"
#include "Engine/Document/QMDesignDocument.h"
#include "LibraryTestFixture.h"

using namespace qm;
using namespace qm::test;

namespace {

// Answers the first row with this title in any section, or null when there is none. The pointer
// goes into the vector passed in, so it is good only while that vector lives and is not
// reassigned.
const SidebarRow* findRow(const std::vector<SidebarSection>& sections, const std::string& title)
{
    for (const auto& section : sections)
        for (const auto& row : section.rows)
            if (row.title == title)
                return &row;
    return nullptr;
}

std::vector<std::string> headers(const std::vector<SidebarSection>& sections)
{
    std::vector<std::string> out;
    for (const auto& section : sections)
        out.push_back(section.title);
    return out;
}

} // namespace

TEST(LibrarySidebarTest, SectionsHighlightsAndClicks)
{
    LibraryFixture f;
    auto& model = *f.model;
    const auto a = f.add("h1", "rose.dst");
    f.add("h2", "tulip.dst");
    // add() writes to the store behind the model's back, so the model has to read it again.
    model.reload();
    auto sections = sidebarSections(model);
    // There is no Tags section while no design has a tag. Once one is tagged below, it appears at
    // index 2, ahead of Folders.
    EXPECT_EQ(headers(sections), (std::vector<std::string>{"Library", "Smart Folders", "Folders", "Included designs"}));
    EXPECT_TRUE(findRow(sections, "All Designs")->highlighted);
    EXPECT_EQ(findRow(sections, "All Designs")->badge, 2);
    EXPECT_FALSE(findRow(sections, "Save Current Search…")->enabled);
    EXPECT_EQ(findRow(sections, "Save Current Search…")->tooltip,
              "Search or filter the library first; that search can then be saved as a smart folder.");
    EXPECT_FALSE(activateSidebarRow(model, *findRow(sections, "Save Current Search…")).saveSearch);

    // The tag goes to the selected designs, so the selection has to be made first.
    model.setSelection({{a}, a, a});
    model.addTagToSelection("Flowers");
    LibraryQuery typed;
    typed.text = "ros";
    model.setQuery(typed);
    sections = sidebarSections(model);
    EXPECT_EQ(headers(sections)[2], "Tags");
    EXPECT_FALSE(findRow(sections, "All Designs")->highlighted);
    EXPECT_EQ(findRow(sections, "All Designs")->badge, 2); // not the search's count
    EXPECT_TRUE(activateSidebarRow(model, *findRow(sections, "Save Current Search…")).saveSearch);

    // A tag click drops the search text and keeps only the tag.
    activateSidebarRow(model, *findRow(sections, "Flowers"));
    EXPECT_EQ(model.query().tags, std::vector<std::string>{"Flowers"});
    EXPECT_TRUE(model.query().text.empty());
    sections = sidebarSections(model);
    EXPECT_TRUE(findRow(sections, "Flowers")->highlighted);
    EXPECT_EQ(findRow(sections, "Flowers")->accessibleName, "Tag Flowers");

    model.saveSmartFolder("Flowery");
    sections = sidebarSections(model);
    // The folder was saved from the query that is still set, so its row is highlighted without a
    // click.
    EXPECT_TRUE(findRow(sections, "Flowery")->highlighted);
    EXPECT_EQ(sidebarRowMenuTitle(*findRow(sections, "Flowery")), "Delete Smart Folder");
    performSidebarRowMenu(model, *findRow(sections, "Flowery"));
    EXPECT_TRUE(model.smartFolders().empty());

    model.newDesign();
    // The temporary list of sections lives until the end of this full expression, so the row
    // pointer is still good during the call.
    activateSidebarRow(model, *findRow(sidebarSections(model), "All Designs"));
    EXPECT_TRUE(model.showingLibrary());
    EXPECT_TRUE(model.query().isEmpty());
    EXPECT_TRUE(activateSidebarRow(model, *findRow(sections, "Spiral sample")).spiralSample);
}

TEST(FilterChoicesTest, ControlsEditTheQuery)
{
    LibraryQuery query;
    // -1 means that the bounds match no hoop on offer, which includes having no bounds.
    EXPECT_EQ(FilterChoices::hoopIndex(query), -1);
    query = FilterChoices::withHoop(query, 2);
    // Hoop 2 measures 6 × 10 inches: 6 × 25.4 = 152.4 mm and 10 × 25.4 = 254 mm.
    EXPECT_EQ(query.maxWidthMM, 152.4);
    EXPECT_EQ(query.maxHeightMM, 254);
    EXPECT_EQ(FilterChoices::hoopIndex(query), 2);
    std::swap(query.maxWidthMM, query.maxHeightMM);
    EXPECT_EQ(FilterChoices::hoopIndex(query), -1); // swapped bounds show "Any size"
    query = FilterChoices::withHoop(query, -1);
    EXPECT_FALSE(query.maxWidthMM || query.maxHeightMM);

    query = FilterChoices::withMaxColors(query, 1);
    EXPECT_EQ(FilterChoices::colorsText(query), "1");
    // Zero takes the limit off, and values above the top are held to it: 99 becomes 64.
    query = FilterChoices::withMaxColors(query, 0);
    EXPECT_EQ(FilterChoices::colorsText(query), "Any");
    EXPECT_EQ(FilterChoices::withMaxColors(query, 99).maxColors, 64);
    EXPECT_EQ(FilterChoices::ratingItems()[3], "★★★ & up");
    EXPECT_EQ(FilterChoices::hoopItems()[1], "Fits 4×4 in");

    struct Case {
        LibraryQuery query;
        bool canClear, canSave;
        std::string symbol;
    };
    LibraryQuery text;
    text.text = "rose";
    LibraryQuery tagged = text;
    tagged.tags = {"flowers"};
    // Search text alone can be saved but not cleared, because it isn't a filter. A tag or a format
    // makes Clear available, and the filled symbol goes with it.
    const std::vector<Case> cases = {
        {LibraryQuery(), false, false, "line.3.horizontal.decrease.circle"},
        {text, false, true, "line.3.horizontal.decrease.circle"},
        {tagged, true, true, "line.3.horizontal.decrease.circle.fill"},
        {FilterChoices::withFormat(LibraryQuery(), "pes", true), true, true, "line.3.horizontal.decrease.circle.fill"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FilterChoices::canClear(c.query), c.canClear);
        EXPECT_EQ(FilterChoices::canSave(c.query), c.canSave);
        EXPECT_EQ(FilterChoices::filtersSymbol(c.query), c.symbol);
    }
    // Clearing drops the tags and keeps the search text.
    EXPECT_EQ(FilterChoices::cleared(tagged), text);
}

TEST(SessionStripTest, EntriesNameMarkAndPlaceSessions)
{
    LibraryFixture f;
    auto& model = *f.model;
    QTemporaryDir temp;
    const auto file = std::filesystem::path(temp.path().toStdString()) / "rose.qmdesign";
    QMDesignDocument(qm::test::design({run(1)})).write(file);
    model.newDesign();
    model.openFile(file);
    auto entries = sessionEntries(model);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].label, "Untitled");
    EXPECT_EQ(entries[0].tooltip, "Unsaved design");
    EXPECT_EQ(entries[1].label, "rose.qmdesign");
    // Compared in canonical form because the temporary folder may be reached through a symbolic
    // link, which makes the path as written differ from the one shown.
    EXPECT_EQ(entries[1].tooltip, DocumentSessionStore::canonicalForm(file).string());
    EXPECT_EQ(entries[1].accessibleName, "Switch to rose.qmdesign");
    EXPECT_TRUE(entries[1].inFront);
    EXPECT_FALSE(entries[0].inFront);

    model.editor(entries[0].id)->setRequiresInitialSave(true);
    // Moving the front session into its own window leaves the other one in front in the strip.
    model.moveSessionToWindow(entries[1].id);
    // The earlier entries don't follow the model, so they are made again. The ids in them stay
    // valid.
    entries = sessionEntries(model);
    EXPECT_EQ(entries[0].label, "Untitled •");
    // The unsaved mark belongs to the label; the help text uses the plain name.
    EXPECT_EQ(entries[0].closeHelp, "Close Untitled — asks about unsaved changes");
    EXPECT_TRUE(entries[0].inFront);
    EXPECT_FALSE(entries[1].inFront);
    EXPECT_EQ(entries[1].accessibleName, "Show rose.qmdesign window");
    EXPECT_TRUE(entries[1].tooltip.ends_with(" — in its own window"));
    model.showLibrary();
    for (const auto& entry : sessionEntries(model))
        EXPECT_FALSE(entry.inFront);

    EXPECT_EQ(libraryPaneTitle(model), "Library");
    EXPECT_EQ(libraryPaneSubtitle(model), "");
}

TEST(AutomationStartTest, RunsOnceOnlyWithAScriptAndNoTestHost)
{
    LibraryFixture f;
    struct Case {
        Environment environment;
        bool wanted;
    };
    // A script has to be named and not empty. The test host variable counts by its presence alone,
    // so even an empty value prevents the start.
    const std::vector<Case> cases = {
        {{}, false},
        {{{"QUILLMARSH_AUTOMATION_SCRIPT", "run.json"}}, true},
        {{{"QUILLMARSH_AUTOMATION_SCRIPT", ""}}, false},
        {{{"QUILLMARSH_AUTOMATION_SCRIPT", "run.json"}, {"QUILLMARSH_TEST_HOST", ""}}, false},
        {{{"HOME", "/home/a"}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutomationStart::wanted(c.environment), c.wanted);
    // The caller keeps this flag, and it carries the memory between calls: the first start sets
    // it, the second finds it set and answers false without running the script.
    bool once = false;
    std::vector<std::string> runs;
    const auto run = [&](LibraryModel&, const std::string& script) { runs.push_back(script); };
    const Environment environment{{"QUILLMARSH_AUTOMATION_SCRIPT", "run.json"}};
    EXPECT_TRUE(AutomationStart::startFromEnvironment(*f.model, environment, once, run));
    EXPECT_FALSE(AutomationStart::startFromEnvironment(*f.model, environment, once, run));
    EXPECT_EQ(runs, std::vector<std::string>{"run.json"});
}

TEST(LibraryCommandsTest, ItemsFollowTheFocusedLibrary)
{
    // Maps the id of each command in the first group to its enabled state, skipping items that
    // aren't commands.
    auto enabled = [](const std::vector<MenuContribution>& groups) {
        std::map<std::string, bool> out;
        for (const auto& item : groups.at(0).items)
            if (const auto* command = std::get_if<MenuCommand>(&item))
                out[command->id] = command->enabled;
        return out;
    };
    // No library: every item is disabled.
    for (const auto& [id, on] : enabled(libraryCommands(FocusedValues{})))
        EXPECT_FALSE(on) << id;

    LibraryFixture f;
    auto background = std::make_shared<ManualExecutor>();
    auto owned = f.modelWithBackground(background);
    auto& model = *owned;
    FocusedValues focused;
    focused.library = &model;
    auto items = enabled(libraryCommands(focused));
    // A missing id would read as false from the map, so these checks also show that the item
    // exists.
    EXPECT_TRUE(items["library.new"]);
    EXPECT_TRUE(items["library.open"]);
    EXPECT_TRUE(items["library.rescan"]);
    EXPECT_FALSE(items["library.findDuplicates"]); // empty library
    EXPECT_FALSE(items["library.convertSelected"]);

    // Both jobs stay queued in the manual executor, so the model remains in the middle of a scan
    // and of a load. The file doesn't need to exist, as its load has not run yet when the items
    // are read.
    model.rescan();
    QTemporaryDir temp;
    model.openFile(std::filesystem::path(temp.path().toStdString()) / "a.qmdesign");
    items = enabled(libraryCommands(focused));
    EXPECT_FALSE(items["library.rescan"]); // while scanning
    EXPECT_FALSE(items["library.open"]);   // while a file loads
    // The ! binds before the ==, so this loops while pending() is not zero. Work queued by a job
    // that has just run is therefore run too.
    while (!background->pending() == 0)
        background->runOne();
    model.store().upsert(makeRecord("h1"));
    model.reload();
    items = enabled(libraryCommands(focused));
    EXPECT_TRUE(items["library.rescan"]);
    EXPECT_TRUE(items["library.open"]);
    EXPECT_TRUE(items["library.findDuplicates"]);
    EXPECT_FALSE(items["library.convertSelected"]); // nothing selected
    // Converting needs a selected design, so the one record just stored is selected by its id.
    model.setSelection({{*model.designs()[0].id}, std::nullopt, std::nullopt});
    EXPECT_TRUE(enabled(libraryCommands(focused))["library.convertSelected"]);
}
