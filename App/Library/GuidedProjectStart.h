#pragma once

#include <functional>
#include <string>

namespace qm {

class LibraryModel;

// Help › Guided Project: shows again the guided project of the design in front when it has
// one; otherwise opens a new untitled design "Guided Project" with a new guided project in
// front and counts "guidedProjectStarted".
void startGuidedProject(LibraryModel& library, const std::function<void(const std::string&)>& recordUsage);

} // namespace qm
