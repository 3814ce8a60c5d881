/*
 * Ties a main window to its guard: the guard's signal drives the modified mark, and a close event
 * is accepted or ignored on its answer.
 */
#include "App/Sessions/Views/GuardedWindow.h"

#include <QCloseEvent>

namespace qm {

GuardedWindow::GuardedWindow(ShellLibrary* library, std::optional<Uuid> sessionID, QWidget* parent)
    : QMainWindow(parent), guard_(new EditorWindowGuard(library, std::move(sessionID), this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModified(guard_->windowHasUnsavedChanges());
    connect(guard_, &EditorWindowGuard::unsavedChangesChanged, this, &QWidget::setWindowModified);
}

void GuardedWindow::closeUnguarded()
{
    // Set before close(), because closeEvent() runs inside that call.
    unguarded_ = true;
    close();
}

void GuardedWindow::closeEvent(QCloseEvent* event)
{
    if (unguarded_ || guard_->shouldClose()) {
        event->accept();
        return;
    }
    event->ignore();
}

} // namespace qm

#include "moc_GuardedWindow.cpp"
