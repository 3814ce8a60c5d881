/*
 * Mirrors the placement of sessions in a tab bar and shows the page that belongs to the focused
 * one. Control runs in a circle: a click on a tab only asks the placement to focus a session or
 * show the library, and the page changes when sessionsChanged brings rebuild() round. rebuild()
 * makes all tabs anew but replaces the editor screen only when the focused session differs from
 * the one shown.
 */
#include "App/Sessions/Views/WorkspaceDesignTabs.h"

#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Views/FileManager.h"
#include "App/Kit/Views/WindowFocus.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Sessions/Views/DesignEditorScreen.h"
#include "App/Sessions/Views/RecoveryNotice.h"
#include "App/Shell/SessionLibrary.h"

namespace qm {

namespace {
constexpr int sessionRole = Qt::UserRole + 7;
} // namespace

WorkspaceDesignTabs::WorkspaceDesignTabs(SessionLibrary& library, QWidget* libraryPage, SettingsStore* settings,
                                         QWidget* parent)
    : QWidget(parent), library_(&library), settings_(settings), tabs_(new QTabBar(this)),
      pages_(new QStackedWidget(this)), libraryPage_(libraryPage)
{
    setObjectName("workspaceTabs");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabs_->setObjectName("designTabs");
    tabs_->setAccessibleName("Open designs");
    tabs_->setDocumentMode(true);
    tabs_->setExpanding(false);
    tabs_->setTabsClosable(true);
    tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(new RecoveryNotice(library.store(), &showInFileManager, this));
    column->addWidget(tabs_);
    column->addWidget(pages_, 1);
    pages_->addWidget(libraryPage_);

    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        // Removing and adding tabs in rebuild() also emits currentChanged; without updating_ that
        // would pass for a click and move the focus.
        if (updating_ || !library_ || index < 0)
            return;
        const QVariant id = tabs_->tabData(index);
        // The text was written by rebuild() from a Uuid, so the parsed value is used without a
        // check.
        if (id.isValid())
            library_->placement().focusSession(*Uuid::parse(id.toString().toStdString()));
        else
            library_->placement().showLibrary();
    });
    connect(tabs_, &QTabBar::tabCloseRequested, this, [this](int index) {
        const QVariant id = tabs_->tabData(index);
        if (library_ && id.isValid())
            library_->closeSession(*Uuid::parse(id.toString().toStdString()));
    });
    connect(tabs_, &QTabBar::customContextMenuRequested, this, &WorkspaceDesignTabs::showTabMenu);
    connect(&library, &ShellLibrary::sessionsChanged, this, &WorkspaceDesignTabs::rebuild);
    rebuild();
}

QString WorkspaceDesignTabs::titleText() const
{
    return screen_ ? screen_->windowTitleText() : QStringLiteral("Quillmarsh");
}

void WorkspaceDesignTabs::rebuild()
{
    if (!library_)
        return;
    auto& placement = library_->placement();
    const auto& store = library_->store();
    updating_ = true;
    // The library tab, then one tab per workspace design in store order.
    while (tabs_->count() > 0)
        tabs_->removeTab(0);
    tabs_->addTab("Library");
    tabs_->setTabData(0, QVariant());
    // The style decides on which side the close button sits, so both sides are cleared to leave
    // the library tab without one.
    tabs_->setTabButton(0, QTabBar::RightSide, nullptr);
    tabs_->setTabButton(0, QTabBar::LeftSide, nullptr);
    const auto focused = placement.focusedSessionID();
    int current = 0;
    for (const auto& id : placement.workspaceSessionIDs()) {
        // Relies on the store holding every session the placement lists, as the pointer is used
        // unchecked.
        const auto* session = store.session(id);
        const int index = tabs_->addTab(QString::fromStdString(EditorScreen::windowTitle(*session->editor)));
        tabs_->setTabData(index, QString::fromStdString(id.string()));
        if (focused == id)
            current = index;
    }
    tabs_->setCurrentIndex(current);
    updating_ = false;

    // With the same session in front the screen stays, so a new tab beside it does not throw away
    // its state.
    if (shown_ != focused) {
        shown_ = focused;
        if (screen_) {
            pages_->removeWidget(screen_);
            // The old screen lives on until the event loop runs again, so one of its handlers
            // still on the stack can finish.
            screen_->deleteLater();
            screen_ = nullptr;
        }
        auto* scope = focusScopeOf(this);
        if (focused) {
            screen_ = new DesignEditorScreen(library_.data(), store.session(*focused)->editor, settings_, this);
            // Reaches only screens built after setScreenDecorator() was called.
            if (decorate_)
                decorate_(*screen_);
            pages_->addWidget(screen_);
            pages_->setCurrentWidget(screen_);
            connect(screen_, &DesignEditorScreen::titleChanged, this, &WorkspaceDesignTabs::frontChanged);
            screen_->publish(*scope);
        } else {
            pages_->setCurrentWidget(libraryPage_);
            // Withdraws what the last screen published, so nothing in this scope goes on working
            // with a design no longer shown.
            scope->publish(FocusScope::Key::editor, nullptr);
            scope->publish(FocusScope::Key::canvas, nullptr);
            scope->publish(FocusScope::Key::playback, nullptr);
        }
    }
    emit frontChanged();
}

void WorkspaceDesignTabs::showTabMenu(const QPoint& at)
{
    const int index = tabs_->tabAt(at);
    // tabAt() gives -1 beside the tabs; that and the library tab, which has no data, get no menu.
    const QVariant id = index >= 0 ? tabs_->tabData(index) : QVariant();
    if (!id.isValid() || !library_)
        return;
    const Uuid session = *Uuid::parse(id.toString().toStdString());
    QMenu menu(this);
    // exec() runs an event loop in which the library may go or the tabs be rebuilt, hence the
    // guarded pointer and the session's id instead of its index.
    QPointer<SessionLibrary> library = library_;
    menu.addAction("Move to New Window", [library, session] {
        if (library)
            library->moveSessionToWindow(session);
    });
    menu.exec(tabs_->mapToGlobal(at));
}

} // namespace qm
