#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>

#include <QObject>

#include "App/Kit/Executor.h"

namespace qm {

// Keyed, latest-only background jobs, owned by one main-thread model.
//
// Starting a job for a key asks the job that runs for that key to stop (through the engine's
// cancellation: the work runs inside a CancellationScope, so checkCancellation() throws) and
// makes its result stale. At most one job per key runs; a newer start while one runs waits
// behind it and replaces any start that was already waiting, so superseded work never piles
// up. Results and failures arrive on the main thread, and only while the job is still the
// latest of its key and the owner is alive. A cancelled job delivers nothing.
class LatestJobs {
public:
    using ErrorHandler = std::function<void(const std::exception&)>;

    explicit LatestJobs(QObject* owner, std::shared_ptr<Executor> executor = poolExecutor());
    ~LatestJobs();
    LatestJobs(const LatestJobs&) = delete;
    LatestJobs& operator=(const LatestJobs&) = delete;

    // Starts `work` (run off the main thread) for `key`; `onResult` gets its value on the main
    // thread, `onError` (optional) any failure other than cancellation. Returns the request id.
    template <typename Work, typename OnResult>
    std::uint64_t start(const std::string& key, Work work, OnResult onResult, ErrorHandler onError = {})
    {
        using R = decltype(work());
        auto body = [work = std::move(work), onResult = std::move(onResult)]() mutable -> std::function<void()> {
            auto value = std::make_shared<R>(work());
            return [value, onResult = std::move(onResult)]() mutable { onResult(std::move(*value)); };
        };
        return startErased(key, std::move(body), std::move(onError));
    }

    // Stops the job of `key` (running or waiting) and drops its result.
    void cancel(const std::string& key);
    void cancelAll();
    // True while a job of `key` runs or waits.
    bool isBusy(const std::string& key) const;
    // The id that the latest start of `key` returned (0 before any).
    std::uint64_t latestID(const std::string& key) const;

    struct State;

private:
    using Body = std::function<std::function<void()>()>;
    std::uint64_t startErased(const std::string& key, Body body, ErrorHandler onError);

    std::shared_ptr<State> state_;
};

} // namespace qm
