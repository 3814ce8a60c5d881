#pragma once

#include <functional>
#include <memory>

#include "App/Kit/Completion.h"
#include "App/Kit/Executor.h"

class QThreadPool;

namespace qm {

// The one worker of a serialised service: work runs strictly one item after another, in the
// order it was queued, on a thread of its own. Test builds pass `inlineForTests` to run each
// item at once on the calling thread.
class SerialQueue final : public Executor {
public:
    explicit SerialQueue(bool inlineForTests = false);
    ~SerialQueue() override; // waits for the queued work
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void run(std::function<void()> work) override;
    // Runs `work` like run() and returns its completion, finished on the main thread once the
    // work (and so everything queued before it) has run. `context` (main thread) keeps the
    // delivery: when it is gone, the completion is never finished. Call on the main thread.
    std::shared_ptr<Completion> runTracked(QObject* context, std::function<void()> work);
    bool isInline() const override { return pool_ == nullptr; }
    // Blocks until every queued item has run.
    void waitForDone();

private:
    std::unique_ptr<QThreadPool> pool_;
};

} // namespace qm
