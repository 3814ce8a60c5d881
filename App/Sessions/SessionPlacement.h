#pragma once

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <QObject>

#include "Engine/Foundation/Uuid.h"

namespace qm {

class DocumentSessionStore;

// Where each open design is shown: as a tab of the workspace window, or in a design window of
// its own (the detached sessions), and whether the workspace shows the library or its front
// tab. Moving a design between tab and window only changes the detached set and brings the
// right window forward through the presenter the windows install. Main thread only.
class SessionPlacement final : public QObject {
    Q_OBJECT
public:
    // A window to bring forward: the design window of a session, or the workspace window.
    struct WindowTarget {
        std::optional<Uuid> design; // nothing: the workspace window
        static WindowTarget workspace() { return {}; }
        static WindowTarget designWindow(Uuid id) { return {id}; }
        bool operator==(const WindowTarget&) const = default;
    };
    using Presenter = std::function<void(const WindowTarget&)>;

    explicit SessionPlacement(DocumentSessionStore& store, QObject* parent = nullptr);

    const std::set<Uuid>& detachedSessionIDs() const { return detached_; }
    bool isDetached(const Uuid& id) const { return detached_.count(id) > 0; }
    bool showingLibrary() const { return showingLibrary_; }
    void setShowingLibrary(bool showing);
    const Uuid& focusGeneration() const { return focusGeneration_; }
    // Installed by the windows; absent until one is shown.
    void setPresentWindow(Presenter presenter) { present_ = std::move(presenter); }
    bool hasPresenter() const { return static_cast<bool>(present_); }

    // The active session while it is a workspace tab and the library is not shown.
    std::optional<Uuid> focusedSessionID() const;
    // The sessions that are not detached, in store order.
    std::vector<Uuid> workspaceSessionIDs() const;

    void showLibrary();
    void focusSession(const Uuid& id);
    void reselectWorkspaceTab(std::optional<Uuid> after);
    void moveSessionToWindow(const Uuid& id);
    void moveSessionToWorkspace(const Uuid& id);
    void designWindowClosed(const Uuid& id);
    // Steps through the library (position 0) and the workspace tabs, wrapping around.
    void selectAdjacentTab(int offset);

signals:
    void detachedChanged();
    void showingLibraryChanged();
    void focusGenerationChanged();

private:
    void present(const WindowTarget& target);
    void renewFocus();

    DocumentSessionStore& store_;
    std::set<Uuid> detached_;
    bool showingLibrary_ = true;
    Uuid focusGeneration_ = Uuid::random();
    Presenter present_;
};

} // namespace qm
