#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "App/Editor/ResizeOperations.h"
#include "App/Kit/Executor.h"
#include "App/Kit/LatestJobs.h"
#include "Engine/Editing/DesignResize.h"
#include "Engine/Foundation/Uuid.h"

namespace qm {

// Why a review failed: the sentence the user sees.
struct ResizeFailure {
    std::string message;
    bool operator==(const ResizeFailure&) const = default;
};

// The review behind the resize sheet: resizes a copy of the design with exactly the settings
// Resize would use, off the main thread, and keeps the engine's report or its failure. Every
// review supersedes the one before it at once (no debounce): the earlier computation is asked
// to stop and a fresh generation token is drawn; a result under a stale token is dropped
// without touching the model. Main thread only; the owner cancels before it dies.
class ResizeReviewModel final : public QObject {
    Q_OBJECT
public:
    explicit ResizeReviewModel(std::shared_ptr<Executor> executor = poolExecutor(), QObject* parent = nullptr);
    ~ResizeReviewModel() override;

    const std::optional<ResizeReport>& report() const { return report_; }
    const std::optional<ResizeFailure>& failure() const { return failure_; }
    bool isReviewing() const { return isReviewing_; }
    const Uuid& generation() const { return generation_; }

    // Drops the current review, running or finished.
    void cancel();
    // Starts the review of the request on `design` (a copy taken when it was scheduled).
    void review(Design design, resizeOperations::ResizeRequest request);

signals:
    // After any of report, failure or isReviewing changed.
    void changed();

private:
    // Stores the three fields, notifying only when one changed.
    void assign(std::optional<ResizeReport> report, std::optional<ResizeFailure> failure, bool reviewing);

    std::optional<ResizeReport> report_;
    std::optional<ResizeFailure> failure_;
    bool isReviewing_ = false;
    Uuid generation_ = Uuid::random();
    LatestJobs jobs_;
};

} // namespace qm
