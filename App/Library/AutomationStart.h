#pragma once

#include <functional>

#include "App/Kit/AppEnvironment.h"

namespace qm {

class LibraryModel;

// The start of an automation run after the library's start-up: at most once per process, and
// only when the environment is not empty, QUILLMARSH_TEST_HOST is absent and
// QUILLMARSH_AUTOMATION_SCRIPT names a script. `run` performs it (the application hands in the
// automation runner; without one the script is only named on the standard error stream). True
// when a run started.
class AutomationStart {
public:
    using Run = std::function<void(LibraryModel&, const std::string& script)>;

    static bool wanted(const Environment& environment);
    // `once` is the process's flag (tests pass their own).
    static bool startFromEnvironment(LibraryModel& library, const Environment& environment, bool& once,
                                     const Run& run = {});
    static bool startFromEnvironment(LibraryModel& library, const Environment& environment);
};

} // namespace qm
