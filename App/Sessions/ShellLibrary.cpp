/*
 * Derives the workspace tabs from the session list and detached test that a concrete library
 * supplies, and makes both design-opening calls throw unless a library overrides them.
 */
#include "App/Sessions/ShellLibrary.h"

#include "Engine/Generation/GenerationError.h"

namespace qm {

std::vector<ShellLibrary::Session> ShellLibrary::workspaceSessions() const
{
    // Filled with copies, so the result is a snapshot that later session changes do not reach.
    std::vector<Session> shown;
    for (const auto& session : sessions())
        if (!isDetached(session.id))
            shown.push_back(session);
    return shown;
}

void ShellLibrary::openGeneratedDesigns(std::vector<Design> /*designs*/)
{
    throw GenerationError::invalidParameter("The library opens no designs.");
}

void ShellLibrary::openOrderCopies(std::vector<QMDesignDocument> /*documents*/, const DesignEditorModel& /*editor*/,
                                   const Design& /*templateDesign*/)
{
    throw GenerationError::invalidParameter("The library opens no designs.");
}

} // namespace qm

#include "moc_ShellLibrary.cpp"
