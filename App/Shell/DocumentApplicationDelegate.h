#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>

#include "App/Kit/Clock.h"
#include "App/Sessions/ShellLibrary.h"

namespace qm {

// The application's launch and quit behaviour. After launch it brings the workspace window
// back when no window is showing. A quit first closes every design with the save prompt
// (Cancel or a failed save cancels the quit), then holds the quit back once while it waits for
// the recovery jobs of every session store, and then asks to quit again; a quit asked for
// during that wait is refused. Main thread only.
class DocumentApplicationDelegate : public QObject {
    Q_OBJECT
public:
    enum class Reply { terminateNow, cancel };

    struct Hooks {
        // True when a visible window can become the active window.
        std::function<bool()> hasVisibleMainWindow;
        // Brings the workspace window forward, opening it when closed.
        std::function<void()> showWorkspaceWindow;
        // Asks the application to quit again (the request comes back to shouldTerminate).
        std::function<void()> requestTerminate;
    };

    static constexpr std::chrono::seconds reopenDelay{1};

    DocumentApplicationDelegate(std::shared_ptr<Clock> clock, Hooks hooks, QObject* parent = nullptr);
    ~DocumentApplicationDelegate() override;

    // The library model whose session store the workspace window hands over each time it shows.
    void setDocuments(ShellLibrary* documents) { documents_ = documents; }
    ShellLibrary* documents() const { return documents_.data(); }
    bool isDrainingRecovery() const { return draining_; }
    bool recoveryDrained() const { return drained_; }

    // Schedules the workspace window's return one second from now.
    void applicationDidFinishLaunching();
    void reopenWorkspaceWindow();
    // The answer to a quit request.
    Reply shouldTerminate();

private:
    void drainRecovery(std::vector<QPointer<ShellLibrary>> stores, std::size_t index);

    std::shared_ptr<Clock> clock_;
    Hooks hooks_;
    QPointer<ShellLibrary> documents_;
    bool draining_ = false;
    bool drained_ = false;
    std::unique_ptr<ClockTimer> reopen_;
};

} // namespace qm
