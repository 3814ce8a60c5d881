#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "App/Kit/CommandTable.h"

#include <QAction>
class QMenu;
#include <QMenuBar>

namespace qm {

// Keeps a window's QMenuBar equal to a computed list of CommandMenus. Each command becomes a
// QAction whose object name is the command id (menus: "menu.<Title>", submenus their id).
// The bar is recomputed when a menu is about to show and whenever a watched model signals a
// change (coalesced to one refresh per event-loop turn), so shortcuts follow the enabled
// states. A triggered action runs the command as computed at that moment, and only when it
// is still enabled.
class MenuBarController : public QObject {
    Q_OBJECT
public:
    using Compute = std::function<std::vector<CommandMenu>()>;

    MenuBarController(QMenuBar* bar, Compute compute, QObject* parent = nullptr);

    // Recomputes and updates the bar now.
    void refresh();
    // Asks for one refresh on the next event-loop turn.
    void scheduleRefresh();
    // Refreshes after every emission of `signal`.
    template <typename Sender, typename Signal>
    void refreshOn(const Sender* sender, Signal signal)
    {
        connect(sender, signal, this, &MenuBarController::scheduleRefresh);
    }

    // The action of a command id, or nullptr.
    QAction* action(const std::string& id) const;
    const std::vector<CommandMenu>& menus() const { return current_; }

private:
    void rebuildMenu(QMenu* menu, const std::vector<MenuItem>& items);
    void updateItems(QMenu* menu, const std::vector<MenuItem>& items);
    QAction* makeAction(QMenu* menu, const MenuCommand& command);
    void trigger(const std::string& id);

    QPointer<QMenuBar> bar_;
    Compute compute_;
    std::vector<CommandMenu> current_;
    std::vector<QMenu*> menus_;
    std::map<std::string, QPointer<QAction>> actions_;
    bool pending_ = false;
    bool refreshing_ = false;
};

} // namespace qm
