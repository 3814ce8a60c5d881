#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include "App/Sessions/Views/GuardedWindow.h"
#include "App/Kit/Views/ScrollPerfProbe.h"

namespace qm {

class DesignCanvasModel;
class DesignCanvasWidget;
class DesignEditorModel;
class DesignEditorScreen;
class LibraryModel;
class SettingsStore;

// One design in a window of its own: the session's editor screen, with Library and Move to
// Workspace leading its toolbar. The window publishes the editor, the canvas's camera and
// playback, the library and its session to the menus. It shows its session only while the
// session is detached and open, and closes itself as soon as it is not; when it goes, its
// session becomes a workspace tab again. Never smaller than 640 by 480.
class DesignWindow : public GuardedWindow {
    Q_OBJECT
public:
    DesignWindow(LibraryModel& library, const Uuid& session, SettingsStore* settings = nullptr,
                 QWidget* parent = nullptr);
    ~DesignWindow() override;
    const Uuid& session() const { return session_; }
    // The design's stitches are generated and shown.
    bool isReady() const;
    // Nothing when the session was gone before the window opened.
    DesignEditorScreen* editorScreen() const { return screen_; }
    DesignCanvasWidget* canvas() const;
    DesignCanvasModel* canvasModel() const;

protected:
    // Artwork dropped on the design goes to its editor; anything else opens in the library.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void updateTitle();
    void followSession();

    QPointer<LibraryModel> library_;
    DesignEditorScreen* screen_ = nullptr;
    Uuid session_;
    bool dismissed_ = false;
};

} // namespace qm
