#pragma once

// The editor's background scene: the stitches and scene of the committed design, and of live
// previews, generated off the main thread, latest only. A committed design starts at once and
// supersedes any preview work; previews start at most once per preview interval, one running
// and the newest waiting. Each design's generation starts from what the last delivered scene
// was built from. A preview's generation is also the check that its edited object can be sewn,
// off the main thread: a failure comes back as its sentence, with the request it answers.
//
// Main thread only; results arrive on the owner's thread. Destroying the pipeline cancels its
// work and delivers nothing more.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Editor/EditorEnvironment.h"
#include "Engine/Model/Design.h"

class QObject;

namespace qm {

class ClockTimer;
class LatestJobs;
class StitchScene;
struct GeneratedScene;

class ScenePipeline {
public:
    using ScenePointer = std::shared_ptr<const StitchScene>;

    // `delivered` gets every new scene with the number of the request it answers;
    // `previewFailed` the sentence of a preview that could not be generated, with its request
    // (a committed design that cannot be generated shows its palette).
    ScenePipeline(QObject* owner, const EditorEnvironment& environment,
                  std::function<void(ScenePointer, std::uint64_t)> delivered,
                  std::function<void(const std::string&, std::uint64_t)> previewFailed);
    ~ScenePipeline();
    ScenePipeline(const ScenePipeline&) = delete;
    ScenePipeline& operator=(const ScenePipeline&) = delete;

    // Generates the design at once, on the calling thread: the first scene of a new editor.
    // Throws the generator's error.
    ScenePointer generateNow(const Design& design);
    // Asks for the scene of the committed design (preview false) or of a live preview, with
    // `replacing` (when given) in place of the design's object of its id. Returns the request's
    // number (increasing); a request superseded before it ran answers nothing. Only the objects
    // that differ from those the last delivered scene was generated from are copied here; the
    // job takes the others from that generation, off the main thread.
    std::uint64_t request(const Design& design, bool preview, const DesignObject* replacing = nullptr);
    // The number the next request gets (its answer may arrive before request() returns).
    std::uint64_t nextRequest() const { return lastRequest_ + 1; }
    // True while a regeneration runs or waits.
    bool isRegenerating() const;

private:
    // A design as a job rebuilds it: every field but the objects, the generation whose objects
    // it shares, and copies of the objects that differ from those.
    struct Input {
        Design fields;
        std::shared_ptr<const GeneratedScene> shared;
        std::size_t objectCount = 0;
        std::vector<std::pair<std::size_t, DesignObject>> differing;
    };
    Input inputOf(const Design& design, const DesignObject* replacing) const;
    static Design assembled(Input input);

    void flushPendingPreview();
    void start(Input input, bool preview, std::uint64_t request);

    std::shared_ptr<Executor> executor_;
    std::shared_ptr<Clock> clock_;
    std::chrono::nanoseconds previewInterval_;
    std::function<void(ScenePointer, std::uint64_t)> delivered_;
    std::function<void(const std::string&, std::uint64_t)> previewFailed_;
    // The stitches the last delivered scene was built from; the next scene starts from them.
    std::shared_ptr<const GeneratedScene> generated_;
    std::unique_ptr<LatestJobs> jobs_;
    bool previewJobRunning_ = false;
    std::optional<Input> pendingPreview_;
    std::uint64_t pendingPreviewRequest_ = 0;
    std::uint64_t lastRequest_ = 0;
    std::unique_ptr<ClockTimer> previewTimer_;
    std::optional<std::chrono::steady_clock::time_point> lastPreviewStart_;
};

} // namespace qm
