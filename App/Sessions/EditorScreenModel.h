#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/SheetRouting.h"

namespace qm {

// What the editor screen of one design shows, computed from its editor: the window's title and
// subtitle, the state of the Undo and Redo buttons, and which sheet each of the editor's flags
// presents. Display-free; the screen widget redraws from these whenever the editor changes.
namespace EditorScreen {

inline constexpr std::string_view recoveredBannerText =
    "Recovered after an interrupted session. Save a copy to keep this design.";
inline constexpr std::string_view saveCopyTitle = "Save Copy…";
inline constexpr std::string_view editedSuffix = " — Edited";

// True for the editor fields that the unsaved-changes test reads.
bool affectsUnsavedChanges(EditorField field);

// The file's name (or the source name without a file), with " — Edited" while unsaved.
std::string windowTitle(const DesignEditorModel& editor);
// "Read-only — contains features from a newer version", or "<n> blocks · <m> color changes".
std::string windowSubtitle(const DesignEditorModel& editor);

struct HistoryButtons {
    bool undoEnabled = false;
    std::string undoHelp; // "Undo" or "Undo <label>"
    bool redoEnabled = false;
    std::string redoHelp; // always "Redo"
    bool operator==(const HistoryButtons&) const = default;
};
HistoryButtons historyButtons(const DesignEditorModel& editor);

// One row of the routing table: the flag, the sheet it presents, whether the sheet is made
// with the library as well, and what must exist for the sheet to have content.
struct SheetRow {
    enum class Needs { nothing, pendingSVG, selectedObject };
    EditorSheet flag;
    std::string_view sheet; // the sheet's type and object name: "MachineExportSheet"
    bool withLibrary = false;
    Needs needs = Needs::nothing;
};
// The 25 rows in the order the screen attaches its sheets.
const std::array<SheetRow, editorSheetCount>& sheetTable();
const SheetRow& sheetRow(EditorSheet flag);

// True when the flag's sheet has something to show for the editor now.
bool sheetHasContent(const DesignEditorModel& editor, const SheetRow& row);

// The routes of the screen's sheet router, in table order. `available` says whether the sheet
// of a flag exists in this build; a flag raised for a missing sheet, or with nothing to show,
// is cleared and never presented.
std::vector<SheetRoute> sheetRoutes(DesignEditorModel& editor, const std::function<bool(EditorSheet)>& available);

} // namespace EditorScreen

} // namespace qm
