/*
 * Carries out an automation run's commands on the live Qt Widgets application and reports back
 * what it finds. The main window is looked up afresh whenever it is needed, and keys and
 * screenshots then go on from it to the innermost sheet on top. The one window remembered between
 * calls is keyWindow_, which sendKey sets and keyReport compares with the active window, so a
 * report belongs to the key sent just before it. Commands that find no window or control answer
 * with false, nullopt or a message.
 */
#include "App/Automation/Views/AutomationWindows.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "App/Kit/SettingsStore.h"
#include "App/Kit/Views/LiteralText.h"

namespace qm {

namespace {

// Accepts null, so the result of activeWindow() can be passed straight in. Dialogs and popups fail
// the cast and so never count as the main window.
bool canBeMain(QWidget* widget)
{
    return widget && widget->isVisible() && qobject_cast<QMainWindow*>(widget) != nullptr;
}

// Climbing from the dialog's parent with window() also finds a dialog whose parent is a control
// deep inside the window. With several candidates the first in Qt's top-level list is taken.
QDialog* attachedSheet(QWidget* window)
{
    // Null arrives here when no main window is up; answering null also ends the loop in
    // keyTargetWindow.
    if (!window)
        return nullptr;
    // A sheet is a window-modal dialog whose parent sits anywhere in the window.
    for (auto* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget);
            dialog && dialog->isVisible() && dialog->parentWidget() && dialog->parentWidget()->window() == window)
            return dialog;
    return nullptr;
}

// Used for menu bar items and for the open menu's current item, so a title reads the same in both
// parts of a report.
std::string menuTitle(const QAction* action)
{
    return shownText(action->text()).toStdString();
}

// The key of an action's shortcut without its modifiers, lower-cased ("s" for Ctrl+S).
QString keyEquivalent(const QAction* action)
{
    const auto shortcut = action->shortcut();
    if (shortcut.isEmpty())
        return {};
    // Only the first chord of a sequence counts, and key() drops its modifiers: Ctrl+S and
    // Ctrl+Shift+S both give "s".
    const auto key = shortcut[0].key();
    return QKeySequence(key).toString(QKeySequence::PortableText).toLower();
}

// Walks the menus depth first and appends to the caller's string, so the "; " separators stay
// right across submenus. Two items sharing a key give, for example, "Save enabled=true; Save As
// enabled=false".
void collectMenuItems(const QList<QAction*>& actions, const QString& key, std::string& out)
{
    for (auto* action : actions) {
        if (action->isSeparator())
            continue;
        const auto equivalent = keyEquivalent(action);
        // Without the empty test, a key with no characters would match each item that has no
        // shortcut.
        if (!equivalent.isEmpty() && equivalent == key) {
            if (!out.empty())
                out += "; ";
            out += menuTitle(action) + " enabled=" + (action->isEnabled() ? "true" : "false");
        }
        if (auto* menu = action->menu())
            collectMenuItems(menu->actions(), key, out);
    }
}

// Roles without a case of their own, such as static text, come out as "group".
std::string roleText(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
        return "button";
    case QAccessible::CheckBox:
        return "checkbox";
    case QAccessible::ComboBox:
        return "combobox";
    case QAccessible::EditableText:
        return "textfield";
    case QAccessible::List:
        return "list";
    case QAccessible::Table:
        return "table";
    case QAccessible::Tree:
        return "tree";
    case QAccessible::Slider:
        return "slider";
    case QAccessible::SpinBox:
        return "spinbox";
    case QAccessible::PageTab:
        return "tab";
    case QAccessible::Dialog:
        return "dialog";
    case QAccessible::Window:
        return "window";
    case QAccessible::Graphic:
        return "image";
    default:
        return "group";
    }
}

} // namespace

// The settings store is borrowed, not owned, and may be null. Both callbacks may be empty, as they
// are tested before they are called.
AutomationWindows::AutomationWindows(SettingsStore* settings, std::function<void(int)> quit,
                                     std::function<void()> about)
    : settings_(settings), quit_(std::move(quit)), about_(std::move(about))
{
}

AutomationWindows::~AutomationWindows() = default;

// When a dialog is active, canBeMain refuses it and the search falls back to the visible main
// windows, where list order decides between several.
QWidget* AutomationWindows::mainWindow()
{
    if (auto* active = QApplication::activeWindow(); canBeMain(active))
        return active;
    for (auto* widget : QApplication::topLevelWidgets())
        if (canBeMain(widget))
            return widget;
    return nullptr;
}

QWidget* AutomationWindows::keyTargetWindow()
{
    QWidget* window = mainWindow();
    // Follows sheets opened from sheets, such as a message box over a dialog. Each step goes
    // further down the parent tree, so the loop ends.
    while (auto* sheet = attachedSheet(window))
        window = sheet;
    return window;
}

std::optional<std::string> AutomationWindows::windowDescription() const
{
    auto* window = mainWindow();
    if (!window)
        return std::nullopt;
    const auto frame = window->frameGeometry();
    // Gives for example "window 42 frame 100,80,1200,800": x, y, width and height of the outer
    // frame, the same rectangle setWindowFrame takes.
    return "window " + std::to_string(static_cast<unsigned long long>(window->winId())) + " frame " +
           std::to_string(frame.x()) + "," + std::to_string(frame.y()) + "," + std::to_string(frame.width()) + "," +
           std::to_string(frame.height());
}

void AutomationWindows::activate()
{
    if (auto* window = mainWindow()) {
        // raise() changes only the stacking order; the keyboard focus has to be asked for
        // separately.
        window->raise();
        window->activateWindow();
    }
}

bool AutomationWindows::setWindowFrame(double x, double y, double width, double height)
{
    auto* window = mainWindow();
    if (!window)
        return false;
    // The casts cut fractions off towards zero.
    const QRect wanted(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));
    // The frame includes the window manager's decoration; the content is what remains.
    const auto frame = window->frameGeometry();
    const auto content = window->geometry();
    const QMargins decoration(content.left() - frame.left(), content.top() - frame.top(),
                              frame.right() - content.right(), frame.bottom() - content.bottom());
    // setGeometry places the content, so the decoration comes off the wanted frame first. With a
    // title bar of 30 and no borders, a wanted y of 0 and height of 800 put the content at y 30
    // with height 770.
    window->setGeometry(wanted.marginsRemoved(decoration));
    return true;
}

bool AutomationWindows::hasVisibleWindow(const std::string& titlePrefix) const
{
    const auto prefix = QString::fromStdString(titlePrefix);
    for (auto* widget : QApplication::topLevelWidgets()) {
        auto title = widget->windowTitle();
        // "[*]" is Qt's placeholder for the unsaved-changes mark and stays in windowTitle(), where
        // it could break the prefix match. An empty prefix matches any visible top-level widget.
        title.remove(QStringLiteral("[*]"));
        if (widget->isVisible() && title.startsWith(prefix))
            return true;
    }
    return false;
}

bool AutomationWindows::mainWindowHasSheet() const
{
    return attachedSheet(mainWindow()) != nullptr;
}

void AutomationWindows::closeAboutPanel()
{
    for (auto* widget : QApplication::topLevelWidgets()) {
        // The panel is recognised by class name, object name or title, whichever fits first.
        // Hidden matches are passed over.
        const bool about = QString(widget->metaObject()->className()).contains("AboutPanel") ||
                           widget->objectName() == "AboutPanel" || widget->windowTitle().startsWith("About");
        if (about && widget->isVisible()) {
            // Stops after one panel: close() may delete widgets, and the list being walked is a
            // snapshot of plain pointers.
            widget->close();
            return;
        }
    }
}

void AutomationWindows::showAbout()
{
    if (about_)
        about_();
}

// Finds the settings command by its shortcut instead of its title, so wording does not matter.
// True means the action was triggered, not that a settings window is showing.
bool AutomationWindows::showSettings(const std::string& pane)
{
    // Stored before the action is triggered, so that whatever it opens can read the new pane. The
    // value stays stored even when no action is found.
    if (settings_)
        settings_->setValue("settingsPane", QString::fromStdString(pane));
    auto* window = qobject_cast<QMainWindow*>(mainWindow());
    if (!window || !window->menuBar())
        return false;
    // On macOS Qt takes ControlModifier for the Command key, so the same sequence serves there.
    const QKeySequence settingsKey(Qt::ControlModifier | Qt::Key_Comma);
    // A std::function, because the lambda has to call itself for submenus. The first match in
    // depth-first order wins.
    std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) -> QAction* {
        for (auto* action : actions) {
            if (action->shortcut() == settingsKey)
                return action;
            if (action->menu())
                if (auto* found = find(action->menu()->actions()))
                    return found;
        }
        return nullptr;
    };
    auto* action = find(window->menuBar()->actions());
    if (!action)
        return false;
    action->trigger();
    return true;
}

namespace {

// A button that opens a menu runs the menu in an event loop of its own until it closes.
bool opensMenu(const QWidget* control)
{
    // menu() is declared separately by the two button classes, so each needs its own cast. A null
    // control, meaning nothing has focus, fails both and gives false.
    if (const auto* tool = qobject_cast<const QToolButton*>(control))
        return tool->menu() != nullptr;
    if (const auto* push = qobject_cast<const QPushButton*>(control))
        return push->menu() != nullptr;
    return false;
}

} // namespace

// Sends a press and a release to the open popup or, without one, to the key target window. True
// means the key was delivered or queued, not that something reacted to it.
bool AutomationWindows::sendKey(const AutomationKey& key)
{
    // An open menu takes the keys, as it takes a keyboard's.
    QWidget* window = QApplication::activePopupWidget();
    if (!window)
        window = keyTargetWindow();
    // The events are addressed to the QWindow, which a widget has only once its native window
    // exists.
    if (!window || !window->windowHandle())
        return false;
    // Kept as a QPointer, which turns null when the window is destroyed, so the release and a
    // later keyReport can tell.
    keyWindow_ = window;
    // Shortcuts answer only in the active window; without any active window (a virtual
    // display has no window manager) the target becomes it.
    if (!QApplication::activeWindow())
        window->activateWindow();
    const auto text = QString::fromStdString(key.qtText());
    // Key and text are captured by value and the window through a QPointer, because the lambda may
    // run after sendKey has returned and the window has gone.
    auto deliver = [this, window = QPointer<QWidget>(window), key, text] {
        if (!window || !window->windowHandle())
            return;
        QTest::sendKeyEvent(QTest::Press, window->windowHandle(), key.qtKey(), text, key.qtModifiers());
        // The press may have closed the window (Return on a sheet's default button).
        if (keyWindow_ && keyWindow_->windowHandle())
            QTest::sendKeyEvent(QTest::Release, keyWindow_->windowHandle(), key.qtKey(), text, key.qtModifiers());
    };
    // On a menu button the key may open the menu and wait in its loop: it is delivered from the
    // event loop instead, so the run goes on meanwhile and its next keys reach the menu.
    if (opensMenu(window->focusWidget()))
        QTimer::singleShot(0, window, std::move(deliver));
    else
        deliver();
    return true;
}

// Gives for example: textfield "Name" (NameField).
std::string AutomationWindows::focusDescription(QWidget* window)
{
    if (!window)
        return "none";
    // Asks the window and not the application for its focus widget, so there is an answer even
    // while no window is active.
    QWidget* focus = window->focusWidget();
    if (!focus)
        return "none";
    auto* accessible = QAccessible::queryAccessibleInterface(focus);
    if (!accessible)
        return "none";
    auto label = accessible->text(QAccessible::Name);
    if (label.isEmpty())
        label = focus->windowTitle();
    QString className = focus->metaObject()->className();
    // Keeps what follows the last "::", so "qm::NameField" becomes "NameField".
    if (const auto colons = className.lastIndexOf("::"); colons >= 0)
        className = className.mid(colons + 2);
    return roleText(accessible->role()) + " \"" + label.toStdString() + "\" (" + className.toStdString() + ")";
}

// Collects where typing now goes, whether the key's window is active, and which menu bar items
// have the key as their shortcut letter. An open menu comes first because it would take the next
// key.
AutomationDesk::KeyReport AutomationWindows::keyReport(const AutomationKey& key) const
{
    KeyReport report;
    if (const auto* menu = qobject_cast<const QMenu*>(QApplication::activePopupWidget())) {
        const auto* item = menu->activeAction();
        report.focus = "menu item \"" + (item ? menuTitle(item) : std::string()) + "\"";
    } else {
        QWidget* now = keyTargetWindow();
        // When no main window is left, the window of the last key is described instead; if that is
        // gone too, the text is "none".
        report.focus = focusDescription(now ? now : keyWindow_.data());
    }
    report.active = QApplication::activeWindow() != nullptr;
    // The null test matters: with the key's window destroyed and no window active, two null
    // pointers would compare equal.
    report.keyWindowReceived = keyWindow_ && QApplication::activeWindow() == keyWindow_.data();
    auto* window = qobject_cast<QMainWindow*>(mainWindow());
    if (!window || !window->menuBar()) {
        report.menus = "no menu";
        return report;
    }
    // Lower-cased to match keyEquivalent. An empty menus text then means that no item has this
    // key, while "no menu" means there was no menu bar to search.
    const auto characters = QString::fromStdString(key.characters).toLower();
    collectMenuItems(window->menuBar()->actions(), characters, report.menus);
    return report;
}

bool AutomationWindows::saveScreenshot(const std::string& folder, std::int64_t step, const std::string& label)
{
    auto* window = keyTargetWindow();
    if (!window)
        return false;
    // Pads the step to two digits and never shortens it: step 3 with label "Open file" gives
    // "03-Open-file.png", and step 123 keeps all three digits.
    QString name = QString::number(step).rightJustified(2, '0') + "-";
    for (const QChar c : QString::fromStdString(label))
        name += c.isLetterOrNumber() || c == '-' || c == '_' ? c : QChar('-');
    QDir dir(QString::fromStdString(folder));
    // Creates missing parent folders too. A failure here shows up as save() returning false.
    dir.mkpath(".");
    return window->grab().save(dir.filePath(name + ".png"));
}

void AutomationWindows::quitApplication(int status)
{
    if (quit_)
        quit_(status);
}

AutomationDesk::InspectorPress AutomationWindows::pressInspectorButton(const std::string& name)
{
    auto* window = mainWindow();
    // The part of the sequence panel that shows the selection: the object inspector, or the
    // records of an imported block with their own button.
    QWidget* inspector = nullptr;
    // Both parts carry the same object name, so visibility tells them apart; if several are
    // visible, the last one found is used.
    if (window)
        for (auto* candidate : window->findChildren<QWidget*>("selectionArea"))
            if (candidate->isVisible())
                inspector = candidate;
    if (!inspector)
        return {"No object inspector is showing: select one object first.", false};
    const auto wanted = QString::fromStdString(name);
    for (auto* button : inspector->findChildren<QAbstractButton*>()) {
        QString title = button->accessibleName();
        // Turns button text into what the user reads. The doubled "&&" is parked as \x01 while
        // single mnemonic marks are removed: "Save && &Close" becomes "Save & Close".
        if (title.isEmpty())
            title = button->text().replace("&&", "\x01").remove('&').replace("\x01", "&");
        // A hidden button is skipped, not reported, so it cannot mask a visible one with the same
        // title.
        if (title != wanted || !button->isVisible())
            continue;
        if (!button->isEnabled())
            return {"The inspector's “" + name + "” button is disabled.", false};
        // Read before the click, whose handlers may rebuild the inspector and delete the button. A
        // button without the property counts as opening no sheet.
        const bool opensSheet = !button->property("editorSheet").toString().isEmpty();
        button->click();
        return {std::nullopt, opensSheet};
    }
    return {"The object inspector has no “" + name + "” button.", false};
}

std::optional<std::string> AutomationWindows::sheetTitle() const
{
    auto* sheet = attachedSheet(mainWindow());
    if (!sheet)
        return std::nullopt;
    // Falls back to the accessible name for a sheet without a window title. An empty string
    // therefore means an unnamed sheet, and nullopt means no sheet at all.
    const auto title = sheet->windowTitle().isEmpty() ? sheet->accessibleName() : sheet->windowTitle();
    return title.toStdString();
}

} // namespace qm
