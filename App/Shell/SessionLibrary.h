#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Kit/DialogService.h"
#include "App/Shell/PreviewOnlySheetContent.h"
#include "App/Shell/ShellLibrary.h"

namespace qm {

class DesignEditorModel;

// The open designs of the application: one editing session per opened design file, shown as
// a workspace tab or detached into a window of its own, closed with the save prompt. A
// preview-only vendor file is not opened into a session; its preview waits in previewOnly()
// for the preview-only sheet. Main thread only.
class SessionLibrary : public ShellLibrary {
    Q_OBJECT
public:
    struct OpenSession {
        Uuid id;
        DesignEditorModel* editor = nullptr; // owned by the library
        std::optional<std::filesystem::path> canonicalURL;
    };

    explicit SessionLibrary(std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);
    ~SessionLibrary() override;

    // Opens a design file (an open one comes to the front instead) and answers its session;
    // a preview-only file raises previewOnly() and answers nothing; a file that cannot be
    // read sets openError() and answers nothing; a file read only in part (cut short) opens
    // and sets openError() to what was left out.
    std::optional<Uuid> open(const std::filesystem::path& file);

    const std::vector<OpenSession>& openSessions() const { return sessions_; }
    const OpenSession* session(const Uuid& id) const;
    void setDetached(const Uuid& id, bool detached);
    // Saves a session into its file, asking for one when it has none or `saveAs` is set; false
    // when cancelled or failed (the failure is shown).
    bool saveSession(const Uuid& id, bool saveAs = false);

    const std::optional<PreviewOnlyItem>& previewOnly() const { return previewOnly_; }
    void setPreviewOnly(std::optional<PreviewOnlyItem> item);
    const std::optional<std::string>& openError() const { return openError_; }
    void setOpenError(std::optional<std::string> message);

    // Counts usage events ("designsOpened", "designsSaved").
    std::function<void(const std::string&)> recordUsage;

    // The save prompt of an unsaved session.
    static AlertRequest savePrompt(const std::string& name);

    std::vector<Session> sessions() const override;
    bool isDetached(const Uuid& session) const override { return detached_.count(session) > 0; }
    bool closeAllSessions(bool workspaceOnly) override;
    bool closeSession(const Uuid& session) override;
    const QObject* sessionStore() const override { return this; }
    std::shared_ptr<Completion> recoveryWork() const override { return recoveryWork_; }
    // Hands the store the tail of its recovery job chain.
    void setRecoveryWork(std::shared_ptr<Completion> work) { recoveryWork_ = std::move(work); }

signals:
    void previewOnlyChanged();
    void openErrorChanged();
    void sessionOpened(const qm::Uuid& id);
    void sessionClosed(const qm::Uuid& id);

private:
    enum class Decision { save, cancel, discard };
    // Asks about one unsaved session; true when it may close.
    bool confirm(const OpenSession& session);
    bool save(const OpenSession& session, bool saveAs = false);
    void close(const Uuid& id);

    std::shared_ptr<DialogService> dialogs_;
    std::vector<OpenSession> sessions_;
    std::set<Uuid> detached_;
    std::optional<PreviewOnlyItem> previewOnly_;
    std::optional<std::string> openError_;
    std::shared_ptr<Completion> recoveryWork_;
};

} // namespace qm
