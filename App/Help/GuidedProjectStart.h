#pragma once

#include <functional>
#include <string>

namespace qm {

class DesignEditorModel;
class GuidedProject;
class LibraryModel;

// The guided project of an editor, or nullptr when it has none.
GuidedProject* guidedProjectOf(const DesignEditorModel& editor);

// Help › Guided Project: shows again the guided project of the design in front when it has
// one; otherwise opens a new untitled design "Guided Project" with a new guided project in
// front and counts "guidedProjectStarted".
void startGuidedProject(LibraryModel& library, const std::function<void(const std::string&)>& recordUsage);

} // namespace qm
