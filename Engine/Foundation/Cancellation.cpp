/*
 * Keeps a current stop token and a current probe for each thread. Scopes and probes install
 * themselves on construction and put the previous one back on destruction, so they nest and must
 * end in reverse order on the thread that created them. Each cancellation check also closes the
 * probe's running count of reported work.
 */
#include "Engine/Foundation/Cancellation.h"

#include <algorithm>

namespace qm {
namespace {
thread_local const std::stop_token* currentToken = nullptr;
thread_local CancellationProbe* currentProbe = nullptr;
}

bool isCancelled() noexcept
{
    if (currentProbe != nullptr) {
        CancellationProbe& probe = *currentProbe;
        ++probe.checks_;
        probe.largest_ = std::max(probe.largest_, probe.sinceCheck_);
        probe.sinceCheck_ = 0;
    }
    // Only the innermost scope's token is consulted; a stop requested on an outer one goes unseen
    // until the inner scope ends.
    return currentToken != nullptr && currentToken->stop_requested();
}

void reportWork(std::int64_t units) noexcept
{
    if (currentProbe != nullptr)
        currentProbe->sinceCheck_ += units;
}

CancellationProbe::CancellationProbe() noexcept : previous_(currentProbe)
{
    currentProbe = this;
}

CancellationProbe::~CancellationProbe()
{
    currentProbe = previous_;
}

std::int64_t CancellationProbe::largestWorkBetweenChecks() const
{
    // The stretch since the last check has not reached largest_ yet, so it is compared here.
    return std::max(largest_, sinceCheck_);
}

void checkCancellation()
{
    if (isCancelled())
        throw CancellationError();
}

CancellationScope::CancellationScope(std::stop_token token) noexcept
    : token_(std::move(token)), previous_(currentToken)
{
    // Points at the member, not the parameter, so the token lives as long as the scope.
    currentToken = &token_;
}

CancellationScope::~CancellationScope()
{
    currentToken = previous_;
}

} // namespace qm
