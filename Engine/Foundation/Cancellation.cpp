#include "Engine/Foundation/Cancellation.h"

namespace qm {
namespace {
thread_local const std::stop_token* currentToken = nullptr;
}

bool isCancelled() noexcept
{
    return currentToken != nullptr && currentToken->stop_requested();
}

void checkCancellation()
{
    if (isCancelled())
        throw CancellationError();
}

CancellationScope::CancellationScope(std::stop_token token) noexcept
    : token_(std::move(token)), previous_(currentToken)
{
    currentToken = &token_;
}

CancellationScope::~CancellationScope()
{
    currentToken = previous_;
}

} // namespace qm
