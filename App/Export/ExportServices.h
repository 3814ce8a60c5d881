#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Kit/Executor.h"

namespace qm {

class DialogService;
class SettingsStore;
struct Design;
struct LessonSession;

// What the export, send and batch sheets work with, injected so that their models run without
// a display and tests run deterministically.
struct ExportServices {
    // Where preparations and writes run (the shared pool; inlineExecutor() in tests).
    std::shared_ptr<Executor> executor = poolExecutor();
    // Save, folder and replace prompts.
    std::shared_ptr<DialogService> dialogs;
    // The user-defaults store: the Bernina setting and the remembered destinations.
    SettingsStore* settings = nullptr;
    // Counts one usage event ("sentToMachine"); none counts nothing.
    std::function<void(const std::string& event)> recordUsage;
    // Follows the editor's lesson after a machine file was written (the lesson tracker);
    // none only marks the session as exported.
    std::function<void(std::optional<LessonSession>& session, const Design& design)> noteLessonExport;
};

// The sentence shown for a failure of the export features: the user-facing message of the
// error, with the editor's sentence for a read-only document.
std::string exportFailureMessage(const std::exception& error);

} // namespace qm
