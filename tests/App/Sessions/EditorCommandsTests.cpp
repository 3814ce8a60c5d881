/*
 * Checks the menu bar built from the standard menus and the editor commands for a focused editor.
 * Each test composes the menus, finds commands by id, runs their actions and then looks at the
 * design, the undo history or the sheet flags. Titles and enabled states are fixed when the menus
 * are composed, so a test that changes the editor composes them again before reading them. Small
 * helpers flatten the nested menus and reduce them to sets of ids, which makes whole menu bars
 * comparable in one check.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "App/Sessions/EditorCommands.h"
#include "App/Kit/Shortcuts.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Editing/DocumentHistory.h"
#include "Engine/Editing/UndoStack.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Kit/MenuTestSupport.h"

namespace qm {
namespace {

using namespace test;

// A null editor stands for no focused window. Leaving out save gives an empty action, which
// disables the save items.
std::vector<CommandMenu> menusFor(DesignEditorModel* editor, const EditorSaveAction& save = {})
{
    FocusedValues focused;
    focused.editor = editor;
    return composeMenuBar(standardMenus(), editorCommands(focused, save));
}

// Walks the items depth first, so commands keep their menu order. Items that are neither a command
// nor a submenu, such as separators, are skipped.
void collect(const std::vector<MenuItem>& items, std::vector<const MenuCommand*>& out)
{
    for (const auto& item : items) {
        if (const auto* command = std::get_if<MenuCommand>(&item))
            out.push_back(command);
        else if (const auto* submenu = std::get_if<MenuSubmenu>(&item))
            collect(submenu->items, out);
    }
}

// The pointers lead into the menus passed in, so those must outlive the result. A temporary menu
// bar is fine only within a single expression.
std::vector<const MenuCommand*> commandsOf(const std::vector<CommandMenu>& menus)
{
    std::vector<const MenuCommand*> out;
    for (const auto& menu : menus)
        collect(menu.items, out);
    return out;
}

// Copies the ids out, so unlike the result of commandsOf this set stays valid after the menus are
// gone.
std::set<std::string> enabledIDs(const std::vector<CommandMenu>& menus)
{
    std::set<std::string> ids;
    for (const auto* command : commandsOf(menus))
        if (command->enabled)
            ids.insert(command->id);
    return ids;
}

// Runs the action whether or not the item is enabled. A failed ASSERT leaves only this helper, so
// the calling test carries on after an unknown id.
void choose(const std::vector<CommandMenu>& menus, const std::string& id)
{
    const auto* command = findCommand(menus, id);
    ASSERT_NE(command, nullptr) << id;
    command->action();
}

// Takes the object by value and edits that copy, so the result can be nested directly inside a
// design, as in design({locked(satin(1))}).
DesignObject locked(DesignObject object)
{
    object.modifyBase([](ObjectBase& base) { base.locked = true; });
    return object;
}

DesignObject hidden(DesignObject object)
{
    object.modifyBase([](ObjectBase& base) { base.visible = false; });
    return object;
}

// What any writable editor enables, whatever its design and selection.
const std::set<std::string>& writableItems()
{
    // The two save ids hold only when a save action is supplied, as the table test does. Undo and
    // redo are absent because a new editor has no history.
    static const std::set<std::string> ids = {
        "editor.save",         "editor.saveAs",        "editor.sewTime",           "editor.production",
        "editor.export",       "editor.stitchOut",     "editor.fabricSettings",    "editor.machineProfile",
        "editor.importVectorArtwork", "editor.addRun", "editor.addSatinColumn",    "editor.prepareRaster",
        "editor.assistedTrace", "editor.addLettering", "editor.addMonogram",       "editor.addApplique",
        "editor.addTatamiFill", "editor.addCrossStitchFill", "editor.addMotifPath", "editor.addMotifArea",
        "editor.transform",    "editor.threadPalette", "editor.matchThreads",
    };
    return ids;
}

// Takes the extra ids by value and adds the common ones to that copy; an id named in both places
// counts once.
std::set<std::string> writablePlus(std::set<std::string> more)
{
    more.insert(writableItems().begin(), writableItems().end());
    return more;
}

TEST(EditorCommands, EnabledItemsFollowTheFocusedEditor)
{
    // Merge with Next Block only where a block of imported stitches of the same colour follows.
    struct Case {
        const char* name;
        // A factory rather than a finished editor: the vector copies its cases from the
        // initializer list, and a unique_ptr cannot be copied.
        std::function<std::unique_ptr<DesignEditorModel>()> make;
        std::set<std::string> enabled;
    };
    const std::vector<Case> cases = {
        {"no focused editor", [] { return nullptr; }, {}},
        {"empty design", [] { return editor(design({})); }, writableItems()},
        {"one unlocked satin selected",
         [] {
             // With one object in the design there is no order to suggest, so
             // editor.suggestSewingOrder is missing, while the two move items stay enabled.
             auto e = editor(design({satin(1)}));
             e->setSelectedObjectID(id(1));
             return e;
         },
         writablePlus({"editor.blendSatin", "editor.footprint", "editor.objectProperties", "editor.resize",
                       "editor.hoopSplit", "editor.moveBlockUp",
                       "editor.moveBlockDown"})},
        {"locked satin selected",
         [] {
             // The lock removes editor.blendSatin but leaves properties and resizing. The added
             // run brings the design to two objects, which enables the order suggestion.
             auto e = editor(design({locked(satin(1)), run(2)}));
             e->setSelectedObjectID(id(1));
             return e;
         },
         writablePlus({"editor.footprint", "editor.objectProperties", "editor.resize", "editor.hoopSplit",
                       "editor.suggestSewingOrder", "editor.moveBlockUp",
                       "editor.moveBlockDown"})},
        {"unlocked imported block selected",
         [] {
             // Two alike imported blocks in a row allow merging. Recovery takes the place of
             // object properties, which is not enabled for an imported block.
             auto e = editor(design({imported(1), imported(2)}));
             e->setSelectedObjectID(id(1));
             return e;
         },
         writablePlus({"editor.recoverBlock", "editor.footprint", "editor.resize", "editor.hoopSplit",
                       "editor.suggestSewingOrder", "editor.mergeWithNextBlock", "editor.moveBlockUp",
                       "editor.moveBlockDown"})},
        {"locked imported block selected",
         [] {
             // Compared with the case above, the lock removes recovery, and the missing second
             // block removes both merging and the order suggestion.
             auto e = editor(design({locked(imported(1))}));
             e->setSelectedObjectID(id(1));
             return e;
         },
         writablePlus({"editor.footprint", "editor.resize", "editor.hoopSplit",
                       "editor.moveBlockUp", "editor.moveBlockDown"})},
        {"a run and a satin selected",
         [] {
             // Selecting two objects drops the items that work on a single one: object properties
             // and both moves. The pair of run and satin enables the split item.
             auto e = editor(design({run(1), satin(2)}));
             e->selectObjects({id(1), id(2)});
             return e;
         },
         writablePlus({"editor.useRunAsSatinSplit", "editor.footprint", "editor.resize", "editor.hoopSplit",
                       "editor.suggestSewingOrder"})},
        {"a run and a hidden satin selected",
         [] {
             // The same pair as above, but hiding the satin is enough to disable the split item.
             auto e = editor(design({run(1), hidden(satin(2))}));
             e->selectObjects({id(1), id(2)});
             return e;
         },
         writablePlus({"editor.footprint", "editor.resize", "editor.hoopSplit", "editor.suggestSewingOrder"})},
        {"three objects selected",
         [] {
             // A run and a satin are among the selection, yet the third object rules the split
             // out: it needs exactly those two.
             auto e = editor(design({run(1), satin(2), run(3, 0, 30)}));
             e->selectObjects({id(1), id(2), id(3)});
             return e;
         },
         writablePlus({"editor.footprint", "editor.resize", "editor.hoopSplit", "editor.suggestSewingOrder"})},
        {"read-only document with a selection",
         [] {
             // Saving is disabled here even though the test supplies a save action, and so are the
             // items that add objects.
             auto e = readOnlyEditor(design({satin(1), run(2)}));
             e->setSelectedObjectID(id(1));
             return e;
         },
         // The sheets that change nothing open on a read-only design too.
         {"editor.prepareRaster", "editor.hoopSplit", "editor.moveBlockUp", "editor.moveBlockDown", "editor.sewTime",
          "editor.stitchOut"}},
        {"read-only empty document", [] { return readOnlyEditor(design({})); },
         {"editor.prepareRaster", "editor.sewTime", "editor.stitchOut"}},
        // Regrouping only where a colour's objects stand apart.
        {"colours out of order", [] { return editor(design({run(1, 0, 0, 0), run(2, 0, 5, 1), run(3, 0, 10, 0)})); },
         writablePlus({"editor.regroupByColor", "editor.footprint", "editor.resize", "editor.hoopSplit",
                       "editor.suggestSewingOrder", "editor.objectProperties", "editor.moveBlockUp",
                       "editor.moveBlockDown"})},
    };
    // Does nothing when called; its presence is what lets the save items be enabled.
    const EditorSaveAction save = [](DesignEditorModel&, bool) {};
    for (const auto& c : cases) {
        auto editor = c.make();
        // Comparing whole sets catches an item that is wrongly enabled as well as one that is
        // missing.
        EXPECT_EQ(enabledIDs(menusFor(editor.get(), save)), c.enabled) << c.name;
    }
}

TEST(EditorCommands, MenusHoldTheirItemsInOrder)
{
    // Composed without an editor, so the items, their order and these titles do not depend on one
    // being focused. A "-" in the lists stands for a separator.
    const auto menus = menusFor(nullptr);
    std::vector<std::string> bar;
    for (const auto& menu : menus)
        bar.push_back(menu.title);
    EXPECT_EQ(bar, (std::vector<std::string>{"File", "Edit", "Digitize", "Arrange", "Sequence"}));
    EXPECT_EQ(titles(menuNamed(menus, "File")),
              (std::vector<std::string>{"Save", "Save As…", "-", "Sew-Time Estimate…", "Production Order…",
                                        "Export Machine File…", "-", "Print Stitch-Out Sheet…"}));
    EXPECT_EQ(titles(menuNamed(menus, "Edit")), (std::vector<std::string>{"Undo", "Redo"}));
    EXPECT_EQ(titles(menuNamed(menus, "Digitize")),
              (std::vector<std::string>{"Blend Satin…", "Use Run as Satin Split", "-", "Fabric Settings…",
                                        "Machine Profile…", "-", "Import Vector Artwork…", "Add Run",
                                        "Add Satin Column", "Prepare Raster Artwork…", "Assisted Trace…",
                                        "Add Lettering…", "Add Monogram…", "Knockdown / Border…", "Add Appliqué",
                                        "Add Tatami Fill", "Add Cross-Stitch Fill", "Add Motif Path",
                                        "Add Motif Area", "-", "Object Properties…"}));
    EXPECT_EQ(titles(menuNamed(menus, "Arrange")),
              (std::vector<std::string>{"Transform Objects…", "Resize…", "Split for Multi-Hoop…"}));
    EXPECT_EQ(titles(menuNamed(menus, "Sequence")),
              (std::vector<std::string>{"Recover Selected Block…", "Thread Palette…", "Match Threads to Chart…",
                                        "-", "Suggest Sewing Order…", "Regroup by Color", "Merge with Next Block",
                                        "-", "Move Block Up", "Move Block Down"}));
}

TEST(EditorCommands, ShortcutsAndHelpText)
{
    const auto menus = menusFor(nullptr);
    std::map<std::string, std::string> shortcuts;
    std::vector<std::string> withHelp;
    // Only non-empty values are collected, so the comparisons below also prove that every other
    // command has no shortcut and no help text.
    for (const auto* command : commandsOf(menus)) {
        if (!command->shortcut.empty())
            shortcuts[command->id] = command->shortcut;
        if (!command->helpText.empty())
            withHelp.push_back(command->id);
    }
    // Entries written with Mac symbols go through linuxShortcut, so the expected value follows the
    // app's own translation; the rest are spelled out.
    const std::map<std::string, std::string> expected = {
        {"editor.save", "Ctrl+S"},
        {"editor.saveAs", "Ctrl+Shift+S"},
        {"editor.export", "Ctrl+Shift+E"},
        {"editor.stitchOut", "Ctrl+P"},
        {"editor.undo", "Ctrl+Z"},
        {"editor.redo", "Ctrl+Shift+Z"},
        {"editor.objectProperties", linuxShortcut("⌥⌘I")},
        {"editor.transform", linuxShortcut("⌥⌘T")},
        {"editor.resize", "Ctrl+Alt+R"},
        {"editor.hoopSplit", "Ctrl+Alt+H"},
        {"editor.suggestSewingOrder", "Ctrl+Alt+O"},
        {"editor.moveBlockUp", linuxShortcut("⌥⌘↑")},
        {"editor.moveBlockDown", linuxShortcut("⌥⌘↓")},
    };
    EXPECT_EQ(shortcuts, expected);
    // Ctrl+Alt+T opens a terminal on the Linux desktops.
    EXPECT_NE(shortcuts["editor.transform"], "Ctrl+Alt+T");
    EXPECT_EQ(withHelp, (std::vector<std::string>{"editor.useRunAsSatinSplit"}));
    EXPECT_EQ(findCommand(menus, "editor.useRunAsSatinSplit")->helpText,
              "Select one unlocked run and one satin. Move the run into the satin as an editable split path; undo "
              "restores both objects.");
}

TEST(EditorCommands, UndoAndRedoTitlesFollowTheHistory)
{
    // The qualified name is needed: inside its own initializer the variable editor already hides
    // the helper function of that name.
    auto editor = test::editor(design({}));
    auto menus = menusFor(editor.get());
    EXPECT_EQ(findCommand(menus, "editor.undo")->title, "Undo");
    EXPECT_FALSE(findCommand(menus, "editor.undo")->enabled);

    choose(menus, "editor.addRun");
    // The earlier menus still carry the old title and state, so they are composed again after the
    // command has run.
    menus = menusFor(editor.get());
    EXPECT_EQ(findCommand(menus, "editor.undo")->title, "Undo Add Run");
    EXPECT_TRUE(findCommand(menus, "editor.undo")->enabled);
    EXPECT_EQ(findCommand(menus, "editor.redo")->title, "Redo");
    EXPECT_FALSE(findCommand(menus, "editor.redo")->enabled);

    // Undo moves the label across: the undo item returns to its plain title and the redo item
    // takes over "Add Run".
    choose(menus, "editor.undo");
    menus = menusFor(editor.get());
    EXPECT_EQ(findCommand(menus, "editor.undo")->title, "Undo");
    EXPECT_FALSE(findCommand(menus, "editor.undo")->enabled);
    EXPECT_EQ(findCommand(menus, "editor.redo")->title, "Redo Add Run");
    EXPECT_TRUE(findCommand(menus, "editor.redo")->enabled);
    EXPECT_TRUE(editor->design().objects.empty());
}

TEST(EditorCommands, ReadOnlyHistoryShowsItsLabelOnADisabledItem)
{
    auto writable = test::editor(design({run(1)}));
    // The step is recorded in a writable editor, and its design and undo stack are then carried
    // over into the read-only document.
    writable->perform(DesignCommand::Rename{"Renamed"}, "Rename");
    QMDesignDocument document(writable->design());
    setUndoStack(document, writable->undoStack());
    // Must be set before the document is moved into the editor on the next line.
    document.isReadOnly = true;
    DesignEditorModel editor(std::move(document), "/tmp/readonly.qmdesign", std::nullopt, environment());
    const auto menus = menusFor(&editor);
    EXPECT_EQ(findCommand(menus, "editor.undo")->title, "Undo Rename");
    // The history is still there to be named in the title, but a read-only document does not allow
    // stepping back through it.
    EXPECT_FALSE(findCommand(menus, "editor.undo")->enabled);
}

TEST(EditorCommands, SheetItemsRaiseTheirFlagOnce)
{
    const std::vector<std::pair<std::string, EditorSheet>> cases = {
        {"editor.sewTime", EditorSheet::sewTime},
        {"editor.production", EditorSheet::production},
        {"editor.export", EditorSheet::exportMachineFile},
        {"editor.stitchOut", EditorSheet::stitchOut},
        {"editor.blendSatin", EditorSheet::satinBlend},
        {"editor.fabricSettings", EditorSheet::fabricSettings},
        {"editor.machineProfile", EditorSheet::machineProfile},
        {"editor.prepareRaster", EditorSheet::rasterPreparation},
        {"editor.assistedTrace", EditorSheet::assistedTrace},
        {"editor.addLettering", EditorSheet::lettering},
        {"editor.addMonogram", EditorSheet::monogram},
        {"editor.footprint", EditorSheet::footprint},
        {"editor.objectProperties", EditorSheet::objectProperties},
        {"editor.transform", EditorSheet::transform},
        {"editor.resize", EditorSheet::resize},
        {"editor.hoopSplit", EditorSheet::hoopSplit},
        {"editor.recoverBlock", EditorSheet::recovery},
        {"editor.threadPalette", EditorSheet::palette},
        {"editor.matchThreads", EditorSheet::threadEstimation},
        {"editor.suggestSewingOrder", EditorSheet::sequenceOptimization},
    };
    // A fresh editor for each case starts with no flag raised, so the signal count belongs to this
    // one command.
    for (const auto& [id, sheet] : cases) {
        auto editor = test::editor(design({satin(1)}));
        // The spy and the later check both ask for the editor's screen model, so of() has to
        // return the same object each time for one editor.
        QSignalSpy spy(&EditorScreenModel::of(*editor), &EditorScreenModel::sheetChanged);
        const auto menus = menusFor(editor.get());
        // The first call raises the flag and emits the signal; the second finds it raised and
        // emits nothing, hence a count of 1. Since choose ignores the enabled state,
        // editor.recoverBlock opens its sheet even for this satin.
        choose(menus, id);
        choose(menus, id);
        EXPECT_TRUE(EditorScreenModel::of(*editor).isShowing(sheet)) << id;
        EXPECT_EQ(spy.count(), 1) << id;
    }
}

TEST(EditorCommands, ActionsWithoutAnEditorDoNothing)
{
    auto menus = menusFor(nullptr);
    // Runs disabled commands too, so each one needs a callable action that copes with a missing
    // editor. Getting to the end without a crash is the check.
    for (const auto* command : commandsOf(menus))
        command->action();

    // An editor that goes away after the menus were built is not reached either.
    auto editor = test::editor(design({run(1)}));
    // A selected run gives the selection commands something to act on, should they still reach the
    // editor.
    editor->setSelectedObjectID(id(1));
    menus = menusFor(editor.get());
    // Destroys the editor while the menus keep their actions. The actions must notice that it is
    // gone instead of using a stale pointer.
    editor.reset();
    for (const auto* command : commandsOf(menus))
        command->action();
}

TEST(EditorCommands, SaveItemsPassTheEditorAndTheSaveAsChoice)
{
    auto editor = test::editor(design({run(1)}));
    std::vector<std::pair<DesignEditorModel*, bool>> calls;
    // Records the address of the editor, so the comparison proves that the action receives the
    // focused editor itself and not a copy.
    const auto menus = menusFor(editor.get(), [&](DesignEditorModel& e, bool saveAs) { calls.emplace_back(&e, saveAs); });
    choose(menus, "editor.save");
    choose(menus, "editor.saveAs");
    EXPECT_EQ(calls, (std::vector<std::pair<DesignEditorModel*, bool>>{{editor.get(), false}, {editor.get(), true}}));
    // Without a way to save, the items are disabled.
    EXPECT_FALSE(findCommand(menusFor(editor.get()), "editor.save")->enabled);
}

TEST(EditorCommands, SequenceItemsCallTheirOperations)
{
    // The last argument is the colour: 1, 0, 1 for the three runs, so the two objects of colour 1
    // stand apart.
    auto editor = test::editor(design({run(1, 0, 0, 1), run(2, 0, 10, 0), run(3, 0, 20, 1)}));
    // Reads the ids from the design at each call, so the same helper serves after every operation.
    auto order = [&editor] {
        std::vector<Uuid> ids;
        for (const auto& object : editor->design().objects)
            ids.push_back(object.id());
        return ids;
    };
    choose(menusFor(editor.get()), "editor.regroupByColor");
    EXPECT_EQ(editor->undoLabel(), "Regroup by Color");
    // The colour that appears first keeps its place: run 3 moves up to run 1, and run 2 with
    // colour 0 goes last.
    EXPECT_EQ(order(), (std::vector<Uuid>{id(1), id(3), id(2)}));

    // The first object moves no further up; down it goes one place as one step.
    editor->setSelectedObjectID(id(1));
    choose(menusFor(editor.get()), "editor.moveBlockUp");
    // The single step is the regrouping; a move that cannot go anywhere adds nothing to the
    // history.
    EXPECT_EQ(editor->undoStack().steps.size(), 1u);
    choose(menusFor(editor.get()), "editor.moveBlockDown");
    // From 1, 3, 2 the selected run 1 changes places with run 3, giving 3, 1, 2 and a second undo
    // step.
    EXPECT_EQ(order(), (std::vector<Uuid>{id(3), id(1), id(2)}));
    EXPECT_EQ(editor->undoLabel(), "Reorder");
    EXPECT_EQ(editor->undoStack().steps.size(), 2u);
}

} // namespace
} // namespace qm
