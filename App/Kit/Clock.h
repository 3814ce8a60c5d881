#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace qm {

// A timer made by a Clock; stopping or destroying it cancels further calls.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Time and timers for every loop the models run (playback, checkpoints, debounce, flushes), so
// tests drive them with a ManualClock instead of sleeping. Timers call back on the main thread.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point monotonicNow() const = 0;
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
    // Calls `fn` after `delay`, and again every `delay` when `repeating`.
    virtual std::unique_ptr<ClockTimer> schedule(Duration delay, bool repeating, std::function<void()> fn) = 0;
};

// The real clocks and QTimer (precise timers).
std::shared_ptr<Clock> systemClock();

// A clock that moves only when a test advances it; due timers fire in time order during
// advance(), each with the clock set to its due time.
class ManualClock final : public Clock {
public:
    ManualClock();
    std::chrono::steady_clock::time_point monotonicNow() const override { return monotonic_; }
    std::chrono::system_clock::time_point wallNow() const override { return wall_; }
    std::unique_ptr<ClockTimer> schedule(Duration delay, bool repeating, std::function<void()> fn) override;

    void advance(Duration by);
    // Sets the wall time (the monotonic time is unchanged).
    void setWallNow(std::chrono::system_clock::time_point now) { wall_ = now; }
    // The number of timers still active.
    std::size_t activeTimers() const;

    struct Entry {
        std::chrono::steady_clock::time_point due;
        Duration interval;
        bool repeating = false;
        std::function<void()> fn;
    };

private:
    std::chrono::steady_clock::time_point monotonic_;
    std::chrono::system_clock::time_point wall_;
    std::shared_ptr<std::map<std::uint64_t, Entry>> timers_;
    std::uint64_t nextTimer_ = 0;
};

} // namespace qm
