/*
 * Compares a freshly computed list of menus with the one last shown and changes as little of the
 * bar as it can. Different titles rebuild the whole bar, a different shape rebuilds one menu, and
 * otherwise the existing actions only take new states. Refreshes come from the constructor, from a
 * menu about to show, and from scheduled requests. Clicks go through trigger(), which computes the
 * menus anew, runs the command and schedules another refresh.
 */
#include "App/Kit/Views/MenuBarController.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "App/Kit/Views/LiteralText.h"

namespace qm {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// The shape of a list of items: kinds, ids and nesting, not titles or states.
void shapeOf(const std::vector<MenuItem>& items, std::string& out)
{
    // A command "open", a separator and a submenu "recent" holding "a" give
    // "c:open;-;s:recent{c:a;}". Equal strings mean that the actions can be kept and matched by
    // position.
    for (const auto& item : items) {
        if (const auto* command = std::get_if<MenuCommand>(&item)) {
            out += "c:" + command->id + ";";
        } else if (const auto* submenu = std::get_if<MenuSubmenu>(&item)) {
            out += "s:" + submenu->id + "{";
            shapeOf(submenu->items, out);
            out += "}";
        } else {
            out += "-;";
        }
    }
}

std::string shapeOf(const std::vector<MenuItem>& items)
{
    std::string out;
    shapeOf(items, out);
    return out;
}

void applyState(QAction* action, const MenuCommand& command)
{
    action->setText(literalText(command.title));
    action->setEnabled(command.enabled);
    action->setToolTip(text(command.helpText));
    // Checkable comes first, because QAction ignores setChecked() while it is not checkable.
    action->setCheckable(command.check != MenuCommand::Check::none);
    action->setChecked(command.check == MenuCommand::Check::on);
    const auto shortcut = QKeySequence::fromString(text(command.shortcut), QKeySequence::PortableText);
    if (action->shortcut() != shortcut)
        action->setShortcut(shortcut);
}

} // namespace

MenuBarController::MenuBarController(QMenuBar* bar, Compute compute, QObject* parent)
    : QObject(parent), bar_(bar), compute_(std::move(compute))
{
    refresh();
}

void MenuBarController::scheduleRefresh()
{
    if (pending_)
        return;
    pending_ = true;
    // With `this` as context the timer's call is dropped if the controller is gone. A direct
    // refresh() in the meantime clears pending_, and the timer then does nothing.
    QTimer::singleShot(0, this, [this] {
        if (pending_)
            refresh();
    });
}

void MenuBarController::refresh()
{
    pending_ = false;
    // bar_ turns null when the window deletes its bar. refreshing_ stops a refresh that is set off
    // from within this one, which would change the menus under the loops below.
    if (!bar_ || refreshing_)
        return;
    refreshing_ = true;
    auto next = compute_();
    // The menus count as the same only when their number, order and titles agree; on the first run
    // menus_ is empty, so a list with any menu is built in full.
    bool sameMenus = next.size() == current_.size() && menus_.size() == current_.size();
    for (std::size_t i = 0; sameMenus && i < next.size(); ++i)
        sameMenus = next[i].title == current_[i].title;
    if (!sameMenus) {
        bar_->clear();
        // clear() takes the menus off the bar but does not delete them. They go later because this
        // may run from the aboutToShow signal of one of them.
        for (auto* menu : menus_)
            menu->deleteLater();
        menus_.clear();
        actions_.clear();
        for (const auto& entry : next) {
            auto* menu = bar_->addMenu(literalText(entry.title));
            menu->setToolTipsVisible(true);
            menu->setObjectName("menu." + text(entry.title));
            connect(menu, &QMenu::aboutToShow, this, &MenuBarController::refresh);
            menus_.push_back(menu);
            rebuildMenu(menu, entry.items);
        }
    } else {
        for (std::size_t i = 0; i < next.size(); ++i) {
            // A command whose title or enabled state alone has changed keeps its shape, so its
            // QAction survives, even while the menu is opening.
            if (shapeOf(next[i].items) != shapeOf(current_[i].items))
                rebuildMenu(menus_[i], next[i].items);
            else
                updateItems(menus_[i], next[i].items);
        }
    }
    // The next refresh compares against this list, so it must describe the bar as it now stands.
    current_ = std::move(next);
    refreshing_ = false;
}

QAction* MenuBarController::makeAction(QMenu* menu, const MenuCommand& command)
{
    auto* action = menu->addAction(literalText(command.title));
    action->setObjectName(text(command.id));
    applyState(action, command);
    // Copied into the lambda, since `command` belongs to a list that the next refresh replaces.
    const auto id = command.id;
    connect(action, &QAction::triggered, this, [this, id] { trigger(id); });
    actions_[command.id] = action;
    return action;
}

void MenuBarController::rebuildMenu(QMenu* menu, const std::vector<MenuItem>& items)
{
    // Old ids leave the map before new actions are made; the other way round, an id used again
    // would lose its new entry. Submenus are deleted separately, as clear() removes only their
    // entries in this menu.
    for (auto* old : menu->actions()) {
        if (auto* submenu = old->menu())
            submenu->deleteLater();
        actions_.erase(old->objectName().toStdString());
    }
    menu->clear();
    for (const auto& item : items) {
        if (const auto* command = std::get_if<MenuCommand>(&item)) {
            makeAction(menu, *command);
        } else if (const auto* submenu = std::get_if<MenuSubmenu>(&item)) {
            auto* child = menu->addMenu(literalText(submenu->title));
            child->setToolTipsVisible(true);
            child->setObjectName(text(submenu->id));
            child->setEnabled(submenu->enabled);
            rebuildMenu(child, submenu->items);
        } else {
            menu->addSeparator();
        }
    }
}

void MenuBarController::updateItems(QMenu* menu, const std::vector<MenuItem>& items)
{
    // Item i belongs to action i, because rebuildMenu() adds exactly one action for each item,
    // separators included. This holds only after the shapes were found equal.
    const auto actions = menu->actions();
    for (std::size_t i = 0; i < items.size() && i < static_cast<std::size_t>(actions.size()); ++i) {
        auto* action = actions[static_cast<qsizetype>(i)];
        if (const auto* command = std::get_if<MenuCommand>(&items[i])) {
            applyState(action, *command);
        } else if (const auto* submenu = std::get_if<MenuSubmenu>(&items[i])) {
            if (auto* child = action->menu()) {
                child->setTitle(literalText(submenu->title));
                child->setEnabled(submenu->enabled);
                updateItems(child, submenu->items);
            }
        }
    }
}

void MenuBarController::trigger(const std::string& id)
{
    // The command as the models see it now: a stale enabled state never runs a command.
    const auto menus = compute_();
    const auto* command = findCommand(menus, id);
    // `menus` is a local copy and keeps the command alive while it runs, even if the action causes
    // a refresh that replaces current_.
    if (command && command->enabled && command->action)
        command->action();
    // Also needed when nothing ran: it corrects a stale enabled state, and puts back the computed
    // check mark that Qt flips on a click.
    scheduleRefresh();
}

QAction* MenuBarController::action(const std::string& id) const
{
    auto found = actions_.find(id);
    // The map holds QPointers, so an entry whose action was deleted along with a submenu gives
    // nullptr, not a dangling pointer.
    return found == actions_.end() ? nullptr : found->second.data();
}

} // namespace qm

#include "moc_MenuBarController.cpp"
