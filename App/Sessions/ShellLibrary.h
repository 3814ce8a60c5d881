#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QObject>

#include "App/Kit/Completion.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Model/Design.h"
#include "Engine/Foundation/Uuid.h"

namespace qm {

class DesignEditorModel;

// What the shell's windows and its quit need of the library model and its session store:
// the open sessions with their unsaved state, which of them sit in windows of their own, the
// closing of sessions with the save prompt, and the tail of the store's recovery jobs.
class ShellLibrary : public QObject {
    Q_OBJECT
public:
    struct Session {
        Uuid id;
        bool hasUnsavedChanges = false;
        bool operator==(const Session&) const = default;
    };

    using QObject::QObject;

    // Every session of the store, in session order.
    virtual std::vector<Session> sessions() const = 0;
    virtual bool isDetached(const Uuid& session) const = 0;
    // The sessions shown as workspace tabs: those not detached, in session order.
    std::vector<Session> workspaceSessions() const;

    // Closes the sessions (the workspace tabs only, or all) after asking about each unsaved
    // one; false, with nothing closed, when the user cancels or a save fails.
    virtual bool closeAllSessions(bool workspaceOnly) = 0;
    // Closes one session, asking when it is unsaved; false when cancelled, unsaved or unknown.
    virtual bool closeSession(const Uuid& session) = 0;
    // The session store (identity of the store the quit drains).
    virtual const QObject* sessionStore() const = 0;
    // The last queued recovery job of the store; nothing while none was queued.
    virtual std::shared_ptr<Completion> recoveryWork() const = 0;

    // Where designs are shown (the Window menu, design windows). By default a library shows no
    // tabs and moves nothing.
    // The workspace's front design tab, while it shows one.
    virtual std::optional<Uuid> focusedSessionID() const { return std::nullopt; }
    virtual void showLibrary() {}
    virtual void selectAdjacentTab(int /*offset*/) {}
    virtual void moveSessionToWindow(const Uuid& /*session*/) {}
    virtual void moveSessionToWorkspace(const Uuid& /*session*/) {}
    // A design window's content went away: its session is a workspace tab from now on.
    virtual void designWindowClosed(const Uuid& /*session*/) {}
    // The session whose editor is this very object.
    virtual std::optional<Uuid> sessionIDOf(const QObject* /*editor*/) const { return std::nullopt; }
    // Saves a session into its file, asking for one when it has none or `saveAs` is set; false
    // when cancelled or failed (the library shows the failure).
    virtual bool saveSession(const Uuid& /*session*/, bool /*saveAs*/) { return false; }
    // What the sheets open through the library, handed to them by the editor screen. Designs the
    // program made (a hoop split's sections) as new untitled sessions that need a first save,
    // the first one active; and an order's personalized copies of the design of `editor` made
    // from `templateDesign`. Both throw the library's failure; by default a library opens
    // nothing and throws GenerationError::invalidParameter.
    virtual void openGeneratedDesigns(std::vector<Design> designs);
    virtual void openOrderCopies(std::vector<QMDesignDocument> documents, const DesignEditorModel& editor,
                                 const Design& templateDesign);

signals:
    // The session list, the detached set or an editor's unsaved state changed.
    void sessionsChanged();
};

} // namespace qm
