#pragma once

#include <functional>
#include <vector>

#include "App/Kit/MenuComposition.h"

namespace qm {

class DesignEditorModel;
enum class EditorSheet;

// Saves the focused editor's design: into its file, or (saveAs) into one the user chooses.
using EditorSaveAction = std::function<void(DesignEditorModel& editor, bool saveAs)>;

// The editor's menu items for the focused editor: Save and Save As… in place of the save
// items, the sew-time, production and export items after them, the stitch-out sheet in place
// of the print items, Undo and Redo, and the Digitize, Arrange and Sequence menus. Items
// either raise one of the editor's sheet flags or call one editor operation; without a
// focused editor every item is disabled. Save and Save As… are disabled without `save`.
std::vector<MenuContribution> editorCommands(const FocusedValues& focused, const EditorSaveAction& save);

// Whether this build has the sheet a flag presents; the items that raise a missing sheet are
// disabled. Until the application installs a test, every sheet counts as present.
void setEditorSheetAvailability(std::function<bool(EditorSheet)> available);
bool editorSheetAvailable(EditorSheet sheet);

} // namespace qm
