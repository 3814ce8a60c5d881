#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/ControlTargets.h"
#include "App/Kit/DialogService.h"
#include "App/Library/LibraryModel.h"
#include "App/Library/Views/MainWindow.h"
#include "App/Shell/Views/QuillmarshApp.h"
#include "App/Shell/Views/SettingsPanes.h"
#include "App/Shell/Views/ShellWindows.h"
#include "tests/App/Canvas/CanvasTestSupport.h"
#include "OpenInWindow.h"

namespace qm {
namespace {

// Answers every alert and panel as a user who cancels, and counts them: a message or panel
// shown is something a control did.
class CancellingDialogs final : public DialogService {
public:
    std::size_t alert(const AlertRequest& request) override
    {
        ++shown;
        for (std::size_t i = 0; i < request.buttons.size(); ++i)
            if (request.buttons[i].role == AlertButton::Role::cancel)
                return i;
        return request.buttons.empty() ? 0 : request.buttons.size() - 1;
    }
    std::vector<std::filesystem::path> openFiles(const OpenPanelRequest&) override
    {
        ++shown;
        return {};
    }
    std::optional<std::filesystem::path> saveFile(const SavePanelRequest&) override
    {
        ++shown;
        return std::nullopt;
    }
    std::optional<std::filesystem::path> chooseFolder(const FolderPanelRequest&) override
    {
        ++shown;
        return std::nullopt;
    }
    int shown = 0;
};

// Every signal of the models behind a window: an emission is a model that changed.
class ModelSignals {
public:
    void watch(QObject* object)
    {
        if (!object || qobject_cast<QWidget*>(object) || qobject_cast<QAction*>(object) ||
            qobject_cast<QTimer*>(object) || qobject_cast<QLayout*>(object) || watched_.contains(object))
            return;
        watched_.insert(object);
        const QMetaObject* meta = object->metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                spies_.push_back(std::make_unique<QSignalSpy>(object, method));
        }
    }
    void watchTree(QObject* root)
    {
        watch(root);
        for (auto* object : root->findChildren<QObject*>())
            watch(object);
    }
    qsizetype emissions() const
    {
        qsizetype total = 0;
        for (const auto& spy : spies_)
            total += spy->isValid() ? spy->count() : 0;
        return total;
    }

private:
    QSet<QObject*> watched_;
    std::vector<std::unique_ptr<QSignalSpy>> spies_;
};

// What a user can see of the visible windows: each visible widget with its texts and states.
QString describe(QWidget* widget)
{
    QString out = QString::fromLatin1(widget->metaObject()->className()) + '#' + widget->objectName() + '[' +
                  widget->windowTitle() + (widget->isEnabled() ? "" : " disabled") + ']';
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        out += button->text() + (button->isChecked() ? "*" : "");
    else if (auto* label = qobject_cast<QLabel*>(widget))
        out += label->text();
    else if (auto* line = qobject_cast<QLineEdit*>(widget))
        out += line->text();
    else if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
        out += QString::number(slider->value());
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        out += QString::number(combo->currentIndex());
    else if (auto* stack = qobject_cast<QStackedWidget*>(widget))
        out += QString::number(stack->currentIndex());
    else if (auto* tabs = qobject_cast<QTabWidget*>(widget))
        out += QString::number(tabs->currentIndex());
    out += '\n';
    for (auto* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            out += describe(child);
    return out;
}

// Walks the controls of a window: presses every enabled button and triggers every enabled
// action, and records each one after which nothing happened — no window, sheet, menu or
// message opened, no model changed, nothing visible changed.
// Pages, mails and files handed to the desktop by the walked program.
int urlsOpened = 0;

class ControlWalk {
public:
    ControlWalk(CancellingDialogs& dialogs, std::vector<QObject*> models) : dialogs_(dialogs), models_(std::move(models))
    {
        // Menus and dialogs run by exec() would stop the walk: they are closed as they come up
        // and counted as something that opened.
        guard_.setInterval(20);
        QObject::connect(&guard_, &QTimer::timeout, [this] {
            // Only what holds up a press: a sheet opened without waiting stays to be walked.
            if (!pressing_)
                return;
            if (auto* popup = QApplication::activePopupWidget()) {
                ++closedModals_;
                popup->close();
            } else if (auto* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
                if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && !known_.contains(dialog)) {
                    ++closedModals_;
                    dialog->reject();
                }
            }
        });
        guard_.start();
    }

    // Walks `root` and, one level deep, each sheet or window its controls open.
    void walk(QWidget* root, int depth = 0)
    {
        QPointer<QWidget> window(root);
        known_.insert(root);
        for (auto* menu : root->findChildren<QMenu*>())
            emit menu->aboutToShow();
        ModelSignals watched;
        for (auto* model : models_)
            watched.watchTree(model);
        watched.watchTree(root);

        // Menus are composed again and tool strips rebuilt as the models change: the controls
        // are looked up afresh after every press, each name pressed once.
        while (window) {
            QObject* control = nullptr;
            for (auto* emptyMenu : window->findChildren<QMenu*>())
                if (emptyMenu->actions().isEmpty())
                    emit emptyMenu->aboutToShow();
            QList<QObject*> candidates;
            for (auto* action : window->findChildren<QAction*>())
                candidates.push_back(action);
            for (auto* button : window->findChildren<QAbstractButton*>())
                candidates.push_back(button);
            for (auto* candidate : candidates)
                if (offered(candidate, window) && !walked_.contains(keyOf(candidate))) {
                    control = candidate;
                    break;
                }
            if (!control || walked_.size() > 600)
                break;
            const QString name = nameOf(control);
            walked_.insert(keyOf(control));
            // The window walked is the one in front, as for a user at it.
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window, 1000)) {
                ADD_FAILURE() << "the window walked did not become active before " << name.toStdString();
                return;
            }
            const auto before = state(watched);
            const auto windowsBefore = visibleWindows();
            press(control);
            settle();
            const auto after = state(watched);
            if (after == before)
                dead.push_back(name.toStdString());
            if (!window && depth == 0) {
                dead.push_back("(the window walked went away after " + name.toStdString() + ")");
                return;
            }
            // Sheets and windows it opened are walked too, then closed; the window comes back.
            for (auto* opened : visibleWindows()) {
                if (windowsBefore.contains(opened))
                    continue;
                QPointer<QWidget> guard(opened);
                if (depth == 0 && !walkedWindows_.contains(opened->objectName())) {
                    walkedWindows_.insert(opened->objectName());
                    walk(opened, depth + 1);
                }
                if (!guard)
                    continue;
                if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
                    dialog->reject();
                else
                    guard->close();
                settle();
            }
            if (window && !window->isVisible() && depth == 0) {
                window->show();
                settle();
            }
        }
    }

    std::vector<std::string> dead;
    std::vector<std::string> pressed;

private:
    struct State {
        QString screen;
        QWidget* active = nullptr;
        int dialogs = 0;
        int modals = 0;
        qsizetype emissions = 0;
        QString clipboard;
        int urls = 0;
        bool operator==(const State&) const = default;
    };

    State state(const ModelSignals& watched) const
    {
        QString screen;
        for (auto* window : visibleWindows()) {
            screen += describe(window);
            // Check marks of menu items and hidden toolbar entries count too.
            for (auto* action : window->findChildren<QAction*>())
                screen += action->isChecked() ? '1' : '0';
        }
        return {screen,          QApplication::activeWindow(), dialogs_.shown, closedModals_, watched.emissions(),
                QApplication::clipboard()->text(), urlsOpened};
    }

    static QList<QWidget*> visibleWindows()
    {
        QList<QWidget*> out;
        for (auto* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->isWindow() && !qobject_cast<QMenu*>(widget))
                out.push_back(widget);
        return out;
    }

    // An enabled control a user can reach: a visible button, or an action in a menu, a toolbar
    // or on a widget (its shortcut). Choosing the choice already made is not a press.
    static bool offered(QObject* control, QWidget* window)
    {
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            // A toolbar's button stands for its action, which is walked itself.
            if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->defaultAction())
                return false;
            return button->isEnabled() && button->isVisible() && button->window() == window &&
                   !(button->isChecked() && button->autoExclusive());
        }
        auto* action = qobject_cast<QAction*>(control);
        if (!action || !action->isEnabled() || action->isSeparator() || action->menu() || !action->isVisible())
            return false;
        if (action->isChecked() && action->actionGroup() && action->actionGroup()->isExclusive())
            return false;
        // Closing the window or ending the program ends the walk; their own tests cover them.
        static const QSet<QString> ending{"file.closeWindow",   "file.quit",
                                          "window.close",       "window.closeWindow",
                                          "window.moveToWorkspace", "moveToWorkspaceButton"};
        if (ending.contains(action->objectName()))
            return false;
        // The only recent design is the one walked, already in front: opening it again brings it
        // forward, where it is.
        if (action->objectName().startsWith("library.openRecent."))
            return false;
        // A toolbar's own show/hide entry, offered nowhere in these windows.
        if (auto* bar = qobject_cast<QToolBar*>(action->parent()); bar && bar->toggleViewAction() == action)
            return false;
        // Actions of a QLineEdit's own (clear, icons) and of widget internals have no text.
        return !action->text().isEmpty();
    }

    static QString nameOf(QObject* control)
    {
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            text = button->text().isEmpty() ? button->accessibleName() : button->text();
        else if (auto* action = qobject_cast<QAction*>(control))
            text = action->text();
        QString where;
        for (QObject* up = control->parent(); up; up = up->parent())
            if (!up->objectName().isEmpty()) {
                where = up->objectName();
                break;
            }
        return where + " › " + (control->objectName().isEmpty() ? QString() : control->objectName() + " ") + '"' +
               text.remove('&') + '"';
    }

    // A control's identity while its title changes ("Undo Add Run"): its object name where it
    // has one.
    static QString keyOf(QObject* control)
    {
        if (control->objectName().isEmpty())
            return nameOf(control);
        QString where;
        for (QObject* up = control->parent(); up; up = up->parent())
            if (!up->objectName().isEmpty()) {
                where = up->objectName();
                break;
            }
        return where + " › " + control->objectName();
    }

    void press(QObject* control)
    {
        pressed.push_back(nameOf(control).toStdString());
        pressing_ = true;
        const auto done = qScopeGuard([this] { pressing_ = false; });
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->click();
        else if (auto* action = qobject_cast<QAction*>(control))
            action->trigger();
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, 0);
            QTest::qWait(15);
        }
    }

    CancellingDialogs& dialogs_;
    std::vector<QObject*> models_;
    QTimer guard_;
    int closedModals_ = 0;
    bool pressing_ = false;
    QSet<QWidget*> known_;
    QSet<QString> walked_;
    QSet<QString> walkedWindows_;
};

std::string listed(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& name : names)
        out += "\n  " + name;
    return out;
}

struct ControlWalkFixture : ::testing::Test {
    std::shared_ptr<CancellingDialogs> dialogs = std::make_shared<CancellingDialogs>();
    std::unique_ptr<QuillmarshApp> app;
    QTemporaryDir designs;

    void SetUp() override
    {
        auto environment = EditorEnvironment::standard();
        environment.executor = inlineExecutor();
        environment.clock = std::make_shared<ManualClock>();
        EditorEnvironment::setDefault(environment);
        app = std::make_unique<QuillmarshApp>(QuillmarshApp::Options{
            .environment = AppEnvironment(Environment{{"QUILLMARSH_TEST_HOST", ""}}),
            .dialogs = dialogs,
            .openUrl = [](const QUrl&) { ++urlsOpened; }});
        app->start();
    }
    void TearDown() override
    {
        for (auto* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                dialog->reject();
        app.reset();
        EditorEnvironment::setDefault({});
        QApplication::setPalette(QPalette());
    }

    DesignWindow* openInWindow(Design design)
    {
        const auto path = designs.path().toStdString() + "/Walk.qmdesign";
        DesignEditorModel(std::move(design), "Walk").save(path);
        return test::openInWindow(*app, QString::fromStdString(path));
    }
    std::vector<QObject*> models()
    {
        std::vector<QObject*> out{&app->library(), &app->library().documents(), app.get()};
        for (const auto& session : app->library().documents().sessions())
            out.push_back(session.editor.get());
        return out;
    }
};

// A control is enabled only when what it opens exists: every enabled button and action of the
// workspace, a design window (canvas, inspector, sewing order, playback checks, and the sheets
// its menus open, the export sheet among them) and the settings window does something.
TEST_F(ControlWalkFixture, EveryEnabledControlDoesSomething)
{
    ASSERT_NE(app->workspace(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->library().isLoading(); }, 10000));
    auto* window = openInWindow(test::design({test::run(1), test::satin(2), test::fill(3, 0, 0, 20)}));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isReady(); }, 5000));
    app->library().documents().sessions().front().editor->setSelectedObjectID(test::id(2));
    QCoreApplication::processEvents();

    ControlWalk walk(*dialogs, models());
    walk.walk(window);
    app->showSettings();
    ASSERT_NE(app->settingsWindow(), nullptr);
    walk.walk(app->settingsWindow());
    app->settingsWindow()->close();
    walk.walk(app->workspace());

    EXPECT_GT(walk.pressed.size(), 100u) << listed(walk.pressed);
    // The empty library's help and guided-project buttons lead somewhere in this build.
    for (const char* name : {"help", "guidedProject"}) {
        auto* button = app->workspace()->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isEnabled()) << name;
        EXPECT_NE(button->toolTip(), unavailableControlTip) << name;
    }
    EXPECT_TRUE(walk.dead.empty()) << "Enabled controls that do nothing:" << listed(walk.dead);
}

} // namespace
} // namespace qm
