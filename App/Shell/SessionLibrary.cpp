#include "App/Shell/SessionLibrary.h"

#include <algorithm>

#include "App/Editor/DesignEditorModel.h"
#include "Engine/Document/PackageReader.h"
#include "Engine/Foundation/Error.h"

namespace qm {

SessionLibrary::SessionLibrary(std::shared_ptr<DialogService> dialogs, QObject* parent)
    : ShellLibrary(parent), dialogs_(std::move(dialogs))
{
}

SessionLibrary::~SessionLibrary() = default;

AlertRequest SessionLibrary::savePrompt(const std::string& name)
{
    return {.title = "Save changes to “" + name + "”?",
            .message = "Your edits will be lost if you don't save them.",
            .buttons = {{"Save", AlertButton::Role::normal},
                        {"Cancel", AlertButton::Role::cancel},
                        {"Don't Save", AlertButton::Role::destructive}},
            .style = AlertRequest::Style::warning};
}

namespace {

// The key a session is found by: one path for every spelling of the same file.
std::filesystem::path canonicalPath(const std::filesystem::path& file)
{
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(file, error);
    return error ? file : canonical;
}

} // namespace

std::optional<Uuid> SessionLibrary::open(const std::filesystem::path& file)
{
    const auto canonical = canonicalPath(file);
    for (const auto& session : sessions_)
        if (session.canonicalURL == canonical)
            return session.id;
    try {
        if (WilcomPreview::kindForFileName(canonical.filename().string())) {
            const Bytes data = PackageReader::readFile(canonical);
            setPreviewOnly(PreviewOnlyItem{Uuid::random(), canonical,
                                           WilcomPreview::read(data, canonical.filename().string())});
            setOpenError(std::nullopt);
            return std::nullopt;
        }
        std::vector<ReadWarning> warnings;
        auto document = DesignEditorModel::loadDocument(canonical, &warnings);
        auto* editor = new DesignEditorModel(std::move(document), canonical, std::nullopt,
                                             EditorEnvironment::standard(), this);
        const OpenSession session{Uuid::random(), editor, canonical};
        connect(editor, &DesignEditorModel::changed, this, [this](EditorField field) {
            switch (field) {
            case EditorField::design:
            case EditorField::undo:
            case EditorField::savedDesign:
            case EditorField::savedUndo:
            case EditorField::isRecovered:
            case EditorField::requiresInitialSave:
                emit sessionsChanged();
                break;
            default:
                break;
            }
        });
        sessions_.push_back(session);
        setOpenError(std::nullopt);
        if (recordUsage)
            recordUsage("designsOpened");
        emit sessionOpened(session.id);
        emit sessionsChanged();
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

const SessionLibrary::OpenSession* SessionLibrary::session(const Uuid& id) const
{
    for (const auto& session : sessions_)
        if (session.id == id)
            return &session;
    return nullptr;
}

void SessionLibrary::setDetached(const Uuid& id, bool detached)
{
    const bool changed = detached ? detached_.insert(id).second : detached_.erase(id) > 0;
    if (changed)
        emit sessionsChanged();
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
    for (const auto& session : sessions_)
        all.push_back({session.id, session.editor->hasUnsavedChanges()});
    return all;
}

bool SessionLibrary::save(const OpenSession& session, bool saveAs)
{
    auto target = saveAs ? std::nullopt : session.editor->fileURL();
    if (!target) {
        if (!dialogs_)
            return false;
        target = dialogs_->saveFile({.title = saveAs ? "Save As" : "Save",
                                     .suggestedName = session.editor->displayName() + ".qmdesign",
                                     .filters = {{"Quillmarsh Design", {"qmdesign"}}}});
        if (!target)
            return false;
    }
    try {
        session.editor->save(*target);
    } catch (const std::exception& failure) {
        if (dialogs_)
            dialogs_->alert({.title = "The design couldn't be saved.", .message = userFacingMessage(failure)});
        return false;
    }
    // A design saved under a new name is that file's session from now on, so opening the file
    // again brings this window forward instead of starting a second editor on it.
    for (auto& open : sessions_)
        if (open.id == session.id)
            open.canonicalURL = canonicalPath(*target);
    if (recordUsage)
        recordUsage("designsSaved");
    return true;
}

bool SessionLibrary::saveSession(const Uuid& id, bool saveAs)
{
    const auto* found = session(id);
    return found && save(*found, saveAs);
}

bool SessionLibrary::confirm(const OpenSession& session)
{
    if (!session.editor->hasUnsavedChanges())
        return true;
    if (!dialogs_)
        return false;
    switch (dialogs_->alert(savePrompt(session.editor->displayName()))) {
    case 0:
        return save(session);
    case 2:
        return true;
    default:
        return false;
    }
}

bool SessionLibrary::closeAllSessions(bool workspaceOnly)
{
    std::vector<Uuid> taken;
    for (const auto& session : sessions_)
        if (!workspaceOnly || !isDetached(session.id))
            taken.push_back(session.id);
    for (const auto& id : taken)
        if (const auto* found = session(id); found && !confirm(*found))
            return false;
    for (const auto& id : taken)
        close(id);
    return true;
}

bool SessionLibrary::closeSession(const Uuid& id)
{
    const auto* found = session(id);
    if (!found || !confirm(*found))
        return false;
    close(id);
    return true;
}

void SessionLibrary::close(const Uuid& id)
{
    auto it = std::find_if(sessions_.begin(), sessions_.end(), [&](const auto& s) { return s.id == id; });
    if (it == sessions_.end())
        return;
    auto* editor = it->editor;
    sessions_.erase(it);
    detached_.erase(id);
    emit sessionClosed(id);
    emit sessionsChanged();
    editor->deleteLater();
}

} // namespace qm
