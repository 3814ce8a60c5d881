#include "App/Editor/ScenePipeline.h"

#include <utility>

#include "App/Editor/EditorSupport.h"
#include "App/Kit/LatestJobs.h"
#include "Engine/Foundation/Cancellation.h"

namespace qm {

namespace {

constexpr const char* sceneJobKey = "scene";

// What a background regeneration hands back: the scene, or the sentence of a preview that
// could not be generated.
struct SceneResult {
    std::shared_ptr<const StitchScene> scene;
    std::optional<std::string> error;
    std::shared_ptr<const GeneratedScene> generated;
};

} // namespace

ScenePipeline::ScenePipeline(QObject* owner, const EditorEnvironment& environment,
                             std::function<void(ScenePointer, std::uint64_t)> delivered,
                             std::function<void(const std::string&, std::uint64_t)> previewFailed)
    : executor_(environment.executor), clock_(environment.clock), previewInterval_(environment.previewInterval),
      delivered_(std::move(delivered)), previewFailed_(std::move(previewFailed)),
      jobs_(std::make_unique<LatestJobs>(owner, executor_))
{
}

ScenePipeline::~ScenePipeline()
{
    previewTimer_.reset();
    jobs_.reset();
}

ScenePipeline::ScenePointer ScenePipeline::generateNow(const Design& design)
{
    generated_ = editor::generateScene(Design(design), nullptr);
    return generated_->scene;
}

bool ScenePipeline::isRegenerating() const
{
    return jobs_->isBusy(sceneJobKey) || pendingPreviewDesign_.has_value();
}

std::uint64_t ScenePipeline::request(Design design, bool preview)
{
    const std::uint64_t number = ++lastRequest_;
    if (!preview) {
        pendingPreviewDesign_.reset();
        previewTimer_.reset();
        start(std::move(design), false, number);
        return number;
    }
    pendingPreviewDesign_ = std::move(design);
    pendingPreviewRequest_ = number;
    flushPendingPreview();
    return number;
}

void ScenePipeline::flushPendingPreview()
{
    if (!pendingPreviewDesign_ || previewJobRunning_)
        return;
    const auto now = clock_->monotonicNow();
    const auto interval = previewInterval_;
    if (interval.count() > 0 && lastPreviewStart_ && now - *lastPreviewStart_ < interval) {
        if (!previewTimer_ || !previewTimer_->isActive()) {
            const auto wait = std::chrono::duration_cast<Clock::Duration>(*lastPreviewStart_ + interval - now);
            previewTimer_ = clock_->schedule(wait, false, [this] { flushPendingPreview(); });
        }
        return;
    }
    previewTimer_.reset();
    lastPreviewStart_ = now;
    Design design = std::move(*pendingPreviewDesign_);
    pendingPreviewDesign_.reset();
    start(std::move(design), true, pendingPreviewRequest_);
}

void ScenePipeline::start(Design design, bool preview, std::uint64_t request)
{
    previewJobRunning_ = preview;
    // A preview that fails here is an edit that cannot be sewn: its sentence goes back.
    auto work = [design = std::move(design), preview, earlier = generated_]() mutable -> SceneResult {
        try {
            auto generated = editor::generateScene(std::move(design), earlier.get());
            auto scene = generated->scene;
            return {std::move(scene), std::nullopt, std::move(generated)};
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            if (!preview)
                return {editor::paletteScene(design), std::nullopt, nullptr};
            return {nullptr, editor::describe(error), nullptr};
        } catch (...) {
            if (!preview)
                return {editor::paletteScene(design), std::nullopt, nullptr};
            throw;
        }
    };
    auto delivered = [this, preview, request](SceneResult result) {
        if (preview)
            previewJobRunning_ = false;
        if (result.generated)
            generated_ = std::move(result.generated);
        if (result.scene)
            delivered_(std::move(result.scene), request);
        else if (result.error)
            previewFailed_(*result.error, request);
        if (preview)
            flushPendingPreview();
    };
    auto failed = [this, preview](const std::exception&) {
        if (preview) {
            previewJobRunning_ = false;
            flushPendingPreview();
        }
    };
    jobs_->start(sceneJobKey, std::move(work), std::move(delivered), std::move(failed));
}

} // namespace qm
