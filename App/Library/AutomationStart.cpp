/*
 * Decides from the environment whether an automation script is to run, and hands it over at most
 * once per flag. The short overload supplies a flag that lives as long as the process.
 */
#include "App/Library/AutomationStart.h"

#include <cstdio>

namespace qm {

bool AutomationStart::wanted(const Environment& environment)
{
    // An empty script value counts the same as an absent one.
    if (environment.empty() || environment.count("QUILLMARSH_TEST_HOST"))
        return false;
    const auto script = environment.find("QUILLMARSH_AUTOMATION_SCRIPT");
    return script != environment.end() && !script->second.empty();
}

bool AutomationStart::startFromEnvironment(LibraryModel& library, const Environment& environment, bool& once,
                                           const Run& run)
{
    if (once || !wanted(environment))
        return false;
    // Set before the run, so a call made from inside it returns false instead of starting again.
    once = true;
    const auto& script = environment.at("QUILLMARSH_AUTOMATION_SCRIPT");
    if (run)
        run(library, script);
    else
        std::fprintf(stderr, "quillmarsh: automation scripts are not run by this version (%s)\n", script.c_str());
    return true;
}

bool AutomationStart::startFromEnvironment(LibraryModel& library, const Environment& environment)
{
    static bool once = false;
    return startFromEnvironment(library, environment, once);
}

} // namespace qm
