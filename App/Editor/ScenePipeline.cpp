/*
 * Turns designs into stitch scenes, at once in generateNow or through background jobs in request.
 * inputOf packs a design as its differences from the last generation, assembled rebuilds it inside
 * the job, and the delivery callback stores the new generation for the next input to build on.
 * Commits start directly, while previews wait in a single slot that flushPendingPreview empties
 * when no preview runs and the interval has passed. The members are touched on the main thread; a
 * job works on what it captured.
 */
#include "App/Editor/ScenePipeline.h"

#include <utility>

#include "App/Editor/EditorSupport.h"
#include "App/Kit/LatestJobs.h"
#include "Engine/Foundation/Cancellation.h"

namespace qm {

namespace {

// Commits and previews share this key, so that starting one supersedes the job of the other.
constexpr const char* sceneJobKey = "scene";

// What a background regeneration hands back: the scene, or the sentence of a preview that
// could not be generated.
struct SceneResult {
    std::shared_ptr<const StitchScene> scene;
    std::optional<std::string> error;
    std::shared_ptr<const GeneratedScene> generated;
};

// True when the job may take `earlier` in place of `object`: equal, and for an imported block
// holding the very same records (a copy of a block shares its records, so copying one that is
// equal by content only costs less than comparing its records).
bool sameForJob(const DesignObject& earlier, const DesignObject& object)
{
    const auto* before = earlier.as<ImportedStitchObject>();
    const auto* now = object.as<ImportedStitchObject>();
    if (before && now && &before->block.stitches() != &now->block.stitches())
        return false;
    return earlier == object;
}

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
    // The timer goes before the jobs, because its callback could otherwise start work on jobs that
    // are already gone.
    previewTimer_.reset();
    jobs_.reset();
}

ScenePipeline::ScenePointer ScenePipeline::generateNow(const Design& design)
{
    // Kept as the basis for the first request, which then copies just the objects that differ from
    // it.
    generated_ = editor::generateScene(Design(design), nullptr);
    return generated_->scene;
}

bool ScenePipeline::isRegenerating() const
{
    return jobs_->isBusy(sceneJobKey) || pendingPreview_.has_value();
}

ScenePipeline::Input ScenePipeline::inputOf(const Design& design, const DesignObject* replacing) const
{
    Input input;
    // Built with an empty object list, so that the objects aren't copied here on the main thread.
    input.fields = Design(design.id, design.name, design.colors, {}, design.hoop, design.metadata);
    input.fields.artwork = design.artwork;
    input.shared = generated_;
    input.objectCount = design.objects.size();
    // Stays empty when the design has no object of that id; no index matches then, and the
    // replacement is ignored.
    const auto replaced = replacing ? design.indexOf(replacing->id()) : std::nullopt;
    static const std::vector<DesignObject> none;
    const auto& earlier = generated_ ? generated_->generation.objects : none;
    for (std::size_t i = 0; i < design.objects.size(); ++i) {
        const DesignObject& object = replaced == i ? *replacing : design.objects[i];
        // Objects are compared by position. With A, B, C generated before and A, X, C now,
        // `differing` holds just the pair 1 and X. An object inserted at the front shifts the
        // rest, so those are copied too unless they equal their new neighbour by position.
        if (i < earlier.size() && sameForJob(earlier[i], object))
            continue;
        input.differing.emplace_back(i, object);
    }
    return input;
}

Design ScenePipeline::assembled(Input input)
{
    Design design = std::move(input.fields);
    design.objects.reserve(input.objectCount);
    // One pass is enough because inputOf lists the differing objects by rising index. An index
    // missing from that list was matched against the shared generation, so `shared` is set and
    // long enough wherever the else branch reads it.
    auto next = input.differing.begin();
    for (std::size_t i = 0; i < input.objectCount; ++i) {
        if (next != input.differing.end() && next->first == i) {
            design.objects.push_back(std::move(next->second));
            ++next;
        } else {
            design.objects.push_back(input.shared->generation.objects[i]);
        }
    }
    return design;
}

std::uint64_t ScenePipeline::request(const Design& design, bool preview, const DesignObject* replacing)
{
    const std::uint64_t number = ++lastRequest_;
    if (!preview) {
        // A waiting preview shows an older state than the commit, so it is dropped together with
        // its timer.
        pendingPreview_.reset();
        previewTimer_.reset();
        start(inputOf(design, replacing), false, number);
        return number;
    }
    // Overwrites a preview still waiting, whose request then gets no answer.
    pendingPreview_ = inputOf(design, replacing);
    pendingPreviewRequest_ = number;
    flushPendingPreview();
    return number;
}

void ScenePipeline::flushPendingPreview()
{
    // While a preview runs the slot just stays filled; the callbacks in start() call this again
    // when the job ends.
    if (!pendingPreview_ || previewJobRunning_)
        return;
    const auto now = clock_->monotonicNow();
    const auto interval = previewInterval_;
    // With an interval of 100 ms and the last start 30 ms ago, the timer is set to 70 ms. A timer
    // already active is kept, since it will pick up whatever preview is in the slot when it fires.
    if (interval.count() > 0 && lastPreviewStart_ && now - *lastPreviewStart_ < interval) {
        if (!previewTimer_ || !previewTimer_->isActive()) {
            const auto wait = std::chrono::duration_cast<Clock::Duration>(*lastPreviewStart_ + interval - now);
            previewTimer_ = clock_->schedule(wait, false, [this] { flushPendingPreview(); });
        }
        return;
    }
    previewTimer_.reset();
    lastPreviewStart_ = now;
    // The slot is emptied before the start: an answer may arrive during start(), and its flush
    // would otherwise run the same preview again.
    Input input = std::move(*pendingPreview_);
    pendingPreview_.reset();
    start(std::move(input), true, pendingPreviewRequest_);
}

void ScenePipeline::start(Input input, bool preview, std::uint64_t request)
{
    // A commit clears the flag, since the preview it supersedes no longer counts as running.
    previewJobRunning_ = preview;
    // A preview that fails here is an edit that cannot be sewn: its sentence goes back.
    auto work = [input = std::move(input), preview, earlier = generated_]() mutable -> SceneResult {
        Design design = assembled(std::move(input));
        try {
            auto generated = editor::generateScene(std::move(design), earlier.get());
            auto scene = generated->scene;
            return {std::move(scene), std::nullopt, std::move(generated)};
        } catch (const CancellationError&) {
            // Cancellation is passed on ahead of the general handler, which would treat it as a
            // design that can't be sewn.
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
        // Stored before the scene is delivered, so that a request made from within the callback
        // already builds on it. A result without a generation leaves the previous one in place.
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
