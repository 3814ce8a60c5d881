#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "Engine/Foundation/Uuid.h"

class QStackedWidget;
class QTabBar;

namespace qm {

class DesignEditorScreen;
class SessionLibrary;
class SettingsStore;

// The workspace window's content: a tab bar with the library first and then every design that
// is not in a window of its own, over either the library page or the editor screen of the front
// design. The tab menu moves a design into a window of its own. Follows the session store and
// the placement of sessions; rebuilds the editor screen whenever the front design changes.
class WorkspaceDesignTabs : public QWidget {
    Q_OBJECT
public:
    WorkspaceDesignTabs(SessionLibrary& library, QWidget* libraryPage, SettingsStore* settings = nullptr,
                        QWidget* parent = nullptr);

    QTabBar* tabBar() const { return tabs_; }
    // The editor screen of the front design tab, or nullptr while the library is shown.
    DesignEditorScreen* screen() const { return screen_.data(); }
    // The session shown, or nothing while the library is shown.
    std::optional<Uuid> shownSession() const { return shown_; }
    // The window's title: the front design's, or "Quillmarsh".
    QString titleText() const;
    // Gives each new editor screen its side panels (the inspector and sequence panels).
    void setScreenDecorator(std::function<void(DesignEditorScreen&)> decorate) { decorate_ = std::move(decorate); }

signals:
    // The front design, its title or the library page changed.
    void frontChanged();

private:
    void rebuild();
    void showTabMenu(const QPoint& at);

    QPointer<SessionLibrary> library_;
    SettingsStore* settings_;
    QTabBar* tabs_;
    QStackedWidget* pages_;
    QWidget* libraryPage_;
    QPointer<DesignEditorScreen> screen_;
    std::optional<Uuid> shown_;
    std::function<void(DesignEditorScreen&)> decorate_;
    bool updating_ = false;
};

} // namespace qm
