#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QSplitter;
class QToolBar;

namespace qm {

class DesignCanvasModel;
class DesignCanvasWidget;
class DesignEditorModel;
class FocusScope;
class SettingsStore;
class SheetRouter;
class ShellLibrary;

// The editing screen of one open design, the same in a workspace tab and in a design window:
// the recovered banner (only for a design restored from a recovery copy) above the design
// canvas, with the side panels beside it; a toolbar row that carries the host window's items
// first and Undo and Redo at its end, with the design's counts; the sheets the editor's flags
// ask for. The host window takes its title from windowTitleText().
class DesignEditorScreen : public QWidget {
    Q_OBJECT
public:
    DesignEditorScreen(ShellLibrary* library, std::shared_ptr<DesignEditorModel> editor,
                       SettingsStore* settings = nullptr, QWidget* parent = nullptr);
    ~DesignEditorScreen() override;

    DesignEditorModel* editor() const { return editor_.get(); }
    DesignCanvasWidget* canvas() const { return canvas_; }
    DesignCanvasModel* canvasModel() const { return canvasModel_; }
    QToolBar* toolbar() const { return toolbar_; }
    // The editor's error line under the canvas, shown while the editor has an error.
    QLabel* errorLine() const { return errorLine_; }
    QWidget* recoveredBanner() const { return banner_; }
    QAction* undoAction() const { return undo_; }
    QAction* redoAction() const { return redo_; }
    SheetRouter* sheets() const { return sheets_; }

    // Adds a host window's item at the leading end of the toolbar row.
    void addLeadingAction(QAction* action);
    // The side panels other areas build: the object inspector at the right of the canvas, the
    // sequence panel at its left. nullptr removes a panel.
    void setInspectorPanel(QWidget* panel);
    void setSequencePanel(QWidget* panel);
    QWidget* inspectorPanel() const { return inspector_; }
    QWidget* sequencePanel() const { return sequence_; }

    // The window title ("Rose.qmdesign — Edited") and subtitle ("3 blocks · 2 color changes").
    QString windowTitleText() const;
    QString subtitleText() const;
    // Publishes the editor and the canvas's models to the window's menus.
    void publish(FocusScope& scope) const;
    // Publishes them while the screen is shown and takes them back while it is hidden (a
    // workspace tab behind the library).
    void publishWhileShown(FocusScope& scope);
    // The design's stitches are generated and shown.
    bool isReady() const;
    // Runs "Save Copy…": saves the design's session under a new name through the library.
    void saveRecoveredCopy();

signals:
    void titleChanged();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void followPalette();
    void placePanel(QPointer<QWidget>& slot, QWidget* panel, int index);

    QPointer<ShellLibrary> library_;
    std::shared_ptr<DesignEditorModel> editor_;
    QWidget* banner_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QAction* leadingEnd_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* errorLine_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QSplitter* split_ = nullptr;
    QPointer<QWidget> inspector_;
    QPointer<QWidget> sequence_;
    DesignCanvasModel* canvasModel_ = nullptr;
    DesignCanvasWidget* canvas_ = nullptr;
    SheetRouter* sheets_ = nullptr;
    bool canvasDark_ = false;
    QString title_;
    QPointer<FocusScope> shownScope_;
};

} // namespace qm
