#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "App/Editor/EditorEnvironment.h"
#include "App/Kit/Clock.h"
#include "App/Kit/Completion.h"
#include "App/Kit/Executor.h"
#include "App/Sessions/DocumentRecoveryArchive.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Foundation/Uuid.h"

namespace qm {

class DesignEditorModel;
// What identifies a copy across launches (its name, size and modification time).
struct RecoveryCopyIdentity;

// The open designs of the application: one session per open design, each with its editor
// and the canonical path of the file it is bound to. Opens each file at most once, saves and
// closes sessions by the caller's decisions (it never prompts), and keeps recovery copies of
// unsaved work on a strictly ordered chain of background jobs, restoring them at launch.
// Main thread only; sessions, activeSessionID and recoveryError notify their changes.
class DocumentSessionStore final : public QObject {
    Q_OBJECT
public:
    // One open design. A value: copies share the editor.
    struct Session {
        Uuid id;
        std::shared_ptr<DesignEditorModel> editor;
        std::optional<std::filesystem::path> canonicalURL;
        bool operator==(const Session&) const = default;
    };

    struct SaveRequest {
        enum class Case { destination, current, cancel };
        Case request = Case::cancel;
        std::filesystem::path url;
        static SaveRequest destination(std::filesystem::path url) { return {Case::destination, std::move(url)}; }
        static SaveRequest current() { return {Case::current, {}}; }
        static SaveRequest cancel() { return {Case::cancel, {}}; }
        bool operator==(const SaveRequest&) const = default;
    };

    struct SaveResult {
        enum class Case { saved, collision, failed, cancelled, needsDestination, sessionNotFound };
        Case result = Case::sessionNotFound;
        std::filesystem::path url; // saved
        Uuid otherSession;         // collision
        // failed: why; saved: what the user must still be told (steps of the undo history left
        // out because it was too large to save), empty when nothing.
        std::string message;
        static SaveResult saved(std::filesystem::path url, std::string notice = {})
        {
            return {Case::saved, std::move(url), {}, std::move(notice)};
        }
        static SaveResult collision(Uuid other) { return {Case::collision, {}, other, {}}; }
        static SaveResult failed(std::string message) { return {Case::failed, {}, {}, std::move(message)}; }
        static SaveResult cancelled() { return {Case::cancelled, {}, {}, {}}; }
        static SaveResult needsDestination() { return {Case::needsDestination, {}, {}, {}}; }
        static SaveResult sessionNotFound() { return {Case::sessionNotFound, {}, {}, {}}; }
        bool operator==(const SaveResult&) const = default;
    };

    struct CloseDecision {
        enum class Case { save, cancel, discard };
        Case decision = Case::cancel;
        SaveRequest request;
        static CloseDecision save(SaveRequest request) { return {Case::save, std::move(request)}; }
        static CloseDecision cancel() { return {Case::cancel, {}}; }
        static CloseDecision discard() { return {Case::discard, {}}; }
        bool operator==(const CloseDecision&) const = default;
    };

    struct CloseResult {
        enum class Case { saveNotCompleted, closed, cancelled, sessionNotFound };
        Case result = Case::sessionNotFound;
        SaveResult save; // saveNotCompleted
        static CloseResult saveNotCompleted(SaveResult save) { return {Case::saveNotCompleted, std::move(save)}; }
        static CloseResult closed() { return {Case::closed, {}}; }
        static CloseResult cancelled() { return {Case::cancelled, {}}; }
        static CloseResult sessionNotFound() { return {Case::sessionNotFound, {}}; }
        bool operator==(const CloseResult&) const = default;
    };

    // One recovery job: file work without result that may throw, run off the main thread.
    using RecoveryJob = std::function<void()>;

    // What recovery works with, injected so that tests drive time and jobs themselves.
    struct RecoveryServices {
        // Paces the checkpoint loop and dates the copies.
        std::shared_ptr<Clock> clock;
        // Runs the recovery jobs strictly one after another, in queueing order (a SerialQueue).
        std::shared_ptr<Executor> jobs;
        // Runs the scan of the folder at launch.
        std::shared_ptr<Executor> scanner;
        // The file operations (DocumentRecoveryArchive's by default).
        std::function<void(const std::pair<QMDesignDocument, UndoStack>&, const DocumentRecoveryArchive::Metadata&,
                           const std::filesystem::path&)>
            write;
        std::function<void(const Uuid&, const std::filesystem::path&)> remove;
        std::function<DocumentRecoveryArchive::Scan(const std::filesystem::path&)> scan;

        // The system clock, a serial worker, the thread pool and the archive.
        static RecoveryServices standard();
    };

    static constexpr std::chrono::seconds checkpointInterval{5};
    // The file in the recovery folder that remembers the unusable copies already reported.
    static constexpr std::string_view reportedFailuresFile = ".reported-unusable.json";

    explicit DocumentSessionStore(QObject* parent = nullptr);
    DocumentSessionStore(EditorEnvironment editors, RecoveryServices services, QObject* parent = nullptr);
    ~DocumentSessionStore() override;

    // ---- Sessions ----------------------------------------------------------------------

    const std::vector<Session>& sessions() const { return sessions_; }
    // Replaces the list (the library appends sessions it builds itself). Notifies once.
    void setSessions(std::vector<Session> sessions);
    // Appends one session built elsewhere, with a fresh id. Notifies once.
    Session append(std::shared_ptr<DesignEditorModel> editor, std::optional<std::filesystem::path> canonicalURL = {});
    const std::optional<Uuid>& activeSessionID() const { return activeSessionID_; }
    void activate(std::optional<Uuid> sessionID);
    std::optional<Session> activeSession() const;
    bool selectSession(const Uuid& id);
    // The first session with the id, or nothing.
    const Session* session(const Uuid& id) const;
    // The session whose editor is this very object, or nothing.
    const Session* sessionOf(const DesignEditorModel* editor) const;

    Session newSession();
    // The session of the file (an open one is returned, activated when asked); fails with the
    // editor's error, changing nothing.
    Session open(QMDesignDocument document, const std::filesystem::path& url, bool activate);
    // Sessions for designs that exist only in memory, appended in one change; the first is
    // activated. Fails with the first editor's error, adding nothing.
    void openImported(std::vector<QMDesignDocument> documents);

    // Never throws.
    SaveResult save(const Uuid& sessionID, const SaveRequest& request);
    CloseResult close(const Uuid& sessionID, const CloseDecision& decision);

    // The sentence a failed save is reported with.
    static std::string saveFailureMessage(const std::exception& failure);
    // Standardised (no "." or "..") absolute path with its symbolic links resolved.
    static std::filesystem::path canonicalForm(const std::filesystem::path& url);

    // ---- Recovery ----------------------------------------------------------------------

    const std::optional<std::filesystem::path>& recoveryDirectory() const { return recoveryDirectory_; }
    // The tail of the job chain; waiting for it waits for every job queued so far.
    const std::shared_ptr<Completion>& recoveryWork() const { return recoveryWork_; }
    const std::map<Uuid, std::uint64_t>& checkpointed() const { return checkpointed_; }
    const std::set<Uuid>& pendingCheckpoints() const { return pendingCheckpoints_; }
    const std::optional<std::string>& recoveryError() const { return recoveryError_; }
    void setRecoveryError(std::optional<std::string> message);
    bool isCheckpointLoopRunning() const;
    // The file names of the copies that could not be restored and were reported this launch;
    // the notice offers to show them in the file manager or to discard them.
    const std::vector<std::string>& unusableCopies() const { return unusableCopies_; }

    // Restores the copies left in the folder as sessions and starts the checkpoint loop; the
    // completion finishes (on the main thread) once both are done. Only the first call acts.
    std::shared_ptr<Completion> startRecovery(const std::filesystem::path& directory);
    // One pass: queues a copy for every session with new unsaved work and a deletion for every
    // session whose copy is no longer needed.
    void checkpoint();
    void enqueueRecoveryWork(RecoveryJob job, std::optional<Uuid> sessionID);
    void discardRecovery(const Uuid& sessionID);
    // Removes the unusable copies reported this launch and clears the notice.
    void discardUnusableCopies();

signals:
    void sessionsChanged();
    void activeSessionIDChanged();
    void recoveryErrorChanged();
    void unusableCopiesChanged();

private:
    Session makeSession(std::unique_ptr<DesignEditorModel> editor, std::optional<std::filesystem::path> url);
    void restore(const DocumentRecoveryArchive::Scan& scan);
    void reportUnusable(const std::filesystem::path& directory, const std::vector<RecoveryCopyIdentity>& unreadable,
                        const std::set<RecoveryCopyIdentity>& reported);
    void startLoop();

    EditorEnvironment editors_;
    RecoveryServices services_;

    std::optional<std::filesystem::path> recoveryDirectory_;
    std::unique_ptr<ClockTimer> recoveryLoop_;
    std::shared_ptr<Completion> recoveryWork_;
    std::map<Uuid, std::uint64_t> checkpointed_;
    std::set<Uuid> pendingCheckpoints_;
    std::optional<std::string> recoveryError_;
    std::vector<Session> sessions_;
    std::optional<Uuid> activeSessionID_;
    std::vector<std::string> unusableCopies_;
    std::vector<std::string> unopenedCopies_;
};

} // namespace qm
