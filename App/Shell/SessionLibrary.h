#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Kit/DialogService.h"
#include "App/Sessions/DocumentSessionStore.h"
#include "App/Sessions/SessionPlacement.h"
#include "App/Shell/PreviewOnlySheetContent.h"
#include "App/Shell/ShellLibrary.h"

namespace qm {

class DesignEditorModel;

// The open designs of the application: the session store with its prompts. Each opened design
// file is one session of the store, shown as a workspace tab or detached into a window of its
// own, saved and closed with the save prompt. A preview-only vendor file is not opened into a
// session; its preview waits in previewOnly() for the preview-only sheet. Main thread only.
class SessionLibrary : public ShellLibrary {
    Q_OBJECT
public:
    using OpenSession = DocumentSessionStore::Session;

    explicit SessionLibrary(std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);
    // With a store of the caller's making (tests inject its clock and workers).
    SessionLibrary(std::shared_ptr<DialogService> dialogs, std::unique_ptr<DocumentSessionStore> store,
                   QObject* parent = nullptr);
    ~SessionLibrary() override;

    // Opens a design file (an open one comes to the front instead) and answers its session;
    // a preview-only file raises previewOnly() and answers nothing; a file that cannot be
    // read sets openError() and answers nothing; a file read only in part (cut short) opens
    // and sets openError() to what was left out.
    std::optional<Uuid> open(const std::filesystem::path& file);

    DocumentSessionStore& store() { return *store_; }
    const DocumentSessionStore& store() const { return *store_; }
    SessionPlacement& placement() { return *placement_; }
    const SessionPlacement& placement() const { return *placement_; }
    const std::vector<OpenSession>& openSessions() const { return store_->sessions(); }
    const OpenSession* session(const Uuid& id) const { return store_->session(id); }
    void setDetached(const Uuid& id, bool detached);
    // Saves a session into its file, asking for one when it has none or `saveAs` is set; false
    // when cancelled or failed (the failure is shown as "Couldn't Save Design").
    bool saveSession(const Uuid& id, bool saveAs = false) override;

    const std::optional<PreviewOnlyItem>& previewOnly() const { return previewOnly_; }
    void setPreviewOnly(std::optional<PreviewOnlyItem> item);
    const std::optional<std::string>& openError() const { return openError_; }
    void setOpenError(std::optional<std::string> message);

    // Counts usage events ("designsOpened", "designsSaved").
    std::function<void(const std::string&)> recordUsage;

    // The save prompt of an unsaved session.
    static AlertRequest savePrompt(const std::string& name);

    std::vector<Session> sessions() const override;
    bool isDetached(const Uuid& session) const override { return placement_->isDetached(session); }
    bool closeAllSessions(bool workspaceOnly) override;
    bool closeSession(const Uuid& session) override;
    const QObject* sessionStore() const override { return store_.get(); }
    std::shared_ptr<Completion> recoveryWork() const override { return store_->recoveryWork(); }
    std::optional<Uuid> focusedSessionID() const override { return placement_->focusedSessionID(); }
    void showLibrary() override { placement_->showLibrary(); }
    void selectAdjacentTab(int offset) override { placement_->selectAdjacentTab(offset); }
    void moveSessionToWindow(const Uuid& id) override { placement_->moveSessionToWindow(id); }
    void moveSessionToWorkspace(const Uuid& id) override { placement_->moveSessionToWorkspace(id); }
    void designWindowClosed(const Uuid& id) override { placement_->designWindowClosed(id); }
    std::optional<Uuid> sessionIDOf(const QObject* editor) const override;

signals:
    void previewOnlyChanged();
    void openErrorChanged();
    void sessionOpened(const qm::Uuid& id);
    void sessionClosed(const qm::Uuid& id);

private:
    // Asks about one unsaved session; true when it may close.
    bool confirm(const OpenSession& session);
    bool save(const OpenSession& session, bool saveAs = false);
    void close(const Uuid& id);
    void watch(DesignEditorModel* editor);

    std::shared_ptr<DialogService> dialogs_;
    std::unique_ptr<DocumentSessionStore> store_;
    SessionPlacement* placement_;
    std::set<const DesignEditorModel*> watched_;
    std::optional<PreviewOnlyItem> previewOnly_;
    std::optional<std::string> openError_;
};

} // namespace qm
