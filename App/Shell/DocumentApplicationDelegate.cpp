/*
 * Opens the workspace window after launch if no main window is visible, and holds back quitting
 * until recovery work has finished. Quitting takes two requests: the first closes the sessions,
 * starts drainRecovery and answers cancel, and the drain then asks to terminate again. draining_
 * and drained_ carry the state from one request to the next.
 */
#include "App/Shell/DocumentApplicationDelegate.h"

#include <algorithm>

#include "App/Sessions/EditorWindowGuard.h"

namespace qm {

DocumentApplicationDelegate::DocumentApplicationDelegate(std::shared_ptr<Clock> clock, Hooks hooks, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), hooks_(std::move(hooks))
{
}

DocumentApplicationDelegate::~DocumentApplicationDelegate() = default;

void DocumentApplicationDelegate::applicationDidFinishLaunching()
{
    // The clock may call back after this object is gone; the QPointer is null by then.
    QPointer<DocumentApplicationDelegate> self(this);
    reopen_ = clock_->schedule(reopenDelay, false, [self] {
        if (self)
            self->reopenWorkspaceWindow();
    });
}

void DocumentApplicationDelegate::reopenWorkspaceWindow()
{
    // An unset hook counts as no visible window.
    if (hooks_.hasVisibleMainWindow && hooks_.hasVisibleMainWindow())
        return;
    if (hooks_.showWorkspaceWindow)
        hooks_.showWorkspaceWindow();
}

DocumentApplicationDelegate::Reply DocumentApplicationDelegate::shouldTerminate()
{
    std::vector<QPointer<ShellLibrary>> stores;
    if (documents_)
        stores.emplace_back(documents_.data());
    // A request made during the drain must not start a second one.
    if (draining_)
        return Reply::cancel;
    for (auto* guard : EditorWindowGuard::registry()) {
        QPointer<ShellLibrary> library = guard->library();
        if (!library)
            continue;
        if (!library->closeAllSessions(false))
            return Reply::cancel;
        // Closing the sessions may destroy the library, so the pointer is tested again.
        if (!library)
            continue;
        // Libraries that share a session store are waited for once.
        const bool listed = std::any_of(stores.begin(), stores.end(), [&](const auto& store) {
            return store && store->sessionStore() == library->sessionStore();
        });
        if (!listed)
            stores.emplace_back(library.data());
    }
    if (!stores.empty() && !drained_) {
        draining_ = true;
        drainRecovery(std::move(stores), 0);
        return Reply::cancel;
    }
    return Reply::terminateNow;
}

void DocumentApplicationDelegate::drainRecovery(std::vector<QPointer<ShellLibrary>> stores, std::size_t index)
{
    // Each store's chain is waited for in turn, without blocking the main thread.
    while (index < stores.size()) {
        auto work = stores[index] ? stores[index]->recoveryWork() : nullptr;
        ++index;
        if (work && !work->isFinished()) {
            QPointer<DocumentApplicationDelegate> self(this);
            // The index has already moved on: if store 0 is busy, the drain resumes at store 1.
            work->whenFinished(this, [self, stores, index] {
                if (self)
                    self->drainRecovery(stores, index);
            });
            return;
        }
    }
    // Cleared before the new request is queued, which would otherwise be answered with cancel.
    draining_ = false;
    drained_ = std::all_of(stores.begin(), stores.end(),
                           [](const auto& store) { return !store || store->sessions().empty(); });
    // The second request runs after this one has answered.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hooks_.requestTerminate)
                hooks_.requestTerminate();
        },
        Qt::QueuedConnection);
}

} // namespace qm

#include "moc_DocumentApplicationDelegate.cpp"
