#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include "App/Shell/EditorWindowGuard.h"
#include "App/Shell/ScrollPerfProbe.h"

namespace qm {

class DesignCanvasModel;
class DesignCanvasWidget;
class DesignEditorModel;
class DesignEditorScreen;
class SessionLibrary;
class SettingsStore;
class WorkspaceDesignTabs;

// A main window with its guard: the edited mark follows the designs it shows, and a close
// request asks about them first (Cancel keeps the window open).
class GuardedWindow : public QMainWindow {
    Q_OBJECT
public:
    GuardedWindow(ShellLibrary* library, std::optional<Uuid> sessionID, QWidget* parent = nullptr);
    EditorWindowGuard* windowGuard() const { return guard_; }
    // Closes without asking (the quit has asked already).
    void closeUnguarded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    EditorWindowGuard* guard_;
    bool unguarded_ = false;
};

// The workspace window ("Quillmarsh"): the designs of the library folder, opened by a double
// click. It publishes the library to its menus.
class WorkspaceWindow : public GuardedWindow {
    Q_OBJECT
public:
    WorkspaceWindow(SessionLibrary& library, std::optional<std::filesystem::path> root,
                    std::function<void(const std::filesystem::path&)> open, QWidget* parent = nullptr);
    QListWidget* designList() const { return list_; }
    // The library tab and the design tabs over it.
    WorkspaceDesignTabs* tabs() const { return tabs_; }
    // Every listed design shows its thumbnail (or its plain tile when it has none).
    bool thumbnailsLoaded() const;
    // The lower-cased extensions of every design file the application opens.
    static std::vector<std::string> openableExtensions();
    // Files of the library folder, sorted by name, at most `limit`.
    static std::vector<std::filesystem::path> designFiles(const std::filesystem::path& root, std::size_t limit);

protected:
    // Artwork dropped on the front design goes to its editor; anything else opens.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void loadThumbnails();

    std::function<void(const std::filesystem::path&)> open_;
    QListWidget* list_;
    WorkspaceDesignTabs* tabs_ = nullptr;
};

// One design in a window of its own: the session's editor screen, with Library and Move to
// Workspace leading its toolbar. The window publishes the editor, the canvas's camera and
// playback, the library and its session to the menus. It shows its session only while the
// session is detached and open, and closes itself as soon as it is not; when it goes, its
// session becomes a workspace tab again. Never smaller than 640 by 480.
class DesignWindow : public GuardedWindow {
    Q_OBJECT
public:
    DesignWindow(SessionLibrary& library, const Uuid& session, SettingsStore* settings = nullptr,
                 QWidget* parent = nullptr);
    ~DesignWindow() override;
    const Uuid& session() const { return session_; }
    // The design's stitches are generated and shown.
    bool isReady() const;
    // Nothing when the session was gone before the window opened.
    DesignEditorScreen* editorScreen() const { return screen_; }
    DesignCanvasWidget* canvas() const;
    DesignCanvasModel* canvasModel() const;
    // Opens what is dropped and is not artwork for this design (design files, folders).
    void setOpenDroppedItems(std::function<void(std::vector<std::filesystem::path>)> open)
    {
        openDropped_ = std::move(open);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void updateTitle();
    void followSession();

    QPointer<SessionLibrary> library_;
    DesignEditorScreen* screen_ = nullptr;
    Uuid session_;
    std::function<void(std::vector<std::filesystem::path>)> openDropped_;
    bool dismissed_ = false;
};

// Measures the first scroll anywhere in the application when QUILLMARSH_PERF_LOG is set:
// every frame a window paints is one tick.
class ScrollPerfProbe : public QObject {
    Q_OBJECT
public:
    explicit ScrollPerfProbe(Environment environment, QObject* parent = nullptr);
    const ScrollPerfRecorder& recorder() const { return recorder_; }
    void start();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Environment environment_;
    ScrollPerfRecorder recorder_;
};

} // namespace qm
