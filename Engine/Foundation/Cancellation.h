#pragma once

#include <cstdint>
#include <stop_token>

#include "Engine/Foundation/Error.h"

namespace qm {

// Thrown by long computations when the task that runs them has been cancelled.
// A cancelled computation never returns a result that looks complete.
class CancellationError : public Error {
public:
    std::string caseText() const override { return "CancellationError()"; }
};

// True when the current thread runs under a stop token that has been asked to stop.
// Outside a CancellationScope nothing is ever cancelled.
bool isCancelled() noexcept;

// Throws CancellationError when the current task has been cancelled.
void checkCancellation();

// Makes `token` the current thread's cancellation token for the scope's lifetime.
class CancellationScope {
public:
    explicit CancellationScope(std::stop_token token) noexcept;
    ~CancellationScope();
    CancellationScope(const CancellationScope&) = delete;
    CancellationScope& operator=(const CancellationScope&) = delete;

private:
    std::stop_token token_;
    const std::stop_token* previous_;
};

// Watches the cancellation checks of the thread that creates it, for as long as it lives, and
// the work that computations report between them: how long a stop can go unnoticed is
// bounded by the largest amount of work done between two checks, counted without a clock.
class CancellationProbe {
public:
    CancellationProbe() noexcept;
    ~CancellationProbe();
    CancellationProbe(const CancellationProbe&) = delete;
    CancellationProbe& operator=(const CancellationProbe&) = delete;

    std::int64_t checks() const { return checks_; }
    // The most work reported between two checks (or before the first, or after the last).
    std::int64_t largestWorkBetweenChecks() const;

private:
    friend bool isCancelled() noexcept;
    friend void reportWork(std::int64_t units) noexcept;

    std::int64_t checks_ = 0;
    std::int64_t sinceCheck_ = 0;
    std::int64_t largest_ = 0;
    CancellationProbe* previous_;
};

// Reports work done on the current thread, in the units of the computation (for stitch
// recovery: stitch records examined or generated), to the thread's probe, if any.
void reportWork(std::int64_t units) noexcept;

} // namespace qm
