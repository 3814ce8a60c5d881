/*
 * Checks the wording users read across the application: it must not name another desktop's keys or
 * programs, and menu, button and tab texts must not lose an ampersand to mnemonic handling. The
 * collectors walk a widget tree and pair each text with a note of where it sits, so that a failure
 * points to its widget. One test reads help texts straight from their functions; the other starts
 * the app, opens a saved design and the settings, and scans the three windows.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "App/Canvas/ArtworkTransformOverlay.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Help/HelpTopic.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/Views/LiteralText.h"
#include "App/Library/LibraryModel.h"
#include "App/Library/Views/MainWindow.h"
#include "App/Shell/Views/QuillmarshApp.h"
#include "App/Shell/Views/SettingsPanes.h"
#include "App/Shell/Views/ShellWindows.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Shell/OpenInWindow.h"

namespace qm {
namespace {

// A lone "&" in a button, menu or action text is taken as a mnemonic marker and vanishes from
// what the user reads ("Help _Embroidery Glossary…"); an ampersand meant to show is written "&&".
bool losesAnAmpersand(const QString& text)
{
    // Works on a copy, as remove() edits in place. "Cut && Paste" has no ampersand left and
    // passes; "Cut & Paste" keeps one and is reported, and so is a deliberate mnemonic such as
    // "&File".
    return QString(text).remove(QStringLiteral("&&")).contains('&');
}

// Every text of the menus, actions, buttons, tabs and group boxes under `root`, with where it is.
void collectTexts(QWidget* root, std::vector<std::pair<QString, QString>>& out)
{
    const auto where = [](const QObject* object) {
        return QString::fromUtf8(object->metaObject()->className()) + " " + object->objectName();
    };
    for (auto* action : root->findChildren<QAction*>())
        out.emplace_back(action->text(), where(action));
    // Actions added to `root` itself may have another parent, which findChildren would not reach.
    // One found both ways is listed twice, which does no harm to the checks.
    for (auto* action : root->actions())
        out.emplace_back(action->text(), where(action));
    for (auto* menu : root->findChildren<QMenu*>())
        out.emplace_back(menu->title(), where(menu));
    for (auto* button : root->findChildren<QAbstractButton*>())
        out.emplace_back(button->text(), where(button));
    for (auto* box : root->findChildren<QGroupBox*>())
        out.emplace_back(box->title(), where(box));
    // Tab texts belong to the bar by index and have no widget of their own to find.
    for (auto* bar : root->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            out.emplace_back(bar->tabText(i), where(bar));
}

// Texts that name another desktop's keys or programs: this program runs with Ctrl and Alt, and a
// file manager.
const QRegularExpression macWords(QStringLiteral(
    "\\bOption\\b(?!s)|\\bCmd\\b|Command-|\\bCommand key|\\x{2318}|\\x{2325}|\\bFinder\\b|this Mac\\b|your Mac\\b"));

// The labels and tooltips under `root`, with the texts collectTexts finds.
void collectReadTexts(QWidget* root, std::vector<std::pair<QString, QString>>& out)
{
    collectTexts(root, out);
    for (auto* widget : root->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            out.emplace_back(label->text(), "QLabel " + label->objectName());
        if (!widget->toolTip().isEmpty())
            out.emplace_back(widget->toolTip(), "tooltip of " + widget->objectName());
        // Screen readers speak this text, so it counts as wording the user meets.
        if (!widget->accessibleDescription().isEmpty())
            out.emplace_back(widget->accessibleDescription(), "description of " + widget->objectName());
    }
    // Without a tooltip of its own, an action returns one made from its text, so many of these
    // repeat the action texts.
    for (auto* action : root->findChildren<QAction*>())
        out.emplace_back(action->toolTip(), "tooltip of action " + action->text());
}

TEST(MenuAndButtonTexts, NoTextNamesAnotherDesktopsKeys)
{
    std::vector<std::pair<QString, QString>> texts;
    for (const auto topic : allHelpTopics())
        for (const auto& text : {helpTopicSummary(topic), helpTopicBody(topic), helpTopicExample(topic)})
            texts.emplace_back(QString::fromStdString(text), "help topic " + QString::fromStdString(helpTopicTitle(topic)));
    for (const auto handle : {SelectionHandle::topLeft, SelectionHandle::right, SelectionHandle::rotate})
        texts.emplace_back(QString::fromStdString(artworkHandleHelp(handle)), "artwork handle help");
    // The match respects case and word boundaries: "hold Option" fails, while "Options" and
    // "option" pass.
    for (const auto& [text, where] : texts)
        EXPECT_FALSE(macWords.match(text).hasMatch()) << text.toStdString() << " (" << where.toStdString() << ")";
}

TEST(MenuAndButtonTexts, NoAmpersandIsTakenForAMnemonic)
{
    auto environment = EditorEnvironment::standard();
    environment.executor = inlineExecutor();
    environment.clock = std::make_shared<ManualClock>();
    EditorEnvironment::setDefault(environment);
    QTemporaryDir designs;
    {
        // The inner scope destroys the app before the default environment is reset at the end of
        // the test.
        auto app = std::make_unique<QuillmarshApp>(QuillmarshApp::Options{
            .environment = AppEnvironment(Environment{{"QUILLMARSH_TEST_HOST", ""}}),
            .dialogs = std::make_shared<ScriptedDialogService>(),
            .openUrl = [](const QUrl&) {}});
        app->start();
        ASSERT_NE(app->workspace(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !app->library().isLoading(); }, 10000));
        const auto path = designs.filePath("Texts.qmdesign");
        // The design is written to a temporary file because openInWindow takes a path.
        DesignEditorModel(test::design({test::run(1), test::satin(2), test::fill(3, 0, 0, 20)}), "Texts")
            .save(path.toStdString());
        auto* window = test::openInWindow(*app, path);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->isReady(); }, 5000));
        // Selects the satin object, so that texts shown only for a selection can be collected too;
        // processing events lets the views catch up first.
        app->library().documents().sessions().front().editor->setSelectedObjectID(test::id(2));
        QCoreApplication::processEvents();
        app->showSettings();
        ASSERT_NE(app->settingsWindow(), nullptr);

        std::vector<std::pair<QString, QString>> texts;
        // Naming the element type lets pointers to different window classes convert to QWidget*.
        for (QWidget* root : std::initializer_list<QWidget*>{app->workspace(), window, app->settingsWindow()})
            collectTexts(root, texts);
        // Kept apart from `texts` because the ampersand rule does not suit everything read here: a
        // tooltip shows a lone "&" as it stands.
        std::vector<std::pair<QString, QString>> read;
        for (QWidget* root : std::initializer_list<QWidget*>{app->workspace(), window, app->settingsWindow()})
            collectReadTexts(root, read);
        for (const auto& [text, where] : read)
            EXPECT_FALSE(macWords.match(text).hasMatch()) << text.toStdString() << " (" << where.toStdString() << ")";
        bool glossary = false;
        for (const auto& [text, where] : texts) {
            EXPECT_FALSE(losesAnAmpersand(text)) << text.toStdString() << " (" << where.toStdString() << ")";
            // The same text must pass the check above, so it stores "&&", and shownText must turn
            // that into the single "&" a user sees.
            glossary = glossary || shownText(text) == "Help & Embroidery Glossary…";
        }
        EXPECT_TRUE(glossary) << "the Help menu's glossary item reads as written";
        // An empty or nearly empty collection would pass the loops above without checking much, so
        // a minimum is required.
        EXPECT_GT(texts.size(), 100u);
        app->settingsWindow()->close();
    }
    EditorEnvironment::setDefault({});
}

} // namespace
} // namespace qm
