#pragma once

#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "App/Sessions/ShellLibrary.h"

namespace qm {

// The guard of one window: the workspace window (no session) or a design window (its session).
// It keeps the window's edited mark in step with the unsaved state of the designs the window
// shows and decides whether the window may close, asking about unsaved designs first. Every
// guard made is in the registry that the quit goes through. Main thread only.
class EditorWindowGuard : public QObject {
    Q_OBJECT
public:
    EditorWindowGuard(ShellLibrary* library, std::optional<Uuid> sessionID, QObject* parent = nullptr);
    ~EditorWindowGuard() override;

    ShellLibrary* library() const { return library_.data(); }
    const std::optional<Uuid>& sessionID() const { return sessionID_; }
    void setSessionID(std::optional<Uuid> sessionID);

    bool windowHasUnsavedChanges() const;
    // The answer to the window's close request. `otherRefuses`: the window's own handler
    // refused already.
    bool shouldClose(bool otherRefuses = false);
    // Design windows are never brought back by session restore; the workspace window is.
    bool isRestorable() const { return !sessionID_.has_value(); }

    // Every live guard, oldest first.
    static std::vector<EditorWindowGuard*> registry();

signals:
    // The edited mark to show.
    void unsavedChangesChanged(bool unsaved);

private:
    void refresh();

    QPointer<ShellLibrary> library_;
    std::optional<Uuid> sessionID_;
    bool shownUnsaved_ = false;
};

} // namespace qm
