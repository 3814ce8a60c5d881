/*
 * Runs one resize trial at a time through the executor and turns its outcome into a report, a
 * failure sentence or neither. A review clears the old outcome, starts a job on its own copy of
 * the design, and the job hands back a variant holding either result. The callbacks unpack it into
 * assign, which writes the three fields together, so a view sees one signal for each change of
 * state.
 */
#include "App/Sheets/Artwork/ResizeReviewModel.h"

#include <variant>

#include "App/Editor/EditorSupport.h"
#include "Engine/Foundation/Cancellation.h"

namespace qm {

namespace {

constexpr const char* reviewJob = "review";

using ReviewResult = std::variant<ResizeReport, ResizeFailure>;

} // namespace

ResizeReviewModel::ResizeReviewModel(std::shared_ptr<Executor> executor, QObject* parent)
    : QObject(parent), jobs_(this, std::move(executor))
{
}

ResizeReviewModel::~ResizeReviewModel()
{
    jobs_.cancelAll();
}

void ResizeReviewModel::assign(std::optional<ResizeReport> report, std::optional<ResizeFailure> failure, bool reviewing)
{
    // Cancelling a model that is already idle and empty therefore emits nothing.
    if (report == report_ && failure == failure_ && reviewing == isReviewing_)
        return;
    report_ = std::move(report);
    failure_ = std::move(failure);
    isReviewing_ = reviewing;
    emit changed();
}

void ResizeReviewModel::cancel()
{
    jobs_.cancel(reviewJob);
    // A callback that still arrives after the cancel holds the old token and fails its comparison.
    generation_ = Uuid::random();
    assign(std::nullopt, std::nullopt, false);
}

void ResizeReviewModel::review(Design design, resizeOperations::ResizeRequest request)
{
    jobs_.cancel(reviewJob);
    const Uuid token = Uuid::random();
    generation_ = token;
    assign(std::nullopt, std::nullopt, true);
    jobs_.start(
        reviewJob,
        [design = std::move(design), request = std::move(request)]() -> ReviewResult {
            try {
                return resizeOperations::review(design, request);
            } catch (const CancellationError&) {
                // Rethrown so that a stopped run does not come back as a ResizeFailure value.
                throw;
            } catch (const std::exception& error) {
                return ResizeFailure{editor::describe(error)};
            }
        },
        [this, token](ReviewResult result) {
            if (token != generation_)
                return;
            if (auto* report = std::get_if<ResizeReport>(&result))
                assign(std::move(*report), std::nullopt, false);
            else
                assign(std::nullopt, std::get<ResizeFailure>(std::move(result)), false);
        },
        [this, token](const std::exception& error) {
            if (token == generation_)
                assign(std::nullopt, ResizeFailure{editor::describe(error)}, false);
        });
}

} // namespace qm

#include "moc_ResizeReviewModel.cpp"
