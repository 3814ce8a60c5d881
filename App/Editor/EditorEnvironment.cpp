/*
 * Builds the environment for new editors from one process-wide default kept behind a mutex.
 * Callers get a copy, so a later setDefault reaches only the environments made after it.
 */
#include "App/Editor/EditorEnvironment.h"

#include <mutex>

namespace qm {

namespace {

std::mutex& defaultMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<EditorEnvironment>& installedDefault()
{
    static std::optional<EditorEnvironment> environment;
    return environment;
}

} // namespace

EditorEnvironment EditorEnvironment::standard()
{
    EditorEnvironment environment;
    {
        std::lock_guard lock(defaultMutex());
        if (installedDefault())
            environment = *installedDefault();
    }
    // The fallbacks fill only this copy, after the lock is released; the installed default keeps
    // its empty fields.
    if (!environment.executor)
        environment.executor = poolExecutor();
    if (!environment.clock)
        environment.clock = systemClock();
    return environment;
}

void EditorEnvironment::setDefault(EditorEnvironment environment)
{
    std::lock_guard lock(defaultMutex());
    installedDefault() = std::move(environment);
}

} // namespace qm
