/*
 * Delays the start of a job with a single-shot timer and cancels the job already running as soon
 * as a new one is asked for. One waiting start is held at a time, so a later one replaces it.
 */
#include "App/Sheets/Kit/PausedWork.h"

namespace qm {

PausedWork::PausedWork(QObject* owner, std::chrono::milliseconds pause, std::shared_ptr<Executor> executor)
    : jobs_(owner, std::move(executor))
{
    timer_.setSingleShot(true);
    timer_.setInterval(pause);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // Emptied before the call, so a start that schedules another one does not have it wiped
        // afterwards.
        auto start = std::move(pending_);
        pending_ = nullptr;
        if (start)
            start();
    });
}

PausedWork::~PausedWork()
{
    cancel();
}

void PausedWork::schedule(std::function<void()> start)
{
    jobs_.cancel(kKey);
    pending_ = std::move(start);
    if (timer_.interval() <= 0) {
        timer_.stop();
        auto now = std::move(pending_);
        pending_ = nullptr;
        now();
        return;
    }
    timer_.start();
}

void PausedWork::cancel()
{
    timer_.stop();
    pending_ = nullptr;
    jobs_.cancelAll();
}

bool PausedWork::isBusy() const
{
    return timer_.isActive() || jobs_.isBusy(kKey);
}

} // namespace qm
