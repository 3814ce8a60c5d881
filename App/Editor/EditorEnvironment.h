#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Kit/Clock.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/Executor.h"
#include "Engine/Model/Design.h"

namespace qm {

// The state of a lesson in progress, as the lesson tracker hands it to the editor when an
// imported file is one of its lesson samples. The editor only holds it.
struct LessonSession {
    std::string lesson;
    bool completed = false;
    bool exported = false;
    bool operator==(const LessonSession&) const = default;
};

// What the editor needs of the guided first project attached to it: the design of an export
// that was written.
class GuidedProjectLink {
public:
    virtual ~GuidedProjectLink() = default;
    virtual void setExportedDesign(const Design& design) = 0;
};

// The services an editor works with, injected so that models run without a display and tests
// run deterministically.
struct EditorEnvironment {
    // Where stitch regeneration and artwork preparation run (the shared pool by default;
    // inlineExecutor() in tests, which delivers every result before the call returns).
    std::shared_ptr<Executor> executor;
    // Paces live previews.
    std::shared_ptr<Clock> clock;
    // Live previews start at most one regeneration per interval (one frame); zero starts
    // each at once.
    std::chrono::nanoseconds previewInterval = std::chrono::nanoseconds(16'666'667);
    // File panels (the vector artwork chooser); none shows no panel.
    std::shared_ptr<DialogService> dialogs;
    // Counts one usage event ("letteringPlaced", "vectorImports", ...); none counts nothing.
    std::function<void(const std::string& event)> recordUsage;
    // The lesson tracker's start for an imported file: a session for a lesson sample, else
    // none.
    std::function<std::optional<LessonSession>(const std::filesystem::path& file)> beginLesson;
    // The lesson tracker's note of progress: after a save of the design (exported false) or a
    // written machine file (true). It may mark the session completed or exported.
    std::function<void(std::optional<LessonSession>& session, const Design& design, bool exported)> noteLessonProgress;
    // The most bytes a saved undo history may take, when less than the package leaves for it
    // (tests); none leaves it to the package.
    std::optional<std::uint64_t> savedHistoryRoom;

    // The environment new editors get when none is given: the pool, the system clock and
    // whatever the application installed with setDefault.
    static EditorEnvironment standard();
    static void setDefault(EditorEnvironment environment);
};

} // namespace qm
