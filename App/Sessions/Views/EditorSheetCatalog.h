#pragma once

#include <functional>

#include <QDialog>

#include "App/Sessions/EditorSheet.h"

namespace qm {

class DesignEditorModel;
class ShellLibrary;

// The sheets of the editor screen, by flag. Each area that builds a sheet registers how to
// make it; the screen presents a registered sheet while its flag is raised, and the menu items
// of a flag without a registered sheet stay disabled. Main thread only.
namespace EditorSheetCatalog {

// What a sheet is made with: the editor, the library (for the sheets that need it), the
// parent window. The sheet closes itself through QDialog's own accept or reject.
struct Context {
    DesignEditorModel& editor;
    ShellLibrary* library = nullptr;
    QWidget* parent = nullptr;
};
using Make = std::function<QDialog*(const Context&)>;

void add(EditorSheet flag, Make make);
// The maker of the flag's sheet, or nullptr.
const Make* find(EditorSheet flag);
bool has(EditorSheet flag);

} // namespace EditorSheetCatalog

} // namespace qm
