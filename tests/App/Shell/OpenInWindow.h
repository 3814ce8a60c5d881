#pragma once

#include <optional>

#include <QString>
#include <QTest>

#include "App/Library/LibraryModel.h"
#include "App/Shell/Views/QuillmarshApp.h"
#include "App/Shell/Views/ShellWindows.h"

namespace qm::test {

// Opens a design file as the application does (a workspace tab), waits for its session and
// moves it into a window of its own; nullptr when it did not open.
inline DesignWindow* openInWindow(QuillmarshApp& app, const QString& file)
{
    app.openFiles({file});
    const auto canonical = DocumentSessionStore::canonicalForm(file.toStdString());
    std::optional<Uuid> id;
    const bool opened = QTest::qWaitFor(
        [&] {
            for (const auto& session : app.library().documents().sessions())
                if (session.canonicalURL == canonical)
                    id = session.id;
            return id.has_value();
        },
        10000);
    if (!opened)
        return nullptr;
    app.library().moveSessionToWindow(*id);
    for (auto* window : app.designWindows())
        if (window->session() == *id)
            return window;
    return nullptr;
}

} // namespace qm::test
