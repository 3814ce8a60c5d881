/*
 * Holds the list of open designs on the main thread and mirrors unsaved work into a recovery
 * folder through background jobs. Opening and saving compare canonical paths, so a file already
 * bound to one session is not bound to a second. At launch the folder is scanned off the main
 * thread, the result is delivered back to build sessions and report unusable copies, and then a
 * timer starts calling checkpoint(). File changes in the folder go through enqueueRecoveryWork(),
 * which links each job behind the previous one, so a deletion queued after a write also runs after
 * it. checkpointed_ remembers the revision last queued for each session and pendingCheckpoints_
 * the sessions whose write has not yet reported back; both change on the main thread only.
 */
#include "App/Sessions/DocumentSessionStore.h"

#include <cctype>

#include <algorithm>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/MainThread.h"
#include "App/Kit/SerialQueue.h"
#include "Engine/Document/PackageWriter.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/DocumentHistory.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Foundation/Error.h"
#include "Platform/Files/BoundedFileRead.h"

namespace qm {

namespace fs = std::filesystem;

DocumentSessionStore::RecoveryServices DocumentSessionStore::RecoveryServices::standard()
{
    return {.clock = systemClock(),
            .jobs = std::make_shared<SerialQueue>(),
            .scanner = poolExecutor(),
            .write = &DocumentRecoveryArchive::write,
            .remove = &DocumentRecoveryArchive::remove,
            .scan = &DocumentRecoveryArchive::scan};
}

DocumentSessionStore::DocumentSessionStore(QObject* parent)
    : DocumentSessionStore(EditorEnvironment::standard(), RecoveryServices::standard(), parent)
{
}

DocumentSessionStore::DocumentSessionStore(EditorEnvironment editors, RecoveryServices services, QObject* parent)
    : QObject(parent), editors_(std::move(editors)), services_(std::move(services))
{
    // Each empty service gets its default separately, so a caller may inject just a clock or one
    // file operation. Later code calls these members without testing them again.
    if (!services_.clock)
        services_.clock = systemClock();
    if (!services_.jobs)
        services_.jobs = std::make_shared<SerialQueue>();
    if (!services_.scanner)
        services_.scanner = poolExecutor();
    if (!services_.write)
        services_.write = &DocumentRecoveryArchive::write;
    if (!services_.remove)
        services_.remove = &DocumentRecoveryArchive::remove;
    if (!services_.scan)
        services_.scan = &DocumentRecoveryArchive::scan;
}

DocumentSessionStore::~DocumentSessionStore()
{
    // Stopping the timer ends new checkpoints. Jobs already queued still run: they hold copies of
    // the file operation, the folder and the data, and their completion step checks a QPointer
    // before it touches the store.
    if (recoveryLoop_)
        recoveryLoop_->stop();
}

namespace {

// The text with closing punctuation, to end a message.
std::string sentence(std::string text)
{
    // The cast matters because std::isspace is undefined for negative char values, which the bytes
    // of UTF-8 text can be. "Disk full \n" becomes "Disk full.", "Really?" stays as it is, and an
    // empty text stays empty.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?')
        text += '.';
    return text;
}

} // namespace

// ---- Sessions ------------------------------------------------------------------------------

std::string DocumentSessionStore::saveFailureMessage(const std::exception& failure)
{
    // The package errors carry no sentence of their own: the editor's refusals are told in words.
    if (const auto* package = dynamic_cast<const QMDesignDocument::Error*>(&failure)) {
        if (package->errorCase() == QMDesignDocument::Error::Case::readOnly)
            return std::string(DesignEditorModel::readOnlyMessage);
        // A write failure is told by its payload only when there is one; with an empty payload it
        // falls through to the general message below, so the user is not shown a blank error.
        if (package->errorCase() == QMDesignDocument::Error::Case::writeFailed && !package->payload().empty())
            return package->payload();
    }
    return userFacingMessage(failure);
}

fs::path DocumentSessionStore::canonicalForm(const fs::path& url)
{
    std::error_code error;
    // The error_code overload keeps this from throwing when the current directory cannot be read;
    // the path is then normalised as given.
    fs::path standardized = fs::absolute(url, error);
    if (error)
        standardized = url;
    standardized = standardized.lexically_normal();
    // A trailing slash leaves an empty file name, so "/a/b/" and "/a/b" would compare as different
    // files; taking the parent turns the first into the second. The root "/" has no relative part
    // and is left alone.
    if (standardized.has_relative_path() && standardized.filename().empty())
        standardized = standardized.parent_path();
    // weakly_canonical resolves the links of the part that exists and keeps the rest, so a save
    // destination that has not been created yet still gets a comparable form.
    auto resolved = fs::weakly_canonical(standardized, error);
    return error ? standardized : resolved;
}

void DocumentSessionStore::setSessions(std::vector<Session> sessions)
{
    // The active id is left as it was. If its session is not in the new list, activeSession()
    // returns nothing until another one is activated.
    sessions_ = std::move(sessions);
    emit sessionsChanged();
}

DocumentSessionStore::Session DocumentSessionStore::append(std::shared_ptr<DesignEditorModel> editor,
                                                           std::optional<fs::path> canonicalURL)
{
    Session session{Uuid::random(), std::move(editor), std::move(canonicalURL)};
    sessions_.push_back(session);
    emit sessionsChanged();
    return session;
}

void DocumentSessionStore::activate(std::optional<Uuid> sessionID)
{
    // Activating the current id again emits nothing. The id is not checked against the list here;
    // selectSession() does that check for callers holding an id that may be stale.
    if (activeSessionID_ == sessionID)
        return;
    activeSessionID_ = sessionID;
    emit activeSessionIDChanged();
}

std::optional<DocumentSessionStore::Session> DocumentSessionStore::activeSession() const
{
    if (!activeSessionID_)
        return std::nullopt;
    // Returns a copy, which shares the editor and stays valid when the list changes later.
    if (const auto* found = session(*activeSessionID_))
        return *found;
    return std::nullopt;
}

bool DocumentSessionStore::selectSession(const Uuid& id)
{
    if (!session(id))
        return false;
    activate(id);
    return true;
}

// The pointer goes into sessions_, so any change to the list may leave it dangling. Copy what is
// needed before emitting a signal or calling code that could add or remove a session.
const DocumentSessionStore::Session* DocumentSessionStore::session(const Uuid& id) const
{
    for (const auto& session : sessions_)
        if (session.id == id)
            return &session;
    return nullptr;
}

const DocumentSessionStore::Session* DocumentSessionStore::sessionOf(const DesignEditorModel* editor) const
{
    for (const auto& session : sessions_)
        if (session.editor.get() == editor)
            return &session;
    return nullptr;
}

DocumentSessionStore::Session DocumentSessionStore::newSession()
{
    DesignMetadata metadata;
    metadata.created = Date::now();
    Design design(Uuid::random(), "Untitled", {}, {}, std::nullopt, metadata);
    auto editor = std::make_shared<DesignEditorModel>(std::move(design), "Untitled", editors_);
    Session session{Uuid::random(), std::move(editor), std::nullopt};
    sessions_.push_back(session);
    emit sessionsChanged();
    // Activation comes after the session is in the list and announced, so a listener of
    // activeSessionIDChanged can already look it up.
    activate(session.id);
    return session;
}

DocumentSessionStore::Session DocumentSessionStore::open(QMDesignDocument document, const fs::path& url,
                                                         bool activateIt)
{
    const fs::path canonical = canonicalForm(url);
    // Sessions without a file hold no canonical path and therefore never match here, so untitled,
    // imported and recovered designs are not mistaken for the opened file.
    for (const auto& existing : sessions_)
        if (existing.canonicalURL == canonical) {
            // Copied before activate(), because a listener of its signal may change the list and
            // invalidate the reference.
            const Session found = existing;
            if (activateIt)
                activate(found.id);
            return found;
        }
    // The editor is built before the list is touched; if its constructor throws, no session has
    // been added and no signal sent.
    auto editor = std::make_shared<DesignEditorModel>(std::move(document), canonical, std::nullopt, editors_);
    // A lesson sample opened from the library starts its lesson.
    if (editors_.beginLesson)
        editor->setLessonSession(editors_.beginLesson(canonical));
    Session session{Uuid::random(), std::move(editor), canonical};
    sessions_.push_back(session);
    emit sessionsChanged();
    if (activateIt)
        activate(session.id);
    return session;
}

void DocumentSessionStore::openImported(std::vector<QMDesignDocument> documents)
{
    // The editors are collected aside first, so a failure on the third of five documents leaves
    // the open list without the first two.
    std::vector<Session> collected;
    for (auto& document : documents) {
        // The name must be copied before the document is moved into the editor in the next
        // statement.
        const std::string name = document.design.name;
        auto editor = std::make_shared<DesignEditorModel>(std::move(document), fs::path(name), name, editors_);
        // The constructor was given the name in place of a path; clearing it means save() with the
        // current destination answers needsDestination instead of writing to a file of that name.
        editor->setFilePath(std::nullopt);
        editor->setRequiresInitialSave(true);
        collected.push_back({Uuid::random(), std::move(editor), std::nullopt});
    }
    if (collected.empty())
        return;
    sessions_.insert(sessions_.end(), collected.begin(), collected.end());
    emit sessionsChanged();
    activate(collected.front().id);
}

DocumentSessionStore::SaveResult DocumentSessionStore::save(const Uuid& sessionID, const SaveRequest& request)
{
    const auto* found = session(sessionID);
    if (!found)
        return SaveResult::sessionNotFound();
    fs::path destination;
    switch (request.request) {
    case SaveRequest::Case::cancel:
        return SaveResult::cancelled();
    case SaveRequest::Case::current:
        // A design without a file cannot be saved to its current place. The caller has to ask for
        // a destination and call again.
        if (!found->editor->filePath())
            return SaveResult::needsDestination();
        destination = *found->editor->filePath();
        break;
    case SaveRequest::Case::destination:
        destination = request.url;
        break;
    }
    const fs::path target = canonicalForm(destination);
    // Refuses to write over a file that another session is bound to, and does so before anything
    // is written. The session's own file is allowed, so an ordinary save does not collide with
    // itself.
    for (const auto& other : sessions_)
        if (other.id != sessionID && other.canonicalURL == target)
            return SaveResult::collision(other.id);
    // A shared copy keeps the editor alive and replaces the pointer into the list, which is not
    // used again after the save has run.
    const auto editor = found->editor;
    try {
        editor->save(target);
    } catch (const std::exception& failure) {
        return SaveResult::failed(saveFailureMessage(failure));
    }
    // The session is looked up afresh by id and bound to the new path only after the write
    // succeeded; a failed save leaves the old binding in place.
    for (auto& open : sessions_)
        if (open.id == sessionID) {
            open.canonicalURL = target;
            break;
        }
    emit sessionsChanged();
    // The recovery copy goes only once the design is in its own file. On failure the early return
    // above keeps it.
    discardRecovery(sessionID);
    if (auto lesson = editor->lessonSession(); lesson && editors_.noteLessonProgress) {
        editors_.noteLessonProgress(lesson, editor->design(), false);
        editor->setLessonSession(std::move(lesson));
    }
    return SaveResult::saved(target, shortenedHistoryNotice(editor->document()).value_or(std::string()));
}

DocumentSessionStore::CloseResult DocumentSessionStore::close(const Uuid& sessionID, const CloseDecision& decision)
{
    // The session is checked before the decision, so even a cancel for an unknown id answers
    // sessionNotFound.
    if (!session(sessionID))
        return CloseResult::sessionNotFound();
    switch (decision.decision) {
    case CloseDecision::Case::cancel:
        return CloseResult::cancelled();
    case CloseDecision::Case::save: {
        const auto saved = save(sessionID, decision.request);
        if (saved.result == SaveResult::Case::cancelled)
            return CloseResult::cancelled();
        // A collision, a missing destination or a failed write keeps the session open and hands
        // the reason to the caller. Only a completed save goes on to close.
        if (saved.result != SaveResult::Case::saved)
            return CloseResult::saveNotCompleted(saved);
        break;
    }
    case CloseDecision::Case::discard:
        break;
    }
    // Reached after a save as well as a discard. Being queued behind any write still in the chain,
    // the deletion also takes away a copy that is being written at this moment.
    discardRecovery(sessionID);
    // The save may have changed the list; find the session again.
    const auto it = std::find_if(sessions_.begin(), sessions_.end(), [&](const auto& s) { return s.id == sessionID; });
    if (it == sessions_.end())
        return CloseResult::sessionNotFound();
    const auto index = static_cast<std::size_t>(it - sessions_.begin());
    const Session removed = *it; // the editor lives until the notification has run
    sessions_.erase(it);
    emit sessionsChanged();
    // The neighbour that moved into the freed place becomes active, or the new last one. From A,
    // B, C, closing B (index 1) activates C; closing C (index 2) gives min(2, 1) = 1, which is B.
    // Closing an inactive session leaves the active one alone.
    if (activeSessionID_ == sessionID) {
        if (sessions_.empty())
            activate(std::nullopt);
        else
            activate(sessions_[std::min(index, sessions_.size() - 1)].id);
    }
    return CloseResult::closed();
}

// ---- Recovery ------------------------------------------------------------------------------

void DocumentSessionStore::setRecoveryError(std::optional<std::string> message)
{
    if (recoveryError_ == message)
        return;
    recoveryError_ = std::move(message);
    emit recoveryErrorChanged();
}

bool DocumentSessionStore::isCheckpointLoopRunning() const
{
    return recoveryLoop_ && recoveryLoop_->isActive();
}

void DocumentSessionStore::checkpoint()
{
    if (!recoveryDirectory_)
        return;
    const fs::path folder = *recoveryDirectory_;
    // Works on a copy of the list: with an inline executor a job can finish and emit a signal
    // within this loop, and a listener might change sessions_.
    const auto visited = sessions_;
    for (const auto& session : visited) {
        const auto& editor = *session.editor;
        // A session whose last write has not reported back is passed over, so slow storage does
        // not pile up copies. Edits made meanwhile raise no alarm here; a later pass sees the
        // different revision and writes them.
        if (editor.isReadOnly() || pendingCheckpoints_.count(session.id))
            continue;
        // A design without a file needs a copy as soon as it has objects or artwork, even when the
        // editor reports no unsaved changes. An empty untitled design gets none.
        const bool needsCopy = editor.hasUnsavedChanges() ||
                               (!editor.filePath() && (!editor.design().objects.empty() || !editor.design().artwork.empty()));
        const auto entry = checkpointed_.find(session.id);
        if (needsCopy) {
            if (entry != checkpointed_.end() && entry->second == editor.recoveryRevision())
                continue;
            // The snapshot is taken here on the main thread, so the job never reads the live
            // editor. It is shared because std::function copies what it captures, and copying the
            // job should not copy the whole document.
            auto snapshot = std::make_shared<std::pair<QMDesignDocument, UndoStack>>(editor.recoverySnapshot());
            DocumentRecoveryArchive::Metadata record{session.id, editor.displayName(), session.canonicalURL,
                                                     services_.clock->wallNow()};
            // Must be set before queueing. An inline job that fails erases this entry before
            // enqueueRecoveryWork() returns, and setting it afterwards would mark the failed
            // revision as written.
            checkpointed_[session.id] = editor.recoveryRevision();
            enqueueRecoveryWork(
                [write = services_.write, snapshot, record, folder] { write(*snapshot, record, folder); }, session.id);
        } else if (entry != checkpointed_.end()) {
            checkpointed_.erase(entry);
            // No session id is passed, so a deletion does not block the session's next checkpoint;
            // the chain alone keeps the two in order.
            enqueueRecoveryWork([remove = services_.remove, id = session.id, folder] { remove(id, folder); },
                                std::nullopt);
        }
    }
}

void DocumentSessionStore::enqueueRecoveryWork(RecoveryJob job, std::optional<Uuid> sessionID)
{
    const auto previous = recoveryWork_;
    if (sessionID)
        pendingCheckpoints_.insert(*sessionID);
    auto link = Completion::make();
    // The new link becomes the tail before the job starts, so work queued from within a completion
    // lines up behind it.
    recoveryWork_ = link;
    QPointer<DocumentSessionStore> self(this);
    // The outcome is recorded on the main thread, in queueing order; the link finishes even
    // when the store is gone, so that whoever waits for the chain is not left waiting.
    auto finish = [self, link, sessionID](std::optional<std::string> failure) {
        if (self) {
            if (failure) {
                // Forgetting the revision makes the next pass try the write again. Without this,
                // an unchanged design would stay without a copy after one failure.
                if (sessionID)
                    self->checkpointed_.erase(*sessionID);
                self->setRecoveryError("Recovery could not be updated. Save your designs now. " + *failure);
            }
            if (sessionID)
                self->pendingCheckpoints_.erase(*sessionID);
        }
        // Finished last, so whoever waits for this link finds the error and the pending set
        // already updated.
        link->finish();
    };
    auto executor = services_.jobs;
    auto run = [executor, job = std::move(job), finish]() mutable {
        const bool inlineRun = executor->isInline();
        executor->run([job = std::move(job), finish, inlineRun] {
            std::optional<std::string> failure;
            try {
                job();
            } catch (const std::exception& error) {
                // Exceptions are turned into text here, so a failing job neither escapes into the
                // executor nor stops the chain.
                failure = sentence(saveFailureMessage(error));
            } catch (...) {
                failure = "Unknown error.";
            }
            // An inline executor is already on the calling thread, and finishing directly keeps
            // the call synchronous. Otherwise the outcome is posted, since the store's members
            // belong to the main thread.
            if (inlineRun)
                finish(failure);
            else
                postToMain(QCoreApplication::instance(), [finish, failure] { finish(failure); });
        });
    };
    // A job starts once every earlier one has ended, however it ended.
    if (previous && !previous->isFinished())
        previous->whenFinished(QCoreApplication::instance(), std::move(run));
    else
        run();
}

void DocumentSessionStore::discardRecovery(const Uuid& sessionID)
{
    if (!recoveryDirectory_)
        return;
    // With the entry gone, a later pass does not compare against the deleted copy's revision and
    // writes a new one as soon as the design needs it.
    checkpointed_.erase(sessionID);
    enqueueRecoveryWork([remove = services_.remove, sessionID, folder = *recoveryDirectory_] { remove(sessionID, folder); },
                        std::nullopt);
}

// Declared outside the unnamed namespace because the header names it. The defaulted comparison
// orders by name, then size, then time, which std::set relies on; a copy rewritten under the same
// name differs in size or time and so counts as new.
struct RecoveryCopyIdentity {
    std::string name;
    std::int64_t size = 0;
    std::int64_t modified = 0; // nanoseconds
    auto operator<=>(const RecoveryCopyIdentity&) const = default;
};

namespace {

std::optional<RecoveryCopyIdentity> identityOf(const fs::path& folder, const std::string& name)
{
    struct stat info {};
    // lstat describes a link itself and not its target. A copy that has vanished since the scan
    // gives no identity and drops out of the report.
    if (::lstat((folder / name).c_str(), &info) != 0)
        return std::nullopt;
    // Seconds and nanoseconds are joined into one number: 12 s and 5 ns give 12000000005.
    return RecoveryCopyIdentity{name, static_cast<std::int64_t>(info.st_size),
                        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::set<RecoveryCopyIdentity> readReported(const fs::path& file)
{
    std::set<RecoveryCopyIdentity> reported;
    // The list is ours: a link under its name is not followed.
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(file, error)))
        return reported;
    Bytes bytes;
    try {
        // The read is capped at 1,000,000 bytes. A missing, unreadable or larger list counts as
        // empty, as does one that is not valid JSON; the cost is that known copies are reported
        // once more.
        bytes = readFileBounded(file, 1'000'000);
    } catch (const FileReadError&) {
        return reported;
    }
    const auto document = QJsonDocument::fromJson(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    for (const auto& value : document.object().value("copies").toArray()) {
        const auto entry = value.toObject();
        reported.insert({entry.value("name").toString().toStdString(),
                         static_cast<std::int64_t>(entry.value("size").toDouble()),
                         entry.value("modified").toString().toLongLong()});
    }
    return reported;
}

Bytes encodeReported(const std::vector<RecoveryCopyIdentity>& copies)
{
    QJsonArray list;
    // The time is written as a string because a JSON number passes through a double, which is
    // exact only up to 2^53, and present-day nanosecond times are far above that. A rounded time
    // would never match the file again.
    for (const auto& copy : copies)
        list.append(QJsonObject{{"name", QString::fromStdString(copy.name)},
                                {"size", static_cast<double>(copy.size)},
                                {"modified", QString::number(copy.modified)}});
    const auto json = QJsonDocument(QJsonObject{{"copies", list}}).toJson(QJsonDocument::Compact);
    return Bytes(json.begin(), json.end());
}

// The scan at launch, with what is known of the unusable copies.
struct LaunchScan {
    DocumentRecoveryArchive::Scan scan;
    std::vector<std::string> leftovers;
    // Set when any step of reading the folder throws; the recovered designs are then not restored
    // in this launch.
    std::optional<std::string> listingError;
    std::vector<RecoveryCopyIdentity> failures;
    std::set<RecoveryCopyIdentity> reported;
};

} // namespace

std::shared_ptr<Completion> DocumentSessionStore::startRecovery(const fs::path& directory)
{
    auto done = Completion::make();
    // The directory doubles as the mark that recovery has begun. A repeated call changes nothing
    // and gets a completion that is already finished.
    if (recoveryDirectory_) {
        done->finish();
        return done;
    }
    recoveryDirectory_ = directory;
    QPointer<DocumentSessionStore> self(this);
    auto deliver = [self, done, directory](std::shared_ptr<LaunchScan> result) {
        if (self) {
            if (result->listingError)
                self->setRecoveryError("Recovery copies could not be read: " + *result->listingError);
            else
                self->restore(result->scan);
            // Has to follow restore(), which collects the names of copies whose editor could not
            // be built. It runs after a listing error too, with whatever was gathered before it.
            self->reportUnusable(directory, result->failures, result->reported);
            // A write that a crash cut short leaves its temporary file behind; nothing else
            // would ever remove it.
            if (!result->leftovers.empty())
                self->enqueueRecoveryWork(
                    [directory, names = result->leftovers] {
                        for (const auto& name : names)
                            fs::remove(directory / name);
                    },
                    std::nullopt);
            // Started last and also after a listing error, so current work is still protected. The
            // clean-up above is thus queued ahead of the loop's first copies and touches only
            // names found by the scan.
            self->startLoop();
        }
        done->finish();
    };
    const bool inlineRun = services_.scanner->isInline();
    services_.scanner->run([scan = services_.scan, directory, deliver, inlineRun] {
        auto result = std::make_shared<LaunchScan>();
        try {
            result->scan = scan(directory);
            // The identities are taken here, on the scanner's thread, so the main thread does not
            // wait for a stat of each unreadable copy.
            for (const auto& name : result->scan.failures)
                if (auto identity = identityOf(directory, name))
                    result->failures.push_back(*identity);
            result->reported = readReported(directory / reportedFailuresFile);
            result->leftovers = DocumentRecoveryArchive::leftoverTemporaryFiles(directory);
        } catch (const std::exception& error) {
            result->listingError = userFacingMessage(error);
        }
        if (inlineRun)
            deliver(result);
        else
            postToMain(QCoreApplication::instance(), [deliver, result] { deliver(result); });
    });
    return done;
}

void DocumentSessionStore::restore(const DocumentRecoveryArchive::Scan& scan)
{
    for (const auto& recovered : scan.recovered) {
        std::shared_ptr<DesignEditorModel> editor;
        try {
            editor = std::make_shared<DesignEditorModel>(recovered.document, fs::path(recovered.metadata.name),
                                                         recovered.metadata.name, editors_);
        } catch (const std::exception&) {
            // The copy stays on disk under the name derived from its session id; reportUnusable()
            // picks the name up and empties this list.
            unopenedCopies_.push_back(DocumentRecoveryArchive::fileName(recovered.metadata.sessionID));
            continue;
        }
        editor->setFilePath(std::nullopt);
        editor->setRequiresInitialSave(true);
        editor->setRecovered(true);
        // The old session id is kept, so the next checkpoint replaces the same copy instead of
        // leaving a second one. No canonical path is set: the design is not bound to its original
        // file until the user saves it.
        sessions_.push_back({recovered.metadata.sessionID, std::move(editor), std::nullopt});
        emit sessionsChanged();
        // Only the first restored design becomes active, and only if the user has not already got
        // one open.
        if (!activeSessionID_)
            activate(recovered.metadata.sessionID);
    }
}

void DocumentSessionStore::reportUnusable(const fs::path& directory, const std::vector<RecoveryCopyIdentity>& unreadable,
                                          const std::set<RecoveryCopyIdentity>& reported)
{
    // Copies that read as packages but did not open as designs are unusable as well.
    std::vector<RecoveryCopyIdentity> unopened;
    for (const auto& name : unopenedCopies_)
        if (auto identity = identityOf(directory, name))
            unopened.push_back(*identity);
    const bool someUnopened = !unopenedCopies_.empty();
    unopenedCopies_.clear();
    // The set merges both kinds. If A was reported earlier and now A and B are unusable, B is new
    // and the notice lists both; if A is still the only one, there is no notice.
    std::set<RecoveryCopyIdentity> all(unreadable.begin(), unreadable.end());
    all.insert(unopened.begin(), unopened.end());
    // Each unusable copy is reported at one launch only; the notice offers to show or discard it.
    const bool anyNew = std::any_of(all.begin(), all.end(), [&](const auto& copy) { return !reported.count(copy); });
    if (anyNew) {
        if (someUnopened)
            setRecoveryError("A recovered design could not be opened. Its copy is still in " + directory.string() + ".");
        if (!unreadable.empty())
            setRecoveryError(std::to_string(unreadable.size()) + " recovery copies could not be read. They remain in " +
                             directory.string() + ".");
        std::vector<std::string> names;
        for (const auto& copy : all)
            names.push_back(copy.name);
        std::sort(names.begin(), names.end());
        unusableCopies_ = std::move(names);
        emit unusableCopiesChanged();
    }
    // The list is rewritten whenever the set differs, also when it shrinks: once A is gone the
    // stored set becomes empty, so entries for vanished copies do not pile up.
    if (all == reported)
        return;
    const auto bytes = std::make_shared<Bytes>(encodeReported({all.begin(), all.end()}));
    enqueueRecoveryWork([bytes, file = directory / reportedFailuresFile] { PackageWriter::replaceFile(file, *bytes); },
                        std::nullopt);
}

void DocumentSessionStore::discardUnusableCopies()
{
    if (!recoveryDirectory_ || unusableCopies_.empty())
        return;
    // The names are taken and the notice is cleared before the job is queued, so a second call
    // while it runs finds an empty list and returns.
    auto names = std::move(unusableCopies_);
    unusableCopies_.clear();
    emit unusableCopiesChanged();
    setRecoveryError(std::nullopt);
    enqueueRecoveryWork(
        [names, folder = *recoveryDirectory_] {
            for (const auto& name : names) {
                std::error_code error;
                const fs::path file = folder / name;
                // symlink_status looks at the entry itself, so a link whose target is missing is
                // still found and removed. A name that is already gone is skipped.
                if (fs::symlink_status(file, error).type() != fs::file_type::not_found)
                    fs::remove(file); // a link goes, its target stays
            }
            // Removing a file that does not exist is no error for fs::remove, so this also works
            // when no list was ever written.
            fs::remove(folder / reportedFailuresFile);
        },
        std::nullopt);
}

void DocumentSessionStore::startLoop()
{
    QPointer<DocumentSessionStore> self(this);
    // The timer lives as long as recoveryLoop_ holds it. The callback tests the QPointer, so a
    // tick that arrives after the store is gone does nothing.
    recoveryLoop_ = services_.clock->schedule(checkpointInterval, true, [self] {
        if (self)
            self->checkpoint();
    });
}

} // namespace qm

#include "moc_DocumentSessionStore.cpp"
