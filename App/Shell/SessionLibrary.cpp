/*
 * Joins the session store, the placement of designs and the user's prompts behind the interface
 * the shell uses. Opening a file leads to a session, a preview or an error message; closing runs
 * confirm, then save if wanted, then close. Changes in the store, the placement and the editors'
 * unsaved state are all passed on as the one signal sessionsChanged. Dialogs can run while the
 * session list changes, so sessions are copied or looked up again by id around them.
 */
#include "App/Shell/SessionLibrary.h"

#include <algorithm>

#include "App/Editor/DesignEditorModel.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Document/PackageReader.h"
#include "Engine/Foundation/Error.h"

namespace qm {

SessionLibrary::SessionLibrary(std::shared_ptr<DialogService> dialogs, QObject* parent)
    : SessionLibrary(std::move(dialogs), std::make_unique<DocumentSessionStore>(), parent)
{
}

// The placement is built on *store_, so store_ has to be initialised before it; this also fixes
// the order of the two members in the class.
SessionLibrary::SessionLibrary(std::shared_ptr<DialogService> dialogs, std::unique_ptr<DocumentSessionStore> store,
                               QObject* parent)
    : ShellLibrary(parent), dialogs_(std::move(dialogs)), store_(std::move(store)),
      placement_(new SessionPlacement(*store_, this))
{
    // The shell hears of every change of the list, of where designs are shown and of each
    // editor's unsaved state.
    connect(store_.get(), &DocumentSessionStore::sessionsChanged, this, [this] {
        // Each change of the list brings watched_ into line with it: new editors are connected and
        // departed ones forgotten.
        std::set<const DesignEditorModel*> live;
        for (const auto& session : store_->sessions()) {
            live.insert(session.editor.get());
            watch(session.editor.get());
        }
        // A closed editor's address may be reused by a later one. Left in the set, it would make
        // watch() skip the new editor, whose unsaved state would then go unreported.
        std::erase_if(watched_, [&](const auto* editor) { return !live.count(editor); });
        emit sessionsChanged();
    });
    connect(store_.get(), &DocumentSessionStore::activeSessionIDChanged, this, &ShellLibrary::sessionsChanged);
    connect(placement_, &SessionPlacement::detachedChanged, this, &ShellLibrary::sessionsChanged);
    connect(placement_, &SessionPlacement::showingLibraryChanged, this, &ShellLibrary::sessionsChanged);
}

void SessionLibrary::watch(DesignEditorModel* editor)
{
    // This runs for every editor on each list change; the set keeps an editor from being connected
    // twice and signalling twice.
    if (!watched_.insert(editor).second)
        return;
    // Only fields that bear on the unsaved state are passed on, so other editor changes do not
    // make the shell refresh.
    connect(editor, &DesignEditorModel::changed, this, [this](EditorField field) {
        if (EditorScreen::affectsUnsavedChanges(field))
            emit sessionsChanged();
    });
}

SessionLibrary::~SessionLibrary() = default;

// The order of the buttons is part of the contract: confirm() reads the answer as an index, 0 for
// Save, 1 for Cancel and 2 for Don't Save.
AlertRequest SessionLibrary::savePrompt(const std::string& name)
{
    return {.title = "Save changes to “" + name + "”?",
            .message = "Your edits will be lost if you don't save them.",
            .buttons = {{"Save", AlertButton::Role::normal},
                        {"Cancel", AlertButton::Role::cancel},
                        {"Don't Save", AlertButton::Role::destructive}},
            .style = AlertRequest::Style::warning};
}

std::optional<Uuid> SessionLibrary::open(const std::filesystem::path& file)
{
    // Sessions are compared by canonical path, so two spellings of one path find the same session
    // instead of opening the file twice.
    const auto canonical = DocumentSessionStore::canonicalForm(file);
    for (const auto& session : store_->sessions())
        if (session.canonicalURL == canonical)
            return session.id;
    try {
        // The file name alone decides that a file is preview-only. Reading happens before
        // setPreviewOnly, so a failed read goes to the catch below and leaves the earlier preview
        // in place.
        if (WilcomPreview::kindForFileName(canonical.filename().string())) {
            const Bytes data = PackageReader::readFile(canonical);
            setPreviewOnly(PreviewOnlyItem{Uuid::random(), canonical,
                                           WilcomPreview::read(data, canonical.filename().string())});
            setOpenError(std::nullopt);
            return std::nullopt;
        }
        std::vector<ReadWarning> warnings;
        auto document = DesignEditorModel::loadDocument(canonical, &warnings);
        const auto session = store_->open(std::move(document), canonical, false);
        // Clearing first also matters for a partly read file: setOpenError ignores an equal
        // message, so without this the same notice would not be signalled a second time.
        setOpenError(std::nullopt);
        if (recordUsage)
            recordUsage("designsOpened");
        emit sessionOpened(session.id);
        // The design opened, but the user is told what the reader could not read.
        if (!warnings.empty()) {
            std::string notice = "“" + canonical.filename().string() + "” was opened, but not all of it could be read.";
            for (ReadWarning warning : warnings)
                notice += " " + std::string(sentence(warning));
            setOpenError(std::move(notice));
        }
        return session.id;
    } catch (const std::exception& failure) {
        setOpenError("“" + canonical.filename().string() + "” couldn't be opened. " + userFacingMessage(failure));
        return std::nullopt;
    }
}

void SessionLibrary::setDetached(const Uuid& id, bool detached)
{
    // Asking for the present state does nothing, so the placement only hears of real moves.
    if (detached == placement_->isDetached(id))
        return;
    if (detached)
        placement_->moveSessionToWindow(id);
    else
        placement_->designWindowClosed(id);
}

void SessionLibrary::setPreviewOnly(std::optional<PreviewOnlyItem> item)
{
    if (previewOnly_ == item)
        return;
    previewOnly_ = std::move(item);
    emit previewOnlyChanged();
}

void SessionLibrary::setOpenError(std::optional<std::string> message)
{
    if (openError_ == message)
        return;
    openError_ = std::move(message);
    emit openErrorChanged();
}

std::vector<ShellLibrary::Session> SessionLibrary::sessions() const
{
    std::vector<Session> all;
    for (const auto& session : store_->sessions())
        all.push_back({session.id, session.editor->hasUnsavedChanges()});
    return all;
}

bool SessionLibrary::save(const OpenSession& session, bool saveAs)
{
    // Returns true only when the store reports the design saved. Callers pass a copy of the
    // session, because a reference into the store's list could go stale while a dialog is open.
    const auto& editor = *session.editor;
    auto request = DocumentSessionStore::SaveRequest::current();
    // A design without a file needs a destination even for a plain save. Without a dialog service
    // that fails, while a design that has a file can still be saved.
    if (saveAs || !editor.fileURL()) {
        if (!dialogs_)
            return false;
        // The suggestion takes the application's own extension, so "rose.dst" becomes
        // "rose.qmdesign".
        const auto name = std::filesystem::path(editor.displayName()).replace_extension(".qmdesign").string();
        const auto target = dialogs_->saveFile({.title = saveAs ? "Save As" : "Save",
                                                .suggestedName = name,
                                                .filters = {{"Quillmarsh Design", {"qmdesign"}}}});
        if (!target)
            return false;
        request = DocumentSessionStore::SaveRequest::destination(*target);
    }
    const auto result = store_->save(session.id, request);
    using Case = DocumentSessionStore::SaveResult::Case;
    if (result.result == Case::saved) {
        if (recordUsage)
            recordUsage("designsSaved");
        return true;
    }
    // Cancelling is the user's choice, so it returns false without the alert that the other
    // outcomes raise.
    if (result.result == Case::cancelled)
        return false;
    if (dialogs_) {
        const std::string message =
            result.result == Case::failed      ? result.message
            : result.result == Case::collision ? "That file is already open in another session. Choose a different filename."
                                               : "The save was not completed.";
        dialogs_->alert({.title = "Couldn't Save Design", .message = message});
    }
    return false;
}

std::optional<Uuid> SessionLibrary::sessionIDOf(const QObject* editor) const
{
    // The cast yields null for an object that is not a design editor, and the lookup is made with
    // that.
    if (const auto* found = store_->sessionOf(qobject_cast<const DesignEditorModel*>(editor)))
        return found->id;
    return std::nullopt;
}

bool SessionLibrary::saveSession(const Uuid& id, bool saveAs)
{
    const auto* found = session(id);
    return found && save(OpenSession(*found), saveAs);
}

// An unchanged design may close without a question. With unsaved edits and no dialog service the
// answer is false, so edits are not dropped unasked.
bool SessionLibrary::confirm(const OpenSession& session)
{
    if (!session.editor->hasUnsavedChanges())
        return true;
    if (!dialogs_)
        return false;
    switch (dialogs_->alert(savePrompt(session.editor->displayName()))) {
    case 0:
        return save(OpenSession(session));
    case 2:
        return true;
    // Cancel and any unexpected answer keep the design open.
    default:
        return false;
    }
}

// Works in two passes so that a cancel closes nothing. If A is saved and B is then cancelled, both
// stay open, though A's save stands.
bool SessionLibrary::closeAllSessions(bool workspaceOnly)
{
    // Ids are collected first because saving and closing can change the list being walked; a
    // session gone by the time its turn comes is skipped.
    std::vector<Uuid> taken;
    for (const auto& session : store_->sessions())
        if (!workspaceOnly || !isDetached(session.id))
            taken.push_back(session.id);
    for (const auto& id : taken)
        if (const auto* found = session(id); found && !confirm(OpenSession(*found)))
            return false;
    for (const auto& id : taken)
        close(id);
    return true;
}

bool SessionLibrary::closeSession(const Uuid& id)
{
    const auto* found = session(id);
    if (!found || !confirm(OpenSession(*found)))
        return false;
    close(id);
    return true;
}

void SessionLibrary::close(const Uuid& id)
{
    // Read before the store closes the session, since the active session may be another one
    // afterwards.
    const bool wasFront = store_->activeSessionID() == id && !isDetached(id);
    // Discarding is right here because confirm() has already saved the edits or been told to drop
    // them. If the store does not close the session, placement and listeners are left alone.
    if (store_->close(id, DocumentSessionStore::CloseDecision::discard()).result !=
        DocumentSessionStore::CloseResult::Case::closed)
        return;
    if (isDetached(id))
        placement_->designWindowClosed(id);
    // The workspace shows the tab that took the closed one's place, or the library.
    if (wasFront)
        placement_->reselectWorkspaceTab(std::nullopt);
    // Sent last, when the store and the placement no longer show the design.
    emit sessionClosed(id);
}

} // namespace qm
