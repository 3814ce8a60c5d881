#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QTimer>

#include "App/Kit/LatestJobs.h"

namespace qm {

// The background work of a sheet whose inputs change while the user types: a restart stops
// the run in flight at once (its generation and rendering see the cancellation and end), then
// waits a short pause, so a burst of keystrokes starts one run, for the last values. Results
// and failures arrive on the main thread only for the latest restart. Owned by one
// main-thread model; everything stops when it goes.
class PausedWork {
public:
    static constexpr std::chrono::milliseconds standardPause{150};

    PausedWork(QObject* owner, std::chrono::milliseconds pause = standardPause,
               std::shared_ptr<Executor> executor = poolExecutor());
    ~PausedWork();
    PausedWork(const PausedWork&) = delete;
    PausedWork& operator=(const PausedWork&) = delete;

    template <typename Work, typename OnResult>
    void restart(Work work, OnResult onResult, LatestJobs::ErrorHandler onError)
    {
        schedule([this, work = std::move(work), onResult = std::move(onResult), onError = std::move(onError)] {
            ++starts_;
            jobs_.start(kKey, work, onResult, onError);
        });
    }
    // Stops the run in flight and any waiting start.
    void cancel();
    // True while a start waits out the pause or a run is in flight.
    bool isBusy() const;
    // How many runs have started (a restart within the pause starts none).
    std::uint64_t starts() const { return starts_; }

private:
    static constexpr char kKey[] = "work";
    void schedule(std::function<void()> start);

    LatestJobs jobs_;
    QTimer timer_;
    std::function<void()> pending_;
    std::uint64_t starts_ = 0;
};

} // namespace qm
