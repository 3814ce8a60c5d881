#pragma once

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

} // namespace qm
