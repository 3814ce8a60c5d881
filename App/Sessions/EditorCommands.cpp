/*
 * Composes the editor's menu contributions from a snapshot of the focused editor. editorCommands
 * takes the snapshot once, and the menu builders read it to decide titles and enabled states,
 * while the item maker turns each entry into a command. The commands don't use the snapshot when
 * they run: they go through a guarded editor pointer and read the selection and revision afresh. A
 * sheet item raises a flag in the editor's screen model, and a program-wide availability test,
 * read during composition, can disable it.
 */
#include "App/Editor/SequenceOperations.h"
#include "App/Editor/NewObjectOperations.h"
#include "App/Sessions/EditorCommands.h"

#include <QPointer>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/VectorImportOperations.h"
#include "App/Kit/MainThread.h"
#include "App/Kit/Shortcuts.h"
#include "Engine/Document/ImportedStitchEditing.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Editing/UndoStack.h"

namespace qm {

namespace {

using Operation = std::function<void(DesignEditorModel&)>;
using newObjectOperations::Starter;

// Adds the starter object at the editor's current revision.
Operation adding(Starter starter)
{
    // The revision is read when the item runs, not when the menu is built, so edits made in
    // between don't leave the operation with an outdated number.
    return [starter](DesignEditorModel& e) { newObjectOperations::addStarter(e, e.revision(), starter); };
}

// What the items read of the focused editor, once per composition.
struct EditorState {
    // These defaults describe the state without an editor: not writable, no objects, nothing
    // selected. Conditions that test writable first can therefore dereference the editor safely
    // after it, because writable becomes true only past the null check in the constructor.
    DesignEditorModel* editor = nullptr;
    bool writable = false;
    std::size_t objectCount = 0;
    std::optional<DesignObject> selected;

    explicit EditorState(DesignEditorModel* model) : editor(model)
    {
        if (!editor)
            return;
        writable = !editor->isReadOnly();
        objectCount = editor->design().objects.size();
        selected = editor->selectedObject();
    }
    // Both selection tests are false when nothing is selected, so selectedUnlocked() doesn't mean
    // merely "not locked". Callers need no separate check for a selection.
    bool selectedIs(DesignObject::Kind kind) const { return selected && selected->kind() == kind; }
    bool selectedUnlocked() const { return selected && !selected->base().locked; }
};

// Makes commands that share one target editor. Each action receives its own copy of the guarded
// pointer and of the operation, so the maker, a local of editorCommands, may be gone by the time
// an item is chosen.
class ItemMaker {
public:
    explicit ItemMaker(DesignEditorModel* editor) : editor_(editor) {}

    // An item that calls one operation of the editor that is focused when the menus were built.
    MenuCommand operation(std::string id, std::string title, std::string_view macShortcut, bool enabled,
                          Operation run) const
    {
        MenuCommand item;
        item.id = std::move(id);
        item.title = std::move(title);
        item.shortcut = macShortcut.empty() ? std::string() : linuxShortcut(macShortcut);
        // The null check here disables every item when no editor has focus, so callers may pass
        // plain true, as the sew-time item does.
        item.enabled = editor_ != nullptr && enabled;
        // The editor can be destroyed while the menu still exists, so the pointer is tested again
        // at run time. A call from another thread is dropped rather than forwarded to the main
        // one.
        item.action = [target = editor_, run = std::move(run)] {
            if (target && isMainThread())
                run(*target);
        };
        return item;
    }

    // An item that raises one sheet flag; a flag already raised stays so without a change.
    MenuCommand sheet(std::string id, std::string title, std::string_view macShortcut, bool enabled,
                      EditorSheet flag) const
    {
        // Availability is decided now and stored in the enabled state; the action itself raises
        // the flag without asking again.
        return operation(std::move(id), std::move(title), macShortcut, enabled && editorSheetAvailable(flag),
                         [flag](DesignEditorModel& editor) { EditorScreenModel::of(editor).setShowing(flag, true); });
    }

private:
    QPointer<DesignEditorModel> editor_;
};

std::vector<MenuContribution> fileAndEditItems(const EditorState& state, const ItemMaker& make,
                                               const EditorSaveAction& save)
{
    const bool writable = state.writable;
    // The outer lambda refers to the caller's save action, which is fine while it is used inside
    // this function. The inner one copies it, because the menu command lives on after the
    // reference has ended.
    auto saving = [&save](bool saveAs) -> Operation {
        return [save, saveAs](DesignEditorModel& editor) { save(editor, saveAs); };
    };
    // An empty save action counts as false, which disables both save items and keeps the empty
    // function from being called through them.
    const bool canSave = writable && static_cast<bool>(save);

    const auto* editor = state.editor;
    // Without an editor, or without a label from the stack, the title falls back to the bare word.
    // With the label "Add Run" it reads "Undo Add Run". The text is fixed at composition, so it
    // changes only when the menus are composed again.
    const auto undoLabel = editor ? editor->undoStack().undoLabel() : std::nullopt;
    const auto redoLabel = editor ? editor->undoStack().redoLabel() : std::nullopt;
    // The order matters: writable is false without an editor, and the short circuit then keeps the
    // null pointer from being dereferenced.
    const bool canUndo = writable && editor->undoStack().canUndo();
    const bool canRedo = writable && editor->undoStack().canRedo();

    return {
        MenuContribution::replacing(MenuPlace::saveItem,
                                    {make.operation("editor.save", "Save", "⌘S", canSave, saving(false)),
                                     make.operation("editor.saveAs", "Save As…", "⇧⌘S", canSave, saving(true))}),
        MenuContribution::after(
            MenuPlace::saveItem,
            {make.sheet("editor.sewTime", "Sew-Time Estimate…", "", true, EditorSheet::sewTime),
             make.sheet("editor.production", "Production Order…", "", writable, EditorSheet::production),
             make.sheet("editor.export", "Export Machine File…", "⇧⌘E", writable, EditorSheet::exportMachineFile)}),
        MenuContribution::replacing(MenuPlace::printItem,
                                    {make.sheet("editor.stitchOut", "Print Stitch-Out Sheet…", "⌘P", true,
                                                EditorSheet::stitchOut)}),
        MenuContribution::replacing(
            MenuPlace::undoRedo,
            {make.operation("editor.undo", undoLabel ? "Undo " + *undoLabel : "Undo", "⌘Z", canUndo,
                            [](DesignEditorModel& e) { e.undo(); }),
             make.operation("editor.redo", redoLabel ? "Redo " + *redoLabel : "Redo", "⇧⌘Z", canRedo,
                            [](DesignEditorModel& e) { e.redo(); })}),
    };
}

MenuContribution digitizeMenu(const EditorState& state, const ItemMaker& make)
{
    using Kind = DesignObject::Kind;
    const bool writable = state.writable;
    const bool exists = state.editor != nullptr;
    // Built ahead of the list because it also needs a help text, which the maker's functions don't
    // take. The existence test must come first, since the check behind it dereferences the editor.
    MenuCommand split = make.operation("editor.useRunAsSatinSplit", "Use Run as Satin Split", "",
                                       exists && sequenceOperations::canUseRunAsSatinSplit(*state.editor),
                                       [](DesignEditorModel& e) {
                                           sequenceOperations::useRunAsSatinSplit(e, e.revision());
                                       });
    split.helpText = "Select one unlocked run and one satin. Move the run into the satin as an editable split path; "
                     "undo restores both objects.";
    // Most entries are plain sheet or starter items gated on writable. Importing vector artwork
    // differs: it is an operation that first asks for a file, and the import sheet is raised only
    // once that file has been read. Its sheet availability is therefore tested by hand here, as
    // the maker tests it just for items that raise a flag directly.
    return MenuContribution::ownMenu(
        "Digitize",
        {
            make.sheet("editor.blendSatin", "Blend Satin…", "",
                       state.selectedIs(Kind::satin) && state.selectedUnlocked() && writable, EditorSheet::satinBlend),
            split,
            MenuSeparator{},
            make.sheet("editor.fabricSettings", "Fabric Settings…", "", writable, EditorSheet::fabricSettings),
            make.sheet("editor.machineProfile", "Machine Profile…", "", writable, EditorSheet::machineProfile),
            MenuSeparator{},
            make.operation("editor.importVectorArtwork", "Import Vector Artwork…", "",
                           writable && editorSheetAvailable(EditorSheet::svgImport),
                           [](DesignEditorModel& e) { EditorScreen::chooseVectorArtwork(e); }),
            make.operation("editor.addRun", "Add Run", "", writable, adding(Starter::run)),
            make.operation("editor.addSatinColumn", "Add Satin Column", "", writable,
                           adding(Starter::satin)),
            make.sheet("editor.prepareRaster", "Prepare Raster Artwork…", "", exists, EditorSheet::rasterPreparation),
            make.sheet("editor.assistedTrace", "Assisted Trace…", "", writable, EditorSheet::assistedTrace),
            make.sheet("editor.addLettering", "Add Lettering…", "", writable, EditorSheet::lettering),
            make.sheet("editor.addMonogram", "Add Monogram…", "", writable, EditorSheet::monogram),
            make.sheet("editor.footprint", "Knockdown / Border…", "", writable && state.objectCount > 0,
                       EditorSheet::footprint),
            make.operation("editor.addApplique", "Add Appliqué", "", writable,
                           adding(Starter::applique)),
            make.operation("editor.addTatamiFill", "Add Tatami Fill", "", writable,
                           adding(Starter::fill)),
            make.operation("editor.addCrossStitchFill", "Add Cross-Stitch Fill", "", writable,
                           adding(Starter::crossStitchFill)),
            make.operation("editor.addMotifPath", "Add Motif Path", "", writable,
                           adding(Starter::motifPath)),
            make.operation("editor.addMotifArea", "Add Motif Area", "", writable,
                           adding(Starter::motifArea)),
            MenuSeparator{},
            make.sheet("editor.objectProperties", "Object Properties…", "⌥⌘I",
                       state.selected && !state.selectedIs(Kind::importedStitches) && writable,
                       EditorSheet::objectProperties),
        });
}

std::vector<MenuContribution> arrangeAndSequenceMenus(const EditorState& state, const ItemMaker& make)
{
    const bool writable = state.writable;
    const bool exists = state.editor != nullptr;
    const bool hasSelection = exists && state.editor->selectedObjectID().has_value();
    // Merging joins two neighbouring blocks of imported stitches of one colour.
    bool mergeable = false;
    // The selection must be imported stitches in a writable design before the neighbour is looked
    // at; selectedIs and hasSelection together also make the dereference of the selected id below
    // valid.
    if (hasSelection && writable && state.selectedIs(DesignObject::Kind::importedStitches)) {
        const auto& objects = state.editor->design().objects;
        const auto index = state.editor->design().indexOf(*state.editor->selectedObjectID());
        // With three objects and index 1, 2 < 3 holds and object 2 is compared. With index 2, 3 <
        // 3 fails, so the last object has no partner and nothing past the end is read.
        mergeable = index && *index + 1 < objects.size() &&
                    objects[*index + 1].kind() == DesignObject::Kind::importedStitches &&
                    objects[*index + 1].base().colorIndex == objects[*index].base().colorIndex;
    }
    // Testing for an editor first protects the call on it; a locked block can't be recovered.
    const bool recoverable = exists && state.editor->selectedImportedBlock().has_value() &&
                             state.selectedUnlocked() && writable;
    // Makes the action for both move items: -1 for up, +1 for down. The offset is captured by
    // value because the parameter is gone when the item runs. The selected id is read at that
    // moment, so the object moved is the one selected then, and with no selection nothing happens.
    auto moveSelected = [](std::int64_t offset) {
        return [offset](DesignEditorModel& e) {
            if (const auto id = e.selectedObjectID())
                sequenceOperations::moveObject(e, e.revision(), *id, offset);
        };
    };
    return {
        MenuContribution::ownMenu(
            "Arrange",
            {
                make.sheet("editor.transform", "Transform Objects…", "⌥⌘T", writable, EditorSheet::transform),
                make.sheet("editor.resize", "Resize…", "⌥⌘R", writable && state.objectCount > 0, EditorSheet::resize),
                make.sheet("editor.hoopSplit", "Split for Multi-Hoop…", "⌥⌘H", exists && state.objectCount > 0,
                           EditorSheet::hoopSplit),
            }),
        MenuContribution::ownMenu(
            "Sequence",
            {
                make.sheet("editor.recoverBlock", "Recover Selected Block…", "", recoverable, EditorSheet::recovery),
                make.sheet("editor.threadPalette", "Thread Palette…", "", writable, EditorSheet::palette),
                make.sheet("editor.matchThreads", "Match Threads to Chart…", "", writable,
                           EditorSheet::threadEstimation),
                MenuSeparator{},
                make.sheet("editor.suggestSewingOrder", "Suggest Sewing Order…", "⌥⌘O",
                           writable && state.objectCount >= 2, EditorSheet::sequenceOptimization),
                make.operation("editor.regroupByColor", "Regroup by Color", "",
                               exists && !isGroupedByColor(state.editor->design()),
                               [](DesignEditorModel& e) {
                                   sequenceOperations::regroupByColor(e, e.revision(), "Regroup by Color");
                               }),
                make.operation("editor.mergeWithNextBlock", "Merge with Next Block", "", mergeable,
                               [](DesignEditorModel& e) {
                                   sequenceOperations::mergeSelectedWithNext(e, e.revision());
                               }),
                MenuSeparator{},
                make.operation("editor.moveBlockUp", "Move Block Up", "⌥⌘↑", hasSelection, moveSelected(-1)),
                make.operation("editor.moveBlockDown", "Move Block Down", "⌥⌘↓", hasSelection, moveSelected(1)),
            }),
    };
}

} // namespace

std::vector<MenuContribution> editorCommands(const FocusedValues& focused, const EditorSaveAction& save)
{
    // The cast gives null when nothing is focused or the focused object is no DesignEditorModel.
    // Composition still goes on, so the same items exist in a disabled form.
    const EditorState state(qobject_cast<DesignEditorModel*>(focused.editor.data()));
    const ItemMaker make(state.editor);
    auto contributions = fileAndEditItems(state, make, save);
    contributions.push_back(digitizeMenu(state, make));
    // The temporary vector lives until the loop ends, so its menus can be moved out instead of
    // copied. They follow the Digitize menu: Arrange, then Sequence.
    for (auto& menu : arrangeAndSequenceMenus(state, make))
        contributions.push_back(std::move(menu));
    return contributions;
}

namespace {
// Holds the one availability test that the setter and the query share. Being a local static, it is
// constructed on first use, so it is ready even if called while other static objects are still
// being initialised.
std::function<bool(EditorSheet)>& sheetAvailability()
{
    static std::function<bool(EditorSheet)> available;
    return available;
}
} // namespace

// Passing an empty function removes the test, after which every sheet counts as present again.
// Commands composed earlier keep the enabled state they were given, so install the test before
// menus are built.
void setEditorSheetAvailability(std::function<bool(EditorSheet)> available)
{
    sheetAvailability() = std::move(available);
}

bool editorSheetAvailable(EditorSheet sheet)
{
    const auto& available = sheetAvailability();
    // The emptiness check comes first because calling an empty function would throw.
    return !available || available(sheet);
}

} // namespace qm
