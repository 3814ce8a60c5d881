#pragma once

#include "Engine/Foundation/Cancellation.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm::test {

// Tests the current job for cancellation, counting the cancellations it meets.
inline void checkCancellationCounting(int& cancelled)
{
    try {
        checkCancellation();
    } catch (const CancellationError&) {
        ++cancelled;
        throw;
    }
}

} // namespace qm::test
