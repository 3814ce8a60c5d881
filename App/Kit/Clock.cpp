/*
 * Supplies real time and timers through std::chrono and QTimer, and a hand-driven clock whose
 * timers live in a map that advance() walks. schedule() on that clock stores an entry under a
 * fresh id and returns a handle holding the id and a weak reference to the map. Stopping the
 * handle erases the entry, and a one-shot entry is erased just before it fires. Callbacks run
 * inside advance(), so they may schedule or stop timers while it loops.
 */
#include "App/Kit/Clock.h"

#include <QTimer>

namespace qm {
namespace {

class QtClockTimer final : public ClockTimer {
public:
    QtClockTimer(Clock::Duration delay, bool repeating, std::function<void()> fn)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(!repeating);
        // The cast truncates: 1.9 ms becomes 1 ms, and a delay under 1 ms becomes 0.
        timer_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(delay));
        QObject::connect(&timer_, &QTimer::timeout, std::move(fn));
        timer_.start();
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

class SystemClock final : public Clock {
public:
    std::chrono::steady_clock::time_point monotonicNow() const override { return std::chrono::steady_clock::now(); }
    std::chrono::system_clock::time_point wallNow() const override { return std::chrono::system_clock::now(); }
    std::unique_ptr<ClockTimer> schedule(Duration delay, bool repeating, std::function<void()> fn) override
    {
        return std::make_unique<QtClockTimer>(delay, repeating, std::move(fn));
    }
};

class ManualTimer final : public ClockTimer {
public:
    ManualTimer(std::weak_ptr<std::map<std::uint64_t, ManualClock::Entry>> timers, std::uint64_t id)
        : timers_(std::move(timers)), id_(id) {}
    ~ManualTimer() override { stop(); }
    void stop() override
    {
        if (auto timers = timers_.lock())
            timers->erase(id_);
    }
    bool isActive() const override
    {
        auto timers = timers_.lock();
        return timers && timers->count(id_) > 0;
    }

private:
    // Weak, so a handle that outlives its ManualClock reads as inactive and its stop() does
    // nothing.
    std::weak_ptr<std::map<std::uint64_t, ManualClock::Entry>> timers_;
    std::uint64_t id_;
};

} // namespace

std::shared_ptr<Clock> systemClock()
{
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

// Both times start at fixed values, the wall time at 2026-01-15 12:00 UTC, so runs are repeatable.
ManualClock::ManualClock()
    : monotonic_(std::chrono::steady_clock::time_point{} + std::chrono::hours(1)),
      wall_(std::chrono::sys_days{std::chrono::year{2026} / 1 / 15} + std::chrono::hours(12)),
      timers_(std::make_shared<std::map<std::uint64_t, Entry>>())
{
}

std::unique_ptr<ClockTimer> ManualClock::schedule(Duration delay, bool repeating, std::function<void()> fn)
{
    // Ids only rise, so the map's order is creation order, which advance() needs for ties.
    const auto id = ++nextTimer_;
    (*timers_)[id] = Entry{monotonic_ + delay, delay, repeating, std::move(fn)};
    return std::make_unique<ManualTimer>(timers_, id);
}

void ManualClock::advance(Duration by)
{
    const auto end = monotonic_ + by;
    for (;;) {
        // The earliest due timer (ties in creation order).
        auto next = timers_->end();
        // The strict < keeps the lowest id among equal due times. Each round searches afresh
        // because a callback may have changed the map.
        for (auto it = timers_->begin(); it != timers_->end(); ++it)
            if (it->second.due <= end && (next == timers_->end() || it->second.due < next->second.due))
                next = it;
        if (next == timers_->end())
            break;
        // The wall time is moved by the step, not set, so an offset from setWallNow() survives.
        const auto step = next->second.due - monotonic_;
        monotonic_ = next->second.due;
        wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(step);
        // Copied because erasing the entry, here or from the callback's own stop(), destroys the
        // stored function.
        auto fn = next->second.fn;
        // With a 10 ms interval, advance(25 ms) fires at 10 and 20 and leaves the timer due at 30.
        // A repeating timer with a zero interval is erased after one call, since its due time
        // would never pass `end`.
        if (next->second.repeating && next->second.interval > Duration::zero())
            next->second.due += next->second.interval;
        else
            timers_->erase(next);
        fn();
    }
    wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(end - monotonic_);
    monotonic_ = end;
}

std::size_t ManualClock::activeTimers() const
{
    return timers_->size();
}

} // namespace qm
