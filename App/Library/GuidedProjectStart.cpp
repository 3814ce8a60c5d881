/*
 * Brings back the guided project of the focused design, or builds a new design with one and puts
 * it in front of the user.
 */
#include "App/Library/GuidedProjectStart.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Help/GuidedProject.h"
#include "App/Library/LibraryModel.h"

namespace qm {

void startGuidedProject(LibraryModel& library, const std::function<void(const std::string&)>& recordUsage)
{
    // A focused session without an editor or a guided project falls through to the new design.
    if (const auto focused = library.focusedSession(); focused && focused->editor)
        if (auto* project = guidedProjectOf(*focused->editor)) {
            project->setVisible(true);
            return;
        }
    Design design;
    design.id = Uuid::random();
    design.name = "Guided Project";
    auto editor = std::make_shared<DesignEditorModel>(std::move(design), "Guided Project", EditorEnvironment::standard());
    // Attached before the editor is moved into the documents, so the session has its project from
    // the start.
    editor->setGuidedProject(std::make_shared<GuidedProject>(recordUsage));
    const auto session = library.documents().append(std::move(editor));
    library.documents().activate(session.id);
    // Leaves the library view and drops an earlier open error, so neither hides the new design.
    library.setShowingLibrary(false);
    library.setOpenError(std::nullopt);
    if (recordUsage)
        recordUsage("guidedProjectStarted");
    // The hook may be unset; the session is then active but no window is asked for.
    if (library.presentWindow)
        library.presentWindow(LibraryModel::WindowTarget::workspace());
}

} // namespace qm
