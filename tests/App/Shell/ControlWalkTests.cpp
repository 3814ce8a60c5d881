#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPushButton>
#include <QScrollArea>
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
#include "App/Sessions/EditorScreenModel.h"
#include "App/Kit/Views/SheetRouter.h"
#include "App/Shell/Views/DesignEditorScreen.h"
#include "App/Sessions/Views/EditorSheetCatalog.h"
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
            // Walking one may close and delete another.
            QList<QPointer<QWidget>> openedNow;
            for (auto* opened : visibleWindows())
                if (!windowsBefore.contains(opened))
                    openedNow.push_back(opened);
            for (const auto& guard : openedNow) {
                if (!guard)
                    continue;
                if (depth == 0 && !walkedWindows_.contains(guard->objectName())) {
                    walkedWindows_.insert(guard->objectName());
                    walk(guard, depth + 1);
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

// Saves a picture of the widget when QUILLMARSH_SCREENSHOT_DIR names a folder.
void screenshotSheet(QWidget* widget, const QString& name)
{
    const auto folder = qEnvironmentVariable("QUILLMARSH_SCREENSHOT_DIR");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + ".png"));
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


// The converse: a control whose sheet is in this build and whose object allows it is enabled.
// For an object of every kind in an editable design window, each control of the window that
// opens an editor sheet (the inspector's buttons, the thread menu's palette item) is enabled
// when the sheet is registered, and the inspector offers the sheets its kind has.
TEST_F(ControlWalkFixture, EveryControlWhoseSheetExistsIsEnabled)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->library().isLoading(); }, 10000));
    const FootprintObject footprint(test::base(7, "Footprint 7"),
                                    {test::line({{40, 0}, {60, 0}, {60, 20}, {40, 20}}, true)}, {}, 0.4, 0.2,
                                    FootprintObject::Mode::knockdown);
    auto* window = openInWindow(test::design({test::run(1), test::satin(2), test::fill(3), test::fill(4, 30),
                                              test::imported(5), test::satinLettering(6), footprint}));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isReady(); }, 5000));
    auto& editor = *app->library().documents().sessions().front().editor;
    const auto settle = [] {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, 0);
            QTest::qWait(10);
        }
    };
    // One fill becomes an appliqué through its inspector's own button.
    editor.setSelectedObjectID(test::id(4));
    settle();
    auto* convert = window->findChild<QPushButton*>("Convert to Appliqué");
    ASSERT_NE(convert, nullptr);
    ASSERT_TRUE(convert->isEnabled());
    convert->click();
    settle();

    using Kind = DesignObject::Kind;
    const std::map<Kind, std::set<QString>> offered{
        {Kind::run, {"Why These Stitches…", "Geometry & Advanced…", "Convert Path…", "Transform…", "Thread Palette…"}},
        {Kind::satin, {"Why These Stitches…", "Geometry & Advanced…", "Transform…", "Thread Palette…"}},
        {Kind::fill, {"Why These Stitches…", "Geometry & Advanced…", "Fill Geometry…", "Transform…"}},
        {Kind::applique, {"Why These Stitches…", "Geometry & Advanced…", "Transform…"}},
        {Kind::footprint, {"Why These Stitches…", "Geometry & Advanced…", "Transform…"}},
        // An imported block shows its records in the inspector's place.
        {Kind::importedStitches, {"Recover Selected Block…"}},
        {Kind::lettering, {"Why These Stitches…", "Lettering Options…", "Transform…"}},
    };
    std::set<Kind> seen;
    for (const auto& object : editor.design().objects) {
        editor.setSelectedObjectID(object.id());
        settle();
        seen.insert(object.kind());
        const auto name = object.base().name;
        QList<QObject*> controls;
        for (auto* button : window->findChildren<QAbstractButton*>())
            if (button->isVisible())
                controls.push_back(button);
        for (auto* action : window->findChildren<QAction*>())
            controls.push_back(action);
        std::set<QString> found;
        for (auto* control : controls) {
            const auto flag = control->property("editorSheet").toString();
            if (flag.isEmpty())
                continue;
            const auto* sheet = std::find_if(allEditorSheets().begin(), allEditorSheets().end(),
                                             [&](EditorSheet s) { return QString::fromUtf8(sheetFlagName(s)) == flag; });
            ASSERT_NE(sheet, allEditorSheets().end()) << flag.toStdString();
            auto* button = qobject_cast<QAbstractButton*>(control);
            auto* action = qobject_cast<QAction*>(control);
            const QString text = (button ? button->text() : action->text()).replace("&&", "&");
            found.insert(text);
            const bool enabled = button ? button->isEnabled() : action->isEnabled();
            EXPECT_EQ(enabled, EditorSheetCatalog::has(*sheet)) << name << ": " << text.toStdString();
        }
        // A picture of the inspector's buttons, scrolled into view.
        for (auto* inspector : window->findChildren<QScrollArea*>("objectInspector"))
            if (inspector->isVisible()) {
                if (auto* transform = inspector->findChild<QPushButton*>("Transform…"))
                    inspector->ensureWidgetVisible(transform);
                screenshotSheet(inspector, QString::fromStdString("inspector-" + name));
            }
        const auto wanted = offered.find(object.kind());
        ASSERT_NE(wanted, offered.end()) << name;
        for (const auto& text : wanted->second)
            EXPECT_TRUE(found.contains(text)) << name << " offers no " << text.toStdString();
    }
    EXPECT_EQ(seen.size(), offered.size());
}


// Tab and Shift+Tab move on from every multi-line field of every sheet the design window opens;
// in the lettering sheet a Tab leaves the embroidered text as it was.
TEST_F(ControlWalkFixture, EveryTextAreaOfTheSheetsPassesTabOn)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->library().isLoading(); }, 10000));
    auto* window = openInWindow(test::design({test::run(1), test::satin(2), test::fill(3), test::satinLettering(4)}));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isReady(); }, 5000));
    auto& editor = *app->library().documents().sessions().front().editor;
    auto* sheets = window->editorScreen()->sheets();
    std::vector<std::optional<Uuid>> selections{std::nullopt};
    for (const auto& object : editor.design().objects)
        selections.push_back(object.id());
    int areas = 0;
    for (const auto flag : allEditorSheets()) {
        if (!EditorSheetCatalog::has(flag))
            continue;
        for (const auto& selection : selections) {
            if (selection)
                editor.setSelectedObjectID(*selection);
            else
                editor.selectObjects({});
            EditorScreenModel::of(editor).setShowing(flag, true);
            if (!QTest::qWaitFor([&] { return sheets->presented() != nullptr; }, 300))
                continue;
            QPointer<QDialog> sheet = sheets->presented();
            for (auto* area : sheet->findChildren<QPlainTextEdit*>()) {
                ++areas;
                EXPECT_TRUE(area->tabChangesFocus()) << sheetFlagName(flag) << " " << area->objectName().toStdString();
            }
            for (auto* area : sheet->findChildren<QTextEdit*>()) {
                ++areas;
                EXPECT_TRUE(area->tabChangesFocus()) << sheetFlagName(flag) << " " << area->objectName().toStdString();
            }
            if (auto* text = sheet->findChild<QPlainTextEdit*>("letteringText")) {
                // Offscreen windows need not report activation; the focus checks below tell.
                static_cast<void>(QTest::qWaitForWindowActive(sheet, 500));
                text->setFocus();
                const auto before = text->toPlainText();
                QTest::keyClick(text, Qt::Key_Tab);
                EXPECT_EQ(text->toPlainText(), before);
                EXPECT_FALSE(text->hasFocus()) << "Tab stayed in the lettering text";
                text->setFocus();
                QTest::keyClick(text, Qt::Key_Backtab, Qt::ShiftModifier);
                EXPECT_EQ(text->toPlainText(), before);
                EXPECT_FALSE(text->hasFocus()) << "Shift+Tab stayed in the lettering text";
            }
            if (sheet)
                sheet->reject();
            EXPECT_TRUE(QTest::qWaitFor([&] { return sheets->presented() == nullptr; }, 1000));
            EditorScreenModel::of(editor).setShowing(flag, false);
            break;
        }
    }
    EXPECT_GE(areas, 2);
}


// A sheet that cannot act on the selection says why in its own words and keeps its action
// disabled: the path, fill and blend sheets over a lettering, in a design with two threads.
TEST_F(ControlWalkFixture, ASheetThatCannotActOnTheSelectionSaysWhy)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->library().isLoading(); }, 10000));
    auto* window = openInWindow(test::design({test::run(1), test::satinLettering(2, "AB", 1)}, 2));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isReady(); }, 5000));
    auto& editor = *app->library().documents().sessions().front().editor;
    ASSERT_EQ(editor.design().colors.size(), 2u);
    auto* sheets = window->editorScreen()->sheets();
    struct Case {
        EditorSheet flag;
        QString action;
        QString reason;
    };
    const std::vector<Case> cases{
        {EditorSheet::pathConversion, "Convert",
         "Convert Path works on one run. Select a run, then open Convert Path again."},
        {EditorSheet::polygonEditing, "Apply",
         "Fill Geometry works on one fill. Select a fill, then open Fill Geometry again."},
        {EditorSheet::satinBlend, "Apply Blend", "Select one satin column before blending."},
    };
    for (const auto& c : cases) {
        const std::string name(sheetFlagName(c.flag));
        editor.setSelectedObjectID(test::id(2));
        EditorScreenModel::of(editor).setShowing(c.flag, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheets->presented() != nullptr; }, 2000)) << name;
        QPointer<QDialog> sheet = sheets->presented();
        QCoreApplication::processEvents();
        QStringList shown;
        for (auto* label : sheet->findChildren<QLabel*>())
            if (label->isVisible())
                shown << label->text();
        EXPECT_TRUE(shown.contains(c.reason)) << name << ": " << shown.join(" | ").toStdString();
        EXPECT_FALSE(shown.join(" ").contains("palette")) << name;
        QPushButton* action = nullptr;
        for (auto* button : sheet->findChildren<QPushButton*>())
            if (button->text() == c.action)
                action = button;
        ASSERT_NE(action, nullptr) << name;
        EXPECT_FALSE(action->isEnabled()) << name;
        screenshotSheet(sheet, QString::fromStdString("unavailable-" + name));
        sheet->reject();
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheets->presented() == nullptr; }, 1000));
        EditorScreenModel::of(editor).setShowing(c.flag, false);
    }
}

} // namespace
} // namespace qm
