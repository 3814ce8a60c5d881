/*
 * Derives the texts and flags of the session strip, and the library pane's heading, from the
 * library model. The functions only read the model and return fresh values, so the caller has to
 * ask again after a change.
 */
#include "App/Library/SessionStrip.h"

#include <QLocale>
#include <QString>

#include "App/Editor/DesignEditorModel.h"
#include "App/Library/LibraryModel.h"

namespace qm {

std::vector<SessionEntry> sessionEntries(const LibraryModel& library)
{
    std::vector<SessionEntry> entries;
    const auto focused = library.focusedSession();
    const auto active = library.documents().activeSessionID();
    for (const auto& session : library.documents().sessions()) {
        // The name and the unsaved mark come from the editor, so a session without one gets no
        // entry.
        if (!session.editor)
            continue;
        const auto& editor = *session.editor;
        SessionEntry entry;
        entry.id = session.id;
        entry.name = editor.displayName();
        const bool unsaved = editor.hasUnsavedChanges();
        entry.label = entry.name + (unsaved ? " •" : "");
        entry.detached = library.isDetached(session.id);
        entry.tooltip = (session.canonicalURL ? session.canonicalURL->string() : std::string("Unsaved design"))
                        + (entry.detached ? " — in its own window" : "");
        entry.accessibleName = entry.detached ? "Show " + entry.name + " window" : "Switch to " + entry.name;
        entry.closeHelp = "Close " + entry.name + (unsaved ? " — asks about unsaved changes" : "");
        entry.identifier = "session-" + QString::fromStdString(session.id.string()).toUpper().toStdString();
        // Both conditions count: when no session is focused, no entry is in front, even if the
        // store names an active one.
        entry.inFront = focused.has_value() && active == session.id;
        entries.push_back(entry);
    }
    return entries;
}

std::string libraryPaneTitle(const LibraryModel& library)
{
    for (const auto& folder : library.smartFolders())
        if (folder.id && folder.id == library.selectedSmartFolderID())
            return folder.name;
    return "Library";
}

std::string libraryPaneSubtitle(const LibraryModel& library)
{
    if (library.query().isEmpty())
        return {};
    // The default locale groups the digits, so 1234 reads "1,234" in US English.
    const QLocale locale;
    return (locale.toString(static_cast<qlonglong>(library.designs().size())) + " of "
            + locale.toString(static_cast<qlonglong>(library.totalCount())))
        .toStdString();
}

} // namespace qm
