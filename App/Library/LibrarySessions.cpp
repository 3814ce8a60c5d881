// The session side of the library model: opening designs as sessions, placing them as
// workspace tabs or in windows of their own, saving and closing them.
#include <algorithm>

#include <QMimeDatabase>
#include <QVariant>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/RecentDocuments.h"
#include "App/Library/LibraryModel.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Document/PackageReader.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Document/WilcomPreview.h"
#include "Engine/Editing/DocumentHistory.h"
#include "Engine/Formats/ReadResult.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Lettering/BundledAssetCatalog.h"
#include "Render/Loader/DesignFileLoader.h"

namespace qm {

namespace {

// Used twice in saveSession: when the chosen name matches another session before anything is
// written, and when the store itself reports a collision.
constexpr const char* collisionMessage = "That file is already open in another session. Choose a different filename.";

std::string lastComponent(const std::filesystem::path& file)
{
    return file.filename().string();
}

} // namespace

// Only hooks up signals and does not run follow itself, so editors that already exist are picked
// up at the store's next sessionsChanged.
void LibraryModel::watchEditors()
{
    // Every editor's unsaved state reaches the shell's guards as a change of the sessions.
    auto follow = [this] {
        for (const auto& session : documents_->sessions()) {
            auto* editor = session.editor.get();
            // The property marks an editor as connected. follow runs on every change of the
            // session list, and without the mark each run would add another connection and
            // multiply the signals.
            if (!editor || editor->property("qmLibraryWatched").toBool())
                continue;
            editor->setProperty("qmLibraryWatched", true);
            connect(editor, &DesignEditorModel::changed, this, [this](EditorField field) {
                // Other field changes are dropped here. The file path is tested on its own, so a
                // change of path reaches listeners even when the unsaved state stays the same.
                if (EditorScreen::affectsUnsavedChanges(field) || field == EditorField::filePath)
                    emit sessionsChanged();
            });
        }
        emit sessionsChanged();
    };
    connect(documents_.get(), &DocumentSessionStore::sessionsChanged, this, follow);
    // A switch of the active session is passed on as the same signal, because focusedSession()
    // depends on the active id.
    connect(documents_.get(), &DocumentSessionStore::activeSessionIDChanged, this, [this] { emit sessionsChanged(); });
}

// Returns null for an unknown id. The pointer is borrowed from the session, so it should not be
// kept beyond the session's life.
DesignEditorModel* LibraryModel::editor(const Uuid& id) const
{
    const auto* session = documents_->session(id);
    return session ? session->editor.get() : nullptr;
}

void LibraryModel::present(const WindowTarget& target)
{
    if (presentWindow)
        presentWindow(target);
}

void LibraryModel::noteUsage(const std::string& event)
{
    if (services_.recordUsage)
        services_.recordUsage(event);
}

// Runs after a successful open or save. It updates both the desktop's list and the cached one, and
// only the desktop's part may fail.
void LibraryModel::noteRecent(const std::filesystem::path& opened)
{
    if (!services_.recentDocuments)
        return;
    // A normalized absolute path lets the duplicate check below match one file reached by
    // different spellings, such as "a/../b" and "b". Symbolic links are not resolved.
    const auto file = std::filesystem::absolute(opened).lexically_normal();
    recentDesigns(); // reads the list first, so the menu keeps the older entries
    // MatchExtension decides from the name alone, so the file's contents are not read for this.
    const auto mimeType =
        QMimeDatabase().mimeTypeForFile(QString::fromStdString(file.string()), QMimeDatabase::MatchExtension).name();
    try {
        services_.recentDocuments->add(file, mimeType.toStdString(), std::chrono::system_clock::now());
    } catch (const std::exception& error) {
        // The desktop's list is a convenience: a list that cannot be written leaves the design
        // opened or saved all the same.
        qWarning("Recent files not updated: %s", userFacingMessage(error).c_str());
    }
    // Dereferencing is valid because recentDesigns() above has filled the cache, with an empty
    // list if reading failed.
    auto& recent = *recent_;
    // Removing before inserting moves a repeated file to the front instead of listing it twice:
    // with a, b, c cached, opening b gives b, a, c.
    recent.erase(std::remove(recent.begin(), recent.end(), file), recent.end());
    recent.insert(recent.begin(), file);
    if (recent.size() > RecentDocuments::menuLimit)
        recent.resize(RecentDocuments::menuLimit);
    emit changed(LibraryField::recentDesigns);
}

// Reads the stored list once and keeps it in recent_, but checks the files on disk at each call.
// Missing files are left out of the result and stay in the cache, so one on a drive that comes
// back is listed again.
std::vector<std::filesystem::path> LibraryModel::recentDesigns() const
{
    if (!services_.recentDocuments)
        return {};
    if (!recent_) {
        try {
            recent_ = services_.recentDocuments->documents();
        } catch (const std::exception& error) {
            qWarning("Recent files not read: %s", userFacingMessage(error).c_str());
            // An empty list is cached after a failure, so later calls do not repeat the read and
            // the warning.
            recent_.emplace();
        }
    }
    std::vector<std::filesystem::path> present;
    for (const auto& file : *recent_) {
        // With the error code overload, a file that cannot be examined counts as absent instead of
        // throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error))
            present.push_back(file);
    }
    return present;
}

void LibraryModel::clearRecentDesigns()
{
    if (!services_.recentDocuments)
        return;
    try {
        services_.recentDocuments->clear();
    } catch (const std::exception& error) {
        qWarning("Recent files not cleared: %s", userFacingMessage(error).c_str());
    }
    // The cache is emptied even if the stored list could not be cleared, so the menu follows the
    // user's request either way.
    recent_.emplace();
    emit changed(LibraryField::recentDesigns);
}

// Returns copies in the store's order, without the sessions that have windows of their own. This
// is also the tab order selectAdjacentTab steps through.
std::vector<DocumentSessionStore::Session> LibraryModel::workspaceSessionList() const
{
    std::vector<DocumentSessionStore::Session> out;
    for (const auto& session : documents_->sessions())
        if (!detached_.count(session.id))
            out.push_back(session);
    return out;
}

// A session has the workspace's focus only if the library is not showing, a session is active,
// that session is not in its own window, and the store still knows it.
std::optional<LibraryModel::FocusedSession> LibraryModel::focusedSession() const
{
    if (showingLibrary_)
        return std::nullopt;
    const auto active = documents_->activeSessionID();
    if (!active || detached_.count(*active))
        return std::nullopt;
    const auto* session = documents_->session(*active);
    if (!session)
        return std::nullopt;
    return FocusedSession{session->editor.get()};
}

std::vector<ShellLibrary::Session> LibraryModel::sessions() const
{
    std::vector<Session> out;
    // A session without an editor is reported as having nothing unsaved.
    for (const auto& session : documents_->sessions())
        out.push_back({session.id, session.editor && session.editor->hasUnsavedChanges()});
    return out;
}

bool LibraryModel::isDetached(const Uuid& session) const
{
    return detached_.count(session) > 0;
}

// Goes through focusedSession() first, because the store keeps an active id even while the library
// is showing or that session sits in its own window.
std::optional<Uuid> LibraryModel::focusedSessionID() const
{
    if (!focusedSession())
        return std::nullopt;
    return documents_->activeSessionID();
}

std::optional<Uuid> LibraryModel::sessionIDOf(const QObject* editor) const
{
    const auto* session = documents_->sessionOf(qobject_cast<const DesignEditorModel*>(editor));
    return session ? std::optional<Uuid>(session->id) : std::nullopt;
}

// Substitutes a finished completion when there is no recovery work, so callers can wait on the
// result without a null check.
std::shared_ptr<Completion> LibraryModel::recoveryWork() const
{
    const auto& work = documents_->recoveryWork();
    return work ? work : Completion::finished();
}

// --- opening

std::vector<std::string> LibraryModel::openableExtensions()
{
    auto extensions = DesignFileLoader::supportedExtensions(CodecRegistry::standard());
    for (const auto& extension : WilcomPreview::extensions())
        extensions.push_back(extension);
    return extensions;
}

// A missing dialog service and a cancelled panel both give a finished completion, so callers need
// not tell them apart.
std::shared_ptr<Completion> LibraryModel::openWithPanel()
{
    if (!services_.dialogs)
        return Completion::finished();
    const auto files = services_.dialogs->openFiles(
        {.title = "Open an embroidery design without adding it to your library.",
         .filters = {{"Embroidery designs", openableExtensions()}},
         .multiple = true});
    if (files.empty())
        return Completion::finished();
    return openURLs(files);
}

std::shared_ptr<Completion> LibraryModel::open(const DesignRecord& record)
{
    const auto file = filePath(record);
    if (!file) {
        setOpenError("“" + record.fileName + "” is not available (offline volume or deleted file).");
        return Completion::finished();
    }
    return openFile(*file);
}

// Takes one of three routes: a preview without a session, focus on a session that already has the
// file, or a background load into a new session. The completion finishes on failure too and
// carries no result, so callers learn of problems through openError_.
std::shared_ptr<Completion> LibraryModel::openFile(const std::filesystem::path& file)
{
    const auto name = lastComponent(file);
    auto done = Completion::make();
    // The file name alone decides this route. Such a file yields a PreviewOnlyItem and does not
    // touch the session list or the opening count.
    if (WilcomPreview::kindForFileName(name)) {
        onBackground<WilcomPreview>(
            [file, name] {
                const Bytes data = PackageReader::readFile(file);
                return WilcomPreview::read(data, name);
            },
            [this, file, name, done](std::optional<WilcomPreview> preview, std::string error) {
                if (preview) {
                    setPreviewOnly(PreviewOnlyItem{Uuid::random(), file, std::move(*preview)});
                    setOpenError(std::nullopt);
                } else {
                    setOpenError("Couldn't read a preview from “" + name + "”: " + error);
                }
                done->finish();
            });
        return done;
    }
    // Canonical forms are compared, so a file that is already open gets the focus instead of a
    // second session that could save over the first.
    const auto canonical = DocumentSessionStore::canonicalForm(file);
    for (const auto& session : documents_->sessions())
        if (session.canonicalURL == canonical) {
            focusSession(session.id);
            setOpenError(std::nullopt);
            return Completion::finished();
        }
    // Both tokens are captured here and compared when the load ends. If A and then B are opened, B
    // replaces the focus token, so A is added when it arrives but not activated, and B comes to
    // the front. The lifetime token changes only in closeAllSessions and tells a late load to give
    // up.
    focusGeneration_ = Uuid::random();
    const auto focus = focusGeneration_;
    const auto lifetime = lifetimeGeneration_;
    // Raised once here and lowered once in finish below. Each way out of the result handler must
    // call finish, or the count stays up and whoever waits on done never continues.
    publish(openingCount_, openingCount_ + 1, LibraryField::openingCount);
    // The worker gets its own copy of the loader, so it does not reach into this object from the
    // background.
    auto loader = services_.documentLoader;
    using Loaded = std::pair<QMDesignDocument, std::vector<ReadWarning>>;
    onBackground<Loaded>(
        [loader, file] {
            std::vector<ReadWarning> warnings;
            auto document = loader(file, &warnings);
            return Loaded{std::move(document), std::move(warnings)};
        },
        [this, file, canonical, name, focus, lifetime, done](std::optional<Loaded> loaded, std::string error) {
            std::optional<QMDesignDocument> document;
            std::vector<ReadWarning> warnings;
            if (loaded) {
                document = std::move(loaded->first);
                warnings = std::move(loaded->second);
            }
            auto finish = [this, done] {
                publish(openingCount_, openingCount_ - 1, LibraryField::openingCount);
                done->finish();
            };
            if (!document) {
                // A failure is not shown if all sessions were closed while the file was loading.
                if (lifetimeGeneration_ == lifetime)
                    setOpenError("Couldn't open “" + name + "”: " + error);
                finish();
                return;
            }
            // The loaded document is dropped here, otherwise a tab would appear after the user had
            // closed everything.
            if (lifetimeGeneration_ != lifetime) {
                finish();
                return;
            }
            // False when the user has since opened, focused or closed something else, or gone to
            // the library. The session is then added quietly and the current view stays.
            const bool activate = focusGeneration_ == focus;
            try {
                const auto opened = documents_->open(std::move(*document), canonical, activate);
                if (activate) {
                    setShowingLibrary(false);
                    present(WindowTarget::workspace());
                }
                // Clears the message of an earlier file first. The notices below may set a new one
                // although the design did open.
                setOpenError(std::nullopt);
                noteUsage("designsOpened");
                noteRecent(file);
                // The design opened, but the user is told what the reader could not read.
                // Nor is an undo history or a stitch cache left out silently.
                std::optional<std::string> history;
                if (opened.editor) {
                    // The notices that are present are joined with a space into one text, and
                    // history stays empty when there are none.
                    const auto& openedDocument = opened.editor->document();
                    for (auto notice : {PackageReader::stitchCacheNotice(openedDocument), historyNotice(openedDocument)})
                        if (notice)
                            history = history ? *history + " " + *notice : *notice;
                }
                if (!warnings.empty()) {
                    std::string notice = "“" + name + "” was opened, but not all of it could be read.";
                    for (const auto warning : warnings)
                        notice += " " + std::string(sentence(warning));
                    if (history)
                        notice += " " + *history;
                    // Warnings and notices share one message because setOpenError holds a single
                    // text, and a second call would replace the first.
                    setOpenError(notice);
                } else if (history) {
                    setOpenError("“" + name + "” was opened. " + *history);
                }
            } catch (const std::exception& failure) {
                setOpenError("Couldn't open “" + name + "”: " + userFacingMessage(failure));
            }
            finish();
        });
    return done;
}

// Adds the folders to the library first, then opens the files strictly one after another. The
// order matters: each openFile overwrites openError_, so its message has to be collected before
// the next file starts.
std::shared_ptr<Completion> LibraryModel::openURLs(const std::vector<std::filesystem::path>& urls)
{
    const auto lifetime = lifetimeGeneration_;
    std::vector<std::filesystem::path> folders, files;
    for (const auto& url : urls) {
        // A path that cannot be examined counts as a file, so openFile gets to report the problem.
        std::error_code error;
        (std::filesystem::is_directory(url, error) ? folders : files).push_back(url);
    }
    auto messages = std::make_shared<std::vector<std::string>>();
    auto chain = Completion::finished();
    for (const auto& folder : folders)
        chain = afterCompletion(this, chain, [this, folder] { return addAndScan(folder); });
    // Shared by all steps of the chain. Once a step finds that closeAllSessions has run, the
    // remaining files are skipped and the joined message is not shown.
    auto stopped = std::make_shared<bool>(false);
    for (const auto& file : files)
        chain = afterCompletion(this, chain, [this, file, lifetime, messages, stopped] {
            if (*stopped || lifetimeGeneration_ != lifetime) {
                *stopped = true;
                return Completion::finished();
            }
            return afterCompletion(this, openFile(file), [this, messages] {
                // Also picks up the notices of designs that opened with warnings, not just
                // failures.
                if (openError_)
                    messages->push_back(*openError_);
                return Completion::finished();
            });
        });
    return afterCompletion(this, chain, [this, messages, stopped] {
        // Two failing files give one text of two lines. With nothing collected, openError_ is left
        // as the last step set it.
        if (!*stopped && !messages->empty()) {
            std::string joined;
            for (const auto& message : *messages)
                joined += (joined.empty() ? "" : "\n") + message;
            setOpenError(joined);
        }
        return Completion::finished();
    });
}

void LibraryModel::newDesign()
{
    // The new token keeps a load still in progress from taking the view away from the new design
    // when it ends.
    focusGeneration_ = Uuid::random();
    documents_->newSession();
    setShowingLibrary(false);
    setOpenError(std::nullopt);
    present(WindowTarget::workspace());
    noteUsage("designsCreated");
}

// Requires that the editor still belongs to a session, that its design still equals the template,
// and that there are 1 to 100 documents. Anything else throws the same error before a session is
// opened or the view changes.
void LibraryModel::openPersonalizedCopies(std::vector<QMDesignDocument> documents, const DesignEditorModel& editor,
                                          const Design& templateDesign)
{
    if (!(editor.design() == templateDesign) || !documents_->sessionOf(&editor) || documents.empty()
        || documents.size() > 100)
        throw GenerationError::invalidParameter(
            "The design changed after this order was made. Review the order again before opening its copies.");
    documents_->openImported(std::move(documents));
    focusGeneration_ = Uuid::random();
    setShowingLibrary(false);
    setOpenError(std::nullopt);
    present(WindowTarget::workspace());
}

// The returned pointer is borrowed, as the session holds the editor. With activate false the
// session is appended without changing the active one or showing the workspace, though loads in
// progress still lose their claim to the focus.
DesignEditorModel* LibraryModel::openGeneratedDesign(Design design, const std::string& sourceName, bool activate)
{
    focusGeneration_ = Uuid::random();
    auto editor = std::make_shared<DesignEditorModel>(std::move(design), sourceName, EditorEnvironment::standard());
    editor->setRequiresInitialSave(true);
    // Taken before the move into append, which leaves the local pointer empty.
    auto* made = editor.get();
    const auto session = documents_->append(std::move(editor));
    if (activate) {
        documents_->activate(session.id);
        setShowingLibrary(false);
        setOpenError(std::nullopt);
        present(WindowTarget::workspace());
    }
    return made;
}

void LibraryModel::openAsNewSession(const std::string& identifier, bool isFont)
{
    // The design is built before anything changes: an unknown identifier changes nothing.
    std::optional<Design> design;
    if (isFont) {
        for (const auto& font : BundledAssetCatalog::fonts())
            if (font.id == identifier)
                design = BundledAssetCatalog::fontPreviewDesign(font);
    } else {
        for (const auto& entry : BundledAssetCatalog::entries())
            if (entry.id == identifier)
                design = BundledAssetCatalog::previewDesign(entry);
    }
    if (!design)
        throw GenerationError::invalidParameter("The asset collection has no item “" + identifier + "”.");
    focusGeneration_ = Uuid::random();
    // Copied first, because the next line moves the design away.
    const auto name = design->name;
    auto editor = std::make_shared<DesignEditorModel>(std::move(*design), name, EditorEnvironment::standard());
    std::optional<Uuid> lettering;
    // Selects the first lettering object so it can be edited at once. A design without lettering
    // starts with an empty selection.
    for (const auto& object : editor->design().objects)
        if (object.kind() == DesignObjectKind::lettering) {
            lettering = object.base().id;
            break;
        }
    editor->setSelectedObjectID(lettering);
    const auto session = documents_->append(std::move(editor));
    documents_->activate(session.id);
    setShowingLibrary(false);
    setOpenError(std::nullopt);
    present(WindowTarget::workspace());
}

// --- placing sessions

void LibraryModel::showLibrary()
{
    // Without a new token, a load finishing later would switch from the library to its design.
    focusGeneration_ = Uuid::random();
    setShowingLibrary(true);
    emit sessionsChanged();
    present(WindowTarget::workspace());
}

// A session in its own window just has that window raised: the workspace's view, active session
// and focus token stay as they are. Otherwise the session becomes the active tab, and an id the
// store cannot select changes nothing.
void LibraryModel::focusSession(const Uuid& id)
{
    if (detached_.count(id)) {
        if (documents_->session(id))
            present(WindowTarget::designWindow(id));
        return;
    }
    if (!documents_->selectSession(id))
        return;
    focusGeneration_ = Uuid::random();
    setShowingLibrary(false);
    emit sessionsChanged();
    present(WindowTarget::workspace());
}

void LibraryModel::moveSessionToWindow(const Uuid& id)
{
    if (!documents_->session(id))
        return;
    // insert reports true only the first time, so a repeated call merely raises the existing
    // window. The id must be in the set before refocusWorkspace runs, because that skips detached
    // sessions when it looks for the next tab.
    if (detached_.insert(id).second) {
        emit changed(LibraryField::detachedSessions);
        emit sessionsChanged();
        refocusWorkspace(id);
    }
    present(WindowTarget::designWindow(id));
}

void LibraryModel::moveSessionToWorkspace(const Uuid& id)
{
    // The id has to leave the set before focusSession is called, which would otherwise raise the
    // window instead of selecting the tab.
    if (detached_.erase(id) == 0)
        return;
    emit changed(LibraryField::detachedSessions);
    emit sessionsChanged();
    focusSession(id);
}

// Only drops the mark, so a session that is still open counts as a workspace tab again, but it is
// neither focused nor closed.
void LibraryModel::forgetDetachedSession(const Uuid& id)
{
    if (detached_.erase(id) > 0) {
        emit changed(LibraryField::detachedSessions);
        emit sessionsChanged();
    }
}

// Gives the workspace a valid tab after its active session was closed or moved out. It prefers the
// nearest tab after the given one, then the nearest before it, and shows the library if none is
// left. With tabs A, B, C, moving B out selects C, and moving C out selects B.
void LibraryModel::refocusWorkspace(std::optional<Uuid> near)
{
    const auto active = documents_->activeSessionID();
    if (active && documents_->session(*active) && !detached_.count(*active))
        return;
    const auto& all = documents_->sessions();
    // Without a near id the position lies past the end, so nothing counts as after it and the last
    // workspace tab is chosen.
    std::size_t position = all.size();
    if (near)
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].id == *near)
                position = i;
    std::optional<Uuid> after, before;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (detached_.count(all[i].id))
            continue;
        if (i > position && !after)
            after = all[i].id;
        // Overwritten on each pass, so it ends as the closest tab on the left, while after keeps
        // its first match.
        if (i < position)
            before = all[i].id;
    }
    if (const auto candidate = after ? after : before)
        documents_->selectSession(*candidate);
    else
        setShowingLibrary(true);
    emit sessionsChanged();
}

// Steps through a ring in which the library is entry 0 and the workspace tabs follow.
void LibraryModel::selectAdjacentTab(int offset)
{
    std::vector<std::optional<Uuid>> entries{std::nullopt};
    for (const auto& session : workspaceSessionList())
        entries.push_back(session.id);
    // Stays at the library's entry when the library is showing or the active session is in its own
    // window.
    int current = 0;
    if (focusedSession())
        for (std::size_t i = 1; i < entries.size(); ++i)
            if (entries[i] == documents_->activeSessionID())
                current = static_cast<int>(i);
    const int n = static_cast<int>(entries.size());
    // The remainder of a negative number is negative in C++, so n is added before the second
    // remainder. With the library and two tabs, going back from the library gives (-1 % 3 + 3) % 3
    // = 2, the last tab.
    const auto& target = entries[static_cast<std::size_t>(((current + offset) % n + n) % n)];
    if (target)
        focusSession(*target);
    else
        showLibrary();
}

// --- saving and closing

DocumentSessionStore::SaveResult LibraryModel::save(const Uuid& id, const DocumentSessionStore::SaveRequest& request)
{
    return documents_->save(id, request);
}

// Without an id the active session is saved. Returns true only when the store reports the design
// as saved; a cancelled panel, a refused replacement and a read-only design all give false, which
// confirmClose relies on to keep the session open.
bool LibraryModel::saveSession(std::optional<Uuid> id, bool saveAs)
{
    if (!id)
        id = documents_->activeSessionID();
    if (!id)
        return false;
    const auto* session = documents_->session(*id);
    if (!session || !session->editor)
        return false;
    auto& editor = *session->editor;
    if (editor.isReadOnly())
        return false;
    auto request = DocumentSessionStore::SaveRequest::current();
    // A design without a file has nowhere to be written, so a plain save asks for a name as Save
    // As does.
    if (saveAs || !editor.filePath()) {
        if (!services_.dialogs)
            return false;
        // The extension is replaced rather than added to: "rose.dst" is suggested as
        // "rose.qmdesign".
        const auto base = std::filesystem::path(editor.displayName());
        // The panel does not ask about replacing: a file open in another tab is refused first,
        // and only a file that may be written is asked about.
        const auto chosen = services_.dialogs->saveFile({.title = saveAs ? "Save As" : "Save",
                                                         .suggestedName = base.stem().string() + ".qmdesign",
                                                         .filters = {{"Quillmarsh Design", {"qmdesign"}}},
                                                         .confirmOverwrite = false});
        if (!chosen)
            return false;
        const auto target = DocumentSessionStore::canonicalForm(*chosen);
        // The session itself is skipped, so saving over its own file is allowed.
        for (const auto& other : documents_->sessions())
            if (other.id != *id && other.canonicalURL == target) {
                services_.dialogs->alert({.title = "Couldn't Save Design", .message = collisionMessage});
                return false;
            }
        std::error_code ignored;
        const bool own = session->canonicalURL == target;
        // symlink_status looks at the link and not its target, so a link pointing to nothing still
        // counts as an existing file and is asked about.
        if (!own && std::filesystem::exists(std::filesystem::symlink_status(*chosen, ignored))) {
            const auto answer = services_.dialogs->alert(
                {.title = "“" + chosen->filename().string() + "” already exists. Do you want to replace it?",
                 .message = "A file with the same name already exists in that folder. Replacing it overwrites its "
                            "contents.",
                 .buttons = {{"Cancel", AlertButton::Role::cancel}, {"Replace", AlertButton::Role::destructive}}});
            // The answer is the button's index, and 1 is Replace. Any other answer leaves the
            // existing file alone.
            if (answer != 1)
                return false;
        }
        request = DocumentSessionStore::SaveRequest::destination(*chosen);
    }
    const auto result = documents_->save(*id, request);
    using Case = DocumentSessionStore::SaveResult::Case;
    if (result.result == Case::saved) {
        noteUsage("designsSaved");
        // The session is looked up again to read the path it has after the save, which differs
        // from the earlier one after Save As.
        if (const auto* saved = documents_->session(*id); saved && saved->editor && saved->editor->filePath())
            noteRecent(*saved->editor->filePath());
        if (!result.message.empty() && services_.dialogs)
            services_.dialogs->alert({.title = "Design Saved", .message = result.message});
        return true;
    }
    if (services_.dialogs) {
        const std::string text = result.result == Case::failed ? result.message
                                 : result.result == Case::collision ? std::string(collisionMessage)
                                                                    : "The save was not completed.";
        services_.dialogs->alert({.title = "Couldn't Save Design", .message = text});
    }
    return false;
}

// Returns true when the session may be closed: nothing is unsaved, the user gives the edits up, or
// the save succeeded. The answers are button indexes: 0 saves, 1 cancels, 2 discards.
bool LibraryModel::confirmClose(const DocumentSessionStore::Session& session)
{
    if (!session.editor || !session.editor->hasUnsavedChanges())
        return true;
    // With no way to ask, unsaved edits are kept by refusing to close.
    if (!services_.dialogs)
        return false;
    const auto name = session.editor->displayName();
    const auto answer = services_.dialogs->alert({.title = "Save changes to “" + name + "”?",
                                                  .message = "Your edits will be lost if you don't save them.",
                                                  .buttons = {{"Save", AlertButton::Role::normal},
                                                              {"Cancel", AlertButton::Role::cancel},
                                                              {"Don't Save", AlertButton::Role::destructive}}});
    if (answer == 2)
        return true;
    if (answer != 0)
        return false;
    if (session.editor->isReadOnly()) {
        // A design from a newer version cannot be written by this one: say so instead of
        // quietly keeping the window open, and let the user give the edits up or go back.
        const auto choice = services_.dialogs->alert(
            {.title = "“" + name + "” can't be saved in this version of Quillmarsh.",
             .message = "It was made with a newer version. Close it without saving your edits, or cancel to keep it open.",
             .buttons = {{"Don't Save", AlertButton::Role::destructive}, {"Cancel", AlertButton::Role::cancel}}});
        return choice == 0;
    }
    return saveSession(session.id, false);
}

// Settles what happens to unsaved edits before a session closes. An empty result means it must
// stay open. Any other result means the edits are already saved or given up, which is why callers
// then close with discard.
std::optional<LibraryModel::CloseDecision> LibraryModel::decide(const DocumentSessionStore::Session& session,
                                                                const Confirm& confirm)
{
    if (!session.editor || !session.editor->hasUnsavedChanges())
        return CloseDecision::discard();
    // A given callback replaces the dialog. confirmClose does its own saving, so its yes becomes
    // discard here and the design is not saved a second time.
    const auto decision = confirm ? confirm(session) : (confirmClose(session) ? CloseDecision::discard()
                                                                              : CloseDecision::cancel());
    using Case = CloseDecision::Case;
    if (decision.decision == Case::cancel)
        return std::nullopt;
    if (decision.decision == Case::save
        && documents_->save(session.id, decision.request).result != DocumentSessionStore::SaveResult::Case::saved)
        return std::nullopt;
    return decision;
}

bool LibraryModel::closeSession(const Uuid& id, const Confirm& confirm)
{
    const auto* found = documents_->session(id);
    if (!found)
        return false;
    // Works on a copy, so nothing depends on the pointer into the store staying valid while
    // dialogs and saves run.
    const auto session = *found;
    if (!decide(session, confirm))
        return false;
    const auto result = documents_->close(id, CloseDecision::discard());
    didCloseSession(id);
    return result.result == DocumentSessionStore::CloseResult::Case::closed;
}

// Asks about every session first and closes only after all have agreed. If the third of three is
// cancelled, all three stay open, though a save made for the first is kept.
bool LibraryModel::closeAllSessions(bool workspaceOnly, const Confirm& confirm)
{
    // The group is a copy in both cases, so closing sessions in the loop below does not disturb
    // the iteration.
    const auto group = workspaceOnly ? workspaceSessionList() : documents_->sessions();
    for (const auto& session : group)
        if (!decide(session, confirm))
            return false;
    // Renewed only once nothing can be cancelled any more. From here on, openFile drops loads
    // still in progress and openURLs skips its remaining files.
    lifetimeGeneration_ = Uuid::random();
    focusGeneration_ = Uuid::random();
    for (const auto& session : group) {
        documents_->close(session.id, CloseDecision::discard());
        if (detached_.erase(session.id))
            emit changed(LibraryField::detachedSessions);
    }
    refocusWorkspace(std::nullopt);
    return true;
}

// Closes without asking, so unsaved edits are lost. Callers must have settled that with the user
// beforehand.
bool LibraryModel::closeSessionDiscardingChanges(const Uuid& id)
{
    const auto result = documents_->close(id, CloseDecision::discard());
    didCloseSession(id);
    return result.result == DocumentSessionStore::CloseResult::Case::closed;
}

// Shared ending of the single closes: forgets the window mark, keeps loads in progress from taking
// the focus, and picks another tab if the active one is gone.
void LibraryModel::didCloseSession(const Uuid& id)
{
    if (detached_.erase(id))
        emit changed(LibraryField::detachedSessions);
    focusGeneration_ = Uuid::random();
    refocusWorkspace(std::nullopt);
}

void LibraryModel::openGeneratedDesigns(std::vector<Design> designs)
{
    for (std::size_t i = 0; i < designs.size(); ++i) {
        // Copied before the design is moved in the next line. Only the first design is activated,
        // so a batch opens with its first tab in front and the rest behind it.
        const auto name = designs[i].name;
        openGeneratedDesign(std::move(designs[i]), name, i == 0);
    }
}

// The checks of openPersonalizedCopies apply here too, including the error it throws when the
// template has changed.
void LibraryModel::openOrderCopies(std::vector<QMDesignDocument> documents, const DesignEditorModel& editor,
                                   const Design& templateDesign)
{
    openPersonalizedCopies(std::move(documents), editor, templateDesign);
}

} // namespace qm
