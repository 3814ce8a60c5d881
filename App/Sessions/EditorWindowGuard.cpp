/*
 * Ties a window's edited mark and its close decision to the unsaved state that the library
 * reports. A change of the sessions or of the guard's own session leads to a recomputation, and a
 * signal goes out only when the answer flips. Guards enter a shared list on construction and leave
 * it on destruction.
 */
#include "App/Sessions/EditorWindowGuard.h"

#include <algorithm>

namespace qm {

namespace {

std::vector<QPointer<EditorWindowGuard>>& guards()
{
    static std::vector<QPointer<EditorWindowGuard>> all;
    return all;
}

} // namespace

EditorWindowGuard::EditorWindowGuard(ShellLibrary* library, std::optional<Uuid> sessionID, QObject* parent)
    : QObject(parent), library_(library), sessionID_(std::move(sessionID))
{
    std::erase_if(guards(), [](const auto& guard) { return guard.isNull(); });
    guards().emplace_back(this);
    if (library)
        connect(library, &ShellLibrary::sessionsChanged, this, &EditorWindowGuard::refresh);
    // Seeded without a signal, so whoever shows the mark has to read the initial state itself.
    shownUnsaved_ = windowHasUnsavedChanges();
}

EditorWindowGuard::~EditorWindowGuard()
{
    std::erase_if(guards(), [this](const auto& guard) { return guard.isNull() || guard.data() == this; });
}

std::vector<EditorWindowGuard*> EditorWindowGuard::registry()
{
    std::vector<EditorWindowGuard*> live;
    for (const auto& guard : guards())
        if (guard)
            live.push_back(guard.data());
    return live;
}

void EditorWindowGuard::setSessionID(std::optional<Uuid> sessionID)
{
    sessionID_ = std::move(sessionID);
    refresh();
}

bool EditorWindowGuard::windowHasUnsavedChanges() const
{
    if (!library_)
        return false;
    if (!sessionID_) {
        const auto shown = library_->workspaceSessions();
        return std::any_of(shown.begin(), shown.end(), [](const auto& s) { return s.hasUnsavedChanges; });
    }
    // Searches all sessions, detached ones included; an ID that is no longer listed counts as
    // having nothing unsaved.
    const auto all = library_->sessions();
    return std::any_of(all.begin(), all.end(),
                       [&](const auto& s) { return s.id == *sessionID_ && s.hasUnsavedChanges; });
}

bool EditorWindowGuard::shouldClose(bool otherRefuses)
{
    if (otherRefuses)
        return false;
    if (!library_)
        return true;
    // True limits the closing to workspace tabs, leaving designs in their own windows open.
    if (!sessionID_)
        return library_->closeAllSessions(true);
    if (library_->isDetached(*sessionID_))
        return library_->closeSession(*sessionID_);
    // The session went back to the workspace tabs; it stays open there.
    return true;
}

void EditorWindowGuard::refresh()
{
    const bool unsaved = windowHasUnsavedChanges();
    if (unsaved == shownUnsaved_)
        return;
    // Stored before the signal, so a slot that leads back here finds the new value and does not
    // emit again.
    shownUnsaved_ = unsaved;
    emit unsavedChangesChanged(unsaved);
}

} // namespace qm

#include "moc_EditorWindowGuard.cpp"
