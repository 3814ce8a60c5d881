#include "App/Sessions/ShellLibrary.h"

namespace qm {

std::vector<ShellLibrary::Session> ShellLibrary::workspaceSessions() const
{
    std::vector<Session> shown;
    for (const auto& session : sessions())
        if (!isDetached(session.id))
            shown.push_back(session);
    return shown;
}

} // namespace qm

#include "moc_ShellLibrary.cpp"
