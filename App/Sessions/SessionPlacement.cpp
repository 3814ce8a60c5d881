/*
 * Decides whether a design appears as a workspace tab or in its own window, combining the store's
 * session order and active session with a detached set and a library flag kept here. State is
 * changed first and the presenter called last, so the window brought forward finds the new
 * placement. Without a presenter the state still changes, but no window is raised.
 */
#include "App/Sessions/SessionPlacement.h"

#include "App/Sessions/DocumentSessionStore.h"

namespace qm {

SessionPlacement::SessionPlacement(DocumentSessionStore& store, QObject* parent) : QObject(parent), store_(store) {}

void SessionPlacement::setShowingLibrary(bool showing)
{
    if (showingLibrary_ == showing)
        return;
    showingLibrary_ = showing;
    emit showingLibraryChanged();
}

std::optional<Uuid> SessionPlacement::focusedSessionID() const
{
    if (showingLibrary_ || !store_.activeSession() || isDetached(*store_.activeSessionID()))
        return std::nullopt;
    return store_.activeSessionID();
}

std::vector<Uuid> SessionPlacement::workspaceSessionIDs() const
{
    std::vector<Uuid> ids;
    for (const auto& session : store_.sessions())
        if (!isDetached(session.id))
            ids.push_back(session.id);
    return ids;
}

void SessionPlacement::present(const WindowTarget& target)
{
    if (present_)
        present_(target);
}

void SessionPlacement::renewFocus()
{
    focusGeneration_ = Uuid::random();
    emit focusGenerationChanged();
}

void SessionPlacement::showLibrary()
{
    renewFocus();
    setShowingLibrary(true);
    present(WindowTarget::workspace());
}

void SessionPlacement::focusSession(const Uuid& id)
{
    // A detached design only has its window raised; the store's active session, the library flag
    // and the focus generation stay as they were.
    if (isDetached(id) && store_.session(id)) {
        present(WindowTarget::designWindow(id));
        return;
    }
    if (!store_.selectSession(id))
        return;
    renewFocus();
    setShowingLibrary(false);
    present(WindowTarget::workspace());
}

// Picks a new front tab when the active session is missing or detached: first the nearest tab
// after the given one, then the nearest before it. With four tabs and index 1 leaving, it tries 2,
// 3, then 0. Without a known starting point the pivot is the list's size, so only the backward
// search runs, from the last tab.
void SessionPlacement::reselectWorkspaceTab(std::optional<Uuid> after)
{
    const auto& active = store_.activeSessionID();
    if (active && !isDetached(*active))
        return;
    const auto& sessions = store_.sessions();
    std::size_t pivot = sessions.size();
    if (after)
        for (std::size_t i = 0; i < sessions.size(); ++i)
            if (sessions[i].id == *after) {
                pivot = i;
                break;
            }
    std::optional<Uuid> chosen;
    for (std::size_t i = pivot + 1; i < sessions.size() && !chosen; ++i)
        if (!isDetached(sessions[i].id))
            chosen = sessions[i].id;
    for (std::size_t i = std::min(pivot, sessions.size()); i-- > 0 && !chosen;)
        if (!isDetached(sessions[i].id))
            chosen = sessions[i].id;
    if (chosen)
        store_.selectSession(*chosen);
    else
        setShowingLibrary(true);
}

void SessionPlacement::moveSessionToWindow(const Uuid& id)
{
    if (!store_.session(id))
        return;
    // Inserted before the reselection, which would otherwise still count this session as a valid
    // front tab and keep it.
    const bool inserted = detached_.insert(id).second;
    emit detachedChanged();
    if (inserted)
        reselectWorkspaceTab(id);
    present(WindowTarget::designWindow(id));
}

void SessionPlacement::moveSessionToWorkspace(const Uuid& id)
{
    // Erased before focusing, or focusSession would take its detached branch and raise the design
    // window instead of selecting the tab.
    const bool removed = detached_.erase(id) > 0;
    emit detachedChanged();
    if (removed)
        focusSession(id);
}

void SessionPlacement::designWindowClosed(const Uuid& id)
{
    detached_.erase(id);
    emit detachedChanged();
}

void SessionPlacement::selectAdjacentTab(int offset)
{
    std::vector<std::optional<Uuid>> positions{std::nullopt};
    for (const auto& id : workspaceSessionIDs())
        positions.emplace_back(id);
    const auto count = static_cast<int>(positions.size());
    int current = 0;
    if (focusedSessionID())
        for (int i = 0; i < count; ++i)
            if (positions[static_cast<std::size_t>(i)] == store_.activeSessionID()) {
                current = i;
                break;
            }
    // The remainder keeps the sign of a negative step, hence the correction below. With two tabs
    // there are three positions: from the library, -1 gives -1, then 2, the last tab.
    int next = (current + offset) % count;
    if (next < 0)
        next += count;
    if (const auto& id = positions[static_cast<std::size_t>(next)])
        focusSession(*id);
    else
        showLibrary();
}

} // namespace qm
